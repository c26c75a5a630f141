// Enhanced metafiles written record by record.
#include "EmfFiles.h"

#include <algorithm>
#include <cstring>

namespace lwtest {

namespace {

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

void PutFloat(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  Put32(b, v);
}

void PutRect(std::vector<uint8_t>& b, int32_t l, int32_t t, int32_t r, int32_t bottom) {
  for (int32_t v : {l, t, r, bottom}) Put32(b, uint32_t(v));
}

void Pad(std::vector<uint8_t>& b) {
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

EmfWriter::EmfWriter(int32_t width, int32_t height, uint32_t dpi) : width_(width), height_(height), dpi_(dpi) {}

EmfWriter& EmfWriter::Record(uint32_t type, std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> body;
  for (uint32_t w : words) Put32(body, w);
  return Record(type, body);
}

EmfWriter& EmfWriter::Record(uint32_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> padded = body;
  Pad(padded);
  return RawRecord(type, uint32_t(8 + padded.size()), padded);
}

EmfWriter& EmfWriter::RawRecord(uint32_t type, uint32_t sizeWord, const std::vector<uint8_t>& body) {
  Put32(body_, type);
  Put32(body_, sizeWord);
  body_.insert(body_.end(), body.begin(), body.end());
  ++records_;
  return *this;
}

EmfWriter& EmfWriter::CreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t colorref) {
  maxIndex_ = std::max(maxIndex_, index);
  return Record(38, {index, style, uint32_t(width), 0, colorref});
}

EmfWriter& EmfWriter::CreateBrush(uint32_t index, uint32_t style, uint32_t colorref, uint32_t hatch) {
  maxIndex_ = std::max(maxIndex_, index);
  return Record(39, {index, style, colorref, hatch});
}

EmfWriter& EmfWriter::CreateDibBrush(uint32_t index, const std::vector<uint8_t>& dibInfo,
                                     const std::vector<uint8_t>& bits, uint32_t type) {
  maxIndex_ = std::max(maxIndex_, index);
  std::vector<uint8_t> b;
  const uint32_t infoAt = 8 + 24, bitsAt = infoAt + uint32_t(dibInfo.size());
  for (uint32_t v : {index, 0u, infoAt, uint32_t(dibInfo.size()), bitsAt, uint32_t(bits.size())}) Put32(b, v);
  b.insert(b.end(), dibInfo.begin(), dibInfo.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return Record(type, b);
}

EmfWriter& EmfWriter::CreateFont(uint32_t index, int32_t height, const std::u16string& face, int32_t weight) {
  maxIndex_ = std::max(maxIndex_, index);
  std::vector<uint8_t> b;
  Put32(b, index);
  for (int32_t v : {height, 0, 0, 0, weight}) Put32(b, uint32_t(v));
  for (uint8_t v : {0, 0, 0, 1, 0, 0, 0, 0}) b.push_back(v);  // italic .. pitch and family
  for (size_t i = 0; i < 32; ++i) Put16(b, i < face.size() ? face[i] : 0);
  return Record(82, b);
}

EmfWriter& EmfWriter::Select(uint32_t index) { return Record(37, {index}); }
EmfWriter& EmfWriter::Delete(uint32_t index) { return Record(40, {index}); }
EmfWriter& EmfWriter::SetMapMode(uint32_t mode) { return Record(17, {mode}); }
EmfWriter& EmfWriter::SetWindowExt(int32_t cx, int32_t cy) { return Record(9, {uint32_t(cx), uint32_t(cy)}); }
EmfWriter& EmfWriter::SetWindowOrg(int32_t x, int32_t y) { return Record(10, {uint32_t(x), uint32_t(y)}); }
EmfWriter& EmfWriter::SetViewportExt(int32_t cx, int32_t cy) { return Record(11, {uint32_t(cx), uint32_t(cy)}); }
EmfWriter& EmfWriter::SetViewportOrg(int32_t x, int32_t y) { return Record(12, {uint32_t(x), uint32_t(y)}); }
EmfWriter& EmfWriter::SetTextColor(uint32_t colorref) { return Record(24, {colorref}); }
EmfWriter& EmfWriter::SetBkMode(uint32_t mode) { return Record(18, {mode}); }
EmfWriter& EmfWriter::SetTextAlign(uint32_t align) { return Record(22, {align}); }

EmfWriter& EmfWriter::SetWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
  std::vector<uint8_t> b;
  for (float f : {m11, m12, m21, m22, dx, dy}) PutFloat(b, f);
  return Record(35, b);
}

EmfWriter& EmfWriter::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
}

EmfWriter& EmfWriter::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  return Record(42, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
}

EmfWriter& EmfWriter::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch) {
  return Record(44, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b), uint32_t(cw), uint32_t(ch)});
}

EmfWriter& EmfWriter::ArcLike(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x1, int32_t y1,
                              int32_t x2, int32_t y2) {
  return Record(type, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b), uint32_t(x1), uint32_t(y1), uint32_t(x2),
                       uint32_t(y2)});
}

static bool Small(uint32_t type) { return type >= 85 && type <= 92; }

EmfWriter& EmfWriter::Poly(uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::vector<uint8_t> b;
  PutRect(b, 0, 0, width_, height_);  // bounds: not read by the player
  Put32(b, uint32_t(points.size()));
  for (const auto& [x, y] : points) {
    if (Small(type)) {
      Put16(b, uint32_t(x) & 0xFFFF);
      Put16(b, uint32_t(y) & 0xFFFF);
    } else {
      Put32(b, uint32_t(x));
      Put32(b, uint32_t(y));
    }
  }
  return Record(type, b);
}

EmfWriter& EmfWriter::PolyPoly(uint32_t type, const std::vector<uint32_t>& counts,
                               const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::vector<uint8_t> b;
  PutRect(b, 0, 0, width_, height_);
  Put32(b, uint32_t(counts.size()));
  Put32(b, uint32_t(points.size()));
  for (uint32_t c : counts) Put32(b, c);
  for (const auto& [x, y] : points) {
    if (Small(type)) {
      Put16(b, uint32_t(x) & 0xFFFF);
      Put16(b, uint32_t(y) & 0xFFFF);
    } else {
      Put32(b, uint32_t(x));
      Put32(b, uint32_t(y));
    }
  }
  return Record(type, b);
}

EmfWriter& EmfWriter::TextOutW(int32_t x, int32_t y, const std::u16string& text, uint32_t options,
                               const std::vector<int32_t>& dx) {
  // Bounds, graphics mode (GM_COMPATIBLE), scales, then the text: reference, count, string
  // offset, options, rectangle, advances offset; the string and advances follow (offsets from
  // the record's start).
  std::vector<uint8_t> b;
  PutRect(b, 0, 0, width_, height_);
  Put32(b, 1);
  PutFloat(b, 1.0f);
  PutFloat(b, 1.0f);
  const uint32_t stringAt = 8 + 68;
  const uint32_t stringBytes = uint32_t((text.size() * 2 + 3) / 4 * 4);
  Put32(b, uint32_t(x));
  Put32(b, uint32_t(y));
  Put32(b, uint32_t(text.size()));
  Put32(b, stringAt);
  Put32(b, options);
  PutRect(b, 0, 0, width_, height_);
  Put32(b, dx.empty() ? 0 : stringAt + stringBytes);
  for (char16_t c : text) Put16(b, c);
  Pad(b);
  for (int32_t d : dx) Put32(b, uint32_t(d));
  return Record(84, b);
}

EmfWriter& EmfWriter::TextOutA(int32_t x, int32_t y, const std::string& text) {
  std::vector<uint8_t> b;
  PutRect(b, 0, 0, width_, height_);
  Put32(b, 1);
  PutFloat(b, 1.0f);
  PutFloat(b, 1.0f);
  Put32(b, uint32_t(x));
  Put32(b, uint32_t(y));
  Put32(b, uint32_t(text.size()));
  Put32(b, 8 + 68);
  Put32(b, 0);
  PutRect(b, 0, 0, width_, height_);
  Put32(b, 0);
  b.insert(b.end(), text.begin(), text.end());
  return Record(83, b);
}

EmfWriter& EmfWriter::StretchDibits(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::vector<uint8_t>& dibInfo,
                                    const std::vector<uint8_t>& bits) {
  // Bounds, destination x, y, source x, y, cx, cy, the DIB's offsets and sizes, usage, raster
  // operation, destination cx, cy; then the DIB.
  int32_t dibW = 0, dibH = 0;
  if (dibInfo.size() >= 12) {
    std::memcpy(&dibW, dibInfo.data() + 4, 4);
    std::memcpy(&dibH, dibInfo.data() + 8, 4);
  }
  std::vector<uint8_t> b;
  PutRect(b, x, y, x + cx - 1, y + cy - 1);
  const uint32_t infoAt = 80, bitsAt = infoAt + uint32_t(dibInfo.size());
  for (uint32_t v : {uint32_t(x), uint32_t(y), 0u, 0u, uint32_t(dibW), uint32_t(dibH < 0 ? -dibH : dibH), infoAt,
                     uint32_t(dibInfo.size()), bitsAt, uint32_t(bits.size()), 0u, 0x00CC0020u, uint32_t(cx),
                     uint32_t(cy)})
    Put32(b, v);
  b.insert(b.end(), dibInfo.begin(), dibInfo.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return Record(81, b);
}

EmfWriter& EmfWriter::RegionRecord(uint32_t type, uint32_t brushOrMode,
                                   const std::vector<std::vector<int32_t>>& rects) {
  std::vector<uint8_t> data;  // RGNDATA: header (size, type, count, bytes, bounds), rectangles
  Put32(data, 32);
  Put32(data, 1);
  Put32(data, uint32_t(rects.size()));
  Put32(data, uint32_t(rects.size() * 16));
  PutRect(data, 0, 0, width_, height_);
  for (const auto& r : rects) PutRect(data, r.at(0), r.at(1), r.at(2), r.at(3));
  std::vector<uint8_t> b;
  if (type == 75) {  // EXTSELECTCLIPRGN: size, mode, data
    Put32(b, uint32_t(data.size()));
    Put32(b, brushOrMode);
  } else {  // bounds, size, (brush), data
    PutRect(b, 0, 0, width_, height_);
    Put32(b, uint32_t(data.size()));
    if (type == 71 || type == 72) Put32(b, brushOrMode);
    if (type == 72) Put32(b, 2), Put32(b, 2);
  }
  b.insert(b.end(), data.begin(), data.end());
  return Record(type, b);
}

EmfWriter& EmfWriter::DibRecord(uint32_t type, std::vector<uint32_t> words, size_t dibFieldsAt,
                                const std::vector<uint8_t>& dibInfo, const std::vector<uint8_t>& bits) {
  const uint32_t infoAt = uint32_t(8 + 4 * words.size()), bitsAt = infoAt + uint32_t(dibInfo.size());
  const size_t field = (dibFieldsAt - 8) / 4;
  words.at(field) = infoAt;
  words.at(field + 1) = uint32_t(dibInfo.size());
  words.at(field + 2) = bitsAt;
  words.at(field + 3) = uint32_t(bits.size());
  std::vector<uint8_t> b;
  for (uint32_t w : words) Put32(b, w);
  b.insert(b.end(), dibInfo.begin(), dibInfo.end());
  b.insert(b.end(), bits.begin(), bits.end());
  return Record(type, b);
}

std::vector<uint8_t> EmfWriter::Bytes(bool withEof, uint32_t handles) const {
  std::vector<uint8_t> records = body_;
  uint32_t count = records_ + 1;
  if (withEof) {
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(records, v);
    ++count;
  }
  std::vector<uint8_t> b;
  Put32(b, 1);
  Put32(b, 88);
  PutRect(b, 0, 0, width_ - 1, height_ - 1);  // bounds (device pixels, inclusive)
  const auto hundredths = [this](int32_t px) { return int32_t(int64_t(px) * 2540 / int64_t(dpi_)); };
  PutRect(b, 0, 0, hundredths(width_), hundredths(height_));  // frame
  Put32(b, 0x464D4520);
  Put32(b, 0x10000);
  Put32(b, uint32_t(88 + records.size()));
  Put32(b, count);
  Put16(b, handles ? handles : maxIndex_ + 1);
  Put16(b, 0);
  for (uint32_t v : {0u, 0u, 0u}) Put32(b, v);                        // description, palette
  for (uint32_t v : {dpi_ * 10, dpi_ * 10, 254u, 254u}) Put32(b, v);  // device pixels and millimetres
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

std::pair<std::vector<uint8_t>, std::vector<uint8_t>> MakeDib32(int32_t w, int32_t h,
                                                                uint32_t (*at)(int32_t x, int32_t y)) {
  std::vector<uint8_t> info;
  Put32(info, 40);
  Put32(info, uint32_t(w));
  Put32(info, uint32_t(h));
  Put16(info, 1);
  Put16(info, 32);
  for (uint32_t v : {0u, uint32_t(w * h * 4), 2835u, 2835u, 0u, 0u}) Put32(info, v);
  std::vector<uint8_t> bits;
  for (int32_t y = h - 1; y >= 0; --y)
    for (int32_t x = 0; x < w; ++x) Put32(bits, at(x, y) & 0xFFFFFF);
  return {info, bits};
}

}  // namespace lwtest
