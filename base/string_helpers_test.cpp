// Tests of the small text helpers.
#include "base/string_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/number_format.h"

namespace lhp {
namespace {

// Checks the text helpers mostly through tables of inputs and expected results, each run in a loop
// that prints the failing input. Number reading and float formatting depend on the current decimal
// separator, so tests that need a certain one hold a SeparatorScope, which sets it and puts the
// former one back at the end of the block. Other tests need no setup and can run in any order.
class SeparatorScope {
 public:
  // old_ is initialised before the body runs, so it holds the setting from before the change.
  explicit SeparatorScope(char c) : old_(DecimalSeparator()) { SetDecimalSeparator(c); }
  ~SeparatorScope() { SetDecimalSeparator(old_); }

 private:
  char old_;
};

TEST(StrToIntLenient, NumberAtTheStartKeepsItsSign) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // The lowest value is written as a subtraction because 2147483648 does not fit an int, and the
  // minus sign would be applied only afterwards. "$FFFFFFFF" gives -1 because hexadecimal digits
  // fill the 32 bits directly.
  const Case cases[] = {
      {"12", 12},
      {"$1F", 31},
      {"0x1F", 31},
      {"12ab", 12},
      {"-5", -5},
      {"-5x", -5},  // the sign stays with a trailing letter
      {"-2,5", -2},
      {"+8;", 8},
      {"", 0},
      {"  7", 7},
      {"7  ", 7},
      {"abc", 0},
      {"-", 0},
      {"$FFFFFFFF", -1},
      {"$1Fz", 31},
      {"-0x10 px", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"99999999999", 999999999},  // stops before the digit that would overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToIntLenient(c.text), c.value) << c.text;
  }
}

TEST(StrToFloatAny, EitherSeparatorUnderEitherSetting) {
  for (char sep : {',', '.'}) {
    // Made anew in each pass, so the former separator is back before the next one is set.
    SeparatorScope scope(sep);
    EXPECT_TRUE(IsFloat("1.5")) << sep;
    EXPECT_TRUE(IsFloat("1,5")) << sep;
    EXPECT_EQ(StrToFloatAny("1.5"), 1.5) << sep;
    EXPECT_EQ(StrToFloatAny(" -1,5 "), -1.5) << sep;
    // Only one separator is ever swapped, so "1.2.3" becomes "1,2.3" and still has two different
    // ones.
    EXPECT_FALSE(IsFloat("1.2.3")) << sep;
    EXPECT_FALSE(IsFloat("1,2,3")) << sep;
    // The swap gives "1.000.5", so thousands separators are refused under both settings.
    EXPECT_FALSE(IsFloat("1,000.5")) << sep;
    EXPECT_FALSE(IsFloat("")) << sep;
    EXPECT_FALSE(IsFloat("slovo")) << sep;
    EXPECT_EQ(StrToFloatAny("slovo"), 0.0) << sep;
    EXPECT_EQ(StrToFloatAny("2E3"), 2000.0) << sep;
  }
}

TEST(StrToFloatAny, ReadsTheWholeText) {
  SeparatorScope comma(',');
  // Long enough to show a reader that looks at only a leading part: it would miss the letters
  // appended below and accept the text.
  const std::string digits(63, '1');
  EXPECT_TRUE(IsFloat(digits));
  EXPECT_FALSE(IsFloat(digits + "abc"));
  EXPECT_EQ(StrToFloatAny(digits + "abc"), 0.0);
  // The number sits behind 100 blanks, and blanks on both sides do not count against it.
  EXPECT_TRUE(IsFloat(std::string(100, ' ') + "2,5" + std::string(100, ' ')));
}

TEST(BooleanWords, TrueFalse) {
  EXPECT_EQ(BoolToStrTF(true), "TRUE");
  EXPECT_EQ(BoolToStrTF(false), "FALSE");
  EXPECT_TRUE(StrToBoolT("TRUE"));
  EXPECT_TRUE(StrToBoolT("t"));
  EXPECT_TRUE(StrToBoolT("Tak"));
  EXPECT_FALSE(StrToBoolT("FALSE"));
  // The first character is a blank, and StrToBoolT does not trim.
  EXPECT_FALSE(StrToBoolT(" TRUE"));
  EXPECT_FALSE(StrToBoolT("ANO"));
  EXPECT_FALSE(StrToBoolT(""));
}

TEST(WithTPrefix, AddsTUnlessThere) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "šablona" starts with a byte beyond ASCII, which is neither 'T' nor 't', so the prefix goes in
  // front of the whole letter.
  const Case cases[] = {{"Porost", "TPorost"}, {"tabulka", "tabulka"}, {"TEtaz", "TEtaz"},
                        {"", ""},              {"šablona", "Tšablona"}};
  for (const Case& c : cases) {
    // A fresh copy for each row, since WithTPrefix changes its argument.
    std::string s = c.in;
    EXPECT_EQ(WithTPrefix(s), c.out);
    EXPECT_EQ(s, c.out) << "the variable changes too";
  }
}

TEST(SwapFirstChar, FirstOfTheTwoIsSwapped) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In the rows with both separators only the first one changes, even when that leaves two alike:
  // "1.000,5" becomes "1,000,5".
  const Case cases[] = {{"1.5", "1,5"}, {"1,5", "1.5"}, {"1.000,5", "1,000,5"},
                        {"1,000.5", "1.000.5"}, {"15", "15"}, {"", ""}};
  for (const Case& c : cases) {
    std::string s = c.in;
    SwapFirstChar(s, '.', ',');
    EXPECT_EQ(s, c.out) << c.in;
  }
  // Bytes beyond 127 are never sought, so UTF-8 letters are not split.
  std::string s = "č.x";
  // The letter č begins with the byte C4, yet it is not matched. The '.' is found instead and
  // replaced by that byte.
  SwapFirstChar(s, '\xC4', '.');
  EXPECT_EQ(s, "č\xC4x");
}

TEST(WithTrailingBackslash, AppendsTheSeparatorOnce) {
  std::string dir = "/data/lhp";
  EXPECT_EQ(WithTrailingBackslash(dir), "/data/lhp/");
  EXPECT_EQ(dir, "/data/lhp/");
  // dir already ends with the separator from the first call, so a second call adds nothing.
  EXPECT_EQ(WithTrailingBackslash(dir), "/data/lhp/");
  EXPECT_EQ(dir, "/data/lhp/");
  std::string empty;
  EXPECT_EQ(WithTrailingBackslash(empty), "/");
  EXPECT_EQ(empty, "");
}

TEST(TrimBlanks, BlanksAndNulsOnly) {
  using namespace std::string_literals;
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  // The s suffix keeps the literal's full length; as a plain C string it would end at the first
  // NUL.
  EXPECT_EQ(TrimBlanks("\0 x\0 "s), "x");
  EXPECT_EQ(TrimBlanks("\tx\t"), "\tx\t");
  EXPECT_EQ(TrimBlanks(" \0 "s), "");
  EXPECT_EQ(TrimBlanks(""), "");
}

TEST(FormatFloatWidth, PaddedFixedNotation) {
  SeparatorScope comma(',');
  EXPECT_EQ(FormatFloatWidth(8, 2, 3.14159), "    3,14");
  // The width is a minimum: four characters stay whole in a width of 2.
  EXPECT_EQ(FormatFloatWidth(2, 2, 3.14159), "3,14");
  // -2.5 and the 0.25 below are exact in binary, so they are true ties, and both go to the even
  // digit.
  EXPECT_EQ(FormatFloatWidth(6, 0, -2.5), "    -2");
  EXPECT_EQ(FormatFloatWidth(0, 1, 0.25), "0,2");
}

TEST(SplitNameValue, AtTheFirstEqualsSign) {
  struct Case {
    std::string text;
    std::string name;
    std::string value;
    bool found;
  };
  // The separator stands at index 299, which checks that the search and both parts have no short
  // length limit.
  std::string long_line = std::string(299, 'a') + "=" + "hodnota";
  const Case cases[] = {
      {" a = b ", "a", "b", true},
      {"a=", "a", "", true},
      {"abc", "abc", "", false},
      {"=x", "", "x", true},
      {"k=v=w", "k", "v=w", true},
      {long_line, std::string(299, 'a'), "hodnota", true},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that both outputs are replaced, also in the rows without a
    // separator.
    std::string name = "old";
    std::string value = "old";
    EXPECT_EQ(SplitNameValue(c.text, name, value), c.found) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(SplitAtChar, AnySeparator) {
  std::string before = "old";
  std::string after = "old";
  EXPECT_TRUE(SplitAtChar("x;", ';', before, after));
  EXPECT_EQ(before, "x");
  EXPECT_EQ(after, "");
  EXPECT_FALSE(SplitAtChar(" x ", ';', before, after));
  EXPECT_EQ(before, "x");
  EXPECT_EQ(after, "");
  // The blanks beside the bar are trimmed while the multi-byte letters at the ends of the parts
  // stay whole.
  EXPECT_TRUE(SplitAtChar("Šumava | Boubín", '|', before, after));
  EXPECT_EQ(before, "Šumava");
  EXPECT_EQ(after, "Boubín");
}

TEST(NextToken, PathTokens) {
  struct Case {
    const char* text;
    int position;
    const char* token;
    char delimiter;
    int next;
  };
  // The first four rows form a chain: each answered position (3, 7, 8) is where the next row
  // starts, and 10 ends it for a text of 8 characters. Position 7 is itself a delimiter, so its
  // token is empty.
  const Case cases[] = {
      {"A( b ).C", 1, "A", '(', 3},
      {"A( b ).C", 3, "b", ')', 7},
      {"A( b ).C", 7, "", '.', 8},
      {"A( b ).C", 8, "C", '\0', 10},  // the end: length + 2
      {"A( b ).C", 9, "", '\0', 10},   // just past the end
      {"A( b ).C", 20, "", '\0', 21},  // beyond the end
      {"", 1, "", '\0', 1},
      {"", 5, "", '\0', 5},
      {"abc", 0, "abc", '\0', 5},
      // Positions count characters: Š and č are one each.
      {"Šč.d(e)", 1, "Šč", '.', 4},
      {"Šč.d(e)", 4, "d", '(', 6},
      {"Šč.d(e)", 6, "e", ')', 8},
  };
  for (const Case& c : cases) {
    Token t = NextTokenTrimmed(c.text, "().", c.position);
    EXPECT_EQ(t.text, c.token) << c.text << " @" << c.position;
    EXPECT_EQ(t.delimiter, c.delimiter) << c.text << " @" << c.position;
    EXPECT_EQ(t.next, c.next) << c.text << " @" << c.position;
  }
}

TEST(NextToken, UntrimmedAndOnlyAsciiDelimiters) {
  Token t = NextToken("A( b ).C", "().", 3);
  EXPECT_EQ(t.text, " b ");
  EXPECT_EQ(t.delimiter, ')');
  EXPECT_EQ(t.next, 7);
  // A delimiter set holding a byte beyond 127 never cuts a UTF-8 letter.
  t = NextToken("čx;y", "\x8D;", 1);
  // The byte 8D is the second byte of č. The letter counts as one character, so ";" is the third
  // and next is 4.
  EXPECT_EQ(t.text, "čx");
  EXPECT_EQ(t.delimiter, ';');
  EXPECT_EQ(t.next, 4);
  t = NextTokenTrimmed("  \t a  ", ";", 1);
  // Trimming stops at the tab, so the blank behind it stays.
  EXPECT_EQ(t.text, "\t a");
}

TEST(Utf8CharLength, ValidSequencesWholeAndAnythingElseAByte) {
  struct Case {
    std::string text;
    std::size_t at, length;
  };
  // The literal "\xC4" "a" is in two pieces because a hexadecimal escape would otherwise take the
  // a as a further digit.
  const Case cases[] = {
      {"a", 0, 1},
      {"\xC4\x8D", 0, 2},          // č
      {"\xE2\x82\xAC", 0, 3},      // €
      {"\xF0\x9F\x8C\xB2", 0, 4},  // a tree
      {"x\xC5\xBE", 1, 2},         // ž after a letter
      {"\xC4", 0, 1},              // cut short at the end
      {"\xE2\x82", 0, 1},
      {"\xC4" "a", 0, 1},          // not followed by a continuation byte
      {"\x8D", 0, 1},              // a stray continuation byte
      {"\xFF", 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CharLength(c.text, c.at), c.length) << c.text;
}

}  // namespace
}  // namespace lhp
