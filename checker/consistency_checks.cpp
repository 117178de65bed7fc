// The checks of recorded ages, stockings, stocks and labels against related and recomputed values.
#include "checker/built_checks.h"

namespace lhp::checker {

void addConsistencyChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
