#pragma once
// Growth-table regressions: the volumes of the mean tree and the table stocks
// per hectare that the growth tables give for a species row's mean height and
// mean diameter, and the basal area per hectare derived from them. One fixed
// set of regressions per growth-model species (0 SM .. 12 DG); shrubs (13)
// and species missing from the growth list (14) have none.
//
// Plain double arithmetic: the outputs are stored as doubles and only their
// rounded forms are shown, and a transcendental result that lands exactly on
// a rounding half does not occur, so wider intermediates would change nothing
// a caller can see.

#include <string_view>

namespace lhp {

// The four values of the growth tables for one mean tree.
struct RustoveHodnoty {
  double V1 = 0;  // first volume term of the mean tree (m³); divisor of T and of the basal area
  double V = 0;   // volume of the mean tree (m³), never negative
  double S = 0;   // table stock per hectare at full stocking, from the height alone (m³/ha)
  double T = 0;   // table stock per hectare for this height and diameter, S·V/V1 (m³/ha), never negative
};

// Growth-model species `rustovaSkupina` (0..14, numbered as in the growth
// list), mean height `vyska` in metres and mean diameter `tloustka` in
// centimetres. All four values are 0 for a diameter below 6 cm or a height
// below 6 m, and for a species without a growth model (13, 14 or any number
// outside 0..12).
RustoveHodnoty HodnotyZRustovychTabulek(int rustovaSkupina, double vyska, double tloustka);

// Basal area per hectare (m²/ha) that the table stock S gives: the number of
// mean trees of gross volume V1 in S, times the basal area of the mean tree.
// 0 when V is 0.0001 m³ or less, and 0 rather than a negative area when V1 or
// S is not positive.
double VycetniZakladnaZTabulek(int rustovaSkupina, double vyska, double tloustka);

// The same for a species abbreviation (`DR_ZKR`), through its growth-model
// species in the growth list.
RustoveHodnoty HodnotyZRustovychTabulek(std::string_view zkratkaDreviny, double vyska, double tloustka);
double VycetniZakladnaZTabulek(std::string_view zkratkaDreviny, double vyska, double tloustka);

}  // namespace lhp
