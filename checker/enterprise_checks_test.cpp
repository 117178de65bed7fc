// The enterprise checks over small hand-built stands: layer indexes, duplicate labels, layer
// numbers, damage, multiple and combined interventions and MZD shares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_catalog.h"
#include "checker/check_group_fixture_test.h"

namespace lhp::checker {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::add;
using testing::Found;

// Tests that use etaz and dr without building a stand work on the one the fixture holds; the
// expected rows show its layer as " 1 " and its species as SM.
class EnterpriseChecks : public testing::CheckGroupFixture {};

// Both checks run on each layer, so a fault shared by two layers is expected twice. Expected
// labels are in stored form, three characters with the index last: "1a" is found as " 1a", which
// is where check 85 reads its index.
TEST_F(EnterpriseChecks, IndexOfTheLayerLabelAndDuplicateLabelsAcrossTheGroupsOfAStand) {
  struct Case {
    const char* name;
    std::vector<std::vector<const char*>> groups;  // layer labels per group
    std::vector<Found> expected;
  };
  const std::string idx = ": Problém s indexem.";
  const std::string dup = "V porostu se vyskytují dvě etáže stejného názvu.";
  // Check 85 passes any layer when exactly one layer of its number has no index. With none, only
  // p, r, s or t will do, so "1p" with "1r" passes and "1a" fails. With two, even "2p" is
  // reported, though check 86 leaves it alone because its own label is unique.
  const Case cases[] = {
      {"one without index beside one with p", {{"1", "1p"}}, {}},
      {"p and r, none without index", {{"1p", "1r"}}, {}},
      {"a alone", {{"1a"}}, {{85, " 1a", "Etáž  1a" + idx}}},
      {"two without index in two groups",
       {{"1"}, {"1"}},
       {{85, " 1 ", "Etáž  1 " + idx}, {86, " 1 ", dup}, {85, " 1 ", "Etáž  1 " + idx}, {86, " 1 ", dup}}},
      {"p beside two without index",
       {{"2p"}, {"2"}, {"2"}},
       {{85, " 2p", "Etáž  2p" + idx},
        {85, " 2 ", "Etáž  2 " + idx},
        {86, " 2 ", dup},
        {85, " 2 ", "Etáž  2 " + idx},
        {86, " 2 ", dup}}},
      {"a digit as index", {{"12"}, {"1"}}, {}},
      {"another number does not count", {{"1"}, {"2p"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newStand();
    int g = 0;
    for (const auto& labels : c.groups) {
      TPorostniSkupina* group = addGroup(std::to_string(++g));
      for (const char* label : labels) addLayer(group, label);
    }
    // The order of the rows is left open, but each expected row needs a match of its own, so a
    // finding missing for one of two equal layers still fails.
    EXPECT_THAT(run({85, 86}), UnorderedElementsAreArray(c.expected));
    EXPECT_THAT(notes, IsEmpty());
  }
}

// 17 is the last number allowed. "18a" shows that an index does not hide the number, and "ab" that
// a label without digits gives no finding.
TEST_F(EnterpriseChecks, LayerNumberAboveSeventeen) {
  struct Case {
    const char* label;
    const char* stored;  // as the setter keeps it; nullptr when nothing is found
  };
  for (const Case& c : {Case{"18", "18 "}, Case{"17", nullptr}, Case{"18a", "18a"}, Case{"ab", nullptr}, Case{"5", nullptr}}) {
    SCOPED_TRACE(c.label);
    newStand();
    addLayer(addGroup("1"), c.label);
    std::vector<Found> expected;
    if (c.stored) expected.push_back({87, c.stored, "Označení etáže je větší než 17."});
    EXPECT_EQ(run({87}), expected);
  }
}

// With a damage record present, check 88 compares its code with 26 and quotes it; its other
// message is for a species with no record.
TEST_F(EnterpriseChecks, DamageOtherThan26IsNamedWithItsSpecies) {
  add<TPoskozeni>(dr->PoskozeniMN(), "25")->SetPOSKOZ_D(25);
  EXPECT_THAT(run({88}), ElementsAre(Found{88, " 1 ", "U dřeviny \"SM\" je poškození \"25\" různé od 26."}));
}

TEST_F(EnterpriseChecks, MultipleAndCombinedInterventionsCountOnlyWithAnAreaAbove0004) {
  struct Case {
    const char* name;
    double proP, tvP;
    int proPoc, tvPoc;
    std::vector<Found> expected;
  };
  // The limit is strict: multiplicity 2 passes with an area of 0.004 and is reported with 0.005.
  // Check 93 looks at the areas alone, so 0.5 with 0.005 is reported even when both multiplicities
  // are 1.
  const Case cases[] = {
      {"cleaning area 0.004", 0.004, 0, 2, 1, {}},
      {"cleaning area 0.005", 0.005, 0, 2, 1, {{89, " 1 ", "Nasobnost prořezávky \"2\" je různá od 1."}}},
      {"both areas, both multiple",
       0.5,
       0.5,
       2,
       3,
       {{89, " 1 ", "Nasobnost prořezávky \"2\" je různá od 1."},
        {89, " 1 ", "Nasobnost probírky \"3\" je různá od 1."},
        {93, " 1 ", "V etáži se vyskytuje prořezávka i probírka."}}},
      {"both areas, single", 0.5, 0.005, 1, 1, {{93, " 1 ", "V etáži se vyskytuje prořezávka i probírka."}}},
      {"thinning of multiplicity 0", 0, 0.3, 1, 0, {{89, " 1 ", "Nasobnost probírky \"0\" je různá od 1."}}},
  };
  // All cases share one stand, so each sets all four fields; a value left out would carry over
  // from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    etaz->SetPRO_P(c.proP);
    etaz->SetTV_P(c.tvP);
    set(etaz, "PRO_POC", std::to_string(c.proPoc));
    set(etaz, "TV_POC", std::to_string(c.tvPoc));
    // This comparison is ordered: cleaning before thinning within check 89, then check 93.
    EXPECT_EQ(run({89, 93}), c.expected);
  }
}

TEST_F(EnterpriseChecks, ThinningVolumeUrgentFinalFellingAndMzdShares) {
  struct Case {
    const char* name;
    int drTv;
    const char* toNal;
    int vek;         // above 80: the layer must carry an MZD share
    const char* mzd;  // "" for none entered
    std::vector<Found> expected;
  };
  // A share of 999 gives one finding either way. At age 90 a share is required and entered, so
  // check 92 is silent and 112 reports it; at age 50 check 112 does not apply and 92 reports the
  // unwanted share.
  const Case cases[] = {
      {"nothing to say", 0, "", 50, "", {}},
      {"thinning volume", 5, "", 50, "", {{90, " 1 ", "V probírce jsou zadány kubíky."}}},
      {"urgent final felling with blanks", 0, " 1 ", 50, "", {{91, " 1 ", "V etáži se vyskytuje naléhavá mýtní těžba."}}},
      {"final felling not urgent", 0, "2", 50, "", {}},
      {"share missing", 0, "", 90, "", {{92, " 1 ", "V etáži musí být MZD a není zadáno."}}},
      {"share entered", 0, "", 90, "20", {}},
      {"share not wanted", 0, "", 50, "20", {{92, " 1 ", "V etáži se vyskytuje MZD a nemá být."}}},
      {"share 999",
       0,
       "",
       90,
       "999",
       {{112, " 1 ", "V etáži se vyskytuje MZD 999, nebo tam bylo vloženo dle DULMar a přepsáno."}}},
      {"share 999 where none is wanted", 0, "", 50, "999", {{92, " 1 ", "V etáži se vyskytuje MZD a nemá být."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The volume is entered on the species, while check 90 reads the layer's Etaz_TV(), so this
    // case also covers the way from species to layer.
    dr->SetDR_TV(c.drTv);
    set(etaz, "TO_NAL", c.toNal);
    etaz->SetVEK(c.vek);
    etaz->SetMZDs(c.mzd);
    EXPECT_EQ(run({90, 91, 92, 112}), c.expected);
  }
}

// The point is that run() returns its rows although the helpers complain: their notes go out as
// messages and the checks still reach a verdict.
TEST_F(EnterpriseChecks, LabelsTheCountsCannotJudgeAreShownAsMessagesAndTheRunGoesOn) {
  newStand();
  TPorostniSkupina* g = addGroup("1");
  addLayer(g, "0");
  // An empty label is too short to have an index.
  addLayer(g, "x")->SetETAZ("");
  const auto rows = run({85, 86});
  EXPECT_THAT(notes, ::testing::Contains(::testing::HasSubstr("krátké označení etáže.**")));
  EXPECT_THAT(rows, ::testing::Contains(Found{86, "\\N", "V porostu se vyskytují dvě etáže stejného názvu."}));
}

// A box added to the catalogue under the enterprise form without a built check fails here, and the
// failure prints its number.
TEST(EnterpriseCatalog, EveryCheckOfTheEnterpriseFormIsBuilt) {
  for (const CheckBoxInfo& box : checkBoxes()) {
    if (box.form != CheckFormKind::Enterprise || box.number == 84) continue;  // 84 is a label check
    EXPECT_TRUE(isCheckBuilt(box.number)) << box.number;
  }
}

}  // namespace
}  // namespace lhp::checker
