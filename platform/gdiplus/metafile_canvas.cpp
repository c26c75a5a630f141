// The canvas that the WMF and EMF record players draw through: a GDI device context's state (see metafile_canvas.h)
// over a cairo image surface of the picture's size.
//
// Conventions. Shapes are built as paths in the picture's pixels ("device space") from the logical coordinates through
// the world, page and device transforms, and drawn without antialiasing as GDI draws: fills cover the pixels whose
// centres lie inside, lines are centred on pixel centres (device coordinate x is the centre of pixel x, so strokes go
// half a pixel over). Geometric pens are stroked with cairo's matrix set to the logical-to-device transform, so a pen
// keeps its shape under anisotropic and rotated mappings. Text is drawn from the glyph outlines of our font layer,
// antialiased.
//
// Bounds: device coordinates are held within +-4,000,000 (cairo's fixed point overflows near 2^23); a shape with a
// coordinate that is not a number is skipped; pen widths are held to twice the picture's diagonal and font heights to
// four times; dash patterns too fine for their line are drawn solid; saved states stop at 256; the work of filling
// (edges times rows) is counted; the memory of masks, decoded bitmaps, patterns and glyph outlines is counted before it
// is taken.
#include "metafile_canvas.h"

#include <fontfiles.h>
#include <ftlibrary.h>
#include <lwbytes.h>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <unordered_map>

namespace Gdiplus::lwmeta {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxCoord = 4.0e6;       // device coordinates cairo can still hold
constexpr size_t kMaxSaved = 256;         // saved states
constexpr double kMaxDashes = 100000;     // dashes along one line before it is drawn solid
constexpr double kMaxScanWork = 6.0e8;    // edge-rows that drawing may cost in all
constexpr double kNsPerScan = 10;         // about what cairo takes for one edge-row
constexpr uint64_t kClockEvery = 16;      // records between looks at the clock
constexpr uint64_t kPaintsEvery = 16;     // drawings between looks at the clock
constexpr size_t kMaxClipPathOps = 256;   // segments of a path that cairo clips to; longer ones become masks
constexpr size_t kMaxFaces = 64;          // fonts opened by one picture
constexpr size_t kStrokeBatch = 256;      // segments stroked by one cairo call
constexpr size_t kGlyphBatch = 2048;      // glyph outline segments filled by one cairo call
constexpr size_t kDirectSegments = 64;    // segments of a drawing cairo intersects with a complex clip itself
constexpr uint64_t kWorkEvery = 4096;     // units of work between looks at the clock

// ROP2 codes.
constexpr int R2_BLACK = 1, R2_NOTCOPYPEN = 4, R2_NOT = 6, R2_XORPEN = 7, R2_MASKPEN = 9, R2_NOP = 11, R2_COPYPEN = 13,
              R2_MERGEPEN = 15, R2_WHITE = 16;
// Stretch modes.
constexpr int HALFTONE = 4;

constexpr double kPi = 3.14159265358979323846;

inline bool Finite(PointD p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline double ClampCoord(double v) { return std::clamp(v, -kMaxCoord, kMaxCoord); }

// A path in device space.
struct PathOp {
  enum Kind : uint8_t { Move, Line, Curve, Close } kind;
  PointD p[3];
};

struct DevPath {
  std::vector<PathOp> ops;
  bool bad = false;   // a point was not a number
  bool open = false;  // a figure is open (a current point exists)

  PointD Fix(PointD p) {
    if (!Finite(p)) {
      bad = true;
      return {};
    }
    return {ClampCoord(p.x), ClampCoord(p.y)};
  }
  void MoveTo(PointD p) {
    p = Fix(p);
    if (!ops.empty() && ops.back().kind == PathOp::Move)
      ops.back().p[0] = p;
    else
      ops.push_back({PathOp::Move, {p, {}, {}}});
    open = true;
  }
  void LineTo(PointD p) {
    if (!open) return MoveTo(p);
    ops.push_back({PathOp::Line, {Fix(p), {}, {}}});
  }
  void CurveTo(PointD a, PointD b, PointD c) {
    if (!open) MoveTo(a);
    ops.push_back({PathOp::Curve, {Fix(a), Fix(b), Fix(c)}});
  }
  void Close() {
    if (open && !ops.empty() && ops.back().kind != PathOp::Close && ops.back().kind != PathOp::Move)
      ops.push_back({PathOp::Close, {}});
    else if (!ops.empty() && ops.back().kind == PathOp::Move)
      ops.pop_back();
    open = false;
  }
  void Append(const DevPath& o) {
    if (o.bad) bad = true;
    for (const PathOp& op : o.ops) ops.push_back(op);
    open = o.open;
  }
  bool Empty() const { return ops.empty(); }
};

void Emit(cairo_t* cr, const DevPath& path, double off) {
  cairo_new_path(cr);
  for (const PathOp& op : path.ops) {
    switch (op.kind) {
      case PathOp::Move: cairo_move_to(cr, op.p[0].x + off, op.p[0].y + off); break;
      case PathOp::Line: cairo_line_to(cr, op.p[0].x + off, op.p[0].y + off); break;
      case PathOp::Curve:
        cairo_curve_to(cr, op.p[0].x + off, op.p[0].y + off, op.p[1].x + off, op.p[1].y + off, op.p[2].x + off,
                       op.p[2].y + off);
        break;
      case PathOp::Close: cairo_close_path(cr); break;
    }
  }
}

RectD Bounds(const DevPath& path) {
  RectD r{1e300, 1e300, -1e300, -1e300};
  for (const PathOp& op : path.ops) {
    const int n = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
    for (int i = 0; i < n; ++i) {
      r.left = std::min(r.left, op.p[i].x);
      r.right = std::max(r.right, op.p[i].x);
      r.top = std::min(r.top, op.p[i].y);
      r.bottom = std::max(r.bottom, op.p[i].y);
    }
  }
  return r;
}

// Length of the path's control polygon and the rows its edges cross within [0, height].
void Measure(const DevPath& path, double height, double* length, double* rows) {
  double len = 0, scan = 0;
  PointD last{}, start{};
  auto seg = [&](PointD a, PointD b) {
    len += std::hypot(b.x - a.x, b.y - a.y);
    const double y0 = std::clamp(std::min(a.y, b.y), 0.0, height), y1 = std::clamp(std::max(a.y, b.y), 0.0, height);
    scan += y1 - y0 + 1;
  };
  for (const PathOp& op : path.ops) {
    switch (op.kind) {
      case PathOp::Move: last = start = op.p[0]; break;
      case PathOp::Line:
        seg(last, op.p[0]);
        last = op.p[0];
        break;
      case PathOp::Curve: {
        const double before = len;
        seg(last, op.p[0]);
        seg(op.p[0], op.p[1]);
        seg(op.p[1], op.p[2]);
        // cairo flattens a curve that reaches the picture into lines, more of them the longer it is.
        const double top = std::min({last.y, op.p[0].y, op.p[1].y, op.p[2].y});
        const double bottom = std::max({last.y, op.p[0].y, op.p[1].y, op.p[2].y});
        if (bottom >= 0 && top <= height) scan += 0.2 * std::sqrt(len - before);
        last = op.p[2];
        break;
      }
      case PathOp::Close:
        seg(last, start);
        last = start;
        break;
    }
  }
  if (length) *length = len;
  if (rows) *rows = scan;
}

// About how many times the path's edges cross within rows [0, height]: cairo's scan conversion pays for every
// crossing. Counted for long paths only, from the order of the edges at 17 rows: the inversions between two rows are
// the pairs of edges that cross between them.
double Crossings(const DevPath& path, double height) {
  struct Edge {
    double x0, y0, x1, y1;
    double At(double y) const { return y1 == y0 ? x0 : x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
  };
  constexpr size_t kLong = 4096;        // edges
  constexpr size_t kSampled = 1 << 18;  // edges looked at, about: a longer path is judged by one edge in `stride`
  if (path.ops.size() * 3 < kLong) return 0;
  const size_t stride = std::max<size_t>(1, path.ops.size() * 3 / kSampled);
  std::vector<Edge> edges;
  edges.reserve(std::min(path.ops.size() * 3, kSampled) + 3);
  PointD last{}, start{};
  uint64_t state = 0x9E3779B97F4A7C15ull;  // edges are picked at random (a fixed stride could meet the path's period)
  auto pick = [&]() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) % stride == 0;
  };
  auto add = [&](PointD a, PointD b) {
    if (a.y == b.y || (stride > 1 && !pick())) return;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a.x, a.y, b.x, b.y});
  };
  for (const PathOp& op : path.ops) {
    switch (op.kind) {
      case PathOp::Move: last = start = op.p[0]; break;
      case PathOp::Line:
        add(last, op.p[0]);
        last = op.p[0];
        break;
      case PathOp::Curve:
        add(last, op.p[0]);
        add(op.p[0], op.p[1]);
        add(op.p[1], op.p[2]);
        last = op.p[2];
        break;
      case PathOp::Close:
        add(last, start);
        last = start;
        break;
    }
  }
  if (edges.size() * stride < kLong) return 0;
  constexpr int kSamples = 16;
  double total = 0;
  std::vector<std::pair<double, double>> active;  // x at the upper row, x at the lower row
  std::vector<double> order, scratch;
  for (int k = 0; k < kSamples; ++k) {
    const double ya = height * k / kSamples, yb = height * (k + 1) / kSamples;
    active.clear();
    for (const Edge& e : edges)
      if (e.y0 <= ya && e.y1 >= yb) active.push_back({e.At(ya), e.At(yb)});
    std::sort(active.begin(), active.end());
    order.resize(active.size());
    for (size_t i = 0; i < active.size(); ++i) order[i] = active[i].second;
    // Inversions by merge sort.
    scratch.resize(order.size());
    for (size_t width = 1; width < order.size(); width *= 2) {
      for (size_t lo = 0; lo + width < order.size(); lo += 2 * width) {
        const size_t mid = lo + width, hi = std::min(lo + 2 * width, order.size());
        size_t i = lo, j = mid, o = lo;
        while (i < mid && j < hi) {
          if (order[j] < order[i]) {
            total += double(mid - i);
            scratch[o++] = order[j++];
          } else {
            scratch[o++] = order[i++];
          }
        }
        while (i < mid) scratch[o++] = order[i++];
        while (j < hi) scratch[o++] = order[j++];
        std::copy(scratch.begin() + lo, scratch.begin() + hi, order.begin() + lo);
      }
    }
  }
  return total * double(stride) * double(stride);
}

using RegionPtr = std::shared_ptr<cairo_region_t>;
RegionPtr WrapRegion(cairo_region_t* r) { return RegionPtr(r, cairo_region_destroy); }
RegionPtr CopyRegion(const cairo_region_t* r) { return WrapRegion(cairo_region_copy(r)); }

struct ClipPath {
  DevPath path;
  cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD;
};

// A clip: everything (`any` false), or the intersection of a set of device rectangles, paths and a coverage mask of the
// picture.
struct Clip {
  bool any = false;
  RegionPtr region;  // null: not limited by rectangles
  std::vector<std::shared_ptr<const ClipPath>> paths;
  std::shared_ptr<cairo_surface_t> mask;  // A8, the picture's size
};

struct State {
  int mapMode = gdi::MM_TEXT;
  double wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;
  XForm world;
  LogPen pen;
  LogBrush brush;
  LogFont font;
  uint32_t textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = gdi::OPAQUE;
  uint32_t textAlign = 0;
  int fillMode = gdi::ALTERNATE;
  int rop2 = R2_COPYPEN;
  int stretchMode = 1;
  double miterLimit = 10;
  int arcDirection = gdi::AD_COUNTERCLOCKWISE;
  double charExtra = 0, justExtra = 0;
  int justBreaks = 0;
  PointD cp;
  Clip meta, clip;
};

inline void SourceColor(cairo_t* cr, uint32_t colorref) {
  cairo_set_source_rgb(cr, (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                       ((colorref >> 16) & 0xFF) / 255.0);
}

// The 8 x 8 hatch tiles: a set bit is drawn in the brush colour.
bool HatchBit(uint32_t hatch, int x, int y) {
  switch (hatch) {
    case gdi::HS_HORIZONTAL: return y == 0;
    case gdi::HS_VERTICAL: return x == 0;
    case gdi::HS_FDIAGONAL: return x == y;
    case gdi::HS_BDIAGONAL: return x + y == 7;
    case gdi::HS_CROSS: return x == 0 || y == 0;
    case gdi::HS_DIAGCROSS: return x == y || x + y == 7;
    default: return y == 0;
  }
}

// Geometric helpers for a 2 x 2 linear map.
struct Linear {
  double a, b, c, d;  // x' = a x + b y, y' = c x + d y
  double Det() const { return a * d - b * c; }
  double MaxScale() const {
    const double s = a * a + b * b + c * c + d * d, det = Det();
    return std::sqrt(std::max(0.0, (s + std::sqrt(std::max(0.0, s * s - 4 * det * det))) / 2));
  }
  double MinScale() const {
    const double mx = MaxScale();
    return mx > 0 ? std::fabs(Det()) / mx : 0;
  }
};

}  // namespace

// --- The implementation ------------------------------------------------------------------------

struct Canvas::Impl {
  Refusal* refusal;
  Limits limits;
  int width = 0, height = 0;
  Clock::time_point deadline;
  uint64_t records = 0;
  uint64_t used = 0;  // bytes counted against limits.memoryBytes
  // Bytes of the patterns that brushes still hold (the players' object tables, the selected brush,
  // saved states): each pattern gives its bytes back when its last holder lets go of it, which may
  // be after the canvas is gone.
  std::shared_ptr<uint64_t> patternBytes = std::make_shared<uint64_t>(0);
  uint64_t work = 0;
  double scanWork = 0;
  bool finished = false;

  std::vector<uint8_t> rows;
  int stride = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool clipDirty = true;
  double clipComplexity = 0;
  bool clipComplex = false;  // the clip in force has several rectangles or a path
  uint64_t paints = 0;       // rectangles and path segments of the clip in force: each drawing pays for them

  double dpiX = 96, dpiY = 96;
  XForm device;
  cairo_matrix_t m;  // logical to device
  State st;
  std::vector<State> saved;
  uint64_t ignoredSaves = 0;

  DevPath bracket;
  bool inPath = false;
  bool widened = false;  // WidenPath: the path stands for its stroke with the pen of that time
  LogPen widenPen;
  cairo_matrix_t widenMatrix;

  // Patterns made into cairo surfaces, by the pixels they came from.
  std::map<const Image::LwPixels*, std::pair<std::shared_ptr<const Image::LwPixels>, cairo_surface_t*>> patterns;
  cairo_surface_t* hatches[6] = {};

  // Fonts.
  struct Glyph {
    std::vector<PathOp> ops;
    double advance = 0;
  };
  struct Face {
    FT_Face face = nullptr;
    double upem = 2048, ascent = 0, descent = 0, avgWidth = 0, ulPos = 0, ulThick = 0, strikePos = 0, strikeSize = 0;
    double bbox[4] = {0, 0, 0, 0};
    bool italic = false, bold = false, symbol = false;
    std::unordered_map<uint32_t, Glyph> glyphs;
  };
  std::map<std::string, std::unique_ptr<Face>> faces;

  Impl(Refusal* r, const Limits& l) : refusal(r), limits(l) {
    deadline = Clock::now() + l.time;
    cairo_matrix_init_identity(&m);
    cairo_matrix_init_identity(&widenMatrix);
  }
  ~Impl() {
    {
      LwFreeTypeLock lock;
      for (auto& [k, f] : faces)
        if (f->face) FT_Done_Face(f->face);
    }
    for (auto& [k, v] : patterns) cairo_surface_destroy(v.second);
    for (cairo_surface_t* h : hatches)
      if (h) cairo_surface_destroy(h);
    saved.clear();
    st = State();
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }

  // --- Budget -------------------------------------------------------------------------------
  void Refuse(Refusal why) {
    if (*refusal == Refusal::None) *refusal = why;
  }
  bool Live() const { return *refusal == Refusal::None && !finished && cr; }
  bool TimeOk() {
    if (Clock::now() > deadline) Refuse(Refusal::TooComplex);
    return Live();
  }
  bool Tick(uint64_t units) {
    work += units;
    if (work >= kWorkEvery) {
      work = 0;
      return TimeOk();
    }
    return Live();
  }
  bool Reserve(uint64_t bytes) {
    const uint64_t inUse = used + *patternBytes;
    if (bytes > limits.memoryBytes || inUse > limits.memoryBytes - bytes) {
      Refuse(Refusal::TooComplex);
      return false;
    }
    used += bytes;
    return true;
  }
  void Release(uint64_t bytes) { used -= std::min(used, bytes); }
  // Working memory counted while the object lives; `ok` false (and the picture refused) when it does not fit.
  struct Hold {
    Impl& d;
    uint64_t n = 0;
    bool ok;
    Hold(Impl& impl, uint64_t bytes) : d(impl), ok(impl.Reserve(bytes)) {
      if (ok) n = bytes;
    }
    ~Hold() { d.Release(n); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };
  // Counts the work of a drawing before cairo does it: refused when the total is past the budget, or when a large
  // drawing would run past the deadline.
  bool ScanWork(double rows) {
    if (std::isnan(rows)) rows = 0;
    scanWork += rows;
    if (!(scanWork <= kMaxScanWork)) {
      Refuse(Refusal::TooComplex);
      return false;
    }
    if (rows > 1e6 && Clock::now() + std::chrono::nanoseconds(int64_t(rows * kNsPerScan)) > deadline) {
      Refuse(Refusal::TooComplex);
      return false;
    }
    return Live();
  }

  // --- Transforms ----------------------------------------------------------------------------
  void UpdateMatrix() {
    double sx = st.vex / st.wex, sy = st.vey / st.wey;
    if (st.mapMode == gdi::MM_ISOTROPIC) {
      const double s = std::min(std::fabs(sx), std::fabs(sy));
      sx = std::copysign(s, sx);
      sy = std::copysign(s, sy);
    }
    cairo_matrix_t w, p, d, t;
    cairo_matrix_init(&w, st.world.m11, st.world.m12, st.world.m21, st.world.m22, st.world.dx, st.world.dy);
    cairo_matrix_init(&p, sx, 0, 0, sy, st.vox - st.wox * sx, st.voy - st.woy * sy);
    cairo_matrix_init(&d, device.m11, device.m12, device.m21, device.m22, device.dx, device.dy);
    cairo_matrix_multiply(&t, &w, &p);
    cairo_matrix_multiply(&m, &t, &d);
    // A transform past what doubles hold maps every point to "not a number", so that shapes are skipped.
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!std::isfinite(m.xx + m.xy + m.yx + m.yy + m.x0 + m.y0) || !std::isfinite(det) || det == 0) {
      const double nan = std::nan("");
      cairo_matrix_init(&m, nan, nan, nan, nan, nan, nan);
    }
  }
  PointD Dev(PointD p) const { return {m.xx * p.x + m.xy * p.y + m.x0, m.yx * p.x + m.yy * p.y + m.y0}; }
  PointD DevDelta(PointD p) const { return {m.xx * p.x + m.xy * p.y, m.yx * p.x + m.yy * p.y}; }
  Linear Lin() const { return {m.xx, m.xy, m.yx, m.yy}; }
  bool AxisAligned() const { return m.xy == 0 && m.yx == 0; }
  double Diagonal() const { return std::hypot(double(width), double(height)); }
  void SetFixedExtents() {
    double upi = 0;
    switch (st.mapMode) {
      case gdi::MM_LOMETRIC: upi = 254; break;
      case gdi::MM_HIMETRIC: upi = 2540; break;
      case gdi::MM_LOENGLISH: upi = 100; break;
      case gdi::MM_HIENGLISH: upi = 1000; break;
      case gdi::MM_TWIPS: upi = 1440; break;
      default: return;
    }
    st.wex = st.wey = upi;
    st.vex = dpiX;
    st.vey = -dpiY;
  }

  // --- Clip ----------------------------------------------------------------------------------
  void AddClip(const Clip& c) {
    if (!c.any) return;
    if (c.region) {
      cairo_new_path(cr);
      const int n = cairo_region_num_rectangles(c.region.get());
      if (!ScanWork(16.0 * n)) return;
      clipComplexity += n;
      if (n > 1) clipComplex = true;
      for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(c.region.get(), i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      }
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    }
    for (const auto& p : c.paths) {
      double rows = 0;
      Measure(p->path, height, nullptr, &rows);
      if (!ScanWork(rows)) return;
      clipComplexity += double(p->path.ops.size());
      clipComplex = true;
      Emit(cr, p->path, 0);
      cairo_set_fill_rule(cr, p->rule);
      cairo_clip(cr);
    }
  }
  void ApplyClip() {
    if (!clipDirty) return;
    cairo_restore(cr);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    clipComplexity = 0;
    clipComplex = false;
    AddClip(st.meta);
    AddClip(st.clip);
    cairo_new_path(cr);
    clipDirty = false;
  }
  // A region kept by a clip (or worked on), its memory counted while it lives.
  RegionPtr Kept(const RegionPtr& r) {
    if (!r) return r;
    const uint64_t bytes = 64 + 16 * uint64_t(cairo_region_num_rectangles(r.get()));
    if (!Reserve(bytes)) return r;
    return RegionPtr(cairo_region_reference(r.get()), [this, bytes](cairo_region_t* q) {
      cairo_region_destroy(q);
      Release(bytes);
    });
  }
  std::shared_ptr<cairo_surface_t> NewMask() {
    const int mstride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const uint64_t bytes = uint64_t(mstride) * uint64_t(height);
    if (!ScanWork(double(bytes) / 2) || !Reserve(bytes)) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      Release(bytes);
      Refuse(Refusal::TooComplex);
      return nullptr;
    }
    return std::shared_ptr<cairo_surface_t>(s, [this, bytes](cairo_surface_t* p) {
      cairo_surface_destroy(p);
      Release(bytes);
    });
  }
  // The clip as a coverage mask of the picture.
  std::shared_ptr<cairo_surface_t> Rasterize(const Clip& c) {
    auto mask = NewMask();
    if (!mask) return nullptr;
    cairo_t* mc = cairo_create(mask.get());
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    cairo_t* keep = cr;
    cr = mc;
    Clip rest = c;
    rest.mask = nullptr;
    AddClip(rest);
    cr = keep;
    cairo_set_operator(mc, CAIRO_OPERATOR_SOURCE);
    if (c.any && c.mask)
      cairo_set_source_surface(mc, c.mask.get(), 0, 0);
    else
      cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_paint(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask.get());
    return mask;
  }
  // Combines a shape (drawn by `draw` as coverage into a cairo context) with clip `c`. `region` is the shape as device
  // rectangles when it is one, `path` when it is a fill.
  void Combine(Clip& c, int mode, const cairo_region_t* region, const std::shared_ptr<const ClipPath>& path,
               const std::function<void(cairo_t*)>& draw) {
    clipDirty = true;
    auto fromShape = [&]() {
      Clip n;
      n.any = true;
      if (region) {
        n.region = Kept(CopyRegion(region));
      } else if (path) {
        n.paths.push_back(path);
      } else {
        n.mask = NewMask();
        if (!n.mask) return Clip();
        cairo_t* mc = cairo_create(n.mask.get());
        draw(mc);
        cairo_destroy(mc);
        cairo_surface_flush(n.mask.get());
      }
      return n;
    };
    if (mode == gdi::RGN_COPY) {
      c = fromShape();
      return;
    }
    if (!c.any) {
      if (mode == gdi::RGN_AND) {
        c = fromShape();
        return;
      }
      if (mode == gdi::RGN_OR) return;  // everything stays everything
    }
    if (mode == gdi::RGN_AND && (region || path)) {
      if (region) {
        if (c.region) {
          RegionPtr r = CopyRegion(c.region.get());
          cairo_region_intersect(r.get(), region);
          c.region = Kept(r);
        } else {
          c.region = Kept(CopyRegion(region));
        }
      } else {
        c.paths.push_back(path);
      }
      return;
    }
    // Rectangles with rectangles stay rectangles.
    if (region && c.paths.empty() && !c.mask) {
      RegionPtr r;
      if (c.any && c.region) {
        r = CopyRegion(c.region.get());
      } else {
        const cairo_rectangle_int_t all{0, 0, width, height};
        r = WrapRegion(cairo_region_create_rectangle(&all));
      }
      if (mode == gdi::RGN_OR)
        cairo_region_union(r.get(), region);
      else if (mode == gdi::RGN_XOR)
        cairo_region_xor(r.get(), region);
      else if (mode == gdi::RGN_DIFF)
        cairo_region_subtract(r.get(), region);
      else
        cairo_region_intersect(r.get(), region);
      c = Clip();
      c.any = true;
      c.region = Kept(r);
      return;
    }
    // Anything else through a coverage mask.
    auto mask = Rasterize(c);
    if (!mask) return;
    cairo_t* mc = cairo_create(mask.get());
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (mode == gdi::RGN_XOR)
      op = CAIRO_OPERATOR_XOR;
    else if (mode == gdi::RGN_DIFF)
      op = CAIRO_OPERATOR_DEST_OUT;
    else if (mode == gdi::RGN_AND)
      op = CAIRO_OPERATOR_DEST_IN;
    if (op == CAIRO_OPERATOR_DEST_IN) {
      // Keep the mask where the shape is: draw the shape into a group, then combine.
      cairo_push_group_with_content(mc, CAIRO_CONTENT_ALPHA);
      draw(mc);
      cairo_pop_group_to_source(mc);
      cairo_set_operator(mc, op);
      cairo_paint(mc);
    } else {
      cairo_set_operator(mc, op);
      draw(mc);
    }
    cairo_destroy(mc);
    cairo_surface_flush(mask.get());
    c = Clip();
    c.any = true;
    c.mask = mask;
  }
  // A device-space fill as a clip shape.
  // A path of more than a few segments is made a mask at once: cairo would intersect every drawing with it, at a cost
  // that grows faster than the path.
  void CombinePath(Clip& c, int mode, const DevPath& p, cairo_fill_rule_t rule) {
    std::shared_ptr<const ClipPath> shared;
    if (p.ops.size() <= kMaxClipPathOps) {
      shared = MakeClipPath(p, rule);
      if (!shared) return;
    } else {
      double rows = 0;
      Measure(p, height, nullptr, &rows);
      if (!ScanWork(rows)) return;
    }
    Combine(c, mode, nullptr, shared, [&](cairo_t* mc) {
      cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
      Emit(mc, p, 0);
      cairo_set_fill_rule(mc, rule);
      cairo_set_source_rgba(mc, 0, 0, 0, 1);
      cairo_fill(mc);
    });
  }
  void CombineRects(Clip& c, int mode, const std::vector<cairo_rectangle_int_t>& rects) {
    RegionPtr r = WrapRegion(cairo_region_create_rectangles(rects.data(), int(rects.size())));
    Combine(c, mode, r.get(), nullptr, [&](cairo_t* mc) {
      cairo_new_path(mc);
      for (const auto& q : rects) cairo_rectangle(mc, q.x, q.y, q.width, q.height);
      cairo_set_fill_rule(mc, CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(mc, 0, 0, 0, 1);
      cairo_fill(mc);
    });
  }
  Clip Intersect(const Clip& a, const Clip& b) {
    if (!a.any) return b;
    if (!b.any) return a;
    Clip c = a;
    if (b.region) {
      if (c.region) {
        RegionPtr r = CopyRegion(c.region.get());
        cairo_region_intersect(r.get(), b.region.get());
        c.region = Kept(r);
      } else {
        c.region = b.region;
      }
    }
    for (const auto& p : b.paths) c.paths.push_back(p);
    if (b.mask) {
      if (c.mask) {
        auto mask = NewMask();
        if (!mask) return a;
        cairo_t* mc = cairo_create(mask.get());
        cairo_set_operator(mc, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(mc, a.mask.get(), 0, 0);
        cairo_paint(mc);
        cairo_set_operator(mc, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(mc, b.mask.get(), 0, 0);
        cairo_paint(mc);
        cairo_destroy(mc);
        cairo_surface_flush(mask.get());
        c.mask = mask;
      } else {
        c.mask = b.mask;
      }
    }
    return c;
  }

  // --- Drawing with the clip ------------------------------------------------------------------

  // Runs `draw` with the clip in force. `ext` bounds what it draws (device) and `segments` says how complex it is.
  // Under a clip of several rectangles or of paths, a complex drawing is made apart (in a group of its own extent,
  // without the clip) and then painted through the clip: cairo would otherwise intersect the drawing with the clip
  // polygon by polygon, at a cost growing faster than both. Masks always work this way.
  template <class Draw>
  void Paint(RectD ext, size_t segments, const Draw& draw) {
    if (!Live()) return;
    ApplyClip();
    if (clipComplexity > 64 && !ScanWork(clipComplexity * 3)) return;
    if (++paints % kPaintsEvery == 0 && !TimeOk()) return;
    std::vector<cairo_surface_t*> masks;
    if (st.meta.any && st.meta.mask) masks.push_back(st.meta.mask.get());
    if (st.clip.any && st.clip.mask) masks.push_back(st.clip.mask.get());
    const bool apart = !masks.empty() || (clipComplex && segments > kDirectSegments);
    if (!apart) {
      cairo_save(cr);
      draw(cr);
      cairo_restore(cr);
      Recover();
      return;
    }
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const double x0 = std::clamp(std::max(std::floor(ext.left) - 2, std::floor(cx0)), 0.0, double(width));
    const double y0 = std::clamp(std::max(std::floor(ext.top) - 2, std::floor(cy0)), 0.0, double(height));
    const double x1 = std::clamp(std::min(std::ceil(ext.right) + 2, std::ceil(cx1)), 0.0, double(width));
    const double y1 = std::clamp(std::min(std::ceil(ext.bottom) + 2, std::ceil(cy1)), 0.0, double(height));
    if (!(x1 > x0 && y1 > y0)) return;
    const double area = (x1 - x0) * (y1 - y0);
    const uint64_t temp = uint64_t(area) * 4 * (1 + masks.size());
    if (!ScanWork(area / 2 * double(1 + masks.size())) || !Reserve(temp)) return;
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_push_group(cr);
    draw(cr);
    cairo_pattern_t* drawn = cairo_pop_group(cr);
    cairo_restore(cr);  // the clip again
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    for (size_t i = 1; i < masks.size(); ++i) cairo_push_group(cr);
    cairo_set_source(cr, drawn);
    if (masks.empty()) {
      cairo_paint(cr);
    } else {
      cairo_mask_surface(cr, masks[0], 0, 0);
      for (size_t i = 1; i < masks.size(); ++i) {
        cairo_pop_group_to_source(cr);
        cairo_mask_surface(cr, masks[i], 0, 0);
      }
    }
    cairo_restore(cr);
    cairo_pattern_destroy(drawn);
    Release(temp);
    Recover();
  }

  // A cairo context that met an error draws nothing more: start a new one on the same surface (the clip is set again).
  void Recover() {
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) return;
    cairo_destroy(cr);
    cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      Refuse(Refusal::TooComplex);
      cairo_destroy(cr);
      cr = nullptr;
      return;
    }
    cairo_save(cr);
    clipDirty = true;
  }

  // Sets the source for drawing `colorref` under the ROP2 mode; false when nothing is drawn.
  bool RopColor(cairo_t* c, uint32_t colorref) {
    switch (st.rop2) {
      case R2_NOP: return false;
      case R2_BLACK: SourceColor(c, 0); return true;
      case R2_WHITE: SourceColor(c, 0xFFFFFF); return true;
      case R2_NOT:
        SourceColor(c, 0xFFFFFF);
        cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
        return true;
      case R2_XORPEN:
        SourceColor(c, colorref);
        cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
        return true;
      case R2_NOTCOPYPEN: SourceColor(c, ~colorref & 0xFFFFFF); return true;
      case R2_MASKPEN:
        SourceColor(c, colorref);
        cairo_set_operator(c, CAIRO_OPERATOR_MULTIPLY);
        return true;
      case R2_MERGEPEN:
        SourceColor(c, colorref);
        cairo_set_operator(c, CAIRO_OPERATOR_LIGHTEN);
        return true;
      default: SourceColor(c, colorref); return true;
    }
  }
  cairo_surface_t* HatchSurface(uint32_t hatch) {
    if (hatch > 5) hatch = 0;
    if (!hatches[hatch]) {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
      if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
      }
      cairo_surface_flush(s);
      uint8_t* d = cairo_image_surface_get_data(s);
      const int ss = cairo_image_surface_get_stride(s);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) d[y * ss + x] = HatchBit(hatch, x, y) ? 255 : 0;
      cairo_surface_mark_dirty(s);
      hatches[hatch] = s;
    }
    return hatches[hatch];
  }
  cairo_surface_t* PatternSurface(const std::shared_ptr<const Image::LwPixels>& px) {
    auto it = patterns.find(px.get());
    if (it != patterns.end()) return it->second.second;
    if (patterns.size() >= 64) {  // a file making brush after brush: start again
      for (auto& [k, v] : patterns) {
        Release(uint64_t(cairo_image_surface_get_stride(v.second)) *
                uint64_t(cairo_image_surface_get_height(v.second)));
        cairo_surface_destroy(v.second);
      }
      patterns.clear();
    }
    if (px->width <= 0 || px->height <= 0 || !px->scan0) return nullptr;
    if (!Reserve(uint64_t(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, px->width)) * uint64_t(px->height)))
      return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px->width, px->height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      Refuse(Refusal::TooComplex);
      return nullptr;
    }
    cairo_surface_flush(s);
    uint8_t* d = cairo_image_surface_get_data(s);
    const int ss = cairo_image_surface_get_stride(s);
    std::vector<ARGB> row(size_t(px->width));
    for (int y = 0; y < px->height; ++y) {
      lwimg::RowToArgb(px->Row(y), px->format, px->palette, 0, px->width, row.data());
      auto* out = reinterpret_cast<uint32_t*>(d + size_t(y) * ss);
      for (int x = 0; x < px->width; ++x) out[x] = lwimg::Premultiply(row[size_t(x)]);
    }
    cairo_surface_mark_dirty(s);
    patterns[px.get()] = {px, s};
    return s;
  }
  // Sets the source for a brush (device space, tiles from the picture's origin) under the ROP2 mode; false when the
  // brush draws nothing.
  bool BrushSource(cairo_t* c, const LogBrush& b, bool rop = true) {
    switch (b.style) {
      case gdi::BS_NULL: return false;
      case gdi::BS_HATCHED: {
        if (rop && st.rop2 == R2_NOP) return false;
        cairo_surface_t* h = HatchSurface(b.hatch);
        if (!h) return false;
        // One tile: the background in OPAQUE mode, then the lines in the brush colour.
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* tc = cairo_create(tile);
        if (st.bkMode == gdi::OPAQUE) {
          SourceColor(tc, st.bkColor);
          cairo_paint(tc);
        }
        SourceColor(tc, b.color);
        cairo_mask_surface(tc, h, 0, 0);
        cairo_destroy(tc);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_set_source(c, pat);
        cairo_pattern_destroy(pat);
        if (rop && (st.rop2 == R2_NOT || st.rop2 == R2_XORPEN)) cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
        return true;
      }
      case gdi::BS_PATTERN:
      case gdi::BS_DIBPATTERN:
      case gdi::BS_DIBPATTERNPT: {
        if (rop && st.rop2 == R2_NOP) return false;
        if (!b.pattern) return rop ? RopColor(c, b.color) : (SourceColor(c, b.color), true);
        cairo_surface_t* s = PatternSurface(b.pattern);
        if (!s) return false;
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_set_source(c, pat);
        cairo_pattern_destroy(pat);
        if (rop && (st.rop2 == R2_NOT || st.rop2 == R2_XORPEN)) cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
        return true;
      }
      default:
        if (!rop) {
          SourceColor(c, b.color);
          return true;
        }
        return RopColor(c, b.color);
    }
  }

  void Fill(const DevPath& p, const LogBrush& b, int fillMode) {
    if (p.bad || p.Empty() || b.style == gdi::BS_NULL || !Live()) return;
    double rows = 0;
    Measure(p, height, nullptr, &rows);
    if (!ScanWork(rows) || !ScanWork(Crossings(p, height))) return;
    Paint(Bounds(p), p.ops.size(), [&](cairo_t* c) {
      cairo_save(c);
      if (BrushSource(c, b)) {
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(c, fillMode == gdi::WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        Emit(c, p, 0);
        cairo_fill(c);
      }
      cairo_restore(c);
    });
  }

  // The pen's stroke parameters on `c` (whose matrix becomes the logical-to-device transform for geometric widths).
  // False for a null pen.
  bool PenSetup(cairo_t* c, const LogPen& pen, const cairo_matrix_t& mat, double pathLength, double* devWidth,
                bool* hairlineToo = nullptr) {
    const uint32_t style = pen.style & gdi::PS_STYLE_MASK;
    if (style == gdi::PS_NULL) return false;
    const bool geometric = (pen.style & gdi::PS_GEOMETRIC) != 0;
    const Linear lin{mat.xx, mat.xy, mat.yx, mat.yy};
    double w = std::isfinite(pen.width) ? std::fabs(pen.width) : 0;
    // A pen under a matrix cairo cannot invert well is a hairline; one thin in one direction only is drawn with the
    // matrix (and a hairline under it, see Stroke).
    cairo_matrix_t check = mat;
    const bool sane = lin.MinScale() > 1e-9 * lin.MaxScale() && cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS;
    bool cosmetic = !sane || w <= 0 || w * lin.MinScale() <= 1.0;
    if (cosmetic && sane && w > 0 && w * lin.MaxScale() > 1.5) cosmetic = false;
    if (hairlineToo) *hairlineToo = !cosmetic && w * lin.MinScale() < 1.0;
    const double maxW = 2 * Diagonal() + 2;
    if (!cosmetic && w * lin.MaxScale() > maxW) w = maxW / lin.MaxScale();
    cairo_matrix_t ident;
    cairo_matrix_init_identity(&ident);
    double dw;
    if (cosmetic) {
      cairo_set_matrix(c, &ident);
      cairo_set_line_width(c, 1);
      dw = 1;
    } else {
      cairo_matrix_t lm = mat;
      lm.x0 = lm.y0 = 0;
      cairo_set_matrix(c, &lm);
      cairo_set_line_width(c, w);
      dw = w * lin.MaxScale();
    }
    *devWidth = dw;
    // Caps and joins from the style's bits (round when none are given, as CreatePen draws wide pens); hairlines flat.
    if (geometric || dw > 1.5) {
      const uint32_t cap = pen.style & gdi::PS_ENDCAP_MASK, join = pen.style & gdi::PS_JOIN_MASK;
      cairo_set_line_cap(c, cap == gdi::PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                            : cap == gdi::PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                                         : CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(c, join == gdi::PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                             : join == gdi::PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                          : CAIRO_LINE_JOIN_ROUND);
    } else {
      cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
    }
    // Miter spikes stay within what cairo's fixed point holds.
    cairo_set_miter_limit(c, std::clamp(std::min(st.miterLimit, 2.0e6 / std::max(dw, 1.0)), 1.0, 100.0));
    // Dashes: a geometric pen's in pen widths (user styles in logical units), a cosmetic or thin pen's in device
    // pixels. Old-style pens wider than a pixel are solid, as in GDI.
    std::vector<double> dashes;
    const double unit = cosmetic ? 1.0 : (geometric ? w : 1.0);
    switch (style) {
      case gdi::PS_DASH: dashes = geometric ? std::vector<double>{3, 1} : std::vector<double>{18, 6}; break;
      case gdi::PS_DOT: dashes = geometric ? std::vector<double>{1, 1} : std::vector<double>{3, 3}; break;
      case gdi::PS_DASHDOT:
        dashes = geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{9, 6, 3, 6};
        break;
      case gdi::PS_DASHDOTDOT:
        dashes = geometric ? std::vector<double>{3, 1, 1, 1, 1, 1} : std::vector<double>{9, 3, 3, 3, 3, 3};
        break;
      case gdi::PS_ALTERNATE: dashes = {1, 1}; break;
      case gdi::PS_USERSTYLE:
        for (double d : pen.userStyle) dashes.push_back(std::isfinite(d) ? std::fabs(d) : 0);
        if (dashes.size() > 64) dashes.resize(64);
        break;
      default: break;
    }
    if (!geometric && !cosmetic && style != gdi::PS_USERSTYLE) dashes.clear();
    if (!dashes.empty()) {
      double period = 0;
      for (double& d : dashes) {
        if (style != gdi::PS_USERSTYLE) d *= unit;
        period += d;
      }
      // The period in device pixels along the line.
      const double devPeriod = cosmetic ? period : period * std::max(lin.MinScale(), 1e-300);
      if (dashes.size() % 2) {
        const size_t n = dashes.size();
        for (size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
        period *= 2;
      }
      if (period > 0 && devPeriod > 0 && pathLength / devPeriod <= kMaxDashes) {
        cairo_set_dash(c, dashes.data(), int(dashes.size()), 0);
        lastDashes = pathLength / devPeriod * double(dashes.size()) / 2;
      }
    }
    return true;
  }

  // Strokes a path in batches of at most kStrokeBatch segments: the edges of one stroke are intersected with each
  // other, at a cost growing with the square of their number, while batches are drawn one over the other. A figure cut
  // in two starts its second batch with the first batch's last segment, so that the join there is drawn.
  void Stroke(const DevPath& p, const LogPen& pen, const cairo_matrix_t& mat, const LogBrush* brush = nullptr) {
    if (p.bad || p.Empty() || !Live()) return;
    if (p.ops.size() <= kStrokeBatch) return StrokeBatch(p, pen, mat, brush);
    DevPath batch;
    PointD figureStart{}, from{}, cur{};
    const PathOp* lastSegment = nullptr;
    bool cut = false;
    auto flush = [&]() {
      if (!batch.ops.empty()) StrokeBatch(batch, pen, mat, brush);
      batch.ops.clear();
    };
    for (const PathOp& op : p.ops) {
      if (!Live()) return;
      switch (op.kind) {
        case PathOp::Move:
          if (batch.ops.size() >= kStrokeBatch) flush();
          batch.ops.push_back(op);
          figureStart = cur = op.p[0];
          lastSegment = nullptr;
          cut = false;
          break;
        case PathOp::Line:
        case PathOp::Curve:
          if (batch.ops.size() >= kStrokeBatch) {
            flush();
            if (lastSegment) {
              batch.ops.push_back({PathOp::Move, {from, {}, {}}});
              batch.ops.push_back(*lastSegment);
            } else {
              batch.ops.push_back({PathOp::Move, {cur, {}, {}}});
            }
            cut = true;
          }
          batch.ops.push_back(op);
          from = cur;
          cur = op.kind == PathOp::Line ? op.p[0] : op.p[2];
          lastSegment = &op;
          break;
        case PathOp::Close:
          if (cut)
            batch.ops.push_back({PathOp::Line, {figureStart, {}, {}}});
          else
            batch.ops.push_back(op);
          cur = figureStart;
          lastSegment = nullptr;
          cut = false;
          break;
      }
    }
    flush();
  }
  void StrokeBatch(const DevPath& p, const LogPen& pen, const cairo_matrix_t& mat, const LogBrush* brush) {
    if (p.bad || p.Empty() || !Live()) return;
    if ((pen.style & gdi::PS_STYLE_MASK) == gdi::PS_NULL) return;
    if (st.rop2 == R2_NOP) return;
    double length = 0, rows = 0;
    Measure(p, height, &length, &rows);
    RectD ext = Bounds(p);
    const Linear lin{mat.xx, mat.xy, mat.yx, mat.yy};
    const double penWidth = std::isfinite(pen.width) ? std::fabs(pen.width) : 0;
    double devWidth = penWidth * lin.MaxScale();
    if (!(devWidth <= 2 * Diagonal() + 2)) devWidth = 2 * Diagonal() + 2;
    const double grow = devWidth * std::max(1.0, std::clamp(st.miterLimit, 1.0, 100.0)) + 2;
    if (!ScanWork(rows + grow * (p.ops.size() + 1) / 4)) return;
    ext = {ext.left - grow, ext.top - grow, ext.right + grow, ext.bottom + grow};
    Paint(ext, p.ops.size(), [&](cairo_t* c) {
      cairo_save(c);
      bool ok;
      if (brush)
        ok = BrushSource(c, *brush);
      else
        ok = RopColor(c, pen.color);
      if (ok) {
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        Emit(c, p, 0.5);
        double dw = 1;
        bool hairline = false;
        if (PenSetup(c, pen, mat, length, &dw, &hairline)) {
          const int dashCount = cairo_get_dash_count(c);
          if (dashCount > 0 && st.bkMode == gdi::OPAQUE && !brush) {
            // In OPAQUE mode the gaps of a styled line are drawn in the background colour.
            std::vector<double> dashes(size_t(dashCount), 0.0);
            double offset = 0;
            cairo_get_dash(c, dashes.data(), &offset);
            cairo_pattern_t* source = cairo_pattern_reference(cairo_get_source(c));
            const cairo_operator_t op = cairo_get_operator(c);
            cairo_set_dash(c, nullptr, 0, 0);
            SourceColor(c, st.bkColor);
            cairo_set_operator(c, CAIRO_OPERATOR_OVER);
            cairo_stroke_preserve(c);
            cairo_set_dash(c, dashes.data(), dashCount, offset);
            cairo_set_source(c, source);
            cairo_pattern_destroy(source);
            cairo_set_operator(c, op);
          }
          if (hairline) {
            // Lines across the thin direction keep at least a pixel, as GDI's do.
            cairo_matrix_t ident;
            cairo_matrix_init_identity(&ident);
            cairo_stroke_preserve(c);
            cairo_set_matrix(c, &ident);
            cairo_set_line_width(c, 1);
          }
          cairo_stroke(c);
        }
      }
      cairo_new_path(c);
      cairo_restore(c);
    });
    // The dashes drawn count too (a long line is stroked in batches, each with at most kMaxDashes dashes).
    ScanWork(lastDashes * 16);
    lastDashes = 0;
  }
  double lastDashes = 0;  // dashes of the last stroke

  // The path of a bracket, its memory counted.
  uint64_t bracketBytes = 0;
  void AddToBracket(const DevPath& p) {
    const uint64_t bytes = p.ops.size() * sizeof(PathOp);
    if (!Reserve(bytes)) return;
    bracketBytes += bytes;
    bracket.Append(p);
  }
  DevPath TakeBracket() {
    Release(bracketBytes);
    bracketBytes = 0;
    DevPath p = std::move(bracket);
    bracket = DevPath();
    return p;
  }
  void SetBracket(DevPath&& p) {
    TakeBracket();
    const uint64_t bytes = p.ops.size() * sizeof(PathOp);
    if (!Reserve(bytes)) return;
    bracketBytes = bytes;
    bracket = std::move(p);
  }
  // A clip path, its memory counted while a clip holds it.
  std::shared_ptr<const ClipPath> MakeClipPath(const DevPath& p, cairo_fill_rule_t rule) {
    const uint64_t bytes = p.ops.size() * sizeof(PathOp) + sizeof(ClipPath);
    if (!Reserve(bytes)) return nullptr;
    auto* cp = new ClipPath{p, rule};
    return std::shared_ptr<const ClipPath>(cp, [this, bytes](const ClipPath* q) {
      delete q;
      Release(bytes);
    });
  }

  // A shape: added to the path in a bracket, else filled with the brush and outlined with the pen.
  void Shape(DevPath& p, bool fill, bool stroke) {
    if (p.bad || p.Empty() || !Live()) return;
    if (!Tick(p.ops.size())) return;
    if (inPath) {
      AddToBracket(p);
      return;
    }
    if (fill) Fill(p, st.brush, st.fillMode);
    if (stroke) Stroke(p, st.pen, m);
  }

  // --- Geometry in logical space -------------------------------------------------------------
  RectD Norm(const RectD& r) const {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  }
  // An inside-frame pen keeps its stroke inside the shape's box.
  RectD Inside(const RectD& r) const {
    RectD n = Norm(r);
    if ((st.pen.style & gdi::PS_STYLE_MASK) == gdi::PS_INSIDEFRAME && st.pen.width > 0 && std::isfinite(st.pen.width)) {
      const double h = std::min({st.pen.width / 2, (n.right - n.left) / 2, (n.bottom - n.top) / 2});
      n = {n.left + h, n.top + h, n.right - h, n.bottom - h};
    }
    return n;
  }
  // Shapes with a bounding box are built in device space when the transform keeps the axes (the box then loses its
  // right column and bottom row, as GDI's boxes do), else in logical space.
  struct BoxFrame {
    cairo_matrix_t tm;  // frame to device
    RectD box;
    bool device = false;
  };
  BoxFrame Frame(const RectD& logical) const {
    BoxFrame f;
    if (AxisAligned()) {
      const PointD a = Dev({logical.left, logical.top}), b = Dev({logical.right, logical.bottom});
      RectD r = Norm({a.x, a.y, b.x, b.y});
      r.right = std::max(r.left, r.right - 1);
      r.bottom = std::max(r.top, r.bottom - 1);
      f.box = r;
      f.device = true;
      cairo_matrix_init_identity(&f.tm);
    } else {
      f.box = Norm(logical);
      f.tm = m;
    }
    return f;
  }
  static PointD Map(const cairo_matrix_t& t, PointD p) {
    return {t.xx * p.x + t.xy * p.y + t.x0, t.yx * p.x + t.yy * p.y + t.y0};
  }
  // A point of the frame in logical units.
  PointD FrameToLogical(const BoxFrame& f, PointD p) const {
    if (!f.device) return p;
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return st.cp;
    return Map(inv, p);
  }
  // Arc on the ellipse centred at (cx, cy) with radii rx, ry, from parameter t0 through sweep s (radians; the parameter
  // point is (cx + rx cos t, cy + ry sin t) in the space that `tm` maps to the device: logical space by default).
  void AddArc(DevPath& p, double cx, double cy, double rx, double ry, double t0, double s, bool connect) {
    AddArc(p, m, cx, cy, rx, ry, t0, s, connect);
  }
  void AddArc(DevPath& p, const cairo_matrix_t& tm, double cx, double cy, double rx, double ry, double t0, double s,
              bool connect) {
    auto Dev = [&](PointD q) { return Map(tm, q); };
    auto pt = [&](double t) { return PointD{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    auto dv = [&](double t) { return PointD{-rx * std::sin(t), ry * std::cos(t)}; };
    const int segs = std::max(1, int(std::ceil(std::fabs(s) / (kPi / 2) - 1e-9)));
    p.ops.reserve(p.ops.size() + size_t(segs) + 3);
    const double delta = s / segs, k = 4.0 / 3.0 * std::tan(delta / 4);
    const PointD first = pt(t0);
    if (connect && p.open)
      p.LineTo(Dev(first));
    else
      p.MoveTo(Dev(first));
    for (int i = 0; i < segs; ++i) {
      const double ta = t0 + delta * i, tb = t0 + delta * (i + 1);
      const PointD a = pt(ta), b = pt(tb), da = dv(ta), db = dv(tb);
      p.CurveTo(Dev({a.x + k * da.x, a.y + k * da.y}), Dev({b.x - k * db.x, b.y - k * db.y}), Dev(b));
    }
  }
  // The arc of a GDI arc call: parameters and sweep, in the arc direction as shown on the page.
  bool ArcParams(const BoxFrame& f, PointD start, PointD end, double* cx, double* cy, double* rx, double* ry,
                 double* t0, double* sweep) const {
    const RectD r = f.box;
    if (f.device) {
      start = Dev(start);
      end = Dev(end);
    }
    *cx = (r.left + r.right) / 2;
    *cy = (r.top + r.bottom) / 2;
    *rx = (r.right - r.left) / 2;
    *ry = (r.bottom - r.top) / 2;
    if (!(*rx > 0) || !(*ry > 0) || !std::isfinite(*cx + *cy + *rx + *ry)) return false;
    const double a0 = std::atan2((start.y - *cy) * *rx, (start.x - *cx) * *ry);
    const double a1 = std::atan2((end.y - *cy) * *rx, (end.x - *cx) * *ry);
    if (!std::isfinite(a0) || !std::isfinite(a1)) return false;
    // In a y-down logical space, counter-clockwise on the page is a decreasing parameter.
    const bool decreasing = (st.arcDirection != gdi::AD_CLOCKWISE) == (f.device || Lin().Det() > 0);
    double s = a1 - a0;
    if (decreasing) {
      while (s >= 0) s -= 2 * kPi;
      while (s < -2 * kPi) s += 2 * kPi;
    } else {
      while (s <= 0) s += 2 * kPi;
      while (s > 2 * kPi) s -= 2 * kPi;
    }
    *t0 = a0;
    *sweep = s;
    return true;
  }
  void EllipsePath(DevPath& p, const BoxFrame& f) {
    const RectD r = f.box;
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    AddArc(p, f.tm, cx, cy, (r.right - r.left) / 2, (r.bottom - r.top) / 2, 0, 2 * kPi, false);
    p.Close();
  }
  void BoxPath(DevPath& p, const BoxFrame& f) {
    const RectD r = f.box;
    p.ops.reserve(p.ops.size() + 6);
    p.MoveTo(Map(f.tm, {r.left, r.top}));
    p.LineTo(Map(f.tm, {r.right, r.top}));
    p.LineTo(Map(f.tm, {r.right, r.bottom}));
    p.LineTo(Map(f.tm, {r.left, r.bottom}));
    p.Close();
  }
  void RectPath(DevPath& p, const RectD& box) {
    const RectD r = Norm(box);
    p.ops.reserve(p.ops.size() + 6);
    p.MoveTo(Dev({r.left, r.top}));
    p.LineTo(Dev({r.right, r.top}));
    p.LineTo(Dev({r.right, r.bottom}));
    p.LineTo(Dev({r.left, r.bottom}));
    p.Close();
  }
  // Device rectangles (rounded) for logical rectangles.
  std::vector<cairo_rectangle_int_t> DeviceRects(const std::vector<RectD>& rects, bool logical) {
    std::vector<cairo_rectangle_int_t> out;
    out.reserve(std::min<size_t>(rects.size(), 1 << 20));
    for (const RectD& r : rects) {
      if (!Tick(1)) break;
      PointD a, b, c2, d;
      if (logical) {
        a = Dev({r.left, r.top});
        b = Dev({r.right, r.bottom});
        c2 = Dev({r.right, r.top});
        d = Dev({r.left, r.bottom});
      } else {
        auto dv = [&](double x, double y) {
          return PointD{device.m11 * x + device.m21 * y + device.dx, device.m12 * x + device.m22 * y + device.dy};
        };
        a = dv(r.left, r.top);
        b = dv(r.right, r.bottom);
        c2 = dv(r.right, r.top);
        d = dv(r.left, r.bottom);
      }
      if (!Finite(a) || !Finite(b) || !Finite(c2) || !Finite(d)) continue;
      const double x0 = std::round(ClampCoord(std::min({a.x, b.x, c2.x, d.x})));
      const double x1 = std::round(ClampCoord(std::max({a.x, b.x, c2.x, d.x})));
      const double y0 = std::round(ClampCoord(std::min({a.y, b.y, c2.y, d.y})));
      const double y1 = std::round(ClampCoord(std::max({a.y, b.y, c2.y, d.y})));
      if (x1 <= x0 || y1 <= y0) continue;
      out.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
    }
    return out;
  }
  DevPath RectsPath(const std::vector<cairo_rectangle_int_t>& rects) {
    DevPath p;
    for (const auto& r : rects) {
      p.MoveTo({double(r.x), double(r.y)});
      p.LineTo({double(r.x + r.width), double(r.y)});
      p.LineTo({double(r.x + r.width), double(r.y + r.height)});
      p.LineTo({double(r.x), double(r.y + r.height)});
      p.Close();
    }
    return p;
  }

  // --- Fonts and text ---------------------------------------------------------------------------
  Face* GetFace(const LogFont& f);
  const Glyph* GetGlyph(Face& f, uint32_t gid);
  void Text(PointD ref, const char16_t* text, size_t n, const double* dx, uint32_t options, const RectD* rect);

  // --- Bitmaps ------------------------------------------------------------------------------------
  bool DecodeDib(const DibRef& dib, Image::LwPixels& out);
  void StretchDib(const RectD& dest, const RectD& src, const DibRef* dib, uint32_t rop);
};

// --- Fonts ---------------------------------------------------------------------------------------

Canvas::Impl::Face* Canvas::Impl::GetFace(const LogFont& lf) {
  std::wstring name(lf.face.begin(), lf.face.end());
  if (const size_t z = name.find(L'\0'); z != std::wstring::npos) name.resize(z);
  if (name.empty()) name = L"Arial";
  std::string key;
  for (wchar_t ch : name) key += std::to_string(ch < 128 ? std::tolower(int(ch)) : int(ch)) + ",";
  key += "|" + std::to_string(lf.weight) + "|" + (lf.italic ? "i" : "r") + "|" + std::to_string(lf.charset);
  if (auto it = faces.find(key); it != faces.end()) return it->second->face ? it->second.get() : nullptr;
  if (faces.size() >= kMaxFaces) {
    // A file asking for font after font: later ones are drawn in a face already open.
    for (auto& [k, f] : faces)
      if (f->face) return f.get();
    return nullptr;
  }
  auto face = std::make_unique<Face>();
  std::string path;
  int index = 0;
  if (LwResolveFontFile(name.c_str(), lf.weight, lf.italic, lf.charset, &path, &index)) {
    LwFreeTypeLock lock;
    FT_Library lib = LwFreeType::Acquire();
    FT_Face ft = nullptr;
    if (lib && FT_New_Face(lib, path.c_str(), index, &ft) == 0 && ft) {
      if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        ft = nullptr;
      }
    }
    if (ft) {
      face->face = ft;
      if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && FT_Select_Charmap(ft, FT_ENCODING_MS_SYMBOL) == 0)
        face->symbol = true;
      for (int i = 0; i < ft->num_charmaps; ++i)
        if (ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) face->symbol = true;
      face->upem = ft->units_per_EM;
      face->ascent = ft->ascender;
      face->descent = -ft->descender;
      face->avgWidth = face->upem / 2;
      face->ulPos = ft->underline_position;
      face->ulThick = ft->underline_thickness;
      face->strikePos = face->upem * 0.26;
      face->strikeSize = face->ulThick;
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
          face->ascent = os2->usWinAscent;
          face->descent = os2->usWinDescent;
        }
        if (os2->xAvgCharWidth > 0) face->avgWidth = os2->xAvgCharWidth;
        if (os2->yStrikeoutSize > 0) {
          face->strikePos = os2->yStrikeoutPosition;
          face->strikeSize = os2->yStrikeoutSize;
        }
      }
      if (face->ascent + face->descent <= 0) {
        face->ascent = face->upem * 0.9;
        face->descent = face->upem * 0.2;
      }
      if (face->ulThick <= 0) face->ulThick = face->upem / 20;
      if (face->strikeSize <= 0) face->strikeSize = face->ulThick;
      face->bbox[0] = ft->bbox.xMin;
      face->bbox[1] = ft->bbox.yMin;
      face->bbox[2] = ft->bbox.xMax;
      face->bbox[3] = ft->bbox.yMax;
      if (face->bbox[2] <= face->bbox[0] || face->bbox[3] <= face->bbox[1]) {
        face->bbox[0] = -face->upem;
        face->bbox[1] = -face->upem;
        face->bbox[2] = 2 * face->upem;
        face->bbox[3] = 2 * face->upem;
      }
      face->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      face->bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    }
  }
  Face* out = face->face ? face.get() : nullptr;
  faces[key] = std::move(face);
  return out;
}

namespace {
struct OutlineSink {
  std::vector<PathOp>* ops;
  PointD last;
  bool open = false;
};
int SinkMove(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->open) s->ops->push_back({PathOp::Close, {}});
  s->last = {double(to->x), double(to->y)};
  s->ops->push_back({PathOp::Move, {s->last, {}, {}}});
  s->open = true;
  return 0;
}
int SinkLine(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = {double(to->x), double(to->y)};
  s->ops->push_back({PathOp::Line, {s->last, {}, {}}});
  return 0;
}
int SinkConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const PointD p0 = s->last, q{double(c->x), double(c->y)}, p3{double(to->x), double(to->y)};
  const PointD a{p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y)};
  const PointD b{p3.x + 2.0 / 3 * (q.x - p3.x), p3.y + 2.0 / 3 * (q.y - p3.y)};
  s->ops->push_back({PathOp::Curve, {a, b, p3}});
  s->last = p3;
  return 0;
}
int SinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = {double(to->x), double(to->y)};
  s->ops->push_back({PathOp::Curve, {{double(c1->x), double(c1->y)}, {double(c2->x), double(c2->y)}, s->last}});
  return 0;
}
}  // namespace

const Canvas::Impl::Glyph* Canvas::Impl::GetGlyph(Face& f, uint32_t gid) {
  if (auto it = f.glyphs.find(gid); it != f.glyphs.end()) return &it->second;
  Glyph g;
  {
    LwFreeTypeLock lock;
    if (FT_Load_Glyph(f.face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0) {
      FT_GlyphSlot slot = f.face->glyph;
      g.advance = double(slot->advance.x);
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points < 20000) {
        OutlineSink sink{&g.ops, {}, false};
        FT_Outline_Funcs funcs{};
        funcs.move_to = SinkMove;
        funcs.line_to = SinkLine;
        funcs.conic_to = SinkConic;
        funcs.cubic_to = SinkCubic;
        if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) g.ops.clear();
        if (sink.open) g.ops.push_back({PathOp::Close, {}});
      }
    }
  }
  if (!Reserve(g.ops.size() * sizeof(PathOp) + 64)) return nullptr;
  return &(f.glyphs[gid] = std::move(g));
}

void Canvas::Impl::Text(PointD ref, const char16_t* text, size_t n, const double* dx, uint32_t options,
                        const RectD* rect) {
  if (!Live()) return;
  n = std::min(n, kMaxTextUnits);
  const bool updateCp = (st.textAlign & gdi::TA_UPDATECP) != 0;
  if (updateCp) ref = st.cp;
  if (!Finite(ref)) return;
  const bool pdy = (options & gdi::ETO_PDY) != 0;
  const Linear lin = Lin();
  const double det = lin.Det();
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return;
  const double scale = std::sqrt(std::fabs(det));

  // The opaque rectangle of ETO_OPAQUE, in the background colour.
  if ((options & gdi::ETO_OPAQUE) && rect && !inPath) {
    DevPath p;
    RectPath(p, *rect);
    LogBrush bk;
    bk.color = st.bkColor;
    const int rop = st.rop2;
    st.rop2 = R2_COPYPEN;
    Fill(p, bk, gdi::WINDING);
    st.rop2 = rop;
  }
  if (n == 0 || !text) return;

  Face* face = GetFace(st.font);
  // The text is laid out in an upright frame: u along the baseline, v up. When the transform keeps the axes the frame
  // is in picture pixels and the font's height and width are scaled by the transform's own directions, so that an
  // anisotropic mapping does not stretch the letters (as GDI draws them); under a rotating or shearing world transform
  // the frame is in logical units and the letters take the whole transform.
  const bool upright = AxisAligned();
  const double kx = upright ? std::fabs(m.xx) : 1, ky = upright ? std::fabs(m.yy) : 1;  // logical to frame units
  const double framePixels = upright ? 1 : scale;  // picture pixels in a frame unit
  // sigma turns v into the logical y direction that is up on the page.
  const double sigma = det > 0 ? -1 : 1;
  const double theta = (std::isfinite(st.font.escapement) ? std::fmod(st.font.escapement, 3600.0) : 0) / 10 * kPi / 180;
  const double ct = std::cos(theta), snt = std::sin(theta);
  cairo_matrix_t frame;  // upright (u, v) to device
  if (upright) {
    const PointD d = Dev(ref);
    cairo_matrix_init(&frame, ct, -snt, -snt, -ct, d.x, d.y);
  } else {
    cairo_matrix_t up;
    cairo_matrix_init(&up, ct, sigma * snt, -snt, sigma * ct, ref.x, ref.y);
    cairo_matrix_multiply(&frame, &up, &m);
  }
  auto toDevice = [&](double u, double v) {
    cairo_matrix_transform_point(&frame, &u, &v);
    return PointD{u, v};
  };
  // Sizes in frame units.
  const double upem = face ? face->upem : 2048;
  const double cellUnits = face ? face->ascent + face->descent : upem * 1.15;
  double em;
  const double h = std::isfinite(st.font.height) ? st.font.height : 0;
  if (h < 0)
    em = -h * ky;
  else if (h > 0)
    em = h * ky * upem / cellUnits;
  else
    em = 16 / framePixels;
  if (!(em * framePixels <= 4 * Diagonal())) em = 4 * Diagonal() / framePixels;
  const double gs = em / upem;  // font units to frame units
  double sx = 1;
  if (std::isfinite(st.font.width) && st.font.width != 0 && face && gs > 0)
    sx = std::clamp(std::fabs(st.font.width) * kx / (face->avgWidth * gs), 0.01, 100.0);
  const double gx = gs * sx;
  const double slant = (st.font.italic && face && !face->italic) ? 0.2 : 0;
  // A bold weight the face lacks: the outlines are drawn thicker by a stroke of a thirtieth of the em.
  const double embolden = (st.font.weight >= 600 && face && !face->bold) ? em * framePixels / 30 : 0;

  // Glyphs and advances.
  struct Item {
    uint32_t gid;
    double u, v;  // pen position (upright, logical units)
  };
  std::vector<Item> items;
  if (!Reserve(n * sizeof(Item))) return;
  struct Give {
    Impl* self;
    uint64_t n;
    ~Give() { self->Release(n); }
  } give{this, n * sizeof(Item)};
  items.reserve(n);
  const bool glyphIndex = (options & gdi::ETO_GLYPH_INDEX) != 0;
  double u = 0, v = 0;
  const double justPer = st.justBreaks > 0 ? st.justExtra / st.justBreaks : 0;
  for (size_t i = 0; i < n; ++i) {
    if (!Tick(1)) break;
    uint32_t ch = text[i];
    size_t units = 1;
    if (!glyphIndex && ch >= 0xD800 && ch < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      units = 2;
    }
    uint32_t gid = 0;
    if (face) {
      if (glyphIndex) {
        gid = ch;
      } else {
        LwFreeTypeLock lock;
        gid = FT_Get_Char_Index(face->face, ch);
        // Symbol fonts answer at U+F0xx; a text already moved there may meet a face that has the plain code.
        if (!gid && face->symbol && ch < 0x100) gid = FT_Get_Char_Index(face->face, 0xF000 | ch);
        if (!gid && ch >= 0xF020 && ch <= 0xF0FF) gid = FT_Get_Char_Index(face->face, ch & 0xFF);
      }
    }
    items.push_back({gid, u, v});
    double adv = 0, dv = 0;  // logical units
    if (dx) {
      for (size_t k = 0; k < units; ++k) {
        const size_t j = i + k;
        const double a = pdy ? dx[2 * j] : dx[j];
        adv += std::isfinite(a) ? a : 0;
        if (pdy) dv += std::isfinite(dx[2 * j + 1]) ? dx[2 * j + 1] : 0;
      }
    } else {
      const Glyph* g = face ? GetGlyph(*face, gid) : nullptr;
      if (!Live()) return;
      adv = ((g ? g->advance * gx : em / 2) + (st.charExtra + (ch == ' ' ? justPer : 0)) * kx) / kx;
    }
    u += std::clamp(adv * kx, -kMaxCoord, kMaxCoord);
    v += std::clamp(upright ? -dv * m.yy : sigma * dv, -kMaxCoord, kMaxCoord);
    i += units - 1;
  }
  const double total = u;
  const double ascent = (face ? face->ascent : upem * 0.9) * gs, descent = (face ? face->descent : upem * 0.25) * gs;
  double u0 = 0, v0 = 0;
  const uint32_t halign = st.textAlign & gdi::TA_CENTER;
  if (halign == gdi::TA_CENTER)
    u0 = -total / 2;
  else if (halign == gdi::TA_RIGHT)
    u0 = -total;
  const uint32_t valign = st.textAlign & gdi::TA_BASELINE;
  if (valign == gdi::TA_BASELINE)
    v0 = 0;
  else if (valign == gdi::TA_BOTTOM)
    v0 = descent;
  else
    v0 = -ascent;
  if (updateCp && halign != gdi::TA_CENTER) {
    // The current position moves along the baseline past the text (back before it for right alignment).
    const double along = halign == gdi::TA_RIGHT ? -total : total;
    double ddx = frame.xx * along, ddy = frame.yx * along;
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) {
      cairo_matrix_transform_distance(&inv, &ddx, &ddy);
      if (std::isfinite(ddx) && std::isfinite(ddy)) st.cp = {ref.x + ddx, ref.y + ddy};
    }
  }

  // The cell: background in OPAQUE mode, and the drawing's extent.
  DevPath cell;
  {
    const double a = std::min(u0, u0 + total), b = std::max(u0, u0 + total);
    cell.MoveTo(toDevice(a, v0 - descent));
    cell.LineTo(toDevice(b, v0 - descent));
    cell.LineTo(toDevice(b, v0 + ascent));
    cell.LineTo(toDevice(a, v0 + ascent));
    cell.Close();
  }
  if (cell.bad) return;
  if (inPath) {
    // Text in a path adds the glyph outlines.
  } else if (st.bkMode == gdi::OPAQUE && total != 0) {
    LogBrush bk;
    bk.color = st.bkColor;
    const int rop = st.rop2;
    st.rop2 = R2_COPYPEN;
    Fill(cell, bk, gdi::WINDING);
    st.rop2 = rop;
  }
  if (!Live()) return;

  // The glyph outlines of what lies on the picture, as one path filled in batches of whole glyphs: the edges of one
  // fill are intersected with each other (letters drawn over each other would cost the square of their number).
  DevPath glyphs;
  std::vector<size_t> cuts{0};
  if (face) {
    for (const Item& it : items) {
      if (!Tick(4)) return;
      cairo_matrix_t g, a;
      cairo_matrix_init(&g, gx, 0, gx * slant, gs, u0 + it.u, v0 + it.v);
      cairo_matrix_multiply(&a, &g, &frame);
      // Skip glyphs whose box misses the picture.
      double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
      for (int c = 0; c < 4; ++c) {
        double x = face->bbox[c & 1 ? 2 : 0], y = face->bbox[c & 2 ? 3 : 1];
        cairo_matrix_transform_point(&a, &x, &y);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
      if (!(x1 >= 0 && y1 >= 0 && x0 <= width && y0 <= height)) continue;
      const Glyph* gl = GetGlyph(*face, it.gid);
      if (!gl) return;
      for (const PathOp& op : gl->ops) {
        PointD p[3];
        for (int k = 0; k < 3; ++k) {
          p[k] = op.p[k];
          cairo_matrix_transform_point(&a, &p[k].x, &p[k].y);
        }
        switch (op.kind) {
          case PathOp::Move: glyphs.MoveTo(p[0]); break;
          case PathOp::Line: glyphs.LineTo(p[0]); break;
          case PathOp::Curve: glyphs.CurveTo(p[0], p[1], p[2]); break;
          case PathOp::Close: glyphs.Close(); break;
        }
      }
      if (glyphs.ops.size() - cuts.back() >= kGlyphBatch) cuts.push_back(glyphs.ops.size());
      if (glyphs.ops.size() > (size_t(1) << 19)) break;
    }
  }
  // Underline and strikeout as rectangles along the baseline.
  auto bar = [&](double pos, double thick) {
    thick = std::max(thick, 1 / framePixels);
    const double a = std::min(u0, u0 + total), b = std::max(u0, u0 + total);
    glyphs.MoveTo(toDevice(a, v0 + pos + thick / 2));
    glyphs.LineTo(toDevice(b, v0 + pos + thick / 2));
    glyphs.LineTo(toDevice(b, v0 + pos - thick / 2));
    glyphs.LineTo(toDevice(a, v0 + pos - thick / 2));
    glyphs.Close();
  };
  if (st.font.underline && total != 0)
    bar((face ? face->ulPos : -upem / 10) * gs, (face ? face->ulThick : upem / 20) * gs);
  if (st.font.strikeOut && total != 0)
    bar((face ? face->strikePos + face->strikeSize / 2 : upem / 4) * gs, (face ? face->strikeSize : upem / 20) * gs);
  if (glyphs.bad || glyphs.Empty()) return;
  if (inPath) {
    AddToBracket(glyphs);
    return;
  }
  double rows = 0;
  Measure(glyphs, height, nullptr, &rows);
  if (!ScanWork(rows)) return;
  DevPath clipRect;
  if ((options & gdi::ETO_CLIPPED) && rect) RectPath(clipRect, *rect);
  if (cuts.back() != glyphs.ops.size()) cuts.push_back(glyphs.ops.size());
  for (size_t k = 0; k + 1 < cuts.size() && Live(); ++k) {
    DevPath batch;
    batch.ops.assign(glyphs.ops.begin() + ptrdiff_t(cuts[k]), glyphs.ops.begin() + ptrdiff_t(cuts[k + 1]));
    RectD inked = Bounds(batch);
    inked = {inked.left - embolden, inked.top - embolden, inked.right + embolden, inked.bottom + embolden};
    Paint(inked, batch.ops.size(), [&](cairo_t* c) {
      cairo_save(c);
      if (!clipRect.Empty() && !clipRect.bad) {
        Emit(c, clipRect, 0);
        cairo_clip(c);
      }
      SourceColor(c, st.textColor);
      cairo_set_antialias(c, CAIRO_ANTIALIAS_GRAY);
      cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
      Emit(c, batch, 0);
      if (embolden > 0) {
        cairo_fill_preserve(c);
        cairo_set_line_width(c, std::min(embolden, 2 * Diagonal()));
        cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(c);
      } else {
        cairo_fill(c);
      }
      cairo_restore(c);
    });
  }
}

// --- Bitmaps ---------------------------------------------------------------------------------------

bool Canvas::Impl::DecodeDib(const DibRef& dib, Image::LwPixels& out) {
  using lw::GetLE16;
  using lw::GetLE32;
  if (!Live() || !dib.info || dib.infoSize < 12) return false;
  const uint8_t* h = dib.info;
  const uint32_t headerSize = GetLE32(h);
  if (headerSize < 12 || headerSize > dib.infoSize || (headerSize > 12 && headerSize < 40)) return false;
  int64_t w, ht;
  uint32_t bpp, compression = 0, clrUsed = 0;
  if (headerSize == 12) {
    w = GetLE16(h + 4);
    ht = GetLE16(h + 6);
    bpp = GetLE16(h + 10);
  } else {
    w = int32_t(GetLE32(h + 4));
    ht = int32_t(GetLE32(h + 8));
    bpp = GetLE16(h + 14);
    compression = GetLE32(h + 16);
    clrUsed = GetLE32(h + 32);
  }
  const int64_t aw = w < 0 ? -w : w, ah = ht < 0 ? -ht : ht;
  if (w <= 0 || ah == 0) return false;
  if (!lwimg::WithinDecodeBudget(uint64_t(aw), uint64_t(ah))) return false;
  // The colour table (or masks) must lie inside the info.
  size_t table = 0;
  const bool pal = dib.usage == 1;
  if (bpp <= 8) {
    if (bpp != 1 && bpp != 4 && bpp != 8) return false;
    uint64_t count = clrUsed ? std::min<uint64_t>(clrUsed, 256) : (uint64_t(1) << bpp);
    table = size_t(count) * (pal ? 2 : headerSize == 12 ? 3 : 4);
  } else if (compression == 3 && headerSize == 40) {
    table = 12;
  }
  if (table > dib.infoSize - headerSize) return false;
  const uint64_t pixels = uint64_t(aw) * uint64_t(ah);
  const uint64_t need = 14 + dib.infoSize + 1024 + dib.bitsSize + pixels * 8;
  if (!Reserve(need)) return false;
  struct Give {
    Impl* self;
    uint64_t n;
    ~Give() { self->Release(n); }
  } give{this, need};
  // A BMP file in memory: file header, the info (a palette-index table made into grey or the default palette), the
  // bits.
  std::vector<uint8_t> file;
  try {
    file.reserve(14 + dib.infoSize + 1024 + dib.bitsSize);
  } catch (const std::bad_alloc&) {
    Refuse(Refusal::TooComplex);
    return false;
  }
  file.resize(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  if (pal && bpp <= 8) {
    const size_t count = table / 2;
    file.insert(file.end(), dib.info, dib.info + headerSize);
    UINT flags = 0;
    const std::vector<ARGB> def = lwimg::DefaultPalette(PixelFormat8bppIndexed, &flags);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t idx = GetLE16(dib.info + headerSize + 2 * i);
      const ARGB c = bpp == 1 ? (idx ? 0xFFFFFFFF : 0xFF000000) : def[idx % def.size()];
      file.push_back(uint8_t(c));
      file.push_back(uint8_t(c >> 8));
      file.push_back(uint8_t(c >> 16));
      if (headerSize != 12) file.push_back(0);
    }
  } else {
    file.insert(file.end(), dib.info, dib.info + headerSize + table);
  }
  const uint32_t off = uint32_t(file.size());
  file[10] = uint8_t(off);
  file[11] = uint8_t(off >> 8);
  file[12] = uint8_t(off >> 16);
  file[13] = uint8_t(off >> 24);
  if (dib.bits && dib.bitsSize) file.insert(file.end(), dib.bits, dib.bits + dib.bitsSize);
  Image::LwPixels bmp;
  if (lwimg::DecodeBmp(file.data(), file.size(), bmp) != Ok) return false;
  file = std::vector<uint8_t>();
  Image::LwPixels res;
  if (!lwimg::Allocate(res, bmp.width, bmp.height, PixelFormat32bppARGB)) {
    Refuse(Refusal::TooComplex);
    return false;
  }
  for (INT y = 0; y < bmp.height; ++y) {
    if (!Tick(uint64_t(bmp.width) / 64 + 1)) return false;
    lwimg::RowToArgb(bmp.Row(y), bmp.format, bmp.palette, 0, bmp.width, reinterpret_cast<ARGB*>(res.Row(y)));
    // 32-bit rows without an alpha mask are opaque.
    if (bmp.format != PixelFormat32bppARGB) {
      auto* r = reinterpret_cast<ARGB*>(res.Row(y));
      for (INT x = 0; x < bmp.width; ++x) r[x] |= 0xFF000000;
    }
  }
  out = std::move(res);
  return true;
}

void Canvas::Impl::StretchDib(const RectD& dest, const RectD& src, const DibRef* dib, uint32_t rop) {
  if (!Live() || inPath) return;
  DevPath area;
  const PointD p0 = Dev({dest.left, dest.top}), pr = Dev({dest.right, dest.top}), py = Dev({dest.left, dest.bottom});
  area.MoveTo(p0);
  area.LineTo(pr);
  area.LineTo({pr.x + py.x - p0.x, pr.y + py.y - p0.y});
  area.LineTo(py);
  area.Close();
  if (area.bad) return;
  const RectD ext = Bounds(area);
  {
    // Compositing costs the area drawn on the picture.
    const double w = std::clamp(ext.right, 0.0, double(width)) - std::clamp(ext.left, 0.0, double(width));
    const double h = std::clamp(ext.bottom, 0.0, double(height)) - std::clamp(ext.top, 0.0, double(height));
    if (!ScanWork(16 + w * h / 4)) return;
  }
  auto fillArea = [&](const std::function<bool(cairo_t*)>& source) {
    Paint(ext, 4, [&](cairo_t* c) {
      cairo_save(c);
      if (source(c)) {
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        Emit(c, area, 0);
        cairo_fill(c);
      }
      cairo_restore(c);
    });
  };
  if (!dib || !dib->info) {
    switch (rop) {
      case gdi::BLACKNESS: fillArea([](cairo_t* c) { return SourceColor(c, 0), true; }); break;
      case gdi::WHITENESS: fillArea([](cairo_t* c) { return SourceColor(c, 0xFFFFFF), true; }); break;
      case gdi::DSTINVERT:
        fillArea([](cairo_t* c) {
          SourceColor(c, 0xFFFFFF);
          cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
          return true;
        });
        break;
      case gdi::PATINVERT:
        fillArea([&](cairo_t* c) {
          if (!BrushSource(c, st.brush, false)) return false;
          cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
          return true;
        });
        break;
      case gdi::PATCOPY: fillArea([&](cairo_t* c) { return BrushSource(c, st.brush, false); }); break;
      default: break;
    }
    return;
  }
  Image::LwPixels bits;
  if (!DecodeDib(*dib, bits)) return;
  // The part of the source inside the bitmap.
  if (!std::isfinite(src.left + src.top + src.right + src.bottom)) return;
  const double sw = src.right - src.left, sh = src.bottom - src.top;
  if (sw == 0 || sh == 0) return;
  const double sx0 = std::clamp(std::floor(std::min(src.left, src.right)), 0.0, double(bits.width));
  const double sx1 = std::clamp(std::ceil(std::max(src.left, src.right)), 0.0, double(bits.width));
  const double sy0 = std::clamp(std::floor(std::min(src.top, src.bottom)), 0.0, double(bits.height));
  const double sy1 = std::clamp(std::ceil(std::max(src.top, src.bottom)), 0.0, double(bits.height));
  if (sx1 <= sx0 || sy1 <= sy0) return;
  const int cw = int(sx1 - sx0), ch = int(sy1 - sy0);
  // The decoded rows are held while drawn: premultiplied in place and drawn from where they are.
  const uint64_t held = bits.own.size();
  if (!Reserve(held)) return;
  struct Give {
    Impl* self;
    uint64_t n;
    ~Give() { self->Release(n); }
  } give{this, held};
  for (int y = 0; y < ch; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits.Row(int(sy0) + y)) + int(sx0);
    for (int x = 0; x < cw; ++x) row[x] = lwimg::Premultiply(row[x]);
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(bits.Row(int(sy0)) + size_t(sx0) * 4, CAIRO_FORMAT_ARGB32,
                                                           cw, ch, bits.stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Refuse(Refusal::TooComplex);
    return;
  }
  // Source pixel (sx, sy) lands at p0 + (sx - src.left) / sw * (pr - p0) + (sy - src.top) / sh * (py - p0).
  cairo_matrix_t toDev;
  cairo_matrix_init(&toDev, (pr.x - p0.x) / sw, (pr.y - p0.y) / sw, (py.x - p0.x) / sh, (py.y - p0.y) / sh, 0, 0);
  toDev.x0 = p0.x - toDev.xx * (src.left - sx0) - toDev.xy * (src.top - sy0);
  toDev.y0 = p0.y - toDev.yx * (src.left - sx0) - toDev.yy * (src.top - sy0);
  cairo_matrix_t inv = toDev;
  if (cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) {
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_matrix(pat, &inv);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, st.stretchMode == HALFTONE ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Only the destination that the source covers.
    DevPath covered;
    auto at = [&](double x, double y) {
      double dxp = x, dyp = y;
      cairo_matrix_transform_point(&toDev, &dxp, &dyp);
      return PointD{dxp, dyp};
    };
    covered.MoveTo(at(0, 0));
    covered.LineTo(at(cw, 0));
    covered.LineTo(at(cw, ch));
    covered.LineTo(at(0, ch));
    covered.Close();
    Paint(ext, 4, [&](cairo_t* c) {
      cairo_save(c);
      cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
      if (!covered.bad) {
        Emit(c, covered, 0);
        cairo_clip(c);
      }
      cairo_set_source(c, pat);
      switch (rop) {
        case gdi::SRCAND: cairo_set_operator(c, CAIRO_OPERATOR_MULTIPLY); break;
        case gdi::SRCPAINT: cairo_set_operator(c, CAIRO_OPERATOR_LIGHTEN); break;
        case gdi::SRCINVERT: cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE); break;
        default: cairo_set_operator(c, CAIRO_OPERATOR_OVER); break;
      }
      Emit(c, area, 0);
      cairo_fill(c);
      cairo_restore(c);
    });
    cairo_pattern_destroy(pat);
  }
  cairo_surface_destroy(s);
}

// --- Canvas -----------------------------------------------------------------------------------------

Canvas::Canvas(int width, int height, uint32_t background, const Limits& limits)
    : impl_(std::make_unique<Impl>(&refusal_, limits)) {
  Impl& d = *impl_;
  if (width <= 0 || height <= 0 || !lwimg::WithinDecodeBudget(uint64_t(width), uint64_t(height))) {
    refusal_ = Refusal::TooLarge;
    return;
  }
  d.width = width;
  d.height = height;
  d.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (d.stride <= 0 || !d.Reserve(uint64_t(d.stride) * uint64_t(height))) {
    refusal_ = Refusal::TooComplex;
    return;
  }
  try {
    d.rows.assign(size_t(d.stride) * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    refusal_ = Refusal::TooComplex;
    return;
  }
  d.surface = cairo_image_surface_create_for_data(d.rows.data(), CAIRO_FORMAT_ARGB32, width, height, d.stride);
  d.cr = cairo_create(d.surface);
  if (cairo_status(d.cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(d.cr);
    d.cr = nullptr;
    refusal_ = Refusal::TooComplex;
    return;
  }
  if (background >> 24) {
    const uint32_t p = lwimg::Premultiply(background);
    auto* px = reinterpret_cast<uint32_t*>(d.rows.data());
    std::fill(px, px + size_t(d.stride / 4) * size_t(height), p);
  }
  cairo_save(d.cr);  // the level the clip is set at
  d.UpdateMatrix();
}

Canvas::~Canvas() = default;

bool Canvas::Record() {
  Impl& d = *impl_;
  if (!d.Live()) return false;
  if (++d.records > d.limits.records) {
    d.Refuse(Refusal::TooComplex);
    return false;
  }
  if (d.records % kClockEvery == 0) return d.TimeOk();
  return true;
}

void Canvas::Refuse(Refusal why) {
  if (refusal_ == Refusal::None) refusal_ = why;
}

bool Canvas::Finish(Image::LwPixels& px) {
  Impl& d = *impl_;
  if (!d.Live()) return false;
  d.finished = true;
  cairo_destroy(d.cr);
  d.cr = nullptr;
  cairo_surface_flush(d.surface);
  cairo_surface_finish(d.surface);
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  px = Image::LwPixels();
  px.width = d.width;
  px.height = d.height;
  px.format = PixelFormat32bppPARGB;
  px.stride = d.stride;
  px.own = std::move(d.rows);
  px.scan0 = px.own.data();
  return true;
}

// --- Coordinate spaces ----------------------------------------------------------------------------

void Canvas::SetDeviceResolution(double dpiX, double dpiY) {
  Impl& d = *impl_;
  if (!(dpiX > 0 && dpiY > 0 && std::isfinite(dpiX) && std::isfinite(dpiY))) return;
  d.dpiX = dpiX;
  d.dpiY = dpiY;
  d.SetFixedExtents();
  d.UpdateMatrix();
}

void Canvas::SetDeviceTransform(const XForm& x) {
  Impl& d = *impl_;
  const double det = x.m11 * x.m22 - x.m12 * x.m21;
  if (!std::isfinite(det) || det == 0 || !std::isfinite(x.dx) || !std::isfinite(x.dy)) return;
  d.device = x;
  d.UpdateMatrix();
}

void Canvas::SetMapMode(int mode) {
  Impl& d = *impl_;
  if (mode < gdi::MM_TEXT || mode > gdi::MM_ANISOTROPIC) return;
  d.st.mapMode = mode;
  if (mode == gdi::MM_TEXT) {
    d.st.wex = d.st.wey = d.st.vex = d.st.vey = 1;
  } else {
    d.SetFixedExtents();
  }
  d.UpdateMatrix();
}

namespace {
inline bool Ok2(double a, double b) { return std::isfinite(a) && std::isfinite(b); }
}  // namespace

void Canvas::SetWindowOrg(double x, double y) {
  if (!Ok2(x, y)) return;
  impl_->st.wox = x;
  impl_->st.woy = y;
  impl_->UpdateMatrix();
}

void Canvas::SetWindowExt(double cx, double cy) {
  Impl& d = *impl_;
  if (!Ok2(cx, cy) || cx == 0 || cy == 0) return;
  if (d.st.mapMode != gdi::MM_ISOTROPIC && d.st.mapMode != gdi::MM_ANISOTROPIC) return;
  d.st.wex = cx;
  d.st.wey = cy;
  d.UpdateMatrix();
}
void Canvas::SetViewportOrg(double x, double y) {
  if (!Ok2(x, y)) return;
  impl_->st.vox = x;
  impl_->st.voy = y;
  impl_->UpdateMatrix();
}
void Canvas::SetViewportExt(double cx, double cy) {
  Impl& d = *impl_;
  if (!Ok2(cx, cy) || cx == 0 || cy == 0) return;
  if (d.st.mapMode != gdi::MM_ISOTROPIC && d.st.mapMode != gdi::MM_ANISOTROPIC) return;
  d.st.vex = cx;
  d.st.vey = cy;
  d.UpdateMatrix();
}
void Canvas::OffsetWindowOrg(double dx, double dy) {
  if (!Ok2(dx, dy)) return;
  SetWindowOrg(impl_->st.wox + dx, impl_->st.woy + dy);
}
void Canvas::OffsetViewportOrg(double dx, double dy) {
  if (!Ok2(dx, dy)) return;
  SetViewportOrg(impl_->st.vox + dx, impl_->st.voy + dy);
}
void Canvas::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
  if (xDen == 0 || yDen == 0) return;
  SetWindowExt(impl_->st.wex * xNum / xDen, impl_->st.wey * yNum / yDen);
}
void Canvas::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
  if (xDen == 0 || yDen == 0) return;
  SetViewportExt(impl_->st.vex * xNum / xDen, impl_->st.vey * yNum / yDen);
}

namespace {
bool ValidXForm(const XForm& x) {
  const double det = x.m11 * x.m22 - x.m12 * x.m21;
  return std::isfinite(det) && det != 0 && std::isfinite(x.dx) && std::isfinite(x.dy);
}
// a then b.
XForm Multiply(const XForm& a, const XForm& b) {
  XForm r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}
}  // namespace

void Canvas::SetWorldTransform(const XForm& x) {
  if (!ValidXForm(x)) return;
  impl_->st.world = x;
  impl_->UpdateMatrix();
}

void Canvas::ModifyWorldTransform(const XForm& x, int mode) {
  Impl& d = *impl_;
  XForm r;
  switch (mode) {
    case gdi::MWT_IDENTITY: r = XForm(); break;
    case gdi::MWT_LEFTMULTIPLY: r = Multiply(x, d.st.world); break;
    case gdi::MWT_RIGHTMULTIPLY: r = Multiply(d.st.world, x); break;
    case gdi::MWT_SET: r = x; break;
    default: return;
  }
  if (!ValidXForm(r)) return;
  d.st.world = r;
  d.UpdateMatrix();
}

PointD Canvas::ToDevice(PointD p) const { return impl_->Dev(p); }

// --- State --------------------------------------------------------------------------------------------

void Canvas::SaveDC() {
  Impl& d = *impl_;
  if (!d.Live()) return;
  if (d.saved.size() >= kMaxSaved) {
    ++d.ignoredSaves;
    return;
  }
  d.saved.push_back(d.st);
}

void Canvas::RestoreDC(int n) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  const uint64_t depth = d.saved.size() + d.ignoredSaves;
  uint64_t target;
  if (n < 0) {
    const uint64_t back = uint64_t(-int64_t(n));
    if (back > depth) return;
    target = depth - back;
  } else if (n > 0) {
    if (uint64_t(n) > depth) return;
    target = uint64_t(n) - 1;
  } else {
    return;
  }
  uint64_t cur = depth;
  while (cur > target && d.ignoredSaves > 0) {
    --d.ignoredSaves;
    --cur;
  }
  if (cur == target) return;
  // Back to the state saved at level `target`; the clip is set again only when it differs (a saved state shares the
  // rectangles, paths and masks of the clip it saved).
  auto same = [](const Clip& a, const Clip& b) {
    return a.any == b.any && a.region == b.region && a.paths == b.paths && a.mask == b.mask;
  };
  const State& back = d.saved[size_t(target)];
  const bool clipChanged = !same(d.st.clip, back.clip) || !same(d.st.meta, back.meta);
  d.st = std::move(d.saved[size_t(target)]);
  d.saved.resize(size_t(target));
  if (clipChanged) d.clipDirty = true;
  d.UpdateMatrix();
}

void Canvas::SelectPen(const LogPen& pen) { impl_->st.pen = pen; }
void Canvas::SelectBrush(const LogBrush& brush) { impl_->st.brush = brush; }
void Canvas::SelectFont(const LogFont& font) { impl_->st.font = font; }
void Canvas::SetTextColor(uint32_t colorref) { impl_->st.textColor = colorref & 0xFFFFFF; }
void Canvas::SetBkColor(uint32_t colorref) { impl_->st.bkColor = colorref & 0xFFFFFF; }
void Canvas::SetBkMode(int mode) {
  if (mode == gdi::TRANSPARENT || mode == gdi::OPAQUE) impl_->st.bkMode = mode;
}
void Canvas::SetTextAlign(uint32_t align) { impl_->st.textAlign = align; }
void Canvas::SetPolyFillMode(int mode) {
  if (mode == gdi::ALTERNATE || mode == gdi::WINDING) impl_->st.fillMode = mode;
}
void Canvas::SetROP2(int rop2) {
  if (rop2 >= 1 && rop2 <= 16) impl_->st.rop2 = rop2;
}
void Canvas::SetStretchBltMode(int mode) {
  if (mode >= 1 && mode <= 4) impl_->st.stretchMode = mode;
}
void Canvas::SetMiterLimit(double limit) {
  if (std::isfinite(limit) && limit >= 1) impl_->st.miterLimit = limit;
}
void Canvas::SetArcDirection(int direction) {
  if (direction == gdi::AD_COUNTERCLOCKWISE || direction == gdi::AD_CLOCKWISE) impl_->st.arcDirection = direction;
}
void Canvas::SetTextCharacterExtra(double extra) {
  if (std::isfinite(extra)) impl_->st.charExtra = std::clamp(extra, -kMaxCoord, kMaxCoord);
}
void Canvas::SetTextJustification(double extra, int breaks) {
  if (!std::isfinite(extra)) return;
  impl_->st.justExtra = std::clamp(extra, -kMaxCoord, kMaxCoord);
  impl_->st.justBreaks = std::max(0, breaks);
}

// --- Lines and shapes ---------------------------------------------------------------------------------

void Canvas::MoveTo(PointD p) {
  Impl& d = *impl_;
  if (!d.Live() || !Finite(p)) return;
  d.st.cp = p;
  if (d.inPath) d.bracket.MoveTo(d.Dev(p));
}

void Canvas::LineTo(PointD p) {
  Impl& d = *impl_;
  if (!d.Live() || !Finite(p)) return;
  if (d.inPath) {
    if (!d.bracket.open) d.bracket.MoveTo(d.Dev(d.st.cp));
    d.bracket.LineTo(d.Dev(p));
  } else {
    DevPath path;
    path.MoveTo(d.Dev(d.st.cp));
    path.LineTo(d.Dev(p));
    d.Shape(path, false, true);
  }
  d.st.cp = p;
}

PointD Canvas::CurrentPosition() const { return impl_->st.cp; }

void Canvas::Polyline(const PointD* pts, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || n < 2) return;
  const Impl::Hold hold(d, (uint64_t(n) + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath path;
  path.ops.reserve(n + 1);
  path.MoveTo(d.Dev(pts[0]));
  for (size_t i = 1; i < n; ++i) {
    if (!d.Tick(1)) return;
    path.LineTo(d.Dev(pts[i]));
  }
  if (d.inPath) path.open = true;
  d.Shape(path, false, true);
}

void Canvas::PolylineTo(const PointD* pts, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || n == 0) return;
  const Impl::Hold hold(d, (uint64_t(n) + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath path;
  if (d.inPath && d.bracket.open) {
    path.open = true;
  } else {
    path.MoveTo(d.Dev(d.st.cp));
  }
  for (size_t i = 0; i < n; ++i) {
    if (!d.Tick(1)) return;
    path.LineTo(d.Dev(pts[i]));
  }
  if (path.bad) return;
  d.Shape(path, false, true);
  d.st.cp = pts[n - 1];
}

void Canvas::PolyBezier(const PointD* pts, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || n < 4) return;
  const Impl::Hold hold(d, (uint64_t(n) / 3 + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  n = 1 + (n - 1) / 3 * 3;
  DevPath path;
  path.ops.reserve(n + 1);
  path.MoveTo(d.Dev(pts[0]));
  for (size_t i = 1; i + 2 < n; i += 3) {
    if (!d.Tick(3)) return;
    path.CurveTo(d.Dev(pts[i]), d.Dev(pts[i + 1]), d.Dev(pts[i + 2]));
  }
  d.Shape(path, false, true);
}

void Canvas::PolyBezierTo(const PointD* pts, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || n < 3) return;
  const Impl::Hold hold(d, (uint64_t(n) / 3 + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  n = n / 3 * 3;
  DevPath path;
  if (d.inPath && d.bracket.open)
    path.open = true;
  else
    path.MoveTo(d.Dev(d.st.cp));
  for (size_t i = 0; i + 2 < n; i += 3) {
    if (!d.Tick(3)) return;
    path.CurveTo(d.Dev(pts[i]), d.Dev(pts[i + 1]), d.Dev(pts[i + 2]));
  }
  if (path.bad) return;
  d.Shape(path, false, true);
  d.st.cp = pts[n - 1];
}

void Canvas::PolyDraw(const PointD* pts, const uint8_t* types, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || !types || n == 0) return;
  const Impl::Hold hold(d, (2 * uint64_t(n) + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  // The whole call is checked first: Bezier points come in threes.
  for (size_t i = 0; i < n; ++i) {
    const uint8_t t = types[i] & ~1;
    if (t == 4) {
      if (i + 2 >= n || (types[i + 1] & ~1) != 4 || (types[i + 2] & ~1) != 4) return;
      i += 2;
    } else if (t != 6 && t != 2) {
      return;
    }
  }
  DevPath path;
  PointD cp = d.st.cp;
  if (d.inPath && d.bracket.open)
    path.open = true;
  else
    path.MoveTo(d.Dev(cp));
  for (size_t i = 0; i < n; ++i) {
    if (!d.Tick(1)) return;
    const uint8_t t = types[i] & ~1;
    bool close = types[i] & 1;
    if (t == 6) {
      path.MoveTo(d.Dev(pts[i]));
      cp = pts[i];
    } else if (t == 2) {
      path.LineTo(d.Dev(pts[i]));
      cp = pts[i];
    } else {
      path.CurveTo(d.Dev(pts[i]), d.Dev(pts[i + 1]), d.Dev(pts[i + 2]));
      cp = pts[i + 2];
      i += 2;
      close = types[i] & 1;
    }
    if (close) path.Close();
  }
  if (path.bad) return;
  d.Shape(path, false, true);
  d.st.cp = cp;
}

void Canvas::Polygon(const PointD* pts, size_t n) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || n < 2) return;
  const Impl::Hold hold(d, (uint64_t(n) + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath path;
  path.ops.reserve(n + 1);
  path.MoveTo(d.Dev(pts[0]));
  for (size_t i = 1; i < n; ++i) {
    if (!d.Tick(1)) return;
    path.LineTo(d.Dev(pts[i]));
  }
  path.Close();
  d.Shape(path, true, true);
}

namespace {

// The figures of a polypolygon or polypolyline (counts[k] points each, one after the other) as
// one device path: closed figures for polygons, open ones for lines. False when the budget ran
// out on the way.
template <typename Impl, typename DevPath>
bool FiguresPath(Impl& d, const PointD* pts, const uint32_t* counts, size_t figures, bool closed, DevPath& path) {
  size_t at = 0;
  for (size_t k = 0; k < figures; ++k) {
    const size_t c = counts[k];
    if (c >= 2) {
      path.MoveTo(d.Dev(pts[at]));
      for (size_t i = 1; i < c; ++i) {
        if (!d.Tick(1)) return false;
        path.LineTo(d.Dev(pts[at + i]));
      }
      if (closed)
        path.Close();
      else
        path.open = false;
    }
    at += c;
  }
  return true;
}

}  // namespace

void Canvas::PolyPolygon(const PointD* pts, const uint32_t* counts, size_t polygons) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || !counts) return;
  uint64_t total = 0;
  for (size_t k = 0; k < polygons; ++k) total += uint64_t(counts[k]) + 1;
  const Impl::Hold hold(d, (total + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath path;
  path.ops.reserve(size_t(total));
  if (FiguresPath(d, pts, counts, polygons, true, path)) d.Shape(path, true, true);
}

void Canvas::PolyPolyline(const PointD* pts, const uint32_t* counts, size_t lines) {
  Impl& d = *impl_;
  if (!d.Live() || !pts || !counts) return;
  uint64_t total = 0;
  for (size_t k = 0; k < lines; ++k) total += uint64_t(counts[k]) + 1;
  const Impl::Hold hold(d, (total + 2) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath path;
  path.ops.reserve(size_t(total));
  if (FiguresPath(d, pts, counts, lines, false, path)) d.Shape(path, false, true);
}

void Canvas::Rectangle(const RectD& r) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  DevPath path;
  d.BoxPath(path, d.Frame(d.Inside(r)));
  d.Shape(path, true, true);
}

void Canvas::RoundRect(const RectD& box, double cornerWidth, double cornerHeight) {
  Impl& d = *impl_;
  if (!d.Live() || !Ok2(cornerWidth, cornerHeight)) return;
  const Impl::BoxFrame f = d.Frame(d.Inside(box));
  const RectD r = f.box;
  if (f.device) {
    cornerWidth *= std::fabs(d.m.xx);
    cornerHeight *= std::fabs(d.m.yy);
  }
  const double rw = std::min(std::fabs(cornerWidth), r.right - r.left) / 2;
  const double rh = std::min(std::fabs(cornerHeight), r.bottom - r.top) / 2;
  DevPath path;
  if (!(rw > 0) || !(rh > 0)) {
    d.BoxPath(path, f);
  } else {
    path.MoveTo(Impl::Map(f.tm, {r.right - rw, r.top}));
    d.AddArc(path, f.tm, r.right - rw, r.top + rh, rw, rh, -kPi / 2, kPi / 2, true);
    d.AddArc(path, f.tm, r.right - rw, r.bottom - rh, rw, rh, 0, kPi / 2, true);
    d.AddArc(path, f.tm, r.left + rw, r.bottom - rh, rw, rh, kPi / 2, kPi / 2, true);
    d.AddArc(path, f.tm, r.left + rw, r.top + rh, rw, rh, kPi, kPi / 2, true);
    path.Close();
  }
  d.Shape(path, true, true);
}

void Canvas::Ellipse(const RectD& r) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  const Impl::BoxFrame f = d.Frame(d.Inside(r));
  if (!(f.box.right > f.box.left) || !(f.box.bottom > f.box.top)) return;
  DevPath path;
  d.EllipsePath(path, f);
  d.Shape(path, true, true);
}

void Canvas::Arc(const RectD& r, PointD start, PointD end) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  double cx, cy, rx, ry, t0, s;
  const Impl::BoxFrame f = d.Frame(r);
  if (!d.ArcParams(f, start, end, &cx, &cy, &rx, &ry, &t0, &s)) return;
  DevPath path;
  d.AddArc(path, f.tm, cx, cy, rx, ry, t0, s, false);
  if (d.inPath) path.open = true;
  d.Shape(path, false, true);
}

void Canvas::ArcTo(const RectD& r, PointD start, PointD end) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  double cx, cy, rx, ry, t0, s;
  const Impl::BoxFrame f = d.Frame(r);
  if (!d.ArcParams(f, start, end, &cx, &cy, &rx, &ry, &t0, &s)) return;
  DevPath path;
  if (d.inPath && d.bracket.open)
    path.open = true;
  else
    path.MoveTo(d.Dev(d.st.cp));
  d.AddArc(path, f.tm, cx, cy, rx, ry, t0, s, true);
  if (path.bad) return;
  d.Shape(path, false, true);
  d.st.cp = d.FrameToLogical(f, {cx + rx * std::cos(t0 + s), cy + ry * std::sin(t0 + s)});
}

void Canvas::Chord(const RectD& r, PointD start, PointD end) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  double cx, cy, rx, ry, t0, s;
  const Impl::BoxFrame f = d.Frame(d.Inside(r));
  if (!d.ArcParams(f, start, end, &cx, &cy, &rx, &ry, &t0, &s)) return;
  DevPath path;
  d.AddArc(path, f.tm, cx, cy, rx, ry, t0, s, false);
  path.Close();
  d.Shape(path, true, true);
}

void Canvas::Pie(const RectD& r, PointD start, PointD end) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  double cx, cy, rx, ry, t0, s;
  const Impl::BoxFrame f = d.Frame(d.Inside(r));
  if (!d.ArcParams(f, start, end, &cx, &cy, &rx, &ry, &t0, &s)) return;
  DevPath path;
  path.MoveTo(Impl::Map(f.tm, {cx, cy}));
  d.AddArc(path, f.tm, cx, cy, rx, ry, t0, s, true);
  path.Close();
  d.Shape(path, true, true);
}

void Canvas::AngleArc(PointD centre, double radius, double startDegrees, double sweepDegrees) {
  Impl& d = *impl_;
  if (!d.Live() || !Finite(centre) || !std::isfinite(radius + startDegrees + sweepDegrees) || radius < 0) return;
  sweepDegrees = std::clamp(sweepDegrees, -4 * 360.0, 4 * 360.0);
  // Angles count counter-clockwise on the page; in a y-down logical space that is a negative parameter.
  const double sgn = d.Lin().Det() > 0 ? -1 : 1;
  const double t0 = sgn * std::fmod(startDegrees, 360.0) * kPi / 180, s = sgn * sweepDegrees * kPi / 180;
  DevPath path;
  if (d.inPath && d.bracket.open)
    path.open = true;
  else
    path.MoveTo(d.Dev(d.st.cp));
  if (radius > 0 && s != 0)
    d.AddArc(path, centre.x, centre.y, radius, radius, t0, s, true);
  else
    path.LineTo(d.Dev({centre.x + radius * std::cos(t0), centre.y + radius * std::sin(t0)}));
  if (path.bad) return;
  d.Shape(path, false, true);
  d.st.cp = {centre.x + radius * std::cos(t0 + s), centre.y + radius * std::sin(t0 + s)};
}

void Canvas::SetPixel(PointD p, uint32_t colorref) {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  const PointD q = d.Dev(p);
  if (!Finite(q)) return;
  const double x = std::floor(q.x + 0.5), y = std::floor(q.y + 0.5);
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
  d.Paint({x, y, x + 1, y + 1}, 1, [&](cairo_t* c) {
    cairo_save(c);
    SourceColor(c, colorref);
    cairo_rectangle(c, x, y, 1, 1);
    cairo_fill(c);
    cairo_restore(c);
  });
}

// --- Paths --------------------------------------------------------------------------------------------

void Canvas::BeginPath() {
  Impl& d = *impl_;
  if (!d.Live()) return;
  d.TakeBracket();
  d.inPath = true;
  d.widened = false;
}

void Canvas::EndPath() {
  Impl& d = *impl_;
  d.inPath = false;
}

void Canvas::AbortPath() {
  Impl& d = *impl_;
  d.TakeBracket();
  d.inPath = false;
  d.widened = false;
}

void Canvas::CloseFigure() {
  Impl& d = *impl_;
  if (d.inPath) d.bracket.Close();
}

void Canvas::FillPath() {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  d.bracket.Close();
  DevPath p = d.TakeBracket();
  if (d.widened) {
    d.Stroke(p, d.widenPen, d.widenMatrix, &d.st.brush);
  } else {
    d.Fill(p, d.st.brush, d.st.fillMode);
  }
  d.widened = false;
}

void Canvas::StrokePath() {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  DevPath p = d.TakeBracket();
  d.Stroke(p, d.st.pen, d.m);
  d.widened = false;
}

void Canvas::StrokeAndFillPath() {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  DevPath p = d.TakeBracket();
  if (d.widened) {
    d.Stroke(p, d.widenPen, d.widenMatrix, &d.st.brush);
  } else {
    DevPath closed = p;
    closed.Close();
    d.Fill(closed, d.st.brush, d.st.fillMode);
  }
  d.Stroke(p, d.st.pen, d.m);
  d.widened = false;
}

void Canvas::FlattenPath() {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  // Lines for each curve by its length, at most 64.
  const auto stepsOf = [](const PathOp& op, PointD last) {
    const double len = std::hypot(op.p[0].x - last.x, op.p[0].y - last.y) +
                       std::hypot(op.p[1].x - op.p[0].x, op.p[1].y - op.p[0].y) +
                       std::hypot(op.p[2].x - op.p[1].x, op.p[2].y - op.p[1].y);
    return int(std::clamp(std::sqrt(len) * 2, 2.0, 64.0));
  };
  // The flattened path's size is counted before it is built (a curve gives up to 64 lines).
  uint64_t total = 0;
  PointD last{};
  for (const PathOp& op : d.bracket.ops) {
    if (!d.Tick(1)) return;
    total += op.kind == PathOp::Curve ? uint64_t(stepsOf(op, last)) : 1;
    if (op.kind != PathOp::Close) last = op.kind == PathOp::Curve ? op.p[2] : op.p[0];
  }
  const Impl::Hold hold(d, (total + 1) * sizeof(PathOp));
  if (!hold.ok) return;
  DevPath flat;
  flat.ops.reserve(size_t(total));
  last = PointD{};
  for (const PathOp& op : d.bracket.ops) {
    switch (op.kind) {
      case PathOp::Move:
        flat.MoveTo(op.p[0]);
        last = op.p[0];
        break;
      case PathOp::Line:
        flat.LineTo(op.p[0]);
        last = op.p[0];
        break;
      case PathOp::Close: flat.Close(); break;
      case PathOp::Curve: {
        const int steps = stepsOf(op, last);
        if (!d.Tick(steps)) return;
        for (int i = 1; i <= steps; ++i) {
          const double t = double(i) / steps, s = 1 - t;
          flat.LineTo(
              {s * s * s * last.x + 3 * s * s * t * op.p[0].x + 3 * s * t * t * op.p[1].x + t * t * t * op.p[2].x,
               s * s * s * last.y + 3 * s * s * t * op.p[0].y + 3 * s * t * t * op.p[1].y + t * t * t * op.p[2].y});
        }
        last = op.p[2];
        break;
      }
    }
  }
  flat.open = d.bracket.open;
  d.SetBracket(std::move(flat));
}

void Canvas::WidenPath() {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath || d.bracket.Empty()) return;
  if ((d.st.pen.style & gdi::PS_STYLE_MASK) == gdi::PS_NULL) return;
  // The widened path stands for the pen's stroke of the path: filling it strokes with the brush.
  d.widened = true;
  d.widenPen = d.st.pen;
  d.widenMatrix = d.m;
}

void Canvas::SelectClipPath(int mode) {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  if (mode < gdi::RGN_AND || mode > gdi::RGN_COPY) return;
  DevPath p = d.TakeBracket();
  if (p.bad || p.Empty()) return;
  p.Close();
  const cairo_fill_rule_t rule = d.st.fillMode == gdi::WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  if (d.widened) {
    const LogPen pen = d.widenPen;
    const cairo_matrix_t mat = d.widenMatrix;
    d.widened = false;
    d.Combine(d.st.clip, mode, nullptr, nullptr, [&](cairo_t* mc) {
      cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgba(mc, 0, 0, 0, 1);
      Emit(mc, p, 0.5);
      double dw;
      if (d.PenSetup(mc, pen, mat, 0, &dw)) cairo_stroke(mc);
      cairo_new_path(mc);
    });
    return;
  }
  d.CombinePath(d.st.clip, mode, p, rule);
}

// --- Regions --------------------------------------------------------------------------------------------

void Canvas::FillRegion(const std::vector<RectD>& rects, const LogBrush& brush) {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  const Impl::Hold hold(d, uint64_t(rects.size()) * (5 * sizeof(PathOp) + sizeof(cairo_rectangle_int_t)));
  if (!hold.ok) return;
  const auto dev = d.DeviceRects(rects, true);
  if (dev.empty() || !d.Live()) return;
  d.Fill(d.RectsPath(dev), brush, gdi::WINDING);
}

void Canvas::PaintRegion(const std::vector<RectD>& rects) { FillRegion(rects, impl_->st.brush); }

void Canvas::FrameRegion(const std::vector<RectD>& rects, const LogBrush& brush, double width, double height) {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath || !Ok2(width, height)) return;
  const Impl::Hold hold(d, uint64_t(rects.size()) * (5 * sizeof(PathOp) + sizeof(cairo_rectangle_int_t)));
  if (!hold.ok) return;
  const auto dev = d.DeviceRects(rects, true);
  if (dev.empty() || !d.Live()) return;
  const Linear lin = d.Lin();
  const int fw = int(std::clamp(std::round(std::fabs(width) * std::hypot(lin.a, lin.c)), 1.0, double(d.width)));
  const int fh = int(std::clamp(std::round(std::fabs(height) * std::hypot(lin.b, lin.d)), 1.0, double(d.height)));
  RegionPtr r = d.Kept(WrapRegion(cairo_region_create_rectangles(dev.data(), int(dev.size()))));
  RegionPtr inner = d.Kept(CopyRegion(r.get()));
  const int shifts[4][2] = {{fw, 0}, {-fw, 0}, {0, fh}, {0, -fh}};
  for (const auto& s : shifts) {
    if (!d.Tick(dev.size())) return;
    RegionPtr moved = d.Kept(CopyRegion(r.get()));
    cairo_region_translate(moved.get(), s[0], s[1]);
    cairo_region_intersect(inner.get(), moved.get());
  }
  cairo_region_subtract(r.get(), inner.get());
  std::vector<cairo_rectangle_int_t> frame(size_t(cairo_region_num_rectangles(r.get())));
  for (size_t i = 0; i < frame.size(); ++i) cairo_region_get_rectangle(r.get(), int(i), &frame[i]);
  if (!frame.empty()) d.Fill(d.RectsPath(frame), brush, gdi::WINDING);
}

void Canvas::InvertRegion(const std::vector<RectD>& rects) {
  Impl& d = *impl_;
  if (!d.Live() || d.inPath) return;
  const Impl::Hold hold(d, uint64_t(rects.size()) * (5 * sizeof(PathOp) + sizeof(cairo_rectangle_int_t)));
  if (!hold.ok) return;
  const auto dev = d.DeviceRects(rects, true);
  if (dev.empty() || !d.Live()) return;
  const DevPath p = d.RectsPath(dev);
  d.Paint(Bounds(p), p.ops.size(), [&](cairo_t* c) {
    cairo_save(c);
    SourceColor(c, 0xFFFFFF);
    cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    Emit(c, p, 0);
    cairo_fill(c);
    cairo_restore(c);
  });
}

// --- Clip ---------------------------------------------------------------------------------------------------

void Canvas::IntersectClipRect(const RectD& r) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  if (d.AxisAligned()) {
    const auto dev = d.DeviceRects({r}, true);
    d.CombineRects(d.st.clip, gdi::RGN_AND, dev);
  } else {
    DevPath p;
    d.RectPath(p, r);
    if (!p.bad) d.CombinePath(d.st.clip, gdi::RGN_AND, p, CAIRO_FILL_RULE_WINDING);
  }
}

void Canvas::ExcludeClipRect(const RectD& r) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  if (d.AxisAligned()) {
    const auto dev = d.DeviceRects({r}, true);
    if (dev.empty()) return;
    d.CombineRects(d.st.clip, gdi::RGN_DIFF, dev);
  } else {
    DevPath p;
    d.RectPath(p, r);
    if (!p.bad) d.CombinePath(d.st.clip, gdi::RGN_DIFF, p, CAIRO_FILL_RULE_WINDING);
  }
}

void Canvas::SelectClipRegion(const std::vector<RectD>& deviceRects, int mode) {
  Impl& d = *impl_;
  if (!d.Live()) return;
  if (mode < gdi::RGN_AND || mode > gdi::RGN_COPY) return;
  if (deviceRects.empty() && mode == gdi::RGN_COPY) {
    d.st.clip = Clip();
    d.clipDirty = true;
    return;
  }
  const Impl::Hold hold(d, uint64_t(deviceRects.size()) * 2 * sizeof(cairo_rectangle_int_t));
  if (!hold.ok) return;
  const auto dev = d.DeviceRects(deviceRects, false);
  if (!d.Live()) return;
  d.CombineRects(d.st.clip, mode, dev);
}

void Canvas::OffsetClipRegion(double dx, double dy) {
  Impl& d = *impl_;
  if (!d.Live() || !Ok2(dx, dy) || !d.st.clip.any) return;
  const PointD o = d.DevDelta({dx, dy});
  if (!Finite(o)) return;
  const double ox = std::round(std::clamp(o.x, -kMaxCoord, kMaxCoord));
  const double oy = std::round(std::clamp(o.y, -kMaxCoord, kMaxCoord));
  Clip& c = d.st.clip;
  if (c.region) {
    RegionPtr r = d.Kept(CopyRegion(c.region.get()));
    cairo_region_translate(r.get(), int(ox), int(oy));
    c.region = r;
  }
  for (auto& p : c.paths) {
    DevPath path = p->path;
    for (PathOp& op : path.ops)
      for (PointD& q : op.p) q = {ClampCoord(q.x + ox), ClampCoord(q.y + oy)};
    auto moved = d.MakeClipPath(path, p->rule);
    if (!moved) return;
    p = moved;
  }
  if (c.mask) {
    auto mask = d.NewMask();
    if (!mask) return;
    cairo_t* mc = cairo_create(mask.get());
    cairo_set_source_surface(mc, c.mask.get(), ox, oy);
    cairo_paint(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask.get());
    c.mask = mask;
  }
  d.clipDirty = true;
}

void Canvas::SetMetaRegion() {
  Impl& d = *impl_;
  if (!d.Live()) return;
  d.st.meta = d.Intersect(d.st.meta, d.st.clip);
  d.st.clip = Clip();
  d.clipDirty = true;
}

// --- Text and bitmaps ----------------------------------------------------------------------------------------

void Canvas::TextOut(PointD ref, const char16_t* text, size_t n, const double* dx, uint32_t options,
                     const RectD* rect) {
  impl_->Text(ref, text, n, dx, options, rect);
}

void Canvas::StretchDib(const RectD& dest, const RectD& src, const DibRef* dib, uint32_t rop) {
  impl_->StretchDib(dest, src, dib, rop);
}

char16_t FromCp1252(uint8_t b) {
  static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
}

int64_t DibHeight(const DibRef& dib) {
  if (!dib.info || dib.infoSize < 12) return 0;
  const uint32_t headerSize = lw::GetLE32(dib.info);
  if (headerSize == 12) return int64_t(lw::GetLE16(dib.info + 6));
  if (headerSize >= 16) return int64_t(int32_t(lw::GetLE32(dib.info + 8)));
  return 0;
}

bool Canvas::DecodeDib(const DibRef& dib, Image::LwPixels& out) { return impl_->DecodeDib(dib, out); }

std::shared_ptr<const Image::LwPixels> Canvas::MakePattern(const DibRef& dib) {
  Impl& d = *impl_;
  auto pattern = std::make_unique<Image::LwPixels>();
  if (!d.Live() || !d.DecodeDib(dib, *pattern)) return nullptr;
  const uint64_t bytes =
      uint64_t(std::abs(int64_t(pattern->stride))) * uint64_t(std::max(pattern->height, 0)) + sizeof(Image::LwPixels);
  // Patterns may take half the memory budget between them, and count against the whole of it.
  const uint64_t share = d.limits.memoryBytes / 2;
  if (bytes > share || *d.patternBytes > share - bytes || !d.Reserve(bytes)) {
    d.Refuse(Refusal::TooComplex);
    return nullptr;
  }
  d.Release(bytes);
  *d.patternBytes += bytes;
  return std::shared_ptr<const Image::LwPixels>(pattern.release(),
                                                [held = d.patternBytes, bytes](const Image::LwPixels* p) {
                                                  *held -= std::min(*held, bytes);
                                                  delete p;
                                                });
}

}  // namespace Gdiplus::lwmeta
