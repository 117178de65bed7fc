// The species tables, growth-model species, increment groups and height curves.

#include "forest/growth/species_tables.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "base/codepage.h"
#include "base/number_format.h"
#include "forest/code_lists/code_list.h"
#include "forest/base/forest_messages.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Translates species abbreviations, codes and table positions into the model species and increment
// groups that growth and thinning use, and converts between heights and site indexes. Input text
// is first turned into a blank-padded, upper-case key. Growth lookups then search a hash map and a
// short extra list, while position lookups scan the species table in order. The resulting model
// number selects a height curve or a top value. The tables are constant, and the map is built once
// on first use, so no lookup changes another's result.
struct SpeciesRow {
  // Keys are compared over their whole length, so a two-letter species must carry its trailing
  // blank or no lookup finds it.
  const char* abbreviation;  // three characters, blank-padded
  int code;                  // DR_KOD, the code list's NKOD
  // Differs from growthModel in two rows: JX has 13 here but grows as model 0, and KJ has 13 here
  // but grows as model 5.
  int thinningModel;         // model species of the thinning tables
  int growthModel;           // model species of the growth curves and regressions
  // Runs from 0 to 4. Groups 0 to 3 each lead to one representative model in
  // RustovaSkupinaZeSkupinyPrirustu, and 4 leads to none.
  int incrementGroup;
};

// Positions 1..82 in order; the growth list adds SOL and SOJ at its end.
constexpr SpeciesRow kSpecies[] = {
    {"SM ", 1, 0, 0, 0},   {"SMP", 2, 0, 0, 0},   {"SMC", 3, 0, 0, 0},   {"SMS", 4, 0, 0, 0},
    {"SMO", 5, 0, 0, 0},   {"SME", 6, 0, 0, 0},   {"SMX", 9, 0, 0, 0},                          // 1-7
    {"JD ", 10, 3, 3, 0},  {"JDO", 11, 3, 3, 0},  {"JDJ", 12, 3, 3, 0},  {"JDK", 13, 3, 3, 0},
    {"JDV", 14, 3, 3, 0},  {"JDX", 16, 3, 3, 0},                                               // 8-13
    {"DG ", 18, 12, 12, 0},                                                                    // 14
    {"BO ", 20, 1, 1, 1},  {"BOC", 21, 1, 1, 1},  {"BKS", 22, 1, 1, 1},  {"VJ ", 23, 1, 1, 1},
    {"LMB", 24, 1, 1, 1},  {"BOP", 25, 1, 1, 1},  {"BOX", 27, 1, 1, 1},                        // 15-21
    {"KOS", 28, 13, 13, 4},                                                                    // 22
    {"BL ", 29, 1, 1, 1},                                                                      // 23
    {"MD ", 30, 2, 2, 1},  {"MDX", 31, 2, 2, 1},                                               // 24-25
    {"TS ", 33, 13, 13, 4}, {"JAL", 35, 13, 13, 4},                                            // 26-27
    {"JX ", 39, 13, 0, 0},                                                                     // 28
    {"DB ", 40, 4, 4, 3},  {"DBS", 41, 4, 4, 3},  {"DBZ", 42, 4, 4, 3},  {"DBC", 43, 4, 4, 3},
    {"DBP", 44, 4, 4, 3},  {"DBB", 45, 4, 4, 3},  {"DBX", 47, 4, 4, 3},  {"CER", 48, 4, 4, 3},  // 29-36
    {"BK ", 50, 5, 5, 2},                                                                      // 37
    {"HB ", 51, 10, 10, 2},                                                                    // 38
    {"JV ", 52, 5, 5, 2},  {"KL ", 53, 5, 5, 2},  {"BB ", 54, 5, 5, 2},  {"JVJ", 55, 5, 5, 2},
    {"JVX", 56, 5, 5, 2},                                                                      // 39-43
    {"JS ", 57, 6, 6, 2},  {"JSA", 58, 6, 6, 2},  {"JSU", 59, 6, 6, 2},                        // 44-46
    {"JL ", 60, 4, 4, 3},  {"JLH", 61, 4, 4, 3},  {"JLV", 62, 4, 4, 3},                        // 47-49
    {"AK ", 63, 11, 11, 2},                                                                    // 50
    {"BR ", 64, 7, 7, 2},  {"BRP", 65, 7, 7, 2},  {"JR ", 66, 7, 7, 2},  {"BRK", 67, 7, 7, 2},
    {"MK ", 68, 7, 7, 2},                                                                      // 51-55
    {"OR ", 70, 4, 4, 3},  {"ORC", 71, 4, 4, 3},  {"PL ", 72, 4, 4, 3},                        // 56-58
    {"TR ", 74, 5, 5, 2},  {"STR", 75, 5, 5, 2},  {"HR ", 76, 5, 5, 2},  {"JB ", 77, 5, 5, 2},
    {"LTX", 79, 5, 5, 2},  {"LP ", 80, 5, 5, 2},  {"LPV", 81, 5, 5, 2},  {"LPS", 82, 5, 5, 2},  // 59-66
    {"OL ", 83, 8, 8, 2},  {"OLS", 84, 8, 8, 2},  {"OLZ", 85, 8, 8, 2},                        // 67-69
    {"OS ", 86, 9, 9, 2},  {"TP ", 87, 9, 9, 2},  {"TPC", 88, 9, 9, 2},  {"TPX", 89, 9, 9, 2},
    {"TPS", 90, 9, 9, 2},  {"JIV", 91, 9, 9, 2},  {"VR ", 92, 9, 9, 2},                        // 70-76
    {"KS ", 93, 5, 5, 2},                                                                      // 77
    {"KJ ", 94, 13, 5, 2},                                                                     // 78
    {"PJ ", 95, 9, 9, 2},  {"LMX", 97, 9, 9, 2},                                               // 79-80
    {"KR ", 98, 13, 13, 4},                                                                    // 81
    {"SOU", 99, 0, 0, 4},                                                                      // 82
};
// The scans run to kSpeciesPositions and report a miss as one more than that, so the row count
// must agree. The order is not checked here: moving a row changes its position, and with it the
// share adjustment chosen by position for thinning.
static_assert(sizeof(kSpecies) / sizeof(kSpecies[0]) == kSpeciesPositions);

// Species known to the growth lookups only. They have no position, so IndexDreviny answers 83 for
// SOL, and its thinning model is kModelUnknown although its growth model is 4.
struct GrowthOnlyRow {
  const char* abbreviation;
  int growthModel;
  int incrementGroup;
};
constexpr GrowthOnlyRow kGrowthOnly[] = {{"SOL", 4, 4}, {"SOJ", 0, 4}};

// Indexed by model number. Entries 13 and 14 have a code but neither a height curve nor a top
// value, so those tables need their own tighter bound of 12.
constexpr const char* kModelCodes[15] = {"SM ", "BO ", "MD ", "JD ", "DB ", "BK ", "JS ", "BR ",
                                         "OL ", "TP ", "HB ", "AK ", "DG ", "KR ", "XXX"};

// Site-class top values T of the model species 0..12 (s = T − 2·r).
constexpr int kTopValue[13] = {36, 32, 34, 38, 32, 36, 34, 30, 30, 32, 24, 26, 40};

struct HeightCurve {
  int lowest, highest;  // even site indexes, both included
  // The coefficients run from the highest power down to the constant, the order in which
  // polynomial() consumes them.
  double poly[3][6];    // A(s), k(s), m(s): c1·s⁵ + c2·s⁴ + c3·s³ + c4·s² + c5·s + c6
};

// clang-format off
constexpr HeightCurve kCurves[13] = {
    {14, 38, {{-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434}, {6.613055e-10, -5.04623e-08, 5.442134e-07, 7.075253e-05, -0.004124547, 0.09686884}, {4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832}}},  // 0 SM
    {12, 34, {{3.597726e-07, -3.465371e-05, 0.0009011718, 0.004157837, 0.708835, 2.343035}, {1.709353e-10, 2.189214e-08, -4.206355e-06, 0.0002643379, -0.008044235, 0.1229302}, {6.542925e-08, -9.074047e-06, 0.0003986828, -0.006726368, 0.07088921, -0.2266258}}},  // 1 BO
    {14, 40, {{-1.128282e-06, 9.045884e-05, -0.0008155441, -0.08990404, 3.727922, -21.76176}, {3.835147e-09, -3.269676e-07, 3.905486e-06, 0.0003640033, -0.01376823, 0.17877}, {-7.17727e-08, 4.11511e-06, 6.257978e-05, -0.007330625, 0.17212, -1.100393}}},  // 2 MD
    {18, 40, {{1.65329e-06, -0.0001751517, 0.004138547, 0.1272093, -5.167828, 65.64729}, {-5.453397e-09, 5.283113e-07, -7.946327e-06, -0.0006273699, 0.02302569, -0.183186}, {3.306081e-08, -2.417973e-06, -0.0001271082, 0.01495002, -0.3886583, 3.410419}}},  // 3 JD
    {12, 34, {{1.981522e-07, -2.487129e-05, 0.0009822339, -0.01136986, 1.090875, -0.4426131}, {1.954306e-09, -2.150352e-07, 7.156478e-06, 2.68002e-05, -0.006085214, 0.1165194}, {9.64654e-08, -1.128614e-05, 0.00043738, -0.006500127, 0.06349622, -0.1840514}}},  // 4 DB
    {16, 38, {{-1.928343e-06, 0.0001657751, -0.003880168, -0.01169429, 2.648134, -16.19054}, {8.048343e-09, -8.539291e-07, 2.844903e-05, -7.853354e-05, -0.01367818, 0.2303669}, {-4.031396e-08, 9.4399e-07, 7.461541e-05, -0.001929691, 0.03163752, -0.2354654}}},  // 5 BK
    {18, 34, {{1.529042e-07, -2.072385e-05, 0.001972328, -0.1113898, 3.849772, -23.63632}, {-9.292794e-11, 1.148909e-08, -5.470603e-06, 0.0005014346, -0.01568612, 0.1914133}, {-7.10563e-09, 6.020485e-07, -0.0001184371, 0.008499026, -0.1784131, 1.385298}}},  // 6 JS
    {12, 30, {{-1.713646e-07, -1.398458e-05, 0.002274657, -0.08481061, 2.277359, -6.636608}, {4.734185e-09, -2.223046e-08, -2.537221e-05, 0.001208234, -0.02237025, 0.2030692}, {-2.233866e-08, -1.432984e-05, 0.001323294, -0.04000124, 0.5353965, -2.529534}}},  // 7 BR
    {16, 30, {{4.425651e-06, -0.0005205919, 0.02282283, -0.4588501, 5.211632, -13.14337}, {-3.55683e-08, 4.265322e-06, -0.0001915342, 0.003999899, -0.03977616, 0.1984716}, {7.839453e-07, -9.684457e-05, 0.004293596, -0.08111473, 0.6212718, -0.9455016}}},  // 8 OL
    {16, 30, {{1.700879e-07, 1.544198e-05, -0.002461942, 0.09293992, -0.3532861, 7.373779}, {-5.324919e-09, 7.530764e-08, 2.424123e-05, -0.00111876, 0.01611847, -0.02408234}, {2.493816e-07, -2.162628e-05, 0.0003529915, 0.01320233, -0.3892919, 2.844032}}},  // 9 TP
    {10, 22, {{-3.835152e-06, 0.0004787659, -0.01920268, 0.3378964, -1.630517, 7.4384}, {-1.060861e-07, 7.642516e-06, -0.0002432427, 0.00445843, -0.04713587, 0.2603153}, {6.509116e-07, -3.873089e-05, 0.001079253, -0.01871586, 0.2257518, -0.8974645}}},  // 10 HB
    {10, 24, {{4.511268e-07, 8.903867e-06, -0.001975259, 0.05940642, 0.3438057, 2.466352}, {-1.357591e-07, 6.039274e-06, -8.044033e-06, -0.002858265, 0.0400159, -0.07390255}, {1.778483e-06, -9.704786e-05, 0.001141687, 0.01882119, -0.4074228, 2.023912}}},  // 11 AK
    {26, 40, {{1.867225e-06, -2.719922e-05, -0.005458192, 0.08409866, 6.19782, -100.5137}, {-1.073444e-08, 8.448094e-07, -1.015984e-05, -0.0005982188, 0.01458878, -0.02500446}, {5.509293e-08, -9.113789e-07, -0.0001551623, 0.002336417, 0.1824447, -3.516636}}},  // 12 DG
};
// clang-format on

// Upper-cased a..z, two characters padded with a blank.
std::string growthKey(std::string_view text) {
  std::string k;
  for (char c : text) k += VelkePismenoAscii(c);
  // Only two-character text is padded; a single letter or empty text stays short and matches no
  // row. Unlike NormalizujZkratkuDreviny, this reports no message.
  if (k.size() == 2) k += ' ';
  return k;
}

const GrowthOnlyRow* growthOnly(const std::string& key) {
  for (const GrowthOnlyRow& r : kGrowthOnly)
    if (key == r.abbreviation) return &r;
  return nullptr;
}

// The first row of each abbreviation, found by hashing: every species row a
// check walk meets asks for its growth model several times.
const SpeciesRow* speciesOfKey(const std::string& key) {
  // The keys are views of the string literals in kSpecies, which live as long as the program, so
  // the map never holds a dangling key.
  static const std::unordered_map<std::string_view, const SpeciesRow*> byKey = [] {
    std::unordered_map<std::string_view, const SpeciesRow*> m;
    // try_emplace leaves an existing entry alone, which keeps the first row for a repeated
    // abbreviation, as the scan in IndexDreviny does.
    for (const SpeciesRow& r : kSpecies) m.try_emplace(r.abbreviation, &r);
    return m;
  }();
  const auto it = byKey.find(key);
  return it == byKey.end() ? nullptr : it->second;
}

// Horner's scheme, which needs no separate powers of s. With coefficients 0, 0, 0, 1, 2, 3 and s =
// 2 it gives (1·2 + 2)·2 + 3 = 11.
double polynomial(const double (&c)[6], double s) {
  return ((((c[0] * s + c[1]) * s + c[2]) * s + c[3]) * s + c[4]) * s + c[5];
}

}  // namespace

char VelkePismenoAscii(char c) { return UpperCaseAscii(c); }

int RustovaSkupinaDreviny(std::string_view abbreviation) {
  // Characters after the third are ignored, so "smp1" is looked up as "SMP".
  const std::string key = growthKey(abbreviation.substr(0, 3));
  if (const SpeciesRow* r = speciesOfKey(key)) return r->growthModel;
  if (const GrowthOnlyRow* r = growthOnly(key)) return r->growthModel;
  return kModelUnknown;
}

int SkupinaPrirustuDreviny(std::string_view abbreviation) {
  // The text is not cut to three characters here, so a longer abbreviation matches nothing and
  // falls through to group 4.
  const std::string key = growthKey(abbreviation);
  if (const SpeciesRow* r = speciesOfKey(key)) return r->incrementGroup;
  if (const GrowthOnlyRow* r = growthOnly(key)) return r->incrementGroup;
  return 4;
}

// Picks one model to stand for a whole increment group, so the species' own model is lost: MD has
// model 2, but its group 1 gives model 1.
int RustovaSkupinaZeSkupinyPrirustu(int group) {
  switch (group) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 5;
    case 3: return 4;
    default: return kModelUnknown;
  }
}

void ZkratkaRustoveSkupiny(int model, std::string& out) {
  // Outside 0..14 the caller's string is left as it was; the overload that returns a string starts
  // from an empty one and so returns it empty.
  if (model >= 0 && model <= 14) out = kModelCodes[model];
}

std::string ZkratkaRustoveSkupiny(int model) {
  std::string out;
  ZkratkaRustoveSkupiny(model, out);
  return out;
}

// Goes by increment group, not by growth model: LP is in group 2, which gives model 5 and the code
// "BK ", and DG in group 0 gives "SM ".
std::string DrevinaRustoveTabulky(std::string_view abbreviation) {
  return ZkratkaRustoveSkupiny(RustovaSkupinaZeSkupinyPrirustu(SkupinaPrirustuDreviny(abbreviation)));
}

bool JeJehlicnatyModel(int model) { return (model >= 0 && model <= 3) || model == 12; }

std::string NormalizujZkratkuDreviny(std::string_view abbreviation) {
  // The cut to three characters comes before blanks are dropped, so a leading blank uses up a
  // place: " SMP" becomes "SM ".
  std::string k;
  for (char c : abbreviation.substr(0, 3))
    if (c != ' ') k += VelkePismenoAscii(c);
  if (k.size() > 3) k.resize(3);
  if (k.size() == 2) k += ' ';
  // Two letters have already been padded, so only none or one gets here. If the call returns, the
  // short key goes back to the caller and matches no row.
  if (k.size() < 3) ReportForestMessage("Chybné zadání dřeviny");
  return k;
}

// Positions count from 1, and a miss gives 83, one past the last row. Callers must test for that
// before using the position as an index.
int IndexDreviny(std::string_view abbreviation) {
  const std::string key = NormalizujZkratkuDreviny(abbreviation);
  for (int i = 0; i < kSpeciesPositions; ++i)
    if (key == kSpecies[i].abbreviation) return i + 1;
  return kSpeciesPositions + 1;
}

int RustovaSkupinaProProbirky(std::string_view abbreviation) {
  const int position = IndexDreviny(abbreviation);
  return position <= kSpeciesPositions ? kSpecies[position - 1].thinningModel : kModelUnknown;
}

// No row has code 0, so 0 clearly means a position outside the table.
int KodDrevinyZIndexu(int position) {
  return position >= 1 && position <= kSpeciesPositions ? kSpecies[position - 1].code : 0;
}

// The codes have gaps (6 is followed by 9), so a position cannot be computed from a code and the
// rows are searched; code 7 gives 83.
int IndexDrevinyZKodu(int code) {
  for (int i = 0; i < kSpeciesPositions; ++i)
    if (kSpecies[i].code == code) return i + 1;
  return kSpeciesPositions + 1;
}

std::string ZkratkaDrevinyZKodu(int code) {
  const int position = IndexDrevinyZKodu(code);
  return position <= kSpeciesPositions ? kSpecies[position - 1].abbreviation : "   ";
}

// Reads the number from the supplied list, not from the compiled table. A missing list, an
// exception in the lookup, an unknown code and a text that is not a number all give -1.
std::int32_t CiselnyKodDreviny(engine::Table* speciesList, std::string_view abbreviation) {
  if (!speciesList) return -1;
  std::string text;
  try {
    text = tciselnik::KodNaText(speciesList, "CKOD", abbreviation, true, "NKOD");
    // The lists keep two-letter codes without the blank the rows pad them with.
    std::string_view bare = abbreviation;
    while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
    // A leading asterisk is taken as "not found". The second lookup runs only if blanks were
    // removed, as with "SM " and "SM"; otherwise it would repeat the first.
    if (text.starts_with('*') && bare.size() != abbreviation.size())
      text = tciselnik::KodNaText(speciesList, "CKOD", bare, true, "NKOD");
  } catch (const std::exception&) {
    return -1;
  }
  std::int32_t code = 0;
  if (text.starts_with('*')) return -1;
  return TryStrToInt(text, code) ? code : -1;
}

std::optional<SiteIndexRange> RozsahBonit(int model) {
  if (model < 0 || model > 12) return std::nullopt;
  return SiteIndexRange{kCurves[model].lowest, kCurves[model].highest};
}

// Tries every even site index of the model's curve and returns the one whose height at this age is
// nearest to the given height. Returns 0 when no curve applies; deviation is then left untouched,
// so a caller reusing the variable must clear it first.
int BonitaZVysky(std::string_view abbreviation, int age, double height, std::optional<double>& deviation) {
  const int model = RustovaSkupinaDreviny(abbreviation);
  // This check also keeps the model within the bounds of kCurves, which has entries for 0..12
  // only.
  if (model >= kModelShrubs || age < 16) return 0;
  const HeightCurve& curve = kCurves[model];
  double best = 1e20;
  int answer = 0;
  bool evaluated = false;
  for (int s = curve.lowest; s <= curve.highest; s += 2) {
    const double A = polynomial(curve.poly[0], s);
    const double k = polynomial(curve.poly[1], s);
    const double m = polynomial(curve.poly[2], s);
    // A curve whose terms have no value (a base that is not positive) is skipped.
    const std::optional<double> at100 = PowerGuarded(1.0 - std::exp(-100.0 * k), 1.0 / m);
    const std::optional<double> atAge = PowerGuarded(1.0 - std::exp(-k * age), 1.0 / m);
    if (!at100 || !atAge) continue;
    const double h100 = A * *at100;
    if (h100 == 0) continue;
    // Scales the curve so that it passes through s at age 100: there atAge equals at100, and for s
    // = 28 the height is 28.
    const double h = (s * A / h100) * *atAge;
    const double d = std::fabs(h - height);
    evaluated = true;
    // The strict comparison keeps the lower site index when two curves are equally near.
    if (d < best) {
      best = d;
      answer = s;
    }
  }
  if (evaluated) deviation = best;
  return answer;
}

// Model 0 has top value 36, so s = 28 gives (36 − 28) / 2 = 4. Results are limited to 1..9: s = 38
// gives −1, raised to 1. Halves are kept, so s = 27 gives 4.5.
std::optional<double> RelativniBonitaZAbsolutni(int model, double s) {
  if (model < 0 || model > 12) return std::nullopt;
  double r = (kTopValue[model] - s) / 2.0;
  if (r < 1) r = 1;
  if (r > 9) r = 9;
  return r;
}

// Does not limit r, and undoes the conversion above only where that was not limited: for model 0,
// 4 returns to 28, but s = 38 became 1 and returns as 34.
std::optional<double> AbsolutniBonitaZRelativni(int model, double r) {
  if (model < 0 || model > 12) return std::nullopt;
  return kTopValue[model] - 2.0 * r;
}

}  // namespace lhp
