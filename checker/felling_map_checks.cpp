// The checks of planned final fellings against the GIS felling map.
#include "checker/built_checks.h"

namespace lhp::checker {

void addFellingMapChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
