// Tests of the forest unit's old-records source: detection, the file and compartment lists, loading and the end of the source.
#include <gtest/gtest.h>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "sources/forest_unit.h"
#include "sources/old_records.h"
#include "sources/old_records_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Writes small data directories and checks which unit TLesniCelek detects in them, under which
// file a compartment is listed, and how loading crosses from file to file up to the end of the
// data. SetUp registers the forest classes and puts two code lists without rows beside the
// program. A test fills the "plan" directory, calls detect(), and then lists or loads through the
// same unit object. What the unit reports lands in the recording UI, so its messages are compared
// as exact text.
struct OldRecordsSourceTest : ::testing::Test {
  ScopedRecordingUi ui;
  TempDir dir;
  TLesniCelek unit;
  void SetUp() override {
    RegisterForestClasses();
    unit.SetAdresarProgramu(dir / "program");
    // The code lists beside the program, without rows.
    const fs::path lists = dir / "program" / "ciselnik";
    fs::create_directories(lists);
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName(lists.string());
    t.setTableName("SEZLHC00.DB");
    t.createTable({{"LHC_KOD", engine::FieldType::Alpha, 6}, {"A", engine::FieldType::Alpha, 1},
                   {"LHC_NAZ", engine::FieldType::Alpha, 40}, {"LHP_OD", engine::FieldType::Alpha, 10},
                   {"LHP_DO", engine::FieldType::Alpha, 10}}, 2);
    t.setTableName("CisDokum.DB");
    t.createTable({{"Typ_Dokum", engine::FieldType::Alpha, 10}, {"Kod", engine::FieldType::Alpha, 10},
                   {"Popis", engine::FieldType::Alpha, 40}});
  }
  std::vector<std::string>& messages() { return ui.ui.messages; }
  // Records of compartments from..to, two sub-compartments each.
  static std::vector<Pole> compartments(int from, int to) {
    std::vector<Pole> out;
    for (int n = from; n <= to; ++n) {
      out.push_back(Druh(n, "a", "1"));
      out.push_back(Druh(n, "b", "1"));
    }
    return out;
  }
  // A second call with the same name truncates the file and replaces it, which lets a test change
  // data behind an existing listing.
  void writeUnit(const std::string& name, const std::vector<Pole>& records) {
    Zapis(dir / "plan" / name, Soubor(records));
  }
  // A fatal assertion leaves this helper but not the test body that called it, so the body still
  // runs on.
  void detect() {
    ASSERT_EQ(unit.ZjistiDruhZdroje((dir / "plan").string()), kSourceOldRecords);
  }
};

TEST_F(OldRecordsSourceTest, DetectionTakesTheFirstUnitAndNamesTheOthers) {
  // Two files share number 1234 and must not count as two units, "12A" is no number, and
  // readme.txt is no data file. That leaves 999 as the one other unit to report. The files can be
  // empty because this detection depends on their names.
  for (const char* name : {"1234.1V", "1234.2V", "999.1V", "12A.1V", "readme.txt"}) Zapis(dir / "plan" / name, "");
  detect();
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 1234);
  EXPECT_EQ(unit.adresarObecnychDatLHP(), (dir / "plan").string());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "V adresáři " + (dir / "plan").string() +
                               "jsou data lhc č.1234 i lhc č.999. Načítám pouze lhc č.1234 .");
}

TEST_F(OldRecordsSourceTest, ACompartmentIsListedUnderItsFirstFileAndLoadsAcrossTheNext) {
  // The second list starts with 40a and 40b at indexes 0 and 1. The two assignments turn them into
  // group 2 of 40b and a new 40c, so compartment 40 lies in both files.
  std::vector<Pole> first = compartments(1, 40), second = compartments(40, 80);
  second[0] = Druh(40, "b", "2");  // 40b runs on from 01 into 02
  second[1] = Druh(40, "c", "1");
  writeUnit("123456.01V", first);
  writeUnit("123456.02V", second);
  // A snapshot of the directory's contents; the comparison at the end of the test shows that
  // listing and loading changed nothing there.
  const auto before = treeBytes(dir / "plan");
  detect();
  unit.NactiLesniCelek();
  EXPECT_EQ(unit.JakBylNacten(), "LHP160");
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 123456);
  EXPECT_EQ(unit.LHC()->PUVOD_DAT(), "LHP 160");
  ASSERT_NE(unit.LHC()->Oddeleni(), nullptr);
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 1);

  const std::vector<std::string> keys = unit.SeznamOddeleniLHP160();
  ASSERT_EQ(keys.size(), 80u);
  // Keys are padded with blanks to three characters, so "  1" to " 80" also sort as text in
  // numeric order.
  EXPECT_EQ(keys[0], "  1");
  EXPECT_EQ(keys[79], " 80");
  // Compartment 40 occurs in both files and stays with the first one, while 41 first appears in
  // file 02.
  EXPECT_EQ(unit.PriponaOddeleniLHP160(40), "01");
  EXPECT_EQ(unit.PriponaOddeleniLHP160(41), "02");
  auto* published = As<TStringListElement>(unit.FindElementByName("SeznamLHP160_elem"));
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(published->ValueTextByName(" 40"), "01");

  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniLHP160(40);
  ASSERT_NE(o, nullptr);
  // Sub-compartments a and b come from file 01 and c from file 02.
  ASSERT_EQ(o->DilecMN()->Count(), 3);
  // Group 1 of 40b was read from file 01 and group 2 from file 02, and both must end up in the
  // same stand.
  EXPECT_EQ(o->DilecPodlePoradi(1)->PorostPodlePoradi(0)->PorostniSkupinaMN()->Count(), 2);
  // Finishing compartment 40 has moved the reader into file 02, where it stands on the first
  // record of 41.
  EXPECT_EQ(fs::path(unit.StaraVeta()->JmenoSouboru()).filename(), "123456.02V");
  EXPECT_EQ(unit.StaraVeta()->Cislo(7), 41);
  EXPECT_EQ(unit.NactiOddeleniLHP160(81), nullptr);
  EXPECT_TRUE(messages().empty()) << messages().front();
  EXPECT_EQ(treeBytes(dir / "plan"), before);
}

TEST_F(OldRecordsSourceTest, FileOrderAndTheEndOfTheSource) {
  writeUnit("1234.01V", {Druh(1, "a", "1")});
  // Number 02 is left out and the V is lower case, so the next file has to come from the listing
  // and cannot be found by adding one to the number.
  writeUnit("1234.03v", {Druh(3, "a", "1"), Druh(4, "a", "1")});
  detect();
  unit.VytvorSeznamOddeleniLHP160();
  EXPECT_EQ(unit.NejmensiPriponaLHP160(), 1);
  EXPECT_EQ(unit.NejvetsiPriponaLHP160(), 3);
  // The next file is worked out from the name the reader currently holds, so the name is set here
  // without loading anything.
  unit.StaraVeta()->SetJmenoSouboru((dir / "plan" / "1234.01V").string());
  EXPECT_EQ(unit.DalsiSouborLHP160(), "1234.03v");
  EXPECT_FALSE(unit.JePosledniSouborLHP160());
  // Compartment 1 ends with file 01: the reader goes on to the first record of 03.
  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniLHP160(1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(unit.StaraVeta()->Cislo(7), 3);
  EXPECT_FALSE(unit.KonecZdroje());

  o = unit.NactiOddeleniLHP160(3);
  // File 03 is the last one, but compartment 4 is still unread in it. Being in the last file is
  // therefore not yet the end of the source; that comes after 4 is loaded.
  EXPECT_TRUE(unit.JePosledniSouborLHP160());
  EXPECT_FALSE(unit.KonecZdroje());
  EXPECT_EQ(unit.DalsiSouborLHP160(), "");
  o = unit.NactiOddeleniLHP160(4);
  EXPECT_TRUE(unit.KonecZdroje());

  // A unit without any detected data has an empty list, and the limits keep 1000 as the smallest
  // and -1 as the largest suffix.
  TLesniCelek none;
  none.SetAdresarProgramu(dir / "program");
  none.VytvorSeznamOddeleniLHP160();
  EXPECT_EQ(none.NejmensiPriponaLHP160(), 1000);
  EXPECT_EQ(none.NejvetsiPriponaLHP160(), -1);
}

TEST_F(OldRecordsSourceTest, TheHeaderIsReadFromTheListedNameAndStrayFilesAreSkipped) {
  writeUnit("1234.5V", {Druh(2, "a", "1")});
  // The stem matches the unit, but "xx" is no file number, so the listing must report this file
  // and go on without reading its contents.
  Zapis(dir / "plan" / "1234.xxV", "rubbish\r\n");
  detect();
  unit.NactiLesniCelek();
  ASSERT_NE(unit.LHC()->Oddeleni(), nullptr);
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 2);
  // SEZLHC00.DB has no rows here, so the name is put together from the record itself: fields 2 to
  // 5 hold 1, 23, 45 and 6, field 1 holds ABCDE. The file name's 1234 plays no part in it.
  EXPECT_EQ(unit.LHC()->LHC_NAZ(), "Ze staré věty :123456  ABCDE");
  const std::vector<std::string> expected = {
      "Soubor " + (dir / "plan" / "1234.xxV").string() + " není soubor LHP160 (přípona není číslo a V), vynechávám ho."};
  EXPECT_EQ(messages(), expected);
}

TEST_F(OldRecordsSourceTest, AFileChangedAfterTheListingGivesNoCompartment) {
  writeUnit("1234.01V", {Druh(1, "a", "1"), Druh(2, "a", "1")});
  detect();
  unit.VytvorSeznamOddeleniLHP160();
  // Compartment 2 is still in the listing but no longer in the file. The load must run to the end
  // and return null instead of handing out compartment 1.
  writeUnit("1234.01V", {Druh(1, "a", "1")});
  EXPECT_EQ(unit.NactiOddeleniLHP160(2), nullptr);
  EXPECT_TRUE(unit.StaraVeta()->Eof());
}

TEST_F(OldRecordsSourceTest, AUnitWhoseFilesCannotBeReadLoadsNothing) {
  Zapis(dir / "plan" / "1234.01V", "");
  detect();
  fs::remove(dir / "plan" / "1234.01V");
  // A directory under the listed name makes the open fail even for a user who may read every file.
  fs::create_directories(dir / "plan" / "1234.01V");
  unit.NactiLesniCelek();
  // Both outcomes are accepted here: no compartment at all, or one without sub-compartments.
  EXPECT_TRUE(unit.LHC()->OddeleniMN()->Count() <= 1);
  EXPECT_TRUE(unit.LHC()->Oddeleni() == nullptr || unit.LHC()->Oddeleni()->DilecMN()->Count() == 0);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0], "Nemohu otevřít soubor LHP160 \"" + (dir / "plan" / "1234.01V").string() + "\"");
  EXPECT_TRUE(unit.KonecZdroje());
}

TEST_F(OldRecordsSourceTest, TheListingLeavesTheDescriptionToTheLoad) {
  writeUnit("1234.01V", {Druh(1, "a", "1"), Druh(1, "b", "1")});
  // One whole description record followed by three stray bytes, which make record 2 incomplete.
  Zapis(dir / "plan" / "123401.tlh", Popis({"", "Jediný"}) + "cut");
  detect();
  unit.VytvorSeznamOddeleniLHP160();
  // The damaged description goes unnoticed so far, because listing reads the data files alone; the
  // message appears with the load below.
  EXPECT_TRUE(messages().empty());
  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniLHP160(1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->DilecPodlePoradi(0)->PorostPodlePoradi(0)->POR_TEXT()[0], "Popis porostu: Jediný");
  const std::vector<std::string> expected = {"Nešel načíst popis file \"" + (dir / "plan" / "123401.tlh").string() +
                                             "\", věta 2 je neúplná."};
  EXPECT_EQ(messages(), expected);
}

}  // namespace
}  // namespace lhp::sources
