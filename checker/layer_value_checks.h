#pragma once
// The checks of bare land, afforestation, interventions and volumes of a
// layer and its species and afforestation rows (42-54, 58, 62-67, 100, 109,
// 110, 113).

#include <cstdint>

#include "checker/built_checks.h"

namespace lhp::checker {

// The felled volume per hectare of a species row as a whole percentage of
// its stock per hectare: round(DR_TO / TO_P / DR_ZAS_HA x 100), halves to
// even. TO_P and DR_ZAS_HA must not be 0.
double PodilTezeneZasoby(std::int32_t drTo, double toP, std::int32_t drZasHa);

}  // namespace lhp::checker
