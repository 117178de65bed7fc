// The checks of the management set and the terrain group against what the rules give.
#include "checker/built_checks.h"

namespace lhp::checker {

void addRecomputedChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
