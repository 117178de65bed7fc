// Tests of the plane routines and the line clipper.
#include "mapping/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "framework/geometry/coordinates.h"
#include "framework/core/element.h"
#include "mapping/mapping_test_support.h"

namespace lhp {
namespace {

// Checks the plane routines against small tables of hand-worked cases, and the line clipper also
// against a second clipper written here. World results are compared with a tiny tolerance, pixel
// results exactly. referenceClip takes the same steps as ClipLine but rounds with std::nearbyint
// instead of RoundSaturated, so the two must agree on every visible segment to the pixel, the
// order of the ends included. The tests share no changing state and can run in any order.
constexpr double kPi = std::numbers::pi;

TEST(PlaneGeometry, BearingRunsClockwiseFromNorthInHalfOpenRange) {
  struct Case {
    double dx, dy, expected;
  } cases[] = {
      {0, 1, 2 * kPi}, {1, 0, kPi / 2}, {0, -1, kPi}, {-1, 0, 3 * kPi / 2}, {0, 0, 2 * kPi}, {1, 1, kPi / 4},
  };
  // For (-1, 0) the routine adds 2*pi to -pi/2 and gets 3*pi/2; for (1, 0) the sum passes 2*pi and
  // a turn is taken off again. This can cost the last bits, so the comparison allows a few units
  // in the last place.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Bearing(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(PlaneGeometry, PerpendicularFootAndItsBox) {
  struct Case {
    double x1, y1, x2, y2, px, py, fx, fy;
    bool inBox;
  } cases[] = {
      {0, 0, 2, 2, 0, 2, 1, 1, true},
      {0, 0, 2, 2, 3, 3, 3, 3, false},
      {0, 0, 0, 10, 5, 4, 0, 4, true},                // vertical
      {0, 0, 10, 0, 4, 5, 4, 0, true},                // horizontal
      {0, 0, 10, 0, 10.00005, 3, 10.00005, 0, true},  // within the 1E-4 slack
      {0, 0, 10, 0, 10.001, 3, 10.001, 0, false},
  };
  for (const auto& c : cases) {
    bool inBox = false;
    double fx = 0, fy = 0, d = 0;
    PointSegmentDistance(c.px, c.py, c.x1, c.y1, c.x2, c.y2, inBox, fx, fy, d);
    EXPECT_NEAR(fx, c.fx, 1E-12);
    EXPECT_NEAR(fy, c.fy, 1E-12);
    EXPECT_EQ(inBox, c.inBox) << c.px << "," << c.py;
    // d runs to the foot even when that lies outside the box: the last row gives 3, not the
    // distance to the segment's end at (10, 0).
    EXPECT_NEAR(d, Distance(c.px, c.py, c.fx, c.fy), 1E-12);
  }
}

TEST(PlaneGeometry, IntersectSegmentsFlagsAndParallels) {
  // s holds both segments as x, y pairs of their ends. In the fourth row the lines x = y and x = 5
  // - y meet at 2.5, but the segments reach only y = 1 and y = -1, so both flags are false.
  struct Case {
    double s[8];
    bool parallel, onFirst, onSecond;
    double x, y;
  } cases[] = {
      {{0, 0, 10, 10, 0, 10, 10, 0}, false, true, true, 5, 5},
      {{0, 0, 10, 0, 5, -5, 5, 5}, false, true, true, 5, 0},     // first flat
      {{5, -5, 5, 5, 0, 0, 10, 0}, false, true, true, 5, 0},     // second flat
      {{0, 0, 1, 1, 5, 0, 6, -1}, false, false, false, 2.5, 2.5},  // lines meet beyond both
      {{0, 0, 10, 0, 0, 1, 10, 1}, true, false, false, 0, 0},    // both flat
      {{0, 0, 1, 1, 0, 1, 1, 2}, true, false, false, 0, 0},      // same slope
  };
  for (const auto& c : cases) {
    double x = 0, y = 0;
    bool parallel = false, on1 = false, on2 = false;
    IntersectSegments(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], x, y, parallel, on1, on2);
    EXPECT_EQ(parallel, c.parallel);
    EXPECT_EQ(on1, c.onFirst);
    EXPECT_EQ(on2, c.onSecond);
    if (!c.parallel) {
      EXPECT_NEAR(x, c.x, 1E-12);
      EXPECT_NEAR(y, c.y, 1E-12);
    }
  }
}

TEST(PlaneGeometry, PointInRingCrossingCases) {
  const std::vector<WorldPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Vertex (10, 5) on the ray from (5, 5): entered from below, left upward.
  const std::vector<WorldPoint> through = {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}};
  // The same vertex as a spike: entered from below, left downward.
  const std::vector<WorldPoint> spike = {{0, 0}, {8, 0}, {10, 5}, {12, 0}, {14, 0}, {14, -2}, {0, -2}};
  // A run of vertices on the ray that wraps around the ring's start.
  const std::vector<WorldPoint> wrapRun = {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {12, 5}};
  const std::vector<WorldPoint> wrapSpike = {{10, 5}, {12, 0}, {14, 0}, {14, -2}, {0, -2}, {0, 0}, {8, 0}};
  // A run on the line left of the point whose leaving edge lies wholly left
  // of it, followed by a crossing downward: the point is inside.
  const std::vector<WorldPoint> leftRun = {{0, 0}, {0, 5}, {-1, 0}, {-1, 10}, {10, 10}, {10, 0}};
  struct Case {
    const std::vector<WorldPoint>* ring;
    double px, py;
    bool inside;
    const char* what;
  } cases[] = {
      {&square, 5, 5, true, "centre"},
      {&square, 15, 5, false, "right of it"},
      {&square, -5, 5, false, "left of it: two crossings"},
      {&through, 5, 5, true, "vertex on the ray, passed through"},
      {&spike, 5, 5, false, "vertex on the ray, a spike"},
      {&wrapRun, 5, 5, true, "run wrapping around the start"},
      {&wrapSpike, 5, 5, false, "spike at the start"},
      {&leftRun, 5, 5, true, "run left of the point, left by a skipped edge"},
  };
  // In leftRun the edge to (0, 5) opens a run from below, and the skipped edge to (-1, 0) must
  // close it. Were the run still open at the edge from (10, 10) down to (10, 0), that edge would
  // look like the end of a spike and be cancelled, leaving 0 crossings instead of 1.
  for (const auto& c : cases) EXPECT_EQ(PointInRing(*c.ring, c.px, c.py), c.inside) << c.what;
  EXPECT_FALSE(PointInRing(std::vector<WorldPoint>{{0, 0}, {10, 10}}, 5, 5));
}

TEST(PlaneGeometry, PointInRingOnEntityPassesOverOtherChildren) {
  TEntity ring;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) {
    ring.SetNextElement(new T2DCoordinate(x, y));
    ring.SetNextElement(new TNameElement());
  }
  T2DCoordinate in(5, 5), out(11, 5);
  EXPECT_TRUE(PointInRing(ring, &in));
  EXPECT_FALSE(PointInRing(ring, &out));
  EXPECT_FALSE(PointInRing(ring, nullptr));
}

TEST(PlaneGeometry, RoundSaturatedHalvesToEven) {
  // 2.5 and 3.5 both go to the even neighbour, 2 and 4. The sign is put back after rounding, so
  // negative values mirror positive ones, and the lower limit is -2147483647, not the smallest
  // 32-bit value.
  struct Case {
    long double v;
    std::int32_t expected;
  } cases[] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {-3.5L, -4}, {0.49999L, 0}, {1E12L, 2147483647},
               {-1E12L, -2147483647}, {2147483647.4L, 2147483647}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundSaturated(c.v), c.expected) << static_cast<double>(c.v);
}

TEST(PlaneGeometry, OutCodesAndClassification) {
  const PixelRect r{0, 0, 10, 10};
  EXPECT_EQ(OutCode(r, 5, 5), 0);
  EXPECT_EQ(OutCode(r, -1, 5), 1);
  EXPECT_EQ(OutCode(r, 11, 11), 2 + 4);
  EXPECT_EQ(OutCode(r, -1, -1), 1 + 8);
  bool partial = true, inside = true;
  ClassifySegment(r, -5, 2, -1, 8, partial, inside);
  EXPECT_FALSE(partial);
  EXPECT_FALSE(inside);
  // Partial means only that no single side rules the segment out. One from (-5, 3) to (3, -5) has
  // codes 1 and 8 and would be partial too, though it passes the corner without touching the
  // rectangle.
  ClassifySegment(r, -5, 5, 5, 5, partial, inside);
  EXPECT_TRUE(partial);
  EXPECT_FALSE(inside);
  ClassifySegment(r, 1, 1, 9, 9, partial, inside);
  EXPECT_FALSE(partial);
  EXPECT_TRUE(inside);
}

TEST(PlaneGeometry, ClipLineCases) {
  const PixelRect r{0, 0, 10, 10};
  struct Case {
    std::int32_t in[4];
    bool visible;
    std::int32_t out[4];
  } cases[] = {
      {{-10, 5, 20, 5}, true, {10, 5, 0, 5}},  // the ends come back exchanged
      {{20, 5, 5, 5}, true, {10, 5, 5, 5}},
      {{-5, 2, -1, 8}, false, {}},
      {{2, 2, 8, 8}, true, {2, 2, 8, 8}},
      {{5, -5, 5, 15}, true, {5, 10, 5, 0}},  // vertical through both sides
      {{-5, -5, 15, 15}, true, {10, 10, 0, 0}},
  };
  // First row: the left end moves to x = 0 and is then inside, so the ends are swapped to work on
  // the other one, which moves from 20 to 10. In the second row the outside end already comes
  // first, so the order stays.
  for (const auto& c : cases) {
    std::int32_t o[4] = {};
    bool visible = false;
    ClipLine(r, c.in[0], c.in[1], c.in[2], c.in[3], o[0], o[1], o[2], o[3], visible);
    EXPECT_EQ(visible, c.visible) << c.in[0] << "," << c.in[1] << "-" << c.in[2] << "," << c.in[3];
    if (c.visible) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(o[i], c.out[i]) << i;
    }
  }
}

// A plain Cohen-Sutherland written from the rules, for the randomised comparison.
bool referenceClip(const PixelRect& r, double x1, double y1, double x2, double y2, std::int32_t out[4]) {
  auto code = [&](double x, double y) {
    // The code is taken from the rounded end, as in ClipLine: with Right = 10, an end at 10.4
    // counts as inside. Testing the raw value would clip once more and could give another pixel.
    long double rx = std::nearbyint(static_cast<long double>(x)), ry = std::nearbyint(static_cast<long double>(y));
    int c = 0;
    if (rx < r.Left) c |= 1;
    else if (rx > r.Right) c |= 2;
    if (ry > r.Bottom) c |= 4;
    else if (ry < r.Top) c |= 8;
    return c;
  };
  bool visible = false;
  for (int guard = 0; guard < 16; ++guard) {
    int a = code(x1, y1), b = code(x2, y2);
    if (!a && !b) {
      visible = true;
      break;
    }
    if (a & b) break;
    if (!a) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      a = b;
    }
    if (x2 != x1) {
      // The sides must be tried in ClipLine's order, or the rounding could differ. Dividing by s
      // is sound below: with s = 0 both ends share the top or bottom bit, and the a & b test has
      // already stopped the loop.
      double s = (y2 - y1) / (x2 - x1);
      if (a & 1) { y1 += s * (r.Left - x1); x1 = r.Left; }
      else if (a & 2) { y1 += s * (r.Right - x1); x1 = r.Right; }
      else if (a & 4) { x1 += (r.Bottom - y1) / s; y1 = r.Bottom; }
      else { x1 += (r.Top - y1) / s; y1 = r.Top; }
    } else {
      // Ends with equal x would share a left or right bit and have stopped at a & b, so only
      // bottom or top remains here.
      y1 = (a & 4) ? r.Bottom : r.Top;
    }
  }
  out[0] = static_cast<std::int32_t>(std::nearbyint(x1));
  out[1] = static_cast<std::int32_t>(std::nearbyint(y1));
  out[2] = static_cast<std::int32_t>(std::nearbyint(x2));
  out[3] = static_cast<std::int32_t>(std::nearbyint(y2));
  return visible;
}

TEST(PlaneGeometry, ClipLineMatchesPlainReferenceOnRandomSegments) {
  std::mt19937 rng(46);
  // The range reaches at least 400 past each side of the rectangle, so ends fall in all the
  // outside zones as well as inside.
  std::uniform_int_distribution<std::int32_t> coord(-400, 1400);
  const PixelRect r{0, 0, 1000, 700};
  const int n = testsupport::RandomisedRuns(1000000);
  int differences = 0;
  for (int i = 0; i < n; ++i) {
    std::int32_t s[4] = {coord(rng), coord(rng), coord(rng), coord(rng)};
    std::int32_t o[4] = {}, ref[4] = {};
    bool visible = false;
    ClipLine(r, s[0], s[1], s[2], s[3], o[0], o[1], o[2], o[3], visible);
    bool refVisible = referenceClip(r, s[0], s[1], s[2], s[3], ref);
    // Ends are compared only for visible segments, since a rejected one may come back partly
    // clipped.
    if (visible != refVisible || (visible && (o[0] != ref[0] || o[1] != ref[1] || o[2] != ref[2] || o[3] != ref[3])))
      ++differences;
    if (visible) {
      for (int k = 0; k < 4; k += 2) {
        ASSERT_EQ(OutCode(r, o[k], o[k + 1]), 0) << "visible end outside the rectangle";
      }
    }
  }
  // Differences are counted and reported once, so a fault hitting many segments does not print a
  // message for each.
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace lhp
