// Tests of the ring clipper, with a randomised comparison against a plain
// implementation of the same rules.
#include "mapping/ring_clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mapping/mapping_test_support.h"

namespace lhp {
namespace {

using Ring = std::vector<PixelPoint>;

// Checks the clipper first on rings worked out by hand, then against a slower second
// implementation on random rings. Most tests go through clip(), which copies a ring into an owned
// buffer, runs Clip and TakeResult, and gathers points, size and error flag in a Result.
// referenceClip follows the same side order and rounding with plain vectors, so its points must be
// equal one by one, including the starting point and the closing one.
struct Result {
  Ring points;
  std::int32_t bufferSize = 0;
  bool error = false;
};

Result clip(const PixelRect& r, const Ring& ring, std::int32_t bufferSize = -1) {
  // A negative size stands for exactly the ring's bytes; a caller passes another one to see it
  // carried through.
  if (bufferSize < 0) bufferSize = static_cast<std::int32_t>(ring.size() * 8);
  auto buf = std::make_unique<PixelPoint[]>(std::max<std::size_t>(ring.size(), 1));
  std::copy(ring.begin(), ring.end(), buf.get());
  TOrezavacPloch c(r, static_cast<std::int32_t>(ring.size()), bufferSize, std::move(buf));
  c.Clip();
  std::unique_ptr<PixelPoint[]> out;
  Result res;
  std::int32_t count = 0;
  c.TakeResult(out, res.bufferSize, count);
  // Read after TakeResult, which raises the flag for a ring clipped away to nothing.
  res.error = c.Error();
  if (out) res.points.assign(out.get(), out.get() + count);
  return res;
}

TEST(RingClipper, TableOfCases) {
  const PixelRect r{0, 0, 10, 10};
  // In the bottom row the walk starts from the last point (2, 15), so the crossing (2, 11) comes
  // before (2, 5) and is also the closing point. In the last row the crossings lie at y = 0 + 2.5,
  // rounded to 2, and y = 5 + 2.5 = 7.5, rounded to 8.
  struct Case {
    Ring in;
    Ring out;
    const char* what;
  } cases[] = {
      {{{-5, 2}, {5, 2}, {5, 8}, {-5, 8}}, {{0, 2}, {5, 2}, {5, 8}, {0, 8}, {0, 2}}, "left side, closed"},
      {{{2, 2}, {8, 2}, {8, 8}}, {{2, 2}, {8, 2}, {8, 8}}, "inside: unchanged, no closing point"},
      // Crossing the bottom side lands one pixel below it.
      {{{2, 5}, {8, 5}, {8, 15}, {2, 15}}, {{2, 11}, {2, 5}, {8, 5}, {8, 11}, {2, 11}}, "bottom at Bottom + 1"},
      {{{2, -5}, {8, -5}, {8, 5}, {2, 5}}, {{2, 0}, {8, 0}, {8, 5}, {2, 5}, {2, 0}}, "top"},
      {{{5, 2}, {15, 2}, {15, 8}, {5, 8}}, {{5, 2}, {10, 2}, {10, 8}, {5, 8}, {5, 2}}, "right"},
      {{{3, 0}, {-3, 5}, {3, 10}}, {{3, 0}, {0, 2}, {0, 8}, {3, 10}, {3, 0}}, "crossings 2.5 and 7.5 to even"},
  };
  for (const auto& c : cases) {
    Result res = clip(r, c.in);
    EXPECT_FALSE(res.error) << c.what;
    EXPECT_EQ(res.points, c.out) << c.what;
  }
}

TEST(RingClipper, RingWhollyOutsideGivesNoPointsAndTheErrorFlag) {
  // Right and Bottom are flagged; the right side drops all three points, so the bottom is not
  // tried.
  Result res = clip({0, 0, 10, 10}, {{20, 20}, {30, 20}, {30, 30}});
  EXPECT_TRUE(res.error);
  EXPECT_TRUE(res.points.empty());
  EXPECT_EQ(res.bufferSize, 0);
}

TEST(RingClipper, MissingBufferIsAnError) {
  TOrezavacPloch c({0, 0, 10, 10}, 3, 24, nullptr);
  c.Clip();
  std::unique_ptr<PixelPoint[]> out;
  // Both start at -1 to show that TakeResult writes them even in error.
  std::int32_t size = -1, count = -1;
  c.TakeResult(out, size, count);
  EXPECT_TRUE(c.Error());
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(count, 0);
}

TEST(RingClipper, CarriedSizeIsCallersWhenUnclippedElseTwiceTheSidesInput) {
  Result unclipped = clip({0, 0, 10, 10}, {{2, 2}, {8, 2}, {8, 8}}, 400);
  EXPECT_EQ(unclipped.bufferSize, 400);
  Result clipped = clip({0, 0, 10, 10}, {{-5, 2}, {5, 2}, {5, 8}, {-5, 8}});
  // Twice the 4 input points at 8 bytes each, although the result holds 5 points.
  EXPECT_EQ(clipped.bufferSize, 16 * 4);
}

// A zig-zag whose every edge crosses the left side: every crossing is kept
// (one side never needs more than 1.5 times its points plus the closing one).
TEST(RingClipper, ZigZagKeepsEveryCrossing) {
  Ring zigzag;
  for (int i = 0; i < 8; ++i) zigzag.push_back({i % 2 == 0 ? -5 : 5, i});
  Result res = clip({0, -100, 100, 100}, zigzag);
  EXPECT_FALSE(res.error);
  // Each of the 4 inside points brings an entering and a leaving crossing, 12 points together, and
  // closing adds one: 13.
  ASSERT_EQ(res.points.size(), zigzag.size() / 2 * 3 + 1);
  for (const auto& p : res.points) EXPECT_GE(p.x, 0);
  EXPECT_EQ(res.points.front(), res.points.back());
  EXPECT_GE(res.bufferSize, static_cast<std::int32_t>(8 * res.points.size()));
}

// ---- the plain reference: vectors, the same rules written out directly ----

std::int32_t roundHalfEven(long double v) {
  // Relies on the default rounding mode, to nearest with halves to even: 2.5 gives 2, 3.5 gives 4.
  long double r = std::nearbyint(v);
  if (r > 2147483647.0L) return 2147483647;
  if (r < -2147483647.0L) return -2147483647;
  return static_cast<std::int32_t>(r);
}

Ring referenceClip(const PixelRect& r, const Ring& input) {
  bool flags[4] = {};
  for (const auto& p : input) {
    flags[0] |= p.x < r.Left;
    flags[1] |= p.y < r.Top;
    flags[2] |= p.x > r.Right;
    flags[3] |= p.y > r.Bottom;
  }
  Ring ring = input;
  for (int side = 0; side < 4; ++side) {
    // Skipping an empty ring also keeps ring.back() below valid.
    if (!flags[side] || ring.empty()) continue;
    auto in = [&](const PixelPoint& p) {
      return side == 0 ? p.x >= r.Left : side == 1 ? p.y >= r.Top : side == 2 ? p.x <= r.Right : p.y <= r.Bottom;
    };
    // Called for a pair on opposite sides of the line, so the tested coordinates differ and the
    // divisor is not zero.
    auto at = [&](const PixelPoint& a, const PixelPoint& b) {
      long double ax = a.x, ay = a.y, bx = b.x, by = b.y;
      switch (side) {
        case 0: return PixelPoint{r.Left, roundHalfEven(ay + (r.Left - ax) * (by - ay) / (bx - ax))};
        case 1: return PixelPoint{roundHalfEven(ax + (r.Top - ay) * (bx - ax) / (by - ay)), r.Top};
        case 2: return PixelPoint{r.Right, roundHalfEven(ay + (r.Right - ax) * (by - ay) / (bx - ax))};
        default: return PixelPoint{roundHalfEven(ax + (r.Bottom - ay) * (bx - ax) / (by - ay)), r.Bottom + 1};
      }
    };
    Ring out;
    PixelPoint prev = ring.back();
    for (const auto& cur : ring) {
      if (in(cur)) {
        if (!in(prev)) out.push_back(at(prev, cur));
        out.push_back(cur);
      } else if (in(prev)) {
        out.push_back(at(prev, cur));
      }
      prev = cur;
    }
    if (out.size() >= 3 && !(out.back() == out.front())) out.push_back(out.front());
    ring = out;
  }
  return ring;
}

TEST(RingClipper, MatchesPlainReferenceOnRandomRings) {
  // The fixed seed lets a failing ring come up again on the next run.
  std::mt19937 rng(4600);
  std::uniform_int_distribution<std::int32_t> near(-300, 1300);
  std::uniform_int_distribution<std::int32_t> far(-40000, 40000);
  // Beyond +-2^20 the clipper computes in long double throughout.
  std::uniform_int_distribution<std::int32_t> huge(-2000000000, 2000000000);
  std::uniform_int_distribution<int> sizes(3, 40);
  const PixelRect r{0, 0, 1000, 700};
  const int n = testsupport::RandomisedRuns(10000);
  int differences = 0;
  for (int i = 0; i < n; ++i) {
    Ring ring(static_cast<std::size_t>(sizes(rng)));
    // Of every ten rings one is far, one huge and eight near, with coordinates reaching 300 or
    // more beyond each side of the rectangle.
    auto& coord = i % 10 == 0 ? far : i % 10 == 5 ? huge : near;
    for (auto& p : ring) p = {coord(rng), coord(rng)};
    Ring expected = referenceClip(r, ring);
    Result got = clip(r, ring);
    // The clipper must report an error exactly when the reference is left with no points; a ring
    // counts once even if both checks fail.
    if (got.error != expected.empty() || got.points != expected) ++differences;
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace lhp
