// Switches the forest model to the checker's rules.

#include "checker/checker_profile.h"

#include "forest/tree/areas.h"
#include "forest/tree/exchange_forms.h"

namespace lhp::checker {

void UseCheckerProfile() {
  SetSingleLayerTakesExactArea(true);
  SetTopolyGenKlasOd30(true);
}

}  // namespace lhp::checker
