// Source detection: the general source search, the order of the tests of a
// directory, what the user is told, and what reaches zrk.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/ini_file.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/forest_unit.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::SampleCopy;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// Runs the source detection of TLesniCelek with a scripted chooser in place of the dialog and a
// recorder in place of message boxes. Directories and zrk.ini lie beneath root, and a unit learns
// of the ini file through SetZrkIniDetekce, which has to come before detection. The tests then
// compare the kind returned, the messages recorded and what was written to the file. SetUp
// installs the chooser and TearDown puts the previous one back while the fixture's members are
// still alive. New units are made for new cases, because a unit keeps the kind and directories it
// found.
struct SourceDetectionTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  TempDir root;
  fs::path zrk() const { return root.path() / "zrk.ini"; }
  void SetUp() override {
    RegisterForestClasses();
    previous = SetChooser(&chooser);
  }
  void TearDown() override { SetChooser(previous); }
  const std::vector<std::string>& messages() const { return ui.ui.messages; }
  // A Paradox 1998 plan directory: the sample's LHC.DB (with LHC_PN_PRO) beside an OST_POZ.DB.
  fs::path paradoxDirectory(const std::string& name) {
    // The sample copy lives only for this call, so the two tables are copied beneath root, where
    // they last as long as the test.
    SampleCopy s;
    const fs::path dir = root.path() / name;
    fs::create_directories(dir);
    for (const char* table : {"LHC.DB", "OST_POZ.DB"}) fs::copy_file(s.sourceData() / table, dir / table);
    return dir;
  }
};

TEST_F(SourceDetectionTest, TheGeneralSearchOpensOnTheLastDirectoryWithBothDatabaseButtons) {
  const fs::path last = root.path() / "posledni";
  fs::create_directories(last);
  writeText(zrk(), "[DATABASE]\r\nDATA_OBECNE=" + last.string() + "\r\n");
  TLesniCelek unit;
  unit.SetZrkIniDetekce(zrk());
  // No answer is scripted, so the search counts as left, yet its request is recorded for the
  // checks below.
  EXPECT_EQ(unit.ZjistiDruhZdroje(), kSourceUnknown);
  ASSERT_EQ(chooser.asked.size(), 1u);
  const ChooserRequest& r = chooser.asked[0];
  EXPECT_EQ(r.caption, "Obecné hledání");
  EXPECT_EQ(r.fileMask, "*.*");
  EXPECT_TRUE(r.aliasButton);
  EXPECT_TRUE(r.enterpriseButton);
  EXPECT_EQ(r.startDirectory, last.string());

  // Without settings the search starts in the home directory.
  const char* home = std::getenv("HOME");
  TLesniCelek fresh;
  fresh.SetZrkIniDetekce(root.path() / "none.ini");
  fresh.ZjistiDruhZdroje();
  ASSERT_EQ(chooser.asked.size(), 2u);
  // The expected value passes through the chooser's own start directory rule, so the test also
  // holds where HOME is unset or names a missing directory.
  EXPECT_EQ(chooser.asked[1].startDirectory, ChooserStartDirectory(home ? home : "/"));
  // An unknown kind returns before the settings are written, so a missing ini file stays missing.
  EXPECT_FALSE(fs::exists(root.path() / "none.ini"));
}

TEST_F(SourceDetectionTest, LeavingTheSearchLeavesTheSettingsByteForByte) {
  writeText(zrk(), "[DATABASE]\r\nDATA_OBECNE=C:\\plany\r\nDATA=PATH=C:\\plany\r\n");
  const std::string before = testing::fileBytes(zrk());
  TLesniCelek unit;
  unit.SetZrkIniDetekce(zrk());
  chooser.answers = {std::string(kNicSeNavybralo)};
  EXPECT_EQ(unit.ZjistiDruhZdroje(), kSourceUnknown);
  EXPECT_EQ(unit.DruhZdroje(), kSourceUnknown);
  // Comparing bytes instead of keys also catches a rewrite that would change only line ends or
  // order.
  EXPECT_EQ(testing::fileBytes(zrk()), before);
  EXPECT_TRUE(messages().empty());
}

// The two databases are buttons of the search; a directory is a directory
// whatever its name.
TEST_F(SourceDetectionTest, TheDatabasesAreChosenByTheirButtonsNeverByADirectoryName) {
  // The name holds both database words. Answers are compared as a whole, so this path goes on to
  // the directory tests, finds nothing there and stays unknown.
  const fs::path marked = root.path() / "VZQ-Oracle";
  fs::create_directories(marked);
  struct Case {
    std::string answer;
    std::uint8_t kind;
  } cases[] = {
      {"VZQ", kSourceEnterpriseOracle},
      {"ALIAS", kSourceOraclePlan},
      {marked.string(), kSourceUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Written anew for each row, so the kind stored by the row before cannot satisfy the check of
    // the next.
    writeText(zrk(), "[DATABASE]\r\nDATA_OBECNE=/plany\r\n");
    TLesniCelek unit;
    unit.SetZrkIniDetekce(zrk());
    chooser.answers = {c.answer};
    EXPECT_EQ(unit.ZjistiDruhZdroje(), c.kind);
    // A database has no directory to remember: its kind goes to a key of its own and DATA_OBECNE
    // keeps the old path.
    EXPECT_EQ(IniReadString(zrk(), "DATABASE", "DATA_OBECNE", "-"), "/plany");
    // "-" is the default handed to the read, so it stands for a key that was not written.
    EXPECT_EQ(IniReadString(zrk(), "DATABASE", kZrkPosledniDruhZdroje, "-"),
              c.kind == kSourceUnknown ? "-" : std::to_string(c.kind));
  }
}

TEST_F(SourceDetectionTest, ADataSetBesideExchangeFilesIsTakenAndTheUserIsTold) {
  const fs::path dir = paradoxDirectory("Plán a standard");
  // An empty PP.FST is enough for the standard to be found. The table test runs later and wins, so
  // both kinds are on the list when the message is made.
  writeText(dir / "PP.FST", "");
  TLesniCelek unit;
  unit.SetZrkIniDetekce(zrk());
  // The trailing slash is trimmed before use; otherwise it would show up in the stored paths and
  // in the message.
  chooser.answers = {dir.string() + "/"};
  EXPECT_EQ(unit.ZjistiDruhZdroje(), kSourceParadox1998);
  // The standard's directory is kept although the Paradox set wins, since it is recorded as soon
  // as the standard is found.
  EXPECT_EQ(unit.AdresarStandardu(), dir.string());
  EXPECT_EQ(unit.adresarObecnychDatLHP(), dir.string());
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);  // from the first row of LHC.DB
  // DATA carries the "PATH=" prefix and is written here because a Paradox set was found;
  // DATA_OBECNE holds the bare directory.
  EXPECT_EQ(IniReadString(zrk(), "DATABASE", "DATA", "-"), "PATH=" + dir.string());
  EXPECT_EQ(IniReadString(zrk(), "DATABASE", "DATA_OBECNE", "-"), dir.string());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "V adresáři \"" + dir.string() + "\" jsou data Morvik 98 i výměnný standard. Načítám data Morvik 98.");
}

TEST_F(SourceDetectionTest, ADirectoryWithNothingRecognisableSaysWhatWasLookedFor) {
  const fs::path dir = root.path() / "jen poznámky";
  writeText(dir / "readme.txt", "x");
  writeText(dir / "12A.1V", "");  // letters before the dot: no old records
  // One directory exists without any plan data and the other does not exist. Their messages
  // differ, so the loop checks only the quoted path they share.
  for (const std::string& chosen : {dir.string(), (root.path() / "chybí").string()}) {
    SCOPED_TRACE(chosen);
    // The recorder belongs to the fixture and would otherwise still hold the message of the round
    // before.
    ui.ui.messages.clear();
    TLesniCelek unit;
    unit.SetZrkIniDetekce(zrk());
    EXPECT_EQ(unit.ZjistiDruhZdroje(chosen), kSourceUnknown);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("\"" + chosen + "\""), std::string::npos) << messages()[0];
  }
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_FALSE(fs::exists(zrk()));
  ui.ui.messages.clear();
  // This unit has no ini path: detection still runs and reports, and only the storing is skipped.
  TLesniCelek unit;
  unit.ZjistiDruhZdroje(dir.string());
  ASSERT_EQ(messages().size(), 1u);
  for (const char* lookedFor : {"*.*V", "PP.FST", "LHC.DB"})
    EXPECT_NE(messages()[0].find(lookedFor), std::string::npos) << lookedFor;
}

// A plan-header table that is not a table is the engine's error: nothing is
// recognised from it and nothing is written.
TEST_F(SourceDetectionTest, AnUnreadablePlanHeaderTableIsAnErrorAndWritesNothing) {
  const fs::path dir = root.path() / "poškozený";
  writeText(dir / "LHC.DB", "to není tabulka");
  writeText(dir / "OST_POZ.DB", "");
  TLesniCelek unit;
  unit.SetZrkIniDetekce(zrk());
  // The exception leaves detection before the kind is set and before anything is stored, which the
  // two checks below rely on.
  EXPECT_ANY_THROW(unit.ZjistiDruhZdroje(dir.string()));
  EXPECT_EQ(unit.DruhZdroje(), kSourceUnknown);
  EXPECT_FALSE(fs::exists(zrk()));
}

// A plan on a read-only share: detected all the same, and the directory is
// left as it was (lock files of other users included).
TEST_F(SourceDetectionTest, AReadOnlyPlanDirectoryIsDetectedAndLeftAsItWas) {
  const fs::path dir = paradoxDirectory("jen ke čtení");
  writeText(dir / "PDOXUSRS.LCK", "jiný uživatel");
  writeText(dir / "PARADOX.LCK", "jiný uživatel");
  for (const auto& e : fs::directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The execute bits stay, because without them the files inside could not be opened. Without the
  // write bits no lock file can be added.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto before = testing::treeBytes(dir);
  TLesniCelek unit;
  unit.SetZrkIniDetekce(zrk());
  EXPECT_EQ(unit.ZjistiDruhZdroje(dir.string()), kSourceParadox1998);
  // Names and contents are compared, so a new file or a changed lock file shows even for an
  // account that is not bound by the permissions.
  EXPECT_EQ(testing::treeBytes(dir), before);
  // The settings lie outside the read-only directory and are still written.
  EXPECT_EQ(IniReadString(zrk(), "DATABASE", "DATA", "-"), "PATH=" + dir.string());
}

}  // namespace
}  // namespace lhp::sources
