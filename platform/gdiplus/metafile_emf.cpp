// The enhanced metafile (EMF) record player: reads the header for the picture's size and
// resolution, then walks the records one by one, checks each against its declared size and the
// file, and plays the ones it knows into a `lwmeta::Canvas`. Text and bitmaps are handed to the
// canvas as data; nothing in a record is interpreted as markup or passed to another decoder.
//
// Every record is whole (8 bytes or more, in whole 32-bit words, within the file) and every field
// read lies within its record; counts and offsets are checked against the record in 64-bit
// arithmetic before anything is allocated, so a record can never make the player allocate more
// than a few times its own size. A record that fails these checks makes the file damaged.
#include "metafile_canvas.h"

#include <GdiplusDecoders.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Gdiplus::lwmeta {

namespace {

// Record types.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_SELECTPALETTE = 48,
  EMR_CREATEPALETTE = 49,
  EMR_REALIZEPALETTE = 52,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65,
  EMR_WIDENPATH = 66,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_FILLRGN = 71,
  EMR_FRAMERGN = 72,
  EMR_INVERTRGN = 73,
  EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
  EMR_POLYTEXTOUTA = 96,
  EMR_POLYTEXTOUTW = 97,
  EMR_ALPHABLEND = 114,
};

constexpr uint32_t kStockObject = 0x80000000;
constexpr uint32_t kMaxHandles = 65535;
constexpr uint32_t ETO_NO_RECT = 0x100;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t Int32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
int16_t Int16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8); }
float Float32(const uint8_t* p) {
  const uint32_t bits = Le32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// One record: its bytes (type and size included) and checked reads within it.
struct Record {
  const uint8_t* p = nullptr;
  uint32_t size = 0;

  uint32_t type() const { return Le32(p); }
  // Whether `count` items of `each` bytes starting at `offset` lie within the record.
  bool Holds(uint64_t offset, uint64_t count, uint64_t each = 1) const {
    return offset <= size && count <= (size - offset) / std::max<uint64_t>(each, 1);
  }
  uint32_t U(size_t offset) const { return Le32(p + offset); }
  int32_t I(size_t offset) const { return Int32(p + offset); }
  double D(size_t offset) const { return double(Int32(p + offset)); }
  PointD Point(size_t offset) const { return {D(offset), D(offset + 4)}; }
  RectD Rect(size_t offset) const { return {D(offset), D(offset + 4), D(offset + 8), D(offset + 12)}; }
};

struct Palette {};
using Object = std::variant<LogPen, LogBrush, LogFont, Palette>;

// The picture a header describes: its size in pixels, the reference device's resolution and
// where the frame's top-left lies in the device's pixels.
struct Picture {
  UINT width = 0, height = 0;
  double dpiX = 96, dpiY = 96;
  double originX = 0, originY = 0;
};

bool ReadPicture(const uint8_t* data, size_t size, Picture& pic) {
  if (!lwimg::PeekEmfSize(data, size, &pic.width, &pic.height)) return false;
  const int32_t dev[2] = {Int32(data + 72), Int32(data + 76)}, mm[2] = {Int32(data + 80), Int32(data + 84)};
  double dpi[2] = {96.0, 96.0};
  for (int i = 0; i < 2; ++i)
    if (dev[i] > 0 && mm[i] > 0) dpi[i] = std::clamp(dev[i] * 25.4 / mm[i], 1.0, 10000.0);
  pic.dpiX = dpi[0];
  pic.dpiY = dpi[1];
  // The frame (hundredths of a millimetre) when it has a size on that axis, otherwise the bounds
  // (device pixels), as the size was measured.
  const double frameW = double(Int32(data + 32)) - Int32(data + 24), frameH = double(Int32(data + 36)) - Int32(data + 28);
  pic.originX = frameW > 0 ? Int32(data + 24) / 2540.0 * dpi[0] : double(Int32(data + 8));
  pic.originY = frameH > 0 ? Int32(data + 28) / 2540.0 * dpi[1] : double(Int32(data + 12));
  return true;
}

class Player {
 public:
  Player(Canvas& canvas, uint32_t handles) : canvas_(canvas), handles_(handles) {}

  // Plays one record; false when the record is damaged.
  bool Play(const Record& r);

 private:
  bool Points(const Record& r, size_t offset, uint32_t count, bool small, std::vector<PointD>& out) const;
  bool Poly(const Record& r, bool small);
  bool PolyPoly(const Record& r, bool small);
  bool PolyDraw(const Record& r, bool small);
  bool Region(const Record& r, uint64_t offset, uint32_t bytes, std::vector<RectD>& out) const;
  bool Text(const Record& r, size_t at, bool wide, bool rectAlways);
  bool Dib(const Record& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, uint32_t usage,
           DibRef& out) const;
  void Store(uint32_t index, Object object);
  void Select(uint32_t index);
  const LogBrush* BrushAt(uint32_t index);
  bool PatternBrush(const Record& r, uint32_t style);
  bool ExtCreatePen(const Record& r);

  Canvas& canvas_;
  uint32_t handles_;
  // Objects created by the records, by index; only what the records made takes memory.
  std::unordered_map<uint32_t, Object> objects_;
  std::vector<PointD> points_;
  std::vector<uint32_t> counts_;
};

bool Player::Points(const Record& r, size_t offset, uint32_t count, bool small, std::vector<PointD>& out) const {
  if (!r.Holds(offset, count, small ? 4 : 8)) return false;
  out.resize(count);
  const uint8_t* q = r.p + offset;
  for (uint32_t i = 0; i < count; ++i) {
    if (small) {
      out[i] = {double(Int16(q)), double(Int16(q + 2))};
      q += 4;
    } else {
      out[i] = {double(Int32(q)), double(Int32(q + 4))};
      q += 8;
    }
  }
  return true;
}

// The single-figure point records: bounds, count, points.
bool Player::Poly(const Record& r, bool small) {
  if (!r.Holds(0, 28)) return false;
  const uint32_t n = r.U(24);
  if (!Points(r, 28, n, small, points_)) return false;
  const PointD* pts = points_.data();
  switch (r.type()) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      if (n >= 4) canvas_.PolyBezier(pts, 1 + (n - 1) / 3 * 3);
      break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
      canvas_.Polygon(pts, n);
      break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      canvas_.Polyline(pts, n);
      break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      if (n >= 3) canvas_.PolyBezierTo(pts, n / 3 * 3);
      break;
    default:  // POLYLINETO
      canvas_.PolylineTo(pts, n);
      break;
  }
  return true;
}

// Polygons or lines of counts[i] points each: bounds, number of figures, number of points, the
// counts, then the points.
bool Player::PolyPoly(const Record& r, bool small) {
  if (!r.Holds(0, 32)) return false;
  const uint32_t figures = r.U(24), total = r.U(28);
  if (!r.Holds(32, figures, 4)) return false;
  const uint64_t pointsAt = 32 + uint64_t(figures) * 4;
  if (!Points(r, pointsAt, total, small, points_)) return false;
  counts_.resize(figures);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < figures; ++i) {
    counts_[i] = r.U(32 + size_t(i) * 4);
    sum += counts_[i];
  }
  if (sum > total) return false;  // the counts claim points the record does not hold
  if (r.type() == EMR_POLYPOLYGON || r.type() == EMR_POLYPOLYGON16)
    canvas_.PolyPolygon(points_.data(), counts_.data(), figures);
  else
    canvas_.PolyPolyline(points_.data(), counts_.data(), figures);
  return true;
}

// Points with a type byte each: bounds, count, the points, then the bytes.
bool Player::PolyDraw(const Record& r, bool small) {
  if (!r.Holds(0, 28)) return false;
  const uint32_t n = r.U(24);
  if (!r.Holds(28, n, small ? 5 : 9)) return false;
  if (!Points(r, 28, n, small, points_)) return false;
  canvas_.PolyDraw(points_.data(), r.p + 28 + uint64_t(n) * (small ? 4 : 8), n);
  return true;
}

// A region's rectangles (RGNDATA: a 32-byte header whose third word counts the rectangles after
// it) of `bytes` bytes at `offset` in the record.
bool Player::Region(const Record& r, uint64_t offset, uint32_t bytes, std::vector<RectD>& out) const {
  out.clear();
  if (!r.Holds(offset, bytes)) return false;
  if (bytes < 32) return bytes == 0;
  const uint8_t* q = r.p + offset;
  const uint32_t headerSize = Le32(q), count = Le32(q + 8);
  if (headerSize < 32 || headerSize > bytes) return false;
  if (count > (bytes - headerSize) / 16) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* rect = q + headerSize + size_t(i) * 16;
    out.push_back({double(Int32(rect)), double(Int32(rect + 4)), double(Int32(rect + 8)), double(Int32(rect + 12))});
  }
  return true;
}

// One EmrText at `at`: reference point, character count, string offset, options, rectangle
// (absent with ETO_NO_RECT unless `rectAlways`), offset of the advances. Offsets count from the
// record's start.
bool Player::Text(const Record& r, size_t at, bool wide, bool rectAlways) {
  if (!r.Holds(at, 20)) return false;
  const PointD ref = r.Point(at);
  const uint32_t chars = r.U(at + 8), offString = r.U(at + 12), options = r.U(at + 16);
  const bool hasRect = rectAlways || !(options & ETO_NO_RECT);
  const size_t dxAt = at + 20 + (hasRect ? 16 : 0);
  if (!r.Holds(dxAt, 4)) return false;
  RectD rect{};
  if (hasRect) rect = r.Rect(at + 20);
  const uint32_t offDx = r.U(dxAt);
  if (!r.Holds(offString, chars, wide ? 2 : 1)) return false;
  // Only what the canvas draws is read (entries of one record may all name one long string).
  const size_t used = std::min<size_t>(chars, kMaxTextUnits);
  std::u16string text(used, u'\0');
  const uint8_t* s = r.p + offString;
  for (size_t i = 0; i < used; ++i)
    text[i] = wide ? char16_t(uint16_t(s[2 * i]) | uint16_t(s[2 * i + 1]) << 8) : FromCp1252(s[i]);
  // The advances, when the record holds them (one per character, or an x and a y with ETO_PDY);
  // without them the canvas spaces the text by the font.
  std::vector<double> dx;
  const uint64_t perChar = (options & gdi::ETO_PDY) ? 2 : 1;
  if (offDx != 0 && chars > 0 && r.Holds(offDx, uint64_t(chars) * perChar, 4)) {
    dx.resize(size_t(used * perChar));
    for (size_t i = 0; i < dx.size(); ++i) dx[i] = r.D(offDx + 4 * i);
  }
  const bool useRect = hasRect && (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED));
  canvas_.TextOut(ref, text.data(), text.size(), dx.empty() ? nullptr : dx.data(), options & ~ETO_NO_RECT,
                  useRect ? &rect : nullptr);
  return true;
}

bool Player::Dib(const Record& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
                 uint32_t usage, DibRef& out) const {
  if (!r.Holds(offBmi, cbBmi) || !r.Holds(offBits, cbBits)) return false;
  out.info = r.p + offBmi;
  out.infoSize = cbBmi;
  out.bits = r.p + offBits;
  out.bitsSize = cbBits;
  out.usage = usage;
  return true;
}

void Player::Store(uint32_t index, Object object) {
  // Index 0 is the metafile itself; indexes past the header's table are not made.
  if (index == 0 || index >= handles_) return;
  objects_.insert_or_assign(index, std::move(object));
}

// A stock object (WHITE_BRUSH 0 .. DC_PEN 19) or one the records made.
void Player::Select(uint32_t index) {
  if (index & kStockObject) {
    const uint32_t n = index & ~kStockObject;
    LogBrush brush;
    LogPen pen;
    switch (n) {
      case 0:  // WHITE_BRUSH
      case 18:  // DC_BRUSH
        brush.color = 0xFFFFFF;
        canvas_.SelectBrush(brush);
        break;
      case 1:
        brush.color = 0xC0C0C0;
        canvas_.SelectBrush(brush);
        break;
      case 2:
        brush.color = 0x808080;
        canvas_.SelectBrush(brush);
        break;
      case 3:
        brush.color = 0x404040;
        canvas_.SelectBrush(brush);
        break;
      case 4:
        brush.color = 0;
        canvas_.SelectBrush(brush);
        break;
      case 5:
        brush.style = gdi::BS_NULL;
        canvas_.SelectBrush(brush);
        break;
      case 6:  // WHITE_PEN
        pen.color = 0xFFFFFF;
        canvas_.SelectPen(pen);
        break;
      case 7:  // BLACK_PEN
      case 19:  // DC_PEN
        canvas_.SelectPen(pen);
        break;
      case 8:
        pen.style = gdi::PS_NULL;
        canvas_.SelectPen(pen);
        break;
      case 10:
      case 11:
      case 12:
      case 13:
      case 14:
      case 16:
      case 17:  // the stock fonts: the default font
        canvas_.SelectFont(LogFont());
        break;
      default:  // DEFAULT_PALETTE and unknown stock objects
        break;
    }
    return;
  }
  const auto it = objects_.find(index);
  if (it == objects_.end()) return;
  if (const auto* pen = std::get_if<LogPen>(&it->second))
    canvas_.SelectPen(*pen);
  else if (const auto* brush = std::get_if<LogBrush>(&it->second))
    canvas_.SelectBrush(*brush);
  else if (const auto* font = std::get_if<LogFont>(&it->second))
    canvas_.SelectFont(*font);
}

const LogBrush* Player::BrushAt(uint32_t index) {
  static const LogBrush stock[] = {LogBrush{gdi::BS_SOLID, 0xFFFFFF, 0, {}}, LogBrush{gdi::BS_SOLID, 0xC0C0C0, 0, {}},
                                   LogBrush{gdi::BS_SOLID, 0x808080, 0, {}}, LogBrush{gdi::BS_SOLID, 0x404040, 0, {}},
                                   LogBrush{gdi::BS_SOLID, 0x000000, 0, {}}, LogBrush{gdi::BS_NULL, 0, 0, {}}};
  if (index & kStockObject) {
    const uint32_t n = index & ~kStockObject;
    if (n < 6) return &stock[n];
    return n == 18 ? &stock[0] : nullptr;
  }
  const auto it = objects_.find(index);
  return it == objects_.end() ? nullptr : std::get_if<LogBrush>(&it->second);
}

// CREATEDIBPATTERNBRUSHPT and CREATEMONOBRUSH: index, usage, then the DIB's offsets and sizes.
// The pattern is decoded once here; a DIB that cannot be decoded gives a hollow brush.
bool Player::PatternBrush(const Record& r, uint32_t style) {
  if (!r.Holds(0, 32)) return false;
  DibRef dib;
  if (!Dib(r, r.U(16), r.U(20), r.U(24), r.U(28), r.U(12), dib)) return false;
  LogBrush brush;
  brush.style = gdi::BS_NULL;
  if (dib.infoSize > 0) {
    if (auto pattern = canvas_.MakePattern(dib)) {
      brush.style = style;
      brush.pattern = std::move(pattern);
    } else if (canvas_.Refused()) {
      return true;
    }
  }
  Store(r.U(8), std::move(brush));
  return true;
}

// EXTCREATEPEN: index, the DIB's offsets and sizes, then the pen: style, width, brush style,
// colour, hatch, number of dash entries and the entries.
bool Player::ExtCreatePen(const Record& r) {
  if (!r.Holds(0, 52)) return false;
  const uint32_t entries = r.U(48);
  if (!r.Holds(52, entries, 4)) return false;
  LogPen pen;
  pen.style = r.U(28);
  // A cosmetic pen is one device pixel whatever the width says.
  pen.width = (pen.style & gdi::PS_GEOMETRIC) ? double(r.U(32)) : 0.0;
  const uint32_t brushStyle = r.U(36);
  // Hatched and patterned pens are drawn solid, in the colour given (black for a pattern, whose
  // colour word is the DIB's usage).
  pen.color = (brushStyle == gdi::BS_DIBPATTERN || brushStyle == gdi::BS_DIBPATTERNPT || brushStyle == gdi::BS_PATTERN)
                  ? 0
                  : r.U(40) & 0xFFFFFF;
  if (brushStyle == gdi::BS_NULL) pen.style = (pen.style & ~gdi::PS_STYLE_MASK) | gdi::PS_NULL;
  if ((pen.style & gdi::PS_STYLE_MASK) == gdi::PS_USERSTYLE) {
    pen.userStyle.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) pen.userStyle[i] = double(r.U(52 + size_t(i) * 4));
  }
  Store(r.U(8), std::move(pen));
  return true;
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

XForm ReadXForm(const Record& r, size_t at) {
  XForm x;
  x.m11 = Float32(r.p + at);
  x.m12 = Float32(r.p + at + 4);
  x.m21 = Float32(r.p + at + 8);
  x.m22 = Float32(r.p + at + 12);
  x.dx = Float32(r.p + at + 16);
  x.dy = Float32(r.p + at + 20);
  return x;
}

bool FiniteXForm(const XForm& x) { return Finite({x.m11, x.m12, x.m21, x.m22, x.dx, x.dy}); }

// The height of a DIB as its header gives it (positive for rows stored bottom-up), 0 if unknown.
bool Player::Play(const Record& r) {
  const uint32_t type = r.type();
  // The fixed part every record of the type has.
  const auto need = [&r](uint64_t bytes) { return r.Holds(0, bytes); };
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      return Poly(r, false);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return Poly(r, true);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
      return PolyPoly(r, false);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      return PolyPoly(r, true);
    case EMR_POLYDRAW:
      return PolyDraw(r, false);
    case EMR_POLYDRAW16:
      return PolyDraw(r, true);

    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_OFFSETCLIPRGN:
    case EMR_MOVETOEX:
    case EMR_LINETO: {
      if (!need(16)) return false;
      const double x = r.D(8), y = r.D(12);
      if (type == EMR_SETWINDOWEXTEX) canvas_.SetWindowExt(x, y);
      if (type == EMR_SETWINDOWORGEX) canvas_.SetWindowOrg(x, y);
      if (type == EMR_SETVIEWPORTEXTEX) canvas_.SetViewportExt(x, y);
      if (type == EMR_SETVIEWPORTORGEX) canvas_.SetViewportOrg(x, y);
      if (type == EMR_OFFSETCLIPRGN) canvas_.OffsetClipRegion(x, y);
      if (type == EMR_MOVETOEX) canvas_.MoveTo({x, y});
      if (type == EMR_LINETO) canvas_.LineTo({x, y});
      return true;
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      if (!need(24)) return false;
      const double xNum = r.D(8), xDen = r.D(12), yNum = r.D(16), yDen = r.D(20);
      if (xDen == 0 || yDen == 0) return true;  // GDI refuses it; nothing changes
      if (type == EMR_SCALEVIEWPORTEXTEX)
        canvas_.ScaleViewportExt(xNum, xDen, yNum, yDen);
      else
        canvas_.ScaleWindowExt(xNum, xDen, yNum, yDen);
      return true;
    }
    case EMR_SETBRUSHORGEX:
      return need(16);

    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT:
    case EMR_RESTOREDC:
    case EMR_SELECTCLIPPATH:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE: {
      if (!need(12)) return false;
      const uint32_t v = r.U(8);
      switch (type) {
        case EMR_SETMAPMODE:
          canvas_.SetMapMode(int(v));
          break;
        case EMR_SETBKMODE:
          canvas_.SetBkMode(int(v));
          break;
        case EMR_SETPOLYFILLMODE:
          canvas_.SetPolyFillMode(int(v));
          break;
        case EMR_SETROP2:
          canvas_.SetROP2(int(v));
          break;
        case EMR_SETSTRETCHBLTMODE:
          canvas_.SetStretchBltMode(int(v));
          break;
        case EMR_SETTEXTALIGN:
          canvas_.SetTextAlign(v);
          break;
        case EMR_SETTEXTCOLOR:
          canvas_.SetTextColor(v & 0xFFFFFF);
          break;
        case EMR_SETBKCOLOR:
          canvas_.SetBkColor(v & 0xFFFFFF);
          break;
        case EMR_SETARCDIRECTION:
          canvas_.SetArcDirection(int(v));
          break;
        case EMR_SETMITERLIMIT: {
          // A whole number of pen widths; some writers store it as a float instead.
          double limit = double(v);
          const float f = Float32(r.p + 8);
          if (v > 0xFFFF && std::isfinite(f) && f >= 1.0f && f <= 1000.0f) limit = f;
          canvas_.SetMiterLimit(limit);
          break;
        }
        case EMR_RESTOREDC:
          canvas_.RestoreDC(r.I(8));
          break;
        case EMR_SELECTCLIPPATH:
          canvas_.SelectClipPath(int(v));
          break;
        case EMR_SELECTOBJECT:
          Select(v);
          break;
        case EMR_DELETEOBJECT:
          if (!(v & kStockObject)) objects_.erase(v);
          break;
        default:  // SELECTPALETTE: colours are drawn as given
          break;
      }
      return true;
    }
    case EMR_SAVEDC:
      canvas_.SaveDC();
      return true;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      if (!need(type == EMR_SETWORLDTRANSFORM ? 32 : 36)) return false;
      const XForm x = ReadXForm(r, 8);
      if (!FiniteXForm(x)) return true;  // not a transform: ignored
      if (type == EMR_SETWORLDTRANSFORM)
        canvas_.SetWorldTransform(x);
      else
        canvas_.ModifyWorldTransform(x, r.I(32));
      return true;
    }

    case EMR_CREATEPEN: {
      if (!need(28)) return false;
      LogPen pen;
      pen.style = r.U(12);
      pen.width = std::abs(r.D(16));
      pen.color = r.U(24) & 0xFFFFFF;
      Store(r.U(8), std::move(pen));
      return true;
    }
    case EMR_EXTCREATEPEN:
      return ExtCreatePen(r);
    case EMR_CREATEBRUSHINDIRECT: {
      if (!need(24)) return false;
      LogBrush brush;
      brush.style = r.U(12);
      brush.color = r.U(16) & 0xFFFFFF;
      brush.hatch = r.U(20);
      // Patterns come only with the pattern brush records.
      if (brush.style != gdi::BS_NULL && brush.style != gdi::BS_HATCHED) brush.style = gdi::BS_SOLID;
      Store(r.U(8), std::move(brush));
      return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
      return PatternBrush(r, gdi::BS_DIBPATTERNPT);
    case EMR_CREATEMONOBRUSH:
      return PatternBrush(r, gdi::BS_PATTERN);
    case EMR_EXTCREATEFONTINDIRECTW: {
      // Index, then LOGFONTW: height, width, escapement, orientation, weight, italic, underline,
      // strike-out, charset, three precision and quality bytes, pitch, and 32 UTF-16 face units.
      if (!need(104)) return false;
      LogFont font;
      font.height = r.D(12);
      font.width = r.D(16);
      font.escapement = r.D(20);
      font.orientation = r.D(24);
      font.weight = r.I(28);
      font.italic = r.p[32] != 0;
      font.underline = r.p[33] != 0;
      font.strikeOut = r.p[34] != 0;
      font.charset = r.p[35];
      for (size_t i = 0; i < 32; ++i) {
        const char16_t c = char16_t(uint16_t(r.p[40 + 2 * i]) | uint16_t(r.p[41 + 2 * i]) << 8);
        if (c == 0) break;
        font.face.push_back(c);
      }
      Store(r.U(8), std::move(font));
      return true;
    }
    case EMR_CREATEPALETTE:
      if (!need(12)) return false;
      Store(r.U(8), Palette());
      return true;
    case EMR_REALIZEPALETTE:
      return true;

    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
      if (!need(24)) return false;
      const RectD box = r.Rect(8);
      if (type == EMR_RECTANGLE) canvas_.Rectangle(box);
      if (type == EMR_ELLIPSE) canvas_.Ellipse(box);
      if (type == EMR_INTERSECTCLIPRECT) canvas_.IntersectClipRect(box);
      if (type == EMR_EXCLUDECLIPRECT) canvas_.ExcludeClipRect(box);
      return true;
    }
    case EMR_ROUNDRECT:
      if (!need(32)) return false;
      canvas_.RoundRect(r.Rect(8), r.D(24), r.D(28));
      return true;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
      if (!need(40)) return false;
      const RectD box = r.Rect(8);
      const PointD start = r.Point(24), end = r.Point(32);
      if (type == EMR_ARC) canvas_.Arc(box, start, end);
      if (type == EMR_ARCTO) canvas_.ArcTo(box, start, end);
      if (type == EMR_CHORD) canvas_.Chord(box, start, end);
      if (type == EMR_PIE) canvas_.Pie(box, start, end);
      return true;
    }
    case EMR_ANGLEARC: {
      if (!need(28)) return false;
      const double start = Float32(r.p + 20), sweep = Float32(r.p + 24);
      if (Finite({start, sweep})) canvas_.AngleArc(r.Point(8), double(r.U(16)), start, sweep);
      return true;
    }
    case EMR_SETPIXELV:
      if (!need(20)) return false;
      canvas_.SetPixel(r.Point(8), r.U(16) & 0xFFFFFF);
      return true;

    case EMR_BEGINPATH:
      canvas_.BeginPath();
      return true;
    case EMR_ENDPATH:
      canvas_.EndPath();
      return true;
    case EMR_CLOSEFIGURE:
      canvas_.CloseFigure();
      return true;
    case EMR_FILLPATH:
      canvas_.FillPath();
      return true;
    case EMR_STROKEPATH:
      canvas_.StrokePath();
      return true;
    case EMR_STROKEANDFILLPATH:
      canvas_.StrokeAndFillPath();
      return true;
    case EMR_ABORTPATH:
      canvas_.AbortPath();
      return true;
    case EMR_FLATTENPATH:
      canvas_.FlattenPath();
      return true;
    case EMR_WIDENPATH:
      canvas_.WidenPath();
      return true;
    case EMR_SETMETARGN:
      canvas_.SetMetaRegion();
      return true;

    // Regions: the painting records give their rectangles in logical units, the clip record in
    // the device's.
    case EMR_FILLRGN:
    case EMR_FRAMERGN: {
      const bool frame = type == EMR_FRAMERGN;
      if (!need(frame ? 40 : 32)) return false;
      std::vector<RectD> rects;
      if (!Region(r, frame ? 40 : 32, r.U(24), rects)) return false;
      if (const LogBrush* brush = BrushAt(r.U(28))) {
        const LogBrush copy = *brush;
        if (frame)
          canvas_.FrameRegion(rects, copy, r.D(32), r.D(36));
        else
          canvas_.FillRegion(rects, copy);
      }
      return true;
    }
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: {
      if (!need(28)) return false;
      std::vector<RectD> rects;
      if (!Region(r, 28, r.U(24), rects)) return false;
      if (type == EMR_INVERTRGN)
        canvas_.InvertRegion(rects);
      else
        canvas_.PaintRegion(rects);
      return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
      if (!need(16)) return false;
      std::vector<RectD> rects;
      if (!Region(r, 16, r.U(8), rects)) return false;
      const int mode = r.I(12);
      if (r.U(8) == 0) {
        // No region: with RGN_COPY back to the whole picture, otherwise nothing to combine.
        if (mode == gdi::RGN_COPY) canvas_.SelectClipRegion({}, mode);
        return true;
      }
      // A region without rectangles is empty: nothing shows through it.
      if (rects.empty()) rects.push_back(RectD{});
      canvas_.SelectClipRegion(rects, mode);
      return true;
    }

    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      // Bounds, graphics mode and scales, then one EmrText.
      if (!need(36)) return false;
      return Text(r, 36, type == EMR_EXTTEXTOUTW, false);
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW: {
      if (!need(40)) return false;
      const uint32_t strings = r.U(36);
      if (!r.Holds(40, strings, 40)) return false;
      for (uint32_t i = 0; i < strings; ++i) {
        // Each string counts as a record of its own against the budget.
        if (i > 0 && !canvas_.Record()) return true;
        if (!Text(r, 40 + size_t(i) * 40, type == EMR_POLYTEXTOUTW, true)) return false;
      }
      return true;
    }

    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND: {
      // Bounds, destination x, y, cx, cy, raster operation, source x, y, the source's transform,
      // its background colour, usage, the DIB's offsets and sizes (and the source's cx, cy).
      // ALPHABLEND has the blend (operation, flags, constant alpha, alpha format) in place of the
      // raster operation: it is drawn only when it blends nothing, as a copy.
      const bool stretch = type != EMR_BITBLT;
      if (!need(stretch ? 108 : 100)) return false;
      const RectD dest{r.D(24), r.D(28), r.D(24) + r.D(32), r.D(28) + r.D(36)};
      uint32_t rop = r.U(40);
      if (type == EMR_ALPHABLEND) {
        if (r.p[42] != 255 || r.p[43] != 0) return true;
        rop = gdi::SRCCOPY;
      }
      const double sx = r.D(44), sy = r.D(48);
      const double scx = stretch ? r.D(100) : r.D(32), scy = stretch ? r.D(104) : r.D(36);
      XForm x = ReadXForm(r, 52);
      if (!FiniteXForm(x)) x = XForm();
      // The source rectangle in the bitmap's pixels, through the source's transform.
      const RectD src{x.m11 * sx + x.m21 * sy + x.dx, x.m12 * sx + x.m22 * sy + x.dy,
                      x.m11 * (sx + scx) + x.m21 * (sy + scy) + x.dx, x.m12 * (sx + scx) + x.m22 * (sy + scy) + x.dy};
      const uint32_t cbBmi = r.U(88);
      if (cbBmi == 0) {
        canvas_.StretchDib(dest, src, nullptr, rop);  // a pattern or colour operation
        return true;
      }
      DibRef dib;
      if (!Dib(r, r.U(84), cbBmi, r.U(92), r.U(96), r.U(80), dib)) return false;
      canvas_.StretchDib(dest, src, &dib, rop);
      return true;
    }
    case EMR_STRETCHDIBITS: {
      // Bounds, destination x, y, source x, y, cx, cy, the DIB's offsets and sizes, usage, raster
      // operation, destination cx, cy.
      if (!need(80)) return false;
      DibRef dib;
      if (!Dib(r, r.U(48), r.U(52), r.U(56), r.U(60), r.U(64), dib)) return false;
      const RectD dest{r.D(24), r.D(28), r.D(24) + r.D(72), r.D(28) + r.D(76)};
      double sy = r.D(36);
      const double sx = r.D(32), scx = r.D(40), scy = r.D(44);
      // A source rectangle counts its rows from the bottom of a bottom-up DIB.
      const int64_t h = DibHeight(dib);
      if (h > 0) sy = double(h) - (sy + scy);
      const RectD src{sx, sy, sx + scx, sy + scy};
      if (dib.infoSize == 0) {
        canvas_.StretchDib(dest, src, nullptr, r.U(68));
        return true;
      }
      canvas_.StretchDib(dest, src, &dib, r.U(68));
      return true;
    }
    case EMR_SETDIBITSTODEVICE: {
      // Bounds, destination x, y, source x, y, cx, cy, the DIB's offsets and sizes, usage, first
      // scan line and number of scan lines: the bits hold those lines only.
      if (!need(76)) return false;
      DibRef dib;
      if (!Dib(r, r.U(48), r.U(52), r.U(56), r.U(60), r.U(64), dib)) return false;
      if (dib.infoSize < 40 || Le32(dib.info) < 40) return true;  // nothing to draw, or a core header
      const double sx = r.D(32), cx = r.D(40), cy = r.D(44);
      const uint32_t startScan = r.U(68), scans = r.U(72);
      if (scans == 0 || scans > 0x7FFFFFFF) return true;
      // The bits are the scan lines startScan .. startScan + scans of a bottom-up DIB (from the
      // top of a top-down one): a DIB of that many rows, its source rectangle moved to match.
      std::vector<uint8_t> info(dib.info, dib.info + dib.infoSize);
      const int32_t fullHeight = Int32(dib.info + 8);
      const int32_t partHeight = fullHeight < 0 ? -int32_t(scans) : int32_t(scans);
      for (int i = 0; i < 4; ++i) info[8 + i] = uint8_t(uint32_t(partHeight) >> (8 * i));
      double sy = r.D(36) - double(startScan);
      if (fullHeight > 0) sy = double(scans) - (sy + cy);
      DibRef part = dib;
      part.info = info.data();
      const RectD dest{r.D(24), r.D(28), r.D(24) + cx, r.D(28) + cy};
      const RectD src{sx, sy, sx + cx, sy + cy};
      canvas_.StretchDib(dest, src, &part, gdi::SRCCOPY);
      return true;
    }

    default:
      // Comments (EMF+ included), palettes' entries, colour management, OpenGL, escapes, the
      // mask, parallelogram, transparent and alpha-blended bitmaps, gradients, and anything
      // unknown.
      return true;
  }
}

// The records played into a canvas of the picture's size (PlayEmf, which guards it).
Status PlayRecords(const uint8_t* data, size_t size, Image::LwPixels& px, Refusal* refusal, const Limits& limits) {
  if (refusal) *refusal = Refusal::None;
  px = Image::LwPixels();
  Picture pic;
  if (!data || !lwimg::IsEmf(data, size) || size < 88 || !ReadPicture(data, size, pic)) return GenericError;
  const uint32_t headerSize = Le32(data + 4);
  if (headerSize % 4 != 0) return GenericError;
  // The description (UTF-16 units) lies within the header when there is one.
  const uint32_t descriptionUnits = Le32(data + 60), descriptionAt = Le32(data + 64);
  if (descriptionUnits != 0 &&
      (descriptionAt < 88 || descriptionAt > headerSize || uint64_t(descriptionUnits) * 2 > headerSize - descriptionAt))
    return GenericError;

  const auto refused = [&](Refusal why) {
    if (refusal) *refusal = why;
    px = Image::LwPixels();
    return OutOfMemory;
  };
  if (!lwimg::WithinDecodeBudget(pic.width, pic.height)) return refused(Refusal::TooLarge);
  Canvas canvas(static_cast<int>(pic.width), static_cast<int>(pic.height), 0, limits);
  if (canvas.Refused()) return refused(canvas.refusal());
  canvas.SetDeviceResolution(pic.dpiX, pic.dpiY);
  XForm device;
  device.dx = -pic.originX;
  device.dy = -pic.originY;
  canvas.SetDeviceTransform(device);

  // The object table the header declares (index 0 is the metafile itself).
  const uint32_t handles = std::min<uint32_t>(uint32_t(data[56]) | uint32_t(data[57]) << 8, kMaxHandles);
  Player player(canvas, handles);

  size_t at = headerSize;
  bool ended = false;
  while (size - at >= 8) {
    Record r{data + at, Le32(data + at + 4)};
    if (r.size < 8 || r.size % 4 != 0 || r.size > size - at) return GenericError;
    if (r.type() == EMR_EOF) {
      ended = true;
      break;
    }
    if (!canvas.Record()) break;
    if (!player.Play(r)) return GenericError;
    if (canvas.Refused()) break;
    at += r.size;
  }
  if (canvas.Refused()) return refused(canvas.refusal());
  if (!ended) return GenericError;
  if (!canvas.Finish(px)) {
    if (canvas.Refused()) return refused(canvas.refusal());
    px = Image::LwPixels();
    return OutOfMemory;
  }
  px.dpiX = static_cast<REAL>(pic.dpiX);
  px.dpiY = static_cast<REAL>(pic.dpiY);
  px.extraFlags |= ImageFlagsReadOnly | ImageFlagsHasRealDPI | ImageFlagsHasRealPixelSize;
  px.rawFormat = ImageFormatEMF;
  return Ok;
}

}  // namespace

Status PlayEmf(const uint8_t* data, size_t size, Image::LwPixels& px, Refusal* refusal, const Limits& limits) {
  try {
    return PlayRecords(data, size, px, refusal, limits);
  } catch (const std::bad_alloc&) {
    // Memory that could not be had for what the records built: the picture is refused, the
    // program goes on.
    if (refusal) *refusal = Refusal::TooComplex;
    px = Image::LwPixels();
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::lwmeta
