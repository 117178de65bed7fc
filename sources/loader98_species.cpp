// The 1998 loader below a stand group: layers with their interventions, afforestation, species with their fellings, damage.
#include "sources/loader98_rows.h"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/table.h"
#include "forest/code_list_tables.h"
#include "forest/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/data/sequential_find.h"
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

// The position (from 1) of the species row among the layer's rows of the
// same abbreviation, found with the form's species finder; the species
// table is put back on the row. 0 when the row is not found.
int poradiDreviny(Walk& w, const std::string& drZkr, std::int64_t id) {
  TKSekvenFind* find = w.form.Finder("DTZ_DR");
  Table& t = w.form.TB_DR;
  if (!find) return 0;
  const engine::Bookmark mark = t.bookmark();
  const TFindStyle style = find->FindStyle;
  int k = 0;
  bool found = false;
  find->FindStyle = TFindStyle::FromTop;
  while (find->FindValue(drZkr, true)) {
    ++k;
    if (Int(t, "ID") == id) {
      found = true;
      break;
    }
    find->FindStyle = TFindStyle::FromNext;
  }
  find->FindStyle = style;
  t.gotoBookmark(mark);
  return found ? k : 0;
}

// Puts the view on the felling row of this species row: with the
// abbreviation repeated in the layer (sameInLayer rows) the k-th row of the
// view for it goes with the k-th species row, otherwise the first row of
// the right kind.
bool najdiTezbu(Walk& w, const char* viewFinder, const std::string& drZkr, std::int64_t id, int sameInLayer,
                bool (TOvr98::*existuje)(std::string_view)) {
  if (sameInLayer > 1) {
    const int k = poradiDreviny(w, drZkr, id);
    TKSekvenFind* find = w.form.Finder(viewFinder);
    if (!find || k == 0) return false;
    const TFindStyle style = find->FindStyle;
    bool found = false;
    for (int i = 0; i < k; ++i) {
      find->FindStyle = i == 0 ? TFindStyle::FromTop : TFindStyle::FromNext;
      found = find->FindValue(drZkr, false);
      if (!found) break;
    }
    find->FindStyle = style;
    return found;
  }
  return (w.form.*existuje)(drZkr);
}

// A processed felling (STAV_ZPRAC a number s other than 0) holds volumes
// under bark; they go back over bark, the total less s plus 5.
std::int64_t zpetCelkem(std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpet(static_cast<double>(volume), drZkr) - s + 5;
}
std::int64_t zpet(std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpet(static_cast<double>(volume), drZkr);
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

void nactiTV(Walk& w, TDrevina& d, const std::string& drZkr, std::int64_t id, int sameInLayer) {
  Table& view = w.form.TB_NAVRH;
  if (!maRadky(view) || !najdiTezbu(w, "DTZ_NAVRH", drZkr, id, sameInLayer, &TOvr98::ExistujeNavrhTV)) {
    bezTV(d);
    return;
  }
  try {
    const std::string stav = Text(view, "STAV_ZPRAC");
    const int s = DigitsToInt(stav);
    RowValues v;
    v.integer("DR_TV", zpetCelkem(Int(view, "N_Objem"), drZkr, s));
    v.integer("N_ProcentoTV", Int(view, "N_Procento"));
    v.integer("N_ObjemHaTV", zpet(Int(view, "N_ObjemHa"), drZkr, s));
    v.text("ZpZadTV", Text(view, "ZpZadTV")).text("TV_STAV_ZPRAC", stav);
    v.boolean("JedinaProTV_P", view.asFloat("N_Plocha") > 0.001);
    v.applyTo(d);
  } catch (const std::exception&) {
    ShowMessage("Chyba při načítání těžby výchovné : " + Oznaceni(d));
    bezTV(d);
  }
}

void nactiTO(Walk& w, TDrevina& d, const std::string& drZkr, std::int64_t id, int sameInLayer) {
  Table& view = w.form.TB_TEZOB;
  if (!maRadky(view)) {
    bezTO(d);
    return;
  }
  if (!najdiTezbu(w, "DTZ_TEZOB", drZkr, id, sameInLayer, &TOvr98::ExistujeNavrhTO)) {
    ShowMessage(Oznaceni(d) + " chybí v TO dřevina. Zruš TO a navrhni jej znovu.");
    bezTO(d);
    return;
  }
  try {
    const std::string stav = Text(view, "STAV_ZPRAC");
    RowValues v;
    v.integer("DR_TO", zpetCelkem(Int(view, "N_Objem"), drZkr, DigitsToInt(stav)));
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
RowValues radekDreviny(Table& t, const std::string& drZkr) {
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
    zasCel = zpetCelkem(zasCel, drZkr, s);
    zasHa = zpet(zasHa, drZkr, s);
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
    if (Int(t, "Druh_poskozeni") == 0 && Int(t, "Stupen_poskozeni") == 0) continue;
    const std::string druh = Text(t, "Druh_Poskozeni");
    set->SetNovyPrvek(druh);
    TPoskozeni* p = set->Poskozeni();
    if (!p) {
      ShowMessage(Oznaceni(d) + druh + " vyskytuje se duplicitní označení poškození. " + VazbaId(t));
      continue;
    }
    const std::string name = p->Name();
    try {
      const std::int64_t kod = Int(t, "Druh_poskozeni");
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
  // How often each abbreviation is in the layer, as the species finder
  // counts it (CountValue: the texts equal exactly), once for all rows.
  std::map<std::string, int> sameInLayer;
  for (t.first(); !t.eof(); t.next()) ++sameInLayer[Text(t, "DR_ZKR")];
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
      radekDreviny(t, drZkr).applyTo(*d);
    } catch (const std::exception&) {
      d->SetDR_ZKR(drZkr);
      ShowMessage("Chyba při načítání dřeviny : " + Oznaceni(*d));
      Zahod(*set, d);
      continue;
    }
    const int same = sameInLayer[drZkr];
    nactiTV(w, *d, drZkr, id, same);
    nactiTO(w, *d, drZkr, id, same);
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
