#pragma once
// Plane routines of the spatial model.
//
// World routines work on doubles with Y upward; pixel routines on 32-bit
// integers with Y downward, a rectangle given as Left, Top, Right, Bottom
// (Top < Bottom). The pixel routines are exact: every rounding is to the
// nearest integer with halves to the even neighbour, and the intersections
// of the ring clipper are computed in long double, so that a drawing does
// not shift by a pixel between runs or machines.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace lhp {

class TEntity;
class TCoordinate;

struct WorldPoint {
  double x = 0;
  double y = 0;
};

// A pixel point as the clippers hold it: 8 bytes, x then y.
struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};
static_assert(sizeof(PixelPoint) == 8, "pixel points are stored as two 32-bit integers");

struct PixelRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// ---- plane geometry (doubles) ----

// Direction of (dx, dy) from +Y toward +X, in (0, 2*pi]: north is 2*pi, not 0.
double Bearing(double dx, double dy);
double Distance(double x1, double y1, double x2, double y2);
// Swaps the two when a > b.
void OrderPair(double& a, double& b);
// Foot of the perpendicular from P on the line through (X1,Y1)-(X2,Y2).
void PerpendicularFoot(double x1, double y1, double x2, double y2, double px, double py, double& fx, double& fy);
// Whether (fx, fy) lies in the segment's bounding box, 1E-4 of slack on every side.
bool FootInSegmentBox(double x1, double y1, double x2, double y2, double fx, double fy);
// The foot of P on the segment's line, whether it lies in the segment's box,
// and the distance from P to the foot.
void PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2, bool& inBox,
                          double& fx, double& fy, double& d);
// Intersection of the lines through two segments and whether it lies on
// each. With Parallel set, X and Y carry no intersection (0 for lines whose
// slopes differ by more than 1E17) and the two flags are false.
void IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y, bool& parallel, bool& onFirst, bool& onSecond);
// Crossing-number test along the ray from the point to the right. Fewer
// than three points: false.
bool PointInRing(std::span<const WorldPoint> ring, double px, double py);
// The same on the coordinate children of an entity (other children are passed over).
bool PointInRing(const TEntity& ring, const TCoordinate* point);

// ---- pixel clipping (32-bit integers) ----

// 0, or 1 (x < Left) or 2 (x > Right), plus 4 (y > Bottom) or 8 (y < Top).
int OutCode(const PixelRect& r, std::int32_t x, std::int32_t y);
// Inside when both ends are in; Partial when neither that nor both outside
// one side (then both flags are false).
void ClassifySegment(const PixelRect& r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     bool& partial, bool& inside);
// Cohen-Sutherland in doubles. The ends may come back exchanged: callers
// draw from (ox1, oy1) to (ox2, oy2).
void ClipLine(const PixelRect& r, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t& ox1, std::int32_t& oy1, std::int32_t& ox2, std::int32_t& oy2, bool& visible);
namespace detail {
// 2^(digits-1) of long double: every value below it plus this is an integer.
constexpr long double roundingShift() {
  long double p = 1;
  for (int i = 1; i < std::numeric_limits<long double>::digits; ++i) p *= 2;
  return p;
}
}  // namespace detail

// Nearest integer, halves to even, saturated to +-2147483647; NaN gives 0.
// Adding 2^(digits-1) to the magnitude leaves it rounded by the hardware's
// rounding, to nearest with halves to even: the answer of nearbyint without
// saving and restoring the floating-point environment on every call (the
// clippers round millions of points a drawing). With the x87 80-bit format
// the integer is then read from the low bits of the mantissa, which spares
// the slow switch of the rounding mode that a conversion to int needs there.
// Rounding is symmetric, so the sign is put back afterwards.
inline std::int32_t RoundSaturated(long double v) {
  if (v != v) return 0;  // NaN
  if (v >= 2147483647.0L) return 2147483647;
  if (v <= -2147483647.0L) return -2147483647;
  constexpr long double kShift = detail::roundingShift();
  const bool negative = v < 0;
  const long double magnitude = negative ? -v : v;
  std::int32_t n = 0;
  if constexpr (std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10) {
    const long double shifted = magnitude + kShift;  // 1 bit of 2^63, then round(magnitude)
    std::uint64_t mantissa = 0;
    std::memcpy(&mantissa, &shifted, sizeof mantissa);
    n = static_cast<std::int32_t>(mantissa & 0x7FFFFFFFFFFFFFFFull);
  } else {
    n = static_cast<std::int32_t>((magnitude + kShift) - kShift);
  }
  return negative ? -n : n;
}

}  // namespace lhp
