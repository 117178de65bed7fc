// The 1998 loader below a stand group: layers with their interventions, afforestation, species with their fellings, damage.
#include "sources/loader98_rows.h"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_list_tables.h"
#include "forest/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/ovr98.h"

namespace lhp::sources::loader98 {

using engine::Table;

namespace {

// The year the stock was found: two-digit years are of this century below
// 50 and of the last one from 50 to 99 (a stored 0 is the year 2000). A
// blank column says no year was entered and stays 0.
std::int64_t rokZjisteni(std::optional<std::int64_t> stored) {
  if (!stored) return 0;
  std::int64_t y = *stored;
  if (y < 50) y += 2000;
  if (y >= 50 && y <= 99) y += 1900;
  return y;
}

bool maRadky(Table& view) { return view.active() && !view.isEmpty(); }

// ---- the layer -----------------------------------------------------------------------

// One intervention view's values of the layer: from its first row, or the
// empty values when the view is closed or has no rows.
void zasah(RowValues& v, Table& view, const char* area, const char* urgency, const char* third,
           const char* thirdColumn, bool thirdIsText) {
  if (maRadky(view)) {
    view.first();
    v.number(area, Num6(view, "N_Plocha")).text(urgency, Text(view, "N_Nalehavost"));
    if (thirdIsText)
      v.text(third, Text(view, thirdColumn));
    else
      v.integer(third, Int(view, thirdColumn));
  } else {
    v.number(area, 0).text(urgency, std::string());
    if (thirdIsText)
      v.text(third, std::string());
    else
      v.integer(third, 0);
  }
}

void nactiEtaz(Walk& w, TEtaz& e, const std::string& etaz) {
  Table& t = w.form.TB_ETAZ;
  RowValues v;
  v.identity(t, etaz).text("ETAZ", etaz);
  for (const char* c : {"HS", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "VEK", "ZAKM"}) v.integer(c, Int(t, c));
  v.number("ETAZ_PP", Num6(t, "ETAZ_PP")).number("ETAZ_PS", Num6(t, "ETAZ_PS"));
  v.integer("M_Z_ZASOBY", Int(t, "Metoda_zjisteni_zasoby"));
  v.integer("Rok_zjisteni_zasoby", rokZjisteni(IntOrBlank(t, "Rok_zjisteni_zasoby")));
  v.text("MZDs", Text(t, "MZD"));
  for (const char* c : {"HOSP_TV", "TO_ZPUSOB", "EKOL_HOD"}) v.text(c, Text(t, c));
  zasah(v, w.form.TB_Pror, "PRO_P", "PRO_NAL", "PRO_POC", "Pocet_Zasahu", false);
  zasah(v, w.form.TB_NAVRH, "TV_P", "TV_NAL", "TV_POC", "Pocet_Zasahu", false);
  zasah(v, w.form.TB_TEZOB, "TO_P", "TO_NAL", "TO_DUVOD", "Duvod", true);
  v.applyTo(e);
}

// ---- afforestation -------------------------------------------------------------------

void nactiZalesneni(Walk& w, TEtaz& e) {
  Table& t = w.form.TB_ZAL;
  if (!t.active()) return;
  TZalesneniMN* set = e.ZalesneniMN();
  for (t.first(); !t.eof(); t.next()) {
    const std::string druh = Text(t, "N_Zkratka_Dreviny");
    set->SetNovyPrvek(druh);
    TZalesneni* z = set->Zalesneni();
    if (!z) {
      ShowMessage(Oznaceni(e) + druh + " vyskytuje se duplicitní drevina k zalesnění. " + VazbaId(t));
      continue;
    }
    const std::string name = z->Name();
    try {
      const std::string kind = Text(t, "N_Druh_Vykonu");
      RowValues v;
      v.integer("RId", Int(t, "ID")).integer("Vazba", Int(t, "Vazba"));
      v.text("ZAL_DRUH", kind).text("Puvodni_oznaceni", kind);
      v.number("ZAL_P", Num6(t, "N_Plocha")).text("ZAL_DR", Text(t, "N_Zkratka_dreviny"));
      v.integer("ZAL_DR_P", Int(t, "N_Procento")).integer("ZpZadZal", DigitsToInt(Text(t, "ZpZadTV")));
      v.applyTo(*z);
      PodrzJmeno(*z, name);
    } catch (const std::exception&) {
      z->SetZAL_DR(druh);
      ShowMessage("Chyba při načítání zalesnění : " + Oznaceni(*z));
      Zahod(*set, z);
    }
  }
}

// ---- fellings of a species row ----------------------------------------------------------

// The rows of one intervention view of the layer, read on the first species
// row that asks: every species row of the layer then finds its felling row
// without walking the view from its first row again. The view is put on the
// row found, as the form's own search (ExistujeNavrhTV/TO) and the view's
// finder leave it.
class RadkyTezby {
 public:
  explicit RadkyTezby(Table& view) : view_(view) {}

  // The first row of the species (blanks ignored) with the kind.
  bool naPrvni(std::string_view drZkr, std::string_view kind) {
    nacti();
    if (!maDruh_) view_.asString("N_DRUH_VYKONU");  // says what the form's search says
    const std::string species = TrimBlanks(drZkr);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].zkratkaBezMezer == species && rows_[i].druh == kind) return na(i);
    }
    return false;
  }

  // The k-th row (from 1) whose abbreviation equals drZkr in Czech capitals.
  bool naKtem(const std::string& drZkr, int k) {
    if (!view_.hasField("N_Zkratka_Dreviny")) return false;  // the finder finds nothing then
    nacti();
    const std::string wanted = UpperCaseCz(drZkr);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (UpperCaseCz(rows_[i].zkratka) == wanted && --k == 0) return na(i);
    }
    return false;
  }

 private:
  struct Radek {
    std::string zkratka, zkratkaBezMezer, druh;
  };

  void nacti() {
    if (read_) return;
    maDruh_ = view_.hasField("N_DRUH_VYKONU");
    for (view_.first(); !view_.eof(); view_.next()) {
      std::string zkratka = view_.asString("N_ZKRATKA_DREVINY");
      std::string bezMezer = TrimBlanks(zkratka);
      rows_.push_back({std::move(zkratka), std::move(bezMezer),
                       maDruh_ ? TrimBlanks(view_.asString("N_DRUH_VYKONU")) : std::string()});
    }
    read_ = true;
  }

  bool na(std::size_t i) {
    view_.setRecNo(static_cast<std::int64_t>(i) + 1);
    return true;
  }

  Table& view_;
  bool read_ = false;
  bool maDruh_ = false;
  std::vector<Radek> rows_;
};

// The species rows of the layer by abbreviation (the texts equal exactly,
// as the species finder compares them): the identifiers of its rows in
// order, nothing for a row whose identifier cannot be read.
using RadkyDrevin = std::map<std::string, std::vector<std::optional<std::int64_t>>>;

// The position (from 1) of the species row among the layer's rows of the
// same abbreviation: the first of them with its identifier. 0 when none.
int poradiDreviny(const RadkyDrevin& radky, const std::string& drZkr, std::int64_t id) {
  auto it = radky.find(drZkr);
  if (it == radky.end()) return 0;
  for (std::size_t i = 0; i < it->second.size(); ++i) {
    if (it->second[i] == id) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Puts the view on the felling row of this species row: with the
// abbreviation repeated in the layer (sameInLayer rows) the k-th row of the
// view for it goes with the k-th species row, otherwise the first row of
// the right kind.
bool najdiTezbu(Walk& w, RadkyTezby& tezby, const char* viewFinder, const char* kind, const RadkyDrevin& radky,
                const std::string& drZkr, std::int64_t id, int sameInLayer) {
  if (sameInLayer > 1) {
    if (!w.form.Finder("DTZ_DR")) return false;
    const int k = poradiDreviny(radky, drZkr, id);
    if (!w.form.Finder(viewFinder) || k == 0) return false;
    return tezby.naKtem(drZkr, k);
  }
  return tezby.naPrvni(drZkr, kind);
}

// A processed felling (STAV_ZPRAC a number s other than 0) holds volumes
// under bark; they go back over bark, the total less s plus 5.
std::int64_t zpetCelkem(Walk& w, std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpetJehlicnan(static_cast<double>(volume), w.Jehlicnan(drZkr)) - s + 5;
}
std::int64_t zpet(Walk& w, std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpetJehlicnan(static_cast<double>(volume), w.Jehlicnan(drZkr));
}

void bezTV(TDrevina& d) {
  RowValues v;
  v.integer("DR_TV", 0).integer("N_ProcentoTV", 0).integer("N_ObjemHaTV", 0);
  v.text("ZpZadTV", std::string()).text("TV_STAV_ZPRAC", std::string());
  v.applyTo(d);
}

void bezTO(TDrevina& d) {
  RowValues v;
  v.integer("DR_TO", 0).text("ZpZadTO", std::string()).integer("DR_TVYB", 0);
  v.text("TO_STAV_ZPRAC", std::string()).boolean("JedinaProTO_P", false);
  v.applyTo(d);
}

void nactiTV(Walk& w, RadkyTezby& tezby, const RadkyDrevin& radky, TDrevina& d, const std::string& drZkr,
             std::int64_t id, int sameInLayer) {
  Table& view = w.form.TB_NAVRH;
  if (!maRadky(view) || !najdiTezbu(w, tezby, "DTZ_NAVRH", "11", radky, drZkr, id, sameInLayer)) {
    bezTV(d);
    return;
  }
  try {
    const std::string stav = Text(view, "STAV_ZPRAC");
    const int s = DigitsToInt(stav);
    RowValues v;
    v.integer("DR_TV", zpetCelkem(w, Int(view, "N_Objem"), drZkr, s));
    v.integer("N_ProcentoTV", Int(view, "N_Procento"));
    v.integer("N_ObjemHaTV", zpet(w, Int(view, "N_ObjemHa"), drZkr, s));
    v.text("ZpZadTV", Text(view, "ZpZadTV")).text("TV_STAV_ZPRAC", stav);
    v.boolean("JedinaProTV_P", view.asFloat("N_Plocha") > 0.001);
    v.applyTo(d);
  } catch (const std::exception&) {
    ShowMessage("Chyba při načítání těžby výchovné : " + Oznaceni(d));
    bezTV(d);
  }
}

void nactiTO(Walk& w, RadkyTezby& tezby, const RadkyDrevin& radky, TDrevina& d, const std::string& drZkr,
             std::int64_t id, int sameInLayer) {
  Table& view = w.form.TB_TEZOB;
  if (!maRadky(view)) {
    bezTO(d);
    return;
  }
  if (!najdiTezbu(w, tezby, "DTZ_TEZOB", "10", radky, drZkr, id, sameInLayer)) {
    ShowMessage(Oznaceni(d) + " chybí v TO dřevina. Zruš TO a navrhni jej znovu.");
    bezTO(d);
    return;
  }
  try {
    const std::string stav = Text(view, "STAV_ZPRAC");
    RowValues v;
    v.integer("DR_TO", zpetCelkem(w, Int(view, "N_Objem"), drZkr, DigitsToInt(stav)));
    v.text("ZpZadTO", Text(view, "ZpZadTV")).integer("DR_TVYB", 0).text("TO_STAV_ZPRAC", stav);
    v.boolean("JedinaProTO_P", view.asFloat("N_Plocha") > 0.001);
    v.applyTo(d);
  } catch (const std::exception&) {
    ShowMessage("Chyba při načítání těžby obnovní : " + Oznaceni(d));
    bezTO(d);
  }
}

// ---- species rows --------------------------------------------------------------------

// The species row's own values, read whole before any is written. The
// volumes are written as stored (the model converts no bark on them).
RowValues radekDreviny(Walk& w, Table& t, const std::string& drZkr) {
  RowValues v;
  v.identity(t, drZkr).text("DR_ZKR", drZkr);
  for (const char* c : {"ZAST", "TLOUSTKA", "VYSKA", "POCET_KMENU", "PROC_SOUS", "BON_R", "METODA_ZJISTENI_PRIRUSTU",
                        "DR_CBP", "POC_JEHL"})
    v.integer(c, Int(t, c));
  v.integer("BON_A", Int(t, "BON_A"));
  const std::int64_t zasTabHa = Int(t, "ZAS_TAB_HA");
  std::int64_t zasHa = Int(t, "DR_ZAS_HA");
  std::int64_t zasCel = Int(t, "DR_ZAS_CELK");
  RowValues rest;
  for (const char* c : {"VYCETNI_ZAKLADNA", "Vi", "PLOCHA_DREVINY"}) rest.number(c, Num6(t, c));
  for (const char* c : {"GEN_KLAS", "VYB_STR", "DR_KVAL", "ZPZADZAS"}) rest.text(c, Text(t, c));
  rest.text("DR_PUVOD", Text(t, "PUVOD_DR")).text("IMISE", Text(t, "IMISE"));
  const std::string stav = Text(t, "STAV_ZPRAC");
  rest.text("DR_STAV_ZPRAC", stav);
  if (const int s = DigitsToInt(stav); s != 0) {
    zasCel = zpetCelkem(w, zasCel, drZkr, s);
    zasHa = zpet(w, zasHa, drZkr, s);
  }
  v.integer("ZAS_TAB_HA", zasTabHa).integer("DR_ZAS_HA", zasHa).integer("DR_ZAS_CEL", zasCel);
  v.append(std::move(rest));
  return v;
}

// The row's PROC_SOUS, 0 when it cannot be read (the row's own read then says so).
std::int64_t procentoSouse(Table& t) {
  try {
    return Int(t, "PROC_SOUS");
  } catch (const std::exception&) {
    return 0;
  }
}

// Selects the species element for the current row, or nil for a duplicate.
// A species repeated in the layer loads a second time when one of the two
// rows is its own 100 % (PROC_SOUS 100): the earlier row of 100 % gives up
// its key, or this row of 100 % takes the key with "s".
TDrevina* drevinaRadku(TDrevinaMN& set, Table& t, const std::string& drZkr, std::string& name) {
  set.SetNovyPrvek(drZkr);
  if (TDrevina* d = set.Drevina()) {
    name = d->Name();
    return d;
  }
  set.SetJmenoAktualnihoPrvku(drZkr);
  if (TDrevina* existing = set.Drevina(); existing && existing->ReadPropertyAsInteger("PROC_SOUS") == 100) {
    existing->SetName(drZkr + "s DREV");
    set.SetNovyPrvek(drZkr);
    if (TDrevina* d = set.Drevina()) {
      name = d->Name();
      return d;
    }
  }
  // Only when the rule above made no element: a second one would be left
  // empty in the layer.
  if (procentoSouse(t) == 100) {
    set.SetNovyPrvek(drZkr + "s");
    if (TDrevina* d = set.Drevina()) {
      name = d->Name();
      return d;
    }
  }
  return nullptr;
}

void nactiPoskozeni(Walk& w, TDrevina& d) {
  TPoskozeniMN* set = d.PoskozeniMN();
  Table& t = w.form.Tb_Poskoz;
  for (t.first(); !t.eof(); t.next()) {
    const std::int64_t kod = Int(t, "Druh_poskozeni");
    if (kod == 0 && Int(t, "Stupen_poskozeni") == 0) continue;
    const std::string druh = Text(t, "Druh_Poskozeni");
    set->SetNovyPrvek(druh);
    TPoskozeni* p = set->Poskozeni();
    if (!p) {
      ShowMessage(Oznaceni(d) + druh + " vyskytuje se duplicitní označení poškození. " + VazbaId(t));
      continue;
    }
    const std::string name = p->Name();
    try {
      RowValues v;
      v.integer("RId", 0).integer("Vazba", Int(t, "Vazba")).integer("POSKOZ_D", kod);
      v.integer("POSKOZ_R", Int(t, "Stupen_poskozeni")).text("Puvodni_oznaceni", std::to_string(kod));
      v.applyTo(*p);
      PodrzJmeno(*p, name);
    } catch (const std::exception&) {
      ShowMessage("Chyba při načítání poškození : " + Oznaceni(*p));
      Zahod(*set, p);
    }
  }
}

void nactiDreviny(Walk& w, TEtaz& e) {
  TDrevinaMN* set = e.DrevinaMN();
  Table& t = w.form.TB_DR;
  // The layer's species rows by abbreviation, once for all rows: how often
  // each is there (as the species finder counts them) and in which order.
  RadkyDrevin radky;
  for (t.first(); !t.eof(); t.next()) {
    std::optional<std::int64_t> id;
    try {
      id = Int(t, "ID");
    } catch (const std::exception&) {
      // Its own read reports the row.
    }
    radky[Text(t, "DR_ZKR")].push_back(id);
  }
  RadkyTezby tv(w.form.TB_NAVRH), to(w.form.TB_TEZOB);
  for (t.first(); !t.eof(); t.next()) {
    const std::string drZkr = Text(t, "DR_ZKR");
    std::string name;
    TDrevina* d = drevinaRadku(*set, t, drZkr, name);
    if (!d) {
      ShowMessage(Oznaceni(e) + drZkr + " vyskytuje se duplicitní drevina. " + VazbaId(t));
      continue;
    }
    std::int64_t id = 0;
    try {
      id = Int(t, "ID");
      radekDreviny(w, t, drZkr).applyTo(*d);
    } catch (const std::exception&) {
      d->SetDR_ZKR(drZkr);
      ShowMessage("Chyba při načítání dřeviny : " + Oznaceni(*d));
      Zahod(*set, d);
      continue;
    }
    const int same = static_cast<int>(radky[drZkr].size());
    nactiTV(w, tv, radky, *d, drZkr, id, same);
    nactiTO(w, to, radky, *d, drZkr, id, same);
    PodrzJmeno(*d, name);
    nactiPoskozeni(w, *d);
  }
  if (set->Count() > 0) set->SetAktualniPrvek(set->GetElement(0));
}

}  // namespace

void NactiEtaze(Walk& w, TPorostniSkupina& g) {
  TEtazMN* set = g.EtazMN();
  Table& t = w.form.TB_ETAZ;
  for (t.first(); !t.eof(); t.next()) {
    // The intervention views follow the layer row.
    w.form.NastavRozsahyNavrhu();
    const std::string etaz = Text(t, "Etaz");
    set->SetNovyPrvek(etaz);
    TEtaz* e = set->Etaz();
    if (!e) {
      ShowMessage(Oznaceni(g) + etaz + " vyskytuje se duplicitní označení etáže." + VazbaId(t));
      continue;
    }
    const std::string name = e->Name();
    nactiEtaz(w, *e, etaz);
    PodrzJmeno(*e, name);
    nactiZalesneni(w, *e);
    nactiDreviny(w, *e);
  }
}

}  // namespace lhp::sources::loader98
