// Tests of the map-block tables of a forest unit, their caches and the merge of stand groups by a block's GIS table.
#include <gtest/gtest.h>

#include "engine/dbase_table.h"
#include "forest/forest_classes.h"
#include "forest/facade/forest_unit_list.h"
#include "forest/management/management_records.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/forest_unit.h"
#include "sources/old_records_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using namespace testing;
using engine::FieldType;
using engine::Value;
namespace fs = std::filesystem;

// One table row as a test spells it. In a table without DILEC only dil is written, under POROST,
// and por is ignored, so those tests leave por empty.
struct Row {
  int odd;
  std::string dil, por, skupina;
};

// A GIS table of the block; without DILEC the sub-compartment goes in POROST.
void writeP0110(const fs::path& file, const std::vector<Row>& rows, bool withDilec = true) {
  fs::create_directories(file.parent_path());
  std::vector<engine::FieldDef> fields = {{"ODDELENI", FieldType::Long, 0}};
  if (withDilec) fields.push_back({"DILEC", FieldType::Alpha, 2});
  fields.push_back({"POROST", FieldType::Alpha, 2});
  fields.push_back({"SKUPINA", FieldType::Alpha, 6});
  fields.push_back({"PLOCHA", FieldType::Number, 0});
  engine::DbaseTable::create(file, fields);
  auto t = engine::DbaseTable::open(file, false);
  for (const Row& r : rows) {
    std::vector<Value> v;
    // The values go in by position, so they must follow the order of the field list above, and
    // DILEC has to be left out of both or of neither.
    v.emplace_back(std::int64_t{r.odd});
    if (withDilec) v.emplace_back(r.dil);
    v.emplace_back(withDilec ? r.por : r.dil);
    v.emplace_back(r.skupina);
    v.emplace_back(1.5);
    t->insert(v);
  }
  t->sync();
}

// Gives each test its own temporary directory, a unit bound to one item, and a recorder for the
// messages. Maps and auxiliary data lie in separate directories, so a test can check that the map
// tree stays untouched while the caches appear in the other one.
struct MapBlocksTest : ::testing::Test {
  ScopedRecordingUi ui;
  TempDir dir;
  TLesniCelek unit;
  TpolozkaSeznamuCelku item;
  void SetUp() override {
    RegisterForestClasses();
    unit.SetAdresarProgramu(dir / "program");
    item.AdresarPomDat_SC = (dir / "aux").string();
    item.AdresarMapy_SC = (dir / "maps").string();
    item.TypMapyLHP_St_SC = "HARVO";
    fs::create_directories(dir / "aux");
    fs::create_directories(dir / "maps");
    unit.SetPolozkaSeznamuCelku(&item);
  }
  std::vector<std::string>& messages() { return ui.ui.messages; }
  std::string block(const std::string& name) const { return (dir / "maps" / name).string(); }
  // Flattens the set to one string per element. A null set and an empty one both give an empty
  // list, so a test that must tell them apart checks the pointer itself.
  static std::vector<std::string> rows(TOddDilPorSkABlokMapyMN* set) {
    std::vector<std::string> out;
    for (int i = 0; set && i < set->Count(); ++i) {
      auto* r = As<TOddDilPorSkABlokMapy>(set->GetElement(i));
      // Only the last part of the block path is kept, which makes the expected strings independent
      // of the temporary directory.
      out.push_back(r->Name() + "|" + r->SDil + "|" + r->SPor + "|" + r->SPsk + "|" +
                    fs::path(r->SDirHarvu).filename().string());
    }
    return out;
  }
};

// Compartment 5 lies in B1 alone, so its three rows become one row of asterisks. Compartment 6
// lies in both blocks, so each distinct group keeps a row: the doubled a/1/1 appears once, and " 1
// " is stored as "1".
TEST_F(MapBlocksTest, CompartmentsInOneBlockFoldAndSplitOnesKeepTheirGroups) {
  writeP0110(dir / "maps" / "B1" / "DET.BLK" / "P0110.DBF",
             {{5, "a", "1", "1"}, {5, "a", "1", "2"}, {5, "b", "1", "1"}, {6, "a", "1", "1"}, {6, "a", "1", "1"}});
  // Another letter case, and compartment 6 in rows of a second block.
  writeP0110(dir / "maps" / "B2" / "det.blk" / "p0110.dbf", {{6, "b", "1", " 1 "}, {6, "b", "1", "2"}, {6, "c", "1", "1"}});
  // A snapshot of the map tree, compared again below to prove that building the tables changes
  // nothing in it.
  const auto maps = treeBytes(dir / "maps");
  EXPECT_EQ(unit.MapovyBlokOddeleni(5), block("B1"));
  // Both blocks hold compartment 6; the answer is B1, and the message names B2 as the further
  // block.
  EXPECT_EQ(unit.MapovyBlokOddeleni(6), block("B1"));
  EXPECT_EQ(unit.MapovyBlokOddeleni(7), "");
  // One message for the compartment and its second block, not one per row.
  const std::vector<std::string> expected = {"Oddeleni 6 je zároveň v bloku " + block("B2") + " i v bloku " + block("B1")};
  EXPECT_EQ(messages(), expected);

  const std::vector<std::string> table = {
      "OddSkBlMap 0005***|*|*|*|B1",         "OddSkBlMap 0006a11|a|1|1|B1", "OddSkBlMap 0006b11|b|1|1|B2",
      "OddSkBlMap 0006b12|b|1|2|B2",         "OddSkBlMap 0006c11|c|1|1|B2"};
  EXPECT_EQ(rows(unit.OddDilPorSkABlokMapy()), table);
  EXPECT_EQ(unit.OddDilPorSkABlokMapy()->Name(), "OddDilPorSkABlokMapy");
  EXPECT_EQ(treeBytes(dir / "maps"), maps);
  // Nothing but the two caches is left in the auxiliary directory.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "aux")) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"OddBlMap.GMX", "OddSkBlMapTP.GMX"}));

  // The next unit of the item takes both from the caches.
  fs::remove_all(dir / "maps");
  TLesniCelek next;
  next.SetPolozkaSeznamuCelku(&item);
  EXPECT_EQ(next.MapovyBlokOddeleni(6), block("B1"));
  EXPECT_EQ(rows(next.OddDilPorSkABlokMapy()), table);
}

// Compartment 3 has two groups but a single block, so it still folds. Compartment 4 is split
// between the blocks, and its missing stand letter shows as "-", giving the name 0004a-1. The
// unreadable table of B3 costs one message and does not stop the other two from being read.
TEST_F(MapBlocksTest, ATableWithoutDilecAndADamagedTable) {
  writeP0110(dir / "maps" / "B1" / "DET.BLK" / "P0110.DBF", {{3, "a", "", "1"}, {3, "b", "", "2"}, {4, "a", "", "1"}},
             false);
  writeP0110(dir / "maps" / "B2" / "DET.BLK" / "P0110.DBF", {{4, "b", "1", "1"}});
  Zapis(dir / "maps" / "B3" / "DET.BLK" / "P0110.DBF", std::string("\x03not a table at all", 19));
  const std::vector<std::string> table = {"OddSkBlMap 0003***|*|*|*|B1", "OddSkBlMap 0004a-1|a|-|1|B1",
                                          "OddSkBlMap 0004b11|b|1|1|B2"};
  EXPECT_EQ(rows(unit.OddDilPorSkABlokMapy()), table);
  const std::string damaged = (dir / "maps" / "B3" / "DET.BLK" / "P0110.DBF").string();
  EXPECT_EQ(messages(), std::vector<std::string>{"Nelze otevrit P0110. " + damaged});
}

// With an empty map directory the unit still gives a set, with no elements, and writes no cache
// file. A unit without an item gives a null set instead. Neither case shows a message.
TEST_F(MapBlocksTest, AnEmptyMapDirectoryAndNoBoundItem) {
  item.AdresarMapy_SC = "";
  EXPECT_TRUE(unit.OddeleniABlokMapy().empty());
  ASSERT_NE(unit.OddDilPorSkABlokMapy(), nullptr);
  EXPECT_EQ(unit.OddDilPorSkABlokMapy()->Count(), 0);
  EXPECT_FALSE(fs::exists(dir / "aux" / "OddBlMap.GMX"));

  TLesniCelek unbound;
  EXPECT_TRUE(unbound.OddeleniABlokMapy().empty());
  EXPECT_EQ(unbound.OddDilPorSkABlokMapy(), nullptr);
  EXPECT_TRUE(messages().empty());
}

// In sub-compartment a, "1/2" joins both groups into one. In b, "1/3" joins the first and third of
// three groups, so two remain.
TEST_F(MapBlocksTest, LoadingACompartmentMergesItsGroupsByTheBlocksTable) {
  writeP0110(dir / "maps" / "B1" / "DET.BLK" / "P0110.DBF", {{12, "x", "a", "1/2"}, {12, "b", "z", "1/3"}});
  Zapis(dir / "plan" / "1234.01V", Soubor({Druh(12, "a", "1", {{17, "0100"}}), Druh(12, "a", "2", {{17, "0200"}}),
                                          Druh(12, "b", "1"), Druh(12, "b", "2"), Druh(12, "b", "3")}));
  ASSERT_EQ(unit.ZjistiDruhZdroje((dir / "plan").string()), kSourceOldRecords);
  unit.VytvorSeznamOddeleniLHP160();
  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniLHP160(12);
  ASSERT_NE(o, nullptr);
  // "a" is found through POROST, "b" only through DILEC.
  TPorost* a = o->DilecPodlePoradi(0)->PorostPodlePoradi(0);
  ASSERT_EQ(a->PorostniSkupinaMN()->Count(), 1);
  // Field 17 holds hundredths: 0100 and 0200 are 1.00 and 2.00, so the merged group must have the
  // sum, 3.0.
  EXPECT_NEAR(a->PorostniSkupinaPodlePoradi(0)->PSK_P(), 3.0, 1e-9);
  EXPECT_EQ(o->DilecPodlePoradi(1)->PorostPodlePoradi(0)->PorostniSkupinaMN()->Count(), 2);
}

}  // namespace
}  // namespace lhp::sources
