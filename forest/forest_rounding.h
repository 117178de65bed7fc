#pragma once
// Rounding of the forest computations: to the nearest integer, halves to the
// even neighbour (the default floating-point rounding mode).

#include <cmath>
#include <cstdint>

namespace lhp {

inline std::int32_t RoundHalfEvenInt(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

}  // namespace lhp
