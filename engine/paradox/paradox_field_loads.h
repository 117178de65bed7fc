#pragma once
// The numbers of Paradox records loaded where they lie: big-endian fields,
// stored integers with their top bit flipped, stored doubles.

#include <cstdint>
#include <cstring>

#include "base/byte_order.h"

namespace lhp::engine::paradox {

// A big-endian field of n bytes in one load where n is 2, 4 or 8 (a scan
// reads every field through it).
inline std::uint64_t loadBe(const std::uint8_t* p, int n) {
  switch (n) {
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return __builtin_bswap16(v);
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return __builtin_bswap32(v);
    }
    case 8: {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      return __builtin_bswap64(v);
    }
    default: return readBe(p, n);
  }
}

// A stored integer (top bit flipped) of n bytes, 1..8, as a signed value.
inline std::int64_t intOf(std::uint64_t stored, int n) {
  const std::uint64_t v = stored ^ (1ULL << (8 * n - 1));
  const int shift = 64 - 8 * n;
  return static_cast<std::int64_t>(v << shift) >> shift;
}

inline double doubleOf(std::uint64_t stored) {
  const std::uint64_t bits = stored & (1ULL << 63) ? stored & ~(1ULL << 63) : ~stored;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace lhp::engine::paradox
