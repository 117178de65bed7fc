// RSL.POM and RSL.TXT: the bytes against golden files, the age codes, the
// split lists, the whole-file writes, and the import of good and damaged files.
#include "seteditor/rsl_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/rsl_layout.h"
#include "seteditor/seteditor_fixture_test.h"
#include "seteditor/whole_file.h"
#include "sources/test_support.h"

namespace lhp::seteditor {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using sources::testing::fileBytes;

// The path starts at the source directory given at build time, so the tests find the files from
// any working directory.
std::string golden(const char* name) { return std::string(LHP_SOURCE_DIR) + "/tests/data/seteditor/" + name; }

void expectGolden(const std::string& bytes, const char* name) {
  // When the variable is set, even to nothing, the golden file is overwritten first and the
  // comparison below then passes by itself. The stream is a temporary, closed at the end of the
  // statement, so the read sees all bytes.
  if (std::getenv("LHP_UPDATE_GOLDEN")) std::ofstream(golden(name), std::ios::binary) << bytes;
  EXPECT_EQ(bytes, fileBytes(golden(name))) << name << " differs from its golden file";
}

// Splits strictly at CR LF: "a\r\n\r\nb\r\n" gives "a", "" and "b", with no extra empty line at
// the end. A last line without CR LF fails the test and is left out of the result.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << start;
    if (end == std::string::npos) break;
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// The table a line of RSL.POM belongs to (1..3) by the titles before it.
std::vector<int> tableOfLines(const std::vector<std::string>& lines) {
  std::vector<int> out;
  // Lines before the first title get 0. A title line already counts to its own table, because the
  // number changes before it is stored.
  int table = 0;
  for (const std::string& l : lines) {
    if (l.find("Pestebni a tezebni") != std::string::npos) table = 1;
    if (l.find("Prehled hospodarskych") != std::string::npos) table = 2;
    if (l.find("Dreviny  a  kategorie") != std::string::npos) table = 3;
    out.push_back(table);
  }
  return out;
}

// Starts behind the frame byte that opens the line and takes what lies before each further bar.
// The closing bar ends the last cell, and text after it would be dropped.
std::vector<std::string> cellsOfRow(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 1;
  for (std::size_t bar; (bar = line.find(rsl::kBar, start)) != std::string::npos; start = bar + 1)
    cells.push_back(line.substr(start, bar - start));
  return cells;
}

class RslFilesTest : public ::testing::Test {
 protected:
  // Fresh definitions for every test, so a test may change or free the rows without affecting
  // another.
  void SetUp() override { gremo = smallDefinitions(); }
  // The hook is global. Removing it here also covers a test that ended early at a failed
  // assertion, so that later tests write normally.
  void TearDown() override { SetWholeFileStepHookForTests(nullptr); }
  std::unique_ptr<TCiselGremo> gremo;
  ScopedRecordingUi ui;
};

TEST_F(RslFilesTest, PomIsTheGoldenFileWithItsLineLengths) {
  const std::string bytes = RslPomBytes(*gremo);
  expectGolden(bytes, "small.pom");
  const auto lines = linesOf(bytes);
  const auto tables = tableOfLines(lines);
  // Indexed by table number, in bytes. The 0 in front stands for lines before the first title, so
  // a frame line there would fail the check.
  const std::size_t widths[] = {0, 225, 118, 169};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char first = lines[i].empty() ? ' ' : lines[i][0];
    if (first == ' ' || lines[i].empty()) continue;  // titles and empty lines
    EXPECT_EQ(lines[i].size(), widths[tables[i]]) << "line " << i + 1;
  }
  // Row 1 of table 3 in full: the category list is right-aligned to 29 bytes (22 blanks and 7
  // characters), the species left-aligned to 134 (5 and 129). With the number's 2 bytes and four
  // bars that makes 169.
  const std::string example =
      std::string("\xB3") + " 1" + "\xB3" + std::string(22, ' ') + "10:a,21" + "\xB3" + "SM,BK" + std::string(129, ' ') + "\xB3";
  EXPECT_NE(std::find(lines.begin(), lines.end(), example), lines.end());
  EXPECT_EQ(lines.back(), rsl::Table3Bottom());
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(RslFilesTest, TxtIsTheGoldenFileWithTabRows) {
  const std::string bytes = RslTxtBytes(*gremo);
  expectGolden(bytes, "small.txt");
  const auto lines = linesOf(bytes);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[1], "");  // two empty lines after the first title
  EXPECT_EQ(lines[2], "");
  int rows = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find('\xB3'), std::string::npos) << "a frame byte on line " << i + 1;
    // The leading tab is what tells header and data rows from titles and empty lines. Each such
    // row must also end with a tab, so its last cell is closed too.
    if (!lines[i].empty() && lines[i][0] == '\t') {
      ++rows;
      EXPECT_EQ(lines[i].back(), '\t') << "line " << i + 1;
    }
  }
  EXPECT_EQ(rows, (2 + 2) + (2 + 1 + 2) + 2);  // the header and data rows of the three tables
  // Table 2: an empty line before each management-set row.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // rfind with position 0 tests for a prefix only. The loop starts at 1 because the line before
    // is read.
    if (lines[i].rfind("\t     1     \t", 0) == 0 || lines[i].rfind("\t     2     \t", 0) == 0) {
      EXPECT_EQ(lines[i - 1], "") << "line " << i + 1;
    }
  }
}

TEST_F(RslFilesTest, AgeCodesFollowTheInterventionAges) {
  const auto lines = linesOf(RslPomBytes(*gremo));
  std::vector<std::string> codes;
  for (const std::string& l : lines)
    if (l.rfind(std::string("\xB3") + "   21" + "\xB3", 0) == 0) codes = cellsOfRow(l);
  // Two leading cells and 42 age codes, one for every five years from 3 to 208. The next line
  // drops the leading two, so that index 0 is age 3.
  ASSERT_EQ(codes.size(), 2u + 42u);
  codes.erase(codes.begin(), codes.begin() + 2);
  // Turns an age into its cell: 3 gives (3 + 2) / 5 - 1 = 0, 28 gives 5 and 208 gives 41, the last
  // one.
  auto age = [&](int a) { return codes[static_cast<std::size_t>((a + 2) / 5 - 1)]; };
  struct Case {
    int from, to;
    const char* code;
  };
  const Case cases[] = {{3, 8, "   o"}, {13, 23, "  p1"}, {28, 28, " v10"}};
  for (const Case& c : cases)
    for (int a = c.from; a <= c.to; a += 5) EXPECT_EQ(age(a), c.code) << "age " << a;
  // v10 until the regeneration table gives shares, t-codes from there on,
  // and the ages past its last row repeat that row's share.
  int firstShare = 0;
  // Zero means not found yet, and the loop condition stops at the first age whose code has a "t".
  for (int a = 28; a <= 208 && !firstShare; a += 5)
    if (age(a).find('t') != std::string::npos) firstShare = a;
  // Strictly greater, so that at least age 28 still has v10 and the loop below has something to
  // check.
  ASSERT_GT(firstShare, 28);
  for (int a = 28; a < firstShare; a += 5) EXPECT_EQ(age(a), " v10") << "age " << a;
  for (int a = firstShare; a <= 208; a += 5) EXPECT_NE(age(a).find('t'), std::string::npos) << "age " << a;
  EXPECT_EQ(age(208), age(203));
  // The expected share is computed by the same function the definitions use rather than written as
  // a number, here asked with 500, far beyond the last column's 208.
  EXPECT_EQ(age(208), rsl::PadLeftBytes("t" + std::to_string(ProcentoObnovyZTabulky(500, 100, 20)), 4));
}

TEST_F(RslFilesTest, LongListsContinueAtACommaAndComeBackWhole) {
  auto* row = As<TDrKtgRsl>(gremo->DrKtgRslMN()->GetElement(0));
  row->Ktg_ZvlSt = "10:a,21,22,23,24,25,26,27:bc,31,32,33,34";  // 40 characters
  ASSERT_EQ(row->Ktg_ZvlSt.size(), 40u);
  // 140 bytes of species without a comma in the first 134: never cut inside a code.
  row->ZkrDrev = std::string(136, 'X') + ",SM,BK";
  const std::string bytes = RslPomBytes(*gremo);
  const auto lines = linesOf(bytes);
  std::size_t first = 0;
  // Only the row's first line carries its number. Its continuation lines have blanks there, so
  // they do not match.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(std::string("\xB3") + " 1" + "\xB3", 0) == 0) first = i;
  ASSERT_GT(first, 0u);
  const auto cells1 = cellsOfRow(lines[first]);
  const auto cells2 = cellsOfRow(lines[first + 1]);
  // The last comma at or before character 29 is character 29 itself, after "27:bc".
  EXPECT_EQ(cells1[1], rsl::PadLeftBytes("10:a,21,22,23,24,25,26,27:bc", 29));
  // The first comma comes only after 136 characters, so the cell runs 2 bytes over its 134. The
  // padding leaves a text that is too long whole.
  EXPECT_EQ(cells1[2], rsl::PadRightBytes(std::string(136, 'X'), 134));
  // The blank number marks the line as a continuation of the row above.
  EXPECT_EQ(lines[first + 1].substr(0, 4), std::string("\xB3") + "  " + "\xB3");
  EXPECT_EQ(cells2[1], rsl::PadLeftBytes("31,32,33,34", 29));
  EXPECT_EQ(cells2[2], rsl::PadRightBytes("SM,BK", 134));
  const RslPomTables back = ParseRslPom(bytes);
  auto* read = As<TDrKtgRsl>(back.drevinyKategorie->GetElement(0));
  EXPECT_EQ(read->Ktg_ZvlSt, row->Ktg_ZvlSt);
  EXPECT_EQ(read->ZkrDrev, row->ZkrDrev);
}

TEST_F(RslFilesTest, AListWithoutAnEarlyCommaIsNeverCutInsideAnItem) {
  // The column holds 29 characters. In the second case the first comma is character 32, so the
  // line overflows up to it. In the third the value has 32 characters and the cut after "10"
  // leaves exactly 29 for the second line.
  const struct {
    std::string ktg;
    std::size_t lines;  // of the row
  } cases[] = {
      {std::string(35, 'k'), 1},                   // no comma at all: one overflowing line
      {std::string(31, 'k') + ",10:a,21", 2},      // continues after its first comma
      {"10," + std::string(26, 'k') + ",21", 2},   // comma at character 3: the usual split
  };
  for (const auto& c : cases) {
    auto* row = As<TDrKtgRsl>(gremo->DrKtgRslMN()->GetElement(0));
    row->Ktg_ZvlSt = c.ktg;
    const std::string bytes = RslPomBytes(*gremo);
    const auto lines = linesOf(bytes);
    // The count runs from the row's first line over all lines that start with a bar. The frame
    // line after the row ends it, so the next row is not counted.
    std::size_t first = 0, count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(std::string("\xB3") + " 1" + "\xB3", 0) == 0) first = i;
    while (first + count < lines.size() && lines[first + count][0] == '\xB3') ++count;
    EXPECT_EQ(count, c.lines) << c.ktg;
    EXPECT_EQ(As<TDrKtgRsl>(ParseRslPom(bytes).drevinyKategorie->GetElement(0))->Ktg_ZvlSt, c.ktg);
  }
}

TEST_F(RslFilesTest, AValueLongerThanItsColumnPushesItsLine) {
  As<TLesTypRsl>(gremo->LesTypRslMN()->GetElement(0))->SlLesTyp[0] = "1A1DX";
  const auto lines = linesOf(RslPomBytes(*gremo));
  bool found = false;
  for (const std::string& l : lines)
    if (l.find("1A1DX") != std::string::npos) {
      found = true;
      // One byte more than the 118 of table 2: the value is not cut, and everything after it on
      // the line moves right.
      EXPECT_EQ(l.size(), 119u);
    }
  EXPECT_TRUE(found);
}

TEST_F(RslFilesTest, CzechTextsAreWrittenInCp1250AndPaddedByBytes) {
  As<TDrKtgRsl>(gremo->DrKtgRslMN()->GetElement(1))->ZkrDrev = "ŽŠ";
  const auto lines = linesOf(RslPomBytes(*gremo));
  bool found = false;
  for (const std::string& l : lines)
    if (l.find(Utf8ToCp1250("ŽŠ")) != std::string::npos) {
      found = true;
      // The two letters take 4 bytes in UTF-8 but 2 in cp1250. The line keeps its 169 bytes only
      // if the text is converted before it is padded; padding first would leave it 2 bytes short.
      EXPECT_EQ(l.size(), 169u);
    }
  EXPECT_TRUE(found);
  const RslPomTables back = ParseRslPom(RslPomBytes(*gremo));
  EXPECT_EQ(As<TDrKtgRsl>(back.drevinyKategorie->GetElement(1))->ZkrDrev, "ŽŠ");
}

TEST_F(RslFilesTest, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const fs::path pom = dir / "rsl.pom";  // found whatever its letter case
  std::ofstream(pom, std::ios::binary) << "old contents";
  for (const char* failing : {"create", "write", "sync", "rename"}) {
    ui.ui.messages.clear();
    // The hook is called with the name of each writing step. Throwing at one of them ends the
    // write there, so the four passes fail at four different points.
    SetWholeFileStepHookForTests([&](std::string_view step) {
      if (step == failing) throw std::runtime_error("disk full");
    });
    EXPECT_FALSE(UlozRslPom(*gremo, dir.path().string())) << failing;
    EXPECT_EQ(fileBytes(pom), "old contents") << failing;
    EXPECT_EQ(ui.ui.messages, std::vector<std::string>{kRslPomKept}) << failing;
    // Only the old file may remain: the unfinished new file has to be removed after each failed
    // step.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "leftovers";
  }
  SetWholeFileStepHookForTests(nullptr);
  ui.ui.messages.clear();
  EXPECT_TRUE(UlozRslPom(*gremo, dir.path().string()));
  EXPECT_EQ(fileBytes(pom), RslPomBytes(*gremo));
  // On a file system that ignores letter case, RSL.POM exists as another name of the same file,
  // which is allowed. What must not appear is a second file beside the old one.
  EXPECT_FALSE(fs::exists(dir / "RSL.POM") && !fs::equivalent(dir / "RSL.POM", pom));
  EXPECT_TRUE(UlozRslTxt(*gremo, dir.path().string()));
  EXPECT_EQ(fileBytes(dir / "RSL.TXT"), RslTxtBytes(*gremo));
  EXPECT_TRUE(ui.ui.messages.empty());
  // What a killed writer left is removed once it is old.
  const fs::path oldLeftover = dir / "rsl.pom~1-2.new", youngLeftover = dir / "rsl.pom~3-4.new";
  std::ofstream(oldLeftover) << "half";
  std::ofstream(youngLeftover) << "half";
  // Set after the contents are written, since writing would renew the time. The other leftover
  // keeps its fresh time and therefore has to survive the next write.
  fs::last_write_time(oldLeftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(UlozRslPom(*gremo, dir.path().string()));
  EXPECT_FALSE(fs::exists(oldLeftover));
  EXPECT_TRUE(fs::exists(youngLeftover));
  // A directory that is not there: nothing written, the message shown.
  EXPECT_FALSE(UlozRslTxt(*gremo, (dir / "missing").string()));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{kRslTxtKept});
}

TEST_F(RslFilesTest, RoundTripGivesTheSetsBack) {
  As<TLesTypRsl>(gremo->LesTypRslMN()->GetElement(0))->SlLesTyp[2] = "3b";  // comes back upper-cased
  const RslPomTables back = ParseRslPom(RslPomBytes(*gremo));
  EXPECT_EQ(back.lesTypy->Count(), 1);
  EXPECT_EQ(As<TLesTypRsl>(back.lesTypy->GetElement(0))->SlLesTyp[0], "1A");
  EXPECT_EQ(As<TLesTypRsl>(back.lesTypy->GetElement(0))->SlLesTyp[2], "3B");
  ASSERT_EQ(back.hospSoubory->Count(), 2);
  auto* hs2 = As<THospSoubRsl>(back.hospSoubory->GetElement(1));
  EXPECT_EQ(hs2->CisRad1, 2);
  EXPECT_EQ(hs2->SlHospSoub[0], "43");
  // The empty middle value keeps its place: the third one must not move up into it.
  EXPECT_EQ(hs2->SlHospSoub[1], "");
  EXPECT_EQ(hs2->SlHospSoub[2], "21");
  ASSERT_EQ(back.drevinyKategorie->Count(), 2);
  auto* dk = As<TDrKtgRsl>(back.drevinyKategorie->GetElement(0));
  EXPECT_EQ(dk->CisRadku, 1);
  EXPECT_EQ(dk->Ktg_ZvlSt, "10:a,21");
  EXPECT_EQ(dk->ZkrDrev, "SM,BK");
}

TEST_F(RslFilesTest, EmptyTablesComeBackEmpty) {
  // No set has any row here, so the three tables consist of titles and frames only, and the reader
  // must still accept the file as whole.
  TCiselGremo empty;
  const RslPomTables back = ParseRslPom(RslPomBytes(empty));
  EXPECT_EQ(back.lesTypy->Count(), 0);
  EXPECT_EQ(back.hospSoubory->Count(), 0);
  EXPECT_EQ(back.drevinyKategorie->Count(), 0);
  // Forest types without management-set rows, and the reverse.
  gremo->HospSoubRslMN()->FreeAll();
  const RslPomTables noSets = ParseRslPom(RslPomBytes(*gremo));
  EXPECT_EQ(noSets.lesTypy->Count(), 1);
  EXPECT_EQ(noSets.hospSoubory->Count(), 0);
  EXPECT_EQ(noSets.drevinyKategorie->Count(), 2);
  // FreeAll above emptied the set for good, so the reverse case starts from new definitions.
  gremo = smallDefinitions();
  gremo->LesTypRslMN()->FreeAll();
  const RslPomTables noTypes = ParseRslPom(RslPomBytes(*gremo));
  EXPECT_EQ(noTypes.lesTypy->Count(), 0);
  EXPECT_EQ(noTypes.hospSoubory->Count(), 2);
}

TEST_F(RslFilesTest, DamagedFilesEndTheImportWithAReason) {
  const std::string good = RslPomBytes(*gremo);
  const std::string longNumber =
      [&] {
        std::string b = good;
        const std::string row = std::string("\xB3") + " 1" + "\xB3";
        // Replaces the start of a row with a number cell of 250 digits, well over the limit of 200
        // named in the expected reason.
        b.replace(b.find(row), row.size(), std::string("\xB3") + std::string(250, '7') + "\xB3");
        return b;
      }();
  std::string crOnly = good;
  // Erases the LF of the first pair still left and searches again from the start. Each pass
  // removes one pair, so the loop ends and leaves lone CRs.
  for (std::size_t p; (p = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(p + 1, 1);
  std::string continuationFirst = good;
  {
    const std::string row = std::string("\xB3") + " 1" + "\xB3";
    // With its number blanked the row looks like a continuation line, but no row has been started
    // that it could continue.
    continuationFirst.replace(continuationFirst.find(row), row.size(), std::string("\xB3") + "  " + "\xB3");
  }
  // The reason is only a part of the message to look for, so the rest of the text, such as the
  // line it names, may change freely.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "chybí přehled"},
      {"foreign", "Toto je jen dopis.\r\nS pozdravem\r\n", "chybí přehled"},
      {"utf-8", Cp1250ToUtf8(good), "chybí přehled"},
      {"cr without lf", crOnly, "chybí přehled"},
      {"250-character row number", longNumber, "delší než 200"},
      {"continuation before a row", continuationFirst, "který nezačal"},
      {"cut in table 2", good.substr(0, good.find(rsl::Table2Bottom())), "končí uprostřed přehledu"},
      {"cut before table 3", good.substr(0, good.find(rsl::Table3Top())), "chybí tabulka dřevin"},
      {"cut in table 3", good.substr(0, good.find(rsl::Table3Bottom())), "končí uprostřed tabulky"},
  };
  for (const auto& c : cases) {
    try {
      ParseRslPom(c.bytes);
      // Reached only when the parse returned. Another kind of exception is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.name << ": read as an RSL.POM";
    } catch (const ERslPomError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // A cut anywhere ends the import at once: a reason, or (inside the last line) the whole file.
  const std::size_t lastLine = good.rfind(rsl::Table3Bottom());
  for (std::size_t cut = 0; cut < good.size(); cut += 13) {
    try {
      ParseRslPom(good.substr(0, cut));
      // Success is allowed only when the cut falls inside the closing frame line, because by then
      // every row has been read. An earlier cut that parses would mean rows lost without notice.
      EXPECT_GT(cut, lastLine) << "a file cut at " << cut << " read whole";
    } catch (const ERslPomError&) {
    }
  }
}

TEST_F(RslFilesTest, ImportSwapsInTheRowsOnlyWhenAllWasRead) {
  TabHsTable tab;
  tab.add({21, 0, 100, 20, 20, 10, 0, 0, "Exponovaná", "1"});
  tab.add({45, 0, 110, 30, 30, 12, 0, 5, "Živná", "2"});
  TempDir dir;
  // Not what the default would give: 21 has 10 + 15 = 25. A 33 after the import therefore proves
  // that the old value was carried over.
  As<TCisHs>(gremo->CisHsMN()->GetElement(0))->POC_PROB = 33;  // kept for 21
  std::ofstream(dir / "RSL.POM", std::ios::binary) << "nothing of a management set";
  const std::string before = dumpDefinitions(*gremo);
  EXPECT_FALSE(NactiRslPom(*gremo, dir.path().string(), tab.table()));
  // The failed import must leave every set as it was, so the whole dump is compared and not just
  // the row counts.
  EXPECT_EQ(dumpDefinitions(*gremo), before);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("zůstaly beze změny"), std::string::npos);

  // The file has to be written before the sets are emptied below, since it is the only source the
  // rows can come back from.
  ASSERT_TRUE(UlozRslPom(*gremo, dir.path().string()));
  TLesniMnozina* types = gremo->LesTypRslMN();
  gremo->LesTypRslMN()->FreeAll();
  gremo->HospSoubRslMN()->FreeAll();
  // The interventions are not freed: the import still needs the old row of 21 to keep the two
  // values that tab_HS does not hold.
  gremo->DrKtgRslMN()->FreeAll();
  ui.ui.messages.clear();
  EXPECT_TRUE(NactiRslPom(*gremo, dir.path().string(), tab.table()));
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(gremo->LesTypRslMN(), types);  // the same set, with the rows of the file
  // The part of the dump before the first intervention line. It has to come back unchanged from
  // the file, while the CH lines are rebuilt from the table.
  const std::string rows = before.substr(0, before.find("CH "));
  EXPECT_EQ(dumpDefinitions(*gremo), rows +
                                         "CH 21 Exponovaná 1 100 20 20 10 33 0 1\n"  // HOSP_ZP and POC_PROB kept
                                         "CH 45 Živná 2 110 30 30 12 27 5 2\n");     // new: 2 and POC_PROR + 15
  // The table was closed before the import, which opened it for its pass and must leave it closed
  // again.
  EXPECT_FALSE(tab.table().active());
}

}  // namespace
}  // namespace lhp::seteditor
