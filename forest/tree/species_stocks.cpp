// The growing stock of species rows and layers: mean-tree volume, stocks from the growth tables, control stocks, entry methods and the recomputation of stocks and shares.

#include "forest/tree/species_stocks.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "forest/code_lists/code_list.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/growth/growth_regressions.h"
#include "forest/tree/plan_tree.h"
#include "forest/growth/species_tables.h"
#include "forest/tree/stocking_increments.h"
#include "framework/core/questions.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// The mean-tree volume coefficients of volume groups 1..11 (index 0 unused).
struct VolumeCoefficients {
  // The factors of HmotaStromuDleSkupiny: c1 and c2 give the part that depends on the height to
  // diameter ratio alone, and c3 and c4 the part that is also multiplied by the diameter.
  double c1, c2, c3, c4;
};

// Indexed directly by the result of SkupinaObjemuDreviny, so the order of the rows and the numbers
// returned there must change together. The zero row at the front lets group numbers serve as
// indexes without a shift.
constexpr VolumeCoefficients kVolumeGroups[12] = {
    {0, 0, 0, 0},
    {2.5, -0.00846, -0.1071, 0.0053},          // 1: 1-9
    {4.51, -0.0421, -0.2185, 0.00755},         // 2: 10-18
    {-0.042, 0.00367, 0.0475, 0.00375},        // 3: 20-29
    {2.2874, -0.02958, -0.2737, 0.00813},      // 4: 30-39
    {-0.667, -0.00449, 0.0369, 0.005},         // 5: 40-48, 60-62, 70-72
    {-1.2748, -0.0024, 0.0188, 0.00539},       // 6: 50, 74-82
    {-1.0275, 0.0003, 0.0812, 0.00403},        // 7: 51
    {-1.3458, -0.0226, -0.0604, 0.00713},      // 8: 52-59
    {-2.539, 0.033, 0.0874, 0.00297},          // 9: 63
    {2.6548, -0.02764, -0.1349, 0.00604},      // 10: 64-65
    {3.533, 0.0378, -0.0719, 0.005276},        // 11: every other code
};

constexpr double kAreaForPerHectare = 0.00001;  // a group area this small gives no per-hectare stock

// The colour of a property carries meaning here: code 5 marks the value that was entered and from
// which the others are derived. ZpZadZasT and PrepocetZastoupeni decide by it.
bool isAqua(const TObecnyLesniPrvek& e, const char* property) {
  return KodZBarvy(BarvaProperty(&e, property)) == 5;
}

// Collects the species rows in the order of the set, skipping children of other classes; a layer
// without a child list gives an empty vector. The pointers are borrowed from the layer, so they
// must not outlive its rows.
std::vector<TDrevina*> rowsOf(const TEtaz& layer) {
  std::vector<TDrevina*> rows;
  if (const auto* children = layer.DrevinaMN()->Children()) {
    for (TElement* c : *children) {
      if (auto* d = As<TDrevina>(c)) rows.push_back(d);
    }
  }
  return rows;
}

// num / den rounded; nothing when the quotient has no integer value.
std::optional<std::int32_t> roundedQuotient(double num, double den) {
  // A zero divisor is refused first. The range test is written in the positive so that a quotient
  // that is not a number fails it too, and the cast only sees values that fit.
  if (den == 0) return std::nullopt;
  const double q = std::nearbyint(num / den);
  if (!(q >= -2147483648.0 && q <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(q);
}

// Both share methods are treated alike in recomputation; the difference matters only in
// DrevinaProZaokrouhleni, where the free one is preferred.
bool isShareMethod(TZpZadZas m) { return m == TZpZadZas::dleZast || m == TZpZadZas::dleZastVolne; }

// The value counts in tenths, which is why callers divide it by 10: 8 stands for a factor of 0.8.
// A row without a layer gets 0, and so its table-based stocks become 0 as well.
std::int32_t layerZakm(const TDrevina& row) {
  TEtaz* e = row.OwnerEtaz();
  return e ? e->ZAKM() : 0;
}

// The basal area that the row's per-hectare stock gives by the tables.
double basalAreaFromStock(const TDrevina& row) {
  // Scales the table basal area by the ratio of actual to table stock: 150 per hectare against a
  // table stock of 300, with a table basal area of 40, gives 20. Without a table stock there is no
  // ratio, and the result is 0.
  if (row.ZAS_TAB_HA() <= 0) return 0;
  return RoundHalfEvenInt(row.DR_ZAS_HA() / static_cast<double>(row.ZAS_TAB_HA()) * row.VYCETNI_ZAKLADNATabul());
}

// The basal area of a row whose share gives its stocks.
double basalAreaFromShare(const TDrevina& row) {
  // Needs no stock, only the layer's tenths and the share: tenths of 8, a table basal area of 40
  // and a share of 50 give 0.8 * 40 * 50 / 100 = 16.
  return RoundHalfEvenInt(layerZakm(row) / 10.0 * row.VYCETNI_ZAKLADNATabul() * row.ZAST() / 100.0);
}

}  // namespace

// ---- the mean tree ---------------------------------------------------------------------

int SkupinaObjemuDreviny(int k) {
  // Codes in the gaps, namely 19, 49, 66 to 69 and 73, fall through to group 11, as do 0, negative
  // codes and those above 82. The result therefore lies between 1 and 11 and is a valid index into
  // kVolumeGroups.
  if (k >= 1 && k <= 9) return 1;
  if (k >= 10 && k <= 18) return 2;
  if (k >= 20 && k <= 29) return 3;
  if (k >= 30 && k <= 39) return 4;
  if ((k >= 40 && k <= 48) || (k >= 60 && k <= 62) || (k >= 70 && k <= 72)) return 5;
  if (k == 50 || (k >= 74 && k <= 82)) return 6;
  if (k == 51) return 7;
  if (k >= 52 && k <= 59) return 8;
  if (k == 63) return 9;
  if (k == 64 || k == 65) return 10;
  return 11;
}

double HmotaStromuDleSkupiny(engine::Table* speciesList, std::string_view abbreviation, double h, double d) {
  // Written so that a value that is not a number is "too small" too.
  if (!(d >= 7 && h >= 7)) return 0;
  const VolumeCoefficients& c = kVolumeGroups[SkupinaObjemuDreviny(CiselnyKodDreviny(speciesList, abbreviation))];
  // s is the height in centimetres over the diameter in centimetres. In group 1, a height of 20 m
  // and a diameter of 20 cm give s = 100, a bracket of 1.654 + 8.458 = 10.112 and a volume of
  // about 0.3175.
  const double s = h * 100 / d;
  const double v = d * d * 0.785 * (c.c1 + c.c2 * s + d * (c.c3 + c.c4 * s)) * 0.0001;
  // A short thick tree leaves the range of the formula (a spruce of 10 m and
  // 80 cm would get a negative volume); it has no volume to speak of.
  return v > 0 ? v : 0;
}

// ---- stored stock values with rules ----------------------------------------------------

double TEtaz::PlochaSkupiny() const {
  // A layer without a group has area 0, and a row without a layer gets the same.
  // PrepocetZasobEtaze and PrepocetZasobDreviny both check for small areas before dividing by this
  // value.
  TPorostniSkupina* g = OwnerPorostniSkupina();
  return g ? g->Plocha() : 0;
}

double TDrevina::PlochaSkupiny() const {
  TEtaz* e = OwnerEtaz();
  return e ? e->PlochaSkupiny() : 0;
}

void TDrevina::SetDR_ZAS_HA_TAX(std::int32_t v) {
  // The value is stored without marking the row as edited. Clearing the other colours matters
  // because ZpZadZasT tests basal area, stem count and total stock before the stock per hectare; a
  // colour left on one of them would decide the method instead.
  drZasHa_ = v;
  // A stock per hectare typed in replaces whatever else was measured.
  for (const char* p : {"ZAST", "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA"})
    NastavBarvuProperty(this, p, BarvaZKodu(0, clInfoBk));
}

// The setters ending in "ed" mark the row as edited only when the value really changes. A
// recomputation that arrives at the same numbers therefore leaves the row unmarked.
void TDrevina::SetDR_ZAS_TABed(std::int32_t v) {
  if (v == zasTabHa_) return;
  zasTabHa_ = v;
  SetBylEditovan(true);
}

void TDrevina::SetDR_ZAS_HAed(std::int32_t v) {
  if (v == drZasHa_) return;
  drZasHa_ = v;
  SetBylEditovan(true);
}

void TDrevina::SetDR_ZAS_CELed(std::int32_t v) {
  if (v == drZasCel_) return;
  drZasCel_ = v;
  SetBylEditovan(true);
}

void TDrevina::SetPOCET_KMENUed(std::int32_t v) {
  if (v == pocetKmenu_) return;
  pocetKmenu_ = v;
  SetBylEditovan(true);
}

void TDrevina::SetVYCETNI_ZAKLADNAed(double v) {
  // The exact comparison of doubles serves its purpose in recomputation because basalAreaFromStock
  // and basalAreaFromShare return whole numbers.
  if (v == vycetniZakladna_) return;
  vycetniZakladna_ = v;
  SetBylEditovan(true);
}

// ---- computed stock values -------------------------------------------------------------

double TDrevina::HMOT() const {
  tciselnik* cis = Ciselnik();
  // The volume is rounded to two decimals, and PrepocetZasobDreviny multiplies this rounded value
  // by the stem count: 0.3175 becomes 0.32, and 500 stems then give 160. Without code lists a null
  // table is handed on.
  return RoundHalfEvenTo(
      HmotaStromuDleSkupiny(cis ? cis->Table(CodeList::tb_DrevCis) : nullptr, drZkr_, vyska_, tloustka_), 2);
}

double TDrevina::HMOT_vratTab() const { return HodnotyZRustovychTabulek(drZkr_, vyska_, tloustka_).V; }

// A row without a thickness gets the neutral value 1.0 instead of a division by zero. The units
// are not converted: a height of 20 and a thickness of 25 give 0.8.
double TDrevina::StihlKoef() const { return tloustka_ <= 0 ? 1.0 : vyska_ / static_cast<double>(tloustka_); }

std::int32_t TDrevina::VypoctenaTabulkovaZasoba() const {
  return RoundHalfEvenInt(HodnotyZRustovychTabulek(drZkr_, vyska_, tloustka_).T);
}

std::int32_t TDrevina::VypoctenaDR_ZAS_HAzTabulek() const {
  const double t = HodnotyZRustovychTabulek(drZkr_, vyska_, tloustka_).T;
  // The full table stock is reduced by the layer's tenths and by the share: tenths of 8, a share
  // of 50 and a table value of 300 give 120. The unrounded table value is used, not the stored
  // ZAS_TAB_HA.
  return RoundHalfEvenInt(layerZakm(*this) / 10.0 * (zast_ / 100.0 * t));
}

std::int32_t TDrevina::VypoctenaDR_ZAS_CELzTabulek() const {
  const double t = HodnotyZRustovychTabulek(drZkr_, vyska_, tloustka_).T;
  // Computed from the table again and not from the rounded stock per hectare, so the rounding
  // error does not grow with the area. With tenths of 8, a share of 50, a table value of 301 and
  // an area of 2.5 the total is 301, while the rounded 120 per hectare would give 300.
  return RoundHalfEvenInt(PlochaSkupiny() * layerZakm(*this) / 10.0 * (zast_ / 100.0 * t));
}

std::int32_t TDrevina::DR_ZAS_CELzeZASTaZAKM() const {
  // Unlike the two methods above, this one starts from the stored table stock, so it follows a
  // value that was set by hand.
  return RoundHalfEvenInt(zasTabHa_ * (zast_ / 100.0) * (layerZakm(*this) / 10.0) * PlochaSkupiny());
}

// Recomputes the stock per hectare from the stored method code, not from the colours. Code 0 or a
// blank one goes to the tables, and for a stock given per hectare the stored value is returned.
std::int32_t TDrevina::KontrolniDR_ZAS_HA() const {
  const std::string& m = zpZadZas_;
  if (m == "0" || RemoveSpaces(m).empty()) return VypoctenaDR_ZAS_HAzTabulek();
  if (m == "1" || m == "4" || m == "6") return drZasHa_;
  if (m == "2" || m == "3") {
    // A total of 500 on an area of 2.5 gives 200. When the area is 0 there is no quotient, and the
    // row falls through to the message and the table value.
    if (std::optional<std::int32_t> v = roundedQuotient(drZasCel_, PlochaSkupiny())) return *v;
  }
  ReportForestMessage(CeleOznaceni() + "Chybný zp.zad.zas.-Počítám DR_ZAS_HA z tabulek.");
  return VypoctenaDR_ZAS_HAzTabulek();
}

// The counterpart for the total stock. It multiplies by the area where the other method divides,
// so an area of 0 needs no special path here and simply gives 0.
std::int32_t TDrevina::KontrolniDR_ZAS_CEL() const {
  const std::string& m = zpZadZas_;
  if (m == "0" || RemoveSpaces(m).empty()) return VypoctenaDR_ZAS_CELzTabulek();
  if (m == "1" || m == "4") return RoundHalfEvenInt(drZasHa_ * PlochaSkupiny());
  if (m == "2" || m == "3") return drZasCel_;
  ReportForestMessage(CeleOznaceni() + "Chybný zp.zad.zas.-Počítám DR_ZAS_CEL z tabulek.");
  return VypoctenaDR_ZAS_CELzTabulek();
}

TZpZadZas TDrevina::ZpZadZasT() const {
  // When the row has its properties, the colours decide and the stored code is not consulted. The
  // order of the tests is a ranking: with both basal area and share coloured, the basal area wins.
  // No coloured value means an unknown method.
  if (Vlastnosti()) {
    if (isAqua(*this, "VYCETNI_ZAKLADNA")) return TZpZadZas::DleKrZak;
    if (isAqua(*this, "POCET_KMENU")) return TZpZadZas::DleKmenu;
    if (isAqua(*this, "DR_ZAS_CEL")) return TZpZadZas::dleVsCel;
    if (isAqua(*this, "DR_ZAS_HA")) return TZpZadZas::dleVsHA;
    if (isAqua(*this, "ZAST")) return TZpZadZas::dleZast;
    return TZpZadZas::dleNevim;
  }
  // The code is the number of the enumerator, as SetZpZadZasT writes it, so the enumerators must
  // keep their values. Numbers outside 0 to 5 become dleNevim and are not cast.
  const std::int32_t n = DigitsToInt(zpZadZas_);
  return n >= 0 && n <= 5 ? static_cast<TZpZadZas>(n) : TZpZadZas::dleNevim;
}

void TDrevina::SetZpZadZasT(TZpZadZas v) { zpZadZas_ = std::to_string(static_cast<int>(v)); }

// Lists the same five properties as ZpZadZasT; a further property that can be the source of the
// stocks has to be added in both places.
bool TDrevina::MamodrouBarvuVZasobach() const {
  for (const char* p : {"ZAST", "DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"})
    if (isAqua(*this, p)) return true;
  return false;
}

bool TDrevina::MamodrouBarvuVProbirkach() const {
  for (const char* p : {"N_ProcentoTV", "N_ObjemHaTV", "DR_TV"})
    if (isAqua(*this, p)) return true;
  return false;
}

// ---- sums over a layer and a subtree ---------------------------------------------------

std::int32_t TEtaz::Etaz_ZAS_CELK() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("DR_ZAS_CEL")); }
// The layer sums address the row values by property name, so the names must match those in
// TDrevina::publishStockValues.
std::int32_t TEtaz::Etaz_ZAS_HA() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("DR_ZAS_HA")); }
std::int32_t TEtaz::Etaz_OBJ_SOUS() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("OBJ_SOUS")); }
// The shares of a layer are percentages meant to add up to 100. PrepocetZasobEtaze and
// PrepocetZastoupeni compare this sum with 100 and move the difference to a single row.
std::int32_t TEtaz::ZastoupeniDrevin() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("ZAST")); }
std::int32_t TEtaz::EtazZAS_CELzeZASTaZAKM() const {
  return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("DR_ZAS_CELzeZASTaZAKM"));
}

std::int32_t TEtaz::NejmensiTabulkovaZasoba() const {
  std::optional<std::int32_t> least;
  for (TDrevina* d : rowsOf(*this)) {
    // Table stocks of 9999 and above are left out of the comparison. A stock of 0 does take part
    // and wins over positive ones; 0 is also the answer when no row qualifies.
    if (d->ZAS_TAB_HA() < 9999 && (!least || d->ZAS_TAB_HA() < *least)) least = d->ZAS_TAB_HA();
  }
  return least.value_or(0);
}

std::int32_t TLesniPrvek::ZasobaCelkem() const {
  // The constness is cast away only to reach SumaPodleProperty. The name passed is one that TEtaz
  // publishes, so the totals of larger units are built from the layer sums.
  return const_cast<TLesniPrvek*>(this)->SumaPodleProperty("Etaz_ZAS_CELK");
}
std::int32_t TLesniPrvek::HektarovaZasobaCelkem() const {
  return const_cast<TLesniPrvek*>(this)->SumaPodleProperty("Etaz_ZAS_HA");
}
std::int32_t TLesniPrvek::SouseCelkem() const {
  return const_cast<TLesniPrvek*>(this)->SumaPodleProperty("Etaz_OBJ_SOUS");
}

// ---- entry methods of a layer ----------------------------------------------------------

int ZpusobZadaniZasobEtaze(const TEtaz& layer) {
  bool measured = false, byShare = false;
  // Rows with an unknown method count as measured, since whatever is not a share method does. The
  // result is 0 for shares only or for no rows, 1 for measured rows only and 2 for a mixture.
  for (TDrevina* d : rowsOf(layer)) (isShareMethod(d->ZpZadZasT()) ? byShare : measured) = true;
  if (!measured) return 0;
  return byShare ? 2 : 1;
}

bool NastavZpusobZadaniZasobEtaze(TEtaz& layer) {
  TZpZadZas m;
  // The layer's code has its own numbering, which differs from the enumerators, so it must be
  // translated and cannot be cast. Codes 2 and 6 both mean a stock per hectare. For a code without
  // a case the rows stay untouched and the caller learns it from the false result.
  switch (layer.M_Z_ZASOBY()) {
    case 1: m = TZpZadZas::dleVsCel; break;
    case 2:
    case 6: m = TZpZadZas::dleVsHA; break;
    case 3: m = TZpZadZas::DleKrZak; break;
    case 4: m = TZpZadZas::dleZast; break;
    case 5: m = TZpZadZas::DleKmenu; break;
    default: return false;  // no method of the layer to give
  }
  for (TDrevina* d : rowsOf(layer)) d->SetZpZadZasT(m);
  return true;
}

TDrevina* DrevinaProZaokrouhleni(const TEtaz& layer) {
  // Picks the row that takes up the rounding difference. Rows with a free share come first, then
  // other share rows, then all rows, with the largest share winning within a class. With a
  // measured row of 60, a share row of 30 and a free one of 10, the free one is taken. Null comes
  // back only for a layer without rows.
  const std::vector<TDrevina*> rows = rowsOf(layer);
  auto largest = [&rows](auto accept) -> TDrevina* {
    TDrevina* best = nullptr;
    for (TDrevina* d : rows)
      if (accept(*d) && (!best || d->ZAST() > best->ZAST())) best = d;
    return best;
  };
  if (TDrevina* d = largest([](const TDrevina& r) { return r.ZpZadZasT() == TZpZadZas::dleZastVolne; })) return d;
  if (TDrevina* d = largest([](const TDrevina& r) { return r.ZpZadZasT() == TZpZadZas::dleZast; })) return d;
  return largest([](const TDrevina&) { return true; });
}

// ---- recomputation ---------------------------------------------------------------------

void PrepocetZasobDreviny(TDrevina& row) {
  // The table stock must be renewed first, because the basal area helpers and the DleKrZak case
  // read ZAS_TAB_HA. After that the value named by the method stays as entered, and the remaining
  // ones are derived from it.
  row.SetDR_ZAS_TABed(row.VypoctenaTabulkovaZasoba());
  const double area = row.PlochaSkupiny();
  switch (row.ZpZadZasT()) {
    case TZpZadZas::dleVsHA:
      row.SetDR_ZAS_CELed(RoundHalfEvenInt(row.DR_ZAS_HA() * area));
      row.SetPOCET_KMENUed(row.POCET_KMENUVypocteny());
      row.SetVYCETNI_ZAKLADNAed(basalAreaFromStock(row));
      break;
    case TZpZadZas::dleVsCel:
      // On a very small area the stock per hectare and the basal area keep their former values,
      // which also avoids a division by zero.
      if (area > kAreaForPerHectare) {
        row.SetDR_ZAS_HAed(RoundHalfEvenInt(row.DR_ZAS_CEL() / area));
        row.SetVYCETNI_ZAKLADNAed(basalAreaFromStock(row));
      }
      row.SetPOCET_KMENUed(row.POCET_KMENUVypocteny());
      break;
    case TZpZadZas::DleKmenu:
      // The total has to be written before the next step, which reads it back to get the stock per
      // hectare: 0.32 per stem and 500 stems give 160, and on an area of 2 that is 80 per hectare.
      row.SetDR_ZAS_CELed(RoundHalfEvenInt(row.HMOT() * row.POCET_KMENU()));
      if (area > kAreaForPerHectare) {
        row.SetDR_ZAS_HAed(RoundHalfEvenInt(row.DR_ZAS_CEL() / area));
        row.SetVYCETNI_ZAKLADNAed(basalAreaFromStock(row));
      }
      break;
    case TZpZadZas::DleKrZak: {
      const double tabul = row.VYCETNI_ZAKLADNATabul();
      // Without a usable table basal area there is no ratio to scale by, and the stocks and the
      // stem count stay as they were. Otherwise a measured 20 against a table 40 with a table
      // stock of 300 gives 150.
      if (tabul > 0.0001) {
        row.SetDR_ZAS_HAed(RoundHalfEvenInt(row.VYCETNI_ZAKLADNA() / tabul * row.ZAS_TAB_HA()));
        row.SetDR_ZAS_CELed(RoundHalfEvenInt(row.DR_ZAS_HA() * area));
        row.SetPOCET_KMENUed(row.POCET_KMENUVypocteny());
      }
      break;
    }
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne:
      row.SetDR_ZAS_HAed(row.VypoctenaDR_ZAS_HAzTabulek());
      row.SetDR_ZAS_CELed(row.VypoctenaDR_ZAS_CELzTabulek());
      row.SetPOCET_KMENUed(row.POCET_KMENUVypocteny());
      row.SetVYCETNI_ZAKLADNAed(basalAreaFromShare(row));
      break;
    // With no known source only the table stock above is renewed. The layer recomputation differs:
    // recomputeRowOfLayer treats such a row as given per hectare.
    case TZpZadZas::dleNevim: break;
  }
}

namespace {

// The stocks of a row whose share gives them, through the plain setters.
void stocksFromShare(TDrevina& row) {
  // The plain setters do not mark the row as edited; PrepocetZasobEtaze marks each row before it
  // gets here.
  row.SetDR_ZAS_HA(row.VypoctenaDR_ZAS_HAzTabulek());
  row.SetDR_ZAS_CEL(row.VypoctenaDR_ZAS_CELzTabulek());
  row.SetPOCET_KMENU(row.POCET_KMENUVypocteny());
  row.SetVYCETNI_ZAKLADNA(basalAreaFromShare(row));
}

// One row of a layer recomputation; the group area is at least 0.001 ha.
void recomputeRowOfLayer(TDrevina& row, TZpZadZas method, double area) {
  switch (method) {
    case TZpZadZas::dleVsHA:
    // An unknown method is handled like a stock per hectare, in line with ZpusobZadaniZasobEtaze,
    // which counts such a row as measured.
    case TZpZadZas::dleNevim:
      row.SetDR_ZAS_CEL(RoundHalfEvenInt(area * row.DR_ZAS_HA()));
      row.SetPOCET_KMENU(row.POCET_KMENUVypocteny());
      row.SetVYCETNI_ZAKLADNA(basalAreaFromStock(row));
      break;
    case TZpZadZas::dleVsCel:
      // The division needs no check of its own because the caller has already returned for areas
      // below 0.001.
      row.SetDR_ZAS_HA(RoundHalfEvenInt(row.DR_ZAS_CEL() / area));
      row.SetPOCET_KMENU(row.POCET_KMENUVypocteny());
      row.SetVYCETNI_ZAKLADNA(basalAreaFromStock(row));
      break;
    case TZpZadZas::DleKmenu:
      row.SetDR_ZAS_CEL(RoundHalfEvenInt(row.HMOT() * row.POCET_KMENU()));
      row.SetDR_ZAS_HA(RoundHalfEvenInt(row.DR_ZAS_CEL() / area));
      row.SetVYCETNI_ZAKLADNA(basalAreaFromStock(row));
      break;
    case TZpZadZas::DleKrZak: {
      const double tabul = row.VYCETNI_ZAKLADNATabul();
      // Here a missing table basal area sets the stock to 0, and the total below follows it,
      // whereas PrepocetZasobDreviny would keep the old values.
      row.SetDR_ZAS_HA(tabul <= 0 ? 0 : RoundHalfEvenInt(row.VYCETNI_ZAKLADNA() / tabul * row.ZAS_TAB_HA()));
      row.SetDR_ZAS_CEL(RoundHalfEvenInt(area * row.DR_ZAS_HA()));
      row.SetPOCET_KMENU(row.POCET_KMENUVypocteny());
      break;
    }
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne: stocksFromShare(row); break;
  }
}

}  // namespace

void PrepocetZasobEtaze(TEtaz& layer) {
  const double area = layer.PlochaSkupiny();
  // A layer on practically no area is left entirely alone, including its thinnings and fellings at
  // the end of this function.
  if (area < 0.001) return;
  int m = ZpusobZadaniZasobEtaze(layer);
  // In a mixed layer the layer's own method, unless it is the share method, is given to all rows,
  // and the layer then counts as purely measured. When the layer has no usable code, m stays 2 and
  // the mixed path below is taken.
  if (m == 2 && layer.M_Z_ZASOBY() != 4 && NastavZpusobZadaniZasobEtaze(layer)) m = 1;

  const std::vector<TDrevina*> rows = rowsOf(layer);
  for (TDrevina* d : rows) {
    // Rows are marked without comparing old and new values, because the plain setters used in this
    // path do not do it.
    d->SetBylEditovan(true);
    recomputeRowOfLayer(*d, d->ZpZadZasT(), area);
  }

  std::vector<double> reduced;
  double r = 0;
  // The reduced areas are read only after all rows have new stocks, and they are kept in a vector
  // in the order of the rows, so the shares written below all refer to the same sum.
  for (TDrevina* d : rows) {
    reduced.push_back(d->RedukovanaPlochaDrDleZasoby());
    r += reduced.back();
  }
  if (m == 1 && !rows.empty()) {
    // In a measured layer both the tenths and the shares follow from the stocks. With reduced
    // areas of 1.2 and 0.4 on an area of 2, r is 1.6, the tenths become 8 and the shares 75 and
    // 25. Below the limit the former tenths and shares stay.
    if (r >= 0.003) {
      layer.SetZAKM(RoundHalfEvenInt(r / area * 10));
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->SetZAST(RoundHalfEvenInt(reduced[i] / r * 100));
    }
    TDrevina* largest = nullptr;
    for (TDrevina* d : rows)
      if (!largest || d->ZAST() > largest->ZAST()) largest = d;
    // Rounding can leave the sum short or over: three equal rows give 33 each, 99 together, and
    // the first of them becomes 34. The pointer is set because this branch requires at least one
    // row.
    largest->SetZAST(largest->ZAST() + (100 - layer.ZastoupeniDrevin()));
  } else if (m == 2) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // In a mixed layer the entered shares stay as they are; only measured rows get a share from
      // their reduced area. When the reduced areas add up to almost nothing, the old share is kept
      // and a message is reported.
      if (isShareMethod(rows[i]->ZpZadZasT())) continue;
      if (r <= 0.001) {
        ReportForestMessage("V etáži " + rows[i]->CeleOznaceni() +
                            " je zpusob zjištění zasob různý od 0, ale SumaZasoby =0");
      } else {
        rows[i]->SetZAST(RoundHalfEvenInt(reduced[i] / r * 100));
      }
    }
    const std::int32_t sum = layer.ZastoupeniDrevin();
    if (sum != 100) {
      // m is still 2 only if a share row exists, so the row chosen here is one of those. Its
      // stocks depend on the share, so they must be worked out again after the correction.
      if (TDrevina* d = DrevinaProZaokrouhleni(layer)) {
        d->SetZAST(d->ZAST() + (100 - sum));
        stocksFromShare(*d);
      }
    }
  }

  // Thinnings and fellings come last, once stocks, shares and tenths have their final values.
  PrepocitejProbirkyEtaze(layer);
  PrepocetTezbyEtaze(layer);
}

void PrepocetZastoupeni(TEtaz& layer) {
  const std::vector<TDrevina*> rows = rowsOf(layer);
  // There is nothing to distribute in a layer without rows, or in one whose only row names no
  // species.
  if (rows.empty() || (rows.size() == 1 && TrimBlanks(rows.front()->DR_ZKR()).empty())) return;

  const double r = layer.RedukovanaPlochaEtDleZasoby();
  for (TDrevina* d : rows) {
    // The old share is saved in Volny before it is changed. It serves twice: to restore the rows
    // if the user declines, and to find the changed rows at the end.
    d->SetVolny(d->ZAST());
    // Shares coloured as entered by hand are kept, and so are all the others when the layer has
    // practically no reduced area.
    if (!isAqua(*d, "ZAST") && r > 0.00001) d->SetZAST(RoundHalfEvenInt(d->RedukovanaPlochaDrDleZasoby() / r * 100));
  }

  const std::int32_t sum = layer.ZastoupeniDrevin();
  if (sum != 100) {
    // The target cannot be null, since the layer has rows and the last choice of
    // DrevinaProZaokrouhleni accepts each of them.
    TDrevina* target = DrevinaProZaokrouhleni(layer);
    const std::int32_t delta = 100 - sum;
    const bool byHand = isAqua(*target, "ZAST");
    // A small difference is taken as rounding and corrected silently. A sum of 50 or 150 still
    // passes, while 49 or 151 leads to the question.
    const bool farOff = std::abs(sum - 100) > 50;
    const bool negative = target->ZAST() + delta < 0;
    if (byHand || farOff || negative) {
      Question q;
      q.caption = "Dotaz na změnu zastoupení.";
      // The abbreviation as its property reads it: trimmed.
      const std::string zkratka = target->ReadPropertyAsText("DR_ZKR");
      // The three texts share one line, so the last condition that applies wins: a negative share
      // is reported in preference to a sum far from 100, and that in preference to a share entered
      // by hand.
      if (byHand) q.line1 = "U dřeviny " + zkratka + " se bude měnit zastoupení, přestože byla zadána ručně.";
      if (farOff)
        q.line1 = "Součet zastoupení jednotlivých dřevin je roven " + std::to_string(sum) + ", a měl by být 100";
      if (negative) q.line1 = "Po přepočtu bude zastoupení dřeviny " + zkratka + " záporné.";
      q.line2 = "Má se zastoupení přesto změnit?";
      q.yesFocused = true;
      if (!AskQuestion(q).yes) {
        // Refusal puts back all the shares from Volny and returns before any row has been marked
        // as edited or recoloured.
        for (TDrevina* d : rows) d->SetZAST(d->Volny());
        return;
      }
    }
    target->SetZAST(target->ZAST() + delta);
    target->SetBylEditovan(true);
    // A share changed by the correction is no longer the entered one, so its colour changes and
    // later calls treat it as computed.
    if (byHand) NastavBarvuProperty(target, "ZAST", clYellow);
  }

  for (TDrevina* d : rows) {
    // Only rows whose share differs from the saved one are marked; a share that came out the same
    // leaves its row unmarked by this loop.
    if (d->ZAST() == d->Volny()) continue;
    d->SetBylEditovan(true);
    if (isAqua(*d, "ZAST")) NastavBarvuProperty(d, "ZAST", clYellow);
  }
}

// ---- published values ------------------------------------------------------------------

void TDrevina::publishStockValues(ClassBuilder<TDrevina>& b) {
  using C = TDrevina;
  // One stored name per field; the further names of a field are not streamed twice.
  b.prop("ZAS_TAB_HA", &C::ZAS_TAB_HA, &C::SetZAS_TAB_HA);
  b.prop("DR_ZAS_TAB", &C::ZAS_TAB_HA, &C::SetZAS_TAB_HA).neverStored();
  b.prop("DR_ZAS_HA", &C::DR_ZAS_HA, &C::SetDR_ZAS_HA);
  // The same field as DR_ZAS_HA but with a different setter: a write under this name also clears
  // the colours of the competing values, while DR_ZAS_HA stores the number only.
  b.prop("DR_ZAS_HA_TAX", &C::DR_ZAS_HA, &C::SetDR_ZAS_HA_TAX).neverStored();
  b.prop("DR_ZAS_CEL", &C::DR_ZAS_CEL, &C::SetDR_ZAS_CEL);
  b.prop("DR_ZAS_CEL_TAX", &C::DR_ZAS_CEL, &C::SetDR_ZAS_CEL).neverStored();
  b.prop("POCET_KMENU_TAX", &C::POCET_KMENU, &C::SetPOCET_KMENU).neverStored();
  b.prop("VYCETNI_ZAKLADNA_TAX", &C::VYCETNI_ZAKLADNA, &C::SetVYCETNI_ZAKLADNA).neverStored();
  // The names ending in "ed" reach the same fields through the setters that mark the row as edited
  // when the value changes; use them where a change must be noticed.
  b.prop("DR_ZAS_TABed", &C::ZAS_TAB_HA, &C::SetDR_ZAS_TABed).neverStored();
  b.prop("DR_ZAS_HAed", &C::DR_ZAS_HA, &C::SetDR_ZAS_HAed).neverStored();
  b.prop("DR_ZAS_CELed", &C::DR_ZAS_CEL, &C::SetDR_ZAS_CELed).neverStored();
  b.prop("POCET_KMENUed", &C::POCET_KMENU, &C::SetPOCET_KMENUed).neverStored();
  b.prop("VYCETNI_ZAKLADNAed", &C::VYCETNI_ZAKLADNA, &C::SetVYCETNI_ZAKLADNAed).neverStored();
  b.prop("N_ObjemHaTV", &C::N_ObjemHaTV, &C::SetN_ObjemHaTV);
  b.prop("DR_TV", &C::DR_TV, &C::SetDR_TV);
  b.prop("DR_TO", &C::DR_TO, &C::SetDR_TO);
  b.prop("DR_CBP", &C::DR_CBP, &C::SetDR_CBP);
  b.prop("ZpZadZasT", &C::ZpZadZasT, &C::SetZpZadZasT).neverStored();
  b.prop("ZpZadTVT", &C::ZpZadTVT, &C::SetZpZadTVT).neverStored();
  b.readOnly("HMOT", &C::HMOT).neverStored();
  b.readOnly("HMOT_vratTab", &C::HMOT_vratTab).neverStored();
  b.readOnly("StihlKoef", &C::StihlKoef).neverStored();
  b.readOnly("VypoctenaTabulkovaZasoba", &C::VypoctenaTabulkovaZasoba).neverStored();
  b.readOnly("VypoctenaDR_ZAS_HAzTabulek", &C::VypoctenaDR_ZAS_HAzTabulek).neverStored();
  b.readOnly("KontrolniDR_ZAS_HA", &C::KontrolniDR_ZAS_HA).neverStored();
  b.readOnly("VypoctenaDR_ZAS_CELzTabulek", &C::VypoctenaDR_ZAS_CELzTabulek).neverStored();
  b.readOnly("KontrolniDR_ZAS_CEL", &C::KontrolniDR_ZAS_CEL).neverStored();
  b.readOnly("DR_ZAS_CELzeZASTaZAKM", &C::DR_ZAS_CELzeZASTaZAKM).neverStored();
  b.readOnly("MamodrouBarvuVZasobach", &C::MamodrouBarvuVZasobach).neverStored();
  b.readOnly("MamodrouBarvuVProbirkach", &C::MamodrouBarvuVProbirkach).neverStored();
  b.readOnly("POCET_KMENUVypocteny", &C::POCET_KMENUVypocteny).neverStored();
  b.readOnly("VYCETNI_ZAKLADNATabul", &C::VYCETNI_ZAKLADNATabul).neverStored();
  b.readOnly("KontrolniN_ObjemHaTV", &C::KontrolniN_ObjemHaTV).neverStored();
  b.readOnly("SpocteneN_ProcentoTV", &C::SpocteneN_ProcentoTV).neverStored();
  b.readOnly("SpocteneN_ObjemHaTV", &C::SpocteneN_ObjemHaTV).neverStored();
  b.readOnly("SpocteneDR_TV", &C::SpocteneDR_TV).neverStored();
  b.readOnly("SpocteneDR_TO", &C::SpocteneDR_TO).neverStored();
  b.readOnly("PrumerTloustTV", &C::PrumerTloustTV).neverStored();
  b.readOnly("PrumerTloustTVzeSpoctenehoProcentaTV", &C::PrumerTloustTVzeSpoctenehoProcentaTV).neverStored();
  b.readOnly("RedukovanaPlocha", &C::RedukovanaPlocha).neverStored();
  b.readOnly("RedukovanaPlochaDrDleZasoby", &C::RedukovanaPlochaDrDleZasoby).neverStored();
  b.readOnly("ZastoupenizRedukPl", &C::ZastoupenizRedukPl).neverStored();
  b.readOnly("RedukovanaPlochaDrevT0", &C::RedukovanaPlochaDrevT0).neverStored();
  b.readOnly("BeznyPrirTab", &C::BeznyPrirTab).neverStored();
  b.readOnly("BeznyPrirSkut", &C::BeznyPrirSkut).neverStored();
  b.readOnly("CPPTab", &C::CPPTab).neverStored();
  b.readOnly("CPPSkut", &C::CPPSkut).neverStored();
  b.readOnly("PMPTab", &C::PMPTab).neverStored();
  b.readOnly("PMPSkut", &C::PMPSkut).neverStored();
  // DR_CPP and DR_PMP are second names for CPPSkut and PMPSkut and read through the same methods.
  b.readOnly("DR_CPP", &C::CPPSkut).neverStored();
  b.readOnly("DR_PMP", &C::PMPSkut).neverStored();
}

void TEtaz::publishStockValues(ClassBuilder<TEtaz>& b) {
  using C = TEtaz;
  // TLesniPrvek sums the first three of these by name over a subtree, so renaming one here means
  // changing the text there as well.
  b.readOnly("Etaz_ZAS_CELK", &C::Etaz_ZAS_CELK).neverStored();
  b.readOnly("Etaz_ZAS_HA", &C::Etaz_ZAS_HA).neverStored();
  b.readOnly("Etaz_OBJ_SOUS", &C::Etaz_OBJ_SOUS).neverStored();
  b.readOnly("ZastoupeniDrevin", &C::ZastoupeniDrevin).neverStored();
  b.readOnly("EtazZAS_CELzeZASTaZAKM", &C::EtazZAS_CELzeZASTaZAKM).neverStored();
  b.readOnly("NejmensiTabulkovaZasoba", &C::NejmensiTabulkovaZasoba).neverStored();
  b.readOnly("RedukovanaPlochaEtDleZasoby", &C::RedukovanaPlochaEtDleZasoby).neverStored();
  b.readOnly("RedukovanaPlochaT0", &C::RedukovanaPlochaT0).neverStored();
  b.readOnly("PocitaneZakmeneniFlo", &C::PocitaneZakmeneniFlo).neverStored();
  b.readOnly("PocitaneZakmeneniInt", &C::PocitaneZakmeneniInt).neverStored();
  b.readOnly("Etaz_TV", &C::Etaz_TV).neverStored();
  b.readOnly("Etaz_TO", &C::Etaz_TO).neverStored();
  b.readOnly("EtazN_ObjemHaTV", &C::EtazN_ObjemHaTV).neverStored();
  b.readOnly("DruhVykonu", &C::DruhVykonu).neverStored();
  b.readOnly("PRO_NALi", &C::PRO_NALi).neverStored();
  b.readOnly("TV_NALi", &C::TV_NALi).neverStored();
  b.readOnly("ExistujeJedinaProTO_P", &C::ExistujeJedinaProTO_P).neverStored();
  b.readOnly("ExistujeJedinaProTV_P", &C::ExistujeJedinaProTV_P).neverStored();
}

}  // namespace lhp
