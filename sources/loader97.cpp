// The 1997 loader: the code lists, the unit header and the walk of one compartment with everything below it.
#include "sources/loader97.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/loader98_rows.h"
#include "sources/ovr97.h"

namespace lhp::sources {

using engine::Table;
using loader98::Oznaceni;
using loader98::PodrzJmeno;
using loader98::RowValues;
using loader98::Zahod;

// ---- code lists -------------------------------------------------------------------

namespace {

struct HandedTable {
  CodeList list;
  Table TOvr::*table;
};

constexpr HandedTable kHandedTables[] = {
    {CodeList::Tb_HS, &TOvr::TB_HS},
    {CodeList::Tb_LT, &TOvr::Tb_LT},
    {CodeList::Tb_SLT, &TOvr::Tb_SLT},
    {CodeList::Tb_Ktg, &TOvr::Tb_kategorie},
    {CodeList::Tb_PorKtg1, &TOvr::TB_porKTG},
    {CodeList::tb_nal, &TOvr::Tb_Nal},
    {CodeList::tb_tvar, &TOvr::Tb_tvar},
    {CodeList::tb_HZ, &TOvr::TB_HZ},
    {CodeList::tb_ZJZ, &TOvr::TB_ZJZ},
    {CodeList::tb_ZVL_Stat, &TOvr::Tb_Zvl_Stat},
    {CodeList::tb_Druh_vla, &TOvr::Tb_DRUH_VLA},
    {CodeList::Tb_PaOh, &TOvr::Tb_paoh},
    {CodeList::tb_LeOb98, &TOvr::Tb_leob},
    {CodeList::tb_LeOb99, &TOvr::Tb_leob},
    {CodeList::tb_sdr_por, &TOvr::Tb_sdr_por},
    {CodeList::tb_Druh_poz, &TOvr::Tb_druh_poz},
    {CodeList::tb_Pot_vla, &TOvr::Tb_pot_vla},
    {CodeList::tb_TeTy1, &TOvr::Tb_tety},
    {CodeList::tb_LDU, &TOvr::TB_LDU},
    {CodeList::tb_Kval_P, &TOvr::Tb_kval_p},
    {CodeList::tb_Duv_tezb, &TOvr::Tb_duv_tezb},
    {CodeList::tb_Druh_Zal, &TOvr::Tb_druh_zal},
    {CodeList::tb_Dan, &TOvr::Tb_dan},
    {CodeList::tb_Majetky, &TOvr::TB_Majetky},
    {CodeList::tb_Katastry, &TOvr::Tb_katastry},
    {CodeList::tb_OLH, &TOvr::TB_OLH},
    {CodeList::tb_genKl, &TOvr::TB_GenKL},
    {CodeList::tb_imise98, &TOvr::tb_imise},
    {CodeList::tb_imise99, &TOvr::tb_imise},
    {CodeList::Tb_puvod, &TOvr::Tb_Puvod},
    {CodeList::tb_posk, &TOvr::TB_POSK},
    {CodeList::tb_DrevCis, &TOvr::Tb_DrevCis},
    {CodeList::Tb_OrgUr1, &TOvr::TB_OrgUr1},
    {CodeList::Tb_OrgUr2, &TOvr::TB_OrgUr2},
    {CodeList::TB_Mel_Drev, &TOvr::TB_MEL_DREV},
    {CodeList::TB_Cis_Bezl, &TOvr::Tb_CIS_BEZL},
    {CodeList::TB_Cis_Jine, &TOvr::TB_Cis_Jine},
    {CodeList::TB_Zp_TEZBY, &TOvr::Tb_ZP_TEZBY},
};

}  // namespace

void NactiCiselniky_db(tciselnik& ciselnik, TOvr& form) {
  for (const HandedTable& h : kHandedTables) ciselnik.SetTable(h.list, &(form.*h.table));
}

// ---- the column-to-property map ---------------------------------------------------------

namespace {

enum class Prevod { Int, Num, Text, Cislice };

// The parts of the walk that copy columns into properties.
enum class Cast {
  Porost,        // a stand row (POROST.DB), after its key
  Skupina,       // a stand-group row (PS.DB), after its key
  Etaz,          // a layer row (ETAZ.DB), after its key
  Prorezavka,    // the layer's values of its first row of kind 12
  Vychovna,      // ... of kind 11 (tending felling)
  Obnovni,       // ... of kind 10 (regeneration felling)
  Zalesneni,     // an afforestation row (kinds 0 to 7)
  Drevina,       // a species row (DREVINA.DB), after its key
  DrevinaTV,     // a species' own tending-felling row
  DrevinaTO,     // a species' own regeneration-felling row
};

struct Prenos {
  Cast cast;
  const char* column;
  const char* property;
  Prevod prevod;
};

// Every column that goes into a property as it is (floating-point values
// unrounded); values made of more than one column or of other rows are
// made in the walk.
constexpr Prenos kPrenosy97[] = {
    {Cast::Porost, "MAJ_KOD", "MAJ_KOD", Prevod::Int},
    {Cast::Porost, "MAJ_DRUH", "MAJ_DRUH", Prevod::Int},
    {Cast::Porost, "PAS_OHR", "PAS_OHR", Prevod::Text},
    {Cast::Porost, "LES_OBL", "LES_OBL", Prevod::Text},
    {Cast::Porost, "KAT_SPEC", "KAT_SPEC", Prevod::Int},
    {Cast::Skupina, "LES_URAD", "LLES_URAD", Prevod::Int},
    {Cast::Skupina, "KU_KOD", "KU_KOD", Prevod::Int},
    {Cast::Skupina, "LT", "LT", Prevod::Text},
    {Cast::Skupina, "SLT", "SLT", Prevod::Text},
    {Cast::Skupina, "HOSP_TVAR", "HOSP_TVAR", Prevod::Text},
    {Cast::Skupina, "Terenni_skupina", "Terenni_skupina", Prevod::Text},
    {Cast::Skupina, "TER_TYP", "TER_TYP", Prevod::Text},
    {Cast::Skupina, "PRIB_VZD", "PRIB_VZD", Prevod::Int},
    {Cast::Skupina, "Uzivatel", "Uzivatel", Prevod::Int},
    {Cast::Skupina, "HOSP_ZP", "HOSP_ZP", Prevod::Int},
    {Cast::Skupina, "KVAL_P", "KVAL_P", Prevod::Int},
    {Cast::Skupina, "POT_VLAST", "POT_VLAST", Prevod::Int},
    {Cast::Skupina, "PSK_P", "PSK_P", Prevod::Num},
    {Cast::Skupina, "PSK_P0", "PSK_P0", Prevod::Num},
    {Cast::Skupina, "PSK_V", "PSK_V", Prevod::Num},
    {Cast::Skupina, "SKUPPARC", "SKUPPARC", Prevod::Text},
    {Cast::Skupina, "DAN", "DAN", Prevod::Text},
    {Cast::Etaz, "HS", "HS", Prevod::Int},
    {Cast::Etaz, "OBMYTI", "OBMYTI", Prevod::Int},
    {Cast::Etaz, "OBN_DOBA", "OBN_DOBA", Prevod::Int},
    {Cast::Etaz, "POC_OBNOVY", "POC_OBNOVY", Prevod::Int},
    {Cast::Etaz, "VEK", "VEK", Prevod::Int},
    {Cast::Etaz, "ZAKM", "ZAKM", Prevod::Int},
    {Cast::Etaz, "ETAZ_PP", "ETAZ_PP", Prevod::Num},
    {Cast::Etaz, "ETAZ_PS", "ETAZ_PS", Prevod::Num},
    {Cast::Etaz, "Metoda_zjisteni_zasoby", "M_Z_ZASOBY", Prevod::Int},
    {Cast::Etaz, "Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", Prevod::Int},
    {Cast::Etaz, "MZD", "MZDs", Prevod::Text},
    {Cast::Etaz, "HOSP_TV", "HOSP_TV", Prevod::Text},
    {Cast::Prorezavka, "N_Plocha", "PRO_P", Prevod::Num},
    {Cast::Prorezavka, "N_Nalehavost", "PRO_NAL", Prevod::Text},
    {Cast::Prorezavka, "Pocet_Zasahu", "PRO_POC", Prevod::Int},
    {Cast::Vychovna, "N_Plocha", "TV_P", Prevod::Num},
    {Cast::Vychovna, "N_Nalehavost", "TV_NAL", Prevod::Text},
    {Cast::Vychovna, "Pocet_Zasahu", "TV_POC", Prevod::Int},
    {Cast::Obnovni, "N_Plocha", "TO_P", Prevod::Num},
    {Cast::Obnovni, "N_Nalehavost", "TO_NAL", Prevod::Text},
    {Cast::Obnovni, "Duvod", "TO_DUVOD", Prevod::Text},
    {Cast::Zalesneni, "ID", "RId", Prevod::Int},
    {Cast::Zalesneni, "Vazba", "Vazba", Prevod::Int},
    {Cast::Zalesneni, "N_Druh_Vykonu", "ZAL_DRUH", Prevod::Text},
    {Cast::Zalesneni, "N_Plocha", "ZAL_P", Prevod::Num},
    {Cast::Zalesneni, "N_Zkratka_dreviny", "ZAL_DR", Prevod::Text},
    {Cast::Zalesneni, "N_Procento", "ZAL_DR_P", Prevod::Int},
    {Cast::Zalesneni, "ZpZadTV", "ZpZadZal", Prevod::Cislice},
    {Cast::Drevina, "ZAST", "ZAST", Prevod::Int},
    {Cast::Drevina, "TLOUSTKA", "TLOUSTKA", Prevod::Int},
    {Cast::Drevina, "VYSKA", "VYSKA", Prevod::Int},
    {Cast::Drevina, "BON_A", "BON_A", Prevod::Int},
    {Cast::Drevina, "ZAS_TAB_HA", "ZAS_TAB_HA", Prevod::Int},
    {Cast::Drevina, "DR_ZAS_HA", "DR_ZAS_HA", Prevod::Int},
    {Cast::Drevina, "DR_ZAS_CELK", "DR_ZAS_CEL", Prevod::Int},
    {Cast::Drevina, "POCET_KMENU", "POCET_KMENU", Prevod::Int},
    {Cast::Drevina, "VYCETNI_ZAKLADNA", "VYCETNI_ZAKLADNA", Prevod::Num},
    {Cast::Drevina, "PLOCHA_DREVINY", "PLOCHA_DREVINY", Prevod::Num},
    {Cast::Drevina, "GEN_KLAS", "GEN_KLAS", Prevod::Text},
    {Cast::Drevina, "VYB_STR", "VYB_STR", Prevod::Text},
    {Cast::Drevina, "PUVOD_DR", "DR_PUVOD", Prevod::Text},
    {Cast::Drevina, "IMISE", "IMISE", Prevod::Text},
    {Cast::Drevina, "PROC_SOUS", "PROC_SOUS", Prevod::Int},
    {Cast::Drevina, "DR_KVAL", "DR_KVAL", Prevod::Text},
    {Cast::Drevina, "BON_R", "BON_R", Prevod::Int},
    {Cast::Drevina, "Vi", "Vi", Prevod::Num},
    {Cast::Drevina, "METODA_ZJISTENI_PRIRUSTU", "METODA_ZJISTENI_PRIRUSTU", Prevod::Int},
    {Cast::Drevina, "DR_CBP", "DR_CBP", Prevod::Int},
    {Cast::Drevina, "ZPZADZAS", "ZPZADZAS", Prevod::Text},
    {Cast::DrevinaTV, "N_Objem", "DR_TV", Prevod::Int},
    {Cast::DrevinaTV, "N_Procento", "N_ProcentoTV", Prevod::Int},
    {Cast::DrevinaTV, "N_ObjemHa", "N_ObjemHaTV", Prevod::Int},
    {Cast::DrevinaTV, "ZpZadTV", "ZpZadTV", Prevod::Text},
    {Cast::DrevinaTO, "N_Objem", "DR_TO", Prevod::Int},
    {Cast::DrevinaTO, "ZpZadTV", "ZpZadTO", Prevod::Text},
};

// The map's rows of one part with their columns in the table, found once
// for a walk: every row of a table has its columns at the same places.
struct SloupceCasti {
  SloupceCasti(Table& t, Cast cast) {
    for (const Prenos& p : kPrenosy97) {
      if (p.cast != cast) continue;
      mapa.push_back(&p);
      sloupce.emplace_back(t, p.column);
    }
  }
  std::vector<const Prenos*> mapa;
  std::vector<loader98::Sloupec> sloupce;
};

// The map's rows of one part from the current row of the table, into v.
void prenes(RowValues& v, Table& t, const SloupceCasti& c) {
  for (std::size_t i = 0; i < c.mapa.size(); ++i) {
    const Prenos& p = *c.mapa[i];
    const loader98::Sloupec& col = c.sloupce[i];
    switch (p.prevod) {
      case Prevod::Int: v.integer(p.property, loader98::Int(t, col)); break;
      case Prevod::Num: v.number(p.property, loader98::Num(t, col)); break;
      case Prevod::Text: v.text(p.property, loader98::Text(t, col)); break;
      case Prevod::Cislice: v.integer(p.property, DigitsToInt(loader98::Text(t, col))); break;
    }
  }
}

// The empty value of each (0 or a blank text), for a view without rows.
void prazdne(RowValues& v, Cast cast) {
  for (const Prenos& p : kPrenosy97) {
    if (p.cast != cast) continue;
    switch (p.prevod) {
      case Prevod::Int:
      case Prevod::Cislice: v.integer(p.property, 0); break;
      case Prevod::Num: v.number(p.property, 0.0); break;
      case Prevod::Text: v.text(p.property, std::string()); break;
    }
  }
}

bool maRadky(Table& view) { return view.active() && !view.isEmpty(); }

// The designation of an element with the reason of a failure.
std::string sDuvodem(const TElement& e, const std::exception& x) { return Oznaceni(e) + " (" + x.what() + ")"; }

}  // namespace

// ---- the unit header ----------------------------------------------------------------

void NactiLHC_db(TLHC& lhc, TOvr& form) {
  form.Require({"Tb_LHC"});
  Table& t = form.Tb_LHC;
  // Read whole before anything is written: a header that fails leaves the
  // unit record as it was.
  RowValues head;
  head.integer("LHC_KOD", t.asInteger("LHC_KOD"))
      .text("LHC_NAZ", t.asString("LHC_NAZ"))
      .text("LHP_OD", t.asString("LHP_OD"))
      .text("LHP_DO", t.asString("LHP_DO"));
  RowValues limits;
  try {
    const std::int64_t to = t.asInteger("ETAT_TO");
    const std::int64_t tv = t.asInteger("ETAT_TV");
    limits.integer("ETAT_TO", to).integer("ETAT_TV", tv);
  } catch (const std::exception&) {
    limits.integer("ETAT_TO", -1).integer("ETAT_TV", -1);
  }
  const std::string origin = t.asString("Puv_Dat");
  const std::string trimmed = TrimBlanks(origin);
  head.text("PUVOD_DAT", trimmed.empty() || trimmed == "0" ? std::string(kMorvik97Origin) : origin);
  head.applyTo(lhc);
  limits.applyTo(lhc);
}

// ---- the compartment walk --------------------------------------------------------------

namespace {

const std::vector<std::string> kWalkTables = {"TB_ODD", "TB_DL",   "TB_Porost", "TB_POR_POZN", "TB_PREKRYV",
                                              "Tb_BZL", "TB_SK",   "TB_PS_POZN", "TB_ETAZ",    "TB_DR",
                                              "Tb_Poskoz", "Tb_jine", "Tb_ost"};

struct Walk {
  Walk(TOvr& f, StatusLine* s) : form(f), status(s) {}
  TOvr& form;
  StatusLine* status;
  void stav(const std::string& text) const { ShowStatusInEdit(text, status); }
  // The columns of each part of the map in its table, found on first use.
  const SloupceCasti& casti(Table& t, Cast cast) {
    auto& slot = casti_[static_cast<std::size_t>(cast)];
    if (!slot) slot = std::make_unique<SloupceCasti>(t, cast);
    return *slot;
  }
  void prenes(RowValues& v, Table& t, Cast cast) { sources::prenes(v, t, casti(t, cast)); }
  // A column of a table by its (literal) name, found once for the walk.
  const loader98::Sloupec& col(Table& t, const char* name) {
    for (const Sloupy& s : sloupy_) {
      if (s.table == &t && s.name == name) return *s.sloupec;
    }
    sloupy_.push_back({&t, name, std::make_unique<loader98::Sloupec>(t, name)});
    return *sloupy_.back().sloupec;
  }
  std::int64_t Int(Table& t, const char* name) { return loader98::Int(t, col(t, name)); }
  std::string Text(Table& t, const char* name) { return loader98::Text(t, col(t, name)); }
  double Num(Table& t, const char* name) { return loader98::Num(t, col(t, name)); }

 private:
  struct Sloupy {
    const Table* table;
    const char* name;
    std::unique_ptr<loader98::Sloupec> sloupec;
  };
  std::vector<Sloupy> sloupy_;
  std::array<std::unique_ptr<SloupceCasti>, static_cast<std::size_t>(Cast::DrevinaTO) + 1> casti_;
};

// ---- below a layer ----

void nactiZalesneni(Walk& w, TEtaz& e) {
  Table& t = w.form.TB_ZAL;
  if (!t.active()) return;
  TZalesneniMN* set = e.ZalesneniMN();
  for (t.first(); !t.eof(); t.next()) {
    const std::string druh = w.Text(t, "N_Zkratka_Dreviny");
    set->SetNovyPrvek(druh);
    TZalesneni* z = set->Zalesneni();
    if (!z) {
      ShowMessage(Oznaceni(e) + " vyskytuje se duplicitní drevina k zalesnění.");
      continue;
    }
    const std::string name = z->Name();
    try {
      RowValues v;
      w.prenes(v, t, Cast::Zalesneni);
      v.applyTo(*z);
      PodrzJmeno(*z, name);
    } catch (const std::exception&) {
      ShowMessage("Chyba při načítání zalesnění : " + Oznaceni(*z));
      Zahod(*set, z);
    }
  }
}

void nactiPoskozeni(Walk& w, TDrevina& d) {
  Table& t = w.form.Tb_Poskoz;
  TPoskozeniMN* set = nullptr;
  for (t.first(); !t.eof(); t.next()) {
    if (!set) set = d.PoskozeniMN();
    const std::string druh = w.Text(t, "Druh_poskozeni");
    set->SetNovyPrvek(druh);
    TPoskozeni* p = set->Poskozeni();
    if (!p) {
      ShowMessage(Oznaceni(d) + " vyskytuje se duplicitní označení poškození.");
      continue;
    }
    const std::string name = p->Name();
    try {
      RowValues v;
      v.integer("RId", 0).integer("Vazba", w.Int(t, "Vazba")).integer("POSKOZ_D", w.Int(t, "Druh_poskozeni"));
      v.integer("POSKOZ_R", w.Int(t, "Stupen_poskozeni"));
      v.applyTo(*p);
      PodrzJmeno(*p, name);
    } catch (const std::exception&) {
      ShowMessage("Chyba při načítání poškození : " + Oznaceni(*p));
      Zahod(*set, p);
    }
  }
}

// The abbreviations of one felling view's rows of the layer, read once for
// all its species rows: a species finds its row as the view's finder finds
// it (the first from the top whose abbreviation is exactly the species'),
// and the view is put on that row.
class RadkyTezby {
 public:
  RadkyTezby(Walk& w, Table& view) : w_(w), view_(view), maRadky_(sources::maRadky(view)) {}
  bool maRadky() const { return maRadky_; }
  bool najdi(const std::string& drZkr) {
    if (!read_) {
      for (view_.first(); !view_.eof(); view_.next()) zkratky_.push_back(w_.Text(view_, "N_Zkratka_Dreviny"));
      read_ = true;
    }
    for (std::size_t i = 0; i < zkratky_.size(); ++i) {
      if (zkratky_[i] != drZkr) continue;
      view_.setRecNo(static_cast<std::int64_t>(i) + 1);
      return true;
    }
    return false;
  }

 private:
  Walk& w_;
  Table& view_;
  bool maRadky_;
  bool read_ = false;
  std::vector<std::string> zkratky_;
};

// The species' own felling row of one view, found by its abbreviation.
void nactiTezbu(Walk& w, RadkyTezby& tezby, TDrevina& d, const std::string& drZkr, bool tending) {
  Table& view = tending ? w.form.TB_NAVRH : w.form.TB_TEZOB;
  const Cast cast = tending ? Cast::DrevinaTV : Cast::DrevinaTO;
  RowValues v;
  if (tezby.maRadky() && tezby.najdi(TrimBlanks(drZkr))) {
    try {
      w.prenes(v, view, cast);
      if (!tending) v.integer("DR_TVYB", 0);
      v.applyTo(d);
      return;
    } catch (const std::exception&) {
      ShowMessage((tending ? "Chyba při načítání těžby výchovné : " : "Chyba při načítání těžby obnovní : ") +
                  Oznaceni(d));
    }
  } else if (tezby.maRadky() && !tending) {
    ShowMessage(Oznaceni(d) + "chybí v TO dřevina . Zruš TO a navrhni jej znovu.");
  }
  RowValues empty;
  prazdne(empty, cast);
  if (!tending) empty.integer("DR_TVYB", 0);
  empty.applyTo(d);
}

// Selects the species element for the current row, or nil for a duplicate.
// A species repeated in the layer loads a second time when one of the two
// rows is dead trees (PROC_SOUS 100): the earlier such row gives up its key
// ("s DREV"), or this row takes the key with "s".
TDrevina* drevinaRadku(Walk& w, TDrevinaMN& set, Table& t, const std::string& drZkr, std::string& name) {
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
  std::int64_t procSous = 0;
  try {
    procSous = w.Int(t, "PROC_SOUS");
  } catch (const std::exception&) {
    // The row's own read reports it.
  }
  if (procSous == 100) {
    set.SetNovyPrvek(drZkr + "s");
    if (TDrevina* d = set.Drevina()) {
      name = d->Name();
      return d;
    }
  }
  return nullptr;
}

void nactiDreviny(Walk& w, TEtaz& e) {
  TDrevinaMN* set = e.DrevinaMN();
  Table& t = w.form.TB_DR;
  RadkyTezby tv(w, w.form.TB_NAVRH), to(w, w.form.TB_TEZOB);
  for (t.first(); !t.eof(); t.next()) {
    const std::string drZkr = w.Text(t, "DR_ZKR");
    std::string name;
    TDrevina* d = drevinaRadku(w, *set, t, drZkr, name);
    if (!d) {
      ShowMessage(Oznaceni(e) + " vyskytuje se duplicitní drevina.");
      continue;
    }
    try {
      RowValues v;
      v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("DR_ZKR", drZkr);
      w.prenes(v, t, Cast::Drevina);
      v.applyTo(*d);
    } catch (const std::exception&) {
      d->SetDR_ZKR(drZkr);
      ShowMessage("Chyba při načítání dřeviny : " + Oznaceni(*d));
      Zahod(*set, d);
      continue;
    }
    nactiTezbu(w, tv, *d, drZkr, true);
    nactiTezbu(w, to, *d, drZkr, false);
    PodrzJmeno(*d, name);
    nactiPoskozeni(w, *d);
  }
  if (set->Count() > 0) set->SetAktualniPrvek(set->GetElement(0));
}

// One intervention view's values of the layer: from its first row, or empty.
void zasah(Walk& w, RowValues& v, Table& view, Cast cast) {
  if (maRadky(view)) {
    view.first();
    w.prenes(v, view, cast);
  } else {
    prazdne(v, cast);
  }
}

void nactiEtaze(Walk& w, TPorostniSkupina& g) {
  TEtazMN* set = g.EtazMN();
  Table& t = w.form.TB_ETAZ;
  for (t.first(); !t.eof(); t.next()) {
    // The intervention views follow the layer row.
    w.form.NastavRozsahyNavrhu();
    const std::string etaz = w.Text(t, "ETAZ");
    set->SetNovyPrvek(etaz);
    TEtaz* e = set->Etaz();
    if (!e) {
      ShowMessage(Oznaceni(g) + etaz + " vyskytuje se duplicitní označení etáže.");
      continue;
    }
    const std::string name = e->Name();
    try {
      RowValues v;
      v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("ETAZ", etaz);
      w.prenes(v, t, Cast::Etaz);
      zasah(w, v, w.form.TB_Pror, Cast::Prorezavka);
      zasah(w, v, w.form.TB_NAVRH, Cast::Vychovna);
      zasah(w, v, w.form.TB_TEZOB, Cast::Obnovni);
      v.applyTo(*e);
      PodrzJmeno(*e, name);
      nactiZalesneni(w, *e);
      nactiDreviny(w, *e);
    } catch (const std::exception& x) {
      ShowMessage("Chyba při načítání etáže : " + sDuvodem(*e, x));
      Zahod(*set, e);
    }
  }
}

// ---- below a stand ----

void nactiKategorie(Walk& w, TPorost& p) {
  TKategorie1MN* set = p.Kategorie1MN();
  Table& t = w.form.TB_PREKRYV;
  for (t.first(); !t.eof(); t.next()) {
    const std::string ktg = w.Text(t, "Ktg_str");
    set->SetNovyPrvek(ktg);
    TKategorie1* k = set->Kategorie1();
    if (!k) {
      // Only the repeated category is left out; the stand's others follow.
      ShowMessage(Oznaceni(p) + " KTG:\"" + ktg + "\" vyskytuje se duplicitní označení kategorie v překryvu.");
      continue;
    }
    try {
      RowValues v;
      v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("KATEGORIE", ktg);
      v.applyTo(*k);
    } catch (const std::exception&) {
      ShowMessage("Chyba při načítání kategorie : " + Oznaceni(*k));
      Zahod(*set, k);
    }
  }
}

// How one land kind names the shared columns.
struct LandKind {
  const char* key;      // key column and key property (BZL, JP, OST)
  const char* suffix;   // of the owner, quality, use, potential and parcel properties
  const char* failure;  // the message of a row that cannot be read
  const char* druhPoz;  // the property of DRUH_POZ; nullptr when the table has none for it
  const char* vyuziti;  // the property of Vyuziti
  bool pupfl;           // JP_PUPFL of other land
};

const LandKind kBezlesi{"BZL", "_BZL", "Chyba při načítání bezlesí : ", nullptr, "BZL_DRUH", false};
const LandKind kJinyPozemek{"JP", "_JP", "Chyba při načítání jiného pozemku : ", "DRUH_POZ_JP", "JP_DRUH", true};
const LandKind kOstatni{"OST", "_OST", "Chyba při načítání ostatní plochy : ", "DRUH_POZ_OST", "OP_DRUH", false};

void nactiPozemek(Walk& w, Table& t, TElement& e, const LandKind& kind, std::int64_t key) {
  const std::string sfx = kind.suffix;
  const std::string k = kind.key;
  RowValues v;
  v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).integer(kind.key, key);
  if (kind.pupfl) v.text("JP_PUPFL", w.Text(t, "JP_PUPFL"));
  v.integer("MAJ_KOD" + sfx, w.Int(t, "MAJ_KOD")).integer("MAJ_DRUH" + sfx, w.Int(t, "MAJ_DRUH"));
  v.integer("KU_KOD", w.Int(t, "KU_KOD")).integer("LLES_URAD", w.Int(t, "LES_URAD"));
  for (const char* area : {"_P0", "_P", "_V"}) v.number(k + area, t.asFloat(k + area));
  v.integer("KVAL_P" + sfx, w.Int(t, "KVAL_P"));
  if (kind.druhPoz) v.text(kind.druhPoz, w.Text(t, "DRUH_POZ"));
  v.text(k + "_VYUZ", t.asString(k + "_VYUZ"));
  v.text(kind.vyuziti, w.Text(t, "Vyuziti"));
  v.integer("POT_VLAST" + sfx, w.Int(t, "POT_VLAST"));
  v.text("SKUPPARC" + sfx, w.Text(t, "SKUPPARC"));
  v.applyTo(e);
}

// The row read into the set's current element; a row that cannot be read
// is reported and its element freed. True when it was read.
bool nactiNeboZahod(Walk& w, Table& t, TLesniMnozina& set, const LandKind& kind, std::int64_t key) {
  TElement* e = set.AktualniPrvek();
  if (!e) return false;
  const std::string name = e->Name();
  try {
    nactiPozemek(w, t, *e, kind, key);
    PodrzJmeno(*e, name);
    return true;
  } catch (const std::exception&) {
    e->WritePropertyAsInteger(kind.key, static_cast<std::int32_t>(key));
    ShowMessage(kind.failure + Oznaceni(*e));
    Zahod(set, e);
    return false;
  }
}

// "a", "b", ... "z", "aa", "ab", ...: the suffix of the n-th repeat of a key.
std::string pripona(int n) {
  std::string s;
  for (++n; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('a' + (n - 1) % 26));
  return s;
}

void nactiBezlesi(Walk& w, TPorost& p) {
  TBezlesiMN* set = p.BezlesiMN();
  Table& t = w.form.Tb_BZL;
  for (t.first(); !t.eof(); t.next()) {
    const std::int64_t bzl = w.Int(t, "BZL");
    if (bzl == 0) {
      ShowMessage(Oznaceni(p) + " vyskytuje se chybné označení bezlesi.");
      continue;
    }
    // A repeated number takes the first free suffix: 5, 5a, 5b, ...
    const std::string key = std::to_string(bzl);
    set->SetNovyPrvek(key);
    for (int n = 0; !set->Bezlesi(); ++n) set->SetNovyPrvek(key + pripona(n));
    nactiNeboZahod(w, t, *set, kBezlesi, bzl);
  }
}

void nactiSkupiny(Walk& w, TPorost& p) {
  TPorostniSkupinaMN* set = p.PorostniSkupinaMN();
  Table& t = w.form.TB_SK;
  for (t.first(); !t.eof(); t.next()) {
    const std::string psk = w.Text(t, "PSK");
    set->SetNovyPrvek(psk);
    TPorostniSkupina* g = set->PorostniSkupina();
    if (!g) {
      ShowMessage(Oznaceni(p) + " vyskytuje se duplicitní označení porostní skupiny.");
      continue;
    }
    const std::string name = g->Name();
    try {
      RowValues v;
      v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("PSK", psk);
      w.prenes(v, t, Cast::Skupina);
      Table& note = w.form.TB_PS_POZN;
      note.first();
      v.text("PSK_TEXT", note.eof() ? std::string() : w.Text(note, "Poznamka"));
      v.applyTo(*g);
      PodrzJmeno(*g, name);
      nactiEtaze(w, *g);
    } catch (const std::exception& x) {
      ShowMessage("Chyba při načítání porostní skupiny : " + sDuvodem(*g, x));
      Zahod(*set, g);
    }
  }
}

void nactiUrovne(TPorost& p, std::int64_t l1, std::int64_t l2) {
  auto add = [&p](std::int64_t v) {
    TOrg_UrovenMN* s = p.Org_UrovenMN();
    s->SetNovyPrvek(std::to_string(v));
    if (TOrg_Uroven* o = s->Org_Uroven()) o->WritePropertyAsInteger("ORG_UROVEN", static_cast<std::int32_t>(v));
  };
  if (l1 > 0 || l2 > 0) add(l1);
  if (l2 > 0) add(l2);
}

void nactiPorost(Walk& w, TPorost& p, const std::string& por) {
  Table& t = w.form.TB_Porost;
  RowValues v;
  v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("POR", por);
  w.prenes(v, t, Cast::Porost);
  const std::string status = w.Text(t, "ZVL_STATUS");
  const std::int64_t l1 = w.Int(t, "ORG_UROVEN1"), l2 = w.Int(t, "ORG_UROVEN2");
  RowValues after;
  after.text("SDR_POR", w.Text(t, "SDR_POR")).text("DRUH_POZ", w.Text(t, "DRUH_POZ")).text("OLH_98", w.Text(t, "OLH"));
  std::vector<std::string> notes;
  Table& n = w.form.TB_POR_POZN;
  for (n.first(); !n.eof(); n.next()) notes.push_back(w.Text(n, "POZNAMKA"));

  v.applyTo(p);
  p.WritePropertyAsText("ZVL_STATUT", status);
  nactiUrovne(p, l1, l2);
  after.applyTo(p);
  for (std::string& line : notes) p.POR_TEXT().push_back(std::move(line));
}

void nactiPorosty(Walk& w, TDilec& d) {
  TPorostMN* set = d.PorostMN();
  Table& t = w.form.TB_Porost;
  for (t.first(); !t.eof(); t.next()) {
    const std::string por = w.Text(t, "POR");
    set->SetNovyPrvek(por);
    TPorost* p = set->Porost();
    if (!p) {
      ShowMessage(d.CeleOznaceni() + " vyskytuje se duplicitní označení porostu.");
      continue;
    }
    const std::string name = p->Name();
    try {
      nactiPorost(w, *p, por);
      PodrzJmeno(*p, name);
      w.stav("Za NactiPolozkyPorostu_db " + d.CeleOznaceni());
      nactiKategorie(w, *p);
      nactiBezlesi(w, *p);
      nactiSkupiny(w, *p);
    } catch (const std::exception& x) {
      ShowMessage("Chyba při načítání porostu : " + sDuvodem(*p, x));
      Zahod(*set, p);
    }
  }
}

void nactiDilce(Walk& w, TOddeleni& o) {
  TDilecMN* set = o.DilecMN();
  Table& t = w.form.TB_DL;
  for (t.first(); !t.eof(); t.next()) {
    const std::string dil = w.Text(t, "DIL");
    set->SetNovyPrvek(dil);
    TDilec* d = set->Dilec();
    if (!d) {
      // A repeated letter is said, not passed over: its stands are missing.
      ShowMessage(Oznaceni(o) + dil + " vyskytuje se duplicitní označení dílce.");
      continue;
    }
    const std::string name = d->Name();
    try {
      RowValues v;
      v.integer("RId", w.Int(t, "ID")).integer("Vazba", w.Int(t, "VAZBA")).text("DIL", dil);
      v.applyTo(*d);
      PodrzJmeno(*d, name);
      w.stav("Za NactiPolozkyDilce_db " + d->CeleOznaceni());
      nactiPorosty(w, *d);
    } catch (const std::exception& x) {
      ShowMessage("Chyba při načítání dílce : " + sDuvodem(*d, x));
      Zahod(*set, d);
    }
  }
}

// Other land and other areas of the compartment, onto the stand given.
void nactiPozemkyOddeleni(Walk& w, TPorost& p) {
  TJinyPozemekMN* jine = p.JinyPozemekMN();
  Table& j = w.form.Tb_jine;
  for (j.first(); !j.eof(); j.next()) {
    const std::int64_t jp = w.Int(j, "JP");
    jine->SetNovyPrvekVzdy(std::to_string(jp));
    TElement* e = jine->AktualniPrvek();
    if (e) w.stav("Za jinypozemek " + Oznaceni(*e));
    if (!nactiNeboZahod(w, j, *jine, kJinyPozemek, jp)) continue;
    // The row's "/"-separated categories.
    if (auto* l = As<TLesniPrvek>(e)) {
      try {
        l->Kategorie1MN()->SetNovaKategorieVcetnePrekryvu(TrimBlanks(w.Text(j, "Kategorie")));
      } catch (const std::exception&) {
        ShowMessage(kJinyPozemek.failure + Oznaceni(*e));
      }
    }
  }
  TOstatniMN* ost = p.OstatniMN();
  Table& t = w.form.Tb_ost;
  for (t.first(); !t.eof(); t.next()) {
    w.stav("Pred ostatni ");
    const std::int64_t number = w.Int(t, "OST");
    ost->SetNovyPrvek(std::to_string(number));
    TOstatni* e = ost->Ostatni();
    if (!e) {
      ShowMessage(Oznaceni(p) + std::to_string(number) + " vyskytuje se duplicitní označení ostatní plochy.");
      continue;
    }
    w.stav("Za Ostatni " + Oznaceni(*e));
    nactiNeboZahod(w, t, *ost, kOstatni, number);
  }
}

}  // namespace

std::unique_ptr<TOddeleni> NactiOddeleni_db(TOvr& form, StatusLine* status) {
  form.Require(kWalkTables);
  Walk w(form, status);
  Table& t = form.TB_ODD;
  w.stav("V NactiOddeleni_db ");
  auto o = std::make_unique<TOddeleni>();
  const std::string odd = w.Text(t, "ODD");
  const std::int64_t number = w.Int(t, "ODD");
  o->SetName(odd);
  o->WritePropertyAsInteger("ODD", static_cast<std::int32_t>(number));
  w.stav("Za NactiPolozkyOddeleni_db " + odd);
  try {
    nactiDilce(w, *o);
  } catch (...) {
    form.TB_DL.first();
    form.TB_Porost.first();
    throw;
  }
  form.TB_DL.first();
  form.TB_Porost.first();
  o->PripravDilceAPorosty();
  // The compartment's other land and areas go to the stand then current in
  // its first sub-compartment.
  TDilec* first = o->DilecMN()->Count() > 0 ? As<TDilec>(o->DilecMN()->GetElement(0)) : nullptr;
  if (TPorost* p = first ? first->PorostMN()->Porost() : nullptr) nactiPozemkyOddeleni(w, *p);
  return o;
}

}  // namespace lhp::sources
