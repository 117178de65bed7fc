// The consistency checks: stocking, age and interventions of a layer against each other and
// against the model's recomputation, stocks of the species rows, group areas and labels, the
// stand's forester against the owner table.
#include "checker/consistency_checks.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/number_format.h"
#include "base/string_helpers.h"
#include "checker/built_checks.h"
#include "checker/check_engine.h"
#include "checker/model_additions.h"
#include "forest/tree/exchange_forms.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// Zero to n decimals.
bool zeroTo(int n, double v) { return SameRounded(n, v, 0); }

// Finding texts show areas with three decimals, so a sum of 0.9994 appears as 0,999 beside a group
// area of 1,000.
std::string area3(double v) { return FloatToStrFFixed(v, 6, 3); }

// Widening a to 64 bits pulls b up with it before the subtraction. In 32 bits the extremes would
// overflow; here INT32_MIN against INT32_MAX gives 4294967295.
std::int64_t absDiff(std::int32_t a, std::int32_t b) { return std::llabs(static_cast<std::int64_t>(a) - b); }

// A ratio in ten-thousandths, rounded (halves to even); nothing when the
// divisor is 0 or the result leaves 32 bits.
std::optional<std::int32_t> tenThousandths(std::int32_t numerator, std::int32_t divisor) {
  if (divisor == 0) return std::nullopt;
  // The product is formed in double, where a 32-bit value times 10000 is still exact. For 1000
  // over 660 the quotient is about 15151.5152, which rounds to 15152.
  const double r = std::nearbyint(static_cast<double>(numerator) * 10000.0 / divisor);
  // The range is tested on the double because casting a value that does not fit is undefined
  // behaviour. INT32_MAX over 1 would be 21474836470000 and so yields nothing.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

int layerCount(const TPorostniSkupina& group) { return group.EtazMN()->Count(); }

// ---- layer checks ----

void check55(CheckContext& c) {
  if (!c.enabled(55)) return;
  const TEtaz& layer = c.etaz();
  const std::int32_t zakm = layer.ZAKM();
  const std::int32_t computed = layer.PocitaneZakmeneniInt();
  // A difference of 1 is tolerated. The comparison also needs a positive smallest tabular stock
  // and a layer stock above 5, so a recorded 8 against a computed 6 is reported at a stock of 6,
  // while 8 against 5 at a stock of 5 is not.
  if (absDiff(zakm, computed) > 1 && layer.NejmensiTabulkovaZasoba() > 0 && layer.Etaz_ZAS_CELK() > 5)
    c.ZapisChybu(55,
                 " Zakmenění vypočtené ze zásoby je " + std::to_string(computed) + " a v zápisníku je " +
                     std::to_string(zakm) + ".",
                 4);
  // The layer may come without a group; it then does not count as alone, and the lower limit of 7
  // is not applied to it.
  const TPorostniSkupina* group = c.skupinaEtaze();
  const bool alone = group && layerCount(*group) == 1;
  const bool noneEntered = zakm == 0 && layer.VEK() > 0;
  // Above 10 is unusual for any layer, below 7 only for the single layer of a group, since several
  // layers share the stocking. A layer with stocking 0 and no species is left out here;
  // noneEntered still catches it once its age is above 0.
  const bool outOfRange =
      (zakm > 10 || (alone && zakm < 7)) && (layer.DrevinaMN()->Count() > 0 || zakm != 0);
  // Both tests give the same text; the layer gets it once.
  if (noneEntered || outOfRange) c.ZapisChybu(55, " Zakmenění " + std::to_string(zakm) + " je neobvyklé.", 4);
}

void check56(CheckContext& c) {
  if (!c.enabled(56)) return;
  const TEtaz& layer = c.etaz();
  // Compares the number in the layer's label with the age class derived from its age. Label 4 goes
  // with ages 35 and 40, but no longer with 41.
  if (CisloEtaze(layer.ETAZ()) != layer.VekovyStupen())
    c.ZapisChybu(56, "Věk etáže " + std::to_string(layer.VEK()) + " neodpovídá označení skupiny.", 4);
}

void check57(CheckContext& c) {
  if (!c.enabled(57)) return;
  const TEtaz& layer = c.etaz();
  // The cleaning area counts only if it is not zero at two decimals: 0.004 passes, 0.005 is
  // reported. Age 30 itself is still accepted.
  if (layer.VEK() > 30 && !zeroTo(2, layer.PRO_P()))
    c.ZapisChybu(57, "Věk etáže " + std::to_string(layer.VEK()) + " neodpovídá návrhu prořezávky.", 4);
}

// Common ending of the texts of checks 59 and 60; the leading blank separates it from the sentence
// it is appended to.
std::string ageAndStocking(const TEtaz& layer) {
  return " Věk etáže je " + std::to_string(layer.VEK()) + ", zakmenění je " + std::to_string(layer.ZAKM()) + ".";
}

void check59(CheckContext& c) {
  if (!c.enabled(59)) return;
  const TEtaz& layer = c.etaz();
  // Age 0 counts as young here, whereas check 60 leaves it out. A beating-up area of 0.004 rounds
  // to zero and is treated as no proposal.
  if (layer.ZAKM() < 10 && layer.VEK() < 10 && zeroTo(2, layer.ZAL_P()))
    c.ZapisChybu(59, "Není navrženo vylepšení." + ageAndStocking(layer), 4);
}

void check60(CheckContext& c) {
  if (!c.enabled(60)) return;
  const TEtaz& layer = c.etaz();
  const double zalP = layer.ZAL_P();
  // Beating up in a full young layer is accepted when a final-felling area is recorded too, so
  // TO_P must be zero at two decimals for a finding.
  if (layer.ZAKM() == 10 && layer.VEK() < 10 && layer.VEK() != 0 && !zeroTo(2, zalP) && zeroTo(2, layer.TO_P()))
    c.ZapisChybu(60, "Je navrženo vylepšení." + ageAndStocking(layer), 4);
  // Independent of the test above, so one layer can get both findings. The margin of 0.01 also
  // reports areas just short of the whole layer: 0.5 in a layer of 0.505 is too much, in one of
  // 0.52 it is not.
  if (layer.ZAL_DRUHPravidlo() == "2" && zalP + 0.01 > layer.ETAZ_PS())
    c.ZapisChybu(60, "Je navržena příliš velká plocha vylepšení.  ", 4);
}

void check82(CheckContext& c) {
  if (!c.enabled(82)) return;
  const std::string& label = c.etaz().ETAZ();
  if (!OznaceniEtazeSpravne(label)) c.ZapisChybu(82, " Označení etáže \"" + label + "\" není správné.", 3);
}

void check104(CheckContext& c) {
  if (!c.enabled(104)) return;
  const TEtaz& layer = c.etaz();
  const std::string where = " V etáži \"" + layer.ETAZ() + "\" je ";
  const bool noArea = layer.TO_P() < 0.001;
  const std::int32_t volume = layer.Etaz_TO();
  // Each filled entry gets its own finding, so one layer can yield three. The urgency and the
  // reason are quoted without spaces, while the method is only tested that way and quoted as
  // stored.
  if (noArea && volume == 0) {
    const std::string tail = "\" a není tam DR_TO ani TO_P.";
    const std::string toNal = RemoveSpaces(layer.TO_NAL());
    const std::string toDuvod = RemoveSpaces(layer.TO_DUVOD());
    const std::string toZpusob = layer.TO_ZPUSOB();
    if (!toNal.empty()) c.ZapisChybu(104, where + "TO_NAL=\"" + toNal + tail, 3);
    if (!toDuvod.empty()) c.ZapisChybu(104, where + "TO_DUVOD=\"" + toDuvod + tail, 3);
    if (!RemoveSpaces(toZpusob).empty()) c.ZapisChybu(104, where + "TO_ZPUSOB=\"" + toZpusob + tail, 3);
  }
  // Cannot coincide with the block above, which needs a volume of 0. The entries themselves play
  // no part here; volume without area is enough.
  if (noArea && volume > 0) c.ZapisChybu(104, where + "DR_TO a není TO_P.", 3);
}

// ---- species checks (run in the protected block of the walk) ----

void check94(CheckContext& c) {
  if (!c.enabled(94)) return;
  const TDrevina& species = c.drevina();
  // The abbreviation is read for a finding only.
  const std::int32_t ha = species.DR_ZAS_HA();
  const std::int32_t haComputed = species.KontrolniDR_ZAS_HA();
  if (absDiff(ha, haComputed) > 1)
    c.ZapisChybu(94,
                 " Hektarová zásoba u dřeviny " + DR_ZKRCteni(species) + " je " + std::to_string(ha) +
                     " ale vypočtená je " + std::to_string(haComputed),
                 4);
  // Tested whatever the stock comparison gave, so a species row can produce two findings, the
  // stock first.
  const std::int32_t tv = species.N_ObjemHaTV();
  const std::int32_t tvComputed = species.KontrolniN_ObjemHaTV();
  if (absDiff(tv, tvComputed) > 1)
    c.ZapisChybu(94,
                 " Hektarová probírka u dřeviny " + DR_ZKRCteni(species) + " je " + std::to_string(tv) +
                     " ale vypočtená je " + std::to_string(tvComputed),
                 4);
}

void check95(CheckContext& c) {
  if (!c.enabled(95)) return;
  const TDrevina& species = c.drevina();
  const std::int32_t stored = species.DR_ZAS_CEL();
  const std::int32_t computed = species.KontrolniDR_ZAS_CEL();
  const std::int32_t perHectare = species.DR_ZAS_HA();
  // Stocks that agree give no text: the abbreviation is read only when they differ.
  if (absDiff(stored, computed) <= 1) return;
  // A difference above 1 does not yet make a finding: the helper applies a further tolerance and
  // returns nothing when a ratio cannot be formed.
  if (auto text = ZpravaCelkoveZasoby(DR_ZKRCteni(species), stored, computed, perHectare, species.ZPZADZAS()))
    c.ZapisChybu(95, *text, 4);
}

// ---- stand-group checks ----

void check83(CheckContext& c) {
  if (!c.enabled(83)) return;
  const TPorostniSkupina& group = c.porostniSkupina();
  // The layers are joined last layer first, as the model joins them for this comparison.
  const std::string joined = group.PSKzEtaziProKont1();
  // Spaces are ignored in the comparison because both sides carry padding: " 2/ 1" matches a group
  // label of 2/1. The text quotes both with their padding.
  if (RemoveSpaces(joined) != RemoveSpaces(group.PSK()))
    c.ZapisChybu(83, " Označení PSK \"" + group.PSK() + "\" neodpovídá označení etáží \"" + joined + "\".", 3);
}

// A finding about the whole group: written at the group's depth, so that no
// layer's label is taken for it.
void check111(CheckContext& c) {
  if (!c.enabled(111)) return;
  const TPorostniSkupina& group = c.porostniSkupina();
  // A single layer is left to check 55, which applies the same limits of 7 and 10 to it.
  if (layerCount(group) <= 1) return;
  const std::int32_t sum = group.CelZakmZEtazi();
  if (sum > 10 || sum < 7)
    c.ZapisChybu(111, "Suma zakmenění všech etáží ve skupině " + std::to_string(sum) + " je neobvyklé.", 3);
}

void check114(CheckContext& c) {
  if (!c.enabled(114)) return;
  const TPorostniSkupina& group = c.porostniSkupina();
  TEtazMN* layers = group.EtazMN();
  // Counts layers, not interventions: a layer with two urgent entries adds 1, so a finding needs
  // at least two layers aged 40 or less.
  int urgent = 0;
  for (int i = 0; i < layers->Count(); ++i) {
    const TEtaz* layer = As<TEtaz>(layers->GetElement(i));
    if (!layer) continue;
    // Only TO_NAL is compared without spaces; the other two must be exactly "1".
    const bool any = layer->TV_NAL() == "1" || layer->PRO_NAL() == "1" || RemoveSpaces(layer->TO_NAL()) == "1";
    if (any && layer->VEK() <= 40) ++urgent;
  }
  if (urgent > 1) c.ZapisChybu(114, "V por. skupině je naléhavý zásah do 40 let a zároveň další naléhavé zásahy ", 3);
}

void check96(CheckContext& c) {
  if (!c.enabled(96)) return;
  const TPorostniSkupina& group = c.porostniSkupina();
  const double area = group.Plocha();
  const double partial = group.PSK_PzEtaz_PP();
  // Both areas are compared at three decimals: partial areas adding up to 0.9996 equal a group
  // area of 1, those adding up to 0.9994 do not.
  if (!SameRounded(3, partial, area))
    c.ZapisChybu(96,
                 "V porostní skupině " + group.PSK() + " je součet parciálních ploch etáží(suma ETAZ_PP=" +
                     area3(partial) + ") různý od plochy skupiny(PSK_P=" + area3(area) + ").",
                 3);
  TEtazMN* layers = group.EtazMN();
  for (int i = 0; i < layers->Count(); ++i) {
    const TEtaz* layer = As<TEtaz>(layers->GetElement(i));
    // The real area of each layer is held against the whole group area, not summed. The allowance
    // of 0.001 lets 1.001 pass against 1.000 and reports 1.002.
    if (!layer || !(layer->ETAZ_PS() > area + 0.001)) continue;
    c.ZapisChybu(96,
                 "V etáž " + layer->ETAZ() + " má plochu skutečnou ETAZ_PS=" + area3(layer->ETAZ_PS()) +
                     " větší než plochu skupiny PSK_P=" + area3(area) + ").",
                 3);
  }
}

// ---- stand checks ----

void check97(CheckContext& c) {
  if (!c.enabled(97)) return;
  const TPorost& stand = c.porost();
  const std::string olh = ReadPropByLiteral(stand, "OLH");
  // The owners' forester is the owner table's row of the stand's MAJ_KOD: a
  // scan of the table, read once per owner where the stand publishes it so.
  static const PropInfo* const published = TPorost::staticClass().find("OlH_DleTb_Majetky");
  // Looked up on the stand's own class, so a derived class that publishes the property anew gives
  // another pointer, and its value is then read directly instead of through the shared lookup by
  // MAJ_KOD.
  const PropInfo* prop = stand.classInfo().find("OlH_DleTb_Majetky");
  auto read = [&] { return ReadPropInfoAsText(&stand, prop); };
  const std::string owners =
      prop == published ? NazevDleKodu(c, prop, ReadPropByLiteral(stand, "MAJ_KOD"), read) : read();
  // Blanks at the ends do not count as a difference, but the text shows both values untrimmed.
  if (TrimBlanks(olh) != TrimBlanks(owners))
    c.ZapisChybu(97, "V porostu je  OLH=\"" + olh + "\" ,ale v tabulce majitelů je \"" + owners + "\".", 2);
}

}  // namespace

std::optional<std::string> ZpravaCelkoveZasoby(std::string_view drZkr, std::int32_t c, std::int32_t k, std::int32_t h,
                                               std::string_view zpZadZas) {
  if (absDiff(c, k) <= 1) return std::nullopt;
  // With a stock per hectare, the relative deviation less 0.003 must exceed 1 - 1/h. For h = 250
  // that limit is 0.996: 1000 against 500 gives 0.997 and is reported, 1000 against 990 gives
  // about 0.007 and is not. Without such a stock this tolerance is skipped.
  if (h > 0) {
    if (k == 0) return std::nullopt;
    const double lhs = std::fabs(1.0 - static_cast<double>(c) / k) - 0.003;
    const double rhs = std::fabs(1.0 - 1.0 / h);
    if (!(lhs > rhs)) return std::nullopt;
  }
  // Both directions are needed for the text, so a zero on either side drops the finding even
  // though the stocks differ.
  const auto ratio = tenThousandths(c, k);
  const auto inverse = tenThousandths(k, c);
  if (!ratio || !inverse) return std::nullopt;
  return " Celková zásoba u dřeviny " + std::string(drZkr) + " je " + std::to_string(c) + " ale vypočtená je " +
         std::to_string(k) + "zp.z je " + std::string(zpZadZas) + "  " + std::to_string(*ratio) + "  " +
         std::to_string(*inverse);
}

bool OznaceniEtazeSpravne(std::string_view etaz) { return NormalizeNumberLetterCode(etaz) == etaz; }

// The index is the check's number, the same one its function passes to enabled and ZapisChybu; the
// three must stay equal.
void addConsistencyChecks(CheckTable& table) {
  table[55] = check55;
  table[56] = check56;
  table[57] = check57;
  table[59] = check59;
  table[60] = check60;
  table[82] = check82;
  table[83] = check83;
  table[94] = check94;
  table[95] = check95;
  table[96] = check96;
  table[97] = check97;
  table[104] = check104;
  table[111] = check111;
  table[114] = check114;
}

}  // namespace lhp::checker
