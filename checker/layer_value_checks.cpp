// The checks of a layer's bare land, afforestation, interventions, shares and volumes.
#include "checker/layer_value_checks.h"

#include <cmath>
#include <set>

#include "base/number_format.h"
#include "forest/tree/exchange_forms.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// Stored integers without a getter of their own, read by their field name.
std::int32_t intField(const TEtaz& layer, const char* name) {
  std::int32_t v = 0;
  const std::string text = ReadPropByLiteral(layer, name);
  // Text that is no integer stops the check with an error naming the field, rather than passing as
  // a count of 0, which the urgency checks would take as "no intervention".
  if (!TryStrToInt(text, v)) throw CheckError(std::string("Pole ") + name + " etáže nelze číst: \"" + text + "\".");
  return v;
}
std::int32_t TV_POC(const TEtaz& layer) { return intField(layer, "TV_POC"); }
std::int32_t PRO_POC(const TEtaz& layer) { return intField(layer, "PRO_POC"); }

// Ends with a blank, so callers append their text directly.
std::string v(const std::string& etaz) { return "V etáži \"" + etaz + "\" "; }

// Areas of the messages: three decimals, at most six significant digits.
std::string area(double a) { return FloatToStrFFixed(a, 6, 3); }

// Areas count to two decimals: 0.004 is zero here and 0.006 is not.
bool isZero2(double a) { return SameRounded(2, a, 0.0); }
// The rounded comparison comes first so that noise below two decimals is no finding: 1.004 against
// 1.001 is equal, while 1.006 against 1.004 is larger, as they round to 1.01 and 1.00.
bool larger2(double a, double b) { return !SameRounded(2, a, b) && a > b; }
bool smaller2(double a, double b) { return !SameRounded(2, a, b) && a < b; }

// A bare-land label: a blank followed by "0".
bool bareLabel(const std::string& etaz) { return etaz.size() >= 2 && etaz[0] == ' ' && etaz[1] == '0'; }

std::vector<TZalesneni*> afforestationRows(const TEtaz& layer) {
  std::vector<TZalesneni*> rows;
  TZalesneniMN* set = layer.ZalesneniMN();
  // Elements of the set that are not TZalesneni are passed over, so callers need no null test.
  for (int i = 0; i < set->Count(); ++i)
    if (TZalesneni* z = As<TZalesneni>(set->GetElement(i))) rows.push_back(z);
  return rows;
}

// ---- bare land and afforestation --------------------------------------------------

void check42(CheckContext& ctx) {
  if (!ctx.enabled(42)) return;
  const TEtaz& e = ctx.etaz();
  // Together with check 43 this ties the two facts both ways: age 0 goes with no species rows, and
  // any other age with at least one.
  if (e.VEK() == 0 && e.DrevinaMN()->PocetPrvku() > 0)
    ctx.ZapisChybu(42, v(e.ETAZ()) + "je věk roven 0 ale existují dřevinné řádky.", 3);
}

void check43(CheckContext& ctx) {
  if (!ctx.enabled(43)) return;
  const TEtaz& e = ctx.etaz();
  if (e.VEK() != 0 && e.DrevinaMN()->PocetPrvku() == 0)
    ctx.ZapisChybu(43, v(e.ETAZ()) + "je věk různý od 0 ale neexistují dřevinné řádky.", 3);
}

void check44(CheckContext& ctx) {
  if (!ctx.enabled(44)) return;
  const TEtaz& e = ctx.etaz();
  // Checks 44 and 45 do the same for age and label. Both the blank and the "0" are needed: " 0" is
  // a bare-land label, "0" alone is not.
  if (e.VEK() == 0 && !bareLabel(e.ETAZ()))
    ctx.ZapisChybu(44, v(e.ETAZ()) + "je věk roven 0 ale označení neodpovídá holině.", 3);
}

void check45(CheckContext& ctx) {
  if (!ctx.enabled(45)) return;
  const TEtaz& e = ctx.etaz();
  if (e.VEK() != 0 && bareLabel(e.ETAZ()))
    ctx.ZapisChybu(45, v(e.ETAZ()) + "je věk různý od 0 ale označení odpovídá holině.", 3);
}

void check46(CheckContext& ctx) {
  if (!ctx.enabled(46)) return;
  const TEtaz& e = ctx.etaz();
  // Applies to age 0 only. With an afforested area of zero, the layer is reported unless its own
  // area is zero at two decimals as well.
  if (e.VEK() == 0 && !SameRounded(2, e.ZalesneniMN()->PlochaZalesneni(), e.ETAZ_PP()))
    ctx.ZapisChybu(46, v(e.ETAZ()) + "je plocha zalesnění různá od plochy holiny.", 3);
}

void check47(CheckContext& ctx) {
  if (!ctx.enabled(47)) return;
  const TEtaz& e = ctx.etaz();
  const std::int32_t sum = e.ZalesneniMN()->ProcentoZalesneni();
  // A sum of 0 passes, so a layer without afforestation shares is no finding; 90 or 110 is.
  if (sum != 0 && sum != 100) ctx.ZapisChybu(47, v(e.ETAZ()) + "není součet procenta zalesnění roven 100.", 3);
}

void check49(CheckContext& ctx) {
  if (!ctx.enabled(49)) return;
  const TEtaz& e = ctx.etaz();
  // Without felling the areas may differ freely; the afforested area has to match only once TO_P
  // is not zero at two decimals.
  if (!SameRounded(2, e.TO_P(), e.ZalesneniMN()->PlochaZalesneni()) && !isZero2(e.TO_P()))
    ctx.ZapisChybu(49, v(e.ETAZ()) + "není plocha zalesnění rovna ploše těžby.", 3);
}

void check100(CheckContext& ctx) {
  if (!ctx.enabled(100)) return;
  std::set<std::string> seen;
  for (const TZalesneni* z : afforestationRows(ctx.etaz())) {
    // insert() tells whether the species was new. The first repeat is reported and ends the check,
    // so a layer gives at most one row however many species repeat.
    if (!seen.insert(z->ZAL_DR()).second) {
      ctx.ZapisChybu(100, "V zalesnění se opakuje dřevina.", 3);
      return;
    }
  }
}

// The afforestation kind of the current row against the layer's age and felling.
void check48(CheckContext& ctx) {
  if (!ctx.enabled(48)) return;
  const TEtaz& e = ctx.etaz();
  const std::string& kind = ctx.zalesneni().ZAL_DRUH();
  // The branches are tried in order, and each layer is judged by one rule: bare land first, then
  // felling, then age. A layer aged 70 with felling therefore needs kind "3", and kind "5" is
  // reported although its age alone would allow it.
  if (e.VEK() == 0) {
    if (kind != "1" && kind != "4")
      ctx.ZapisChybu(48, "Na holině \"" + e.ETAZ() + "\" nesmí být druh zalesnění " + kind + ".", 3);
  } else if (!isZero2(e.TO_P())) {
    if (kind != "3") ctx.ZapisChybu(48, v(e.ETAZ()) + "je těžba a druh zalesnění " + kind + ".", 3);
  } else if (!((kind == "2" && e.VEK() < 25) || (kind == "5" && e.VEK() > 60))) {
    ctx.ZapisChybu(48, v(e.ETAZ()) + "je podivný druh zalesnění " + kind + ".", 3);
  }
}

// ---- intervention areas against the stand group --------------------------------------

double groupArea(CheckContext& ctx) { return ctx.porostniSkupina().Plocha(); }

void check50(CheckContext& ctx) {
  if (!ctx.enabled(50)) return;
  const TEtaz& e = ctx.etaz();
  // Equal areas at two decimals pass, so felling the whole group is no finding.
  if (larger2(e.TO_P(), groupArea(ctx)))
    ctx.ZapisChybu(50, v(e.ETAZ()) + "je plocha těžby mýtní větší než plocha skupiny.", 3);
}

void check51(CheckContext& ctx) {
  if (!ctx.enabled(51)) return;
  const TEtaz& e = ctx.etaz();
  const double group = groupArea(ctx);
  if (larger2(e.TV_P(), group))
    ctx.ZapisChybu(
        51,
        v(e.ETAZ()) + "je plocha těžby předmýtní " + area(e.TV_P()) + " větší než plocha skupiny " + area(group) + ".",
        3);
  // The sum is tested on its own, because two areas that each fit may not fit together: in a group
  // of 2.00, TV_P 1.50 and TO_P 1.00 pass singly and are reported as 2.50. One layer can also give
  // both rows.
  const double both = e.TO_P() + e.TV_P();
  if (larger2(both, group))
    ctx.ZapisChybu(51,
                   v(e.ETAZ()) + "je plocha těžby předmýtní+obnovní " + area(both) + " větší než plocha skupiny " +
                       area(group) + ".",
                   3);
}

void check52(CheckContext& ctx) {
  if (!ctx.enabled(52)) return;
  const TEtaz& e = ctx.etaz();
  const double group = groupArea(ctx);
  if (larger2(e.PRO_P(), group)) ctx.ZapisChybu(52, v(e.ETAZ()) + "je plocha prořezávky větší než plocha skupiny.", 3);
  // Pairs PRO_P with TV_P in the same way as check 51 pairs TO_P with TV_P; TO_P plays no part
  // here.
  const double both = e.PRO_P() + e.TV_P();
  if (larger2(both, group))
    ctx.ZapisChybu(52,
                   v(e.ETAZ()) + "je plocha prořezávky + plocha těžby předmýtní " + area(both) +
                       " větší než plocha skupiny " + area(group) + ".",
                   3);
}

void check53(CheckContext& ctx) {
  if (!ctx.enabled(53)) return;
  const TEtaz& e = ctx.etaz();
  // Complements check 51: in a group of 2.00, 1.50 is reported here and 2.50 there. An area of
  // zero means nothing is planned and passes.
  if (smaller2(e.TV_P(), groupArea(ctx)) && !isZero2(e.TV_P()))
    ctx.ZapisChybu(53, v(e.ETAZ()) + "je plocha těžby předmýtní menší než plocha skupiny.", 3);
}

void check54(CheckContext& ctx) {
  if (!ctx.enabled(54)) return;
  const TEtaz& e = ctx.etaz();
  // Same rule as check 53, with the area of zero again passing.
  if (smaller2(e.PRO_P(), groupArea(ctx)) && !isZero2(e.PRO_P()))
    ctx.ZapisChybu(54, v(e.ETAZ()) + "je plocha prořezávky menší než plocha skupiny.", 3);
}

// ---- shares, urgencies and counts (recorded at the layer) ----------------------------

void check58(CheckContext& ctx) {
  if (!ctx.enabled(58)) return;
  const TEtaz& e = ctx.etaz();
  // As with the afforestation shares, 0 passes, so a layer without species shares is not reported
  // here.
  const std::int32_t sum = e.ZastoupeniDrevin();
  if (sum != 0 && sum != 100) ctx.ZapisChybu(58, v(e.ETAZ()) + "není součet zastoupení dřevin roven 100.", 4);
}

void check62(CheckContext& ctx) {
  if (!ctx.enabled(62)) return;
  const TEtaz& e = ctx.etaz();
  // Read before any test, so an unreadable count stops the check even when no urgency is set.
  const std::int32_t count = TV_POC(e);
  if (!e.TV_NAL().empty() && count == 0)
    ctx.ZapisChybu(62, "Naléhavost těžby výchovné je \"" + e.TV_NAL() + "\" a pocet zásahů je \"0\".", 4);
  // The two findings exclude each other, since one needs a count of 0 and the other a count that
  // is not. The limit 0.005 is half of the second decimal: 0.004 counts as no area. An empty
  // urgency is printed as "".
  if (count != 0 && e.TV_P() < 0.005)
    ctx.ZapisChybu(62, "Naléhavost těžby výchovné je \"" + e.TV_NAL() + "\" a plocha zásahu je 0.", 4);
}

void check63(CheckContext& ctx) {
  if (!ctx.enabled(63)) return;
  const TEtaz& e = ctx.etaz();
  // Runs the same two tests as check 62, over the PRO fields.
  const std::int32_t count = PRO_POC(e);
  if (!e.PRO_NAL().empty() && count == 0)
    ctx.ZapisChybu(63, "Naléhavost prořezávky je \"" + e.PRO_NAL() + "\" a pocet zásahů je \"0\".", 4);
  if (count != 0 && e.PRO_P() < 0.005)
    ctx.ZapisChybu(63, "Naléhavost prořezávky je \"" + e.PRO_NAL() + "\" a plocha zásahu je 0.", 4);
}

void check64(CheckContext& ctx) {
  if (!ctx.enabled(64)) return;
  const TEtaz& e = ctx.etaz();
  // The count is read first, so an unreadable PRO_POC stops the check for a layer of any age.
  if (PRO_POC(e) != 0 && e.VEK() == 0) ctx.ZapisChybu(64, "Prořezávka na holině", 4);
}

void check67(CheckContext& ctx) {
  if (!ctx.enabled(67)) return;
  const TEtaz& e = ctx.etaz();
  const std::int32_t pro = PRO_POC(e);
  const std::int32_t tv = TV_POC(e);
  // The three rules are independent and can add up: with pro 2, tv 2 and both urgencies "2", all
  // three rows are written. With pro 1, tv 1 and PRO_NAL "2", only the last one is. An empty
  // urgency fails like any value other than "1".
  if (pro > 1 && e.PRO_NAL() != "1") ctx.ZapisChybu(67, "Násobná prořezávka musí mít naléhavost 1", 4);
  if (tv > 1 && e.TV_NAL() != "1") ctx.ZapisChybu(67, "Násobná probírka musí mít naléhavost 1", 4);
  if (tv > 0 && pro > 0 && e.PRO_NAL() != "1")
    ctx.ZapisChybu(67, "Navržena proř. i TV. Proř. musí mít naléhavost 1", 4);
}

// ---- species rows ----------------------------------------------------------------------

std::string zkr(const TDrevina& d) { return DR_ZKRCteni(d); }

void check65(CheckContext& ctx) {
  if (!ctx.enabled(65)) return;
  const TDrevina& d = ctx.drevina();
  // Compares whole-row volumes, not volumes per hectare. Taking exactly the full stock passes.
  if (d.DR_TV() > d.DR_ZAS_CEL())
    ctx.ZapisChybu(65,
                   "U \"" + zkr(d) + " je objem TV  \"" + std::to_string(d.DR_TV()) + "\" a zásoba je \"" +
                       std::to_string(d.DR_ZAS_CEL()) + "\".",
                   4);
}

void check66(CheckContext& ctx) {
  if (!ctx.enabled(66)) return;
  const TDrevina& d = ctx.drevina();
  if (d.DR_TO() > d.DR_ZAS_CEL())
    ctx.ZapisChybu(66,
                   "U \"" + zkr(d) + " je objem TO  \"" + std::to_string(d.DR_TO()) + "\" a zásoba je \"" +
                       std::to_string(d.DR_ZAS_CEL()) + "\".",
                   4);
}

void check109(CheckContext& ctx) {
  if (!ctx.enabled(109)) return;
  const TDrevina& d = ctx.drevina();
  if (!d.BON_AvPoradku()) ctx.ZapisChybu(109, "U \"" + zkr(d) + " je chybně bonita  \"", 4);
}

void check110(CheckContext& ctx) {
  if (!ctx.enabled(110)) return;
  const TDrevina& d = ctx.drevina();
  const double k = d.StihlKoef();
  // Both limits themselves are reported: 0.5 and 2.0 fail, 0.51 and 1.99 pass.
  if (k <= 0.5 || k >= 2.0) ctx.ZapisChybu(110, "U \"" + zkr(d) + "\" je podivný štíhlostní koeficient.", 4);
}

void check113(CheckContext& ctx) {
  if (!ctx.enabled(113)) return;
  const TDrevina& d = ctx.drevina();
  const TEtaz& e = ctx.etaz();
  const TPorostniSkupina* owner = ctx.skupinaEtaze();
  // A layer without a group is judged against an area of 0.0, so the pointer must not be used
  // beyond this line.
  const double group = owner ? owner->Plocha() : 0.0;
  const double felled = e.TO_P();
  // The abbreviation is read for a row only: most species rows give none.
  const auto prefix = [&d] { return "U dreviny " + zkr(d); };
  // Areas are compared at three decimals here, finer than the two of the area checks above. There
  // is no return after this finding, so the same row can also get one of the share findings below.
  if (SameRounded(3, felled, group) && d.DR_TO() != d.DR_ZAS_CEL())
    ctx.ZapisChybu(113,
                   prefix() + " jsou kubíky T0=" + std::to_string(d.DR_TO()) + " různé od celé zásoby=" +
                       std::to_string(d.DR_ZAS_CEL()) + " i když je těžená celá plocha skupiny.",
                   4);
  // Must stay ahead of the share: it keeps an area that is zero at three decimals from becoming
  // the divisor.
  if (SameRounded(3, felled, 0.0)) return;
  // Guards the other divisor. A row without stock per hectare has no share and is reported in the
  // last branch only if it has a felled volume.
  if (d.DR_ZAS_HA() > 0) {
    // Felling 180 on 1.5 with 100 per hectare gives 120, which passes. Felling 200 on 2.0 with 125
    // per hectare gives 80, which is reported.
    const double p = PodilTezeneZasoby(d.DR_TO(), felled, d.DR_ZAS_HA());
    // Both limits are allowed: 90 and 125 pass, and since the share is already rounded, 89 and 126
    // are the nearest values reported.
    if (p < 90)
      ctx.ZapisChybu(113, prefix() + " je těžená zásoba po hektaru menší než 90% zasoby po hekteru ve skupině.", 4);
    else if (p > 125)
      ctx.ZapisChybu(113, prefix() + " je těžená zásoba po hektaru větší než 125% zasoby po hektaru ve skupině.", 4);
  } else if (d.DR_TO() > 0) {
    ctx.ZapisChybu(113,
                   prefix() + " jsou kubíky T0=" + std::to_string(d.DR_TO()) +
                       " různé ale zásoba na 1ha =" + std::to_string(d.DR_ZAS_HA()),
                   4);
  }
}

}  // namespace

// The share in percent of the stock per hectare that is felled. The caller must make sure that toP
// and drZasHa are not zero. Dividing by toP first turns the whole expression into double, so no
// integer division drops the fraction.
double PodilTezeneZasoby(std::int32_t drTo, double toP, std::int32_t drZasHa) {
  // Halves to even, as every other rounding of the checks; kept a double, a
  // tiny felled area gives a share beyond any integer.
  return std::nearbyint(drTo / toP / drZasHa * 100.0);
}

void addLayerValueChecks(CheckTable& table) {
  // Each pair is the check number and its routine. A new check needs its pair here, and the number
  // must equal the one the routine passes to enabled() and ZapisChybu(). An entry already stored
  // under a number is replaced.
  for (auto [number, routine] : std::initializer_list<std::pair<int, CheckRoutine>>{
           {42, check42}, {43, check43}, {44, check44},   {45, check45},   {46, check46},   {47, check47},
           {48, check48}, {49, check49}, {50, check50},   {51, check51},   {52, check52},   {53, check53},
           {54, check54}, {58, check58}, {62, check62},   {63, check63},   {64, check64},   {65, check65},
           {66, check66}, {67, check67}, {100, check100}, {109, check109}, {110, check110}, {113, check113},
       })
    table[number] = routine;
}

}  // namespace lhp::checker
