// Tests of the species-row properties: species codes, conifers, site index and relative site class.
#include <gtest/gtest.h>

#include <string>

#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

class SpeciesRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    row = unit.AktualniDrevinaVzdy();
    layer = row->OwnerEtaz();
  }
  TDrevina* species(const char* abbreviation, int age) {
    row->SetDR_ZKR(abbreviation);
    WritePropByName(layer, "VEK", std::to_string(age));
    return row;
  }
  TLHC unit;
  TDrevina* row = nullptr;
  TEtaz* layer = nullptr;
  ScopedForestMessages messages;
};

TEST_F(SpeciesRowTest, SiteIndexAndRelativeSiteClassBothWays) {
  struct Case {
    const char* species;
    int written;   // written to BON_A
    int stored;    // BON_A afterwards
    int relative;  // BON_RVyhl
  };
  for (const Case& c : {Case{"SM", 3, 30, 3}, Case{"SM", 30, 30, 3}, Case{"SM", 31, 31, 2}, Case{"SM", 33, 33, 2},
                        Case{"SM", 40, 40, 1}, Case{"SM", 8, 20, 8}, Case{"SM", 52, 52, 0}, Case{"SM", 0, 0, 0},
                        Case{"HB", 1, 22, 1}, Case{"DG", 9, 22, 9}, Case{"KR", 3, 0, 0}, Case{"QQ", 3, 0, 0},
                        Case{"BK", -4, -4, 0}}) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.written));
    species(c.species, 80);
    ASSERT_TRUE(WritePropByName(row, "BON_A", std::to_string(c.written)));
    EXPECT_EQ(row->BON_A(), c.stored);
    EXPECT_EQ(ReadPropAsText(row, "BON_RVyhl"), std::to_string(c.relative));
  }
  species("SM", 80);
  row->SetBON_RVyhl(10);
  EXPECT_EQ(row->BON_A(), 0);
  row->SetBON_RVyhl(4);
  EXPECT_EQ(row->BON_A(), 28);
  row->SetBON_RVyhl(-1);
  EXPECT_EQ(row->BON_A(), 0);
}

TEST_F(SpeciesRowTest, SiteIndexInRange) {
  struct Case {
    const char* species;
    int siteIndex;
    bool inRange;
  };
  for (const Case& c : {Case{"SM", 27, false}, Case{"SM", 28, true}, Case{"SM", 14, true}, Case{"SM", 40, false},
                        Case{"SM", 12, false}, Case{"KR", 0, true}, Case{"KR", 20, false}, Case{"QQ", 0, true},
                        Case{"HB", 10, true}}) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.siteIndex));
    species(c.species, 80);
    row->SetBON_A(c.siteIndex);
    EXPECT_EQ(row->BON_AvPoradku(), c.inRange);
  }
}

TEST_F(SpeciesRowTest, StoredOrTabularRelativeSiteClass) {
  species("SM", 100);
  row->SetBON_A(30);
  EXPECT_EQ(ReadPropAsText(row, "BON_R"), "2");  // row 5, column 11
  row->SetBON_R(4);
  EXPECT_EQ(row->BON_R(), 4);
  species("KR", 100);
  EXPECT_EQ(row->BON_R(), 0);
}

TEST_F(SpeciesRowTest, SiteIndexFromHeightAndAge) {
  struct Case {
    const char* species;
    int age, height, siteIndex;
    bool plausible;
  };
  for (const Case& c : {Case{"SM", 100, 26, 26, true}, Case{"SM", 100, 50, 38, false}, Case{"SM", 60, 20, 26, true},
                        Case{"SM", 15, 12, 0, false}, Case{"BK", 80, 24, 26, true}, Case{"KR", 60, 5, 0, false}}) {
    SCOPED_TRACE(std::string(c.species) + " " + std::to_string(c.age) + " " + std::to_string(c.height));
    species(c.species, c.age);
    WritePropByName(row, "VYSKA", std::to_string(c.height));
    EXPECT_EQ(ReadPropAsText(row, "BON_AVypoctena"), std::to_string(c.siteIndex));
    EXPECT_EQ(row->VyskaAVekVPoradku(), c.plausible);
  }
}

TEST_F(SpeciesRowTest, ConifersByTheGrowthList) {
  TZalesneni* planting = unit.AktualniZalesneniVzdy();
  for (const char* s : {"SM", "BO", "MD", "JD", "DG", "JX", "SMX"}) {
    species(s, 50);
    planting->SetZAL_DR(s);
    EXPECT_TRUE(row->Jehlicnaty()) << s;
    EXPECT_EQ(ReadPropAsText(planting, "Jehlicnaty_ZAL"), ReadPropAsText(planting, "Jehlicnaty"));
    EXPECT_TRUE(planting->Jehlicnaty()) << s;
  }
  for (const char* s : {"BK", "KOS", "TS", "KR", "", "QQ"}) {
    species(s, 50);
    EXPECT_FALSE(row->Jehlicnaty()) << s;
  }
}

TEST_F(SpeciesRowTest, SpeciesCodesFromTheCodeList) {
  engine::testing::TempDir dir;
  engine::Session session;
  forest_test::WriteTable(session, dir.path(), "CIS_DREV.DB",
                          {{"CKOD", engine::FieldType::Alpha, 3},
                           {"POPIS_CS", engine::FieldType::Alpha, 30},
                           {"NKOD", engine::FieldType::Short, 0}},
                          {{"SM", "smrk ztepilý", "1"}, {"BK", "buk lesní", "50"}, {"SMX", "smrk jiný", ""}});
  TZalesneni* planting = unit.AktualniZalesneniVzdy();

  // Without a code-list object nothing can be checked: no code, not in order,
  // and the check tells it apart.
  species("SM", 50);
  EXPECT_EQ(row->DR_KOD(), -1);
  EXPECT_FALSE(row->DR_ZKRvPoradku());
  EXPECT_FALSE(row->DR_ZKROvereni().has_value());

  auto* cis = new tciselnik();
  cis->SetSession(&session);
  cis->SetDirectory(dir.path());
  unit.SetNextElement(cis);
  struct Case {
    const char* species;
    int code;
    bool inList;
  };
  for (const Case& c : {Case{"SM", 1, true}, Case{"bk", 50, true}, Case{"SMX", -1, true}, Case{"XX", -1, false},
                        Case{"", -1, false}}) {
    SCOPED_TRACE(c.species);
    species(c.species, 50);
    planting->SetZAL_DR(c.species);
    EXPECT_EQ(ReadPropAsText(row, "DR_KOD"), std::to_string(c.code));
    EXPECT_EQ(row->DR_ZKRvPoradku(), c.inList);
    ASSERT_TRUE(row->DR_ZKROvereni().has_value());
    EXPECT_EQ(planting->ZAL_DRvPoradku(), c.inList);
  }
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(SpeciesRowTest, AnUnreadableSpeciesListIsReportedOnceForAllRows) {
  engine::testing::TempDir dir;
  auto* cis = new tciselnik();
  cis->SetDirectory(dir.path());
  unit.SetNextElement(cis);
  species("SM", 50);
  for (int i = 0; i < 100; ++i) {
    EXPECT_FALSE(row->DR_ZKROvereni().has_value());
    EXPECT_EQ(row->DR_KOD(), -1);
  }
  EXPECT_EQ(messages.texts().size(), 1u);
}

}  // namespace
}  // namespace lhp
