// The presentation facade's unit values, position and option items and
// management-record values.
#include "forest/facade/presentation_facade.h"

#include <algorithm>
#include <string>

#include "forest/base/forest_lists.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

using F = TLHCPrezCele;
using L = FacadeLevelKind;

// Read from the presented unit's property of the same name.
const char* const kUnitValues[] = {
    "LHC_KOD",    "LHC_KOD_ID",  "LHC_NAZ",     "LHP_OD",       "LHO_OD",        "LHP_DO",    "LHO_DO",
    "URZA_KOD",   "PUVOD_DAT",   "ETAT_TO",     "ETAT_TV",      "ETAT",          "ETAT_TO_XML",
    "ETAT_TV_XML", "LHP_Z_OD",   "LHO_Z_OD",    "LHP_Z_DO",     "LHO_Z_DO",      "LHP_TAX",   "LHO_TAX",
    "LHP_Z_TAX",  "LHO_Z_TAX",   "LHP_LIC",     "LHO_LIC",      "LHP_Z_LIC",     "LHO_Z_LIC", "MVYCH_DO40",
    "VYCH_DO40",  "MVYCH_DO40_XML", "VYCH_DO40_XML", "TEZ_PROC", "NOR_PAS",      "LHC_PN_PRO", "LHC_IND",
    "LHC_IND_TV", "LHC_IND_TO",  "LHC_MAX"};

// (facade name, record property) of the current management record of the current layer.
const std::pair<const char*, const char*> kRecordValues[] = {
    {"CisloDokladu", "CisloDokladu"}, {"DruhUkonu", "DruhUkonu"},   {"DruhPohybu", "DruhPohybu"},
    {"Vykon", "Vykon"},               {"PodVykon", "PodVykon"},     {"Rok_EV", "Rok"},
    {"Mesic_EV", "Mesic"},            {"Drevina_EV", "Drevina"},    {"Plocha_EV", "Plocha"},
    {"Mnozstvi_EV", "Mnozstvi"},      {"Poznamka_EV", "Poznamka"},  {"PrirustekHoliny", "PrirustekHoliny"},
    {"Kod_EV", "Kod"},                {"NazevCinnosti", "NazevCinnosti"}, {"Srafa_EV", "Srafa"}};

// The species set of the current layer, without creating anything.
TDrevinaMN* speciesOfLayer(const F& f) {
  // Without a current layer the answer is null, so the callers below test the pointer before they
  // touch the set.
  TEtaz* e = f.AktualniEtazKdyzJe();
  return e ? e->DrevinaMN() : nullptr;
}

// The member pointer picks which option to write, so one helper serves every switch below. The
// target is the object behind FacadeProcessSettings, not the facade, which is why the setters
// ignore their facade argument.
void setFlag(std::int32_t FacadeSettings::*flag, std::int32_t value) {
  FacadeProcessSettings().*flag = value;
}

}  // namespace

void PublishFacadeUnitValues(ClassBuilder<TLHCPrezCele>& b) {
  BeginFacadeFamily(b, "unit values");
  // The array order is the publishing order. A name that TLHC does not publish as readable trips
  // the assertion in FindFacadeTarget while the class is being built, not at the first read.
  for (const char* name : kUnitValues) PublishFacadeValue(b, name, L::Unit, *FindFacadeTarget(L::Unit, name), "");
  // A unit without a list answers the text "nil", not an empty string, so a reader has to compare
  // with that word.
  b.computed<std::string>(
      "ZkrUznDr", [](const F& f) { return f.UznaneDreviny() ? SeznamRuznychHodnot(f.UznaneDreviny()) : "nil"; },
      nullptr);

  BeginFacadeFamily(b, "position and options");
  // Write-only: the write itself is the command and the value is ignored, so writing false moves
  // the position just as true does.
  b.computed<bool>("NastavNaPrvniDrevinu", nullptr, [](F& f, bool) {
    TDrevinaMN* s = speciesOfLayer(f);
    // No layer, no set or an empty set leaves the position alone; GetElement(0) needs at least one
    // row.
    if (s && s->Count() > 0) s->SetAktualniPrvek(s->GetElement(0));
  });
  b.computed<bool>("NastavNaDalsiDrevinu", nullptr, [](F& f, bool) {
    TDrevinaMN* s = speciesOfLayer(f);
    if (s && s->Count() > 0) s->AktualniNaDalsi();
  });
  // Answers 1 when the current species is the last row. With 3 rows and the current one at index
  // 2, 2 + 1 equals 3 and gives 1; at index 1 it gives 0.
  b.computed<std::int32_t>(
      "PosledniDrevina",
      [](const F& f) -> std::int32_t {
        const TDrevinaMN* s = speciesOfLayer(f);
        if (!s) return 0;
        const TElement* current = s->AktualniPrvek();
        const int position = current ? s->IndexOf(current) : 0;
        // A missing current row, or one IndexOf reports as negative, counts as index 0. A single
        // row then answers 1, and an empty set answers 0 because 0 is not 0 + 1.
        return s->Count() == std::max(position, 0) + 1 ? 1 : 0;
      },
      nullptr);
  b.computed<bool>("NastavProvadetExitDreviny", nullptr,
                   [](F&, bool) { setFlag(&FacadeSettings::ProvadetDrevinaExit, 1); });
  b.computed<bool>("NastavNeProvadetExitDreviny", nullptr,
                   [](F&, bool) { setFlag(&FacadeSettings::ProvadetDrevinaExit, 0); });
  b.computed<bool>("NastavZobrazovatPoskozeni", nullptr,
                   [](F&, bool) { setFlag(&FacadeSettings::ZobrazovatPoskozeni, 1); });
  b.computed<bool>("NastavNeZobrazovatPoskozeni", nullptr,
                   [](F&, bool) { setFlag(&FacadeSettings::ZobrazovatPoskozeni, 0); });
  b.computed<bool>("NastavNabizetZast100", nullptr, [](F&, bool) { setFlag(&FacadeSettings::NabizetZast100, 1); });
  b.computed<bool>("ObnovObrazovku", nullptr, [](F&, bool) {});
  b.computed<std::string>(
      "OddDilPorPskEtMinus",
      [](const F& f) {
        // The key that names a layer's management records: the stored group
        // and layer designations carry the blanks of their normalisation.
        const TOddeleni* o = f.AktualniOddeleniKdyzJe();
        // The number is filled with dashes to four characters: 12 becomes "--12", and no current
        // compartment gives "---0".
        std::string key = PadLeft(std::to_string(o ? o->ODD() : 0), 4, '-');
        const TDilec* d = f.AktualniDilecKdyzJe();
        const TPorost* p = f.AktualniPorostKdyzJe();
        const TPorostniSkupina* g = f.AktualniPorostniSkupinaKdyzJe();
        const TEtaz* e = f.AktualniEtazKdyzJe();
        // A level without a current element adds nothing. Compartment 12 with "A", "b", " 1" and "
        // 2" gives "--12Ab12"; only the last two parts lose their blanks.
        return key + (d ? d->DIL() : "") + (p ? p->POR() : "") + (g ? RemoveSpaces(g->PSK()) : "") +
               (e ? RemoveSpaces(e->ETAZ()) : "");
      },
      nullptr);
  b.readOnly("ProvadetDrevinaExit", &F::ProvadetDrevinaExit).neverStored();
  b.readOnly("ZobrazovatPoskozeni", &F::ZobrazovatPoskozeni).neverStored();

  BeginFacadeFamily(b, "management records");
  // The facade name may differ from the record's own: Rok_EV reads Rok. The second name of the
  // pair is therefore the one looked up, in the record class.
  for (const auto& [name, target] : kRecordValues)
    PublishFacadeValue(b, name, L::Record, *FindFacadeTarget(L::Record, target), "");
}

}  // namespace lhp
