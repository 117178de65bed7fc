// Reduced areas, computed stocking, increments, thinning and final-felling values of species rows and layers.

#include "forest/tree/stocking_increments.h"

#include <cmath>
#include <string>

#include "base/exceptions.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "forest/code_lists/code_list.h"
#include "forest/growth/code_list_tables.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/growth/growth_regressions.h"
#include "forest/growth/intervention_tables.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Turns the colour mark of a field into a number. The recomputations below treat code 5 as
// "entered by hand".
std::int32_t colourCode(const TObecnyLesniPrvek& e, const char* property) {
  return KodZBarvy(BarvaProperty(&e, property));
}

// Calls f for the layer's species rows and passes over children of another type. A missing child
// list means no call. The rows are handed out mutable although the layer is const.
template <class F>
void forEachRow(const TEtaz& layer, F f) {
  if (const auto* children = layer.DrevinaMN()->Children()) {
    for (TElement* c : *children) {
      if (auto* d = As<TDrevina>(c)) f(*d);
    }
  }
}

// The values of the growth and yield table for the row; zeros without a
// code-list object.
RustovaTabulkaHodnoty rustovaTabulka(const TDrevina& row) {
  tciselnik* cis = row.Ciselnik();
  // Zeros let the increments come out as 0 instead of failing while no code lists are attached. A
  // row without a layer is looked up with age 0 and rotation 0.
  if (!cis) return {};
  TEtaz* e = row.OwnerEtaz();
  return HledejVRustoveTabulce(cis->Table(CodeList::Tb_RustTab), row.DR_ZKR(), e ? e->VEK() : 0, row.BON_A(),
                               e ? e->OBMYTI() : 0);
}

// Thinning area of the row's layer, 0 for a row outside a layer, so callers that divide by it must
// test it first.
double tvP(const TDrevina& row) {
  TEtaz* e = row.OwnerEtaz();
  return e ? e->TV_P() : 0;
}

// Whether some row has the flag; every further such row is reported.
bool singleRowFlag(const TEtaz& layer, bool (TDrevina::*flag)() const, const char* what) {
  // The result is true for one flagged row as well as for several; a duplicate shows in the
  // message alone. The first flagged row just sets found.
  bool found = false;
  forEachRow(layer, [&](TDrevina& d) {
    if (!(d.*flag)()) return;
    if (found) ReportForestMessage("Pozor v etáži \"" + layer.CeleOznaceni() + "\" je " + what + " zapsána u dvou dřevin");
    found = true;
  });
  return found;
}

// Adds one whole-number value over the conifers or over the broadleaves of the set; a set without
// children gives 0.
std::int32_t sumOfRows(const TDrevinaMN& set, bool conifers, std::int32_t (TDrevina::*value)() const) {
  std::int32_t sum = 0;
  if (const auto* children = set.Children()) {
    for (TElement* c : *children) {
      auto* d = As<TDrevina>(c);
      if (d && d->Jehlicnaty() == conifers) sum += (d->*value)();
    }
  }
  return sum;
}

}  // namespace

// ---- TDrevina ---------------------------------------------------------------------------

double TDrevina::RedukovanaPlocha() const {
  // ZAKM counts in tenths, 10 being full stocking: ZAKM 8, partial area 1.5 and share 50 give 0.8
  // · 1.5 · 0.5 = 0.6.
  TEtaz* e = OwnerEtaz();
  return e ? e->ZAKM() / 10.0 * e->ETAZ_PP() * (zast_ / 100.0) : 0;
}

// The area the stock would cover at the tabular stock per hectare: 300 / 400 = 0.75. Without a
// tabular stock the share of the partial area stands in, and ZAKM plays no part in it.
double TDrevina::RedukovanaPlochaDrDleZasoby() const {
  if (zasTabHa_ <= 0.1) {
    TEtaz* e = OwnerEtaz();
    return e ? e->ETAZ_PP() * zast_ / 100.0 : 0;
  }
  return drZasCel_ / static_cast<double>(zasTabHa_);
}

// The stock-based area as a percentage of the group's area reduced by stocking: 0.75 · 100 / (10 ·
// 1.5 / 10) = 50. Zero stocking, zero area or a missing layer brings the divisor to 0 and the
// result to 0.
std::int32_t TDrevina::ZastoupenizRedukPl() const {
  TEtaz* e = OwnerEtaz();
  const double divisor = (e ? e->ZAKM() : 0) * PlochaSkupiny() / 10;
  return divisor <= 0.0001 ? 0 : RoundHalfEvenInt(RedukovanaPlochaDrDleZasoby() * 100 / divisor);
}

// Area matching the felled volume, such as 100 / 400 = 0.25. Unlike the stock-based area it has no
// fallback to the share: no tabular stock means 0.
double TDrevina::RedukovanaPlochaDrevT0() const {
  return zasTabHa_ <= 0.1 ? 0 : drTo_ / static_cast<double>(zasTabHa_);
}

// HMOT decides whether there is a stem volume to speak of, but the division uses HMOT_vratTab, so
// both need their own test against zero.
std::int32_t TDrevina::POCET_KMENUVypocteny() const {
  if (HMOT() <= 0.0001) return 0;
  // The stems come from the table volume, which may be 0 where HMOT is not
  // (a thin pine of 7 cm and 10 m): no stems then rather than a division by 0.
  const double v = HMOT_vratTab();
  return v <= 0.0001 ? 0 : RoundHalfEvenInt(drZasCel_ / v);
}

double TDrevina::VYCETNI_ZAKLADNATabul() const { return VycetniZakladnaZTabulek(drZkr_, vyska_, tloustka_); }

// These three getters run the lookup anew from the row's present species and site index and the
// layer's age and rotation.
std::int32_t TDrevina::BeznyPrirTab() const { return rustovaTabulka(*this).beznyPrirust; }
std::int32_t TDrevina::PMPTab() const { return rustovaTabulka(*this).zHrH; }
std::int32_t TDrevina::CPPTab() const { return rustovaTabulka(*this).celkProd; }

// The tabular value per hectare times the reduced area: 12 · 0.6 = 7.2, rounded to 7. A row
// without stock has no current increment, whatever its share.
std::int32_t TDrevina::BeznyPrirSkut() const {
  return drZasCel_ <= 0 ? 0 : RoundHalfEvenInt(BeznyPrirTab() * RedukovanaPlocha());
}
// This and PMPSkut do not look at the stock, so a row with zero stock keeps its value: 32 · 0.6 =
// 19.2, rounded to 19.
std::int32_t TDrevina::CPPSkut() const { return RoundHalfEvenInt(CPPTab() * RedukovanaPlocha()); }
std::int32_t TDrevina::PMPSkut() const { return RoundHalfEvenInt(PMPTab() * RedukovanaPlocha()); }

// A stored value of 1 or more wins over the computed one. The cap of 999 applies to the returned
// value; the stored one stays as it is, and reading it reports a message.
std::int32_t TDrevina::DR_CBP() const {
  const std::int32_t v = drCbp_ >= 1 ? drCbp_ : BeznyPrirSkut();
  if (v <= 999) return v;
  ReportForestMessage("Ve dřevině " + CeleOznaceni() + " příliš velký CBP.");
  return 999;
}

// Reads the stored digit after trimming, so " 2 " is the volume per hectare. Blank text, text that
// is no number and numbers other than 2 and 3 all mean the percentage.
TZpZadTV TDrevina::ZpZadTVT() const {
  const std::string t = TrimBlanks(zpZadTV_);
  std::int32_t n = 0;
  if (t.empty() || !TryStrToInt(t, n)) return TZpZadTV::TVDleProc;
  if (n == 2) return TZpZadTV::TVDleHA;
  if (n == 3) return TZpZadTV::TVDleCEL;
  return TZpZadTV::TVDleProc;
}

// The stored digit is the ordinal + 1, so TVDleCEL with ordinal 2 is written as "3"; ZpZadTVT
// reads it back by the same rule.
void TDrevina::SetZpZadTVT(TZpZadTV v) { zpZadTV_ = std::to_string(static_cast<int>(v) + 1); }

std::int32_t TDrevina::KontrolniN_ObjemHaTV() const {
  if (zpZadTV_ == "1") return RoundHalfEvenInt(drZasHa_ / 100.0 * nProcentoTV_);
  if (zpZadTV_ == "3") {
    const double area = tvP(*this);
    return area < 0.001 ? 0 : RoundHalfEvenInt(drTv_ / area);
  }
  return nObjemHaTV_;
}

// A row outside a layer or group still asks the table, with zeros for stocking and age and an
// empty LT.
std::int32_t TDrevina::SpocteneN_ProcentoTV() const {
  TEtaz* e = OwnerEtaz();
  TPorostniSkupina* g = e ? e->OwnerPorostniSkupina() : nullptr;
  const std::string lt = g ? g->ReadPropertyAsText("LT") : std::string();
  return ProcentoProbirkyDreviny(drZkr_, e ? e->ZAKM() : 0, e ? e->VEK() : 0, lt, bonA_, zast_);
}

std::int32_t TDrevina::SpocteneN_ObjemHaTV() const {
  return RoundHalfEvenInt(SpocteneN_ProcentoTV() * drZasHa_ / 100.0);
}

std::int32_t TDrevina::SpocteneDR_TV() const { return RoundHalfEvenInt(SpocteneN_ProcentoTV() * drZasCel_ / 100.0); }

namespace {

// Converting a double outside the 32-bit range to an integer is undefined in C++, so it is tested
// first. The negated condition also catches NaN, which fails both comparisons.
std::int32_t roundInRange(double v, const char* what) {
  const double r = std::nearbyint(v);  // halves to even
  if (!(r >= -2147483648.0 && r <= 2147483647.0))
    throw Exception(std::string(what) + ": výsledek mimo rozsah celého čísla.");
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::int32_t TDrevina::SpocteneDR_TO() const {
  const TEtaz* layer = OwnerEtaz();
  const double procHs = layer ? layer->PROC_HS() : 0;
  return roundInRange(procHs * drZasCel_ / 100.0, "SpocteneDR_TO");
}

// The factor runs from 0.7 for a light thinning to 1.0 when the whole stock is taken: 10 % of the
// stock at diameter 30 gives 0.73 · 30 = 21.9, so 22. No thinning returns 0, not 0.7 of the
// diameter.
std::int32_t TDrevina::PrumerTloustTV() const {
  if (drZasCel_ == 0 || drTv_ == 0) return 0;
  return roundInRange((static_cast<double>(drTv_) / drZasCel_ * 0.3 + 0.7) * TLOUSTKA(), "PrumerTloustTV");
}

// The same formula with the table's percentage in place of the entered volume; the stock serves
// here just as a test that there is something to thin.
std::int32_t TDrevina::PrumerTloustTVzeSpoctenehoProcentaTV() const {
  if (drZasCel_ == 0) return 0;
  const std::int32_t proc = SpocteneN_ProcentoTV();
  if (proc == 0) return 0;
  return roundInRange((proc / 100.0 * 0.3 + 0.7) * TLOUSTKA(), "PrumerTloustTVzeSpoctenehoProcentaTV");
}

// ---- TEtaz ------------------------------------------------------------------------------

double TEtaz::RedukovanaPlochaEtDleZasoby() const { return DrevinaMN()->SoucetProperty("RedukovanaPlochaDrDleZasoby"); }
double TEtaz::RedukovanaPlochaT0() const { return DrevinaMN()->SoucetProperty("RedukovanaPlochaDrevT0"); }

// Stocking in tenths: the stock-based area of the rows over the group area, times 10. A layer
// without a group, or a group below 0.005, gives 0 instead of a division by almost nothing.
double TEtaz::PocitaneZakmeneniFlo() const {
  if (!OwnerPorostniSkupina()) return 0;
  const double area = PlochaSkupiny();
  return area < 0.005 ? 0 : RedukovanaPlochaEtDleZasoby() / area * 10;
}

std::int32_t TEtaz::PocitaneZakmeneniInt() const { return RoundHalfEvenInt(PocitaneZakmeneniFlo()); }
// SoucetProperty finds the row value by its published name, so renaming a property means changing
// these strings too; the compiler does not check them.
std::int32_t TEtaz::Etaz_TV() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("DR_TV")); }
std::int32_t TEtaz::Etaz_TO() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("DR_TO")); }
std::int32_t TEtaz::EtazN_ObjemHaTV() const { return RoundHalfEvenInt(DrevinaMN()->SoucetProperty("N_ObjemHaTV")); }

// The order decides: a final felling larger than the thinning gives 10 before the areas are looked
// at. Areas count as different above 0.005, so TV_P 0.5 and PRO_P 0.496 pass over 11 and give 12.
std::int32_t TEtaz::DruhVykonu() const {
  if (Etaz_TV() < Etaz_TO()) return 10;
  if (tvP_ - proP_ > 0.005) return 11;
  if (proP_ > 0.005) return 12;
  return 0;
}

namespace {

// An urgency code as a number; a text that is no number is reported (once
// per text and run, by the message sink) and counts as 0.
std::int32_t urgencyNumber(const std::string& text, const char* column) {
  // Blanks inside the text go too, so "1 2" counts as 12. Empty text returns before the parse and
  // thus without a message.
  const std::string digits = RemoveSpaces(text);
  std::int32_t n = 0;
  if (digits.empty()) return 0;
  if (TryStrToInt(digits, n)) return n;
  ReportForestMessage(std::string("Naléhavost ") + column + " \"" + text + "\" není číslo, počítá se s 0.");
  return 0;
}

}  // namespace

std::int32_t TEtaz::PRO_NALi() const { return urgencyNumber(proNal_, "PRO_NAL"); }
std::int32_t TEtaz::TV_NALi() const { return urgencyNumber(tvNal_, "TV_NAL"); }

// A stored "0" reads as no method. Blanks are removed so that " 4" matches the "4" that
// PrepocetTezbyEtaze compares with.
std::string TEtaz::TO_ZPUSOB() const { return toZpusob_ == "0" ? std::string() : RemoveSpaces(toZpusob_); }

bool TEtaz::ExistujeJedinaProTO_P() const { return singleRowFlag(*this, &TDrevina::JedinaProTO_P, "TO_P"); }
bool TEtaz::ExistujeJedinaProTV_P() const { return singleRowFlag(*this, &TDrevina::JedinaProTV_P, "TV_P"); }

// ---- sets, stand groups, subtrees ------------------------------------------------------

std::int32_t TDrevinaMN::TV_jehlicnata() const { return sumOfRows(*this, true, &TDrevina::DR_TV); }
std::int32_t TDrevinaMN::TO_jehlicnata() const { return sumOfRows(*this, true, &TDrevina::DR_TO); }
std::int32_t TDrevinaMN::TV_listnata() const { return sumOfRows(*this, false, &TDrevina::DR_TV); }
std::int32_t TDrevinaMN::TO_listnata() const { return sumOfRows(*this, false, &TDrevina::DR_TO); }

std::int32_t TPorostniSkupina::CelZakmZEtazi() const { return RoundHalfEvenInt(EtazMN()->SoucetProperty("ZAKM")); }

// Adds up both volumes of the layers in the subtree by property name. The cast is needed because
// SumaPodleProperty is not a const method.
std::int32_t TLesniPrvek::TezbyCelkem() const {
  auto* self = const_cast<TLesniPrvek*>(this);
  return self->SumaPodleProperty("Etaz_TO") + self->SumaPodleProperty("Etaz_TV");
}

std::int32_t TLesniPrvek::TezbyVychovne() const {
  return const_cast<TLesniPrvek*>(this)->SumaPodleProperty("Etaz_TV");
}

// ---- recomputation ---------------------------------------------------------------------

void PrepocitejProbirkuDreviny(TDrevina& row) {
  // The tests run from weakest to strongest: with several marks the total beats the volume per
  // hectare, which beats the percentage. A row without marks goes by percentage. The stored method
  // is overwritten, not consulted.
  TZpZadTV method = TZpZadTV::TVDleProc;
  if (colourCode(row, "N_ProcentoTV") == 5) method = TZpZadTV::TVDleProc;
  if (colourCode(row, "N_ObjemHaTV") == 5) method = TZpZadTV::TVDleHA;
  if (colourCode(row, "DR_TV") == 5) method = TZpZadTV::TVDleCEL;
  row.SetZpZadTVT(method);

  // Copies from before the recomputation, compared at the end to see whether a value really moved.
  const std::int32_t procento = row.N_ProcentoTV(), objemHa = row.N_ObjemHaTV(), celkem = row.DR_TV();
  const double area = tvP(row);
  // Reads the volume per hectare at the moment of the call, so the total-volume case must set that
  // volume first.
  auto procentoZObjemu = [&row] {
    return row.DR_ZAS_HA() <= 0 ? 0 : RoundHalfEvenInt(row.N_ObjemHaTV() / static_cast<double>(row.DR_ZAS_HA()) * 100);
  };
  switch (method) {
    case TZpZadTV::TVDleProc:
      // The total builds on the rounded volume per hectare: 250 · 10 / 100 = 25, then 25 · 1.5 =
      // 37.5, rounded to 38.
      row.SetN_ObjemHaTV(RoundHalfEvenInt(row.DR_ZAS_HA() * row.N_ProcentoTV() / 100.0));
      row.SetDR_TV(RoundHalfEvenInt(row.N_ObjemHaTV() * area));
      break;
    case TZpZadTV::TVDleHA:
      row.SetN_ProcentoTV(procentoZObjemu());
      row.SetDR_TV(RoundHalfEvenInt(row.N_ObjemHaTV() * area));
      break;
    case TZpZadTV::TVDleCEL:
      // Works backwards from the total: 45 / 1.5 = 30 per hectare, then 30 / 250 = 12 %. On an
      // area up to 0.001 both become 0 while the entered total stays.
      row.SetN_ObjemHaTV(area <= 0.001 ? 0 : RoundHalfEvenInt(row.DR_TV() / area));
      row.SetN_ProcentoTV(procentoZObjemu());
      break;
  }
  if (procento != row.N_ProcentoTV() || objemHa != row.N_ObjemHaTV() || celkem != row.DR_TV())
    row.SetBylEditovan(true);
}

void PrepocitejProbirkyEtaze(TEtaz& layer) {
  forEachRow(layer, [](TDrevina& d) { PrepocitejProbirkuDreviny(d); });
}

void PrepocetTezbyEtaze(TEtaz& layer) {
  const std::string method = layer.TO_ZPUSOB();
  if (method == "6" || method == "5" || method == "4") return;
  // Equality to two decimals counts as felling the whole group, so 1.996 matches 2.0. Rows not
  // entered by hand then take their full stock.
  if (RoundHalfEvenTo(layer.TO_P(), 2) == RoundHalfEvenTo(layer.PlochaSkupiny(), 2)) {
    forEachRow(layer, [](TDrevina& d) {
      if (colourCode(d, "DR_TO") != 5) d.SetDR_TO(d.DR_ZAS_CEL());
    });
  }
  // Runs after the whole-group step as well, so a row that follows the area ends at 1.996 · 500 /
  // 2 = 499, not 500.
  if (layer.TO_P() > 0.004) forEachRow(layer, [](TDrevina& d) { PrepocetTezbyDreviny(d); });
}

void PrepocetTezbyDreviny(TDrevina& row) {
  // A row takes part by its entry method or by its colour. Method 1 or 3 lets even a row with
  // colour 5 through to here; the test before the write then keeps its value.
  const std::string method = TrimBlanks(row.ZpZadTO());
  const std::int32_t colour = colourCode(row, "DR_TO");
  if (!(method == "3" || method == "1" || colour == 2 || colour == 1 || colour == 0)) return;
  // A stand group of (almost) no area gives no volume per area to share out.
  const double area = row.PlochaSkupiny();
  if (area < 0.001) return;
  TEtaz* e = row.OwnerEtaz();
  const std::int32_t v = RoundHalfEvenInt((e ? e->TO_P() : 0) * row.DR_ZAS_CEL() / area);
  // Writing just on a difference keeps a repeated run from marking the row as edited.
  if (v != row.DR_TO() && colour != 5) {
    row.SetDR_TO(v);
    row.SetBylEditovan(true);
  }
}

}  // namespace lhp
