// Tests of the civil-date conversion: known days, every day there and back, leap years, invalid days.
#include "base/civil_date.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lhp {
namespace {

// Checks the conversion three ways: fixed dates against known numbers, the whole stored range
// against a running count, and the calendar rules at their edges. The fixed cases tie the count to
// the epochs, which a round trip alone could not show, since a constant shift in both directions
// would cancel out.
TEST(CivilDate, KnownDaysOfTheStoredEpochs) {
  struct Case {
    CivilDate date;
    std::int64_t days;  // since 1.1.1970
  };
  // For 1.3.1900 the count from 30.12.1899 is 61: 2 for 1.1., 31 more for January and 28 for
  // February.
  const Case cases[] = {
      {{1970, 1, 1}, 0},
      {{1, 1, 1}, 1 - kDayNumberOf1970},       // day 1 of Paradox and the engine
      {{1899, 12, 30}, -kDateTimeOf1970},      // TDateTime 0
      {{1900, 3, 1}, 61 - kDateTimeOf1970},    // no 29.2.1900
      {{2000, 2, 29}, 11016},
      {{2000, 3, 1}, 11017},
      {{9999, 12, 31}, 2932896},
      {{1969, 12, 31}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.day) + "." + std::to_string(c.date.month) + "." + std::to_string(c.date.year));
    EXPECT_EQ(DaysFromCivil(c.date.year, c.date.month, c.date.day), c.days);
    EXPECT_EQ(CivilFromDays(c.days), c.date);
  }
}

TEST(CivilDate, EveryDayOfTheStoredRangeRoundTripsInOrder) {
  // 1.1.0001 .. 31.12.9999: each day follows the one before and comes back.
  std::int64_t expected = DaysFromCivil(1, 1, 1);
  // The running count catches gaps and repeats between neighbouring days, month ends and leap days
  // included.
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        const std::int64_t n = DaysFromCivil(y, m, d);
        ASSERT_EQ(n, expected) << d << "." << m << "." << y;
        ASSERT_EQ(CivilFromDays(n), (CivilDate{y, m, d}));
        ++expected;
      }
    }
  }
}

TEST(CivilDate, LeapYearsAndValidDays) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  // The length 0 of a month outside 1..12 is what makes IsValidCivilDate refuse every day of it.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_TRUE(IsValidCivilDate(1, 1, 1));
  EXPECT_TRUE(IsValidCivilDate(2000, 2, 29));
  EXPECT_FALSE(IsValidCivilDate(1900, 2, 29));
  EXPECT_FALSE(IsValidCivilDate(0, 12, 31));
  EXPECT_FALSE(IsValidCivilDate(10000, 1, 1));
  EXPECT_FALSE(IsValidCivilDate(2023, 4, 31));
  EXPECT_FALSE(IsValidCivilDate(2023, 0, 1));
}

}  // namespace
}  // namespace lhp
