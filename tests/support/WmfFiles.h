// Windows metafiles (WMF) written record by record for the player's tests and fuzz seeds:
// little-endian words, coordinates as 16-bit signed values, each record in the order the file
// format stores its parameters (rectangles bottom, right, top, left), the header counting the
// objects and the largest record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lwtest {

class WmfWriter {
 public:
  using Point = std::pair<int, int>;

  // A record of raw 16-bit words, or of raw parameter bytes (padded to a word).
  WmfWriter& Words(uint16_t function, const std::vector<int>& words);
  WmfWriter& Bytes(uint16_t function, const std::vector<uint8_t>& params);

  // Mapping and state.
  WmfWriter& WindowOrg(int x, int y) { return Words(0x020B, {y, x}); }
  WmfWriter& WindowExt(int cx, int cy) { return Words(0x020C, {cy, cx}); }
  WmfWriter& MapMode(int mode) { return Words(0x0103, {mode}); }
  WmfWriter& SaveDC() { return Words(0x001E, {}); }
  WmfWriter& RestoreDC(int n) { return Words(0x0127, {n}); }
  WmfWriter& BkMode(int mode) { return Words(0x0102, {mode}); }
  WmfWriter& BkColor(uint32_t colorref) { return Words(0x0201, {int(colorref & 0xFFFF), int(colorref >> 16)}); }
  WmfWriter& TextColor(uint32_t colorref) { return Words(0x0209, {int(colorref & 0xFFFF), int(colorref >> 16)}); }
  WmfWriter& TextAlign(int align) { return Words(0x012E, {align}); }

  // Objects: each takes the lowest free slot (as the player and GDI number them).
  WmfWriter& Pen(int style, int width, uint32_t colorref);
  WmfWriter& Brush(int style, uint32_t colorref, int hatch = 0);
  WmfWriter& Font(int height, uint8_t charset, const std::string& face, int weight = 400);
  // A region of rectangles (left, top, right, bottom), one scan each.
  WmfWriter& Region(const std::vector<std::vector<int>>& rects);
  WmfWriter& Select(int index) { return Words(0x012D, {index}); }
  WmfWriter& Delete(int index);

  // Drawing (logical coordinates).
  WmfWriter& MoveTo(int x, int y) { return Words(0x0214, {y, x}); }
  WmfWriter& LineTo(int x, int y) { return Words(0x0213, {y, x}); }
  WmfWriter& Rectangle(int l, int t, int r, int b) { return Words(0x041B, {b, r, t, l}); }
  WmfWriter& Ellipse(int l, int t, int r, int b) { return Words(0x0418, {b, r, t, l}); }
  WmfWriter& RoundRect(int l, int t, int r, int b, int w, int h) { return Words(0x061C, {h, w, b, r, t, l}); }
  // Arc (0x0817), Chord (0x0830), Pie (0x081A): the ellipse in the box, from the radial through
  // the start point to the one through the end point.
  WmfWriter& ArcLike(uint16_t function, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return Words(function, {ye, xe, ys, xs, b, r, t, l});
  }
  WmfWriter& Polyline(const std::vector<Point>& pts) { return Poly(0x0325, pts); }
  WmfWriter& Polygon(const std::vector<Point>& pts) { return Poly(0x0324, pts); }
  WmfWriter& PolyPolygon(const std::vector<std::vector<Point>>& polygons);
  WmfWriter& TextOut(int x, int y, const std::string& bytes);
  // `rect` (left, top, right, bottom) is written when `options` asks for one; `dx` when not empty.
  WmfWriter& ExtTextOut(int x, int y, int options, const std::vector<int>& rect, const std::string& bytes,
                        const std::vector<int>& dx = {});
  // A DIB (BITMAPINFO and bits) stretched from its whole picture into (x, y, w, h).
  WmfWriter& StretchDib(int x, int y, int w, int h, int dibW, int dibH, const std::vector<uint8_t>& dib,
                        uint32_t rop = 0x00CC0020);

  // The file: the standard header (with a placeable header in front when `inch` is not 0, its
  // box left, top, right, bottom), the records and the end record. `objects` overrides the
  // header's object count when not negative.
  std::vector<uint8_t> Finish(int inch = 0, int left = 0, int top = 0, int right = 0, int bottom = 0,
                              int objects = -1) const;

  size_t records() const { return count_; }

 private:
  WmfWriter& Poly(uint16_t function, const std::vector<Point>& pts);
  int Created();
  std::vector<uint8_t> body_;
  uint32_t largest_ = 3;
  size_t count_ = 0;
  std::vector<bool> slots_;
};

// A 24-bit DIB of w x h pixels (BITMAPINFOHEADER, rows from the bottom): `rgb(x, y)` gives
// 0xRRGGBB with y from the top.
std::vector<uint8_t> MakeDib24(int w, int h, const std::function<uint32_t(int x, int y)>& rgb);

// Small pictures (32 x 32 pixels), one for each kind of record the player draws, named after it:
// the fuzzer's seeds and the player's record-by-record test.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WmfSeeds();

}  // namespace lwtest
