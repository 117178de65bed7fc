// The checks of areas and attributes against the GIS plot table.
#include "checker/gis_area_checks.h"

#include <cmath>
#include <string>

#include "base/assert.h"
#include "base/number_format.h"
#include "checker/built_checks.h"
#include "checker/check_engine.h"
#include "checker/gis_tables.h"
#include "checker/plot_comparisons.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// Compares a plan's areas with the plot rows a GIS table holds for the same compartment, and adds
// tests that need only the plan or its code lists. Control enters through handlers placed in a
// check table. At the compartment the rows are read, and each row finds its elements by key and
// hands them to the comparison functions. Bits stored on the compartment then tell the
// element-level handlers which comparisons are possible, so the compartment must be visited before
// its elements. Findings leave through ctx.ZapisChybu with a depth.
constexpr int kCompartmentDepth = 0;
constexpr int kSubCompartmentDepth = 1;
constexpr int kStandDepth = 2;
constexpr int kGroupDepth = 3;
// Equal to kStandDepth: a finding on a land element is filed under its stand and carries no group
// key, while a stand group's finding goes one level deeper.
constexpr int kLandDepth = 2;

std::string n(std::int32_t v) { return std::to_string(v); }
// The texts show a decimal comma: 1.016 reads "1,016" here, and 2.0052 reads "2,0052" through
// area4.
std::string area3(double v) { return FloatToStrFFixed(v, 6, 3); }
std::string area4(double v) { return FloatToStrFFixed(v, 7, 4); }

// On the compartment KontrolaP0110 is a set of bits. On the elements below it the same-named field
// is a plain mark, with 1 for met, so the two must not be tested alike.
std::int32_t gisBits(const CheckContext& ctx) { return ctx.oddeleni().KontrolaP0110(); }
bool gisRead(const CheckContext& ctx) { return (gisBits(ctx) & kP0110Read) != 0; }

// ---- the pass ------------------------------------------------------------------------

// The cursor's current row.
class CursorRow : public PlotRow {
 public:
  // Keeps a reference and copies nothing, so the table must outlive this object, and what it
  // returns changes whenever the cursor moves.
  explicit CursorRow(engine::Table& t) : t_(t) {}
  bool has(std::string_view column) const override { return t_.hasField(column); }
  // A column the table lacks reads as empty text, so optional columns need no test by the caller.
  // Trimming makes " 1" and "1 " the same key.
  std::string text(std::string_view column) const override {
    return has(column) ? engine::trimBlanks(t_.asString(column)) : std::string();
  }
  // A missing column and a null cell both read as 0.0. A caller that must tell them from a real
  // zero has to ask has() first, and even that does not reveal a null.
  double number(std::string_view column) const override {
    return has(column) && !t_.isNull(column) ? t_.asFloat(column) : 0.0;
  }

 private:
  engine::Table& t_;
};

// Descends from compartment part to stand to element, and stops with one finding at the first key
// the plan does not know. Parts already found keep their mark, so a row with an unknown SKUPINA
// still marks its DILEC and POROST as met.
void passRow(CheckContext& ctx, const PlotRow& row) {
  const std::string dilKey = row.text("DILEC");
  const std::string porKey = row.text("POROST");
  const std::string key = row.text("SKUPINA");
  const std::string plot = ". Číslo plochy v P0110 je " + row.text("CISLO");
  // The depth passed in is that of the parent, since the missing element has no place in the plan:
  // an unknown DILEC is filed under the compartment, an unknown POROST under its DILEC.
  const auto notInPlan = [&](const char* what, const std::string& k, int depth) {
    ctx.ZapisChybu(72, std::string(what) + " \"" + k + "\" je v P0110 ale není v zápisníku" + plot, depth);
  };

  TDilecMN* dilMn = ctx.oddeleni().DilecMN();
  // Lookup takes two steps throughout this function: the key is made the manager's current name,
  // then the accessor returns that element or null. The name must be set before the accessor is
  // called.
  dilMn->SetJmenoAktualnihoPrvku(dilKey);
  TDilec* dil = dilMn->Dilec();
  if (!dil) return notInPlan("Dílec", dilKey, kCompartmentDepth);
  dil->SetKontrolaP0110(1);

  TPorostMN* porMn = dil->PorostMN();
  porMn->SetJmenoAktualnihoPrvku(porKey);
  TPorost* por = porMn->Porost();
  if (!por) return notInPlan("Porost", porKey, kSubCompartmentDepth);
  por->SetKontrolaP0110(1);
  // Runs for each row that reaches the stand, before SKUPINA is looked up, so the stand's
  // attributes are compared even when the group key turns out to be unknown.
  compareStand(ctx, *por, row);

  // One key names a land number or a group label; a number that both use is
  // taken as the land, in this order.
  TJinyPozemekMN* jpMn = por->JinyPozemekMN();
  jpMn->SetJmenoAktualnihoPrvku(key);
  if (TJinyPozemek* jp = jpMn->JinyPozemek()) {
    // No mark is set here, unlike for the stand group. Several land elements may share one number,
    // so the comparison gets the stand as well and only the element chosen for the row becomes
    // met. Unstocked land below is handled the same way.
    compareOtherLand(ctx, *por, *jp, row);
    return;
  }
  TOstatniMN* ostMn = por->OstatniMN();
  ostMn->SetJmenoAktualnihoPrvku(key);
  if (TOstatni* ost = ostMn->Ostatni()) {
    ost->SetKontrolaP0110(1);
    compareOtherArea(ctx, *ost, row);
    return;
  }
  TBezlesiMN* bzlMn = por->BezlesiMN();
  bzlMn->SetJmenoAktualnihoPrvku(key);
  if (TBezlesi* bzl = bzlMn->Bezlesi()) {
    compareUnstocked(ctx, *por, *bzl, row);
    return;
  }
  TPorostniSkupinaMN* pskMn = por->PorostniSkupinaMN();
  pskMn->SetJmenoAktualnihoPrvku(key);
  if (TPorostniSkupina* psk = pskMn->PorostniSkupina()) {
    psk->SetKontrolaP0110(1);
    compareStandGroup(ctx, *psk, row);
    return;
  }
  notInPlan("Skupina", key, kStandDepth);
}

// ---- the element-level checks --------------------------------------------------------

// The element of the walk's level with its texts.
struct AreaElement {
  // Points into the plan and is not owned. Null means that the current level has no area of its
  // own, and callers must then leave without a finding.
  TLesniPlosnyPrvek* element = nullptr;
  int depth = kLandDepth;
};

// Maps the walk's level to the shared area interface, so the checks below read their numbers in
// one way and differ only in their texts. The switch has no default, which lets a compiler warn
// when a new level is not handled.
AreaElement elementOf(const CheckContext& ctx) {
  switch (ctx.level()) {
    case CheckLevel::StandGroup: return {&ctx.porostniSkupina(), kGroupDepth};
    case CheckLevel::Unstocked: return {&ctx.bezlesi(), kLandDepth};
    case CheckLevel::OtherLand: return {&ctx.jinyPozemek(), kLandDepth};
    case CheckLevel::OtherArea: return {&ctx.ostatni(), kLandDepth};
    case CheckLevel::Compartment:
    case CheckLevel::SubCompartment:
    case CheckLevel::Stand:
    case CheckLevel::Category:
    case CheckLevel::Layer:
    case CheckLevel::Species:
    case CheckLevel::Damage:
    case CheckLevel::Afforestation: return {};
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

// Files check 72 for an element that no row has marked. It relies on the pass being finished, so
// check72 calls it only below the compartment and only when the read bit is set.
void notMet(CheckContext& ctx) {
  const AreaElement a = elementOf(ctx);
  if (!a.element || a.element->KontrolaP0110() == 1) return;
  std::string text;
  switch (ctx.level()) {
    case CheckLevel::StandGroup: text = "Skupina není v P0110."; break;
    case CheckLevel::Unstocked:
      text = "Bezlesí " + n(ctx.bezlesi().BZL()) + " katastr " + n(a.element->KU_KOD()) + " sk.parcel " +
             a.element->SKUPPARC() + " není v P0110.";
      break;
    case CheckLevel::OtherLand: text = "Jiný pozemek " + n(ctx.jinyPozemek().JP()) + " není v P0110."; break;
    case CheckLevel::OtherArea: text = " Ostatní " + n(ctx.ostatni().OST()) + " není v P0110."; break;
    case CheckLevel::Compartment:
    case CheckLevel::SubCompartment:
    case CheckLevel::Stand:
    case CheckLevel::Category:
    case CheckLevel::Layer:
    case CheckLevel::Species:
    case CheckLevel::Damage:
    case CheckLevel::Afforestation: return;
  }
  ctx.ZapisChybu(72, text, a.depth);
}

// The compartment's rows of P0110 and the pass over them. A table that
// could not be read gives one row; the elements then stay unmarked and the
// element-level checks against the table are left out.
void readAndPass(CheckContext& ctx) {
  CheckEngine& engine = ctx.engine();
  tHarvoNacti& reader = engine.HarvoNacti();
  TOddeleni& odd = ctx.oddeleni();
  // Cleared before the search, so that a failed read leaves no bits and checks 70, 71 and 72 stay
  // silent for the elements below.
  odd.SetKontrolaP0110(0);
  if (!reader.VyhledejP0110(odd.ODD(), engine.PrvniHledaniP0110)) {
    // The text naming the compartment needs both the no-compartment result and a known candidate
    // table. Other failures get the general text.
    const bool noRows = reader.Vysledek() == kGisNoCompartment && !reader.Kandidat().empty();
    ctx.ZapisChybu(72, noRows ? "Oddělení \"" + n(odd.ODD()) + "\" neni v P0110." : std::string(kP0110NotRead),
                   kCompartmentDepth);
    reader.UvolniP0110();
    return;
  }
  // Lowered only after a successful search. After a failure the next compartment searches with the
  // flag unchanged.
  engine.PrvniHledaniP0110 = false;
  runP0110Pass(ctx, *reader.Q_P0110());
  reader.UvolniP0110();
}

// One check number does two jobs by level: reading at the compartment, judging below it. Checks 70
// and 71 use the bits set by that reading, so they depend on this handler having run first.
void check72(CheckContext& ctx) {
  if (!ctx.enabled(72)) return;
  if (ctx.level() == CheckLevel::Compartment) return readAndPass(ctx);
  if (gisRead(ctx)) notMet(ctx);
}

// Needs the PLOCHA bit as well as the read bit. Without that column the summed GIS area says
// nothing, and comparing it would report elements wrongly.
void check70(CheckContext& ctx) {
  if (!ctx.enabled(70) || !gisRead(ctx) || !(gisBits(ctx) & kP0110HasPlocha)) return;
  const AreaElement a = elementOf(ctx);
  if (!a.element) return;
  const double p0 = a.element->Plocha0();
  const double gis = a.element->PlochaDleP0110();
  // Ten-thousandths; a difference of 51 is still taken as rounding.
  const double diff = std::nearbyint(p0 * 10000) - std::nearbyint(gis * 10000);
  if (std::fabs(diff) <= 51) return;
  const std::string head = "Není chyba, pouze námět k zamyšlení. ";
  std::string text;
  switch (ctx.level()) {
    case CheckLevel::StandGroup:
      text = head + "Načtená plocha P0 skup. " + area4(p0) + " neodpovídá ploše v P0110  " + area4(gis) + ".";
      break;
    case CheckLevel::Unstocked:
      text = head + "U bezlesí " + n(ctx.bezlesi().BZL()) + " načtená plocha " + area4(p0) +
             " neodpovídá ploše v P0110 " + area4(gis) + ".";
      break;
    case CheckLevel::OtherLand:
      text = head + "U jiného pozemku " + n(ctx.jinyPozemek().JP()) + " načtená plocha " + area4(p0) +
             " neodpovídá ploše v P0110 " + area4(gis) + ".";
      break;
    case CheckLevel::OtherArea:
      text = head + "U ostatní " + n(ctx.ostatni().OST()) + " načtená plocha " + area4(p0) +
             " neodpovídá ploše v P0110 " + area4(gis) + ".";
      break;
    case CheckLevel::Compartment:
    case CheckLevel::SubCompartment:
    case CheckLevel::Stand:
    case CheckLevel::Category:
    case CheckLevel::Layer:
    case CheckLevel::Species:
    case CheckLevel::Damage:
    case CheckLevel::Afforestation: return;
  }
  ctx.ZapisChybu(70, text, a.depth);
}

void check71(CheckContext& ctx) {
  if (!ctx.enabled(71) || !gisRead(ctx) || !(gisBits(ctx) & kP0110HasVymera)) return;
  const AreaElement a = elementOf(ctx);
  if (!a.element) return;
  const double v = a.element->Vymera();
  const double gis = a.element->VymeraDleP0110();
  // Compared at two decimals, so 1.001 against 1.004 passes and 1.001 against 1.016 is reported,
  // although the text then prints three decimals.
  if (SameRounded(2, v, gis)) return;
  const std::string parcel = " katastr " + n(a.element->KU_KOD()) + " sk.parcel " + a.element->SKUPPARC();
  std::string text;
  switch (ctx.level()) {
    case CheckLevel::StandGroup:
      text = "Výměra skupiny " + area3(v) + " neodpovídá výměře v P0110  " + area3(gis) + ".";
      break;
    case CheckLevel::Unstocked:
      text = "U bezlesí " + n(ctx.bezlesi().BZL()) + parcel + " výměra " + area3(v) + " neodpovídá výměře v P0110  " +
             area3(gis) + " .";
      break;
    case CheckLevel::OtherLand:
      text = "U jiného pozemku " + n(ctx.jinyPozemek().JP()) + parcel + " výměra " + area3(v) +
             " neodpovídá výměře v P0110  " + area3(gis) + ".";
      break;
    case CheckLevel::OtherArea:
      text = "U ostatní " + n(ctx.ostatni().OST()) + " výměra " + area3(v) + " neodpovídá výměře v P0110 " +
             area3(gis) + ".";
      break;
    case CheckLevel::Compartment:
    case CheckLevel::SubCompartment:
    case CheckLevel::Stand:
    case CheckLevel::Category:
    case CheckLevel::Layer:
    case CheckLevel::Species:
    case CheckLevel::Damage:
    case CheckLevel::Afforestation: return;
  }
  ctx.ZapisChybu(71, text, a.depth);
}

// 68, 69 and 98: the area quality against the official area and P0.
void areaQuality(CheckContext& ctx) {
  // Uses plan values alone and never looks at the P0110 bits, so it works without a GIS table. One
  // handler serves three checks, which is why each is tested for being enabled separately below.
  const AreaElement a = elementOf(ctx);
  if (!a.element) return;
  const TLesniPlosnyPrvek& e = *a.element;
  const double plocha = e.Plocha();
  const double vymera = e.Vymera();
  const std::string kval = n(e.KVAL_P());
  const bool equal = SameRounded(2, vymera, plocha);

  std::string quality;  // " Kvalita plochy" + who + " je "
  std::string areaOf;   // " Plocha" + who + " v LHP "
  switch (ctx.level()) {
    case CheckLevel::StandGroup:
      quality = " Kvalita plochy je ";
      areaOf = " Plocha skupiny v LHP ";
      break;
    case CheckLevel::Unstocked:
      quality = " Kvalita plochy u bezlesí " + n(ctx.bezlesi().BZL()) + " je ";
      areaOf = " Plocha bezlesí " + n(ctx.bezlesi().BZL()) + " v LHP ";
      break;
    case CheckLevel::OtherLand:
      quality = " Kvalita plochy u jiného pozemku " + n(ctx.jinyPozemek().JP()) + " je ";
      areaOf = " Plocha jineho pozemku  " + n(ctx.jinyPozemek().JP()) + " v LHP ";
      break;
    case CheckLevel::OtherArea:
      quality = " Kvalita plochy u ostatní " + n(ctx.ostatni().OST()) + " je ";
      areaOf = " Plocha ostatniho pozemnku  " + n(ctx.ostatni().OST()) + " v LHP ";
      break;
    case CheckLevel::Compartment:
    case CheckLevel::SubCompartment:
    case CheckLevel::Stand:
    case CheckLevel::Category:
    case CheckLevel::Layer:
    case CheckLevel::Species:
    case CheckLevel::Damage:
    case CheckLevel::Afforestation: return;
  }
  // 68 and 69 exclude each other, because they need opposite values of equal as well as different
  // quality ranges.
  if (ctx.enabled(68) && e.KVAL_P() <= 1 && !equal)
    ctx.ZapisChybu(68, quality + kval + " a plocha skupiny se nerovná výměře.", a.depth);
  if (ctx.enabled(69) && e.KVAL_P() >= 2 && equal)
    ctx.ZapisChybu(69, quality + kval + " a plocha skupiny se rovná výměře.", a.depth);
  // Requires the area to differ from both other values. With Vymera 1.00, Plocha 1.10 and P0 1.20
  // it is filed, together with 68 if the quality is 1; with P0 1.10 it is not.
  if (ctx.enabled(98) && !equal && !SameRounded(2, e.Plocha0(), plocha))
    ctx.ZapisChybu(98, areaOf + area3(plocha) + " se nerovná výmeře " + area3(vymera) + " ani ploše " +
                           area3(e.Plocha0()) + ".",
                   a.depth);
}

// 101 and 102: a kind whose code the code list does not know reads "*" + code.
// Whether the land kind's name, as its class publishes it, marks the code
// as missing ("*"). The published name depends on the stored code and the
// lists alone, so its answer is kept by code with what the code-list checks
// learnt of the lists (a name is a scan of its list); a class that
// publishes another name is asked each time.
template <class Land>
bool kindUnnamed(CheckContext& ctx, const Land& land, const char* nameProperty, const char* codeProperty) {
  // Initialised once per Land type, from the first call's nameProperty. Calls for one Land type
  // must therefore keep passing the same property name.
  static const PropInfo* const published = Land::staticClass().find(nameProperty);
  const PropInfo* prop = land.classInfo().find(nameProperty);
  auto read = [&] { return ReadPropInfoAsText(&land, prop); };
  // A different descriptor means the object's own class publishes the name anew, so an answer kept
  // by code might not hold for it and the name is read directly.
  if (prop != published) return read().starts_with('*');
  return NazevDleKodu(ctx, prop, ReadPropByLiteral(land, codeProperty), read).starts_with('*');
}

// Runs once for a stand and loops over its land, so one call can file several findings, each at
// stand depth with the land's number in the text.
void unstockedKinds(CheckContext& ctx) {
  if (!ctx.enabled(101)) return;
  TPorost& stand = ctx.porost();
  const int count = stand.BezlesiMN()->Count();
  for (int i = 0; i < count; ++i) {
    TBezlesi* b = stand.BezlesiPodlePoradi(i);
    if (b && kindUnnamed(ctx, *b, "BZL_DRUH_nazev", "BZL_DRUH"))
      ctx.ZapisChybu(101, "V bezlesí " + n(b->BZL()) + " chybná zkratka.", kStandDepth);
  }
}

void otherLandKinds(CheckContext& ctx) {
  if (!ctx.enabled(102)) return;
  TPorost& stand = ctx.porost();
  const int count = stand.JinyPozemekMN()->Count();
  for (int i = 0; i < count; ++i) {
    TJinyPozemek* j = stand.JinyPozemekPodlePoradi(i);
    if (j && kindUnnamed(ctx, *j, "JP_DRUH_nazev", "JP_DRUH"))
      ctx.ZapisChybu(102, "V jinem pozemku " + n(j->JP()) + " chybná zkratka.", kStandDepth);
  }
}

}  // namespace

void runP0110Pass(CheckContext& ctx, engine::Table& rows) {
  // Overwrites the old bits before the first row is handled. A table with both area columns gives
  // 1 + 2 + 4 = 7, one with PLOCHA alone gives 3.
  ctx.oddeleni().SetKontrolaP0110(kP0110Read | (rows.hasField("PLOCHA") ? kP0110HasPlocha : 0) |
                                   (rows.hasField("VYMERA") ? kP0110HasVymera : 0));
  // One adapter serves the whole loop, because it reads whatever row the cursor stands on.
  const CursorRow row(rows);
  for (rows.first(); !rows.eof(); rows.next()) passRow(ctx, row);
}

void addGisAreaChecks(CheckTable& table) {
  table[72] = check72;
  table[70] = check70;
  table[71] = check71;
  // A single entry stands for 68, 69 and 98, while the other entries are indexed by their own
  // check number.
  table[kAreaQualityGroup] = areaQuality;
  table[101] = unstockedKinds;
  table[102] = otherLandKinds;
}

}  // namespace lhp::checker
