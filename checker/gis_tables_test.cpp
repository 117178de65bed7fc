// The GIS table reader: field texts, row order, the result codes, the
// search loop with its chooser and question, and HARVO.
#include "checker/gis_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "base/ini_file.h"
#include "checker/gis_fixture_test.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "engine/test_support.h"
#include "framework/core/questions.h"
#include "sources/chooser.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;

using testing::writeDbf;
using Col = testing::GisCol;
const Col& kOdd = testing::kOddeleni;
const Col& kDil = testing::kDilec;
const Col& kPor = testing::kPorost;
const Col& kSkup = testing::kSkupina;
const Col& kCislo = testing::kCislo;
const Col& kPlocha = testing::kPlocha;
const Col& kVymera = testing::kVymera;
const Col& kKodSrf = testing::kKodSrf;

// The rows' values of one column, in the cursor's order.
std::vector<std::string> column(engine::Table& t, const std::string& name) {
  // Leaves the cursor past the last row, so a caller that goes on reading fields has to call
  // first() again.
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.asString(name));
  return out;
}

// Gives each test a directory of its own for tables, zrk.ini and HOME, and answers the chooser and
// the question from scripts. The scripts also record what was asked, so a test can check that a
// search stayed silent as well as what it found.
class GisTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    if (home) oldHome_ = home;
    fs::create_directories(dir / "home");
    ::setenv("HOME", (dir / "home").c_str(), 1);
    // The chooser is installed for the whole process by address, so TearDown has to put the
    // previous one back before this fixture is destroyed.
    previousChooser_ = sources::SetChooser(&chooser);
  }
  void TearDown() override {
    sources::SetChooser(previousChooser_);
    if (oldHome_) ::setenv("HOME", oldHome_->c_str(), 1);
  }

  // A P0110 of compartments 7 and 8 in its own directory.
  fs::path goodP0110(const std::string& sub, const std::string& fileName = "P0110.DBF") {
    // The plots are numbered 17 in compartment 7 and 18 in compartment 8, so CISLO tells which
    // compartment was opened. The result is the directory, the form in which the chooser answers,
    // and not the file.
    fs::create_directories(dir / sub);
    writeDbf(dir / sub / fileName, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha},
             {{"7", "A", "a", "1", "17", "1.5"}, {"8", "A", "a", "1", "18", "2"}});
    return dir / sub;
  }

  std::string harvo() { return IniFile(dir / "zrk.ini").ReadString("DATABASE", "HARVO", "<none>"); }

  engine::testing::TempDir dir;
  sources::ScriptedChooser chooser;
  ScopedScriptedQuestions questions;

 private:
  std::optional<std::string> oldHome_;
  sources::DirectoryChooser* previousChooser_ = nullptr;
};

TEST_F(GisTablesTest, FieldsReadAsTheEngineGivesThemAsText) {
  // ODDELENI is a text column here and holds " 7 ", so the row is found only if the compartment is
  // trimmed and compared as a number. Blanks on either side of the other texts must disappear too.
  writeDbf(dir / "P0110.DBF",
           {{"ODDELENI", FTString, 4}, kDil, kPor, kSkup, {"CISLO", FTInteger, 8}, kPlocha, {"KU_KOD", FTInteger, 9},
            {"SK_PARC", FTString, 6}, {"POZNAMKA", FTString, 30}, {"VLASTNIK", FTDouble, 10, 0}},
           {{" 7 ", " A", "a ", " 1 ", "17", "0.52", "123456789", "  15  ", "Lesní cesta", "112345"}});
  std::unique_ptr<engine::Table> rows;
  ASSERT_EQ(OpenGisRows(dir / "P0110.DBF", GisTableKind::P0110, 7, rows), kGisOk);
  struct Case {
    const char* column;
    const char* text;
  };
  // The fraction comes back with a decimal comma, "0,52", while VLASTNIK, a floating column
  // without decimals, reads as plain "112345".
  for (const Case& c : {Case{"DILEC", "A"}, Case{"POROST", "a"}, Case{"SKUPINA", "1"}, Case{"CISLO", "17"},
                        Case{"PLOCHA", "0,52"}, Case{"KU_KOD", "123456789"}, Case{"SK_PARC", "15"},
                        Case{"POZNAMKA", "Lesní cesta"}, Case{"VLASTNIK", "112345"}, Case{"ODDELENI", "7"}})
    EXPECT_EQ(rows->asString(c.column), c.text) << c.column;
  // The comma belongs to the text form only; the numeric value is still 0.52.
  EXPECT_DOUBLE_EQ(rows->asFloat("PLOCHA"), 0.52);
  EXPECT_TRUE(rows->hasField("plocha")) << "columns are found whatever their case";
  EXPECT_TRUE(rows->hasField("KatPar_KOD") == false);
}

TEST_F(GisTablesTest, RowsOfTheCompartmentComeSortedByDilecPorostSkupina) {
  // CISLO numbers the rows in file order, so the expected list shows how they were moved. Rows 3
  // and 8 must drop out: one belongs to compartment 8, the other has no compartment.
  writeDbf(dir / "P0110.DBF", {kOdd, kDil, kPor, kSkup, kCislo, kPlocha},
           {{"7", "B", "a", "1", "1", "1"},
            {"7", "A", "b", "1", "2", "1"},
            {"8", "A", "a", "1", "3", "1"},
            {"7", "A", "a", "2", "4", "1"},
            {"7", "A", "a", "10", "5", "1"},
            {"7", "A", "a", "1", "6", "1"},
            {"7", " A", "a", "1", "7", "1"},
            {"", "A", "a", "1", "8", "1"}});
  std::unique_ptr<engine::Table> rows;
  // Rows 6 and 7 share the key A, a, 1 once " A" is trimmed, so they stay in file order. Then come
  // SKUPINA "10" and "2" (rows 5 and 4), then stand b (row 2), and DILEC B last (row 1).
  ASSERT_EQ(OpenGisRows(dir / "P0110.DBF", GisTableKind::P0110, 7, rows), kGisOk);
  // Byte order of the trimmed texts ("10" before "2"); equal keys keep the file's order.
  EXPECT_EQ(column(*rows, "CISLO"), (std::vector<std::string>{"6", "7", "5", "4", "2", "1"}));
  // column() ran to the end of the rows, so the cursor is brought back before the field is read.
  rows->first();
  EXPECT_EQ(rows->asString("CISLO"), "6");
}

TEST_F(GisTablesTest, ResultCodesOfOneAttempt) {
  struct Case {
    const char* name;
    GisTableKind kind;
    std::vector<Col> cols;
    int odd;
    int code;
  };
  // Each table lacks one thing or several, so the cases also fix which code wins. Without area and
  // CISLO the result is 4, not 2; asking for compartment 9 turns a missing CISLO into 3. VYMERA
  // alone is enough for P0110 but not for P0135. Without ODDELENI no row can be matched, which
  // gives 3.
  const std::vector<Case> cases = {
      {"P0110 with PLOCHA", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha}, 7, kGisOk},
      {"P0110 with VYMERA only", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kCislo, kVymera}, 7, kGisOk},
      {"P0110 without areas", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kCislo}, 7, kGisNoArea},
      {"P0135 with VYMERA only", GisTableKind::P0135, {kOdd, kDil, kPor, kSkup, kCislo, kVymera, kKodSrf}, 7,
       kGisNoArea},
      {"P0135 whole", GisTableKind::P0135, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha, kKodSrf}, 7, kGisOk},
      {"P0135 without KOD_SRF", GisTableKind::P0135, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha}, 7, kGisNoHatchCode},
      {"no CISLO, rows of the compartment", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kPlocha}, 7, kGisNoCislo},
      {"no CISLO, no rows of the compartment", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kPlocha}, 9,
       kGisNoCompartment},
      {"no area and no CISLO", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup}, 7, kGisNoCislo},
      {"no rows of the compartment", GisTableKind::P0110, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha}, 9,
       kGisNoCompartment},
      {"no ODDELENI", GisTableKind::P0110, {kDil, kPor, kSkup, kCislo, kPlocha}, 7, kGisNoCompartment},
  };
  for (const Case& c : cases) {
    fs::path file = dir / (std::string(c.name) + ".dbf");
    std::vector<std::string> row;
    // The single row belongs to compartment 7 whenever the table has ODDELENI, so the cases that
    // ask for 9 find nothing.
    for (const Col& col : c.cols) row.push_back(col.name == "ODDELENI" ? "7" : col.type == FTString ? "1" : "1.5");
    writeDbf(file, c.cols, {row});
    std::unique_ptr<engine::Table> rows;
    EXPECT_EQ(OpenGisRows(file, c.kind, c.odd, rows), c.code) << c.name;
    // Rows are handed out with kGisOk and with no other code.
    EXPECT_EQ(rows != nullptr, c.code == kGisOk) << c.name;
  }
}

TEST_F(GisTablesTest, MissingOrDamagedTablesCannotBeOpened) {
  // Three ways to fail: a directory that does not exist, the damaged sample tables of the source
  // tree, and a file of zero bytes. A table that did open but had no compartment 12 would give
  // kGisNoCompartment, so the expected code proves that reading itself failed.
  std::vector<fs::path> files = {dir / "none" / "P0110.dbf"};
  for (const auto& e : fs::directory_iterator(fs::path(LHP_SOURCE_DIR) / "tests/data/dbase/corrupt"))
    files.push_back(e.path());
  engine::testing::writeFile(dir / "empty.dbf", "");
  files.push_back(dir / "empty.dbf");
  for (const fs::path& f : files) {
    std::unique_ptr<engine::Table> rows;
    EXPECT_EQ(OpenGisRows(f, GisTableKind::P0110, 12, rows), kGisCannotOpen) << f;
    EXPECT_EQ(rows, nullptr);
  }
}

TEST_F(GisTablesTest, DamagedCopiesOfAGoodTableGiveACodeNeverACrash) {
  const fs::path good = goodP0110("good") / "P0110.DBF";
  const std::string bytes = engine::testing::readFile(good);
  // The dBASE header keeps its own length in bytes 8 and 9, low byte first: 0xE1 and 0x00 would
  // give 225. The casts matter where char is signed, since 0xE1 would otherwise turn negative
  // before the two bytes are joined.
  const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  // Overwrites bytes from position `at` on in a copy, so every case starts from the intact table.
  // at() throws if a position lies outside the file.
  auto with = [&](std::size_t at, std::initializer_list<unsigned char> values) {
    std::string b = bytes;
    for (unsigned char v : values) b.at(at++) = static_cast<char>(v);
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    int code;
  };
  // Positions follow the dBASE layout: record count at 4, header length at 8, record length at 10,
  // and the first field descriptor at 32 with its width 16 bytes in. Cuts at 20 and 40 therefore
  // fall into the fixed header and the first descriptor. The last case writes past the deletion
  // flag of the first record: that row no longer names a compartment and is skipped, while
  // compartment 8 in the second row is still found.
  const std::vector<Case> cases = {
      {"cut inside the header", bytes.substr(0, 20), kGisCannotOpen},
      {"cut inside the fields", bytes.substr(0, 40), kGisCannotOpen},
      {"cut before the records", bytes.substr(0, header), kGisCannotOpen},
      {"cut inside a record", bytes.substr(0, header + 5), kGisCannotOpen},
      {"huge record count", with(4, {0xff, 0xff, 0xff, 0x7f}), kGisCannotOpen},
      {"header length past the end", with(8, {0xff, 0xff}), kGisCannotOpen},
      {"record length zero", with(10, {0, 0}), kGisCannotOpen},
      {"field wider than the record", with(32 + 16, {0xff}), kGisCannotOpen},
      {"compartment number not a number", with(header + 1, {'x', 'y', 'z', '!'}), kGisOk},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "damaged" / "P0110.DBF";
    fs::create_directories(file.parent_path());
    engine::testing::writeFile(file, c.bytes);
    std::unique_ptr<engine::Table> rows;
    // Starts at a value that is no result code, so an attempt that throws also fails the
    // comparison below.
    int code = -1;
    EXPECT_NO_THROW(code = OpenGisRows(file, GisTableKind::P0110, 8, rows)) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST_F(GisTablesTest, TheRowIndexGivesTheSameRowsAndFollowsAChangedFile) {
  const fs::path file = dir / "P0110.DBF";
  // Compartment 7 has two rows around the one of compartment 8, in the wrong order for DILEC, so
  // the indexed reading must collect scattered positions and still sort them.
  auto write = [&](const std::string& area7) {
    writeDbf(file, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha},
             {{"7", "B", "a", "1", "1", area7}, {"8", "A", "a", "1", "2", "1"}, {"7", "A", "a", "1", "3", "1"}});
  };
  write("1");
  GisRowIndex index;
  // The first pass scans the table and fills the index; the second takes the positions from it.
  // Both must match a reading without an index.
  for (int pass = 0; pass < 2; ++pass) {
    std::unique_ptr<engine::Table> plain, indexed;
    ASSERT_EQ(OpenGisRows(file, GisTableKind::P0110, 7, plain), kGisOk);
    ASSERT_EQ(OpenGisRows(file, GisTableKind::P0110, 7, indexed, &index), kGisOk);
    EXPECT_EQ(column(*indexed, "CISLO"), column(*plain, "CISLO"));
    EXPECT_EQ(column(*indexed, "PLOCHA"), column(*plain, "PLOCHA"));
  }
  std::unique_ptr<engine::Table> rows;
  // The index is complete by now, so the missing compartment is reported from it without another
  // scan.
  EXPECT_EQ(OpenGisRows(file, GisTableKind::P0110, 9, rows, &index), kGisNoCompartment);
  // Another table under the same name (another size): read afresh.
  writeDbf(file, {kOdd, kDil, kPor, kSkup, kCislo, kPlocha, kVymera}, {{"9", "A", "a", "1", "4", "1", "1"}});
  // The extra column changes the file's size, so the old entry is refused even if both writes
  // carry the same modification time. A stale entry would report compartment 9 as missing again.
  ASSERT_EQ(OpenGisRows(file, GisTableKind::P0110, 9, rows, &index), kGisOk);
  EXPECT_EQ(column(*rows, "CISLO"), std::vector<std::string>{"4"});
}

TEST_F(GisTablesTest, TheTableIsFoundWhateverTheCaseOfItsName) {
  // The name asked for stays "P0110.dbf" while the one on disk varies, so the match has to come
  // from the directory listing where the file system tells letter case apart.
  for (const char* name : {"P0110.DBF", "p0110.dbf", "P0110.Dbf"}) {
    fs::path d = goodP0110(std::string("case-") + name, name);
    std::unique_ptr<engine::Table> rows;
    EXPECT_EQ(OpenGisRows(d / "P0110.dbf", GisTableKind::P0110, 7, rows), kGisOk) << name;
  }
}

TEST_F(GisTablesTest, FirstLookupOpensTheChooserAtHomeAndStoresHarvo) {
  const fs::path gis = goodP0110("gis");
  // There is no zrk.ini yet, so HARVO is empty and the reader goes straight to the chooser,
  // starting at the HOME set by the fixture.
  chooser.answers = {gis.string()};
  tHarvoNacti reader(dir / "zrk.ini");
  ASSERT_TRUE(reader.VyhledejP0110(7, true));
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].startDirectory, (dir / "home").string());
  EXPECT_EQ(chooser.asked[0].caption, "Vyhledej P0110.DBF ve které je oddělení 7 .");
  EXPECT_EQ(chooser.asked[0].fileMask, "P0110.DBF");
  // The stored path carries the name the reader asks for, with a small "dbf", although the file on
  // disk is P0110.DBF; the lookup ignores case, so the path still works.
  EXPECT_EQ(harvo(), (gis / "P0110.dbf").string());
  ASSERT_NE(reader.Q_P0110(), nullptr);
  EXPECT_EQ(reader.Q_P0110()->asString("CISLO"), "17");
  EXPECT_TRUE(questions.script.asked.empty());

  // Later compartments open silently in HARVO's directory; P0135 starts there too.
  tHarvoNacti next(dir / "zrk.ini");
  // The second reader shares nothing with the first but zrk.ini, so finding plot 18 without the
  // chooser shows that HARVO was saved and used.
  EXPECT_TRUE(next.VyhledejP0110(8, false));
  EXPECT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(next.Q_P0110()->asString("CISLO"), "18");
  chooser.answers = {"NicSeNavybralo"};
  // The directory in HARVO has no P0135, so the first lookup moves on to the chooser and starts it
  // there instead of at home.
  EXPECT_FALSE(next.VyhledejP0135(8, true));
  ASSERT_EQ(chooser.asked.size(), 2u);
  EXPECT_EQ(chooser.asked[1].startDirectory, gis.string());
  EXPECT_EQ(chooser.asked[1].caption, "Vyhledej P0135.DBF ve které je oddělení 8 .");
  EXPECT_TRUE(next.Zruseno());
  EXPECT_TRUE(questions.script.asked.empty()) << "leaving the chooser asks nothing more";
}

TEST_F(GisTablesTest, AFailedAttemptAsksAndStillStoresHarvo) {
  const fs::path gis = goodP0110("gis");
  chooser.answers = {gis.string()};
  // The first member of the answer is the "yes" that the search loop reads, so this is a refusal.
  questions.script.answers = {Answer{false, false}};
  tHarvoNacti reader(dir / "zrk.ini");
  EXPECT_FALSE(reader.VyhledejP0110(5, true));
  // The table opened but has only compartments 7 and 8, so the code describes the table while
  // Zruseno() reports the refusal.
  EXPECT_EQ(reader.Vysledek(), kGisNoCompartment);
  EXPECT_TRUE(reader.Zruseno());
  EXPECT_EQ(reader.Q_P0110(), nullptr);
  ASSERT_EQ(questions.script.asked.size(), 1u);
  const Question& q = questions.script.asked[0];
  EXPECT_EQ(q.line1, "V tabulce výměr z harvu \"" + (gis / "P0110.dbf").string() + "\" není oddělení 5 .");
  EXPECT_EQ(q.line2, "Vyhledat jinou tabulku výměr?");
  EXPECT_TRUE(q.yesFocused);
  // The table could be read, so its path is kept although it did not serve compartment 5.
  EXPECT_EQ(harvo(), (gis / "P0110.dbf").string());
}

TEST_F(GisTablesTest, AnsweringYesShowsTheChooserAgain) {
  const fs::path good = goodP0110("good");
  fs::create_directories(dir / "empty");
  // HARVO names a file that does not exist in a directory that does. The attempt fails with
  // kGisCannotOpen, yet the directory still serves as the chooser's starting point.
  engine::testing::writeFile(dir / "zrk.ini", "[DATABASE]\nHARVO=" + (dir / "empty" / "P0110.dbf").string() + "\n");
  chooser.answers = {good.string()};
  questions.script.answers = {Answer{true, false}};
  tHarvoNacti reader(dir / "zrk.ini");
  // With ask false the first attempt goes to HARVO's directory directly. The scripted "yes" then
  // makes the loop ask for a directory, and the second attempt succeeds.
  ASSERT_TRUE(reader.VyhledejP0110(7, false));
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1,
            "Z tabulku výměr z harvu \"" + (dir / "empty" / "P0110.dbf").string() + "\" nelze otevřít.");
  ASSERT_EQ(chooser.asked.size(), 1u) << "the first attempt went to HARVO without the chooser";
  EXPECT_EQ(chooser.asked[0].startDirectory, (dir / "empty").string());
  // The failed attempt left HARVO alone; the successful one moved it to the new table.
  EXPECT_EQ(harvo(), (good / "P0110.dbf").string());
}

TEST_F(GisTablesTest, TheFellingMapFoundBesideThePlotTableLeavesHarvoOnThePlotTable) {
  const fs::path gis = goodP0110("gis");
  writeDbf(gis / "P0135.DBF", {kOdd, kDil, kPor, kSkup, kCislo, kPlocha, kKodSrf},
           {{"7", "A", "a", "1", "17", "1.5", "1"}});
  engine::testing::writeFile(dir / "zrk.ini", "[DATABASE]\nHARVO=" + (gis / "P0110.dbf").string() + "\n");
  // A directory is scripted but must stay unused: were the chooser opened, the search would still
  // succeed and only the check on `asked` would reveal it.
  chooser.answers = {gis.string()};
  tHarvoNacti reader(dir / "zrk.ini");
  ASSERT_TRUE(reader.VyhledejP0110(7, false));
  // ask is true here, so the reader first tries P0135 in the directory of the plot table that
  // HARVO names, and finds it.
  ASSERT_TRUE(reader.VyhledejP0135(7, true));
  // Both tables in HARVO's directory serve the compartment: no chooser on the first lookup.
  EXPECT_TRUE(chooser.asked.empty());
  EXPECT_EQ(harvo(), (gis / "P0110.dbf").string());
  // A later compartment still finds both.
  tHarvoNacti next(dir / "zrk.ini");
  EXPECT_TRUE(next.VyhledejP0110(7, false));
  EXPECT_TRUE(next.VyhledejP0135(7, false));
}

// A plan without GIS tables: the first compartment asks, the answer holds
// for the rest of the run, and a new run asks again.
TEST_F(GisTablesTest, TheAnswerAboutAMissingTableHoldsForTheRun) {
  fs::create_directories(dir / "empty");
  const fs::path gis = goodP0110("gis");
  struct Case {
    std::string what;
    std::vector<std::string> chosen;    // the chooser's answers at the first compartment
    std::vector<Answer> answers;        // the question's
    int code;                           // what later compartments' searches give
  };
  // The first two cases mark the table as given up, so later searches return at once with kGisOk
  // as their code. In the third only the questions are silenced: the table is read again for each
  // compartment and reports kGisNoCompartment.
  for (const Case& c : {Case{"chooser left", {"NicSeNavybralo"}, {}, kGisOk},
                        Case{"no table, Ne", {(dir / "empty").string()}, {Answer{false, false}}, kGisOk},
                        Case{"no compartment, Ne", {gis.string()}, {Answer{false, false}}, kGisNoCompartment}}) {
    chooser.asked.clear();
    questions.script.asked.clear();
    chooser.answers = c.chosen;
    questions.script.answers.assign(c.answers.begin(), c.answers.end());
    // A new set of answers stands for a new run, so each case may ask again.
    auto answers = std::make_shared<GisRunAnswers>();
    for (int compartment = 0; compartment < 5; ++compartment) {
      // Each compartment gets a new reader, so only the shared answers can carry the refusal over.
      tHarvoNacti reader(dir / "zrk.ini", nullptr, answers);
      EXPECT_FALSE(reader.VyhledejP0110(5, compartment == 0)) << c.what;
      EXPECT_TRUE(reader.Zruseno()) << c.what;
      // The first compartment is left out because its code may differ: a missing table gives
      // kGisCannotOpen there, and kGisOk once later searches no longer try.
      if (compartment > 0) {
        EXPECT_EQ(reader.Vysledek(), c.code) << c.what;
      }
    }
    // Five searches, one chooser: it opened for the first compartment and stayed closed for the
    // other four.
    EXPECT_EQ(chooser.asked.size(), 1u) << c.what;
    EXPECT_EQ(questions.script.asked.size(), c.answers.size()) << c.what;
    // The table that lacks one compartment still gives the others without a question.
    if (c.code == kGisNoCompartment) {
      tHarvoNacti reader(dir / "zrk.ini", nullptr, answers);
      EXPECT_TRUE(reader.VyhledejP0110(7, false));
    }
    // The plot table's answer is not the felling map's.
    chooser.answers = {"NicSeNavybralo"};
    // The answers are kept for each table separately, so the felling map still opens the chooser,
    // the second time in this case.
    tHarvoNacti reader(dir / "zrk.ini", nullptr, answers);
    EXPECT_FALSE(reader.VyhledejP0135(5, true));
    EXPECT_EQ(chooser.asked.size(), 2u) << c.what;
  }
}

TEST_F(GisTablesTest, StartDirectoryFromHarvo) {
  // The directory has to exist, since a HARVO path whose directory is missing falls back to home,
  // as the "C:\nowhere" case shows.
  fs::create_directories(dir / "gis");
  struct Case {
    std::string harvo;
    std::string start;
  };
  const std::string home = (dir / "home").string();
  for (const Case& c : {Case{(dir / "gis" / "P0110.dbf").string(), (dir / "gis").string()},
                        Case{"", home}, Case{"C:\\", home}, Case{"C:\\vkr", home},
                        Case{"C:\\nowhere\\P0110.dbf", home}, Case{"/P0110.dbf", "/"}})
    EXPECT_EQ(GisStartDirectory(c.harvo), c.start) << c.harvo;
}

TEST(GisQuestionLines, TextsByCode) {
  struct Case {
    int code;
    const char* text;
  };
  // The path is put in as given and the compartment number 12 shows up for code 3 alone. The
  // blanks before the full stop and at the end of code 4's text are part of the expected strings.
  for (const Case& c : {Case{1, "Z tabulku výměr z harvu \"/g/P0135.dbf\" nelze otevřít."},
                        Case{2, "V tabulce výměr z harvu \"/g/P0135.dbf\" chybí plocha."},
                        Case{3, "V tabulce výměr z harvu \"/g/P0135.dbf\" není oddělení 12 ."},
                        Case{4, "V tabulce výměr z harvu \"/g/P0135.dbf\" chybí kolonka číslo plochy. "},
                        Case{5, "V tabulce výměr z harvu \"/g/P0135.dbf\" chybí kolonka kódu šrafy KOD_SRF."}})
    EXPECT_EQ(GisQuestionLine(c.code, "/g/P0135.dbf", 12), c.text) << c.code;
}

}  // namespace
}  // namespace lhp::checker
