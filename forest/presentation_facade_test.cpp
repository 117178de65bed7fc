// Tests of the presentation facade: its chains, its flags and its property table.
#include "forest/presentation_facade.h"

#include <gtest/gtest.h>

#include "forest/forest_classes.h"
#include "forest/plan_tree.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

// The facade's settings are shared by the whole process, so they are reset before and after a
// test; otherwise a flag changed in one test would carry into the next. Each test gets its own
// unit, because gtest builds a new fixture object per test.
class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    ResetFacadeSettings();
  }
  void TearDown() override { ResetFacadeSettings(); }
  TLHC unit;
};

TEST_F(FacadeTest, PresentOnlyChainOnAnEmptyUnitCreatesNothing) {
  TLHCPrezCele f(unit);
  EXPECT_EQ(&f.PrezentovanyLHC(), &unit);
  EXPECT_EQ(f.AktualniEtazKdyzJe(), nullptr);
  EXPECT_EQ(f.AktualniDrevinaKdyzJe(), nullptr);
  EXPECT_EQ(f.AktualniBezlesiKdyzJe(), nullptr);
  EXPECT_EQ(f.AktualniRadekEvidenceKdyzJe(), nullptr);
  // The null results alone would not show that the lookups left the tree alone; a compartment
  // added on the way would show up in this count.
  EXPECT_EQ(unit.OddeleniMN()->Count(), 0);
}

TEST_F(FacadeTest, CreatingChainMakesPlaceholdersAndFirstRowPreferenceTakesTheFirstRow) {
  TLHCPrezCele f(unit);
  TEtaz* layer = f.AktualniEtazVzdy();
  ASSERT_NE(layer, nullptr);
  // The layer made by the creating chain must have become the current one, or the present-only
  // lookup would not return it.
  EXPECT_EQ(f.AktualniEtazKdyzJe(), layer);
  layer->DrevinaMN()->SetNovyPrvek("SM");
  layer->DrevinaMN()->SetNovyPrvek("BK");
  TElement* first = layer->DrevinaMN()->GetElement(0);
  // With no current species row, the facade has to choose one itself, which is the case under
  // test.
  layer->DrevinaMN()->SetAktualniPrvek(nullptr);
  EXPECT_EQ(static_cast<TElement*>(f.AktualniDrevinaVzdyN()), first);
}

TEST_F(FacadeTest, SettingsStartAtTheirDefaults) {
  EXPECT_EQ(FacadeProcessSettings().ProvadetDrevinaExit, 1);
  EXPECT_EQ(FacadeProcessSettings().ZobrazovatPoskozeni, 0);
  EXPECT_EQ(FacadeProcessSettings().NabizetZast100, 0);
  EXPECT_EQ(FacadeProcessSettings().RokBilanceKurovce, CurrentCalendarYear());
}

TEST_F(FacadeTest, TheFacadeCannotBeCreatedByClassName) {
  EXPECT_FALSE(TLHCPrezCele::staticClass().canCreate());
}

}  // namespace
}  // namespace lhp
