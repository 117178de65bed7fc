// The checks of the labels and letter series of sub-compartments and stands.
#include "checker/built_checks.h"

namespace lhp::checker {

void addLabelChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
