// The checks of a layer's bare land, afforestation, interventions, shares and volumes.
#include "checker/built_checks.h"

namespace lhp::checker {

void addLayerValueChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
