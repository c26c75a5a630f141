// Cutting path records to the clip regions in force.
#include "clip.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pagesieve {
namespace {

using Pt = ClipPoint;

Pt Lerp(Pt a, Pt b, double t) { return Pt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double Cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
bool Same(Pt a, Pt b) { return a.x == b.x && a.y == b.y; }

// A line (p[0] to p[3]) or a cubic curve (p[0], controls p[1], p[2], end p[3]).
struct Seg {
  bool curve = false;
  Pt p[4];
  Pt At(double t) const {
    if (!curve) return Lerp(p[0], p[3], t);
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return Pt{a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
  }
  // The direction at t (not of unit length; zero where the segment stands still).
  Pt Tangent(double t) const {
    if (!curve) return Pt{p[3].x - p[0].x, p[3].y - p[0].y};
    const double u = 1 - t;
    const double a = u * u, b = 2 * u * t, c = t * t;
    return Pt{a * (p[1].x - p[0].x) + b * (p[2].x - p[1].x) + c * (p[3].x - p[2].x),
              a * (p[1].y - p[0].y) + b * (p[2].y - p[1].y) + c * (p[3].y - p[2].y)};
  }
  // The part from t0 to t1.
  Seg Part(double t0, double t1) const {
    Seg s;
    s.curve = curve;
    if (!curve) {
      s.p[0] = t0 == 0 ? p[0] : At(t0);
      s.p[3] = t1 == 1 ? p[3] : At(t1);
      return s;
    }
    // Split at t1, keep the first half; then split that at t0 / t1.
    auto split = [](const Pt* q, double t, Pt* lo, Pt* hi) {
      Pt ab = Lerp(q[0], q[1], t), bc = Lerp(q[1], q[2], t), cd = Lerp(q[2], q[3], t);
      Pt abc = Lerp(ab, bc, t), bcd = Lerp(bc, cd, t), m = Lerp(abc, bcd, t);
      if (lo) *lo = q[0], lo[1] = ab, lo[2] = abc, lo[3] = m;
      if (hi) *hi = m, hi[1] = bcd, hi[2] = cd, hi[3] = q[3];
    };
    Pt a[4], b[4];
    if (t1 < 1) split(p, t1, a, nullptr);
    else std::copy(p, p + 4, a);
    if (t0 > 0 && t1 > 0) split(a, t0 / t1, nullptr, b);
    else std::copy(a, a + 4, b);
    if (t0 > 0) b[0] = At(t0);
    if (t1 < 1) b[3] = At(t1);
    std::copy(b, b + 4, s.p);
    return s;
  }
};

struct Sub {
  Pt start;
  std::vector<Seg> segs;
  bool closed = false;
  double offset = 0;  // length of the original sub-path before this one starts (for dashes)
};

double Length(const Seg& s) {
  if (!s.curve) return std::hypot(s.p[3].x - s.p[0].x, s.p[3].y - s.p[0].y);
  double len = 0;
  Pt prev = s.p[0];
  for (int i = 1; i <= 32; ++i) {
    const Pt q = s.At(i / 32.0);
    len += std::hypot(q.x - prev.x, q.y - prev.y);
    prev = q;
  }
  return len;
}

// The parameters in (0, 1) where f(seg(t)) = 0, f affine: f(P) = a x + b y + c.
void Roots(const Seg& s, double a, double b, double c, std::vector<double>* ts) {
  auto f = [&](Pt q) { return a * q.x + b * q.y + c; };
  if (!s.curve) {
    const double f0 = f(s.p[0]), f1 = f(s.p[3]);
    if ((f0 < 0 && f1 > 0) || (f0 > 0 && f1 < 0)) ts->push_back(f0 / (f0 - f1));
    return;
  }
  const double f0 = f(s.p[0]), f1 = f(s.p[1]), f2 = f(s.p[2]), f3 = f(s.p[3]);
  auto val = [&](double t) {
    const double u = 1 - t;
    return u * u * u * f0 + 3 * u * u * t * f1 + 3 * u * t * t * f2 + t * t * t * f3;
  };
  // Monotone stretches between the roots of the derivative, then bisection on each.
  double br[4] = {0, 0, 0, 1};
  int n = 1;
  const double d0 = f1 - f0, d1 = f2 - f1, d2 = f3 - f2;
  const double qa = d0 - 2 * d1 + d2, qb = 2 * (d1 - d0), qc = d0;
  auto add = [&](double t) {
    if (t > 0 && t < 1) br[n++] = t;
  };
  if (std::fabs(qa) < 1e-12 * (std::fabs(qb) + std::fabs(qc) + 1e-300)) {
    if (qb != 0) add(-qc / qb);
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc >= 0) {
      const double r = std::sqrt(disc);
      add((-qb - r) / (2 * qa));
      add((-qb + r) / (2 * qa));
    }
  }
  if (n == 3 && br[1] > br[2]) std::swap(br[1], br[2]);
  br[n++] = 1;
  for (int i = 0; i + 1 < n; ++i) {
    double lo = br[i], hi = br[i + 1];
    double vlo = val(lo), vhi = val(hi);
    if (!((vlo < 0 && vhi > 0) || (vlo > 0 && vhi < 0))) continue;
    for (int k = 0; k < 60 && hi - lo > 1e-12; ++k) {
      const double mid = (lo + hi) / 2, vm = val(mid);
      if ((vm < 0) == (vlo < 0)) lo = mid, vlo = vm;
      else hi = mid;
    }
    ts->push_back((lo + hi) / 2);
  }
}

// Cuts one sub-path to the parts where `inside(seg, t0, t1)` holds, splitting each segment at the
// parameters `cuts` gives. Sub-paths wholly inside come back as they were. With `area`, the
// parts of each sub-path are joined again by straight lines into one closed sub-path (right for
// a half-plane: the joins lie on its edge).
template <class CutsFn, class InsideFn>
bool CutSubs(std::vector<Sub>& subs, bool area, CutsFn&& cuts, InsideFn&& inside) {
  std::vector<Sub> out;
  bool any = false;
  std::vector<double> ts;
  for (Sub& sub : subs) {
    if (sub.segs.empty()) {
      Seg dot;
      dot.p[0] = dot.p[3] = sub.start;
      if (inside(dot)) out.push_back(std::move(sub));
      else any = true;
      continue;
    }
    struct Piece {
      std::vector<Seg> segs;
      double offset = 0;
    };
    std::vector<Piece> pieces;
    Piece cur;
    double run = sub.offset;
    bool cut = false, first_in = false, last_in = false;
    for (size_t i = 0; i < sub.segs.size(); ++i) {
      const Seg& s = sub.segs[i];
      ts.clear();
      cuts(s, &ts);
      std::sort(ts.begin(), ts.end());
      ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
      double t0 = 0;
      for (size_t k = 0; k <= ts.size(); ++k) {
        const double t1 = k < ts.size() ? ts[k] : 1.0;
        if (t1 - t0 <= 0) continue;
        Seg part = (t0 == 0 && t1 == 1) ? s : s.Part(t0, t1);
        const bool in = inside(part);
        if (i == 0 && t0 == 0) first_in = in;
        if (i + 1 == sub.segs.size() && t1 == 1) last_in = in;
        if (in) {
          if (cur.segs.empty()) cur.offset = run;
          cur.segs.push_back(part);
        } else {
          cut = true;
          if (!cur.segs.empty()) pieces.push_back(std::move(cur));
          cur = Piece{};
        }
        if (!area) run += Length(part);
        t0 = t1;
      }
    }
    if (!cut) {
      out.push_back(std::move(sub));
      continue;
    }
    any = true;
    if (!cur.segs.empty()) pieces.push_back(std::move(cur));
    if (pieces.empty()) continue;
    // A closed sub-path inside at its start and its end runs on through its start.
    if (sub.closed && first_in && last_in && pieces.size() > 1) {
      pieces.back().segs.insert(pieces.back().segs.end(), pieces.front().segs.begin(), pieces.front().segs.end());
      pieces.erase(pieces.begin());
    }
    if (area) {
      Sub s;
      s.start = pieces.front().segs.front().p[0];
      s.closed = true;
      Pt pen = s.start;
      for (auto& piece : pieces) {
        if (!Same(pen, piece.segs.front().p[0])) {
          Seg join;
          join.p[0] = pen;
          join.p[3] = piece.segs.front().p[0];
          s.segs.push_back(join);
        }
        s.segs.insert(s.segs.end(), piece.segs.begin(), piece.segs.end());
        pen = piece.segs.back().p[3];
      }
      if (!Same(pen, s.start)) {
        Seg join;
        join.p[0] = pen;
        join.p[3] = s.start;
        s.segs.push_back(join);
      }
      out.push_back(std::move(s));
    } else {
      for (auto& piece : pieces) {
        Sub s;
        s.start = piece.segs.front().p[0];
        s.segs = std::move(piece.segs);
        s.offset = piece.offset;
        out.push_back(std::move(s));
      }
    }
  }
  subs = std::move(out);
  return any;
}

// Whether a point lies in the region filled by `rings` under the rule.
bool InRings(const std::vector<std::vector<Pt>>& rings, bool even_odd, Pt p) {
  int winding = 0, crossings = 0;
  for (const auto& ring : rings) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      const Pt a = ring[i], b = ring[(i + 1) % n];
      if (a.y <= p.y) {
        if (b.y > p.y && Cross(a, b, p) > 0) ++winding, ++crossings;
      } else if (b.y <= p.y && Cross(a, b, p) < 0) {
        --winding, ++crossings;
      }
    }
  }
  return even_odd ? (crossings & 1) != 0 : winding != 0;
}

std::vector<Pt> ConvexHull(std::vector<Pt> pts) {
  std::sort(pts.begin(), pts.end(), [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  pts.erase(std::unique(pts.begin(), pts.end(), Same), pts.end());
  if (pts.size() < 3) return pts;
  std::vector<Pt> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k - 1);
  return h;
}

// Cuts to a convex polygon, one edge's half-plane after the other. What lies within `tol` of an
// edge on its outer side counts as inside.
bool CutConvex(std::vector<Sub>& subs, const std::vector<Pt>& poly, bool area, double tol) {
  if (poly.size() < 3) {
    const bool any = !subs.empty();
    subs.clear();
    return any;
  }
  double sarea = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    sarea += a.x * b.y - b.x * a.y;
  }
  const double sign = sarea >= 0 ? 1 : -1;
  bool any = false;
  for (size_t i = 0; i < poly.size() && !subs.empty(); ++i) {
    const Pt q0 = poly[i], q1 = poly[(i + 1) % poly.size()];
    if (Same(q0, q1)) continue;
    // Inside: left of the edge for a counter-clockwise polygon.
    const double a = -(q1.y - q0.y) * sign, b = (q1.x - q0.x) * sign, c = -(a * q0.x + b * q0.y);
    const double scale = std::hypot(a, b);
    any |= CutSubs(
        subs, area, [&](const Seg& s, std::vector<double>* ts) { Roots(s, a, b, c, ts); },
        [&](const Seg& s) {
          const Pt m = s.At(0.5);
          return (a * m.x + b * m.y + c) >= -tol * scale;
        });
  }
  return any;
}

// The distance from p to the segment from a to b.
double DistanceToEdge(Pt p, Pt a, Pt b) {
  const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
  const double u = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + ex * u), p.y - (a.y + ey * u));
}

// Whether p lies within `tol` of an edge of the rings.
bool OnRings(const std::vector<std::vector<Pt>>& rings, Pt p, double tol) {
  for (const auto& ring : rings)
    for (size_t i = 0; i < ring.size(); ++i)
      if (DistanceToEdge(p, ring[i], ring[(i + 1) % ring.size()]) <= tol) return true;
  return false;
}

// Whether the segment from p to q reaches into the region: an end inside, or an edge crossed.
bool SegmentMeetsRings(const std::vector<std::vector<Pt>>& rings, bool even_odd, Pt p, Pt q) {
  if (InRings(rings, even_odd, p) || InRings(rings, even_odd, q)) return true;
  for (const auto& ring : rings)
    for (size_t i = 0; i < ring.size(); ++i) {
      const Pt a = ring[i], b = ring[(i + 1) % ring.size()];
      const double d1 = Cross(a, b, p), d2 = Cross(a, b, q), d3 = Cross(p, q, a), d4 = Cross(p, q, b);
      if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) return true;
    }
  return false;
}

// Whether a stroke's band at `t` along `s` reaches into the region: the point inside or within
// `tol` of an edge, or the band's cross-section there (`half` to either side, at right angles to
// the line) reaching in. A dot (no direction) reaches `half` every way.
bool BandMeets(const Seg& s, double t, const std::vector<std::vector<Pt>>& rings, bool even_odd, double tol,
               double half) {
  const Pt m = s.At(t);
  if (InRings(rings, even_odd, m) || OnRings(rings, m, tol)) return true;
  if (!(half > tol)) return false;
  const Pt d = s.Tangent(t);
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0) || !std::isfinite(len)) return OnRings(rings, m, half);
  const Pt n{-d.y / len * half, d.x / len * half};
  return SegmentMeetsRings(rings, even_odd, Pt{m.x - n.x, m.y - n.y}, Pt{m.x + n.x, m.y + n.y});
}

// A stroked piece counts as inside where its band at its middle reaches into the region.
bool StrokeInside(const Seg& s, const std::vector<std::vector<Pt>>& rings, bool even_odd, double tol, double half) {
  return BandMeets(s, 0.5, rings, even_odd, tol, half);
}

// What finding where curves' bands start and stop reaching into a region may cost one path, in
// looks at the region's edges: past it the curves are cut where they cross the edges and where
// they come as far from them as their band reaches, a hostile file costing no more than that.
constexpr double kMaxBandWork = 3.2e7;

// Adds to the cuts `ts` of a curve the places between them where `meets(t)` (its band at t
// reaching into the region) changes: looked for near each stretch's ends and middle, then found
// by halving. Each look costs `cost` of `budget`; none is made once it is spent.
template <class MeetsFn>
void RefineCurveCuts(std::vector<double>* ts, double cost, double* budget, MeetsFn&& meets) {
  auto afford = [&] {
    if (*budget < cost) return false;
    *budget -= cost;
    return true;
  };
  std::vector<double> at = *ts;
  at.push_back(0);
  at.push_back(1);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    const double a = at[i], b = at[i + 1];
    if (!(b - a > 1e-9)) continue;
    const double probe[3] = {a + (b - a) * 0.02, a + (b - a) * 0.5, a + (b - a) * 0.98};
    if (!afford() || !afford() || !afford()) return;
    const bool in[3] = {meets(probe[0]), meets(probe[1]), meets(probe[2])};
    for (int k = 0; k < 2; ++k) {
      if (in[k] == in[k + 1]) continue;
      double lo = probe[k], hi = probe[k + 1];
      for (int n = 0; n < 24 && hi - lo > 1e-9 && afford(); ++n) {
        const double mid = (lo + hi) / 2;
        (meets(mid) == in[k] ? lo : hi) = mid;
      }
      ts->push_back((lo + hi) / 2);
    }
  }
}

// Where `s` crosses the edge q0-q1 moved `shift` across itself (to its left for a positive shift;
// a shift of 0 is the edge itself), up to `slack` beyond the edge's ends.
void EdgeCrossings(const Seg& s, Pt q0, Pt q1, double shift, double slack, std::vector<double>* ts) {
  const double ex = q1.x - q0.x, ey = q1.y - q0.y, len2 = ex * ex + ey * ey;
  if (!(len2 > 0)) return;
  const double len = std::sqrt(len2);
  std::vector<double> cand;
  Roots(s, -ey, ex, ey * q0.x - ex * q0.y - shift * len, &cand);
  const double lo = -1e-9 - slack / len, hi = 1 + 1e-9 + slack / len;
  for (double t : cand) {
    const Pt p = s.At(t);
    const double u = ((p.x - q0.x) * ex + (p.y - q0.y) * ey) / len2;
    if (u >= lo && u <= hi) ts->push_back(t);
  }
}

// Of the straight line s, the stretch (as parameters along it, unbounded) over which the cross-
// section of its band, `half` to either side, meets the convex polygon: the polygon cut to the band
// and laid along the line. False when the band misses the polygon.
bool BandSpan(const Seg& s, const std::vector<Pt>& poly, double half, double* lo, double* hi) {
  const double dx = s.p[3].x - s.p[0].x, dy = s.p[3].y - s.p[0].y, len2 = dx * dx + dy * dy;
  const double len = std::sqrt(len2);
  if (!(len2 > 0) || !std::isfinite(len2)) return false;
  // Across the line: (q - p0) . n, n its unit normal; along it: (q - p0) . d / |d|^2.
  auto across = [&](Pt q) { return ((q.x - s.p[0].x) * -dy + (q.y - s.p[0].y) * dx) / len; };
  std::vector<Pt> cut = poly, next;
  for (double side : {-1.0, 1.0}) {  // keep across * side <= half
    next.clear();
    for (size_t i = 0; i < cut.size(); ++i) {
      const Pt a = cut[i], b = cut[(i + 1) % cut.size()];
      const double fa = across(a) * side - half, fb = across(b) * side - half;
      if (fa <= 0) next.push_back(a);
      if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) next.push_back(Lerp(a, b, fa / (fa - fb)));
    }
    cut.swap(next);
    if (cut.empty()) return false;
  }
  *lo = HUGE_VAL;
  *hi = -HUGE_VAL;
  for (Pt q : cut) {
    const double t = ((q.x - s.p[0].x) * dx + (q.y - s.p[0].y) * dy) / len2;
    *lo = std::min(*lo, t);
    *hi = std::max(*hi, t);
  }
  return *lo <= *hi;
}

// The inner sides of a convex polygon's edges: a x + b y + c >= 0 inside, (a, b) of unit length.
struct HalfPlane {
  double a, b, c;
};

// Whether the band of `s` at `t` (`half` to either side, at right angles to the line) reaches into
// the polygon whose edges are moved `tol` outwards: its cross-section cut to each side in turn.
// A dot (no direction) reaches `half` every way.
bool ConvexBandMeets(const Seg& s, double t, const std::vector<HalfPlane>& planes, double tol, double half) {
  const Pt m = s.At(t);
  const Pt d = s.Tangent(t);
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0) || !std::isfinite(len)) {
    for (const HalfPlane& h : planes)
      if (h.a * m.x + h.b * m.y + h.c < -std::max(tol, half)) return false;
    return true;
  }
  const Pt n{-d.y / len * half, d.x / len * half};
  double lo = -1, hi = 1;  // along the cross-section m + s n
  for (const HalfPlane& h : planes) {
    const double f = h.a * m.x + h.b * m.y + h.c + tol, df = h.a * n.x + h.b * n.y;
    if (df == 0) {
      if (f < 0) return false;
      continue;
    }
    const double at = -f / df;
    if (df > 0) lo = std::max(lo, at);
    else hi = std::min(hi, at);
    if (lo > hi) return false;
  }
  return true;
}

// Cuts stroked lines to a convex polygon, keeping the pieces whose band (`half` to either side, at
// least `tol`) at their middle reaches into it (its edges moved `tol` outwards). A straight line is
// split where its band starts and stops meeting the polygon; a curve where it crosses an edge,
// where it comes as far outside one as its band reaches, and between those where its band starts
// or stops reaching in.
bool CutStrokesConvex(std::vector<Sub>& subs, const std::vector<Pt>& poly, double tol, double half) {
  if (poly.size() < 3) {
    const bool any = !subs.empty();
    subs.clear();
    return any;
  }
  double sarea = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    sarea += a.x * b.y - b.x * a.y;
  }
  const double sign = sarea >= 0 ? 1 : -1;
  std::vector<HalfPlane> planes;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt q0 = poly[i], q1 = poly[(i + 1) % poly.size()];
    const double a = -(q1.y - q0.y) * sign, b = (q1.x - q0.x) * sign, len = std::hypot(a, b);
    if (!(len > 0)) continue;
    planes.push_back(HalfPlane{a / len, b / len, -(a * q0.x + b * q0.y) / len});
  }
  const double outward = -sign;  // the shift that moves an edge out of the polygon
  const double band = std::max(half, tol);
  double budget = kMaxBandWork;
  return CutSubs(
      subs, false,
      [&](const Seg& s, std::vector<double>* ts) {
        if (!s.curve) {
          double lo, hi;
          if (!BandSpan(s, poly, band, &lo, &hi)) return;
          for (double t : {lo, hi})
            if (t > 0 && t < 1) ts->push_back(t);
          return;
        }
        for (size_t i = 0; i < poly.size(); ++i) {
          const Pt q0 = poly[i], q1 = poly[(i + 1) % poly.size()];
          EdgeCrossings(s, q0, q1, 0, 0, ts);
          if (half > tol) EdgeCrossings(s, q0, q1, outward * half, half, ts);
        }
        if (half > tol)
          RefineCurveCuts(ts, static_cast<double>(planes.size()), &budget,
                          [&](double t) { return ConvexBandMeets(s, t, planes, tol, band); });
      },
      [&](const Seg& s) { return ConvexBandMeets(s, 0.5, planes, tol, band); });
}

// What judging the pieces of stroked lines under a region that is not convex may cost one path:
// pieces times the region's edges. Past it the path is cut to the region's bounds.
constexpr double kMaxLineWork = 6.4e7;

// Cuts stroked lines to any region, keeping the pieces `StrokeInside` keeps: split where they
// cross its edges; a straight line also where either side of its band (`half` to either side)
// crosses an edge and where its cross-section passes a corner of the region, a curve where it
// comes within its half width of an edge and between those where its band starts or stops
// reaching in. False, `subs` untouched, when the pieces to judge would cost more than
// kMaxLineWork; else `*any` tells whether anything was cut.
bool CutLines(std::vector<Sub>& subs, const std::vector<std::vector<Pt>>& rings, bool even_odd, double tol,
              double half, bool* any) {
  double edges = 0, budget = kMaxBandWork;
  for (const auto& ring : rings) edges += static_cast<double>(ring.size());
  auto split = [&](const Seg& s, std::vector<double>* ts) {
    const Pt d = s.Tangent(0.5);
    const double dlen2 = d.x * d.x + d.y * d.y;
    const bool band = half > tol && dlen2 > 0 && std::isfinite(dlen2);
    for (const auto& ring : rings)
      for (size_t i = 0; i < ring.size(); ++i) {
        const Pt q0 = ring[i], q1 = ring[(i + 1) % ring.size()];
        EdgeCrossings(s, q0, q1, 0, 0, ts);
        if (!band) continue;
        if (s.curve) {
          for (double side : {-1.0, 1.0}) EdgeCrossings(s, q0, q1, side * half, half, ts);
          continue;
        }
        // Each side of the band: the line moved half its width across itself.
        const double k = half / std::sqrt(dlen2);
        for (double side : {-1.0, 1.0}) {
          Seg g = s;
          g.p[0] = Pt{s.p[0].x - d.y * k * side, s.p[0].y + d.x * k * side};
          g.p[3] = Pt{s.p[3].x - d.y * k * side, s.p[3].y + d.x * k * side};
          EdgeCrossings(g, q0, q1, 0, 0, ts);
        }
        // The corner q0, where the cross-section passes it.
        const double t = ((q0.x - s.p[0].x) * d.x + (q0.y - s.p[0].y) * d.y) / dlen2;
        if (t > 0 && t < 1 && std::fabs(Cross(s.p[0], s.p[3], q0)) <= half * std::sqrt(dlen2)) ts->push_back(t);
      }
  };
  // Every segment's cuts first, to know what judging the pieces will cost; then, while that
  // stays within bounds, the places between them where curves' bands start or stop reaching in.
  std::vector<std::vector<double>> cuts;
  double pieces = 0;
  for (const Sub& sub : subs)
    for (const Seg& g : sub.segs) {
      cuts.emplace_back();
      split(g, &cuts.back());
      pieces += static_cast<double>(cuts.back().size()) + 1;
      if (pieces * edges > kMaxLineWork) return false;
    }
  if (half > tol) {
    size_t i = 0;
    for (const Sub& sub : subs)
      for (const Seg& g : sub.segs) {
        std::vector<double>& ts = cuts[i++];
        if (!g.curve) continue;
        pieces -= static_cast<double>(ts.size());
        RefineCurveCuts(&ts, edges, &budget, [&](double t) { return BandMeets(g, t, rings, even_odd, tol, half); });
        pieces += static_cast<double>(ts.size());
        if (pieces * edges > kMaxLineWork) return false;
      }
  }
  size_t next = 0;
  *any = CutSubs(
      subs, false,
      [&](const Seg&, std::vector<double>* ts) {
        if (next < cuts.size()) *ts = cuts[next++];
      },
      [&](const Seg& s) { return StrokeInside(s, rings, even_odd, tol, half); });
  return true;
}

std::vector<Sub> ToSubs(const std::vector<PdfPathSegment>& in, bool area) {
  std::vector<Sub> subs;
  Pt pen, start;
  bool open = false;
  auto line = [&](Pt to) {
    Seg s;
    s.p[0] = pen;
    s.p[3] = to;
    subs.back().segs.push_back(s);
    pen = to;
  };
  auto curve = [&](Pt c1, Pt c2, Pt to) {
    Seg s;
    s.curve = true;
    s.p[0] = pen;
    s.p[1] = c1;
    s.p[2] = c2;
    s.p[3] = to;
    subs.back().segs.push_back(s);
    pen = to;
  };
  auto begin = [&](Pt at) {
    subs.push_back(Sub{});
    subs.back().start = start = pen = at;
    open = true;
  };
  auto close = [&] {
    if (!open) return;
    if (!Same(pen, start)) line(start);
    subs.back().closed = true;
    open = false;
    pen = start;
  };
  for (const PdfPathSegment& g : in) {
    const Pt p1{g.x1, g.y1}, p2{g.x2, g.y2}, p3{g.x3, g.y3};
    switch (g.op) {
      case kPdfMoveTo: begin(p1); break;
      case kPdfLineTo:
      case kPdfCurveTo:
      case kPdfCurveToV:
      case kPdfCurveToY:
        if (subs.empty()) break;
        if (!open) begin(pen);  // drawing on after a close starts at the closed sub-path's start
        if (g.op == kPdfLineTo) line(p1);
        else if (g.op == kPdfCurveTo) curve(p1, p2, p3);
        else if (g.op == kPdfCurveToV) curve(pen, p1, p2);
        else curve(p1, p2, p2);
        break;
      case kPdfClose:
      case kPdfCloseWithSegment: close(); break;
      case kPdfRectangle:
        begin(p1);
        line(Pt{g.x1 + g.x2, g.y1});
        line(Pt{g.x1 + g.x2, g.y1 + g.y2});
        line(Pt{g.x1, g.y1 + g.y2});
        close();
        break;
      default: break;
    }
  }
  if (area)
    for (Sub& s : subs)
      if (!s.segs.empty() && !s.closed) {
        if (!Same(s.segs.back().p[3], s.start)) {
          Seg back;
          back.p[0] = s.segs.back().p[3];
          back.p[3] = s.start;
          s.segs.push_back(back);
        }
        s.closed = true;
      }
  return subs;
}

void FromSubs(const std::vector<Sub>& subs, std::vector<PdfPathSegment>* out, std::vector<float>* offsets) {
  auto f = [](double v) { return static_cast<float>(v); };
  for (const Sub& s : subs) {
    if (offsets) offsets->push_back(f(s.offset));
    out->push_back(PdfPathSegment{kPdfMoveTo, f(s.start.x), f(s.start.y), 0, 0, 0, 0});
    for (const Seg& g : s.segs) {
      if (g.curve)
        out->push_back(PdfPathSegment{kPdfCurveTo, f(g.p[1].x), f(g.p[1].y), f(g.p[2].x), f(g.p[2].y), f(g.p[3].x),
                                      f(g.p[3].y)});
      else
        out->push_back(PdfPathSegment{kPdfLineTo, f(g.p[3].x), f(g.p[3].y), 0, 0, 0, 0});
    }
    if (s.closed) out->push_back(PdfPathSegment{kPdfClose, 0, 0, 0, 0, 0, 0});
  }
}

Pt Apply(fz_matrix m, Pt p) { return Pt{p.x * m.a + p.y * m.c + m.e, p.x * m.b + p.y * m.d + m.f}; }

// --- flattening a clip path ---

// Clip paths with more points than this count by their bounds, and cutting a path whose segments
// times the clip's edges pass kMaxCutWork cuts it to the clip's bounds: a damaged or hostile file
// costs no more than that.
constexpr size_t kMaxClipPoints = 65536;
constexpr double kMaxCutWork = 4e6;

struct Flattener {
  fz_matrix ctm;
  std::vector<std::vector<Pt>>* rings;
  Pt pen, start;
  bool failed = false;
  size_t points = 0;
  void Add(Pt p) noexcept {
    if (failed || rings->empty()) return;
    if (++points > kMaxClipPoints) {
      failed = true;
      return;
    }
    try {
      if (rings->back().empty() || !Same(rings->back().back(), p)) rings->back().push_back(p);
    } catch (...) {
      failed = true;
    }
  }
};

void FMove(fz_context*, void* a, float x, float y) {
  auto* f = static_cast<Flattener*>(a);
  f->pen = f->start = Apply(f->ctm, Pt{x, y});
  if (f->failed) return;
  try {
    f->rings->emplace_back();
  } catch (...) {
    f->failed = true;
  }
  f->Add(f->pen);
}
void FLine(fz_context*, void* a, float x, float y) {
  auto* f = static_cast<Flattener*>(a);
  f->pen = Apply(f->ctm, Pt{x, y});
  f->Add(f->pen);
}
void FCurve(fz_context*, void* a, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* f = static_cast<Flattener*>(a);
  Seg s;
  s.curve = true;
  s.p[0] = f->pen;
  s.p[1] = Apply(f->ctm, Pt{x1, y1});
  s.p[2] = Apply(f->ctm, Pt{x2, y2});
  s.p[3] = Apply(f->ctm, Pt{x3, y3});
  // Enough steps to keep within a hundredth of a point of the curve.
  const double l = std::hypot(s.p[1].x - s.p[0].x, s.p[1].y - s.p[0].y) +
                   std::hypot(s.p[2].x - s.p[1].x, s.p[2].y - s.p[1].y) +
                   std::hypot(s.p[3].x - s.p[2].x, s.p[3].y - s.p[2].y);
  const int n = std::isfinite(l) ? static_cast<int>(std::clamp(std::ceil(std::sqrt(l * 25)), 1.0, 256.0)) : 1;
  for (int i = 1; i <= n; ++i) f->Add(s.At(static_cast<double>(i) / n));
  f->pen = s.p[3];
}
void FClose(fz_context*, void* a) {
  auto* f = static_cast<Flattener*>(a);
  f->pen = f->start;
}

const fz_path_walker kFlatten = {FMove, FLine, FCurve, FClose, nullptr, nullptr, nullptr, nullptr};

}  // namespace

bool ClipRegionOfPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, bool even_odd, ClipRegion* out) {
  *out = ClipRegion{};
  out->even_odd = even_odd;
  Flattener f{ctm, &out->rings, {}, {}, false};
  int ok = 1;
  fz_try(ctx) { fz_walk_path(ctx, path, &kFlatten, &f); }
  fz_catch(ctx) { ok = 0; }
  if (!ok || f.failed) return false;
  std::vector<std::vector<Pt>>& rings = out->rings;
  for (auto& r : rings)
    if (r.size() > 1 && Same(r.front(), r.back())) r.pop_back();
  rings.erase(std::remove_if(rings.begin(), rings.end(), [](const auto& r) { return r.size() < 3; }), rings.end());
  out->bounds = fz_empty_rect;
  bool first = true;
  for (const auto& r : rings)
    for (Pt p : r) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      if (first) out->bounds = fz_rect{float(p.x), float(p.y), float(p.x), float(p.y)};
      else out->bounds = fz_include_point_in_rect(out->bounds, fz_make_point(float(p.x), float(p.y)));
      first = false;
    }
  if (rings.size() == 1) {
    // Convex: every turn the same way, and the edges go round once.
    const auto& r = rings[0];
    int sign = 0;
    bool convex = true;
    double turned = 0;
    for (size_t i = 0; i < r.size() && convex; ++i) {
      const Pt a = r[i], b = r[(i + 1) % r.size()], c = r[(i + 2) % r.size()];
      const double cr = Cross(a, b, c);
      if (cr != 0) {
        const int s = cr > 0 ? 1 : -1;
        if (sign && s != sign) convex = false;
        sign = s;
      }
      const double a1 = std::atan2(b.y - a.y, b.x - a.x), a2 = std::atan2(c.y - b.y, c.x - b.x);
      double d = a2 - a1;
      while (d > M_PI) d -= 2 * M_PI;
      while (d < -M_PI) d += 2 * M_PI;
      turned += d;
    }
    out->convex = convex && std::fabs(std::fabs(turned) - 2 * M_PI) < 1e-3;
  }
  return true;
}

ClipRegion ClipRegionOfRect(fz_rect r) {
  ClipRegion c;
  c.bounds = r;
  c.convex = true;
  c.rings.push_back({Pt{r.x0, r.y0}, Pt{r.x1, r.y0}, Pt{r.x1, r.y1}, Pt{r.x0, r.y1}});
  return c;
}

ClipCut CutToClips(const std::vector<const ClipRegion*>& regions, fz_matrix ctm,
                   const std::vector<PdfPathSegment>& in, bool fill, double line_width,
                   std::vector<PdfPathSegment>* out, std::vector<float>* offsets) {
  out->clear();
  if (offsets) offsets->clear();
  std::vector<Sub> subs = ToSubs(in, fill);
  // The record-space bounds of the path's points and control points.
  fz_rect box = fz_empty_rect;
  bool first = true;
  for (const Sub& s : subs) {
    auto include = [&](Pt p) {
      const Pt q = Apply(ctm, p);
      const fz_point fp = fz_make_point(float(q.x), float(q.y));
      box = first ? fz_rect{fp.x, fp.y, fp.x, fp.y} : fz_include_point_in_rect(box, fp);
      first = false;
    };
    include(s.start);
    for (const Seg& g : s.segs)
      for (int k = g.curve ? 1 : 3; k < 4; ++k) include(g.p[k]);
  }
  if (first) return ClipCut::kInside;
  const double ma = ctm.a, mb = ctm.b, mc = ctm.c, md = ctm.d, me = ctm.e, mf = ctm.f;
  const double det = ma * md - mb * mc;
  if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return ClipCut::kInside;  // a flat path
  // The inverse in doubles: the region's edges come into the path's space as exactly as they can.
  auto to_path = [&](Pt p) {
    const double x = p.x - me, y = p.y - mf;
    return Pt{(x * md - y * mc) / det, (y * ma - x * mb) / det};
  };
  // A line drawn along a clip's edge (a frame on its figure's bounds) lies, after rounding, a
  // little to either side of it: what lies within `tol` of an edge counts as inside. A thousandth
  // of a point, more where coordinates are so large that floats cannot hold that.
  const double extent = std::max({std::fabs(box.x0), std::fabs(box.y0), std::fabs(box.x1), std::fabs(box.y1)});
  const double tol = 1e-3 + 1e-6 * (std::isfinite(extent) ? extent : 0);
  // In the path's space: divided by the longest stretch the matrix gives a length.
  const double sq = ma * ma + mb * mb + mc * mc + md * md;
  const double stretch = std::sqrt((sq + std::sqrt(std::max(0.0, sq * sq - 4 * det * det))) / 2);
  const double path_tol = tol / stretch;
  // A stroke's band: half its width to either side of its centre line, in the path's space (where
  // the pen is round); in record space it reaches at most that times the longest stretch.
  const double half = !fill && std::isfinite(line_width) && line_width > 0 ? line_width / 2 : 0.0;
  const double reach = half * stretch;
  size_t seg_count = 0;
  for (const Sub& s : subs) seg_count += s.segs.size() + 1;
  bool any = false;
  for (const ClipRegion* region : regions) {
    if (!region || fz_is_infinite_rect(region->bounds)) continue;
    const ClipRegion* r = region;
    size_t edges = 0;
    for (const auto& ring : r->rings) edges += ring.size();
    ClipRegion box_region;
    if (static_cast<double>(edges) * static_cast<double>(seg_count) > kMaxCutWork) {
      box_region = ClipRegionOfRect(r->bounds);
      r = &box_region;
    }
    const double grow = tol + reach;
    if (r->rings.empty() || box.x1 < r->bounds.x0 - grow || box.x0 > r->bounds.x1 + grow ||
        box.y1 < r->bounds.y0 - grow || box.y0 > r->bounds.y1 + grow)
      return ClipCut::kCut;  // nothing of the path is inside
    if (r->convex) {
      // Wholly inside a convex region when the corners of its bounds are.
      const auto& ring = r->rings[0];
      double sarea = 0;
      for (size_t i = 0; i < ring.size(); ++i)
        sarea += ring[i].x * ring[(i + 1) % ring.size()].y - ring[(i + 1) % ring.size()].x * ring[i].y;
      bool inside = true;
      const Pt corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
      for (size_t i = 0; i < ring.size() && inside; ++i) {
        const Pt q0 = ring[i], q1 = ring[(i + 1) % ring.size()];
        const double len = std::hypot(q1.x - q0.x, q1.y - q0.y);
        for (Pt c : corners)
          if (Cross(q0, q1, c) * (sarea >= 0 ? 1 : -1) < -tol * len) {
            inside = false;
            break;
          }
      }
      if (inside) continue;
    }
    // The region in the path's own space.
    std::vector<std::vector<Pt>> rings = r->rings;
    for (auto& ring : rings)
      for (Pt& p : ring) p = to_path(p);
    if (!fill && r->convex) {
      any |= CutStrokesConvex(subs, rings[0], path_tol, half);
    } else if (r->convex) {
      any |= CutConvex(subs, rings[0], true, path_tol);
    } else if (!fill) {
      bool cut = false;
      if (CutLines(subs, rings, r->even_odd, path_tol, half, &cut)) {
        any |= cut;
      } else {  // too many pieces to judge: cut to the region's bounds
        std::vector<Pt> bounds = ClipRegionOfRect(r->bounds).rings[0];
        for (Pt& p : bounds) p = to_path(p);
        any |= CutStrokesConvex(subs, bounds, path_tol, half);
      }
    } else {
      std::vector<Pt> all;
      for (const auto& ring : rings) all.insert(all.end(), ring.begin(), ring.end());
      any |= CutConvex(subs, ConvexHull(std::move(all)), true, path_tol);
    }
    if (subs.empty()) return ClipCut::kCut;
  }
  if (!any) return ClipCut::kInside;
  FromSubs(subs, out, offsets);
  return ClipCut::kCut;
}

}  // namespace pagesieve
