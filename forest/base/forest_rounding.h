#pragma once
// Rounding of the forest computations: to the nearest integer, halves to the
// even neighbour (the default floating-point rounding mode), also when a
// value is rounded to hundredths through ×100.

#include <cmath>
#include <cstdint>

namespace lhp {

// A value that is not a number or lies beyond 32 bits (a quotient by almost
// nothing) has no integer: 0.
inline std::int32_t RoundHalfEvenInt(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
  return static_cast<std::int32_t>(r);
}

// To `decimals` places through ×10^decimals (2: hundredths).
inline double RoundHalfEvenTo(double v, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return std::nearbyint(v * scale) / scale;
}

}  // namespace lhp
