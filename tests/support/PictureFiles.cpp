// Picture files written byte by byte: Photoshop files, Windows metafiles and enhanced metafiles,
// and PNG, TIFF and GIF bombs.
#include "PictureFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace lwtest {

namespace {

void Be16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

void Be32(std::vector<uint8_t>& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

void Le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Le32(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

// One row as PackBits runs: a repeated byte as one run, other bytes one literal each.
void PackRow(const std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    size_t run = 1;
    while (i + run < row.size() && row[i + run] == row[i] && run < 128) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(1 - static_cast<int>(run)));
      out.push_back(row[i]);
    } else {
      out.push_back(0);
      out.push_back(row[i]);
    }
    i += run;
  }
}

void WmfRecord(std::vector<uint8_t>& b, uint32_t function, std::initializer_list<uint32_t> words) {
  Le32(b, static_cast<uint32_t>(3 + words.size()));
  Le16(b, function);
  for (uint32_t w : words) Le16(b, w);
}

void EmfRecord(std::vector<uint8_t>& b, uint32_t type, std::initializer_list<uint32_t> words) {
  Le32(b, type);
  Le32(b, static_cast<uint32_t>(8 + 4 * words.size()));
  for (uint32_t w : words) Le32(b, w);
}

}  // namespace

std::vector<uint8_t> MakePsd(const Psd& p) {
  std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
  Be16(b, 1);
  b.insert(b.end(), 6, 0);
  Be16(b, p.channels);
  Be32(b, p.height);
  Be32(b, p.width);
  Be16(b, p.depth);
  Be16(b, p.mode);
  Be32(b, static_cast<uint32_t>(p.colourData.size()));
  b.insert(b.end(), p.colourData.begin(), p.colourData.end());
  std::vector<uint8_t> resources;
  if (p.dpi > 0) {
    resources = {'8', 'B', 'I', 'M'};
    Be16(resources, 0x03ED);
    Be16(resources, 0);  // empty name, padded
    Be32(resources, 16);
    const auto fixed = static_cast<uint32_t>(p.dpi * 65536);
    for (int axis = 0; axis < 2; ++axis) {
      Be32(resources, fixed);
      Be16(resources, 1);
      Be16(resources, 1);
    }
  }
  Be32(b, static_cast<uint32_t>(resources.size()));
  b.insert(b.end(), resources.begin(), resources.end());
  Be32(b, 0);  // no layers
  Be16(b, p.rle ? 1 : 0);
  const size_t rowBytes = p.depth == 1 ? (p.width + 7) / 8 : p.width * (p.depth / 8);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t c = 0; c < p.channels; ++c)
    for (uint32_t y = 0; y < p.height; ++y) {
      std::vector<uint8_t> row(rowBytes, 0);
      for (uint32_t x = 0; x < p.width; ++x) {
        const uint8_t v = p.at(c, x, y);
        if (p.depth == 1) {
          if (v) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else {
          row[x * (p.depth / 8)] = v;
        }
      }
      rows.push_back(row);
    }
  if (!p.rle) {
    for (const std::vector<uint8_t>& row : rows) b.insert(b.end(), row.begin(), row.end());
    return b;
  }
  std::vector<std::vector<uint8_t>> packed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    PackRow(rows[i], packed[i]);
    Be16(b, static_cast<uint32_t>(packed[i].size()));
  }
  for (const std::vector<uint8_t>& row : packed) b.insert(b.end(), row.begin(), row.end());
  return b;
}

std::vector<uint8_t> MakeSmallRgbaPsd() {
  Psd p{3, 8, 4, 3, [](uint32_t c, uint32_t x, uint32_t y) { return uint8_t(c == 3 ? 255 - 40 * x : 60 * c + 20 * y); }, 4,
        true};
  p.dpi = 72;
  return MakePsd(p);
}

std::vector<uint8_t> MakeWmf(bool placeable) {
  const uint32_t w = 1440, h = 720;
  std::vector<uint8_t> records;
  WmfRecord(records, 0x020B, {0, 0});                 // SETWINDOWORG y, x
  WmfRecord(records, 0x020C, {h, w});                 // SETWINDOWEXT y, x
  WmfRecord(records, 0x02FA, {5, 0, 0, 0, 0});        // CREATEPENINDIRECT PS_NULL
  WmfRecord(records, 0x012D, {0});                    // SELECTOBJECT 0
  WmfRecord(records, 0x02FC, {0, 0x00FF, 0x0000, 0});  // CREATEBRUSHINDIRECT solid red
  WmfRecord(records, 0x012D, {1});                    // SELECTOBJECT 1
  WmfRecord(records, 0x041B, {h, w / 2, 0, 0});       // RECTANGLE bottom, right, top, left
  WmfRecord(records, 0x0000, {});                     // EOF
  std::vector<uint8_t> b;
  if (placeable) {
    Le32(b, 0x9AC6CDD7);
    for (uint32_t v : {0u, 0u, 0u, w, h, 1440u, 0u, 0u}) Le16(b, v);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint32_t(b[i]) | uint32_t(b[i + 1]) << 8;
    Le16(b, sum);
  }
  Le16(b, 1);
  Le16(b, 9);
  Le16(b, 0x0300);
  Le32(b, static_cast<uint32_t>(9 + records.size() / 2));
  Le16(b, 2);
  Le32(b, 8);
  Le16(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

std::vector<uint8_t> MakeEmf(uint32_t dpi) {
  const uint32_t w = dpi, h = dpi / 2;
  std::vector<uint8_t> records;
  EmfRecord(records, 39, {1, 0, 0x000000FF, 0});       // CREATEBRUSHINDIRECT 1: solid red
  EmfRecord(records, 37, {1});                         // SELECTOBJECT 1
  EmfRecord(records, 37, {0x80000008});                // SELECTOBJECT NULL_PEN
  EmfRecord(records, 43, {0, 0, w / 2, h});            // RECTANGLE
  EmfRecord(records, 14, {0, 16, 20});                 // EOF
  std::vector<uint8_t> b;
  Le32(b, 1);
  Le32(b, 88);
  for (uint32_t v : {0u, 0u, w - 1, h - 1, 0u, 0u, 2540u, 1270u}) Le32(b, v);  // bounds, frame
  Le32(b, 0x464D4520);
  Le32(b, 0x10000);
  Le32(b, static_cast<uint32_t>(88 + records.size()));
  Le32(b, 6);
  Le16(b, 2);
  Le16(b, 0);
  for (uint32_t v : {0u, 0u, 0u}) Le32(b, v);  // description, palette
  for (uint32_t v : {dpi * 10, dpi * 10, 254u, 254u}) Le32(b, v);  // device pixels and millimetres
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// Bombs: pictures of zeros whose packed data really expands to the size they declare.

// A zlib stream of `count` zero bytes, deflated as a run-length bomb (about 1,000 to 1).
static std::vector<uint8_t> ZeroDeflate(uint64_t count) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE);
  static const std::vector<uint8_t> zeros(1 << 20, 0);
  std::vector<uint8_t> out, chunk(1 << 16);
  uint64_t left = count;
  int flush = Z_NO_FLUSH;
  do {
    if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
      const auto n = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
      z.next_in = const_cast<Bytef*>(zeros.data());
      z.avail_in = n;
      left -= n;
      if (left == 0) flush = Z_FINISH;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    const int rc = deflate(&z, flush);
    out.insert(out.end(), chunk.begin(), chunk.end() - z.avail_out);
    if (rc == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&z);
  return out;
}

static void PngChunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
  Be32(b, static_cast<uint32_t>(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  Be32(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// A grey PNG of w x h zero pixels whose data is all there.
std::vector<uint8_t> PngBomb(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  PngChunk(b, "IHDR", ihdr);
  PngChunk(b, "IDAT", ZeroDeflate(uint64_t(h) * (w + 1)));
  PngChunk(b, "IEND", {});
  return b;
}

// A grey TIFF of w x h zero pixels in one deflated strip.
std::vector<uint8_t> TiffBomb(uint32_t w, uint32_t h) {
  const std::vector<uint8_t> strip = ZeroDeflate(uint64_t(w) * h);
  std::vector<uint8_t> b = {'I', 'I', 42, 0};
  Le32(b, 8);
  Le16(b, 8);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t value) {
    Le16(b, tag);
    Le16(b, type);
    Le32(b, 1);
    Le32(b, value);
  };
  const uint32_t data = 8 + 2 + 8 * 12 + 4;
  entry(256, 4, w);
  entry(257, 4, h);
  entry(258, 3, 8);
  entry(259, 3, 8);  // deflate
  entry(262, 3, 1);  // black is zero
  entry(273, 4, data);
  entry(278, 4, h);
  entry(279, 4, static_cast<uint32_t>(strip.size()));
  Le32(b, 0);
  b.insert(b.end(), strip.begin(), strip.end());
  return b;
}

// The LZW codes (minimum code size 2) of `count` zero pixels, written as a GIF encoder writes
// them: each code the longest run of zeros known, the table cleared when it is full.
static std::vector<uint8_t> ZeroLzw(uint64_t count) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  int width = 3, next = 6, limit = 8;
  auto put = [&](int code) {
    acc |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
    if (next >= limit && code <= 4095 && width < 12) limit = 1 << ++width;
  };
  auto reset = [&]() {
    width = 3;
    next = 6;
    limit = 8;
  };
  put(4);
  uint64_t left = count;
  int known = 1;  // the longest run with a code: 1 is code 0, n > 1 is code 6 + n - 2
  auto take = [&]() {
    const auto n = static_cast<int>(std::min<uint64_t>(left, uint64_t(known)));
    left -= uint64_t(n);
    return n;
  };
  int run = take();
  while (left > 0) {
    put(run == 1 ? 0 : 6 + run - 2);
    if (next >= 4095) {
      put(4);
      reset();
      known = 1;
    } else {
      ++next;
      ++known;
    }
    run = take();
  }
  put(run == 1 ? 0 : 6 + run - 2);
  put(5);
  if (bits > 0) out.push_back(uint8_t(acc));
  return out;
}

// A GIF with a screen of sw x sh and one frame of fw x fh at (fx, fy) whose pixels are all zero.
std::vector<uint8_t> GifBomb(uint32_t sw, uint32_t sh, uint32_t fx, uint32_t fy, uint32_t fw, uint32_t fh) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(b, sw);
  Le16(b, sh);
  b.insert(b.end(), {0x81, 0, 0});  // a global table of 4 colours
  b.insert(b.end(), {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255});
  b.push_back(0x2C);
  Le16(b, fx);
  Le16(b, fy);
  Le16(b, fw);
  Le16(b, fh);
  b.push_back(0);
  b.push_back(2);
  const std::vector<uint8_t> codes = ZeroLzw(uint64_t(fw) * fh);
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    b.push_back(uint8_t(n));
    b.insert(b.end(), codes.begin() + static_cast<std::ptrdiff_t>(at), codes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

}  // namespace lwtest
