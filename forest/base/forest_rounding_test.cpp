// Tests of the forest model's rounding: halves to even, hundredths through ×100, no value beyond 32 bits.
#include "forest/base/forest_rounding.h"

#include <gtest/gtest.h>

#include <limits>

namespace lhp {
namespace {

// Probes the rounding helpers at their edges: exact halves, both ends of the 32-bit range, and
// inputs with no integer result.
TEST(ForestRounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double v;
    std::int32_t r;
  };
  for (const Case& c : {Case{37.5, 38}, Case{22.5, 22}, Case{-2.5, -2}, Case{2.4999, 2}, Case{0.5, 0},
                        Case{2147483647.0, 2147483647}, Case{-2147483648.0, -2147483647 - 1}}) {
    EXPECT_EQ(RoundHalfEvenInt(c.v), c.r) << c.v;
  }
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(0.8359308, 2), 0.84);
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(2.004, 2), 2.0);
  // 1.25 × 10 is exactly 12.5, which goes to the even 12, hence 1.2.
  EXPECT_DOUBLE_EQ(RoundHalfEvenTo(1.25, 1), 1.2);
}

TEST(ForestRounding, AQuotientByAlmostNothingHasNoInteger) {
  // NaN fails every comparison, so it falls out of the range test like the values that are too
  // large.
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), 2147483648.0, -2147483649.0, 1e300}) {
    EXPECT_EQ(RoundHalfEvenInt(v), 0) << v;
  }
}

}  // namespace
}  // namespace lhp
