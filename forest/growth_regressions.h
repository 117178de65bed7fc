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

namespace lhp {

// Growth-model species numbers of the growth list (the same numbering
// everywhere in the system).
constexpr int kRustovaSkupinaSM = 0;
constexpr int kRustovaSkupinaBO = 1;
constexpr int kRustovaSkupinaMD = 2;
constexpr int kRustovaSkupinaJD = 3;
constexpr int kRustovaSkupinaDB = 4;
constexpr int kRustovaSkupinaBK = 5;
constexpr int kRustovaSkupinaJS = 6;
constexpr int kRustovaSkupinaBR = 7;
constexpr int kRustovaSkupinaOL = 8;
constexpr int kRustovaSkupinaTP = 9;
constexpr int kRustovaSkupinaHB = 10;
constexpr int kRustovaSkupinaAK = 11;
constexpr int kRustovaSkupinaDG = 12;
constexpr int kRustovaSkupinaKR = 13;   // shrubs: no growth model
constexpr int kRustovaSkupinaXXX = 14;  // not in the growth list

// The four values of the growth tables for one mean tree.
struct RustoveHodnoty {
  double V1 = 0;  // first volume term of the mean tree (m³); divisor of T and of the basal area
  double V = 0;   // volume of the mean tree (m³), never negative
  double S = 0;   // table stock per hectare at full stocking, from the height alone (m³/ha)
  double T = 0;   // table stock per hectare for this height and diameter, S·V/V1 (m³/ha), never negative
};

// Growth-model species `rustovaSkupina` (0..14), mean height `vyska` in metres
// and mean diameter `tloustka` in centimetres. All four values are 0 for a
// diameter below 6 cm or a height below 6 m, and for a species without a
// growth model (13, 14 or any number outside 0..12).
RustoveHodnoty HodnotyZRustovychTabulek(int rustovaSkupina, double vyska, double tloustka);

// Basal area per hectare (m²/ha) that the table stock S gives: the number of
// mean trees of gross volume V1 in S, times the basal area of the mean tree.
// 0 when V is 0.0001 m³ or less, and 0 rather than a negative area when V1 or
// S is not positive.
double VycetniZakladnaZTabulek(int rustovaSkupina, double vyska, double tloustka);

}  // namespace lhp
