// Categories, special statuses and organisation levels of a stand, and the organisation identifier.

#include "forest/tree/plan_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/forest_classes.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Exercises how a stand keeps its categories, special statuses and organisation levels in ordered
// sets and exposes them under text property names. The tests write through a property or a set
// method, then read back the set in order, the single-position columns and the joined forms, with
// "/" between overlapping values and "$" in the exchange form. Replacing values also involves the
// deletion sets: what a replacement removes is moved there once the stand has an original
// designation. The last test builds a tree down to a stand and reads the identifier that its
// compartment derives from the organisation levels.
class StandCategoriesTest : public ::testing::Test {
 protected:
  // gtest builds the members first, so stand already exists when the classes are registered;
  // access by property name starts in the test bodies, after this call.
  void SetUp() override { RegisterForestClasses(); }

  // Collects one property in set order, so a comparison with the result checks count and order as
  // well as content.
  static std::vector<std::string> values(const TLesniMnozina& s, const char* property) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.GetElement(i)->ReadPropertyAsText(property));
    return out;
  }
  std::vector<std::string> statuses() const { return values(*stand.ZvlStMN(), "ZVL_STATUT"); }

  // Declared before stand, so it is constructed first and destroyed last.
  ScopedRecordingUi ui;
  TPorost stand;
};

TEST_F(StandCategoriesTest, MainCategoryCode) {
  struct Case {
    const char* category;
    const char* code;
  };
  // The codes fit the two digits times ten plus the letter's place in the alphabet: "32a" is 320 +
  // 1 = 321, "21B" is 212 whatever the case, " 32z " is trimmed to 320 + 26 = 346, and "10"
  // without a letter is 100. One digit, three digits, a character after the letter or a letter
  // outside a to z give blank.
  const Case cases[] = {
      {"10", "100"}, {"32a", "321"}, {"21B", "212"}, {" 32z ", "346"}, {"1", ""},
      {"32a1", ""},  {"321", ""},    {"32-", ""},    {"32č", ""},       {"", ""},
  };
  for (const Case& c : cases) {
    TPorost p;
    p.WritePropertyAsText("ZVL_STATUT", "");  // no status appears from a blank
    // The empty case leaves the set without an element, so it covers a stand with no category at
    // all.
    if (*c.category) {
      p.Kategorie1MN()->SetNovyPrvek(c.category);
      p.Kategorie1MN()->Kategorie1()->SetKATEGORIE(c.category);
    }
    EXPECT_EQ(p.ReadPropertyAsText("CisHlKATEG"), c.code) << c.category;
    EXPECT_EQ(p.ZvlStMN()->Count(), 0);
  }
  EXPECT_EQ(stand.ReadPropertyAsText("HlavniKATEGORIE"), "");
  EXPECT_EQ(stand.Kategorie1MN()->KategorieVcetnePrekryvu(), "");
}

TEST_F(StandCategoriesTest, NewCategoriesWithOverlapReplaceTheOld) {
  stand.Kategorie1MN()->SetNovyPrvek("32");
  stand.Kategorie1MN()->Kategorie1()->SetKATEGORIE("32");
  Object* set = ReadObjectValuedProp(&stand, "Kategorie1MN");
  // The text is split at "/" and replaces "32"; its first part becomes the main category. The
  // checks below depend on this write, hence ASSERT.
  ASSERT_TRUE(WritePropByName(set, "NovaKategorieVcetnePrekryvu", "10/21a"));
  EXPECT_EQ(values(*stand.Kategorie1MN(), "KATEGORIE"), (std::vector<std::string>{"10", "21a"}));
  EXPECT_EQ(stand.Kategorie1MN()->GetElement(1)->Name(), "KTG 21a");
  EXPECT_EQ(stand.ReadPropertyAsText("HlavniKATEGORIE"), "10");
  EXPECT_EQ(ReadPropAsText(set, "KategorieVcetnePrekryvu"), "10/21a");
  // A stand created in this run has nothing to delete in the source.
  EXPECT_FALSE(stand.MaSmazany());
}

TEST_F(StandCategoriesTest, ReplacedCategoriesOfALoadedStandAwaitDeletion) {
  // The original designation marks the stand as loaded; in the previous test, without it, the
  // replaced category leaves nothing to delete.
  stand.SetPuvodni_oznaceni("12a1");
  stand.Kategorie1MN()->SetNovyPrvek("32");
  stand.Kategorie1MN()->Kategorie1()->SetKATEGORIE("32");
  stand.Kategorie1MN()->SetNovaKategorieVcetnePrekryvu("10");
  EXPECT_EQ(values(*stand.Kategorie1MN(), "KATEGORIE"), std::vector<std::string>{"10"});
  EXPECT_EQ(values(*stand.SmazanyKategorie1MN(), "KATEGORIE"), std::vector<std::string>{"32"});
  EXPECT_TRUE(stand.MaSmazany());
  stand.ZvlStMN()->SetNovaZvlStVcetnePrekryvu("A/B");
  // Writing the exchange form replaces the whole set, so both A and B move to the deletion set in
  // their old order.
  stand.WritePropertyAsText("ZVL_STATUT_XML", "C");
  EXPECT_EQ(statuses(), std::vector<std::string>{"C"});
  EXPECT_EQ(values(*stand.SmazanyZvlStMN(), "ZVL_STATUT"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(StandCategoriesTest, StatusesByPosition) {
  // Position 3 needs two statuses before it, so the empty set is filled up with "0" for them.
  stand.WritePropertyAsText("ZVL_STATUT3", "X");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"0", "0", "X"}));
  EXPECT_EQ(stand.ReadPropertyAsText("ZVL_STATUT3"), "X");
  EXPECT_EQ(stand.ReadPropertyAsText("ZVL_STATUT_XML"), "0$0$X");
  EXPECT_EQ(stand.ZvlStMN()->ZvlStVcetnePrekryvu(), "0/0/X");
  // ZVL_STATUT stands for position 1: the first "0" becomes "A" and the later statuses stay.
  stand.WritePropertyAsText("ZVL_STATUT", "A");
  EXPECT_EQ(stand.ReadPropertyAsText("ZVL_STATUT"), "A");
  EXPECT_EQ(stand.ReadPropertyAsText("HlavniZVL_STATUT"), "A");
  EXPECT_EQ(stand.ZvlStMN()->GetElement(0)->Name(), "ZVLST A");
  stand.WritePropertyAsText("ZVL_STATUT2", "");  // an existing status takes the blank
  EXPECT_EQ(statuses(), (std::vector<std::string>{"A", "", "X"}));
}

TEST_F(StandCategoriesTest, BlankStatusesNeverCreatePlaceholders) {
  for (const char* property : {"ZVL_STATUT", "ZVL_STATUT2", "ZVL_STATUT3"}) {
    TPorost p;
    p.WritePropertyAsText(property, " ");
    EXPECT_EQ(p.ZvlStMN()->Count(), 0) << property;
    EXPECT_EQ(p.ReadPropertyAsText(property), "") << property;
  }
  stand.WritePropertyAsText("ZVL_STATUT", "A");
  // With one status present, a blank for position 3 creates neither that status nor the "0" that
  // position 2 would need.
  stand.WritePropertyAsText("ZVL_STATUT3", "");
  EXPECT_EQ(statuses(), std::vector<std::string>{"A"});
}

TEST_F(StandCategoriesTest, ExchangeFormOfStatuses) {
  // The doubled "$" encloses an empty status that keeps its place, while the closing "$" opens no
  // fourth one.
  stand.WritePropertyAsText("ZVL_STATUT_XML", "A$$B$");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"A", "", "B"}));
  stand.WritePropertyAsText("ZVL_STATUT_XML", "  ");
  EXPECT_EQ(stand.ZvlStMN()->Count(), 0);
  stand.WritePropertyAsText("ZVL_STATUT_XML", "Q");
  EXPECT_EQ(statuses(), std::vector<std::string>{"Q"});
}

TEST_F(StandCategoriesTest, AddingAStatusKeepsExistingOnes) {
  stand.WritePropertyAsText("ZVL_ST_Pridej", "A");
  stand.WritePropertyAsText("ZVL_ST_Pridej", "B");
  stand.WritePropertyAsText("ZVL_ST_Pridej", "A");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(StandCategoriesTest, StatusesWithoutDeletionComeAfterTheNewOnes) {
  stand.WritePropertyAsText("ZVL_STATUT", "O");
  TElement* old = stand.ZvlStMN()->GetElement(0);
  stand.ZvlStMN()->SetZvlStVcetnePrekryvuBezMazani("N1/N2");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"N1", "N2", "O"}));
  // Comparing pointers shows that the old element itself is kept, not a copy with the same text.
  EXPECT_EQ(stand.ZvlStMN()->GetElement(2), old);
  stand.ZvlStMN()->SetZvlStVcetnePrekryvuBezMazani("O");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"O", "N1", "N2", "O"}));  // duplicates are kept
  // By now old stands at index 3; a single owner means that two rounds of insertion left no second
  // hold on it.
  EXPECT_EQ(old->OwnersCount(), 1);
}

TEST_F(StandCategoriesTest, OrganisationLevelsByPosition) {
  stand.WritePropertyAsText("ORG_UROVEN2", "5");
  TOrg_UrovenMN* levels = stand.Org_UrovenMN();
  ASSERT_EQ(levels->Count(), 2);
  EXPECT_EQ(stand.ReadPropertyAsText("ORG_UROVEN1"), "0");
  EXPECT_EQ(stand.ReadPropertyAsText("ORG_UROVEN2"), "5");
  // A level beyond the end of the set reads as blank, unlike level 1, which was filled up with
  // "0".
  EXPECT_EQ(stand.ReadPropertyAsText("ORG_UROVEN3"), "");
  EXPECT_EQ(levels->GetElement(1)->Name(), "ORGU 5");
  stand.WritePropertyAsText("ORG_UROVEN1", "12");
  EXPECT_EQ(levels->Count(), 2);
  EXPECT_EQ(stand.ReadPropertyAsText("ORG_UROVEN1"), "12");
  EXPECT_EQ(levels->GetElement(0)->Name(), "ORGU 12");  // the key follows the number
  stand.WritePropertyAsText("ORG_UROVEN3", " ");
  EXPECT_EQ(levels->Count(), 2);
  levels->SetNovyPrvek("5");  // always a new level
  EXPECT_EQ(levels->Count(), 3);
}

TEST_F(StandCategoriesTest, OrganisationIdentifierOfACompartment) {
  TLHC unit;
  unit.OddeleniMN()->SetNovyPrvek("1");
  TOddeleni* odd = unit.Oddeleni();
  // The identifier stays 0 until the chain reaches a stand with levels, so it is read again after
  // each step down.
  EXPECT_EQ(odd->Id_z_Orgur(), 0);
  odd->DilecMN()->SetNovyPrvek("a");
  EXPECT_EQ(odd->Id_z_Orgur(), 0);
  odd->Dilec()->PorostMN()->SetNovyPrvek("1");
  TPorost* p = odd->Dilec()->Porost();
  EXPECT_EQ(odd->Id_z_Orgur(), 0);
  p->WritePropertyAsText("ORG_UROVEN1", "2");
  p->WritePropertyAsText("ORG_UROVEN2", "15");
  p->WritePropertyAsText("ORG_UROVEN3", "7");
  // 2 * 1000000 + 15 * 1000 + 7 = 2015007: the second and third levels take three digits each.
  EXPECT_EQ(odd->Id_z_Orgur(), 2015007);
  // With this origin text the identifier is the first level alone, although the other two are
  // still set.
  unit.SetPUVOD_DAT("LHP 160");
  EXPECT_EQ(odd->Id_z_Orgur(), 2);
}

}  // namespace
}  // namespace lhp
