// Tests of the code-page converters against glibc iconv and of Czech letter case and order.
#include "base/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace lhp {
namespace {

// Every letter of Czech and Slovak, capitals first.
const std::string kUpperCzSk = "ÁÄČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽ";
// The 20 letters stand in the same order as in kUpperCzSk, so the letter-case test can compare the
// two strings whole.
const std::string kLowerCzSk = "áäčďéěíĺľňóôŕřšťúůýž";

// Takes ints because a braced list of char would refuse constants such as 0xB5 as narrowing where
// char is signed.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// glibc's converter, for checking the tables; nullopt-like false when the
// input has no conversion.
bool IconvConvert(const char* to, const char* from, const std::string& in, std::string& out) {
  // iconv_open takes the target encoding first and the source second, the same order as this
  // helper's parameters.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv wants a pointer to non-const input and moves it forward, so it works on a copy of `in`.
  std::string src = in;
  // A byte of a single-byte page needs at most three bytes in UTF-8, so four per byte leaves room;
  // the extra 16 keep the buffer from being empty for empty input.
  std::vector<char> buf(in.size() * 4 + 16);
  char* inp = src.data();
  size_t inleft = src.size();
  char* outp = buf.data();
  size_t outleft = buf.size();
  const size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  // Closed before the result is examined, so the failing return below releases the descriptor too.
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inleft != 0) return false;
  // iconv has moved outp past the last byte written, so the distance from the start of the buffer
  // is the length of the result.
  out.assign(buf.data(), static_cast<size_t>(outp - buf.data()));
  return true;
}

TEST(Codepage, CzechAndSlovakLettersRoundTrip) {
  for (const std::string& letters : {kUpperCzSk, kLowerCzSk}) {
    const std::string in1250 = Utf8ToCp1250(letters);
    const std::string in852 = Utf8ToCp852(letters);
    // One byte per letter, although each letter takes two bytes in UTF-8.
    EXPECT_EQ(in1250.size(), 20u);
    EXPECT_EQ(in852.size(), 20u);
    // Both converters use Replace, so a letter missing from a table would show up as '?' instead
    // of raising an error.
    EXPECT_EQ(in1250.find('?'), std::string::npos);
    EXPECT_EQ(in852.find('?'), std::string::npos);
    EXPECT_EQ(Cp1250ToUtf8(in1250), letters);
    EXPECT_EQ(Cp852ToUtf8(in852), letters);
  }
  EXPECT_EQ(Utf8ToCp1250("ř"), "\xF8");
  EXPECT_EQ(Utf8ToCp852("ř"), "\xFD");
  EXPECT_EQ(Cp852ToUtf8("\xE2"), "Ô");
}

TEST(Codepage, TheThirtyEightLettersBetweenCp852AndCp1250) {
  // Á É Í Ĺ Ó Ŕ Ú Ý á é í ĺ ó ŕ ú ý Č Ď Ě Ľ Ň Ö Ř Š Ť Ů Ž č ď ě ľ ň ö ř š ť ů ž
  const std::string cp852 =
      Bytes({0xB5, 0x90, 0xD6, 0x91, 0xE0, 0xE8, 0xE9, 0xED, 0xA0, 0x82, 0xA1, 0x92, 0xA2,
             0xEA, 0xA3, 0xEC, 0xAC, 0xD2, 0xB7, 0x95, 0xD5, 0x99, 0xFC, 0xE6, 0x9B, 0xDE,
             0xA6, 0x9F, 0xD4, 0xD8, 0x96, 0xE5, 0x94, 0xFD, 0xE7, 0x9C, 0x85, 0xA7});
  const std::string cp1250 =
      Bytes({0xC1, 0xC9, 0xCD, 0xC5, 0xD3, 0xC0, 0xDA, 0xDD, 0xE1, 0xE9, 0xED, 0xE5, 0xF3,
             0xE0, 0xFA, 0xFD, 0xC8, 0xCF, 0xCC, 0xBC, 0xD2, 0xD6, 0xD8, 0x8A, 0x8D, 0xD9,
             0x8E, 0xE8, 0xEF, 0xEC, 0xBE, 0xF2, 0xF6, 0xF8, 0x9A, 0x9D, 0xF9, 0x9E});
  // UTF-8 is the bridge between the two pages: cp852 byte B5 becomes Á and then cp1250 byte C1.
  // The next line takes the same path backwards.
  EXPECT_EQ(Utf8ToCp1250(Cp852ToUtf8(cp852)), cp1250);
  EXPECT_EQ(Utf8ToCp852(Cp1250ToUtf8(cp1250)), cp852);
}

TEST(Codepage, EveryByteRoundTrips) {
  std::string all;
  // The first byte is NUL. It survives because std::string and string_view carry a length and do
  // not stop at zero.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp852(Cp852ToUtf8(all)), all);
}

TEST(Codepage, TablesAgreeWithIconv) {
  struct Page {
    const char* iconv_name;
    std::string (*to_utf8)(std::string_view);
    std::string (*from_utf8)(std::string_view);
  };
  const Page pages[] = {{"CP1250", Cp1250ToUtf8, Utf8ToCp1250},
                        {"IBM852", Cp852ToUtf8, Utf8ToCp852}};
  for (const Page& page : pages) {
    std::string probe;
    // Converting a plain "A" shows whether this iconv knows the page at all; without it every byte
    // would look undefined below. The skip ends the whole test, not just this page.
    if (!IconvConvert("UTF-8", page.iconv_name, "A", probe)) {
      GTEST_SKIP() << page.iconv_name << " not available in iconv";
    }
    int checked = 0;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      std::string expected;
      // iconv gives no answer to compare with here; EveryByteRoundTrips covers these bytes.
      if (!IconvConvert("UTF-8", page.iconv_name, byte, expected)) continue;  // undefined
      ++checked;
      EXPECT_EQ(page.to_utf8(byte), expected) << page.iconv_name << " byte " << b;
      EXPECT_EQ(page.from_utf8(expected), byte) << page.iconv_name << " byte " << b;
    }
    // Keeps the loop from passing by skipping everything: cp1250 has 256 - 5 = 251 defined bytes,
    // and cp852 defines them all.
    EXPECT_GE(checked, 251) << page.iconv_name;
  }
}

TEST(Codepage, UnmappableAndInvalidBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1250("€ – „x“"), Bytes({0x80, ' ', 0x96, ' ', 0x84, 'x', 0x93}));
  // One mark per character, not per byte: ñ takes two bytes in UTF-8 and ─ takes three.
  EXPECT_EQ(Utf8ToCp1250("ñ─"), "??");        // Spanish letter, box drawing
  EXPECT_EQ(Utf8ToCp852("─┼"), "\xC4\xC5");
  EXPECT_EQ(Utf8ToCp852("€"), "?");
  EXPECT_EQ(Utf8ToCp1250("😀"), "?");
  // Only the lead byte is replaced and decoding resumes at the next one, so the b is kept. The
  // literal is split because b would otherwise be read as a hex digit of the escape.
  EXPECT_EQ(Utf8ToCp1250("a\xC5" "b"), "a?b");   // a lead byte without its continuation
  // A lenient decoder would read these two bytes as '/'. Each is invalid by itself, hence two
  // marks.
  EXPECT_EQ(Utf8ToCp1250("\xC0\xAF"), "??");     // overlong
  EXPECT_EQ(Utf8ToCp1250("\xED\xA0\x80"), "???");  // surrogate
  // E2 82 are the first two of the three bytes of €; both count as invalid when the third is
  // absent.
  EXPECT_EQ(Utf8ToCp1250("x\xE2\x82"), "x??");   // cut at the end
  // The length 3 is given explicitly, since building the string from the literal alone would stop
  // at the NUL.
  EXPECT_EQ(Utf8ToCp1250(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, LongTextConverts) {
  std::string text;
  // 21 characters in 30 bytes per round, so the text reaches 420,000 characters in 600,000 bytes
  // of UTF-8.
  for (int i = 0; i < 20000; ++i) text += "Příliš žluťoučký kůň ";
  const std::string back = Cp1250ToUtf8(Utf8ToCp1250(text));
  EXPECT_EQ(back, text);
  EXPECT_EQ(Cp852ToUtf8(Utf8ToCp852(text)), text);
}

// One text tried under both policies. offset counts the UTF-8 bytes before the failing character
// and index the characters: in "Žluť ñ" the ñ follows 2+1+1+2+1 = 7 bytes but only 5 characters.
struct PolicyCase {
  const char* page;
  std::string utf8;
  std::string replaced;  // under Replace
  char32_t character;    // under Fail: what failed where
  std::size_t offset;
  std::size_t index;
};

TEST(CodePageConverter, ReplaceWritesQuestionMarksFailNamesCharacterAndPosition) {
  const char32_t kNotUtf8 = UnmappableChar::kNotUtf8;
  const PolicyCase cases[] = {
      {"CP1250", "Žluť ñ", "\x8E" "lu\x9D ?", U'ñ', 7, 5},
      {"CP1250", "a\xC5" "b", "a?b", kNotUtf8, 1, 1},
      {"CP852", "x€", "x?", U'€', 1, 1},
      {"CP437", "é─ř", "\x82\xC4?", U'ř', 5, 2},
      {"ISO-8859-2", "ř😀", "\xF8?", U'😀', 2, 1},
      {"UTF-8", "ok\xFF", "ok?", kNotUtf8, 2, 2},
      {"CP932", "あž", "\x82\xA0?", U'ž', 3, 1},
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.page);
    const CodePage* page = CodePage::find(c.page);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->fromUtf8(c.utf8, UnmappablePolicy::Replace), c.replaced);
    std::string out;
    UnmappableChar failure;
    // Only the failure details are checked afterwards; the contents of out are unusable once this
    // returns false.
    EXPECT_FALSE(page->tryFromUtf8(c.utf8, out, &failure));
    EXPECT_EQ(failure.character, c.character);
    EXPECT_EQ(failure.offset, c.offset);
    EXPECT_EQ(failure.index, c.index);
    try {
      page->fromUtf8(c.utf8, UnmappablePolicy::Fail);
      // Reached only when nothing was thrown. ADD_FAILURE records it and lets the remaining cases
      // run, where FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const ECodePageError& e) {
      EXPECT_EQ(e.codePage(), page->name());
      EXPECT_EQ(e.where().offset, c.offset);
      // The message counts positions from 1 while index counts from 0.
      EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.index + 1)), std::string::npos) << e.what();
    }
  }
}

TEST(CodePageConverter, TheErrorShowsTheCharacter) {
  try {
    CodePage::cp1250().fromUtf8("Ab ñ", UnmappablePolicy::Fail);
    FAIL() << "no error";
  } catch (const ECodePageError& e) {
    EXPECT_EQ(e.where().describe(), "character \"ñ\" (U+00F1) at position 4");
    EXPECT_NE(std::string(e.what()).find("CP1250"), std::string::npos);
  }
  // Filled in member order: character, byte, offset, index. With kNotUtf8 the description shows
  // the byte instead of a character, and index 1 reads as position 2.
  UnmappableChar bad{UnmappableChar::kNotUtf8, 0xC5, 1, 1};
  EXPECT_EQ(bad.describe(), "byte 0xC5 that is no UTF-8 at position 2");
}

TEST(CodePageConverter, FoundByNumberOrNameOnce) {
  // Compares addresses, not contents: a page is one shared object however it is looked up, so
  // callers may keep and compare the pointers.
  EXPECT_EQ(CodePage::find(1250), &CodePage::cp1250());
  EXPECT_EQ(CodePage::find("cp1250"), &CodePage::cp1250());
  EXPECT_EQ(CodePage::find("WINDOWS-1250"), &CodePage::cp1250());
  EXPECT_EQ(CodePage::find("IBM852"), &CodePage::cp852());
  EXPECT_EQ(CodePage::find(437), CodePage::find("CP437"));
  EXPECT_EQ(CodePage::find(437)->number(), 437);
  EXPECT_EQ(CodePage::find(99999), nullptr);
  EXPECT_EQ(CodePage::find("NO-SUCH-PAGE"), nullptr);
}

TEST(CodePageConverter, SystemPagesAgreeWithIconvAndKeepEveryByte) {
  // Pages without a table of ours are read from iconv; the bytes iconv leaves
  // undefined stand for the control character of the same number.
  for (const char* name : {"CP437", "CP1252", "ISO-8859-2", "CP1250", "IBM852"}) {
    SCOPED_TRACE(name);
    const CodePage* page = CodePage::find(name);
    ASSERT_NE(page, nullptr);
    std::string all;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      // Every byte joins the round trip below, including those iconv cannot convert and the
      // comparison therefore passes over.
      all += byte;
      std::string expected;
      if (IconvConvert("UTF-8", name, byte, expected)) {
        EXPECT_EQ(page->toUtf8(byte), expected) << b;
      }
    }
    std::string back;
    // A true result means that each character the page produces has a byte to go back to.
    EXPECT_TRUE(page->tryFromUtf8(page->toUtf8(all), back));
    EXPECT_EQ(back, all);
  }
}

TEST(CodePageConverter, MultiBytePagesConvertPerCall) {
  const CodePage* page = CodePage::find("CP932");
  ASSERT_NE(page, nullptr);
  // 82 A0 is the single character あ in this page, so four bytes become three characters.
  EXPECT_EQ(page->toUtf8("a\x82\xA0" "b"), "aあb");
  EXPECT_EQ(page->toUtf8("a\x82"), "a?");  // a lead byte cut off
  EXPECT_EQ(page->fromUtf8("aあb", UnmappablePolicy::Fail), "a\x82\xA0" "b");
}

TEST(CodePageConverter, Utf8PageChecksTheText) {
  const CodePage* page = CodePage::find("utf8");
  ASSERT_NE(page, nullptr);
  // The valid letters pass unchanged, and each of the two invalid bytes gets its own mark.
  EXPECT_EQ(page->toUtf8("žluť\xC0\xAF"), "žluť??");
  EXPECT_EQ(page->fromUtf8("žluť", UnmappablePolicy::Fail), "žluť");
}

TEST(LetterCase, CzechAndSlovakLetters) {
  EXPECT_EQ(UpperCaseCz(kLowerCzSk), kUpperCzSk);
  EXPECT_EQ(LowerCaseCz(kUpperCzSk), kLowerCzSk);
  EXPECT_EQ(UpperCaseCz("Příliš žluťoučký kůň úpěl ďábelské ódy"),
            "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY");
  // The other letters of cp1250 fold too.
  EXPECT_EQ(UpperCaseCz("łąśźżőűăęńţşć"), "ŁĄŚŹŻŐŰĂĘŃŢŞĆ");
  EXPECT_EQ(LowerCaseCz("ŁĄŚŹŻŐŰĂĘŃŢŞĆ"), "łąśźżőűăęńţşć");
  // Kept: ß, µ, ÷, Greek and Cyrillic (not cp1250 letters), digits, bytes that are no UTF-8.
  EXPECT_EQ(UpperCaseCz("ß µ ÷ αβ жы 12"), "ß µ ÷ αβ жы 12");
  // The invalid byte stays as it is, and the letters on both sides of it are still folded.
  EXPECT_EQ(UpperCaseCz("a\xFF" "b"), "A\xFF" "B");
  // Every ASCII character, alone and in a text with a letter of its own code page.
  for (int c = 1; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    const std::string upper(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c));
    const std::string lower(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
    EXPECT_EQ(UpperCaseCz(one), upper) << c;
    EXPECT_EQ(LowerCaseCz(one), lower) << c;
    // A neighbouring letter beyond ASCII must not change how the ASCII character folds.
    EXPECT_EQ(UpperCaseCz(one + "ž"), upper + "Ž") << c;
    EXPECT_EQ(LowerCaseCz(one + "Ž"), lower + "ž") << c;
  }
  EXPECT_EQ(UpperCaseCz(""), "");
  EXPECT_EQ(UpperCaseCz("5s1 ab"), "5S1 AB");
  EXPECT_EQ(LowerCaseCz("5S1 AB"), "5s1 ab");
}

TEST(LetterCase, SameText) {
  EXPECT_TRUE(SameTextCz("Šumava", "ŠUMAVA"));
  EXPECT_TRUE(SameTextCz("řeka", "ŘEKA"));
  // Only case is ignored; a diacritic still makes the texts differ.
  EXPECT_FALSE(SameTextCz("reka", "řeka"));
  EXPECT_FALSE(SameTextCz("a", "a "));
  EXPECT_TRUE(SameTextAscii("TLesniCelek", "tlesnicelek"));
  // The two letters are C4 8D and C4 8C in UTF-8. Folding A to Z leaves these bytes alone, so they
  // stay different.
  EXPECT_FALSE(SameTextAscii("č", "Č"));
  EXPECT_FALSE(SameTextAscii("ab", "abc"));
  EXPECT_EQ(UpperCaseAscii("žluť abc"), "žLUť ABC");
}

TEST(LetterCase, CzechOrder) {
  // Each text sorts before the next one.
  const char* const ordered[] = {
      "",      "1",     "9a",    "a",     "á",     "áb",    "Ac",    "b",     "cibule",
      "Cž",    "čaj",   "Čáp",   "ďas",   "dub",   "e",     "hrad",  "hZ",    "chata",
      "Chrám", "id",    "íkos",  "ruka",  "rz",    "řeka",  "sova",  "šum",   "tis",
      "ťuk",   "u",     "ú",     "ů",     "zub",   "žába",  "Žluť"};
  const int n = static_cast<int>(std::size(ordered));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // All pairs are compared in both directions, which also checks that swapping the arguments
      // flips the sign and that a text equals itself. "ďas" precedes "dub" because ď ranks with d
      // and a comes before u, while "čaj" follows "Cž" because č is a letter after c.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(CompareTextCz(ordered[i], ordered[j]), expected)
          << '"' << ordered[i] << "\" vs \"" << ordered[j] << '"';
    }
  }
  EXPECT_EQ(CompareTextCz("CHATA", "chata"), 0);
  EXPECT_EQ(CompareTextCz("Šumava", "šUMAVA"), 0);
}

TEST(Cp1250Length, CharactersNotBytes) {
  EXPECT_EQ(Cp1250Length(""), 0u);
  EXPECT_EQ(Cp1250Length("abc"), 3u);
  EXPECT_EQ(Cp1250Length("žluťoučký"), 9u);
  // € has a byte of its own in cp1250 and the emoji counts as the one '?' that would replace it.
  EXPECT_EQ(Cp1250Length("€😀"), 2u);  // '?' for the one cp1250 lacks
  EXPECT_EQ(Cp1250Length("a\xC5"), 2u);
  // Ties the count to what the conversion really writes, which is what a column width has to hold.
  EXPECT_EQ(Cp1250Length("Příliš žluťoučký"), Utf8ToCp1250("Příliš žluťoučký").size());
}

}  // namespace
}  // namespace lhp
