// The checks of areas and attributes against the GIS plot table.
#include "checker/built_checks.h"

namespace lhp::checker {

void addGisAreaChecks(CheckTable& /*table*/) {}

}  // namespace lhp::checker
