// Inside the GDI+ layer: the drawing state and the drawing calls that Windows metafiles (WMF and
// EMF) are played into. The two record players (metafile_wmf.cpp, metafile_emf.cpp) read and check
// their records and call this class; it keeps what a GDI device context keeps (selected objects,
// a bounded stack of saved states, the mapping mode with window and viewport, the world
// transform, colours and modes, the current position, a path being built, the clip) and draws
// with cairo into the picture's rows.
//
// Everything here is bounded: the picture within the decoding budget, the time within a
// deadline, coordinates, pen widths and font heights held to what the picture can show, and the
// memory of intermediates counted. A call made after the budget ran out does nothing;
// `Refusal()` then says why the picture is refused.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_internal.h"

namespace Gdiplus::lwmeta {

// Why a picture was not made (beyond a damaged file, which the players report themselves).
enum class Refusal {
  None,
  TooLarge,    // the picture's size is past the decoding budget
  TooComplex,  // drawing it would take longer or more memory than a picture may
};

// Text units one text call draws at most; a longer text is cut there.
constexpr size_t kMaxTextUnits = 100000;

// Limits of one picture's playback.
struct Limits {
  std::chrono::milliseconds time{5000};      // the whole decode
  uint64_t records = 4'000'000;              // records a player may play
  uint64_t memoryBytes = uint64_t(500) << 20;  // canvas and intermediates together
};

struct PointD {
  double x = 0, y = 0;
};
struct RectD {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// The world transform of EMF: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct XForm {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// GDI constants as the records carry them (values of the Windows headers).
namespace gdi {
// Pen styles (low bits) and the geometric pen's end caps and joins.
constexpr uint32_t PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                   PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0x0F;
constexpr uint32_t PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00;
constexpr uint32_t PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
constexpr uint32_t PS_GEOMETRIC = 0x10000;
// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6;
constexpr uint32_t HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
                   HS_DIAGCROSS = 5;
// Mapping modes.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Background modes, fill modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int ALTERNATE = 1, WINDING = 2;
// Text alignment flags.
constexpr uint32_t TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
                   TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256;
// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000;
// Region combination modes (clips).
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
// ModifyWorldTransform modes.
constexpr int MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
// Raster operations the players pass on (others draw as SRCCOPY or are skipped).
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, PATCOPY = 0x00F00021, DSTINVERT = 0x00550009,
                   PATINVERT = 0x005A0049;
// Arc direction.
constexpr int AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;
}  // namespace gdi

// A device-independent bitmap as a record carries it: the BITMAPINFO (header, then colour table
// or masks) and the bits. Both point into the record and are valid during the call only.
struct DibRef {
  const uint8_t* info = nullptr;
  size_t infoSize = 0;
  const uint8_t* bits = nullptr;
  size_t bitsSize = 0;
  uint32_t usage = 0;  // DIB_RGB_COLORS (0) or DIB_PAL_COLORS (1: the colour table indexes a palette)
};

struct LogPen {
  uint32_t style = gdi::PS_SOLID;  // style, end cap, join and geometric bits
  double width = 0;                // logical units; 0 is one device pixel (a cosmetic pen)
  uint32_t color = 0;              // COLORREF: 0x00BBGGRR
  std::vector<double> userStyle;   // dash lengths (logical units) for PS_USERSTYLE
};

struct LogBrush {
  uint32_t style = gdi::BS_SOLID;
  uint32_t color = 0xFFFFFF;  // COLORREF
  uint32_t hatch = 0;         // for BS_HATCHED
  // The pattern of BS_PATTERN / BS_DIBPATTERN(PT) brushes, decoded once when the brush is made
  // (32bppARGB rows, top row first); empty for other styles. Shared between copies.
  std::shared_ptr<const Image::LwPixels> pattern;
};

struct LogFont {
  double height = 0;  // logical units: negative is the em height, positive the cell height
  double width = 0;
  double escapement = 0;  // tenths of a degree
  double orientation = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  uint8_t charset = 1;  // DEFAULT_CHARSET
  std::u16string face;
};

// A byte of Windows-1252 as UTF-16: 0x80-0x9F by the code page, the rest Latin-1; the five
// bytes the code page leaves unassigned keep their value, as Windows converts them.
char16_t FromCp1252(uint8_t b);
// The height a DIB's header gives (positive for rows from the bottom; a core header's is
// unsigned); 0 when the header is cut short.
int64_t DibHeight(const DibRef& dib);

class Canvas {
 public:
  // A picture of width x height pixels, at most `limits`. `background` is straight ARGB (0 for
  // transparent). When the size is past the budget the canvas is refused (TooLarge) and every
  // call does nothing.
  Canvas(int width, int height, uint32_t background, const Limits& limits = Limits());
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // The budget. `Record()` is called by a player once per record it plays: it counts the records
  // and looks at the clock; false (and the canvas refused as TooComplex) once a limit is past.
  bool Record();
  bool Refused() const { return refusal_ != Refusal::None; }
  Refusal refusal() const { return refusal_; }
  // Marks the picture refused (a player that finds more work than it may do).
  void Refuse(Refusal why);

  // The picture drawn so far as 32bppPARGB rows into `px` (its size, resolution left at 96).
  // False when refused or when memory runs out.
  bool Finish(Image::LwPixels& px);

  // --- Coordinate spaces -------------------------------------------------------------------
  // Page space: device = viewport origin + (logical - window origin) * viewport ext / window ext,
  // as the mapping mode fixes them. The fixed modes use `deviceDpiX/Y` (pixels per inch of the
  // picture) for their scale. The world transform applies before the page transform.
  void SetDeviceResolution(double dpiX, double dpiY);
  // From the records' device units to the picture's pixels, applied after the page transform
  // (identity by default): an EMF's reference device placed at its frame, a placeable WMF's box.
  void SetDeviceTransform(const XForm& x);
  void SetMapMode(int mode);
  void SetWindowOrg(double x, double y);
  void SetWindowExt(double cx, double cy);
  void SetViewportOrg(double x, double y);
  void SetViewportExt(double cx, double cy);
  void OffsetWindowOrg(double dx, double dy);
  void OffsetViewportOrg(double dx, double dy);
  void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
  void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
  void SetWorldTransform(const XForm& x);
  void ModifyWorldTransform(const XForm& x, int mode);
  // A logical point in device pixels of the picture.
  PointD ToDevice(PointD p) const;

  // --- State ----------------------------------------------------------------------------------
  // SaveDC: at most 256 saved states (further saves are ignored and counted, so that the matching
  // restores leave the state alone). RestoreDC(n): n < 0 goes back -n states, n > 0 to state n.
  void SaveDC();
  void RestoreDC(int n);
  void SelectPen(const LogPen& pen);
  void SelectBrush(const LogBrush& brush);
  void SelectFont(const LogFont& font);
  void SetTextColor(uint32_t colorref);
  void SetBkColor(uint32_t colorref);
  void SetBkMode(int mode);
  void SetTextAlign(uint32_t align);
  void SetPolyFillMode(int mode);
  void SetROP2(int rop2);
  void SetStretchBltMode(int mode);
  void SetMiterLimit(double limit);
  void SetArcDirection(int direction);
  void SetTextCharacterExtra(double extra);
  void SetTextJustification(double extra, int breaks);

  // --- Drawing (logical coordinates) ---------------------------------------------------------
  // Inside a path bracket (BeginPath ... EndPath) the shapes and lines add to the path instead
  // of being drawn, as in GDI.
  void MoveTo(PointD p);
  void LineTo(PointD p);
  PointD CurrentPosition() const;
  void Polyline(const PointD* pts, size_t n);
  void PolylineTo(const PointD* pts, size_t n);
  void PolyBezier(const PointD* pts, size_t n);    // n = 1 + 3k
  void PolyBezierTo(const PointD* pts, size_t n);  // n = 3k
  // PolyDraw: each point with its type byte (PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, | PT_CLOSEFIGURE 1).
  void PolyDraw(const PointD* pts, const uint8_t* types, size_t n);
  void Polygon(const PointD* pts, size_t n);
  // Polygons of counts[i] points each, one after the other in `pts`; filled as one shape.
  void PolyPolygon(const PointD* pts, const uint32_t* counts, size_t polygons);
  void PolyPolyline(const PointD* pts, const uint32_t* counts, size_t lines);
  void Rectangle(const RectD& r);
  void RoundRect(const RectD& r, double cornerWidth, double cornerHeight);
  void Ellipse(const RectD& r);
  // The ellipse inscribed in `r`, from the radial through `start` to the one through `end`, in
  // the arc direction (counter-clockwise on the page by default).
  void Arc(const RectD& r, PointD start, PointD end);
  void ArcTo(const RectD& r, PointD start, PointD end);
  void Chord(const RectD& r, PointD start, PointD end);
  void Pie(const RectD& r, PointD start, PointD end);
  void AngleArc(PointD centre, double radius, double startDegrees, double sweepDegrees);
  // A pixel in device space (SetPixel).
  void SetPixel(PointD p, uint32_t colorref);

  // Paths.
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  void FlattenPath();
  void WidenPath();
  // The path (in device space) combined with the clip.
  void SelectClipPath(int mode);

  // Regions: rectangles in logical units (WMF region objects, EMF region records convert their
  // own units before calling). Drawn with `brush`, or with the selected brush.
  void FillRegion(const std::vector<RectD>& rects, const LogBrush& brush);
  void PaintRegion(const std::vector<RectD>& rects);
  void FrameRegion(const std::vector<RectD>& rects, const LogBrush& brush, double width, double height);
  void InvertRegion(const std::vector<RectD>& rects);

  // Clip. Rectangles in logical units; a region in device pixels (an empty list with RGN_COPY
  // removes the clip).
  void IntersectClipRect(const RectD& r);
  void ExcludeClipRect(const RectD& r);
  void SelectClipRegion(const std::vector<RectD>& deviceRects, int mode);
  void OffsetClipRegion(double dx, double dy);  // logical units
  void SetMetaRegion();

  // Text. `text` in UTF-16 code units (or glyph indexes with ETO_GLYPH_INDEX); `dx` null or one
  // advance per unit in logical units (with ETO_PDY pairs of x and y advances); `rect` null or the
  // clip/opaque rectangle of ETO_CLIPPED/ETO_OPAQUE. With TA_UPDATECP the reference point is the
  // current position, which moves past the text.
  void TextOut(PointD ref, const char16_t* text, size_t n, const double* dx, uint32_t options, const RectD* rect);

  // Bitmaps: the DIB's source rectangle (pixels, origin at the DIB's top-left row as shown) drawn
  // into the destination rectangle (logical units; a negative width or height mirrors) with a
  // raster operation. A null DIB paints the destination with the brush for pattern operations
  // (PatBlt) or black and white for BLACKNESS and WHITENESS.
  void StretchDib(const RectD& dest, const RectD& src, const DibRef* dib, uint32_t rop);

  // Decodes a DIB (BITMAPINFO and bits, checked against their sizes) to 32bppARGB rows; false
  // when damaged or past the budget. Used for pattern brushes too.
  bool DecodeDib(const DibRef& dib, Image::LwPixels& out);
  // A pattern brush's picture: the DIB decoded once, its memory counted against the budget for as
  // long as a brush holds it (patterns together at most half the budget). Null when the DIB is
  // damaged, or when the budget is past (the canvas is then refused as too complex).
  std::shared_ptr<const Image::LwPixels> MakePattern(const DibRef& dib);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Refusal refusal_ = Refusal::None;
};

// The players. Each checks every record against its declared size and the file, and plays the
// records into a canvas of the picture's size. Ok with the picture in `px`; OutOfMemory with
// `refusal` set when the picture was refused (its size, or too complex); GenericError for a
// damaged file.
Status PlayWmf(const uint8_t* data, size_t size, Image::LwPixels& px, Refusal* refusal, const Limits& limits = Limits());
Status PlayEmf(const uint8_t* data, size_t size, Image::LwPixels& px, Refusal* refusal, const Limits& limits = Limits());

}  // namespace Gdiplus::lwmeta
