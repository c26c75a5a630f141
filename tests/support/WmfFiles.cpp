// Windows metafiles written record by record.
#include "WmfFiles.h"

#include <algorithm>

namespace lwtest {

namespace {

void Le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Le32(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}

bool MakesObject(uint16_t function) {
  switch (function) {
    case 0x00F7: case 0x00F8: case 0x01F9: case 0x02FA: case 0x02FB: case 0x02FC: case 0x02FD: case 0x06FE:
    case 0x06FF: case 0x0142: return true;
    default: return false;
  }
}

}  // namespace

WmfWriter& WmfWriter::Bytes(uint16_t function, const std::vector<uint8_t>& params) {
  const uint32_t words = uint32_t(3 + (params.size() + 1) / 2);
  Le32(body_, words);
  Le16(body_, function);
  body_.insert(body_.end(), params.begin(), params.end());
  if (params.size() % 2) body_.push_back(0);
  largest_ = std::max(largest_, words);
  ++count_;
  if (MakesObject(function)) Created();
  return *this;
}

WmfWriter& WmfWriter::Words(uint16_t function, const std::vector<int>& words) {
  std::vector<uint8_t> params;
  params.reserve(words.size() * 2);
  for (int w : words) Le16(params, uint32_t(w) & 0xFFFF);
  return Bytes(function, params);
}

int WmfWriter::Created() {
  auto free = std::find(slots_.begin(), slots_.end(), false);
  if (free == slots_.end()) {
    slots_.push_back(true);
    return int(slots_.size() - 1);
  }
  *free = true;
  return int(free - slots_.begin());
}

WmfWriter& WmfWriter::Delete(int index) {
  if (index >= 0 && size_t(index) < slots_.size()) slots_[size_t(index)] = false;
  return Words(0x01F0, {index});
}

WmfWriter& WmfWriter::Pen(int style, int width, uint32_t colorref) {
  return Words(0x02FA, {style, width, 0, int(colorref & 0xFFFF), int(colorref >> 16)});
}

WmfWriter& WmfWriter::Brush(int style, uint32_t colorref, int hatch) {
  return Words(0x02FC, {style, int(colorref & 0xFFFF), int(colorref >> 16), hatch});
}

WmfWriter& WmfWriter::Font(int height, uint8_t charset, const std::string& face, int weight) {
  std::vector<uint8_t> p;
  for (int v : {height, 0, 0, 0, weight}) Le16(p, uint32_t(v) & 0xFFFF);
  for (uint8_t v : {0, 0, 0}) p.push_back(v);  // italic, underline, strike-out
  p.push_back(charset);
  for (uint8_t v : {0, 0, 0, 0}) p.push_back(v);  // precisions, quality, pitch and family
  std::string name = face.substr(0, 31);
  p.insert(p.end(), name.begin(), name.end());
  p.push_back(0);
  return Bytes(0x02FB, p);
}

WmfWriter& WmfWriter::Region(const std::vector<std::vector<int>>& rects) {
  std::vector<uint8_t> p;
  int l = 0, t = 0, r = 0, b = 0;
  if (!rects.empty()) {
    l = rects[0][0], t = rects[0][1], r = rects[0][2], b = rects[0][3];
    for (const auto& rc : rects)
      l = std::min(l, rc[0]), t = std::min(t, rc[1]), r = std::max(r, rc[2]), b = std::max(b, rc[3]);
  }
  const uint32_t size = uint32_t(22 + rects.size() * 12);
  Le16(p, 0);       // next in chain
  Le16(p, 6);       // a region
  Le32(p, 0);       // object count
  Le16(p, size);    // its size
  Le16(p, uint32_t(rects.size()));  // scans
  Le16(p, 2);       // the most x coordinates in a scan
  for (int v : {l, t, r, b}) Le16(p, uint32_t(v) & 0xFFFF);
  for (const auto& rc : rects)
    for (int v : {2, rc[1], rc[3], rc[0], rc[2], 2}) Le16(p, uint32_t(v) & 0xFFFF);
  return Bytes(0x06FF, p);
}

WmfWriter& WmfWriter::Poly(uint16_t function, const std::vector<Point>& pts) {
  std::vector<int> w{int(pts.size())};
  for (const auto& [x, y] : pts) w.push_back(x), w.push_back(y);
  return Words(function, w);
}

WmfWriter& WmfWriter::PolyPolygon(const std::vector<std::vector<Point>>& polygons) {
  std::vector<int> w{int(polygons.size())};
  for (const auto& poly : polygons) w.push_back(int(poly.size()));
  for (const auto& poly : polygons)
    for (const auto& [x, y] : poly) w.push_back(x), w.push_back(y);
  return Words(0x0538, w);
}

WmfWriter& WmfWriter::TextOut(int x, int y, const std::string& bytes) {
  std::vector<uint8_t> p;
  Le16(p, uint32_t(bytes.size()));
  p.insert(p.end(), bytes.begin(), bytes.end());
  if (bytes.size() % 2) p.push_back(0);
  Le16(p, uint32_t(y) & 0xFFFF);
  Le16(p, uint32_t(x) & 0xFFFF);
  return Bytes(0x0521, p);
}

WmfWriter& WmfWriter::ExtTextOut(int x, int y, int options, const std::vector<int>& rect, const std::string& bytes,
                                 const std::vector<int>& dx) {
  std::vector<uint8_t> p;
  for (int v : {y, x, int(bytes.size()), options}) Le16(p, uint32_t(v) & 0xFFFF);
  if (options & 0x6)
    for (int v : rect) Le16(p, uint32_t(v) & 0xFFFF);
  p.insert(p.end(), bytes.begin(), bytes.end());
  if (bytes.size() % 2) p.push_back(0);
  for (int v : dx) Le16(p, uint32_t(v) & 0xFFFF);
  return Bytes(0x0A32, p);
}

WmfWriter& WmfWriter::StretchDib(int x, int y, int w, int h, int dibW, int dibH, const std::vector<uint8_t>& dib,
                                 uint32_t rop) {
  std::vector<uint8_t> p;
  Le32(p, rop);
  for (int v : {0, dibH, dibW, 0, 0, h, w, y, x}) Le16(p, uint32_t(v) & 0xFFFF);  // usage, source, destination
  p.insert(p.end(), dib.begin(), dib.end());
  return Bytes(0x0F43, p);
}

std::vector<uint8_t> WmfWriter::Finish(int inch, int left, int top, int right, int bottom, int objects) const {
  std::vector<uint8_t> b;
  if (inch) {
    Le32(b, 0x9AC6CDD7);
    for (int v : {0, left, top, right, bottom, inch, 0, 0}) Le16(b, uint32_t(v) & 0xFFFF);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint32_t(b[i]) | uint32_t(b[i + 1]) << 8;
    Le16(b, sum);
  }
  const uint32_t words = uint32_t(9 + body_.size() / 2 + 3);
  Le16(b, 1);
  Le16(b, 9);
  Le16(b, 0x0300);
  Le32(b, words);
  Le16(b, uint32_t(objects >= 0 ? objects : int(slots_.size())));
  Le32(b, largest_);
  Le16(b, 0);
  b.insert(b.end(), body_.begin(), body_.end());
  Le32(b, 3);  // the end record
  Le16(b, 0);
  return b;
}

std::vector<uint8_t> MakeDib24(int w, int h, const std::function<uint32_t(int x, int y)>& rgb) {
  std::vector<uint8_t> b;
  const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
  Le32(b, 40);
  Le32(b, uint32_t(w));
  Le32(b, uint32_t(h));
  Le16(b, 1);
  Le16(b, 24);
  Le32(b, 0);  // BI_RGB
  Le32(b, stride * uint32_t(h));
  for (int i = 0; i < 4; ++i) Le32(b, 0);  // resolution, colours
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb(x, y);
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c >> 16));
    }
    for (uint32_t pad = uint32_t(w) * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> WmfSeeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  auto framed = [](const std::function<void(WmfWriter&)>& draw) {
    WmfWriter w;
    w.WindowOrg(0, 0).WindowExt(64, 64).Pen(0, 2, 0xFF0000).Select(0).Brush(0, 0x0000FF).Select(1);
    draw(w);
    return w.Finish(192, 0, 0, 64, 64);
  };
  auto add = [&](const char* name, const std::function<void(WmfWriter&)>& draw) { seeds.emplace_back(name, framed(draw)); };
  const std::vector<uint8_t> dib = MakeDib24(2, 2, [](int x, int y) { return (x + y) % 2 ? 0xFF0000u : 0x00FF00u; });
  // A one-bit bitmap of 8 x 8 (rows of two bytes): its header, then the bits.
  std::vector<uint8_t> mono{0, 0, 8, 0, 8, 0, 2, 0, 1, 1};
  for (int y = 0; y < 8; ++y) mono.push_back(y % 2 ? 0xAA : 0x55), mono.push_back(0);
  auto withRop = [](uint32_t rop, const std::vector<int>& words, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> p;
    Le32(p, rop);
    for (int v : words) Le16(p, uint32_t(v) & 0xFFFF);
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
  };

  add("rectangle", [](WmfWriter& w) { w.Rectangle(4, 4, 60, 40); });
  add("roundrect", [](WmfWriter& w) { w.RoundRect(4, 4, 60, 40, 16, 12); });
  add("ellipse", [](WmfWriter& w) { w.Ellipse(4, 4, 60, 40); });
  add("arc", [](WmfWriter& w) { w.ArcLike(0x0817, 4, 4, 60, 60, 60, 32, 32, 4); });
  add("chord", [](WmfWriter& w) { w.ArcLike(0x0830, 4, 4, 60, 60, 60, 32, 4, 32); });
  add("pie", [](WmfWriter& w) { w.ArcLike(0x081A, 4, 4, 60, 60, 60, 32, 32, 4); });
  add("polygon", [](WmfWriter& w) { w.Polygon({{4, 4}, {60, 10}, {30, 60}}); });
  add("polyline", [](WmfWriter& w) { w.Polyline({{4, 4}, {60, 10}, {30, 60}, {2, 50}}); });
  add("polypolygon", [](WmfWriter& w) { w.PolyPolygon({{{4, 4}, {30, 4}, {30, 30}}, {{34, 34}, {60, 34}, {60, 60}}}); });
  add("lineto", [](WmfWriter& w) { w.MoveTo(2, 2).LineTo(62, 50).LineTo(10, 60); });
  add("setpixel", [](WmfWriter& w) { w.Words(0x041F, {0x00FF, 0x0000, 10, 12}); });
  add("textout", [](WmfWriter& w) { w.Font(-16, 0, "Liberation Sans").Select(2).TextOut(2, 2, "Wmf\xe9\x80"); });
  add("exttextout", [](WmfWriter& w) {
    w.Font(-16, 0, "Liberation Serif").Select(2).BkColor(0x00FFFF).TextAlign(24);
    w.ExtTextOut(4, 30, 0x6, {2, 10, 60, 40}, "abc", {10, 12, 14});
  });
  add("exttextout-shiftjis", [](WmfWriter& w) {
    w.Font(-16, 128, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9").Select(2).ExtTextOut(2, 2, 0, {}, "\x93\xfa\x96\x7b", {16, 0, 16, 0});
  });
  add("textout-symbol", [](WmfWriter& w) { w.Font(-16, 2, "Symbol").Select(2).TextOut(2, 2, "abg"); });
  add("stretchdib", [&](WmfWriter& w) { w.StretchDib(4, 4, 40, 40, 2, 2, dib); });
  add("dibbitblt", [&](WmfWriter& w) { w.Bytes(0x0940, withRop(0x00CC0020, {0, 0, 2, 2, 10, 10}, dib)); });
  add("dibstretchblt", [&](WmfWriter& w) { w.Bytes(0x0B41, withRop(0x00CC0020, {2, 2, 0, 0, 30, 30, 10, 10}, dib)); });
  add("setdibtodev", [&](WmfWriter& w) { w.Bytes(0x0D33, [&] {
    std::vector<uint8_t> p;
    for (int v : {0, 2, 0, 0, 0, 2, 2, 20, 20}) Le16(p, uint32_t(v));
    p.insert(p.end(), dib.begin(), dib.end());
    return p;
  }()); });
  add("bitblt-bitmap", [&](WmfWriter& w) { w.Bytes(0x0922, withRop(0x00CC0020, {0, 0, 8, 8, 4, 4}, mono)); });
  add("stretchblt-bitmap", [&](WmfWriter& w) { w.Bytes(0x0B23, withRop(0x00CC0020, {8, 8, 0, 0, 40, 40, 4, 4}, mono)); });
  add("patblt", [&](WmfWriter& w) {
    w.Bytes(0x061D, withRop(0x00F00021, {20, 30, 4, 4}, {}));
    w.Bytes(0x0940, withRop(0x00550009, {0, 0, 0, 20, 20, 30, 30}, {}));  // no bitmap: invert
  });
  add("regions", [](WmfWriter& w) {
    w.Region({{4, 4, 30, 20}, {10, 24, 60, 40}}).Brush(0, 0x00FF00);  // 2, 3
    w.Words(0x0228, {2, 3}).Words(0x0429, {2, 3, 2, 2}).Words(0x012B, {2}).Words(0x012A, {2});
    w.Words(0x012C, {2}).Words(0x0220, {4, 4}).Rectangle(0, 0, 64, 64);
    w.Select(2).Ellipse(0, 0, 64, 64);
  });
  add("cliprects", [](WmfWriter& w) {
    w.Words(0x0416, {50, 50, 10, 10}).Words(0x0415, {30, 30, 20, 20}).Rectangle(0, 0, 64, 64);
  });
  add("savedc", [](WmfWriter& w) {
    w.SaveDC().Brush(0, 0x00FF00).Select(2).SaveDC().Words(0x0416, {20, 20, 0, 0}).Ellipse(0, 0, 64, 64);
    w.RestoreDC(1).Rectangle(30, 30, 60, 60).RestoreDC(-1);
  });
  add("patternbrushes", [&](WmfWriter& w) {
    std::vector<uint8_t> p{5, 0, 0, 0};  // BS_DIBPATTERN, DIB_RGB_COLORS
    p.insert(p.end(), dib.begin(), dib.end());
    w.Bytes(0x0142, p).Select(2).Rectangle(4, 4, 30, 60);
    std::vector<uint8_t> q(mono.begin(), mono.begin() + 10);
    q.resize(28, 0);
    q.insert(q.end(), mono.begin() + 10, mono.end());
    w.Bytes(0x01F9, q).Select(3).Rectangle(34, 4, 60, 60);
    w.Brush(2, 0x008000, 3).Select(4).Ellipse(10, 10, 50, 50);  // hatched
  });
  add("palette", [](WmfWriter& w) {
    w.Words(0x00F7, {0x300, 2, 0x00FF, 0x0000, 0xFF00, 0x0000}).Words(0x0234, {2}).Words(0x0035, {}).Delete(2);
    w.Rectangle(4, 4, 60, 60);
  });
  add("mapping", [](WmfWriter& w) {
    w.MapMode(7).WindowExt(128, 64).Words(0x020F, {-8, -8}).Words(0x0410, {1, 2, 1, 2});
    w.Words(0x020D, {5, 5}).Words(0x020E, {50, 50}).Words(0x0211, {1, 1}).Words(0x0412, {1, 1, 1, 1});
    w.Ellipse(0, 0, 64, 64);
  });
  add("modes", [](WmfWriter& w) {
    w.BkMode(2).Words(0x0104, {7}).Words(0x0106, {2}).Words(0x0107, {3}).Words(0x0108, {2}).Words(0x020A, {1, 4});
    w.Font(-12, 0, "Liberation Mono").Select(2).TextOut(2, 40, "a b c").Polygon({{4, 4}, {60, 4}, {4, 60}, {60, 60}});
    w.Words(0x0626, {15, 4, 0x4954, 0x4C54});  // an escape, skipped
  });
  {
    WmfWriter w;  // no placeable header: the window is the frame
    w.WindowOrg(0, 0).WindowExt(32, 32).Brush(0, 0x00FF00).Select(0).Ellipse(0, 0, 32, 32);
    seeds.emplace_back("unframed-window", w.Finish());
  }
  {
    WmfWriter w;  // no placeable header and no window: what is drawn is the frame
    w.Brush(0, 0x00FF00).Select(0).Ellipse(10, 10, 42, 30).Polyline({{0, 0}, {40, 40}});
    seeds.emplace_back("unframed-drawing", w.Finish());
  }
  return seeds;
}

}  // namespace lwtest
