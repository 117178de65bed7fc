// Volume, table-stock and basal-area regressions of the growth tables per growth-model species.

#include "forest/growth/growth_regressions.h"

#include <array>
#include <cmath>

#include "forest/growth/species_tables.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

// Growth-model species numbers of the growth list (13 shrubs and 14 not in
// the list have no regressions).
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

// π as the volume formulas have it, and as the basal area has it.
constexpr double kPiObjem = 3.1415926;
constexpr double kPiZakladna = 3.14159;

// The guarded power of the growth tables. Every base here is positive except
// the remainders V1 − 0.011 (alder) and V1 − 0.01 (poplar), which are exactly
// 0 when V1 sits on the threshold: 0 to any positive exponent is 0.
double P(double base, double exponent) { return PowerGuarded(base, exponent).value_or(0.0); }

// Table stock by height: p5·H⁵ + … + p0. Above `limit` (0: none) the stock
// grows by `slope` per metre instead.
struct StockCurve {
  double p5, p4, p3, p2, p1, p0;
  double limit, slope;
};

constexpr std::array<StockCurve, 13> kStockCurves{{
    {-3.337858e-6, 0.0002611765, -0.007342272, 0.4725315, 11.43678, -9.9649, 45, 38},     // 0 SM
    {-6.23041e-6, 0.0006255685, -0.02900866, 0.9274968, 5.29123, -3.323526, 40, 23},      // 1 BO
    {-8.223272e-6, 0.000770277, -0.03002448, 0.8720092, 7.304262, -5.010821, 0, 0},       // 2 MD
    {-7.245857e-6, 0.001006349, -0.05159644, 1.436948, 6.483743, -4.664736, 0, 0},        // 3 JD
    {4.280925e-6, -0.0007935021, 0.04154725, -0.5505593, 14.23112, -13.42907, 40, 23},    // 4 DB
    {-1.764446e-5, 0.001914963, -0.07104336, 1.314453, 3.622401, 0.6558711, 40, 32},      // 5 BK
    {-9.034502e-6, 0.0008566892, -0.03115062, 0.6900244, 4.16648, -4.790424, 0, 0},       // 6 JS
    {-7.095541e-7, 0.0002476178, -0.01391729, 0.5784896, 3.660323, -1.603128, 0, 0},      // 7 BR
    {3.148896e-5, -0.002171724, 0.03740009, 0.3607632, 1.149221, 0.1822508, 0, 0},        // 8 OL
    {-7.142145e-6, 0.0003077536, 0.004553574, 0.2697607, 1.128143, 0.7945997, 0, 0},      // 9 TP
    {-1.669336e-5, 0.001945142, -0.06856329, 1.239956, 1.17912, -1.810632, 0, 0},         // 10 HB
    {-9.559409e-6, 0.0005978408, -0.009466462, 0.3806145, 3.173368, 4.506102, 0, 0},      // 11 AK
    {-6.289606e-7, -5.065974e-5, 0.004575053, 0.1702549, 13.8955, 0.4598147, 0, 0},       // 12 DG
}};

double TableStock(const StockCurve& c, double h) {
  double H = (c.limit > 0 && h > c.limit) ? c.limit : h;
  double s = c.p5 * P(H, 5) + c.p4 * P(H, 4) + c.p3 * P(H, 3) + c.p2 * P(H, 2) + c.p1 * H + c.p0;
  if (H < h) s += c.slope * (h - H);
  return s;
}

// Oak and beech: the mean-tree volume is the cylinder times a form factor.
double Cylinder(double d, double h) { return kPiObjem / 40000 * d * d * h; }

double F1(double d, double h) {
  return 0.462072828 + 0.431461468 / d + 0.74623908 / (d * d) - 0.906163094 / (d * d * d) +
         0.000995857017 * h - 6.72924823e-6 * h * d - 9.81844892e-7 * h * d * d + 7.7539933e-9 * h * d * d * d;
}
double F2(double d, double h) {
  return 0.446734203 + 5.98292446 / h - 2.08602528 / (h * h) - 14.9126481 / d + 0.0869829035 * h / d +
         0.00105976318 * h * h / d;
}
double F3(double d, double h) {
  double d2 = d * d;
  double d3 = d2 * d;
  return -26.8673666 / d2 + 16.7799101 * h / d2 - 0.221473958 * h * h / d2 + 223.051911 / d3 - 53.892038 * h / d3 -
         1.01188892 * h * h / d3;
}
double F4(double d, double h) {
  return 0.676631311 - 0.0142524815 * d + 0.000291806808 * d * d - 2.11296852e-6 * d * d * d - 0.00312671449 * h +
         0.000266625592 * h * d - 5.91398197e-6 * h * d * d + 4.18813634e-8 * h * d * d * d;
}
double F5(double d, double h) {
  return 0.564707688 - 2.32565273 / d + 39.259493 / (d * d) - 233.762065 / (d * d * d) - 0.00141540405 * h -
         1.82856747e-6 * h * d + 6.20653033e-7 * h * d * d - 4.76942633e-9 * h * d * d * d;
}

// Acacia, and hornbeam with u = d / 3 · 4.
void AcaciaVolumes(double u, double h, double& v1, double& v) {
  v1 = (0.691360261 * std::exp(-39.2743790040767 * P(u + 12, -0.62254676)) - 0.0002) * P(h, 1.229);
  v = (1948936330 * std::exp(-34.444916539252 * P(u + 6, -0.09480205)) - 0.0025) * P(h - 3, 1);
}

// V1 and V of model species m (0..12).
void Volumes(int m, double h, double d, double& v1, double& v) {
  const double D = d + 1;
  switch (m) {
    case kRustovaSkupinaSM:
      v1 = 4.01384e-5 * P(D, 1.821816) * P(h, 1.132062);
      v = v1 - 0.00928540767 * P(D, -1.02037409) * P(h, 0.896100664);
      break;
    case kRustovaSkupinaBO:
      v1 = 3.034274e-5 * P(D, 2.0752378 - 0.0124923 * std::log10(D)) * P(h, 0.9610277);
      v = v1 - 0.071975247126 * P(D, -2.12448503) * P(h, 1.37259082);
      break;
    case kRustovaSkupinaMD:
      v1 = (5.219852e-5 * P(d, 1.734207) + 2.97247e-4) * P(h, 1.159614);
      v = v1 - 0.01667506 * P(h, 1.083725) * P(D, -1.440381);
      break;
    case kRustovaSkupinaJD:
    case kRustovaSkupinaDG:
      v1 = 4.48581e-5 * P(D, 1.8401) * P(h, 1.10613);
      v = v1 - 0.0299553985 * P(D, -1.30154794) * P(h, 0.739959);
      break;
    case kRustovaSkupinaDB:
      v1 = Cylinder(d, h) * F1(d, h);
      v = Cylinder(d, h) * (F2(d, h) + F3(d, h));
      break;
    case kRustovaSkupinaBK:
      v1 = Cylinder(d, h) * F4(d, h);
      v = Cylinder(d, h) * F5(d, h);
      break;
    case kRustovaSkupinaJS: {
      const double e = d + 0.8;
      v1 = 3.09165768e-5 * e * e * h + 2.3670006e-7 * h * h * e * e - 1.70369517e-7 * h * e * e * e;
      if (v1 <= 0) v1 = 0.00001;
      const double f = d - 1;
      const double g = h - 2;
      v = 4.54715242e-5 * f * f * g - 0.0002 - 3.93837738e-8 * g * g * f * f - 7.78230466e-8 * g * f * f * f;
      break;
    }
    case kRustovaSkupinaBR:
      v1 = (64.34456 * std::exp(-20.41107 * P(d + 8, -0.2318491)) - 0.00023) * P(h, 1.315372);
      v = (31152.38 * std::exp(-23.18602 * P(d + 5.5, -0.1425706)) - 0.00115) * P(h - 4.5, 1.08471);
      break;
    case kRustovaSkupinaOL:
      v1 = 2.9878649e-5 * P(D, 2.25569529 - 0.064301769 * std::log(D)) *
           P(h, 0.063258505 * std::log(h) + 0.771934004);
      v = v1 < 0.011 ? 0.0 : 1.00849912 * P(v1 - 0.011, 0.9928);
      break;
    case kRustovaSkupinaTP:
      v1 = 2.3284e-5 * P(D, 1.8703 - 0.0068 * std::log(D)) * P(h, 0.0346 * std::log(h) + 1.1769);
      v = v1 < 0.01 ? 0.0 : 1.066333 * P(v1 - 0.01, 1.027266);
      break;
    case kRustovaSkupinaHB:
      AcaciaVolumes(d / 3 * 4, h, v1, v);
      break;
    case kRustovaSkupinaAK:
      AcaciaVolumes(d, h, v1, v);
      break;
    default:
      v1 = 0;
      v = 0;
      break;
  }
}

}  // namespace

RustoveHodnoty HodnotyZRustovychTabulek(int rustovaSkupina, double vyska, double tloustka) {
  RustoveHodnoty r;
  // Written so that a height or diameter that is not a number is "too small" too.
  if (!(tloustka >= 6 && vyska >= 6)) return r;
  if (rustovaSkupina < kRustovaSkupinaSM || rustovaSkupina > kRustovaSkupinaDG) return r;
  Volumes(rustovaSkupina, vyska, tloustka, r.V1, r.V);
  r.S = TableStock(kStockCurves[static_cast<std::size_t>(rustovaSkupina)], vyska);
  // No table stock from a gross volume that is not positive (a beech of more
  // than about a metre in diameter has one): the quotient means nothing.
  r.T = r.V1 > 0 ? r.S * r.V / r.V1 : 0.0;
  if (rustovaSkupina == kRustovaSkupinaSM && r.T < 5) r.T = 0;
  if (r.V < 0) r.V = 0;
  if (r.T < 0) r.T = 0;
  return r;
}

double VycetniZakladnaZTabulek(int rustovaSkupina, double vyska, double tloustka) {
  RustoveHodnoty r = HodnotyZRustovychTabulek(rustovaSkupina, vyska, tloustka);
  if (r.V <= 0.0001) return 0;
  // A negative gross volume or stock would give a negative area.
  if (r.V1 <= 0 || r.S <= 0) return 0;
  return r.S / r.V1 * tloustka * tloustka / 40000 * kPiZakladna;
}

RustoveHodnoty HodnotyZRustovychTabulek(std::string_view zkratkaDreviny, double vyska, double tloustka) {
  return HodnotyZRustovychTabulek(RustovaSkupinaDreviny(zkratkaDreviny), vyska, tloustka);
}

double VycetniZakladnaZTabulek(std::string_view zkratkaDreviny, double vyska, double tloustka) {
  return VycetniZakladnaZTabulek(RustovaSkupinaDreviny(zkratkaDreviny), vyska, tloustka);
}

}  // namespace lhp
