// The management-set definition files of the bundled sample: what the check run reads from both plans.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

// Reads the management-set tables of one sample copy twice, first from targetRsl() and then from
// source/RSL, and holds both plans to the same expectations. Each pass fills a fresh TCiselGremo
// through NactiTabulkyHS, checks the list sizes, then looks sets up with NajdiCisloHS and compares
// single fields. The recorder stands outside the loop, so a message from the first plan fails the
// second pass too.
TEST(SampleDefinitions, BothPlansReadTheDescribedManagementSetsWithoutAMessage) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ScopedForestMessages messages;
  sources::testing::SampleCopy sample;
  for (const auto& dir : {sample.targetRsl(), sample.root() / "source" / "RSL"}) {
    SCOPED_TRACE(dir.string());
    TCiselGremo g;
    NactiTabulkyHS(g, dir.string(), true);
    // The streamed front() is evaluated only when the expectation fails, so it never touches an
    // empty list.
    EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
    ASSERT_EQ(g.HospSoubRslMN()->Count(), 2);
    ASSERT_EQ(g.LesTypRslMN()->Count(), 2);
    ASSERT_EQ(g.DrKtgRslMN()->Count(), 2);
    ASSERT_EQ(g.SpecPodHSRslMN()->Count(), 1);
    ASSERT_EQ(g.CisHsMN()->Count(), 3);

    // The stand groups of the sample get the management sets their layers carry.
    struct Case {
      const char* forestType;
      const char* category;
      const char* species;
      std::int32_t hs;
    };
    // Site type and category each change the result: with 10a and SM, 5S1 gives 21 but 5K1 gives
    // 43, while 5S1 under category 3 gives 45.
    for (const Case& c : {Case{"5S1", "10a", "SM", 21}, Case{"5K1", "10a", "SM", 43}, Case{"5S1", "3", "SM", 45},
                          Case{"5B3", "10a", "JD", 45}, Case{"5B1", "10a", "SM", 45}}) {
      std::string reason;
      EXPECT_EQ(NajdiCisloHS(g, c.forestType, c.category, c.species, false, reason), c.hs) << c.forestType;
      EXPECT_EQ(reason, "");
    }
    std::string reason;
    EXPECT_EQ(NajdiCisloHS(g, "4X1", "10a", "SM", false, reason), 0);  // a site type in no column
    EXPECT_NE(reason, "");

    const auto* hs43 = As<TCisHs>(g.CisHsMN()->PrvekPodleHodnotyProperty("CISLO_HS", "43"));
    ASSERT_NE(hs43, nullptr);
    EXPECT_EQ(hs43->Name(), "CiHS 43");
    EXPECT_EQ(hs43->NAZEV_HS, "Kyselá stan. středních poloh");
    EXPECT_EQ(hs43->OBMYTI, 100);
    EXPECT_EQ(hs43->OBN_DOBA, 30);
    EXPECT_EQ(hs43->MZD, 25);
    EXPECT_EQ(hs43->ODVOZ_TEZ, "1");
    // Element 0 exists, since the count of 1 was asserted above.
    const auto* special = As<TSpecPodHSRsl>(g.SpecPodHSRslMN()->GetElement(0));
    EXPECT_EQ(special->UrciHS, "45");
    EXPECT_EQ(special->MinZastoupHS, "30");
  }
  // Written once each: no backups beside them.
  for (const char* backup : {"HsRsl1.Gmx", "CisHsRsl1.Gmx"})
    EXPECT_FALSE(std::filesystem::exists(sample.targetRsl() / backup));
}

}  // namespace
}  // namespace lhp::checker
