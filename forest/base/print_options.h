#pragma once
// The three-way print options of the forest-unit list and their words:
// print, do not print, or let the data decide.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/reflected_values.h"

namespace lhp {

enum TAnoNeRozhodniSeSam : std::uint8_t { Ano = 0, Ne = 1, RozhodniSeSam = 2 };

}  // namespace lhp

LHP_ENUM(lhp::TAnoNeRozhodniSeSam, "Ano", "Ne", "RozhodniSeSam")

namespace lhp {

// "tisknout", "netisknout", "podle dat".
std::string AnoNeRozhodniNaText(TAnoNeRozhodniSeSam v);
// Lower-cased first: "tisknout" → Ano, "netisknout" → Ne, any other text
// (also "podle dat" and "") → RozhodniSeSam.
TAnoNeRozhodniSeSam AnoNeRozhodniZTextu(std::string_view text);

}  // namespace lhp
