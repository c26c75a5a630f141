// Enhanced metafiles written record by record (little-endian) for the EMF player's tests and
// fuzz seeds. The writer keeps the records; `Bytes()` puts the header in front (frame, reference
// device, byte and record counts, handle count) and the end record after them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace lwtest {

class EmfWriter {
 public:
  // A picture of width x height pixels of a reference device of `dpi` dots per inch (the frame
  // is that size in hundredths of a millimetre), its top-left at the device's (0, 0).
  EmfWriter(int32_t width, int32_t height, uint32_t dpi = 96);

  // A record of the given type whose body is the 32-bit words (or the bytes, padded to a whole
  // number of words).
  EmfWriter& Record(uint32_t type, std::initializer_list<uint32_t> words);
  EmfWriter& Record(uint32_t type, const std::vector<uint8_t>& body);
  // A record with its size word as given (for damaged files): the body is written as it is.
  EmfWriter& RawRecord(uint32_t type, uint32_t sizeWord, const std::vector<uint8_t>& body);

  // Objects and state.
  EmfWriter& CreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t colorref);
  EmfWriter& CreateBrush(uint32_t index, uint32_t style, uint32_t colorref, uint32_t hatch = 0);
  // A pattern brush of a DIB (CREATEDIBPATTERNBRUSHPT 94, or CREATEMONOBRUSH 93).
  EmfWriter& CreateDibBrush(uint32_t index, const std::vector<uint8_t>& dibInfo, const std::vector<uint8_t>& bits,
                            uint32_t type = 94);
  EmfWriter& CreateFont(uint32_t index, int32_t height, const std::u16string& face, int32_t weight = 400);
  EmfWriter& Select(uint32_t index);
  EmfWriter& Delete(uint32_t index);
  EmfWriter& SetMapMode(uint32_t mode);
  EmfWriter& SetWindowExt(int32_t cx, int32_t cy);
  EmfWriter& SetWindowOrg(int32_t x, int32_t y);
  EmfWriter& SetViewportExt(int32_t cx, int32_t cy);
  EmfWriter& SetViewportOrg(int32_t x, int32_t y);
  // SETWORLDTRANSFORM: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
  EmfWriter& SetWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
  EmfWriter& SetTextColor(uint32_t colorref);
  EmfWriter& SetBkMode(uint32_t mode);
  EmfWriter& SetTextAlign(uint32_t align);

  // Shapes (logical units).
  EmfWriter& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b);
  EmfWriter& RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch);
  // ARC (45), CHORD (46), PIE (47), ARCTO (55): box, start and end points.
  EmfWriter& ArcLike(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2);
  // The single-figure point records (POLYGON 3 ... POLYLINETO16 89): 16-bit points for the
  // 16-bit types.
  EmfWriter& Poly(uint32_t type, const std::vector<std::pair<int32_t, int32_t>>& points);
  // POLYPOLYGON/POLYPOLYLINE and their 16-bit forms: figures of counts[i] points each.
  EmfWriter& PolyPoly(uint32_t type, const std::vector<uint32_t>& counts,
                      const std::vector<std::pair<int32_t, int32_t>>& points);
  // EXTTEXTOUTW with its rectangle and, when given, one advance per character.
  EmfWriter& TextOutW(int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0,
                      const std::vector<int32_t>& dx = {});
  // EXTTEXTOUTA: the bytes as Windows-1252.
  EmfWriter& TextOutA(int32_t x, int32_t y, const std::string& text);
  // STRETCHDIBITS of a whole DIB into the destination rectangle with SRCCOPY.
  EmfWriter& StretchDibits(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::vector<uint8_t>& dibInfo,
                           const std::vector<uint8_t>& bits);
  // A region record (FILLRGN 71 with a brush, FRAMERGN 72 with a brush and a frame 2 x 2 units,
  // PAINTRGN 74, INVERTRGN 73, EXTSELECTCLIPRGN 75 with a mode) of the rectangles.
  EmfWriter& RegionRecord(uint32_t type, uint32_t brushOrMode, const std::vector<std::vector<int32_t>>& rects);

  // A bitmap record with a DIB after its fixed words (whose DIB offsets and sizes the writer
  // fills in at `dibFieldsAt`, counted from the record's start as offBmi, cbBmi, offBits, cbBits).
  EmfWriter& DibRecord(uint32_t type, std::vector<uint32_t> words, size_t dibFieldsAt, const std::vector<uint8_t>& dibInfo,
                       const std::vector<uint8_t>& bits);

  // The file: header, records and (unless `withEof` is false) the end record. `handles` 0 counts
  // the handle table from the objects made.
  std::vector<uint8_t> Bytes(bool withEof = true, uint32_t handles = 0) const;

 private:
  int32_t width_, height_;
  uint32_t dpi_;
  uint32_t records_ = 0;
  uint32_t maxIndex_ = 0;
  std::vector<uint8_t> body_;
};

// A bottom-up 32 bpp BI_RGB DIB of w x h pixels: its BITMAPINFOHEADER and its bits, each pixel
// from `at(x, y)` as 0x00RRGGBB with y from the top.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> MakeDib32(int32_t w, int32_t h, uint32_t (*at)(int32_t x, int32_t y));

}  // namespace lwtest
