// The 1998 loader below a stand: categories, special statuses, unstocked land, other land and other areas.
#include "sources/loader98_rows.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/ovr98.h"

namespace lhp::sources::loader98 {

using engine::Table;

// ---- categories ------------------------------------------------------------------------

void NactiKategorie(Walk& w, TPorost& p) {
  TKategorie1MN* set = p.Kategorie1MN();
  Table& t = w.form.TB_PREKRYV1;
  for (t.first(); !t.eof(); t.next()) {
    const std::string ktg = Text(t, "KTG_Str");
    set->SetNovyPrvek(ktg);
    TKategorie1* k = set->Kategorie1();
    if (!k) {
      ShowMessage(Oznaceni(p) + ktg + " vyskytuje se duplicitní označení kategorie v překryvu." + VazbaId(t));
      continue;
    }
    try {
      RowValues v;
      v.integer("RId", Int(t, "Id")).integer("Vazba", Int(t, "Vazba")).text("KATEGORIE", Text(t, "KTG_STR"));
      v.text("Puvodni_oznaceni", Text(t, "KTG_STR"));
      v.applyTo(*k);
    } catch (const std::exception&) {
      k->SetKATEGORIE(ktg);
      ShowMessage("Chyba při načítání kategorie : " + Oznaceni(*k));
      Zahod(*set, k);
    }
  }
}

// ---- special statuses ------------------------------------------------------------------

namespace {

// The rows of the stand's status table into its special-status set. A row
// whose status came before from the table is a duplicate; one that meets
// the element made from the stand's own status fills that element.
void nactiRadkyZvlSt(Table& t, TPorost& p, TZvlStMN& set) {
  for (t.first(); !t.eof(); t.next()) {
    const std::string status = Text(t, "ZVL_STATUT");
    set.SetNovyPrvek(status);
    TZvlSt* z = set.ZvlSt();
    const bool created = z != nullptr;
    if (!z) {
      set.SetJmenoAktualnihoPrvku(status);
      z = set.ZvlSt();
      if (!z) continue;
      if (!z->BylNoveVytvoren()) {
        ShowMessage(Oznaceni(p) + " vyskytuje se duplicitní označení násobného zvl. statutu \"" + status + "\" " +
                    VazbaId(t));
        continue;
      }
    }
    const std::string name = z->Name();
    try {
      RowValues v;
      v.identity(t, status).text("ZVL_STATUT", status);
      v.applyTo(*z);
      PodrzJmeno(*z, name);
    } catch (const std::exception&) {
      if (created) z->SetZVL_STATUT(status);
      ShowMessage("Chyba při načítání ZvlSt : " + Oznaceni(*z));
      // A row left out takes only what it brought: the element made from
      // the stand's own status stays.
      if (created) Zahod(set, z);
    }
  }
}

}  // namespace

void NactiZvlSt(Walk& w, TPorost& p) {
  Table& t = w.form.Tb_ZvlSt;
  if (!t.active()) return;
  TZvlStMN* set = p.ZvlStMN();
  try {
    nactiRadkyZvlSt(t, p, *set);
  } catch (const std::exception&) {
    // The statuses read so far stay; the rest of the table is not read.
    ShowMessage("Chyba při načítání ZvlSt : " + Oznaceni(p));
  }
  // The stand's own status that no row of the table matched gives its value
  // to the first status of the table.
  if (set->Count() > 1) {
    auto* first = As<TZvlSt>(set->GetElement(0));
    auto* second = As<TZvlSt>(set->GetElement(1));
    if (first && second && first->BylNoveVytvoren()) {
      second->WritePropertyAsText("ZVL_STATUT", first->ZVL_STATUT());
      p.SetBylEditovan(true);
      second->SetBylEditovan(true);
      set->FreeElement(first);
    }
  }
}

// ---- unstocked land, other land, other areas ----------------------------------------------

namespace {

// How one land kind names the shared columns.
struct LandKind {
  const char* key;       // key column and key property (BZL, JP, OST)
  const char* failure;   // the message of a row that cannot be read
  // Its use and kind columns, each with its property.
  std::vector<std::pair<const char*, const char*>> texts;
  const char* pupfl;     // JP_PUPFL of other land; nullptr for the others
  // The properties of the owner, quality, parcel and inventory columns,
  // named with the kind's suffix ("MAJ_KOD_BZL").
  const char* majKod;
  const char* majDruh;
  const char* kvalP;
  const char* potVlast;
  const char* skupParc;
  const char* invCis;
  const char* areas[3];  // the area columns and their properties (BZL_P0, BZL_P, BZL_V)
};

const LandKind kBezlesi{"BZL",
                        "Chyba při načítání bezlesí : ",
                        {{"BZL_VYUZ", "BZL_VYUZ"}, {"BZL_DRUH", "BZL_DRUH"}},
                        nullptr,
                        "MAJ_KOD_BZL",
                        "MAJ_DRUH_BZL",
                        "KVAL_P_BZL",
                        "POT_VLAST_BZL",
                        "SKUPPARC_BZL",
                        "INV_CIS_BZL",
                        {"BZL_P0", "BZL_P", "BZL_V"}};
const LandKind kJinyPozemek{"JP",
                            "Chyba při načítání jiného pozemku : ",
                            {{"JP_VYUZ", "JP_VYUZ"}, {"JP_DRUH", "JP_DRUH"}, {"DRUH_POZ", "DRUH_POZ_JP"}},
                            "JP_PUPFL",
                            "MAJ_KOD_JP",
                            "MAJ_DRUH_JP",
                            "KVAL_P_JP",
                            "POT_VLAST_JP",
                            "SKUPPARC_JP",
                            "INV_CIS_JP",
                            {"JP_P0", "JP_P", "JP_V"}};
const LandKind kOstatni{"OST",
                        "Chyba při načítání ostatní plochy : ",
                        {{"OST_VYUZ", "OST_VYUZ"}, {"VYUZITI", "OP_DRUH"}, {"DRUH_POZ", "DRUH_POZ_OST"}},
                        nullptr,
                        "MAJ_KOD_OST",
                        "MAJ_DRUH_OST",
                        "KVAL_P_OST",
                        "POT_VLAST_OST",
                        "SKUPPARC_OST",
                        "INV_CIS_OST",
                        {"OST_P0", "OST_P", "OST_V"}};

void nactiPozemek(Walk& w, Table& t, TElement& e, const LandKind& kind, std::int64_t key) {
  RowValues v;
  v.identity(t, std::to_string(key)).integer(kind.key, key);
  if (kind.pupfl) v.text(kind.pupfl, Text(t, kind.pupfl));
  v.integer(kind.majKod, Int(t, "MAJ_KOD")).integer(kind.majDruh, Int(t, "MAJ_DRUH"));
  const auto kuKod = static_cast<std::int32_t>(Int(t, "KU_KOD"));
  const auto lesUrad = static_cast<std::int32_t>(Int(t, "LES_URAD"));
  v.integer("KU_KOD", kuKod).integer("LLES_URAD", lesUrad);
  for (const char* area : kind.areas) v.number(area, Num6(t, area));
  v.integer(kind.kvalP, Int(t, "KVAL_P"));
  for (const auto& [column, property] : kind.texts) v.text(property, Text(t, column));
  v.integer(kind.potVlast, Int(t, "POT_VLAST"));
  v.text(kind.skupParc, Text(t, "SKUPPARC"));
  v.text(kind.invCis, Text(t, "INV_CIS"));
  const std::int32_t urad = w.Urad(lesUrad, kuKod);
  v.applyTo(e);
  if (urad != lesUrad) e.WritePropertyAsInteger("LLES_URAD", urad);
}

// One row read into the element just made for it; a row that cannot be
// read is reported and its element freed.
void nactiNeboZahod(Walk& w, Table& t, TLesniMnozina& set, const LandKind& kind, std::int64_t key) {
  TElement* e = set.AktualniPrvek();
  if (!e) return;
  const std::string name = e->Name();
  try {
    nactiPozemek(w, t, *e, kind, key);
    PodrzJmeno(*e, name);
  } catch (const std::exception&) {
    e->WritePropertyAsInteger(kind.key, static_cast<std::int32_t>(key));
    ShowMessage(kind.failure + Oznaceni(*e));
    Zahod(set, e);
  }
}

// "a", "b", ... "z", "aa", "ab", ...: the suffix of the n-th repeat of a key.
std::string pripona(int n) {
  std::string s;
  for (++n; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('a' + (n - 1) % 26));
  return s;
}

}  // namespace

void NactiBezlesi(Walk& w, TPorost& p) {
  TBezlesiMN* set = p.BezlesiMN();
  Table& t = w.form.Tb_BZL;
  for (t.first(); !t.eof(); t.next()) {
    const std::int64_t bzl = Int(t, "BZL");
    if (bzl == 0) {
      ShowMessage(Oznaceni(p) + " vyskytuje se chybné označení bezlesi.");
      continue;
    }
    // A repeated number takes the first free suffix: 3, 3a, 3b, ...
    const std::string key = std::to_string(bzl);
    set->SetNovyPrvek(key);
    for (int n = 0; !set->Bezlesi(); ++n) set->SetNovyPrvek(key + pripona(n));
    nactiNeboZahod(w, t, *set, kBezlesi, bzl);
  }
}

void NactiJinePozemky(Walk& w, TPorost& p) {
  TJinyPozemekMN* set = p.JinyPozemekMN();
  Table& t = w.form.Tb_jine;
  for (t.first(); !t.eof(); t.next()) {
    const std::int64_t jp = Int(t, "JP");
    set->SetNovyPrvekVzdy(std::to_string(jp));
    nactiNeboZahod(w, t, *set, kJinyPozemek, jp);
  }
}

void NactiOstatni(Walk& w, TPorost& p) {
  TOstatniMN* set = p.OstatniMN();
  Table& t = w.form.Tb_OST;
  for (t.first(); !t.eof(); t.next()) {
    const std::int64_t ost = Int(t, "OST");
    set->SetNovyPrvekVzdy(std::to_string(ost));
    nactiNeboZahod(w, t, *set, kOstatni, ost);
  }
}

}  // namespace lhp::sources::loader98
