// Switches the forest model to the checker's rules.

#include "checker/checker_profile.h"

#include "checker/checker_code_lists.h"
#include "checker/model_additions.h"
#include "forest/tree/areas.h"
#include "forest/tree/exchange_forms.h"

namespace lhp::checker {

void UseCheckerProfile() {
  SetSingleLayerTakesExactArea(true);
  SetTopolyGenKlasOd30(true);
  SetGenKlasRule(&GEN_KLASKontroly);
  SetOrpZKU6Rule(&ORPzKU6ZCiselniku);
}

}  // namespace lhp::checker
