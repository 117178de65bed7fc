// The checker's process runs the forest model with the checker's rules.

#include "checker/checker_profile.h"

#include <gtest/gtest.h>

#include "forest/tree/areas.h"
#include "forest/tree/exchange_forms.h"

namespace lhp::checker {
namespace {

TEST(CheckerProfile, SwitchesTheCheckersRulesOn) {
  SetSingleLayerTakesExactArea(false);
  SetTopolyGenKlasOd30(false);
  UseCheckerProfile();
  EXPECT_TRUE(SingleLayerTakesExactArea());
  EXPECT_TRUE(TopolyGenKlasOd30());
}

}  // namespace
}  // namespace lhp::checker
