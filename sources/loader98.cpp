// The 1998 loader's entries: the code lists, the unit header, and the walk of one compartment down to its stand groups.
#include "sources/loader98.h"

#include <exception>
#include <string>

#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/loader98_rows.h"
#include "sources/ovr98.h"

namespace lhp::sources {

using engine::Table;
using namespace loader98;

// ---- code lists -------------------------------------------------------------------

namespace {

// Pairs a code list with a member of TOvr98 rather than with a table of some form, so the pairs
// can be constexpr and are resolved only when a form is given.
struct HandedTable {
  CodeList list;
  Table TOvr98::*table;
};

// The code-list tables the form hands over; tb_TechTyp, tb_ORP and tb_KU6
// are not among them (the object opens its own files for them).
constexpr HandedTable kHandedTables[] = {
    {CodeList::Tb_HS, &TOvr98::TB_HS},
    {CodeList::Tb_LT, &TOvr98::Tb_LT},
    {CodeList::Tb_SLT, &TOvr98::Tb_SLT},
    {CodeList::Tb_Ktg, &TOvr98::Tb_kategorie},
    {CodeList::Tb_PorKtg1, &TOvr98::TB_porKTG1},
    {CodeList::Tb_PorZvlSt, &TOvr98::Tb_porZvlSt},
    {CodeList::tb_nal, &TOvr98::Tb_Nal},
    {CodeList::tb_tvar, &TOvr98::Tb_tvar},
    {CodeList::tb_HZ, &TOvr98::TB_HZ},
    {CodeList::tb_ZJZ, &TOvr98::TB_ZJZ},
    {CodeList::tb_ZVL_Stat, &TOvr98::Tb_Zvl_Stat},
    {CodeList::tb_Druh_vla, &TOvr98::Tb_DRUH_VLA},
    {CodeList::Tb_PaOh, &TOvr98::Tb_paoh},
    {CodeList::tb_LeOb98, &TOvr98::Tb_leob98},
    {CodeList::tb_LeOb99, &TOvr98::Tb_leob99},
    {CodeList::tb_sdr_por, &TOvr98::Tb_sdr_por},
    {CodeList::tb_Druh_poz, &TOvr98::Tb_druh_poz},
    {CodeList::tb_Pot_vla, &TOvr98::Tb_pot_vla},
    {CodeList::tb_TeTy1, &TOvr98::Tb_tety1},
    {CodeList::tb_LDU, &TOvr98::TB_LDU},
    {CodeList::tb_Kval_P, &TOvr98::Tb_kval_p},
    {CodeList::tb_Duv_tezb, &TOvr98::Tb_duv_tezb},
    {CodeList::tb_Druh_Zal, &TOvr98::Tb_druh_zal},
    {CodeList::tb_Dan, &TOvr98::Tb_dan},
    {CodeList::tb_Majetky, &TOvr98::TB_Majetky},
    {CodeList::tb_Katastry, &TOvr98::Tb_katastry},
    {CodeList::tb_OLH, &TOvr98::TB_OLH},
    {CodeList::tb_genKl, &TOvr98::TB_GenKL},
    {CodeList::tb_imise98, &TOvr98::tb_imise98},
    {CodeList::tb_imise99, &TOvr98::TB_Imise99},
    {CodeList::Tb_puvod, &TOvr98::Tb_Puvod},
    {CodeList::tb_posk, &TOvr98::TB_POSK},
    {CodeList::tb_DrevCis, &TOvr98::tb_DrevCis},
    {CodeList::Tb_OrgUr1, &TOvr98::TB_OrgUr1},
    {CodeList::Tb_OrgUr2, &TOvr98::TB_OrgUr2},
    {CodeList::Tb_OrgUr3, &TOvr98::Tb_OrgUr3},
    {CodeList::TB_Mel_Drev, &TOvr98::TB_MEL_DREV},
    {CodeList::TB_Cis_Bezl, &TOvr98::Tb_CIS_BEZL},
    {CodeList::TB_Cis_Jine, &TOvr98::TB_Cis_Jine},
    {CodeList::TB_Zp_TEZBY, &TOvr98::Tb_ZP_TEZBY},
    {CodeList::TB_ODVOZ_TEZ, &TOvr98::Tb_ODVOZ_TEZ},
    {CodeList::Tb_RustTab, &TOvr98::Tb_RustTab},
};

}  // namespace

// Hands over addresses of members of the form, so the form has to outlive any use the code-list
// object makes of them.
void NactiCiselniky98(tciselnik& ciselnik, TOvr98& form) {
  for (const HandedTable& h : kHandedTables) ciselnik.SetTable(h.list, &(form.*h.table));
}

// ---- the unit header ----------------------------------------------------------------

void NactiLHC98(TLHC& lhc, TOvr98& form) {
  form.Require({"TB_LHC"});
  Table& t = form.TB_LHC;

  // What must be there is read before anything is written: a header that
  // fails leaves the unit record as it was.
  RowValues head;
  head.integer("RId", Int(t, "ID"))
      .integer("LHC_KOD", Int(t, "LHC_KOD"))
      .text("LHC_NAZ", Text(t, "LHC_NAZ"))
      .text("LHP_OD", Text(t, "LHP_OD"))
      .text("LHP_DO", Text(t, "LHP_DO"));
  // Columns that can be read before writing starts but are applied last, after the limits.
  RowValues tail;
  // N goes in first and the column's text is added after it under the same name, so these two
  // lines must keep their order. Without the column, N is the value given for LHO.
  tail.text("LHO", "N");
  if (t.hasField("LHO")) tail.text("LHO", Text(t, "LHO"));
  // An absent optional column is skipped rather than read, so it neither ends the load nor touches
  // its property.
  if (t.hasField("LHP_LIC")) tail.text("LHP_LIC", Text(t, "LHP_LIC"));
  if (t.hasField("LHP_Z_LIC")) tail.text("LHP_Z_LIC", Text(t, "LHP_Z_LIC"));
  if (t.hasField("MVYCH_DO40")) tail.number("MVYCH_DO40", Num6(t, "MVYCH_DO40"));
  std::string origin = Text(t, "Puv_Dat");
  // The trimmed copy serves the test alone. Blanks or " 0 " give kMorvik98Origin, while " A1 " is
  // stored with its blanks and "00" is kept as it stands.
  std::string trimmed = TrimBlanks(origin);
  tail.text("PUVOD_DAT", trimmed.empty() || trimmed == "0" ? std::string(kMorvik98Origin) : origin);
  tail.integer("LHC_IND_TV", Int(t, "LHC_IND_TV"))
      .integer("LHC_IND_TO", Int(t, "LHC_IND_TO"))
      .text("KU_DATUM", Text(t, "KU_DATUM"));

  // The plan's felling limits and authors: older headers may lack them.
  // The block counts whole or not at all, and a failure is said, not passed
  // over: the unit would otherwise be checked against limits of 0.
  RowValues limits;
  bool limitsRead = true;
  try {
    // The names in these three lists serve both as column and as property names. The first column
    // that fails ends the block, and what was gathered before it is dropped with the flag below.
    for (const char* c : {"ETAT_TO", "ETAT_TV", "ETAT", "ETAT_TVYB"}) limits.integer(c, Int(t, c));
    for (const char* c : {"LHP_Z_OD", "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX"}) limits.text(c, Text(t, c));
    for (const char* c : {"TEZ_PROC", "NOR_PAS", "LHC_PN_PRO", "LHC_IND", "LHC_MAX"}) limits.integer(c, Int(t, c));
  } catch (const std::exception& e) {
    limitsRead = false;
    ShowMessage("Chyba při načítání LHC : " + Text(t, "LHC_KOD") + " (" + e.what() + ")");
  }

  // Writing starts here, after the columns of the tail have been read too: a KU_DATUM that cannot
  // be read throws before the unit record changes.
  head.applyTo(lhc);
  if (limitsRead) limits.applyTo(lhc);
  tail.applyTo(lhc);
}

// ---- the compartment walk --------------------------------------------------------------

namespace {

// The plan tables the walk reads without a guard of its own.
const std::vector<std::string> kWalkTables = {"TB_ODD",      "TB_DL",  "TB_Porost", "TB_POR_POZN", "TB_PREKRYV1",
                                              "Tb_BZL",      "Tb_jine", "Tb_OST",    "TB_SK",       "TB_PS_POZN",
                                              "TB_ETAZ",     "TB_DR",  "Tb_Poskoz"};

// A level of 0 or less counts as not set. Levels 4, 0, 0 give the one element "4"; levels 0, 5, 0
// give "0" and then "5", which keeps 5 in second place.
void nactiUrovne(TPorost& p, std::int64_t l1, std::int64_t l2, std::int64_t l3) {
  // A stand with only the second level still gets a first element, so that
  // each level keeps its position.
  auto add = [&p](std::int64_t v) {
    TOrg_UrovenMN* s = p.Org_UrovenMN();
    const std::string key = std::to_string(v);
    s->SetNovyPrvek(key);
    // When the set gives back no element for the key, the level is passed over without a message.
    if (TOrg_Uroven* o = s->Org_Uroven()) {
      o->WritePropertyAsInteger("ORG_UROVEN", static_cast<std::int32_t>(v));
      o->SetPuvodni_oznaceni(key);
    }
  };
  if (l1 > 0 || l2 > 0) add(l1);
  if (l2 > 0) add(l2);
  if (l3 > 0) add(l3);
}

// The columns of the stand and stand-group rows, found once for the walk
// of a compartment: its stands and groups read the same columns row by row.
struct SloupcePorostu {
  // The columns are bound to the table given here. nactiPorost reads them together with TB_Porost,
  // so they must be built from that same table.
  explicit SloupcePorostu(Table& t)
      : id(t, "ID"),
        vazba(t, "VAZBA"),
        majKod(t, "Maj_Kod"),
        majDruh(t, "Maj_Druh"),
        pasOhr(t, "PAS_OHR"),
        lesObl(t, "LES_OBL"),
        katSpec(t, "KAT_SPEC"),
        zvlStatus(t, "ZVL_STATUS"),
        uroven1(t, "ORG_UROVEN1"),
        uroven2(t, "ORG_UROVEN2"),
        uroven3(t, "ORG_UROVEN3"),
        sdrPor(t, "SDR_POR"),
        druhPoz(t, "DRUH_POZ"),
        olh(t, "OLH") {}
  Sloupec id, vazba, majKod, majDruh, pasOhr, lesObl, katSpec, zvlStatus, uroven1, uroven2, uroven3, sdrPor, druhPoz,
      olh;
};

struct SloupceSkupiny {
  explicit SloupceSkupiny(Table& t)
      : id(t, "ID"),
        vazba(t, "VAZBA"),
        lesUrad(t, "LES_URAD"),
        kuKod(t, "KU_KOD"),
        lt(t, "LT"),
        texty{{t, "SLT"}, {t, "HOSP_TVAR"}, {t, "Terenni_skupina"}, {t, "SKUPPARC"}},
        terTyp(t, "TER_TYP"),
        cisla{{t, "PRIB_VZD"}, {t, "Uzivatel"}, {t, "HOSP_ZP"}, {t, "KVAL_P"}, {t, "POT_VLAST"}},
        pskP(t, "PSK_P"),
        pskP0(t, "PSK_P0"),
        pskV(t, "PSK_V"),
        dan(t, "DAN") {}
  Sloupec id, vazba, lesUrad, kuKod, lt;
  // nactiSkupinu uses the column name as the property name, so a column whose property is spelled
  // differently cannot go in here.
  Sloupec texty[4];  // each under its own name
  // Kept apart from the other texts because a lone 0 in it is turned into an empty text.
  Sloupec terTyp;
  // Stored as integers, unlike the PSK columns below, which are read through Num6.
  Sloupec cisla[5];  // each under its own name
  Sloupec pskP, pskP0, pskV, dan;
};

struct SloupceOddeleni {
  explicit SloupceOddeleni(TOvr98& form) : porost(form.TB_Porost), skupina(form.TB_SK) {}
  SloupcePorostu porost;
  SloupceSkupiny skupina;
};

// Reads the columns of the stand row before the first write to the stand, then applies them in a
// fixed order: plain values, own status, levels, and the remaining texts. The notes come from
// their own table afterwards.
void nactiPorost(Walk& w, const SloupcePorostu& c, TPorost& p, const std::string& por) {
  Table& t = w.form.TB_Porost;
  RowValues v;
  v.integer("RId", Int(t, c.id))
      .integer("Vazba", Int(t, c.vazba))
      .text("Puvodni_oznaceni", por)
      .integer("MAJ_KOD", Int(t, c.majKod))
      .integer("MAJ_DRUH", Int(t, c.majDruh))
      .text("POR", por)
      .text("PAS_OHR", Text(t, c.pasOhr))
      .text("LES_OBL", Text(t, c.lesObl))
      .integer("KAT_SPEC", Int(t, c.katSpec));
  if (t.hasField("Cil_HS")) v.integer("Cil_HS", Int(t, "Cil_HS"));
  // Status and levels are held in locals because they are not plain property writes of the first
  // batch, yet a failure to read them must come before the stand is changed.
  const std::string status = Text(t, c.zvlStatus);
  const std::int64_t l1 = Int(t, c.uroven1), l2 = Int(t, c.uroven2), l3 = Int(t, c.uroven3);
  RowValues after;
  after.text("SDR_POR", Text(t, c.sdrPor)).text("DRUH_POZ", Text(t, c.druhPoz)).text("OLH_98", Text(t, c.olh));

  v.applyTo(p);
  // The stand's own status makes its first special-status element.
  p.WritePropertyAsText("ZVL_STATUT", status);
  // At this point element 0 can only come from the stand's own status, because NactiZvlSt adds the
  // rows of the status table later. The set may be absent or empty, hence both checks.
  if (TZvlStMN* s = p.ZvlStMNKdyzJe(); s && s->Count() > 0) {
    if (auto* z = As<TZvlSt>(s->GetElement(0))) z->SetZ_Porostu(true);
  }
  nactiUrovne(p, l1, l2, l3);
  after.applyTo(p);

  Table& n = w.form.TB_POR_POZN;
  // Each note row becomes one entry, in table order. The loop relies on the table being restricted
  // to the current stand; otherwise notes of other stands would be added.
  for (n.first(); !n.eof(); n.next()) p.POR_TEXT().push_back(Text(n, "POZNAMKA"));
}

// Collects the whole row, the first note and the result of Urad before touching the group, so a
// failed read leaves the group without partial values.
void nactiSkupinu(Walk& w, const SloupceSkupiny& c, TPorostniSkupina& g, const std::string& psk) {
  Table& t = w.form.TB_SK;
  RowValues v;
  v.integer("RId", Int(t, c.id)).integer("Vazba", Int(t, c.vazba)).text("Puvodni_oznaceni", psk).text("PSK", psk);
  const auto lesUrad = static_cast<std::int32_t>(Int(t, c.lesUrad));
  const auto kuKod = static_cast<std::int32_t>(Int(t, c.kuKod));
  v.integer("LLES_URAD", lesUrad).integer("KU_KOD", kuKod).text("LT", Text(t, c.lt));
  for (const Sloupec& s : c.texty) v.text(s.name, Text(t, s));
  std::string terTyp = Text(t, c.terTyp);
  // Spaces are removed for the comparison only: " 0 " becomes empty, while any other text is
  // stored with its spaces.
  v.text("TER_TYP", RemoveSpaces(terTyp) == "0" ? std::string() : terTyp);
  for (const Sloupec& s : c.cisla) v.integer(s.name, Int(t, s));
  v.number("PSK_P", Num6(t, c.pskP)).number("PSK_P0", Num6(t, c.pskP0)).number("PSK_V", Num6(t, c.pskV));
  v.text("DAN", Text(t, c.dan));
  Table& note = w.form.TB_PS_POZN;
  // A group takes just the first note row, where a stand takes them all. With no row, PSK_TEXT is
  // not written.
  note.first();
  if (!note.eof()) v.text("PSK_TEXT", Text(note, "POZNAMKA"));
  // Inside this loop c is a column name and hides the parameter c, so the prepared columns cannot
  // be reached here.
  for (const char* c : {"StareOzn", "Face", "BotanLok", "SegmVyv"}) {
    if (t.hasField(c)) v.text(c, Text(t, c));
  }
  if (t.hasField("ZONA")) v.text("Zona", Text(t, "ZONA"));
  const std::int32_t urad = w.Urad(lesUrad, kuKod);
  v.applyTo(g);
  // The row's own number is stored first and replaced only if Urad gives another. With 12 in the
  // row and 15 from Urad, LLES_URAD receives 12 and then 15; with 12 from both there is one write.
  if (urad != lesUrad) g.WritePropertyAsInteger("LLES_URAD", urad);
}

void nactiSkupiny(Walk& w, const SloupceSkupiny& c, TPorost& p) {
  TPorostniSkupinaMN* set = p.PorostniSkupinaMN();
  Table& t = w.form.TB_SK;
  for (t.first(); !t.eof(); t.next()) {
    const std::string psk = Text(t, "PSK");
    set->SetNovyPrvek(psk);
    TPorostniSkupina* g = set->PorostniSkupina();
    // No element means the key is already taken in this stand. The row is skipped together with
    // its layers, and the first group of that name stays as it was read.
    if (!g) {
      ShowMessage(Oznaceni(p) + psk + " vyskytuje se duplicitní označení porostní skupiny." + VazbaId(t));
      continue;
    }
    // The name the set gave is saved before the row's values are written, and PodrzJmeno receives
    // it afterwards.
    const std::string name = g->Name();
    nactiSkupinu(w, c, *g, psk);
    PodrzJmeno(*g, name);
    // The group table must still be on this group's row here, since the layer tables follow it.
    NactiEtaze(w, *g);
  }
}

void nactiPorosty(Walk& w, const SloupceOddeleni& c, TDilec& d) {
  TPorostMN* set = d.PorostMN();
  Table& t = w.form.TB_Porost;
  for (t.first(); !t.eof(); t.next()) {
    const std::string por = Text(t, "POR");
    set->SetNovyPrvek(por);
    TPorost* p = set->Porost();
    if (!p) {
      ShowMessage(d.CeleOznaceni() + por + " vyskytuje se duplicitní označení porostu." + VazbaId(t));
      continue;
    }
    const std::string name = p->Name();
    nactiPorost(w, c.porost, *p, por);
    PodrzJmeno(*p, name);
    // The calls from here on read detail tables of the current stand row, so none of them may move
    // TB_Porost. NactiZvlSt also needs nactiPorost to have run, as it matches its rows against the
    // element made from the stand's own status.
    NactiKategorie(w, *p);
    NactiZvlSt(w, *p);
    NactiBezlesi(w, *p);
    NactiJinePozemky(w, *p);
    NactiOstatni(w, *p);
    nactiSkupiny(w, c.skupina, *p);
  }
}

void nactiDilce(Walk& w, TOddeleni& o) {
  // Built once before the loop and passed down by reference, so the column lookup is not repeated
  // for each sub-compartment.
  const SloupceOddeleni c(w.form);
  TDilecMN* set = o.DilecMN();
  Table& t = w.form.TB_DL;
  for (t.first(); !t.eof(); t.next()) {
    const std::string dil = Text(t, "DIL");
    // Sub-compartments are always created, a repeated letter too.
    set->SetNovyPrvekVzdy(dil);
    // Forced creation is why no null check for a duplicate follows, as it does for stands and
    // groups.
    TDilec* d = set->Dilec();
    RowValues v;
    v.integer("RId", Int(t, "ID")).integer("Vazba", Int(t, "VAZBA")).text("DIL", dil);
    v.applyTo(*d);
    // The designation is read back from the element after applyTo, so it equals what the element
    // holds rather than the raw column text.
    d->SetPuvodni_oznaceni(d->DIL());
    nactiPorosty(w, c, *d);
  }
}

// Leaves the tables where a caller expects them after a compartment: the
// sub-compartment and stand tables on their first rows, the compartment
// table on the next row.
void posunNaDalsi(TOvr98& form) {
  form.TB_DL.first();
  form.TB_Porost.first();
  // Comes last because the other two tables depend on the compartment row and are rewound while it
  // is still current.
  form.TB_ODD.next();
}

}  // namespace

std::unique_ptr<TOddeleni> NactiOddeleni98(TOvr98& form) {
  // Stands outside the try block, so when a table is refused here the compartment table is not
  // moved on.
  form.Require(kWalkTables);
  Walk w(form);
  Table& t = form.TB_ODD;
  auto o = std::make_unique<TOddeleni>();
  try {
    const std::string odd = Text(t, "ODD");
    RowValues v;
    v.integer("RId", Int(t, "ID")).integer("Vazba", Int(t, "VAZBA"));
    // The same column is read as text for the name and as a number for the property. Both reads
    // come before the first write to the compartment.
    const std::int64_t number = Int(t, "ODD");
    v.applyTo(*o);
    o->SetName(odd);
    o->WritePropertyAsInteger("ODD", static_cast<std::int32_t>(number));
    o->SetPuvodni_oznaceni(odd);
    nactiDilce(w, *o);
    form.TB_DL.first();
    form.TB_Porost.first();
    // Runs once the whole subtree is built and before the compartment table leaves its row.
    o->PripravDilceAPorosty();
    form.TB_ODD.next();
  } catch (...) {
    // Restoring the tables can itself fail. That second error is swallowed here so that it cannot
    // replace the first.
    try {
      posunNaDalsi(form);
    } catch (const std::exception&) {
      // The original error is the one to report.
    }
    // Rethrows the original exception with its own type. Leaving the function destroys the
    // unique_ptr, which frees the compartment.
    throw;
  }
  return o;
}

}  // namespace lhp::sources
