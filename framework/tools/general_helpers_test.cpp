// Tests of the general helpers.
#include "framework/tools/general_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/codepage.h"
#include "base/temp_dir_test.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Position i here names the letter whose byte stands at position i of each LetterTable. The order
// must match the tables exactly, because the tests below pair the two by index alone.
const char* const kLetters[kLetterTableSize] = {
    "Á", "É", "Í", "Ĺ", "Ó", "Ŕ", "Ú", "Ý", "á", "é", "í", "ĺ", "ó", "ŕ", "ú", "ý", "Č", "Ď", "Ě",
    "Ľ", "Ň", "Ö", "Ř", "Š", "Ť", "Ů", "Ž", "č", "ď", "ě", "ľ", "ň", "ö", "ř", "š", "ť", "ů", "ž"};

// The cast keeps the bit pattern of bytes above 0x7F where char is signed, so 0xFD stays the byte
// 0xFD in the string.
std::string byte(unsigned char b) { return std::string(1, static_cast<char>(b)); }

using lhp::test_support::TempDir;

// The temporary stream closes at the end of the statement, so the file exists with one byte in it
// and no descriptor stays open on it.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(LetterTables, CodePageTablesHoldEveryLetterInItsCodePage) {
  for (int i = 0; i < kLetterTableSize; ++i) {
    SCOPED_TRACE(kLetters[i]);
    // The full code page converters serve as the reference: each table byte is decoded alone and
    // must give the letter of the same position.
    EXPECT_EQ(Cp1250ToUtf8(byte(LettersCp1250()[static_cast<std::size_t>(i)])), kLetters[i]);
    EXPECT_EQ(Cp852ToUtf8(byte(LettersCp852()[static_cast<std::size_t>(i)])), kLetters[i]);
    // cp852 -> cp1250 round trip of every letter.
    EXPECT_EQ(Cp852LettersToUtf8(Utf8ToCp852(kLetters[i])), kLetters[i]);
  }
}

TEST(LetterTables, EveryTableGivesEachLetterItsOwnByte) {
  // LettersPlain is left out because its letters share bytes: É and Ě both become E. In the other
  // tables a repeated byte would make the search by byte ambiguous, and one of the two letters
  // could not be got back.
  for (const LetterTable* t : {&LettersCp1250(), &LettersCp852(), &LettersDbf()}) {
    for (int i = 0; i < kLetterTableSize; ++i) {
      for (int j = i + 1; j < kLetterTableSize; ++j) {
        EXPECT_NE((*t)[static_cast<std::size_t>(i)], (*t)[static_cast<std::size_t>(j)])
            << kLetters[i] << " and " << kLetters[j];
      }
    }
  }
}

TEST(LetterTables, Cp852ToWin1250ChangesOnlyTheLetters) {
  EXPECT_EQ(Cp852ToWin1250(byte(0xFD)), byte(0xF8));  // ř
  EXPECT_EQ(Cp852ToWin1250(byte(0xE2)), byte(0xE2));  // Ô of cp852 is not in the table
  EXPECT_EQ(Cp852ToWin1250("abc 123"), "abc 123");
  // The literals are split because a hex escape takes every hex digit that follows it: "\xACern"
  // would swallow the e of "ern".
  EXPECT_EQ(Cp852LettersToUtf8("\xAC" "ern\xA0 " "\xA6" "ena"), "Černá Žena");
}

TEST(LetterTables, DbfOwnerNamesGiveEveryLetterBack) {
  for (int i = 0; i < kLetterTableSize; ++i) {
    EXPECT_EQ(DbfTextToUtf8(byte(LettersDbf()[static_cast<std::size_t>(i)])), kLetters[i]);
  }
  // Read directly as cp1250, the bytes 0xC5, 0xE0 and 0xE5 would be Ĺ, ŕ and ĺ. The exchange
  // through the table therefore has to come before the decoding.
  EXPECT_EQ(DbfTextToUtf8(byte(0xC5)), "Á");
  EXPECT_EQ(DbfTextToUtf8(byte(0xE0)), "Ď");  // was ŕ
  EXPECT_EQ(DbfTextToUtf8(byte(0xE5)), "Ť");  // was ĺ
  EXPECT_EQ(DbfTextToUtf8("\xE0" "ura\xE7"), "Ďurač");
  EXPECT_EQ(DbfTextToUtf8("\xE5" "ich\xEA"), "Ťichě");
}

TEST(LetterTables, RemoveDiacritics) {
  EXPECT_EQ(RemoveDiacritics("Žluťoučký kůň"), "Zlutoucky kun");
  std::string all, plain;
  for (int i = 0; i < kLetterTableSize; ++i) {
    all += kLetters[i];
    plain += static_cast<char>(LettersPlain()[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(RemoveDiacritics(all), plain);
  // These letters are outside the 38 of the table, so they pass through unchanged although two of
  // them carry diacritics.
  EXPECT_EQ(RemoveDiacritics("Ô ä ß"), "Ô ä ß");
}

TEST(SqlTexts, Cases) {
  // The literal carries its own quotes, while null stands bare. For " 1 . 12 .1999" the blanks
  // around the parts go, the day is padded to 01 and month 12 becomes PRO.
  struct Case {
    const char* in;
    const char* literal;
  } cases[] = {
      {"5.3.2001", "'05-BŘE-2001'"}, {"15.13.2001", "null"}, {"2001", "null"},
      {" 1 . 12 .1999", "'01-PRO-1999'"}, {"31.0.2000", "null"}, {"12.7.2000", "'12-ČVC-2000'"},
  };
  for (const auto& c : cases) EXPECT_EQ(DateToSqlLiteral(c.in), c.literal) << c.in;
  // A month that is a number outside 1..12 gives null, but one that is no number raises, so
  // callers have to expect both outcomes.
  EXPECT_THROW(DateToSqlLiteral("5.x.2001"), EConvertError);
  EXPECT_EQ(QuoteForSql("O'Neil"), "O''Neil");
  EXPECT_EQ(QuoteForSql("plain"), "plain");
  EXPECT_EQ(CommaToPoint("1,5,6"), "1.5.6");
  EXPECT_EQ(CommaToPointOrNull(""), "null");
  EXPECT_EQ(CommaToPointOrNull("2,5"), "2.5");
}

TEST(SqlTexts, TypedValuesForBinding) {
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The fields are in the order year, month, day, the reverse of the text.
  EXPECT_EQ(DateTextToSqlDate("5.3.2001"), (SqlDate{2001, 3, 5}));
  EXPECT_EQ(DateTextToSqlDate("15.13.2001"), std::nullopt);
  EXPECT_EQ(DateTextToSqlDate("2001"), std::nullopt);
  EXPECT_THROW(DateTextToSqlDate("5.x.2001"), EConvertError);
  EXPECT_THROW(DateTextToSqlDate("5.3.20'01"), EConvertError);
  EXPECT_EQ(NumberTextToSqlNumber(""), std::nullopt);
  EXPECT_DOUBLE_EQ(*NumberTextToSqlNumber("2,5"), 2.5);
  EXPECT_DOUBLE_EQ(*NumberTextToSqlNumber("2.5"), 2.5);
  // The whole text has to be a number; a valid beginning such as "1" is not enough.
  EXPECT_THROW(NumberTextToSqlNumber("1; drop table x"), EConvertError);
}

TEST(TextSplitting, Cases) {
  EXPECT_EQ(SplitByListSeparator("a@$&b@$&"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(SplitByListSeparator(""), (std::vector<std::string>{""}));
  // Both strings are reused from call to call, so the functions must overwrite them. After
  // "key=>value" the after-part holds "value", and the call with "none" has to empty it.
  std::string b, a;
  SplitAtSubstring("key=>value", "=>", b, a);
  EXPECT_EQ(b + "|" + a, "key|value");
  SplitAtSubstring("none", "=>", b, a);
  EXPECT_EQ(b + "|" + a, "none|");
  EXPECT_EQ(InsertBeforeSubstring("a.b", ".", "X"), "aX.b");
  EXPECT_EQ(InsertBeforeSubstring("ab", ".", "X"), "abX.");
  // The separators stand at characters 2 and 4. Limit 5 finds the one at 4, limit 3 only the one
  // at 2, and limit 1 none, which puts the whole text in the after-part.
  SplitAtLastSubstring("a/b/c", "/", 5, b, a);
  EXPECT_EQ(b + "|" + a, "a/b|c");
  SplitAtLastSubstring("a/b/c", "/", 3, b, a);
  EXPECT_EQ(b + "|" + a, "a|b/c");
  SplitAtLastSubstring("a/b/c", "/", 1, b, a);
  EXPECT_EQ(b + "|" + a, "|a/b/c");
  EXPECT_EQ(TextBeforeChar("a.b.c", '.'), "a");
  EXPECT_EQ(TextBeforeChar("abc", '.'), "abc");
  EXPECT_EQ(TextAfterChar("a.b.c", '.'), "b.c");
  EXPECT_EQ(TextAfterChar("", '.'), "");
  EXPECT_EQ(TextBeforeLastChar("/d/e/f.txt", '/'), "/d/e");
  EXPECT_EQ(TextBeforeLastChar("f.txt", '/'), "");
  EXPECT_EQ(TextAfterLastChar("/d/e/f.txt", '/'), "f.txt");
  EXPECT_EQ(TextAfterLastChar("f.txt", '/'), "f.txt");
  EXPECT_EQ(StripTrailingChar("a//", '/'), "a/");
  EXPECT_EQ(StripTrailingChars("a//", '/'), "a");
  // Blanks go before the comparison, so the items are A, B, A and an empty one; the second A and
  // the empty item are dropped.
  EXPECT_EQ(RemoveDuplicateItems(",", "A, B,A,"), "A,B");
  EXPECT_EQ(RemoveDuplicateItems(",", ""), "");
  EXPECT_EQ(RemoveDuplicateItems(";", "x;;y;x;z"), "x;y;z");
}

TEST(PaddingAndDigits, Cases) {
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  // The letter ž is one character but two bytes in UTF-8, so two dots are needed; counting bytes
  // would add only one.
  EXPECT_EQ(PadRight("ž", 3, '.'), "ž..");
  EXPECT_EQ(RemoveSpaces(" a b "), "ab");
  EXPECT_EQ(RemoveSpacesOrZero("   "), "0");
  EXPECT_EQ(KeepDigits("ab"), "0");
  EXPECT_EQ(KeepDigits("a1b2"), "12");
  EXPECT_EQ(DigitsToInt("x42y"), 42);
  // The digits exceed the 32-bit limit of 2147483647, and the result is 0, not the nearest limit.
  EXPECT_EQ(DigitsToInt("99999999999"), 0);
  EXPECT_TRUE(IsDigitsOnly(" 123 "));
  EXPECT_FALSE(IsDigitsOnly(""));
  EXPECT_FALSE(IsDigitsOnly("12a"));
  EXPECT_TRUE(IsLettersOnly("Abc-def ghi"));
  // The empty text passes here, whereas IsDigitsOnly refuses it.
  EXPECT_TRUE(IsLettersOnly(""));
  EXPECT_FALSE(IsLettersOnly("Žluť"));
  EXPECT_FALSE(IsLettersOnly("a1"));
}

TEST(DesignationCodes, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Length is counted without blanks. "a b" has two characters and becomes " ab", but "1 2 3" has
  // three, so it is only lower-cased and keeps its blanks. With two characters the second decides:
  // "12" gives "12 ", "1A" gives " 1a".
  for (const Case& c : {Case{"7", " 7 "}, Case{"12", "12 "}, Case{"1A", " 1a"}, Case{"AB", " ab"},
                        Case{" 7", " 7 "}, Case{"123", "123"}, Case{"", ""}, Case{"a b", " ab"},
                        Case{"1 2 3", "1 2 3"}, Case{"Č", " č "}, Case{"1Ř", " 1ř"}, Case{"Š1", "š1 "},
                        Case{" 1 Ž", " 1ž"}, Case{"AB Č", "ab č"}, Case{"  ", "  "}, Case{"Ab Cd", "ab cd"},
                        Case{"1a Č", "1a č"}}) {
    EXPECT_EQ(NormalizeNumberLetterCode(c.in), c.out) << c.in;
  }
  // The code first becomes "05 ", then its leading zero turns into a blank.
  EXPECT_EQ(NormalizeNumberLetterCodeNoZero("05"), " 5 ");
  EXPECT_EQ(NormalizeNumberLetterCodeNoZero(""), " ");
  EXPECT_EQ(NormalizeCodeUpper("x"), "X  ");
  EXPECT_EQ(NormalizeCodeUpper(""), "   ");
  EXPECT_EQ(NormalizeCodeUpper("abcd"), "ABCD");
  EXPECT_EQ(NormalizeCodeUpper(" s m "), "SM ");
  EXPECT_EQ(NormalizeCodeUpper("č"), "Č  ");
  // Short codes, long ones and letters past the first: each the same rule.
  EXPECT_EQ(NormalizeCodeUpper("abcdefghijklmno"), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(NormalizeCodeUpper("abcdefghijklmnop"), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(NormalizeCodeUpper("  a  b  c  d  e  "), "ABCDE");
  EXPECT_EQ(NormalizeCodeUpper("s m č"), "SMČ");
  EXPECT_EQ(NormalizeCodeUpper("                 x"), "X  ");
  EXPECT_EQ(NormalizeCodePath("1A"), " 1a");
  EXPECT_EQ(NormalizeShortCode("A"), " a");
  EXPECT_EQ(NormalizeShortCode("1B"), " 1b");
  // Two digits stay unpadded in this form, unlike NormalizeNumberLetterCode, which gives "12 ".
  EXPECT_EQ(NormalizeShortCode("12"), "12");
  EXPECT_EQ(NormalizeShortCode("XXX"), "XXX");
  EXPECT_EQ(NormalizeShortCodePadded("A"), " a ");
  // Both separators split the path. The parts become "12 ", " 1a" and " 7 ", and are always joined
  // with "/".
  EXPECT_EQ(NormalizeCodePath("12\\1a/7"), "12 / 1a/ 7 ");
  EXPECT_TRUE(IsDigitLetterDigit("1 A 2"));
  EXPECT_FALSE(IsDigitLetterDigit("1a2"));
  EXPECT_TRUE(IsNumberLetterCode(" 1a"));
  EXPECT_TRUE(IsNumberLetterCode("12 "));
  EXPECT_FALSE(IsNumberLetterCode("1a "));
  EXPECT_FALSE(IsNumberLetterCode(" 1A"));
  EXPECT_TRUE(AreNumberLetterCodes("12 / 1a"));
  EXPECT_FALSE(AreNumberLetterCodes(""));
  // The final "/" leaves an empty last part, which is no code, so the whole text fails.
  EXPECT_FALSE(AreNumberLetterCodes("12 /"));
}

// The in-place normal forms keep what the copying ones give, whatever the
// text holds: blanks, lower case, letters of the code pages, long codes.
TEST(DesignationCodes, InPlaceFormsAgreeWithCopies) {
  for (const char* in : {"", " ", "   ", "sm", "SM", "SM ", " s m ", "x", "abcd", "ABC", "a b c d",
                         "abcdefghijklmnopq", "  a  b  c  d  e  ", "č", "s m č", "Ž1", "\x9f\xa0", "1a/2"}) {
    std::string text = in;
    MakeNormalCodeUpper(text);
    EXPECT_EQ(text, NormalizeCodeUpper(in)) << in;
  }
  // A text is normal exactly when normalising gives it back.
  for (const char* in : {"", " ", " 5 ", "5", "12 ", " 1a", " 1A", "1a ", "abc", "a b", " 5 / 1a", " 5 /1a", " 5 \\ 1a",
                         "/", " 5 /", "/ 5 ", "12 / 1a/ 7 ", "12 / 1a/7", "č", " 5 /č", "5  ", "  5", "a1 ", " a1", "1 a",
                         "a 1", "   ", "Ab1", "ab1", "1ab", "12a", " ab", "ab ", "\x9f  "}) {
    const std::string_view t = in;
    // Without the cast, bytes above 0x7F would be negative where char is signed and would pass as
    // ASCII.
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The ASCII condition belongs to the expected value: " č " is given back by normalising, yet
    // the check must answer false for it.
    EXPECT_EQ(IsNormalNumberLetterCode(t), NormalizeNumberLetterCode(t) == t && ascii) << in;
    EXPECT_EQ(IsNormalCodePath(t), NormalizeCodePath(t) == t && ascii) << in;
    std::string path = in;
    MakeNormalCodePath(path);
    EXPECT_EQ(path, NormalizeCodePath(in)) << in;
  }
}

TEST(Numbers, Cases) {
  EXPECT_TRUE(SameRounded(2, 1.001, 1.004));
  EXPECT_FALSE(SameRounded(2, 1.001, 1.006));
  EXPECT_TRUE(SameRounded(0, 2.5, 2.0));   // halves to even
  EXPECT_FALSE(SameRounded(0, 3.5, 3.0));
  // The factor stops at 10^6, so both products round to 1000000. With nine decimals they would be
  // 100 and 400 units above 10^9 and differ.
  EXPECT_TRUE(SameRounded(9, 1.0000001, 1.0000004));  // at most 6 decimals
  // The stored double nearest 0.005 lies above the half; 0.015 below it.
  EXPECT_FALSE(SameRounded(2, 0.005, 0));
  // These two results need a product more precise than double. Rounded to double, 0.005 * 100 and
  // 0.015 * 100 land exactly on 0.5 and 1.5, and halves to even would then give 0 and 2, reversing
  // both expectations.
  EXPECT_TRUE(SameRounded(2, 0.015, 0.01));
  EXPECT_DOUBLE_EQ(RoundTo6(1.23456789), 1.234568);
  // Here t = 200 * ln 2, about 138.6, which is above 80, so the result is 0. The exponent -200
  // below gives t of about -138.6, under -75, and so the cap 1E30.
  EXPECT_EQ(PowerGuarded(0.5, 200), 0.0);
  EXPECT_NEAR(*PowerGuarded(2, 10), 1024, 1e-9);
  EXPECT_NEAR(*PowerGuarded(0.5, 2), 0.25, 1e-12);
  EXPECT_EQ(PowerGuarded(0.5, -200), 1e30);
  EXPECT_EQ(PowerGuarded(0, 2), std::nullopt);
  EXPECT_EQ(PowerGuarded(-2, 2), std::nullopt);
  EXPECT_EQ(MinInt(3, -1), -1);
}

TEST(Files, DirectoryWriteTestLeavesNothingBehind) {
  TempDir d;
  EXPECT_TRUE(IsDirectoryWritable(d.path()));
  EXPECT_FALSE(fs::exists(d.path() / "testZapi.pok"));
  EXPECT_FALSE(IsDirectoryWritable(d.path() / "missing"));
  if (::geteuid() != 0) {  // root writes everywhere
    // Only the write bits are taken away; the directory can still be read and searched, so the
    // answer depends on creating the file alone.
    fs::permissions(d.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(IsDirectoryWritable(d.path()));
  }
}

TEST(Files, OnlyStaleParadoxLockFilesAreRemoved) {
  TempDir d;
  fs::path data = d.path() / "plan";
  fs::path rsl = d.path() / "rsl";  // found ignoring case
  fs::path cis = d.path() / "CISELNIK";
  for (const auto& p : {data, rsl, cis}) fs::create_directories(p);
  touch(data / "PDOXUSRS.LCK");
  touch(data / "Paradox.lck");
  touch(rsl / "pdoxusrs.lck");
  touch(cis / "Paradox.lck");
  touch(data / "other.lck");
  // A running program holds the lock of the code-list directory.
  int fd = ::open((cis / "Paradox.lck").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // flock ties the lock to this open file description, not to the process. A second open of the
  // same file meets the lock even from here, which lets the test play the running program.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);

  // The trailing "/" matters: the parent_path of "plan/" is "plan" itself, so the "rsl" directory
  // beside it is found only if the separator is allowed for. Passing cis keeps the test away from
  // the program's own directory.
  auto removed = DeleteParadoxLockFiles(data.string() + "/", cis);
  EXPECT_EQ(removed.size(), 3u);
  EXPECT_FALSE(fs::exists(data / "PDOXUSRS.LCK"));
  EXPECT_FALSE(fs::exists(data / "Paradox.lck"));
  EXPECT_FALSE(fs::exists(rsl / "pdoxusrs.lck"));
  EXPECT_TRUE(fs::exists(cis / "Paradox.lck"));  // live: kept
  EXPECT_TRUE(fs::exists(data / "other.lck"));
  ::close(fd);
  // Closing the descriptor released the lock, so the one file kept before is now removed.
  EXPECT_EQ(DeleteParadoxLockFiles(data, cis).size(), 1u);  // stale now
}

TEST(Files, IniReadAndWriteInOneCall) {
  TempDir d;
  fs::path f = d.path() / "nove.ini";
  EXPECT_EQ(IniReadString(f, "DATABASE", "DATA", "def"), "def");
  IniWriteString(f, "DATABASE", "DATA", "PATH=/data/Lesní");
  // Section and key are found ignoring case, the "=" inside the value survives, and í comes back
  // intact through cp1250.
  EXPECT_EQ(IniReadString(f, "database", "data", "def"), "PATH=/data/Lesní");
}

TEST(System, ComputerName) { EXPECT_FALSE(GetComputerNameText().empty()); }

class RecordingStatus : public StatusLine {
 public:
  void SetText(const std::string& t) override { texts.push_back(t); }
  bool IsShowing() const override { return showing; }
  void Repaint() override { ++repaints; }
  std::vector<std::string> texts;
  bool showing = true;
  int repaints = 0;
};

// Events that run while the status is pumped write a status of their own.
class ReentrantUi : public RecordingUi {
 public:
  void ProcessEvents() override {
    RecordingUi::ProcessEvents();
    // The limit of 5 rounds ends the recursion should nested calls ever pump events, so such an
    // error shows as a wrong count and not as endless nesting.
    if (status && eventRounds < 5) ShowStatusInEdit("nested", status);
  }
  RecordingStatus* status = nullptr;
};

TEST(Status, WritesRepaintsAndPumpsOnce) {
  ReentrantUi ui;
  UiServices* old = SetUi(&ui);
  RecordingStatus status;
  ui.status = &status;
  ShowStatusInEdit("Načítám", &status);
  // The earlier services go back before the checks, since ui is a local object and must not stay
  // installed after the test.
  SetUi(old);
  EXPECT_EQ(status.texts, (std::vector<std::string>{"Načítám", "nested"}));
  // The outer and the nested call each repaint; only the pumping of events is held back while
  // nested.
  EXPECT_EQ(status.repaints, 2);
  EXPECT_EQ(ui.eventRounds, 1);  // the nested call did not pump again
  ScopedRecordingUi rec;
  // Events are pumped even without a status line. The one round also shows that the guard against
  // nesting was released after the first call.
  ShowStatusInEdit("x", nullptr);
  EXPECT_EQ(rec.ui.eventRounds, 1);
}

TEST(Alarms, BeepsAndShows) {
  ScopedRecordingUi rec;
  BeepAndShowMessage("Pozor");
  EXPECT_EQ(rec.ui.beeps, 32);
  EXPECT_EQ(rec.ui.messages, (std::vector<std::string>{"Pozor"}));
  SetAlarmBeepRepeats(1);
  AlarmBeep();
  // The repeat count outlives the test, so it is put back to the default of 32 for whatever runs
  // later.
  SetAlarmBeepRepeats(32);
  EXPECT_EQ(rec.ui.beeps, 33);
}

}  // namespace
}  // namespace lhp
