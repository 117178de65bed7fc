// Plane routines of the spatial model: bearings, feet and distances, segment
// intersection, the crossing-number test and Cohen-Sutherland line clipping.
#include "mapping/plane_geometry.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "framework/core/element.h"
#include "framework/geometry/coordinates.h"

namespace lhp {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kVerticalSlack = 1E-9;  // |dx| or |dy| below it: an axis-parallel segment
constexpr double kBoxSlack = 1E-4;
constexpr long double kFlat = 1E-20L;
constexpr long double kSlopeLimit = 1E17L;
constexpr long double kRatioLimit = 1E20L;
constexpr double kRayEnd = 1E20;

bool between(long double v, long double a, long double b) {
  if (a > b) std::swap(a, b);
  return v >= a && v <= b;
}
}  // namespace

double Bearing(double dx, double dy) {
  double a = 0;
  if (dy != 0) {
    a = std::atan(dx / dy);
  } else if (dx != 0) {
    a = dx > 0 ? kPi / 2 : -kPi / 2;
  }
  a += dy < 0 ? kPi : 2 * kPi;
  return a <= 2 * kPi ? a : a - 2 * kPi;
}

double Distance(double x1, double y1, double x2, double y2) {
  double dx = x1 - x2;
  double dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}

void OrderPair(double& a, double& b) {
  if (a > b) std::swap(a, b);
}

void PerpendicularFoot(double x1, double y1, double x2, double y2, double px, double py, double& fx, double& fy) {
  if (std::fabs(x2 - x1) < kVerticalSlack) {
    fx = x1;
    fy = py;
  } else if (std::fabs(y2 - y1) < kVerticalSlack) {
    fx = px;
    fy = y1;
  } else {
    double k = (y2 - y1) / (x2 - x1);
    double m = -1 / k;
    fx = (y1 - py + m * px - k * x1) / (m - k);
    fy = (x1 - px - k * py + m * y1) / (m - k);
  }
}

bool FootInSegmentBox(double x1, double y1, double x2, double y2, double fx, double fy) {
  OrderPair(x1, x2);
  OrderPair(y1, y2);
  auto within = [](double v, double lo, double hi) {
    return (v > lo || std::fabs(v - lo) < kBoxSlack) && (v < hi || std::fabs(v - hi) < kBoxSlack);
  };
  return within(fx, x1, x2) && within(fy, y1, y2);
}

void PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2, bool& inBox,
                          double& fx, double& fy, double& d) {
  PerpendicularFoot(x1, y1, x2, y2, px, py, fx, fy);
  inBox = FootInSegmentBox(x1, y1, x2, y2, fx, fy);
  d = Distance(px, py, fx, fy);
}

void IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y, bool& parallel, bool& onFirst, bool& onSecond) {
  // Translated so that the first segment starts at the origin.
  const long double ox = x1, oy = y1;
  const long double ax2 = x2 - ox, ay2 = y2 - oy;
  const long double ax3 = x3 - ox, ay3 = y3 - oy, ax4 = x4 - ox, ay4 = y4 - oy;
  const bool flat1 = std::fabs(ay2) <= kFlat;
  const bool flat2 = std::fabs(ay4 - ay3) <= kFlat;
  long double m1 = 0, c1 = 0, m2 = 0, c2 = 0;
  if (!flat1) {
    m1 = ax2 / ay2;
    c1 = 0;  // the first segment passes through the origin
  }
  if (!flat2) {
    m2 = (ax4 - ax3) / (ay4 - ay3);
    c2 = ax3 - m2 * ay3;
  }
  long double ix = 0, iy = 0;
  parallel = false;
  onFirst = false;
  onSecond = false;
  if (flat1 && flat2) {
    parallel = true;
  } else if (flat1) {
    iy = 0;
    ix = c2 + m2 * iy;
  } else if (flat2) {
    iy = ay3;
    ix = c1 + m1 * iy;
  } else {
    long double d = m1 - m2;
    long double ad = std::fabs(d);
    if (ad > kSlopeLimit) {
      parallel = true;
    } else if (kRatioLimit * ad <= std::fabs(c2 - c1) || kRatioLimit * ad <= std::fabs(m1 * c2 - m2 * c1)) {
      parallel = true;
    } else {
      iy = (c2 - c1) / d;
      ix = (m1 * c2 - m2 * c1) / d;
    }
  }
  if (!parallel) {
    onFirst = flat1 ? between(ix, 0, ax2) : between(iy, 0, ay2);
    onSecond = flat2 ? between(ix, ax3, ax4) : between(iy, ay3, ay4);
  }
  x = static_cast<double>(ix + ox);
  y = static_cast<double>(iy + oy);
}

// The walk starts at a vertex off the ray's line, so that a run of
// vertices on the line is never split by the start of the ring. The run is
// followed on every edge, including those the crossing test skips: a run
// entered or left by an edge wholly left of the point still remembers the
// side it came from and still ends, so the next run starts afresh.
bool PointInRing(std::span<const WorldPoint> ring, double px, double py) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  std::size_t start = 0;
  while (start < n && ring[start].y == py) ++start;
  if (start == n) return false;  // every vertex on the line: no area
  bool runOpen = false;
  bool fromAbove = false;
  int crossings = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const WorldPoint& p = ring[(start + k) % n];
    const WorldPoint& q = ring[(start + k + 1) % n];
    if (q.y == py) {
      if (!runOpen) {
        runOpen = true;
        fromAbove = p.y > py;
      }
      continue;
    }
    bool cancelled = false;
    if (runOpen) {
      runOpen = false;
      cancelled = fromAbove ? q.y > py : q.y < py;
    }
    if ((p.x < px && q.x < px) || (p.y > py && q.y > py) || (p.y < py && q.y < py)) continue;
    double ix = 0, iy = 0;
    bool parallel = false, onRay = false, onEdge = false;
    IntersectSegments(px, py, kRayEnd, py, p.x, p.y, q.x, q.y, ix, iy, parallel, onRay, onEdge);
    if (onRay && onEdge && !cancelled) ++crossings;
  }
  return crossings % 2 == 1;
}

bool PointInRing(const TEntity& ring, const TCoordinate* point) {
  if (!point) return false;
  std::vector<WorldPoint> pts;
  if (const auto* children = ring.Children()) {
    pts.reserve(children->size());
    for (const TElement* e : *children) {
      if (const auto* c = As<TCoordinate>(e)) pts.push_back({c->X(), c->Y()});
    }
  }
  return PointInRing(pts, point->X(), point->Y());
}

int OutCode(const PixelRect& r, std::int32_t x, std::int32_t y) {
  int code = 0;
  if (x < r.Left) {
    code += 1;
  } else if (x > r.Right) {
    code += 2;
  }
  if (y > r.Bottom) {
    code += 4;
  } else if (y < r.Top) {
    code += 8;
  }
  return code;
}

void ClassifySegment(const PixelRect& r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     bool& partial, bool& inside) {
  int c1 = OutCode(r, x1, y1);
  int c2 = OutCode(r, x2, y2);
  inside = c1 == 0 && c2 == 0;
  partial = !inside && (c1 & c2) == 0;
}

void ClipLine(const PixelRect& r, std::int32_t ix1, std::int32_t iy1, std::int32_t ix2, std::int32_t iy2,
              std::int32_t& ox1, std::int32_t& oy1, std::int32_t& ox2, std::int32_t& oy2, bool& visible) {
  double x1 = ix1, y1 = iy1, x2 = ix2, y2 = iy2;
  visible = false;
  // Each pass takes one side off the outside end's code, so four passes per
  // end are enough; the bound only guards against a rounding that would
  // bring a side back.
  for (int pass = 0; pass < 16; ++pass) {
    int c1 = OutCode(r, RoundSaturated(x1), RoundSaturated(y1));
    int c2 = OutCode(r, RoundSaturated(x2), RoundSaturated(y2));
    if (c1 == 0 && c2 == 0) {
      visible = true;
      break;
    }
    if ((c1 & c2) != 0) break;
    if (c1 == 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      std::swap(c1, c2);
    }
    double dx = x2 - x1;
    if (dx != 0) {
      double s = (y2 - y1) / dx;
      if (c1 & 1) {
        y1 = y1 + s * (r.Left - x1);
        x1 = r.Left;
      } else if (c1 & 2) {
        y1 = y1 + s * (r.Right - x1);
        x1 = r.Right;
      } else if (c1 & 4) {
        x1 = x1 + (r.Bottom - y1) / s;
        y1 = r.Bottom;
      } else if (c1 & 8) {
        x1 = x1 + (r.Top - y1) / s;
        y1 = r.Top;
      }
    } else if (c1 & 4) {
      y1 = r.Bottom;
    } else if (c1 & 8) {
      y1 = r.Top;
    }
  }
  ox1 = RoundSaturated(x1);
  oy1 = RoundSaturated(y1);
  ox2 = RoundSaturated(x2);
  oy2 = RoundSaturated(y2);
}

}  // namespace lhp
