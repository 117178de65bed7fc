// The checks of coded values against their code lists.
#include "checker/built_checks.h"

namespace lhp::checker {

void addCodeListChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
