// Writes the unit header and compartments of a plan tree into the plan database with bound values.
#include "sources/plan_database_writer.h"

#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/value_util.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "sources/plan_database.h"

namespace lhp::sources {

using engine::Params;
using engine::Value;

namespace {

// Stores a plan tree as rows, one INSERT per element, through the PlanDatabase it is given.
// UlozLHCDoLHP writes the unit row, and UlozOddeleniDoLHP walks a compartment from the top down,
// so a parent row goes in before the rows below it. Each level copies the key of its parent and
// adds its own key column, then passes key and column list to vloz, which has hodnota read the
// values and builds the statement. Nothing here commits, and an error stops the walk with the
// earlier rows still in the caller's transaction.
enum class Kind { Int, Num, Text, Key };
// Ties a table column to the element property that fills it. An empty property means that the
// property is named like the column, and width 0 means that the length is not checked.
struct Pole {
  const char* column;
  Kind kind;
  int width = 0;  // VARCHAR width of a text column
  const char* property = "";
};

// Looks the property up by name, so {"OLH", Kind::Text, 3, "OLH_98"} reads OLH_98 and fills OLH.
// An element without the property gives null, or "-" for a key column.
Value hodnota(const TElement& e, const Pole& c) {
  const char* name = *c.property ? c.property : c.column;
  const PropInfo* p = e.classInfo().find(name);
  if (!p) return c.kind == Kind::Key ? Value{std::string("-")} : Value{};
  switch (c.kind) {
    case Kind::Int: return std::int64_t{e.ReadPropertyAsInteger(name)};
    // The number comes from the property's own getFloat; a property without one is stored as null.
    case Kind::Num: return p->getFloat ? Value{p->getFloat(e)} : Value{};
    case Kind::Text: {
      std::string t = e.ReadPropertyAsText(name);
      // Empty text is stored as null, not as an empty string.
      if (t.empty()) return Value{};
      return t;
    }
    case Kind::Key: return StoredDesignation(e.ReadPropertyAsText(name));
  }
  return {};
}

// INSERT INTO table (key..., columns...) VALUES (:key..., :columns...)
void vloz(PlanDatabase& db, const char* table, const Params& key, const TElement& e, const std::vector<Pole>& cols) {
  // Names and marks grow in step with params, since each mark must find a bound value of the same
  // name. Key LHC_KOD with column ZAST gives "(LHC_KOD, ZAST) VALUES (:LHC_KOD, :ZAST)".
  std::string names, marks;
  Params params = key;
  for (const auto& [k, v] : key) {
    names += (names.empty() ? "" : ", ") + k;
    marks += (marks.empty() ? ":" : ", :") + k;
  }
  // The separator is added before each column without a test, so the key must hold at least one
  // entry.
  for (const Pole& c : cols) {
    Value v = hodnota(e, c);
    // Checked before the statement is sent: "ABCD" for a column of width 3 throws and this row is
    // not inserted.
    if (c.width > 0) {
      if (auto* s = std::get_if<std::string>(&v); s && static_cast<int>(s->size()) > c.width)
        throw engine::EngineError("Value too long for column " + std::string(c.column), table);
    }
    names += std::string(", ") + c.column;
    marks += std::string(", :") + c.column;
    params.emplace_back(c.column, std::move(v));
  }
  db.Execute(std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")", params);
}

// Picks the elements of type T in the order of the set and skips those of other types. A null set
// gives an empty list. The pointers are borrowed and valid only as long as the elements are.
template <class T>
std::vector<const T*> prvky(const TLesniMnozina* set) {
  std::vector<const T*> out;
  if (!set) return out;
  for (int i = 0; i < set->Count(); ++i)
    if (auto* e = As<T>(set->GetElement(i))) out.push_back(e);
  return out;
}

// Key texts go through StoredDesignation, just as hodnota does for Kind::Key, so both ways give
// the same stored form.
std::string klic(const TElement& e, const char* property) { return StoredDesignation(e.ReadPropertyAsText(property)); }

}  // namespace

void UlozLHCDoLHP(PlanDatabase& db, const TLHC& lhc, std::int64_t kod, std::int64_t id) {
  // With ETAT_TO 1200 and ETAT_TV 300 the row gets ETAT_TC 1500. The name, unlike the texts that
  // vloz checks, is cut to 40 instead of being refused.
  const std::int64_t to = lhc.ReadPropertyAsInteger("ETAT_TO"), tv = lhc.ReadPropertyAsInteger("ETAT_TV");
  db.Execute("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ, ETAT_TO, ETAT_TC) VALUES (:kod, :id, :naz, :to, :tc)",
             {{"kod", kod}, {"id", id}, {"naz", lhc.LHC_NAZ().substr(0, 40)}, {"to", to}, {"tc", to + tv}});
}

void UlozOddeleniDoLHP(PlanDatabase& db, const TOddeleni& o, std::int64_t kod, std::int64_t id) {
  const std::int64_t odd = o.ReadPropertyAsInteger("ODD"), oddId = o.ReadPropertyAsInteger("RId");
  for (const TDilec* d : prvky<TDilec>(o.DilecMN())) {
    for (const TPorost* p : prvky<TPorost>(d->PorostMN())) {
      // These six columns begin the key of each row written below for this stand; deeper levels
      // extend copies of it.
      Params stand = {{"LHC_KOD", kod}, {"LHC_KOD_ID", id}, {"ODD", odd}, {"ODD_ID", oddId},
                      {"DIL", klic(*d, "DIL")}, {"POR", klic(*p, "POR")}};
      Params row = stand;
      std::vector<Pole> cols = {{"MAJ_KOD", Kind::Int}, {"LES_OBL", Kind::Text, 3}, {"PAS_OHR", Kind::Text, 3},
                                {"OLH", Kind::Text, 3, "OLH_98"}, {"HIST_LHC", Kind::Int}, {"HIST_LHPOD", Kind::Int}};
      // Only the first entry of POR_TEXT is stored, cut to 250. It travels with the key values, so
      // the width check of vloz does not apply to it.
      row.emplace_back("POR_TEXT", p->POR_TEXT().empty() ? Value{} : Value{p->POR_TEXT().front().substr(0, 250)});
      const TLesniMnozina* urovne = p->Org_UrovenMN();
      const char* ur[] = {"OR_UR1_KOD", "OR_UR2_KOD", "OR_UR3_KOD"};
      // The first three levels fill the three columns by position. With two levels OR_UR3_KOD is
      // null, and a fourth level would not be stored.
      for (int n = 0; n < 3; ++n)
        row.emplace_back(ur[n], n < urovne->Count() ? Value{std::int64_t{urovne->GetElement(n)->ReadPropertyAsInteger("ORG_UROVEN")}}
                                                    : Value{});
      vloz(db, "POROST", row, *p, cols);
      for (const TPorostniSkupina* g : prvky<TPorostniSkupina>(p->PorostniSkupinaMN())) {
        // A copy, so that the PSK of one group does not stay in the key of the next; ek, dk, zk
        // and kk work the same way.
        Params gk = stand;
        gk.emplace_back("PSK", klic(*g, "PSK"));
        vloz(db, "POROST_SKUP", gk, *g,
             {{"KVAL_P", Kind::Int}, {"LES_URAD", Kind::Int}, {"SLT", Kind::Text, 4}, {"TER_TYP", Kind::Text, 4},
              {"PSK_P0", Kind::Num, 0, "Plocha0"}, {"PSK_V", Kind::Num, 0, "Vymera"}, {"PSK_P", Kind::Num},
              {"LT", Kind::Text, 4}, {"PRIB_VZD", Kind::Int}, {"PSK_TEXT", Kind::Text, 250}});
        for (const TEtaz* e : prvky<TEtaz>(g->EtazMN())) {
          Params ek = gk;
          ek.emplace_back("ETAZ", klic(*e, "ETAZ"));
          vloz(db, "ETAZ", ek, *e,
               {{"HOSP_TV", Kind::Text, 2}, {"ETAZ_PS", Kind::Int}, {"ETAZ_PP", Kind::Num}, {"VEK", Kind::Int},
                {"ZAKM", Kind::Int}, {"HS", Kind::Text, 3}, {"OBMYTI", Kind::Int}, {"OBN_DOBA", Kind::Int}});
          for (const TDrevina* dr : prvky<TDrevina>(e->DrevinaMN())) {
            Params dk = ek;
            dk.emplace_back("DR_ZKR", klic(*dr, "DR_ZKR"));
            vloz(db, "DREVINA", dk, *dr,
                 {{"ZAST", Kind::Int}, {"VYSKA", Kind::Int}, {"TLOUSTKA", Kind::Int}, {"BON_R", Kind::Int},
                  {"BON_A", Kind::Int}, {"DR_ZAS_HA", Kind::Int}, {"DR_ZAS_CEL", Kind::Int},
                  {"OBJ_SOUSI", Kind::Int, 0, "PROC_SOUS"}});
            // Damage rows repeat the key of their DREVINA row without a key column of their own.
            for (const TPoskozeni* s : prvky<TPoskozeni>(dr->PoskozeniMN()))
              vloz(db, "SKODY", dk, *s, {{"POSKOZ_D", Kind::Int}, {"POSKOZ_R", Kind::Int}});
          }
          for (const TZalesneni* z : prvky<TZalesneni>(e->ZalesneniMN())) {
            // Starts from the ETAZ key, not from dk, because these rows hang beside DREVINA and
            // not below it.
            Params zk = ek;
            zk.emplace_back("ZAL_DR", klic(*z, "ZAL_DR"));
            vloz(db, "DREV_ZALES", zk, *z, {{"ZAL_DRUH", Kind::Text, 2}, {"ZAL_DR_P", Kind::Int}, {"ZAL_P", Kind::Num}});
          }
        }
      }
      for (const TKategorie1* k : prvky<TKategorie1>(p->Kategorie1MN())) {
        Params kk = stand;
        kk.emplace_back("KATEGORIE", klic(*k, "KATEGORIE"));
        // The column list is empty, so the row consists of its key alone.
        vloz(db, "PREKRYV", kk, *k, {});
      }
      // BEZLESI and JINE_POZ take the stand key as it is; BZL and JP are read as ordinary integer
      // columns.
      for (const TBezlesi* b : prvky<TBezlesi>(p->BezlesiMN()))
        vloz(db, "BEZLESI", stand, *b,
             {{"BZL", Kind::Int}, {"KVAL_P", Kind::Int}, {"KU_KOD", Kind::Int}, {"BZL_P0", Kind::Num, 0, "Plocha0"},
              {"BZL_V", Kind::Num, 0, "Vymera"}, {"BZL_DRUH", Kind::Text, 3}});
      for (const TJinyPozemek* j : prvky<TJinyPozemek>(p->JinyPozemekMN()))
        vloz(db, "JINE_POZ", stand, *j,
             {{"JP", Kind::Int}, {"KU_KOD", Kind::Int}, {"KVAL_P", Kind::Int}, {"JP_P0", Kind::Num, 0, "Plocha0"},
              {"JP_V", Kind::Num, 0, "Vymera"}});
    }
  }
}

}  // namespace lhp::sources
