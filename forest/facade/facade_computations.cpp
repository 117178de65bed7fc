// The facade's computing and proposing commands: stocks, thinnings, site
// indexes and afforestation recomputed, the management set and its values
// taken from the management-set definitions, interventions proposed.

#include "forest/facade/presentation_facade.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/management/code_list_container.h"
#include "forest/facade/facade_rules.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_rounding.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/species_stocks.h"
#include "forest/tree/stocking_increments.h"
#include "framework/conditions/condition.h"
#include "framework/core/class_builder.h"
#include "framework/core/questions.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

using C = TLHCPrezCele;

// Quotients by less than this have no value: the commands give 0 instead.
constexpr double kLeastDivisor = 0.001;

template <class E>
std::vector<E*> rowsOf(TLesniMnozina& set) {
  std::vector<E*> rows;
  rows.reserve(static_cast<std::size_t>(set.Count()));
  for (int i = 0; i < set.Count(); ++i) {
    if (auto* e = As<E>(set.GetElement(i))) rows.push_back(e);
  }
  return rows;
}

void makeCurrent(TDrevina& d) { d.OwnerEtaz()->DrevinaMN()->SetAktualniPrvek(&d); }

// makeCurrent of a row of the layer's set `rows`: when the row is held by
// that set alone and the set by the layer first, the layer is the row's
// OwnerEtaz and `rows` its set, so the climb is skipped.
void makeCurrentIn(TDrevina& d, TEtaz& layer, TDrevinaMN& rows) {
  if (d.OwnersCount() == 1 && d.GetOwner(0) == &rows && rows.OwnersCount() > 0 && rows.GetOwner(0) == &layer) {
    rows.SetAktualniPrvek(&d);
    return;
  }
  makeCurrent(d);
}

bool askQuestion(const std::string& caption, const std::string& line1, const std::string& line2, bool yesFocused) {
  Question q;
  q.caption = caption;
  q.line1 = line1;
  q.line2 = line2;
  q.yesFocused = yesFocused;
  return AskQuestion(q).yes;
}

TCiselGremo* gremoOf(const C& f) { return CiselGremoOf(&f.PrezentovanyLHC()); }

// ---- stocks and thinnings ----

// The rows whose `entered` field is entered take their share from the reduced
// areas; the other stock fields are marked computed.
void dopoctiPo(C& f, const char* entered) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return;
  static constexpr const char* kFields[] = {"ZAST", "DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"};
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    if (!ZadanoRucne(d, entered)) continue;
    d->SetZAST(d->ZastoupenizRedukPl());
    for (const char* field : kFields) {
      if (std::string_view(field) != entered) OznacVypocteno(d, field);
    }
  }
}

void DopoctiPoDR_ZAS_CEL(C& f) { dopoctiPo(f, "DR_ZAS_CEL"); }
void DopoctiPoDR_ZAS_HA(C& f) { dopoctiPo(f, "DR_ZAS_HA"); }
void DopoctiPoPOCET_KMENU(C& f) { dopoctiPo(f, "POCET_KMENU"); }
void DopoctiPoVYCETNI_ZAKLADNA(C& f) { dopoctiPo(f, "VYCETNI_ZAKLADNA"); }

void DopoctiTV(C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return;
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) PrepocitejProbirkuDreviny(*d);
}

void DopoctiTVHa_Proc(C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return;
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    if (!ZadanoRucne(d, "DR_TV")) continue;
    d->SetN_ObjemHaTV(l->TV_P() > kLeastDivisor ? RoundHalfEvenInt(d->DR_TV() / l->TV_P()) : 0);
    d->SetN_ProcentoTV(d->DR_ZAS_CEL() > 0 ? RoundHalfEvenInt(100.0 * d->DR_TV() / d->DR_ZAS_CEL()) : 0);
    OznacVypocteno(d, "N_ObjemHaTV");
    OznacVypocteno(d, "N_ProcentoTV");
  }
}

void DopoctiDRTV_Proc(C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  if (!l) return;
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    if (!ZadanoRucne(d, "N_ObjemHaTV")) continue;
    d->SetDR_TV(RoundHalfEvenInt(d->N_ObjemHaTV() * l->TV_P()));
    d->SetN_ProcentoTV(d->DR_ZAS_HA() > 0 ? RoundHalfEvenInt(100.0 * d->N_ObjemHaTV() / d->DR_ZAS_HA()) : 0);
    OznacVypocteno(d, "DR_TV");
    OznacVypocteno(d, "N_ProcentoTV");
  }
}

void vypoctiZasobyRadku(TDrevina& d) {
  PrepocetZasobDreviny(d);
  PrepocetTezbyDreviny(d);
  PrepocitejProbirkuDreviny(d);
}

void VypoctiZasoby(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->DrevinaMN()->Count() == 0) return;
  vypoctiZasobyRadku(*f.AktualniDrevinaVzdyN());
}

void VypoctiVsechnyZasobyvEtazi(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    makeCurrent(*d);
    // A row without colour marks is recomputed from its share, as its
    // cleared method text reads; the test itself leaves the text alone.
    d->WritePropertyAsText("ZPZADZAS", "");
    if (KonfliktBarevRadku(*d)) {
      OzviSeNaKonfliktBarevRadku(*d);
    } else {
      vypoctiZasobyRadku(*d);
    }
  }
}

void VypoctiZastoupeni(C& f) { PrepocetZastoupeni(*f.AktualniEtazVzdy()); }

void VypoctiParcialniPlochy(C& f) { f.AktualniPorostniSkupinaVzdy()->RozdelParcialniPlochy(); }

void VypoctiZakmeneni(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  const std::int32_t computed = l->PocitaneZakmeneniInt();
  if (l->ZAKM() == computed) return;
  if (l->EtazZAS_CELzeZASTaZAKM() == l->Etaz_ZAS_CELK()) return;
  l->SetZAKM(computed);
  l->SetBylEditovan(true);
  if (ZadanoRucne(l, "ZAKM")) {
    BeepAndShowMessage("Zakmenění bylo zadáno ručně, ale neodpovídá vypočítanému, bude změněno.");
    NastavBarvuProperty(l, "ZAKM", clYellow);
  }
  VypoctiParcialniPlochy(f);
}

// ---- site index ----

// The current species row with first-row preference; nil on a layer
// without rows, where nothing is computed and no placeholder row is made.
TDrevina* speciesRowN(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->DrevinaMN()->Count() == 0) return nullptr;
  return f.AktualniDrevinaVzdyN();
}

void vypoctiBonA(TDrevina& d) {
  const std::int32_t computed = d.BON_AVypoctena();
  if (computed == d.BON_A()) return;
  d.SetBylEditovan(true);
  d.SetBON_A(computed);
}

void zeptejSeAVypoctiBonA(TDrevina& d) {
  const std::int32_t computed = d.BON_AVypoctena();
  if (computed == d.BON_A()) return;
  if (!askQuestion("Dotaz",
                   "Mám u dřeviny " + d.ReadPropertyAsText("DR_ZKR") +
                       "znovu vypočítat bonitu, přestože byla zadána ručně?",
                   "", false)) {
    return;
  }
  d.SetBylEditovan(true);
  d.SetBON_A(computed);
  OznacBarvou(&d, "BON_A", clWhite);
}

void VypoctiBonA(C& f) {
  if (TDrevina* d = speciesRowN(f)) vypoctiBonA(*d);
}

void ZeptejSeAVypoctiBonA(C& f) {
  if (TDrevina* d = speciesRowN(f)) zeptejSeAVypoctiBonA(*d);
}

void ZeptejSeAVypoctiVsechnyBonAvEtazi(C& f) {
  if (!speciesRowN(f)) return;
  for (TDrevina* d : rowsOf<TDrevina>(*f.AktualniEtazVzdy()->DrevinaMN())) {
    makeCurrent(*d);
    if (KodZBarvy(BarvaProperty(d, "BON_A")) == 5) {
      zeptejSeAVypoctiBonA(*d);
    } else {
      vypoctiBonA(*d);
    }
  }
}

// ---- afforestation ----

void SpoctiZAL_P(C& f) {
  TEtaz* l = f.AktualniEtazKdyzJe();
  TZalesneni* z = l ? f.AktualniZalesneniKdyzJe() : nullptr;
  if (!z) return;
  const std::int32_t hundredths = RoundHalfEvenInt(z->ZAL_DR_P() * l->ZAL_P_TAX());
  if (RoundHalfEvenInt(z->ZAL_P() * 100) == hundredths) return;
  z->SetZAL_P(hundredths / 100.0);
  z->SetBylEditovan(true);
}

void DopoctiZAL_DR_P(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->ZalesneniMN()->Count() == 0) return;
  TZalesneni* z = f.AktualniZalesneniVzdyN();
  const double area = l->ZAL_P_TAX();
  const std::int32_t share = area > kLeastDivisor ? RoundHalfEvenInt(100.0 * z->ZAL_P() / area) : 0;
  if (share == z->ZAL_DR_P()) return;
  z->SetBylEditovan(true);
  z->SetZAL_DR_P(share);
}

void UpravPlochyZalesneni(C& f) {
  if (TEtaz* l = f.AktualniEtazKdyzJe()) l->DorovnejPlochyZalesneni();
}

void UpravProcentaZalesneni(C& f) {
  if (TEtaz* l = f.AktualniEtazKdyzJe()) l->DorovnejProcentaZalesneni();
}

// ---- management set ----

void VypoctiHospSoub(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  const HospSoubDleRsl r = VypocitejHospSoubDleRsl(f, *l, false);
  if (TCiselGremo* gremo = gremoOf(f); gremo && gremo->SpecPodHSRslMN() && !r.shares.empty()) {
    // The shares stay on the conditions, where the editor shows them.
    const auto conditions = rowsOf<TSpecPodHSRsl>(*gremo->SpecPodHSRslMN());
    for (std::size_t i = 0; i < conditions.size() && i < r.shares.size(); ++i) conditions[i]->ZastoupHS = r.shares[i];
  }
  if (r.computed == r.stored) return;
  l->SetHS(r.computed);
  l->SetBylEditovan(true);
  if (!r.enteredByHand) return;
  const std::string old = std::to_string(r.stored), now = std::to_string(r.computed);
  if (askQuestion("Dotaz na změnu hospodářského souboru.",
                  "Hospodářský soubor " + old + " byl zadán ručně, ale dle DulMar zde má být soubor " + now + ".",
                  "Ma se soubor " + old + " přepsat na " + now + "?", true)) {
    NastavBarvuProperty(l, "HS", clYellow);
  } else {
    l->SetHS(r.stored);
  }
}

// The management-set list's row of the layer's HS: the current row when it
// matches, else the last match; it becomes current.
TCisHs* cisHsOf(C& f, const TEtaz& l) {
  TCiselGremo* gremo = gremoOf(f);
  TCisHsMN* list = gremo ? gremo->CisHsMN() : nullptr;
  if (!list) return nullptr;
  const std::string hs = std::to_string(l.HS());
  auto matches = [&](const TCisHs* row) { return row && std::to_string(row->CISLO_HS) == hs; };
  auto* found = As<TCisHs>(list->AktualniPrvek());
  if (!matches(found)) {
    found = nullptr;
    for (TCisHs* row : rowsOf<TCisHs>(*list)) {
      if (matches(row)) found = row;
    }
  }
  if (found) list->SetAktualniPrvek(found);
  return found;
}

void VypoctiObmytiObnDobu(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  const TCisHs* row = cisHsOf(f, *l);
  l->WritePropertyAsInteger("OBMYTI", row ? row->OBMYTI : 0);
  l->WritePropertyAsInteger("OBN_DOBA", row ? row->OBN_DOBA : 0);
  l->WritePropertyAsInteger("POC_OBNOVY", row ? row->POC_OBNOVY() : 0);
  l->SetBylEditovan(true);
}

void VypoctiHOSP_ZP(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  const TCisHs* row = cisHsOf(f, *l);
  f.AktualniPorostniSkupinaVzdy()->WritePropertyAsInteger("HOSP_ZP", row ? row->HOSP_ZP : 1);
}

// ---- proposals ----

void NavrhniPror(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  l->SetPRO_P(l->ETAZ_PS());
  l->WritePropertyAsText("PRO_NAL", "1");
  l->WritePropertyAsInteger("PRO_POC", 1);
  l->SetBylEditovan(true);
  for (const char* p : {"PRO_P", "PRO_POC", "PRO_NAL"}) OznacVypocteno(l, p);
}

// The thinning area, urgency and count of a proposal, marked computed.
void proposeThinning(TEtaz& l, const char* urgency) {
  l.SetTV_P(l.ETAZ_PS());
  l.WritePropertyAsText("TV_NAL", urgency);
  l.WritePropertyAsInteger("TV_POC", 1);
  for (const char* p : {"TV_P_TAX", "TV_POC", "TV_NAL"}) OznacVypocteno(&l, p);
  l.SetBylEditovan(true);
}

void setThinningOfRow(TEtaz& l, TDrevina& d, std::int32_t percent) {
  d.SetN_ProcentoTV(percent);
  d.SetDR_TV(RoundHalfEvenInt(percent * d.DR_ZAS_CEL() / 100.0));
  d.SetN_ObjemHaTV(RoundHalfEvenInt(percent * d.DR_ZAS_HA() / 100.0));
  if (l.Vlastnosti()) {
    for (const char* p : {"N_ProcentoTV", "DR_TV", "N_ObjemHaTV"}) OznacVypocteno(&d, p);
  }
}

bool thinningRowApplies(C& f, const TProbirkaRsl& q) {
  const std::string bare = RemoveSpaces(q.Podminka);
  if (bare.empty() || UpperCaseAscii(bare) == "VZDY") return true;
  return FacadeConditions::Holds(q.Podminka, f);
}

void NavrhniTV(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  proposeThinning(*l, "1");
  TDrevinaMN* set = l->DrevinaMN();
  TElement* remembered = set->AktualniPrvek();
  TCiselGremo* gremo = gremoOf(f);
  const std::vector<TProbirkaRsl*> rules =
      gremo && gremo->ProbirkaRslMN() ? rowsOf<TProbirkaRsl>(*gremo->ProbirkaRslMN()) : std::vector<TProbirkaRsl*>();
  for (TDrevina* d : rowsOf<TDrevina>(*set)) {
    makeCurrent(*d);
    d->SetBylEditovan(true);
    const std::string zkr = d->ReadPropertyAsText("DR_ZKR");
    for (const TProbirkaRsl* q : rules) {
      if (q->ObsahujeDrevinu(zkr) && thinningRowApplies(f, *q)) {
        setThinningOfRow(*l, *d, ProcentoProbirkyDleVeku(*q, l->VEK()));
      }
    }
  }
  set->SetAktualniPrvek(remembered);
}

void NavrhniTVDleVyhl(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  proposeThinning(*l, l->VEK() <= 40 ? "1" : "0");
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    d->SetBylEditovan(true);
    setThinningOfRow(*l, *d, d->SpocteneN_ProcentoTV());
  }
}

void NavrhniTO(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  l->WritePropertyAsText("TO_NAL", "0");
  const std::int32_t percent = l->PROC_HS();
  l->SetTO_P(percent <= 0 ? l->ETAZ_PS() : RoundHalfEvenInt(percent * l->ETAZ_PS()) / 100.0);
  l->WritePropertyAsText("TO_DUVOD", "0");
  l->SetTO_ZPUSOB("2");
  for (const char* p : {"TO_P_TAX", "TO_ZPUSOB", "TO_NAL"}) OznacVypocteno(l, p);
  l->SetBylEditovan(true);
  const double groupArea = l->PlochaSkupiny();
  for (TDrevina* d : rowsOf<TDrevina>(*l->DrevinaMN())) {
    d->SetBylEditovan(true);
    d->SetDR_TO(groupArea > kLeastDivisor ? RoundHalfEvenInt(d->DR_ZAS_CEL() * l->TO_P() / groupArea) : 0);
  }
}

void NavrhniZalesneni(C& f) {
  TEtaz* l = f.AktualniEtazVzdy();
  if (l->ZAL_P_TAX() >= kLeastDivisor) return;
  PridejZalesneniNaPozici(f);
  l->SetBylEditovan(true);
  TZalesneniMN* set = l->ZalesneniMN();
  if (set->Count() > 0) set->SetAktualniPrvek(set->GetElement(0));
  if (l->TO_P() > kLeastDivisor) {
    l->SetZAL_DRUHPravidlo("3");
    l->SetZAL_P_TAX(l->TO_P());
  }
  if (l->VEK() == 0) {
    l->SetZAL_DRUHPravidlo("1");
    l->SetZAL_P_TAX(f.AktualniPorostniSkupinaVzdy()->PSK_P());
  }
}

void NavrhniZasahDleRSL(C& f) {
  const std::string code = f.AktualniEtazVzdy()->zasahDleRSL();
  if (code == "p1") {
    NavrhniPror(f);
  } else if (code == "v10") {
    NavrhniTV(f);
  } else if (!code.empty() && code[0] == 't') {
    NavrhniTO(f);
  }
}

struct CommandRow {
  const char* name;
  void (*run)(C&);
};

constexpr CommandRow kCommands[] = {
    {"DopoctiPoDR_ZAS_CEL", &DopoctiPoDR_ZAS_CEL},
    {"DopoctiPoDR_ZAS_HA", &DopoctiPoDR_ZAS_HA},
    {"DopoctiPoPOCET_KMENU", &DopoctiPoPOCET_KMENU},
    {"DopoctiPoVYCETNI_ZAKLADNA", &DopoctiPoVYCETNI_ZAKLADNA},
    {"DopoctiTV", &DopoctiTV},
    {"DopoctiTVHa_Proc", &DopoctiTVHa_Proc},
    {"DopoctiDRTV_Proc", &DopoctiDRTV_Proc},
    {"VypoctiZasoby", &VypoctiZasoby},
    {"VypoctiVsechnyZasobyvEtazi", &VypoctiVsechnyZasobyvEtazi},
    {"VypoctiZastoupeni", &VypoctiZastoupeni},
    {"VypoctiParcialniPlochy", &VypoctiParcialniPlochy},
    {"VypoctiZakmeneni", &VypoctiZakmeneni},
    {"VypoctiBonA", &VypoctiBonA},
    {"ZeptejSeAVypoctiBonA", &ZeptejSeAVypoctiBonA},
    {"ZeptejSeAVypoctiVsechnyBonAvEtazi", &ZeptejSeAVypoctiVsechnyBonAvEtazi},
    {"SpoctiZAL_P", &SpoctiZAL_P},
    {"DopoctiZAL_DR_P", &DopoctiZAL_DR_P},
    {"UpravPlochyZalesneni", &UpravPlochyZalesneni},
    {"UpravProcentaZalesneni", &UpravProcentaZalesneni},
    {"VypoctiHospSoub", &VypoctiHospSoub},
    {"VypoctiObmytiObnDobu", &VypoctiObmytiObnDobu},
    {"VypoctiHOSP_ZP", &VypoctiHOSP_ZP},
    {"NavrhniPror", &NavrhniPror},
    {"NavrhniTV", &NavrhniTV},
    {"NavrhniTVDleVyhl", &NavrhniTVDleVyhl},
    {"NavrhniTO", &NavrhniTO},
    {"NavrhniZalesneni", &NavrhniZalesneni},
    {"NavrhniZasahDleRSL", &NavrhniZasahDleRSL},
};

// Restores a layer's HS when the computation is done.
class KeepHS {
 public:
  explicit KeepHS(TEtaz& l) : l_(l), hs_(l.HS()) {}
  ~KeepHS() { l_.SetHS(hs_); }
  KeepHS(const KeepHS&) = delete;
  KeepHS& operator=(const KeepHS&) = delete;

 private:
  TEtaz& l_;
  std::int32_t hs_;
};

// Keeps the current species row of a layer and the current damage row of
// each of its rows, which the rules move while they evaluate conditions.
class KeepCurrentRows {
 public:
  explicit KeepCurrentRows(TEtaz& layer) : set_(layer.DrevinaMN()), current_(set_->AktualniPrvek()) {
    const int count = set_->Count();
    damage_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (auto* d = As<TDrevina>(set_->GetElement(i))) {
        TPoskozeniMN* rows = d->PoskozeniMN();
        damage_.push_back({rows, rows->AktualniPrvek()});
      }
    }
  }
  // The damage sets are the ones found above: evaluating the rules adds or
  // replaces no set.
  ~KeepCurrentRows() {
    for (const auto& [rows, p] : damage_) rows->SetAktualniPrvek(p);
    set_->SetAktualniPrvek(current_);
  }
  KeepCurrentRows(const KeepCurrentRows&) = delete;
  KeepCurrentRows& operator=(const KeepCurrentRows&) = delete;

 private:
  TDrevinaMN* set_;
  TElement* current_;
  std::vector<std::pair<TPoskozeniMN*, TElement*>> damage_;
};

}  // namespace

HospSoubDleRsl VypocitejHospSoubDleRsl(TLHCPrezCele& f, TEtaz& layer, bool collectExplanation,
                                       bool keepCurrentRows) {
  TCiselGremo* gremo = gremoOf(f);
  const std::vector<TSpecPodHSRsl*> conditions = gremo && gremo->SpecPodHSRslMN()
                                                     ? rowsOf<TSpecPodHSRsl>(*gremo->SpecPodHSRslMN())
                                                     : std::vector<TSpecPodHSRsl*>();
  // A condition that reads no row answers alike for every row: evaluated
  // once, at its first use. When no condition reads the rows, their current
  // rows need not move, and a caller keeping them sees them never moved.
  struct Rule {
    TCondition* tree = nullptr;
    bool found = false;    // the tree is looked up at the rule's first use
    bool perRow = true;    // the condition reads the rows
    signed char once = -1;  // the answer of one that does not, once evaluated
  };
  std::vector<Rule> rules(conditions.size());
  const bool plainFacade = &f.classInfo() == &TLHCPrezCele::staticClass();
  bool anyPerRow = false;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    rules[i].perRow = !plainFacade || !FacadeConditions::SameForEveryRow(conditions[i]->PodminHS);
    anyPerRow = anyPerRow || rules[i].perRow;
  }
  const bool moveRows = anyPerRow || !keepCurrentRows;
  std::optional<KeepCurrentRows> keepRows;
  if (keepCurrentRows && moveRows) keepRows.emplace(layer);

  HospSoubDleRsl r;
  r.hasLayer = true;
  r.stored = layer.HS();
  r.enteredByHand = ZadanoRucne(&layer, "HS");

  std::int32_t tables = 0;
  if (collectExplanation) {
    static constexpr const char* kMarker = "ZAPIS CHYBU";
    const std::string before = layer.ChybaHSDleRsl();
    layer.WritePropertyAsText("ChybaHSDleRsl", kMarker);
    tables = layer.HSdleDULMar();
    if (layer.ChybaHSDleRsl().find(kMarker) == std::string::npos) r.explanation = layer.ChybaHSDleRsl();
    layer.WritePropertyAsText("ChybaHSDleRsl", before);
  } else {
    tables = layer.HSdleDULMar();
  }

  // The conditions read the facade, and so the layer's HS as the rules have
  // it so far: the layer carries it while they run and gets its own back.
  KeepHS keep(layer);
  layer.SetHS(tables);
  TDrevinaMN& speciesSet = *layer.DrevinaMN();
  const std::vector<TDrevina*> rows = rowsOf<TDrevina>(speciesSet);
  if (rows.empty()) {
    for (const TSpecPodHSRsl* c : conditions) {
      if (FacadeConditions::Holds(c->PodminHS, f)) layer.SetHS(DigitsToInt(c->UrciHS));
    }
    r.computed = layer.HS();
    return r;
  }

  r.shares.assign(conditions.size(), 0);
  // Holds, each text's tree found at its first use and kept for the rows
  // after it: the rows of a layer evaluate every condition.
  auto holds = [&](std::size_t i) {
    Rule& rule = rules[i];
    if (!rule.perRow && rule.once >= 0) return rule.once == 1;
    if (!rule.found) {
      rule.tree = FacadeConditions::Find(conditions[i]->PodminHS);
      rule.found = true;
    }
    const bool answer = EvaluateCondition(&f, rule.tree);
    if (!rule.perRow) rule.once = answer ? 1 : 0;
    return answer;
  };
  auto addShare = [&](const TDrevina& d) {
    bool matched = false;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
      if (holds(i)) {
        r.shares[i] += d.ZAST();
        matched = true;
      }
    }
    return matched;
  };
  for (TDrevina* d : rows) {
    if (!moveRows) {
      // Every damage row answers as the species row does, and a row counts once.
      addShare(*d);
      continue;
    }
    makeCurrentIn(*d, layer, speciesSet);
    TPoskozeniMN* damage = d->PoskozeniMN();
    if (damage->Count() == 0) {
      addShare(*d);
      continue;
    }
    // A row counts once: its first damage row that matches ends it.
    for (TPoskozeni* p : rowsOf<TPoskozeni>(*damage)) {
      damage->SetAktualniPrvek(p);
      if (addShare(*d)) break;
    }
  }
  bool qualified = false;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    if (DigitsToInt(conditions[i]->MinZastoupHS) < r.shares[i]) {
      layer.SetHS(DigitsToInt(conditions[i]->UrciHS));
      qualified = true;
    }
  }
  if (!qualified && !conditions.empty()) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < conditions.size(); ++i) {
      if (r.shares[i] > r.shares[best]) best = i;
    }
    if (r.shares[best] >= 50) layer.SetHS(DigitsToInt(conditions[best]->UrciHS));
  }
  r.computed = layer.HS();
  return r;
}

void PublishFacadeComputations(ClassBuilder<TLHCPrezCele>& b) {
  for (const CommandRow& row : kCommands) {
    b.computed<bool>(row.name, nullptr, [run = row.run](C& f, bool) { run(f); }).neverStored();
  }
}

}  // namespace lhp
