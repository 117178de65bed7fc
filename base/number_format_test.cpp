// Tests of number texts: halves to even, the decimal separator, lenient and strict parsing.
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace lhp {
namespace {

// Pins the decimal separator for one test and puts the old one back.
class SeparatorScope {
 public:
  explicit SeparatorScope(char c) : old_(DecimalSeparator()) { SetDecimalSeparator(c); }
  ~SeparatorScope() { SetDecimalSeparator(old_); }

 private:
  char old_;
};

TEST(NumberFormat, DefaultSeparatorIsComma) { EXPECT_EQ(DecimalSeparator(), ','); }

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  SeparatorScope comma(',');
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-2.5, "-2,5"},
      {1.5, "1,5"},
      {0.1, "0,1"},
      {1.0 / 3.0, "0,333333333333333"},
      {2.0 / 3.0, "0,666666666666667"},
      {100.0, "100"},
      {1234567890.123456789, "1234567890,12346"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {9999999999999999.0, "1E16"},  // rounds to 16 digits before the separator
      {1e20, "1E20"},
      {123456789012345678.0, "1,23456789012346E17"},
      {-1e100, "-1E100"},
      {1.5e-6, "1,5E-6"},
      {0.0001, "0,0001"},  // the smallest fixed value
      {0.00012, "0,00012"},
      {0.00001, "1E-5"},
      {0.0000442615029219009, "4,42615029219009E-5"},
      {0.0001 * 0.9999999, "9,999999E-5"},
      {std::numeric_limits<double>::max(), "1,79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
      {std::numeric_limits<double>::min(), "2,2250738585072E-308"},
      {inf, "INF"},
      {-inf, "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  }
}

TEST(FloatToStr, TiesOfTheExactExpansionGoToEven) {
  SeparatorScope comma(',');
  // Both are exact doubles with a 5 in the 16th digit.
  EXPECT_EQ(FloatToStr(1234567890123465.0), "1,23456789012346E15");
  EXPECT_EQ(FloatToStr(1234567890123475.0), "1,23456789012348E15");
  // 0.15 is just below its decimal text, so it does not round up.
  EXPECT_EQ(FloatToStr(0.15), "0,15");
}

// The value without the text is the value of the text, bit for bit: the
// ends of the double range, ties at the 15th digit, sums of areas.
TEST(FloatToStr, ValueWithoutTheTextIsTheTextsValue) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values{0.0,     -0.0,    0.1 + 0.2, 2.0 / 3.0, 1234567890123465.0, 1234567890123475.0,
                             0.15,    -2.5e-7, 1e300,     1.5e300,   9e-301,             5e-324,
                             1.7e308, -1e-310, inf,       -inf,      std::nan("")};
  std::uint64_t bits = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 2000; ++i) {  // areas and volumes as the plans compute them
    bits = bits * 6364136223846793005u + 1442695040888963407u;
    values.push_back(static_cast<double>(bits >> 11) / static_cast<double>(1u << 20) / 1000.0 * ((i % 3) - 1));
  }
  for (char separator : {',', '.'}) {
    SeparatorScope scope(separator);
    for (double v : values) {
      double expected = 0;
      if (!TryStrToFloat(FloatToStr(v), expected)) expected = 0;
      const double got = FloatToStrValue(v);
      EXPECT_TRUE(got == expected && std::signbit(got) == std::signbit(expected)) << FloatToStr(v);
    }
  }
}

// Values rounded in integers agree with their text across the decades
// where that is done and past its ends, at ties and next to them, and at
// the powers of ten where the number of digits changes.
TEST(FloatToStr, ValueRoundedInIntegersIsTheTextsValue) {
  std::vector<double> values;
  for (int decade = -12; decade <= 40; ++decade) {
    const double p = std::pow(10.0, decade);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), 9.999999999999995 * p,
                     9.9999999999999949 * p, 1.000000000000005 * p, 4.5 * p, 1.0 / 3.0 * p}) {
      values.push_back(x);
      values.push_back(-x);
    }
  }
  // Exact ties at the 16th digit and their neighbours.
  for (double tie : {1234567890123465.0, 1234567890123475.0, 100000000000000.5, 999999999999999.5, 0.5,
                     1.5, 2.5e-1}) {
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 2 * tie));
  }
  std::uint64_t bits = 0x2545F4914F6CDD1Du;
  for (int i = 0; i < 20000; ++i) {  // any magnitude from 1e-15 to 1e45
    bits = bits * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(bits >> 11) / 9007199254740992.0;
    values.push_back(std::pow(10.0, -15 + 60 * unit) * ((bits & 1) ? 1 : -1));
  }
  for (double v : values) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14);
    double expected = 0;
    std::from_chars(text, written.ptr, expected, std::chars_format::scientific);
    EXPECT_EQ(FloatToStrValue(v), expected) << std::string_view(text, static_cast<std::size_t>(written.ptr - text));
  }
}

TEST(FloatToStr, UsesTheSeparatorSet) {
  SeparatorScope point('.');
  EXPECT_EQ(FloatToStr(-2.5), "-2.5");
  EXPECT_EQ(FloatToStr(1.5e-6), "1.5E-6");
}

TEST(TryStrToFloat, ReadsDelphiFloatTexts) {
  SeparatorScope comma(',');
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1,5", true, 1.5},
      {"  -2,5  ", true, -2.5},
      {"+3", true, 3},
      {",5", true, 0.5},
      {"5,", true, 5},
      {"1E3", true, 1000},
      {"1,5e-2", true, 0.015},
      {"2E+2", true, 200},
      {"1E-400", true, 0},
      {"0,000e9999", true, 0},
      {"123456789012345678901234567890", true, 1.2345678901234568e29},
      {"1.5", false, 0},  // the other separator
      {"", false, 0},
      {"   ", false, 0},
      {",", false, 0},
      {"-", false, 0},
      {"1E", false, 0},
      {"1E+", false, 0},
      {"1,2,3", false, 0},
      {"1 000", false, 0},
      {"1x", false, 0},
      {"\t1", false, 0},  // only spaces are blanks
      {"INF", false, 0},
      {"NAN", false, 0},
      {"1E400", false, 0},  // beyond the double range
      {"1E99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(v, -7) << c.text << ": out changed on failure";
    }
  }
}

TEST(TryStrToFloat, PointSeparator) {
  SeparatorScope point('.');
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1.5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(TryStrToFloat("1,5", v));
}

TEST(TryStrToFloat, RoundTripsFloatToStr) {
  SeparatorScope comma(',');
  for (double v : {0.1, -2.5, 1.0 / 3.0, 1e20, 1.5e-6, 123456789.125, 6.02214076e23}) {
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14);
  }
}

TEST(TryStrToInt, ReadsValTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"12", true, 12},
      {"  7", true, 7},
      {"-5", true, -5},
      {"+5", true, 5},
      {"$1F", true, 31},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"x10", true, 16},
      {"-$10", true, -16},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"$7FFFFFFF", true, 2147483647},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12 ", false, 0},
      {"12ab", false, 0},
      {"1,5", false, 0},
      {"$1G", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = -7;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
  }
}

TEST(FormatFixed, FixedNotationWithTheSeparator) {
  SeparatorScope comma(',');
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {3.14159, 2, "3,14"},
      {2.5, 0, "2"},    // halves to even
      {3.5, 0, "4"},
      {0.125, 2, "0,12"},
      {0.375, 2, "0,38"},
      {2.675, 2, "2,67"},  // just below 2.675
      {-1.5, 1, "-1,5"},
      {-0.001, 2, "0,00"},
      {-0.0, 1, "0,0"},
      {1234567.891, 1, "1234567,9"},
      {1e20, 2, "100000000000000000000,00"},
      {7, -3, "7"},
      {std::numeric_limits<double>::infinity(), 2, "INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
  }
  SeparatorScope point('.');
  EXPECT_EQ(FormatFixed(3.14159, 3), "3.142");
}

TEST(FloatToStrFFixed, RoundsToThePrecisionThenPadsTheDecimals) {
  struct Case {
    double value;
    int precision, digits;
    const char* text;
  };
  const Case cases[] = {
      {2.3, 6, 3, "2,300"},
      {123.456789, 4, 4, "123,5000"},  // four significant digits, then four decimals
      {1.0005, 7, 4, "1,0005"},
      {-0.25, 6, 1, "-0,2"},           // the half goes to the even digit
      {0.0, 6, 3, "0,000"},
      {999999.4, 6, 3, "999999,000"},
      {1234567.0, 6, 3, "1,23457E6"},  // more integer digits than the precision
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStrFFixed(c.value, c.precision, c.digits), c.text) << c.value;
}

}  // namespace
}  // namespace lhp
