// The checks of the state forest enterprise's rules.
#include "checker/built_checks.h"

namespace lhp::checker {

void addEnterpriseChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
