// Windows metafiles (WMF) played by our own record player into a metafile canvas.
//
// The player reads the headers (an optional placeable header with the picture's box and units
// per inch, then the standard header), walks the records and checks each against the file and
// each parameter against its record before it is read; counts are checked against the record
// before anything is allocated. Objects (pens, brushes, fonts, palettes, regions) live in a table
// of the header's size, bounded by the records that could fill it; each new object takes the
// lowest free slot, as GDI does. Drawing goes through `Canvas`, which keeps the budgets.
//
// The picture: a placeable file is its box at its units per inch, shown at 96 dots per inch; the
// box (or the window the file sets) maps onto the whole picture. A file without a placeable
// header is a picture of its first window (else of the bounds of what it draws, found by a first
// pass over the records) at one logical unit per pixel. Viewport records are not played: the
// window always maps onto the picture.
#include <GdiplusDecoders.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "metafile_canvas.h"

namespace Gdiplus::lwmeta {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kScreenDpi = 96.0;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
int S16(const uint8_t* p) { return int(int16_t(U16(p))); }
uint32_t U32(const uint8_t* p) { return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16; }

// Record functions.
enum : uint16_t {
  kEof = 0x0000,
  kRealizePalette = 0x0035,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kSetTextCharExtra = 0x0108,
  kRestoreDc = 0x0127,
  kInvertRegion = 0x012A,
  kPaintRegion = 0x012B,
  kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetTextJustification = 0x020A,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kOffsetClipRgn = 0x0220,
  kFillRegion = 0x0228,
  kSelectPalette = 0x0234,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kCreateBitmapIndirect = 0x02FD,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleWindowExt = 0x0410,
  kScaleViewportExt = 0x0412,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kFrameRegion = 0x0429,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kEscape = 0x0626,
  kCreateBitmap = 0x06FE,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kBitBlt = 0x0922,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kStretchBlt = 0x0B23,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kStretchDib = 0x0F43,
  kCreatePalette = 0x00F7,
  kCreateBrush = 0x00F8,
  kSaveDc = 0x001E,
};

bool CreatesObject(uint16_t function) {
  switch (function) {
    case kCreatePalette:
    case kCreateBrush:
    case kCreatePatternBrush:
    case kCreatePenIndirect:
    case kCreateFontIndirect:
    case kCreateBrushIndirect:
    case kCreateBitmapIndirect:
    case kCreateBitmap:
    case kCreateRegion:
    case kDibCreatePatternBrush: return true;
    default: return false;
  }
}

// One record: its function and parameters (the bytes after the size and function words).
struct Record {
  uint16_t function = 0;
  const uint8_t* p = nullptr;
  size_t n = 0;
  size_t words = 0;  // the record's size in 16-bit words, as declared

  bool Has(size_t bytes) const { return n >= bytes; }
  // The signed 16-bit parameter at word index i; callers check Has first.
  double W(size_t i) const { return double(S16(p + 2 * i)); }
  int I(size_t i) const { return S16(p + 2 * i); }
  uint16_t U(size_t i) const { return U16(p + 2 * i); }
  uint32_t D(size_t byteOffset) const { return U32(p + byteOffset); }
};

// Walks the records from `at` up to `end`: each at least three words long and inside the file.
// Stops at the end record; `broken` tells whether a record was damaged (and where the walk
// stopped).
class RecordWalker {
 public:
  RecordWalker(const uint8_t* data, size_t at, size_t end) : data_(data), at_(at), end_(end) {}
  bool Next(Record& r) {
    if (done_) return false;
    if (end_ - at_ < 6) {  // the end of the file (a few stray bytes are no record)
      done_ = true;
      return false;
    }
    const uint64_t words = U32(data_ + at_);
    const uint64_t bytes = words * 2;
    if (words < 3 || bytes > end_ - at_) {
      done_ = broken_ = true;
      return false;
    }
    r.function = U16(data_ + at_ + 4);
    r.p = data_ + at_ + 6;
    r.n = size_t(bytes - 6);
    r.words = size_t(words);
    at_ += size_t(bytes);
    if (r.function == kEof) {
      done_ = true;
      return false;
    }
    return true;
  }
  bool broken() const { return broken_; }
  size_t at() const { return at_; }

 private:
  const uint8_t* data_;
  size_t at_, end_;
  bool done_ = false, broken_ = false;
};

RectD Rect(double l, double t, double r, double b) { return RectD{l, t, r, b}; }

// --- Text -----------------------------------------------------------------------------------

constexpr uint8_t kDefaultCharset = 1, kSymbolCharset = 2;

// The code page iconv knows a font character set by; null for Windows-1252 and symbol fonts.
const char* CodePageOf(uint8_t charset) {
  switch (charset) {
    case 77: return "MACINTOSH";
    case 128: return "CP932";   // Shift-JIS
    case 129: return "CP949";   // Hangul
    case 130: return "JOHAB";
    case 134: return "CP936";   // GB2312
    case 136: return "CP950";   // Big5
    case 161: return "CP1253";  // Greek
    case 162: return "CP1254";  // Turkish
    case 163: return "CP1258";  // Vietnamese
    case 177: return "CP1255";  // Hebrew
    case 178: return "CP1256";  // Arabic
    case 186: return "CP1257";  // Baltic
    case 204: return "CP1251";  // Cyrillic
    case 222: return "CP874";   // Thai
    case 238: return "CP1250";  // Central European
    case 255: return "CP437";   // OEM
    default: return nullptr;
  }
}

// Bytes in a font's character set to UTF-16, each character's advance the sum of its bytes'.
class TextDecoder {
 public:
  TextDecoder() = default;
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  ~TextDecoder() {
    for (auto& [charset, cd] : converters_)
      if (cd != iconv_t(-1)) iconv_close(cd);
  }

  // `dx` null or one advance per byte; `dxOut` gets one per UTF-16 unit when `dx` is given.
  void Decode(uint8_t charset, const uint8_t* s, size_t n, const double* dx, std::u16string& out,
              std::vector<double>& dxOut) {
    out.clear();
    dxOut.clear();
    out.reserve(n);
    if (dx) dxOut.reserve(n);
    iconv_t cd = Converter(charset);
    for (size_t i = 0; i < n;) {
      char16_t units[8];
      size_t count = 0, used = 1;
      if (charset == kSymbolCharset) {
        units[count++] = char16_t(0xF000 + s[i]);
      } else if (cd == iconv_t(-1) || s[i] < 0x80) {
        units[count++] = FromCp1252(s[i]);
      } else if (!Convert(cd, s + i, n - i, units, &count, &used)) {
        units[count++] = FromCp1252(s[i]);
        used = 1;
      }
      double advance = 0;
      if (dx)
        for (size_t k = 0; k < used; ++k) advance += dx[i + k];
      for (size_t k = 0; k < count; ++k) {
        out.push_back(units[k]);
        if (dx) dxOut.push_back(k == 0 ? advance : 0.0);
      }
      i += used;
    }
  }

 private:
  iconv_t Converter(uint8_t charset) {
    const char* page = CodePageOf(charset);
    if (!page) return iconv_t(-1);
    auto found = converters_.find(charset);
    if (found != converters_.end()) return found->second;
    iconv_t cd = iconv_open("UTF-16LE", page);
    converters_.emplace(charset, cd);
    return cd;
  }

  // One character (up to four bytes) into at most 8 units; false when the bytes are not one.
  static bool Convert(iconv_t cd, const uint8_t* s, size_t left, char16_t* units, size_t* count, size_t* used) {
    for (size_t len = 1; len <= 4 && len <= left; ++len) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      char in[4];
      std::memcpy(in, s, len);
      char* inp = in;
      size_t inLeft = len;
      char outBytes[16];
      char* outp = outBytes;
      size_t outLeft = sizeof(outBytes);
      const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
      if (r == size_t(-1)) {
        if (errno == EINVAL) continue;  // a lead byte: take one more
        return false;
      }
      iconv(cd, nullptr, nullptr, &outp, &outLeft);  // what a stateful code page held back
      const size_t produced = (sizeof(outBytes) - outLeft) / 2;
      for (size_t k = 0; k < produced; ++k)
        units[k] = char16_t(uint8_t(outBytes[2 * k]) | uint8_t(outBytes[2 * k + 1]) << 8);
      *count = produced;
      *used = len;
      return true;
    }
    return false;
  }

  std::map<uint8_t, iconv_t> converters_;
};

// --- Bitmaps --------------------------------------------------------------------------------

// The length of a DIB's BITMAPINFO (header, masks, colour table) at `p`; 0 when it does not fit.
size_t DibInfoSize(const uint8_t* p, size_t n, uint32_t usage) {
  if (n < 12) return 0;
  const uint32_t headerSize = U32(p);
  uint64_t entries = 0, entrySize = usage == 1 ? 2 : 4, masks = 0;
  if (headerSize == 12) {
    const uint32_t bits = U16(p + 10);
    entries = bits <= 8 ? uint64_t(1) << bits : 0;
    if (usage != 1) entrySize = 3;
  } else if (headerSize >= 40 && headerSize <= n) {
    const uint32_t bits = U16(p + 14), compression = U32(p + 16), used = U32(p + 32);
    entries = used ? used : (bits <= 8 ? uint64_t(1) << bits : 0);
    if (headerSize == 40 && compression == 3) masks = 12;  // BI_BITFIELDS
    if (headerSize == 40 && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
  } else {
    return 0;
  }
  const uint64_t size = headerSize + masks + entries * entrySize;
  return size <= n ? size_t(size) : 0;
}

// A DIB's height as its header gives it (negative for rows from the top).
bool DibAt(const uint8_t* p, size_t n, uint32_t usage, DibRef& dib) {
  const size_t info = DibInfoSize(p, n, usage);
  if (!info) return false;
  dib.info = p;
  dib.infoSize = info;
  dib.bits = p + info;
  dib.bitsSize = n - info;
  dib.usage = usage;
  return true;
}

// A device-dependent bitmap of the old records (1, 24 or 32 bits a pixel, rows from the top,
// each `widthBytes` long) as a DIB: a BITMAPINFO with black and white for one bit, then rows
// padded to 32 bits. False for the bitmaps it does not know.
bool Bitmap16AsDib(int width, int height, uint32_t widthBytes, uint32_t planes, uint32_t bitsPixel,
                   const uint8_t* bits, size_t bitsSize, std::vector<uint8_t>& out) {
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPixel != 1 && bitsPixel != 24 && bitsPixel != 32))
    return false;
  const uint64_t rowBytes = (uint64_t(width) * bitsPixel + 7) / 8;
  if (widthBytes < rowBytes || uint64_t(widthBytes) * uint64_t(height) > bitsSize) return false;
  const uint64_t stride = (rowBytes + 3) & ~uint64_t(3);
  const size_t table = bitsPixel == 1 ? 8 : 0;
  out.assign(40 + table + size_t(stride * uint64_t(height)), 0);
  uint8_t* h = out.data();
  auto put32 = [](uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
  };
  put32(h, 40);
  put32(h + 4, uint32_t(width));
  put32(h + 8, uint32_t(-height));  // rows from the top
  h[12] = 1;
  h[14] = uint8_t(bitsPixel);
  if (bitsPixel == 1) put32(h + 44, 0x00FFFFFF);  // entry 0 black, entry 1 white
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + 40 + table + size_t(stride) * size_t(y), bits + size_t(widthBytes) * size_t(y),
                size_t(rowBytes));
  return true;
}

// Whether a raster operation reads its source.
bool UsesSource(uint32_t rop) { return (((rop >> 2) ^ rop) & 0x00330000) != 0; }

// --- Objects --------------------------------------------------------------------------------

struct Object {
  enum class Kind { Empty, Pen, Brush, Font, Region, Other } kind = Kind::Empty;
  LogPen pen;
  LogBrush brush;
  LogFont font;
  std::vector<RectD> region;
};

// The state a player mirrors from the canvas's saved states: the font's character set (for
// text) and the window (to map it again when the mapping mode changes).
struct Mirror {
  uint8_t charset = kDefaultCharset;
  double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
};

class Player {
 public:
  Player(Canvas& canvas, size_t tableSize, double pictureW, double pictureH)
      : canvas_(canvas), table_(tableSize), pictureW_(pictureW), pictureH_(pictureH) {}

  void SetWindow(double orgX, double orgY, double extX, double extY) {
    state_.winOrgX = orgX, state_.winOrgY = orgY, state_.winExtX = extX, state_.winExtY = extY;
    canvas_.SetMapMode(gdi::MM_ANISOTROPIC);
    canvas_.SetWindowOrg(orgX, orgY);
    canvas_.SetWindowExt(extX, extY);
    canvas_.SetViewportOrg(0, 0);
    canvas_.SetViewportExt(pictureW_, pictureH_);
  }

  void Play(const Record& r);

 private:
  // The lowest free slot, or none when the table is full.
  Object* NewObject() {
    for (; firstFree_ < table_.size(); ++firstFree_)
      if (table_[firstFree_].kind == Object::Kind::Empty) return &table_[firstFree_];
    return nullptr;
  }
  const Object* At(uint32_t index) const {
    return index < table_.size() && table_[index].kind != Object::Kind::Empty ? &table_[index] : nullptr;
  }
  void Delete(uint32_t index) {
    if (index >= table_.size()) return;
    table_[index] = Object();
    firstFree_ = std::min<size_t>(firstFree_, index);
  }

  void CreatePen(const Record& r);
  void CreateBrush(const Record& r);
  void CreatePatternBrush(const Record& r, bool dib);
  void CreateFont(const Record& r);
  void CreateRegion(const Record& r);
  void Select(uint32_t index);
  void Text(const Record& r, bool extended);
  void Blit(const Record& r);
  void Points(const Record& r, size_t at, size_t count, std::vector<PointD>& pts) const {
    pts.resize(count);
    for (size_t i = 0; i < count; ++i) pts[i] = PointD{double(S16(r.p + at + 4 * i)), double(S16(r.p + at + 4 * i + 2))};
  }
  std::vector<RectD> DeviceRects(const std::vector<RectD>& logical) const {
    std::vector<RectD> out;
    out.reserve(logical.size());
    for (const RectD& l : logical) {
      const PointD a = canvas_.ToDevice({l.left, l.top}), b = canvas_.ToDevice({l.right, l.bottom});
      out.push_back(Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    return out;
  }

  Canvas& canvas_;
  std::vector<Object> table_;
  size_t firstFree_ = 0;
  double pictureW_, pictureH_;
  Mirror state_;
  std::vector<Mirror> saved_;
  size_t unsavedSaves_ = 0;  // saves past the canvas's depth, which it ignores
  int mapMode_ = gdi::MM_ANISOTROPIC;
  TextDecoder text_;
  std::vector<PointD> pts_;
  std::u16string units_;
  std::vector<double> dx_, unitDx_;
};

constexpr size_t kMaxSavedStates = 256;

void Player::CreatePen(const Record& r) {
  Object* o = NewObject();
  if (!o) return;
  o->kind = Object::Kind::Other;
  if (!r.Has(10)) return;
  LogPen pen;
  uint32_t style = r.U(0);
  // Styles and ends a 16-bit pen does not have are drawn as solid, round-ended and round-joined.
  const uint32_t kind = style & gdi::PS_STYLE_MASK;
  if (kind > gdi::PS_INSIDEFRAME && kind != gdi::PS_ALTERNATE) style &= ~gdi::PS_STYLE_MASK;
  if ((style & gdi::PS_ENDCAP_MASK) > gdi::PS_ENDCAP_FLAT) style &= ~gdi::PS_ENDCAP_MASK;
  if ((style & gdi::PS_JOIN_MASK) > gdi::PS_JOIN_MITER) style &= ~gdi::PS_JOIN_MASK;
  pen.style = style & 0xFFFF;
  pen.width = std::abs(r.W(1));
  pen.color = r.D(6) & 0x00FFFFFF;
  o->kind = Object::Kind::Pen;
  o->pen = std::move(pen);
}

void Player::CreateBrush(const Record& r) {
  Object* o = NewObject();
  if (!o) return;
  o->kind = Object::Kind::Other;
  if (!r.Has(8)) return;
  LogBrush brush;
  const uint32_t style = r.U(0);
  brush.color = r.D(2) & 0x00FFFFFF;
  // A pattern brush needs its pattern, which this record cannot carry: drawn in its colour.
  brush.style = style == gdi::BS_NULL ? gdi::BS_NULL : style == gdi::BS_HATCHED ? gdi::BS_HATCHED : gdi::BS_SOLID;
  brush.hatch = std::min<uint32_t>(r.U(3), gdi::HS_DIAGCROSS);
  o->kind = Object::Kind::Brush;
  o->brush = std::move(brush);
}

void Player::CreatePatternBrush(const Record& r, bool dib) {
  Object* o = NewObject();
  if (!o) return;
  o->kind = Object::Kind::Other;
  DibRef ref;
  std::vector<uint8_t> converted;
  if (dib) {
    if (!r.Has(4)) return;
    // A DIB (of RGB colours for BS_PATTERN); some writers put an old device bitmap there.
    const uint32_t style = r.U(0), usage = style == gdi::BS_PATTERN || r.U(1) > 1 ? 0 : r.U(1);
    if (!DibAt(r.p + 4, r.n - 4, usage, ref)) {
      if (style != gdi::BS_PATTERN || !r.Has(4 + 10)) return;
      const uint8_t* b = r.p + 4;
      if (!Bitmap16AsDib(S16(b + 2), S16(b + 4), U16(b + 6), b[8], b[9], b + 10, r.n - 14, converted) ||
          !DibAt(converted.data(), converted.size(), 0, ref))
        return;
    }
  } else {
    // The bitmap's header, 18 bytes the recording device used, then the bits.
    if (!r.Has(28)) return;
    if (!Bitmap16AsDib(r.I(1), r.I(2), r.U(3), r.p[8], r.p[9], r.p + 28, r.n - 28, converted) ||
        !DibAt(converted.data(), converted.size(), 0, ref))
      return;
  }
  // Decoded once, and counted against the budget while a brush holds it.
  auto pattern = canvas_.MakePattern(ref);
  if (!pattern) return;
  o->kind = Object::Kind::Brush;
  o->brush.style = gdi::BS_DIBPATTERNPT;
  o->brush.color = 0;
  o->brush.pattern = std::move(pattern);
}

void Player::CreateFont(const Record& r) {
  Object* o = NewObject();
  if (!o) return;
  o->kind = Object::Kind::Other;
  if (!r.Has(18)) return;
  LogFont font;
  font.height = r.W(0);
  font.width = r.W(1);
  font.escapement = r.W(2);
  font.orientation = r.W(3);
  font.weight = std::clamp(r.I(4), 0, 1000);
  font.italic = r.p[10] != 0;
  font.underline = r.p[11] != 0;
  font.strikeOut = r.p[12] != 0;
  font.charset = r.p[13];
  // The face name: up to 32 bytes in the font's character set, ended by a zero.
  const uint8_t* face = r.p + 18;
  size_t length = 0;
  const size_t room = std::min<size_t>(r.n - 18, 32);
  while (length < room && face[length]) ++length;
  std::vector<double> none;
  text_.Decode(font.charset == kSymbolCharset ? kDefaultCharset : font.charset, face, length, nullptr, font.face, none);
  o->kind = Object::Kind::Font;
  o->font = std::move(font);
}

void Player::CreateRegion(const Record& r) {
  Object* o = NewObject();
  if (!o) return;
  o->kind = Object::Kind::Other;
  // The region's header (22 bytes, its bounds last), then its scans: a count of x coordinates,
  // the scan's top and bottom, the left and right of each run, the count again.
  if (!r.Has(22)) return;
  const size_t scans = r.U(5);
  std::vector<RectD> rects;
  size_t at = 22;
  for (size_t s = 0; s < scans; ++s) {
    if (r.n - at < 6) break;
    const size_t coordinates = U16(r.p + at);
    const uint64_t bytes = 6 + uint64_t(coordinates) * 2 + 2;
    if (bytes > r.n - at) break;
    const double top = S16(r.p + at + 2), bottom = S16(r.p + at + 4);
    for (size_t k = 0; k + 1 < coordinates; k += 2) {
      const double left = S16(r.p + at + 6 + 2 * k), right = S16(r.p + at + 8 + 2 * k);
      if (right > left && bottom > top) rects.push_back(Rect(left, top, right, bottom));
    }
    at += size_t(bytes);
  }
  o->kind = Object::Kind::Region;
  o->region = std::move(rects);
}

void Player::Select(uint32_t index) {
  const Object* o = At(index);
  if (!o) return;
  switch (o->kind) {
    case Object::Kind::Pen: canvas_.SelectPen(o->pen); break;
    case Object::Kind::Brush: canvas_.SelectBrush(o->brush); break;
    case Object::Kind::Font:
      canvas_.SelectFont(o->font);
      state_.charset = o->font.charset;
      break;
    case Object::Kind::Region: canvas_.SelectClipRegion(DeviceRects(o->region), gdi::RGN_COPY); break;
    default: break;
  }
}

void Player::Text(const Record& r, bool extended) {
  double x = 0, y = 0;
  uint32_t options = 0;
  size_t length = 0, at = 0;
  RectD rect;
  bool hasRect = false;
  if (!extended) {
    // The length, the bytes (padded to a word), then y and x.
    if (!r.Has(2)) return;
    length = r.U(0);
    const uint64_t padded = (uint64_t(length) + 1) & ~uint64_t(1);
    if (2 + padded + 4 > r.n) return;
    at = 2;
    y = double(S16(r.p + 2 + padded));
    x = double(S16(r.p + 4 + padded));
  } else {
    // y, x, the length, the options, the rectangle when the options use one, the bytes (padded
    // to a word), then one advance per byte when the record has room for them.
    if (!r.Has(8)) return;
    y = r.W(0);
    x = r.W(1);
    length = r.U(2);
    options = r.U(3);
    at = 8;
    if (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)) {
      if (!r.Has(16)) return;
      rect = Rect(r.W(4), r.W(5), r.W(6), r.W(7));
      hasRect = true;
      at = 16;
    }
    if (length > r.n - at) return;
  }
  const uint8_t* bytes = r.p + at;
  const size_t afterText = at + ((length + 1) & ~size_t(1));
  const double* dx = nullptr;
  if (extended && afterText <= r.n && (r.n - afterText) / 2 >= length && length > 0) {
    dx_.resize(length);
    for (size_t i = 0; i < length; ++i) dx_[i] = double(S16(r.p + afterText + 2 * i));
    dx = dx_.data();
  }
  options &= ~uint32_t(gdi::ETO_PDY);  // 16-bit advances are x only
  if (options & gdi::ETO_GLYPH_INDEX) {
    // Glyph indexes, two bytes each.
    units_.clear();
    for (size_t i = 0; i + 1 < length; i += 2) units_.push_back(char16_t(U16(bytes + i)));
    unitDx_.clear();
    if (dx)
      for (size_t i = 0; i + 1 < length; i += 2) unitDx_.push_back(dx[i] + dx[i + 1]);
  } else {
    text_.Decode(state_.charset, bytes, length, dx, units_, unitDx_);
  }
  canvas_.TextOut(PointD{x, y}, units_.data(), units_.size(), dx ? unitDx_.data() : nullptr, options,
                  hasRect ? &rect : nullptr);
}

void Player::Blit(const Record& r) {
  if (!r.Has(4)) return;
  const uint32_t rop = r.D(0);
  // The form without a bitmap (the device as source) is exactly as long as the high byte of its
  // function says, and has one word more before the destination.
  const bool noBitmap = r.words == size_t(r.function >> 8) + 3;
  const bool stretch = r.function == kStretchBlt || r.function == kDibStretchBlt;
  const size_t fields = stretch ? 8 : 6;  // words of source and destination
  const size_t bitmapAt = 4 + 2 * fields + (noBitmap ? 2 : 0);
  if (!r.Has(bitmapAt)) return;
  double srcW, srcH, ySrc, xSrc, destH, destW, yDest, xDest;
  const size_t skip = noBitmap ? 1 : 0;  // the reserved word before the destination
  if (stretch) {
    srcH = r.W(2), srcW = r.W(3), ySrc = r.W(4), xSrc = r.W(5);
    destH = r.W(6 + skip), destW = r.W(7 + skip), yDest = r.W(8 + skip), xDest = r.W(9 + skip);
  } else {
    ySrc = r.W(2), xSrc = r.W(3);
    destH = r.W(4 + skip), destW = r.W(5 + skip), yDest = r.W(6 + skip), xDest = r.W(7 + skip);
    srcW = destW, srcH = destH;
  }
  const RectD dest = Rect(xDest, yDest, xDest + destW, yDest + destH);
  const RectD src = Rect(xSrc, ySrc, xSrc + srcW, ySrc + srcH);
  if (noBitmap) {
    // Copies from the picture itself are not drawn; operations of the brush and destination are.
    if (!UsesSource(rop)) canvas_.StretchDib(dest, src, nullptr, rop);
    return;
  }
  DibRef dib;
  std::vector<uint8_t> converted;
  if (r.function == kDibBitBlt || r.function == kDibStretchBlt) {
    if (!DibAt(r.p + bitmapAt, r.n - bitmapAt, 0, dib)) return;
  } else {
    if (r.n - bitmapAt < 10) return;
    const uint8_t* b = r.p + bitmapAt;
    if (!Bitmap16AsDib(S16(b + 2), S16(b + 4), U16(b + 6), b[8], b[9], b + 10, r.n - bitmapAt - 10, converted) ||
        !DibAt(converted.data(), converted.size(), 0, dib))
      return;
  }
  canvas_.StretchDib(dest, src, &dib, rop);
}

void Player::Play(const Record& r) {
  switch (r.function) {
    // Mapping.
    case kSetWindowOrg:
      if (r.Has(4)) {
        state_.winOrgX = r.W(1), state_.winOrgY = r.W(0);
        canvas_.SetWindowOrg(r.W(1), r.W(0));
      }
      break;
    case kSetWindowExt:
      if (r.Has(4) && r.I(0) != 0 && r.I(1) != 0) {
        state_.winExtX = r.W(1), state_.winExtY = r.W(0);
        canvas_.SetWindowExt(r.W(1), r.W(0));
        canvas_.SetViewportExt(pictureW_, pictureH_);
      }
      break;
    case kOffsetWindowOrg:
      if (r.Has(4)) {
        state_.winOrgX += r.W(1), state_.winOrgY += r.W(0);
        canvas_.OffsetWindowOrg(r.W(1), r.W(0));
      }
      break;
    case kScaleWindowExt:
      // x numerator and denominator, then y: stored y denominator first.
      if (r.Has(8) && r.I(0) != 0 && r.I(2) != 0 && r.I(1) != 0 && r.I(3) != 0) {
        state_.winExtX = state_.winExtX * r.W(3) / r.W(2), state_.winExtY = state_.winExtY * r.W(1) / r.W(0);
        canvas_.ScaleWindowExt(r.W(3), r.W(2), r.W(1), r.W(0));
        canvas_.SetViewportExt(pictureW_, pictureH_);
      }
      break;
    case kSetViewportOrg:
    case kSetViewportExt:
    case kOffsetViewportOrg:
    case kScaleViewportExt: break;  // the viewport is the picture
    case kSetMapMode:
      // The window maps onto the picture whatever the mode; isotropic mapping keeps its aspect.
      if (r.Has(2) && (r.I(0) == gdi::MM_ISOTROPIC || r.I(0) == gdi::MM_ANISOTROPIC) && r.I(0) != mapMode_) {
        mapMode_ = r.I(0);
        canvas_.SetMapMode(mapMode_);
        canvas_.SetWindowOrg(state_.winOrgX, state_.winOrgY);
        canvas_.SetWindowExt(state_.winExtX, state_.winExtY);
        canvas_.SetViewportOrg(0, 0);
        canvas_.SetViewportExt(pictureW_, pictureH_);
      }
      break;

    // Saved states.
    case kSaveDc:
      canvas_.SaveDC();
      if (saved_.size() < kMaxSavedStates)
        saved_.push_back(state_);
      else
        ++unsavedSaves_;
      break;
    case kRestoreDc:
      // As the canvas restores: -n goes back n states, n to the n-th saved; the saves it ignored
      // are undone first.
      if (r.Has(2)) {
        const int n = r.I(0);
        canvas_.RestoreDC(n);
        const uint64_t depth = saved_.size() + unsavedSaves_;
        uint64_t target = 0;
        if (n < 0 && uint64_t(-int64_t(n)) <= depth)
          target = depth - uint64_t(-int64_t(n));
        else if (n > 0 && uint64_t(n) <= depth)
          target = uint64_t(n) - 1;
        else
          break;
        uint64_t level = depth;
        for (; level > target && unsavedSaves_ > 0; --level) --unsavedSaves_;
        if (level == target) break;
        state_ = saved_[size_t(target)];
        saved_.resize(size_t(target));
      }
      break;

    // Objects.
    case kCreatePenIndirect: CreatePen(r); break;
    case kCreateBrushIndirect: CreateBrush(r); break;
    case kDibCreatePatternBrush: CreatePatternBrush(r, true); break;
    case kCreatePatternBrush: CreatePatternBrush(r, false); break;
    case kCreateFontIndirect: CreateFont(r); break;
    case kCreateRegion: CreateRegion(r); break;
    case kCreatePalette:
    case kCreateBrush:
    case kCreateBitmapIndirect:
    case kCreateBitmap:
      if (Object* o = NewObject()) o->kind = Object::Kind::Other;  // held, never drawn with
      break;
    case kSelectObject:
      if (r.Has(2)) Select(r.U(0));
      break;
    case kDeleteObject:
      if (r.Has(2)) Delete(r.U(0));
      break;
    case kSelectPalette:
    case kRealizePalette: break;

    // Colours and modes.
    case kSetBkColor:
      if (r.Has(4)) canvas_.SetBkColor(r.D(0) & 0x00FFFFFF);
      break;
    case kSetTextColor:
      if (r.Has(4)) canvas_.SetTextColor(r.D(0) & 0x00FFFFFF);
      break;
    case kSetBkMode:
      if (r.Has(2)) canvas_.SetBkMode(r.I(0));
      break;
    case kSetTextAlign:
      if (r.Has(2)) canvas_.SetTextAlign(r.U(0));
      break;
    case kSetPolyFillMode:
      if (r.Has(2)) canvas_.SetPolyFillMode(r.I(0));
      break;
    case kSetRop2:
      if (r.Has(2)) canvas_.SetROP2(r.I(0));
      break;
    case kSetStretchBltMode:
      if (r.Has(2)) canvas_.SetStretchBltMode(r.I(0));
      break;
    case kSetTextCharExtra:
      if (r.Has(2)) canvas_.SetTextCharacterExtra(r.W(0));
      break;
    case kSetTextJustification:
      if (r.Has(4)) canvas_.SetTextJustification(r.W(1), r.I(0));
      break;

    // Lines and shapes (rectangles stored bottom, right, top, left).
    case kMoveTo:
      if (r.Has(4)) canvas_.MoveTo({r.W(1), r.W(0)});
      break;
    case kLineTo:
      if (r.Has(4)) canvas_.LineTo({r.W(1), r.W(0)});
      break;
    case kPolyline:
    case kPolygon: {
      if (!r.Has(2)) break;
      const size_t count = r.U(0);
      if (uint64_t(count) * 4 > r.n - 2) break;
      Points(r, 2, count, pts_);
      if (r.function == kPolyline)
        canvas_.Polyline(pts_.data(), count);
      else
        canvas_.Polygon(pts_.data(), count);
      break;
    }
    case kPolyPolygon: {
      // The polygon count, each polygon's point count, then the points: all must fit.
      if (!r.Has(2)) break;
      const size_t polygons = r.U(0);
      if (uint64_t(polygons) * 2 > r.n - 2) break;
      uint64_t total = 0;
      std::vector<uint32_t> counts(polygons);
      for (size_t i = 0; i < polygons; ++i) total += counts[i] = U16(r.p + 2 + 2 * i);
      const size_t at = 2 + 2 * polygons;
      if (total * 4 > r.n - at) break;
      Points(r, at, size_t(total), pts_);
      canvas_.PolyPolygon(pts_.data(), counts.data(), polygons);
      break;
    }
    case kRectangle:
      if (r.Has(8)) canvas_.Rectangle(Rect(r.W(3), r.W(2), r.W(1), r.W(0)));
      break;
    case kEllipse:
      if (r.Has(8)) canvas_.Ellipse(Rect(r.W(3), r.W(2), r.W(1), r.W(0)));
      break;
    case kRoundRect:
      if (r.Has(12)) canvas_.RoundRect(Rect(r.W(5), r.W(4), r.W(3), r.W(2)), r.W(1), r.W(0));
      break;
    case kArc:
    case kChord:
    case kPie: {
      if (!r.Has(16)) break;
      const RectD box = Rect(r.W(7), r.W(6), r.W(5), r.W(4));
      const PointD start{r.W(3), r.W(2)}, end{r.W(1), r.W(0)};
      if (r.function == kArc)
        canvas_.Arc(box, start, end);
      else if (r.function == kChord)
        canvas_.Chord(box, start, end);
      else
        canvas_.Pie(box, start, end);
      break;
    }
    case kSetPixel:
      if (r.Has(8)) canvas_.SetPixel({r.W(3), r.W(2)}, r.D(0) & 0x00FFFFFF);
      break;

    // Text.
    case kTextOut: Text(r, false); break;
    case kExtTextOut: Text(r, true); break;

    // Bitmaps.
    case kPatBlt:
      if (r.Has(12)) {
        const double h = r.W(2), w = r.W(3), y = r.W(4), x = r.W(5);
        canvas_.StretchDib(Rect(x, y, x + w, y + h), RectD{}, nullptr, r.D(0));
      }
      break;
    case kBitBlt:
    case kDibBitBlt:
    case kStretchBlt:
    case kDibStretchBlt: Blit(r); break;
    case kStretchDib: {
      if (!r.Has(22)) break;
      DibRef dib;
      if (!DibAt(r.p + 22, r.n - 22, r.U(2) == 1 ? 1 : 0, dib)) break;
      const double srcH = r.W(3), srcW = r.W(4), ySrc = r.W(5), xSrc = r.W(6);
      const double destH = r.W(7), destW = r.W(8), yDest = r.W(9), xDest = r.W(10);
      // The source's y counts from the last row of a DIB whose rows run upwards.
      const int64_t height = DibHeight(dib);
      const double top = height > 0 ? double(height) - ySrc - srcH : ySrc;
      canvas_.StretchDib(Rect(xDest, yDest, xDest + destW, yDest + destH), Rect(xSrc, top, xSrc + srcW, top + srcH), &dib,
                         r.D(0));
      break;
    }
    case kSetDibToDev: {
      if (!r.Has(18)) break;
      DibRef dib;
      if (!DibAt(r.p + 18, r.n - 18, r.U(0) == 1 ? 1 : 0, dib)) break;
      const double yDib = r.W(3), xDib = r.W(4), h = r.W(5), w = r.W(6), yDest = r.W(7), xDest = r.W(8);
      const int64_t height = DibHeight(dib);
      const double top = height > 0 ? double(height) - yDib - h : yDib;
      canvas_.StretchDib(Rect(xDest, yDest, xDest + w, yDest + h), Rect(xDib, top, xDib + w, top + h), &dib,
                         gdi::SRCCOPY);
      break;
    }

    // Clip and regions.
    case kIntersectClipRect:
      if (r.Has(8)) canvas_.IntersectClipRect(Rect(r.W(3), r.W(2), r.W(1), r.W(0)));
      break;
    case kExcludeClipRect:
      if (r.Has(8)) canvas_.ExcludeClipRect(Rect(r.W(3), r.W(2), r.W(1), r.W(0)));
      break;
    case kSelectClipRegion:
      if (r.Has(2)) {
        const Object* o = At(r.U(0));
        if (o && o->kind == Object::Kind::Region) canvas_.SelectClipRegion(DeviceRects(o->region), gdi::RGN_COPY);
      }
      break;
    case kOffsetClipRgn:
      if (r.Has(4)) canvas_.OffsetClipRegion(r.W(1), r.W(0));
      break;
    case kFillRegion:
    case kFrameRegion: {
      if (!r.Has(r.function == kFillRegion ? 4 : 8)) break;
      const Object* region = At(r.U(0));
      const Object* brush = At(r.U(1));
      if (!region || region->kind != Object::Kind::Region || !brush || brush->kind != Object::Kind::Brush) break;
      if (r.function == kFillRegion)
        canvas_.FillRegion(region->region, brush->brush);
      else
        canvas_.FrameRegion(region->region, brush->brush, r.W(3), r.W(2));
      break;
    }
    case kPaintRegion:
    case kInvertRegion:
      if (r.Has(2)) {
        const Object* region = At(r.U(0));
        if (!region || region->kind != Object::Kind::Region) break;
        if (r.function == kPaintRegion)
          canvas_.PaintRegion(region->region);
        else
          canvas_.InvertRegion(region->region);
      }
      break;

    case kEscape:
    default: break;  // skipped
  }
}

// The bounds of what the records draw, in logical units (for a file without a frame).
struct Bounds {
  double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
  void Add(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  bool Empty() const { return !(right >= left && bottom >= top); }
};

void AddBounds(const Record& r, Bounds& b) {
  auto corners = [&](size_t first) {  // bottom, right, top, left from word `first`
    b.Add(r.W(first + 3), r.W(first + 2));
    b.Add(r.W(first + 1), r.W(first));
  };
  auto points = [&](size_t at, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) b.Add(double(S16(r.p + at + 4 * i)), double(S16(r.p + at + 4 * i + 2)));
  };
  auto box = [&](double x, double y, double w, double h) {
    b.Add(x, y);
    b.Add(x + w, y + h);
  };
  switch (r.function) {
    case kMoveTo:
    case kLineTo:
      if (r.Has(4)) b.Add(r.W(1), r.W(0));
      break;
    case kRectangle:
    case kEllipse:
      if (r.Has(8)) corners(0);
      break;
    case kRoundRect:
      if (r.Has(12)) corners(2);
      break;
    case kArc:
    case kChord:
    case kPie:
      if (r.Has(16)) corners(4);
      break;
    case kSetPixel:
      if (r.Has(8)) b.Add(r.W(3), r.W(2));
      break;
    case kPolyline:
    case kPolygon:
      if (r.Has(2) && uint64_t(r.U(0)) * 4 <= r.n - 2) points(2, r.U(0));
      break;
    case kPolyPolygon: {
      if (!r.Has(2)) break;
      const size_t polygons = r.U(0);
      if (uint64_t(polygons) * 2 > r.n - 2) break;
      uint64_t total = 0;
      for (size_t i = 0; i < polygons; ++i) total += U16(r.p + 2 + 2 * i);
      if (total * 4 <= r.n - 2 - 2 * polygons) points(2 + 2 * polygons, total);
      break;
    }
    case kTextOut:
      if (r.Has(2)) {
        const uint64_t padded = (uint64_t(r.U(0)) + 1) & ~uint64_t(1);
        if (2 + padded + 4 <= r.n) b.Add(double(S16(r.p + 4 + padded)), double(S16(r.p + 2 + padded)));
      }
      break;
    case kExtTextOut:
      if (r.Has(8)) b.Add(r.W(1), r.W(0));
      break;
    case kPatBlt:
      if (r.Has(12)) box(r.W(5), r.W(4), r.W(3), r.W(2));
      break;
    case kBitBlt:
    case kDibBitBlt: {
      const size_t skip = r.words == size_t(r.function >> 8) + 3 ? 1 : 0;
      if (r.Has(16 + 2 * skip)) box(r.W(7 + skip), r.W(6 + skip), r.W(5 + skip), r.W(4 + skip));
      break;
    }
    case kStretchBlt:
    case kDibStretchBlt: {
      const size_t skip = r.words == size_t(r.function >> 8) + 3 ? 1 : 0;
      if (r.Has(20 + 2 * skip)) box(r.W(9 + skip), r.W(8 + skip), r.W(7 + skip), r.W(6 + skip));
      break;
    }
    case kStretchDib:
      if (r.Has(22)) box(r.W(10), r.W(9), r.W(8), r.W(7));
      break;
    case kSetDibToDev:
      if (r.Has(18)) box(r.W(8), r.W(7), r.W(6), r.W(5));
      break;
    default: break;
  }
}

}  // namespace

Status PlayWmf(const uint8_t* data, size_t size, Image::LwPixels& px, Refusal* refusal, const Limits& limits) {
  if (refusal) *refusal = Refusal::None;
  if (!data) return InvalidParameter;
  // Headers.
  size_t at = 0;
  bool placeable = false;
  int boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
  uint32_t unitsPerInch = 0;
  if (size >= kPlaceableSize && U32(data) == kPlaceableKey) {
    boxLeft = S16(data + 6), boxTop = S16(data + 8), boxRight = S16(data + 10), boxBottom = S16(data + 12);
    unitsPerInch = U16(data + 14);
    placeable = unitsPerInch != 0;  // a box without units is measured as files without one are
    at = kPlaceableSize;
  }
  if (size - at < kHeaderSize) return GenericError;
  const uint8_t* h = data + at;
  if ((U16(h) != 1 && U16(h) != 2) || U16(h + 2) != 9 || (U16(h + 4) != 0x0100 && U16(h + 4) != 0x0300))
    return GenericError;
  const uint32_t objects = U16(h + 10);
  const uint64_t largestRecord = uint64_t(U32(h + 12)) * 2;
  if (largestRecord < 6 || largestRecord > size - at) return GenericError;
  const size_t first = at + kHeaderSize;

  // A first pass: where the records end, how many objects they create, the first window, and
  // (for a file without a frame) the bounds of what they draw.
  size_t creates = 0, records = 0;
  bool hasWindowOrg = false, hasWindowExt = false;
  double winOrgX = 0, winOrgY = 0, winExtX = 0, winExtY = 0;
  Bounds bounds;
  size_t end = size;
  {
    RecordWalker walk(data, first, size);
    Record r;
    while (walk.Next(r)) {
      ++records;
      if (CreatesObject(r.function)) ++creates;
      if (r.function == kSetWindowOrg && !hasWindowOrg && r.Has(4)) {
        hasWindowOrg = true;
        winOrgX = r.W(1), winOrgY = r.W(0);
      } else if (r.function == kSetWindowExt && !hasWindowExt && r.Has(4) && r.I(0) != 0 && r.I(1) != 0) {
        hasWindowExt = true;
        winExtX = r.W(1), winExtY = r.W(0);
      }
      if (!placeable) AddBounds(r, bounds);
    }
    // A damaged record ends the drawing; one before anything was drawn makes the file damaged.
    if (walk.broken()) {
      if (records == 0) return GenericError;
      end = walk.at();
    }
  }

  // The picture and the frame that maps onto it.
  double frameLeft, frameTop, frameW, frameH;
  uint64_t width, height;
  if (placeable) {
    width = uint64_t(std::lround(std::abs(boxRight - boxLeft) * kScreenDpi / unitsPerInch));
    height = uint64_t(std::lround(std::abs(boxBottom - boxTop) * kScreenDpi / unitsPerInch));
    width = std::max<uint64_t>(width, 1), height = std::max<uint64_t>(height, 1);
    frameLeft = boxLeft, frameTop = boxTop;
    frameW = boxRight - boxLeft, frameH = boxBottom - boxTop;
  } else if (hasWindowExt) {
    frameLeft = winOrgX, frameTop = winOrgY, frameW = winExtX, frameH = winExtY;
    width = uint64_t(std::abs(winExtX)), height = uint64_t(std::abs(winExtY));
  } else if (!bounds.Empty()) {
    frameLeft = bounds.left, frameTop = bounds.top;
    frameW = bounds.right - bounds.left + 1, frameH = bounds.bottom - bounds.top + 1;
    width = uint64_t(frameW), height = uint64_t(frameH);
  } else {
    frameLeft = frameTop = 0, frameW = frameH = 1;
    width = height = 1;
  }
  if (frameW == 0) frameW = 1;
  if (frameH == 0) frameH = 1;
  if (!lwimg::WithinDecodeBudget(width, height)) {
    if (refusal) *refusal = Refusal::TooLarge;
    return OutOfMemory;
  }

  try {
    // Transparent where nothing is drawn, as an enhanced metafile: a picture placed over a page
    // shows the page around its shapes.
    Canvas canvas(int(width), int(height), 0, limits);
    canvas.SetDeviceResolution(kScreenDpi, kScreenDpi);
    const size_t tableSize = std::min<size_t>(objects, creates);
    Player player(canvas, tableSize, double(width), double(height));
    player.SetWindow(frameLeft, frameTop, frameW, frameH);
    RecordWalker walk(data, first, end);
    Record r;
    while (!canvas.Refused() && walk.Next(r)) {
      if (!canvas.Record()) break;
      player.Play(r);
    }
    if (!canvas.Refused() && canvas.Finish(px)) {
      px.dpiX = px.dpiY = static_cast<REAL>(kScreenDpi);
      px.rawFormat = ImageFormatWMF;
      px.extraFlags |= ImageFlagsReadOnly | ImageFlagsHasRealPixelSize | ImageFlagsHasRealDPI;
      return Ok;
    }
    if (refusal) *refusal = canvas.Refused() ? canvas.refusal() : Refusal::TooComplex;
    return OutOfMemory;
  } catch (const std::bad_alloc&) {
    if (refusal) *refusal = Refusal::TooComplex;
    return OutOfMemory;
  }
}

}  // namespace Gdiplus::lwmeta
