// The loader of the plan database: the unit header and one compartment, level by level, with bound values.
#include "sources/plan_database_loader.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "engine/engine_error.h"
#include "engine/value_util.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_database.h"

namespace lhp::sources {

using engine::Params;
using engine::Value;

namespace plandb {

// The value's kind picks the branch, and the setters the property publishes pick the write within
// it. The element's class info is asked by name, so the same reader code serves every level of the
// tree.
void Zapis(TElement& e, std::string_view property, const Value& v) {
  const PropInfo* p = e.classInfo().find(property);
  if (!p || engine::isNull(v)) return;
  if (auto* i = std::get_if<std::int64_t>(&v)) {
    // An integer column can feed a property that has only a float setter: a stored 12 arrives
    // there as 12.0. When an ordinal or string setter exists, the integer route is taken instead.
    if (p->setFloat && !p->setOrd && !p->setStr) p->setFloat(e, static_cast<double>(*i));
    else WritePropFromInteger(&e, p, static_cast<std::int32_t>(*i));
  } else if (auto* d = std::get_if<double>(&v)) {
    // A fractional number for a property without a float setter goes through its text form, so the
    // fraction is not cut off by an integer write.
    if (p->setFloat) p->setFloat(e, *d);
    else WritePropFromText(&e, p, engine::valueToText(v, engine::FieldType::Number));
  } else if (auto* s = std::get_if<std::string>(&v)) {
    WritePropFromText(&e, p, *s);
  } else if (auto* b = std::get_if<bool>(&v)) {
    WritePropFromInteger(&e, p, *b ? 1 : 0);
  }
}

// Works in two passes over the same list: the first collects the values, the second writes them.
// The index k keeps both in step, so values[k] belongs to the k-th pair.
void Napln(TElement& e, const Rows& r, std::int64_t row, std::initializer_list<Col> cols) {
  // Every column read before anything is written: a missing one leaves
  // the element as it was.
  std::vector<Value> values;
  values.reserve(cols.size());
  for (const Col& c : cols) values.push_back(r.value(row, c.column));
  std::size_t k = 0;
  // {"OLH", "OLH_98"} reads column OLH and writes property OLH_98; {"DIL"} leaves the property
  // empty, so the column name serves for both. Blank values are passed on too, and Zapis skips
  // them.
  for (const Col& c : cols) Zapis(e, *c.property ? c.property : c.column, values[k++]);
}

// Used for DIL, POR, PSK and ETAZ, whose elements vyber looks up by name in their set.
void ZapisKlic(TElement& e, std::string_view property, const std::string& text) {
  // The name is copied before the write, because the property's setter may change it and the old
  // one would then be lost.
  const std::string name = e.Name();
  if (const PropInfo* p = e.classInfo().find(property)) WritePropFromText(&e, p, text);
  if (e.Name() != name) e.SetName(name);
}

std::string Oznaceni(const TElement& e) { return e.ReadPropertyAsText("CeleOznaceni"); }

}  // namespace plandb

namespace {

using plandb::Col;
using plandb::Napln;
using plandb::Oznaceni;
using plandb::ZapisKlic;

// Selects the element of the key in the set, creating it when missing; the
// element keeps the name the set gave it.
template <class T>
T* vyber(TLesniMnozina& set, const std::string& key) {
  // The set makes the element of this key its current one, and the next line fetches it. A second
  // row with the same key therefore lands in the same element, where its non-blank columns
  // overwrite the earlier ones. Callers test the result for null before filling it.
  set.SetNovyNeboAktualniPrvek(key);
  return As<T>(set.AktualniPrvek());
}

// Appended directly after a table name, hence the leading blank. The four bound names must match
// the parameters that Walk::select passes.
constexpr const char* kOddCond = " WHERE LHC_KOD = :kod AND LHC_KOD_ID = :id AND ODD = :odd AND ODD_ID = :oddid";

// A key column of a level table and the condition value that selects it.
struct KeyCol {
  const char* column;
  const char* param;
};

// The state of one compartment's load, handed down through all the level readers. The cache is
// keyed by table name alone and holds rows of this compartment only, so another compartment needs
// a new Walk.
struct Walk {
  PlanDatabase& db;
  StatusLine* status;
  std::int64_t kod, id, odd, oddId;
  void show(const std::string& text) const { ShowStatusInEdit(text, status); }
  // An empty designation becomes "-" here, because the group keys in select are built from the raw
  // column text, where it is stored as "-". Without this, a stand with an empty DIL would find
  // none of its groups.
  Params standKey(const std::string& dil, const std::string& por) const {
    return {{"dil", StoredDesignation(dil)}, {"por", StoredDesignation(por)}};
  }

  // The rows of the table whose key columns equal the condition values
  // (compared as the server compares VARCHAR: exactly), in the order given.
  // Each table is read once per compartment, by the compartment's key, and
  // its rows grouped by the key columns: a few statements a compartment
  // instead of one per stand, group, layer and species.
  Rows select(const char* table, std::initializer_list<KeyCol> keys, const char* order, const Params& cond) const {
    // The first call for a table fixes its grouping and order for the life of the Walk. Every call
    // for one table must therefore pass the same key columns in the same sequence.
    auto it = cache.find(table);
    if (it == cache.end()) {
      std::string sql = std::string("SELECT * FROM ") + table + kOddCond;
      if (*order) sql += std::string(" ORDER BY ") + order;
      // The text differs only by table and order, so the prepared statement is reused for the next
      // compartment. All four values are bound as 64-bit integers on every run, as QueryPrepared
      // requires.
      Level level{db.QueryPrepared(sql, {{"kod", kod}, {"id", id}, {"odd", odd}, {"oddid", oddId}}), {}};
      for (std::int64_t i = 0; i < level.rows.count(); ++i) {
        std::string k;
        // The separator closes each part so that neighbouring columns cannot run together: "A" and
        // "BC" give a different key from "AB" and "C", though both would join to "ABC".
        for (const KeyCol& c : keys) k += level.rows.text(i, c.column) + '\x1f';
        // Indexes are appended in result order, so the ORDER BY of the whole table also holds
        // inside each group.
        level.groups[k].push_back(i);
      }
      it = cache.emplace(table, std::move(level)).first;
    }
    std::string k;
    for (const KeyCol& c : keys) {
      // Conditions are found by parameter name, so their position in cond does not matter; the
      // order of keys alone shapes the lookup key. It has to be built exactly as the group keys
      // above.
      auto v = std::find_if(cond.begin(), cond.end(), [&](const auto& p) { return p.first == c.param; });
      if (v != cond.end())
        if (auto* text = std::get_if<std::string>(&v->second)) k += *text;
      // Added even when the condition is absent or not text, so the key keeps its number of parts.
      k += '\x1f';
    }
    auto g = it->second.groups.find(k);
    // A key without rows yields an empty result that still has the table's columns, and the
    // callers' loops simply do not run.
    return it->second.rows.Subset(g == it->second.groups.end() ? std::vector<std::int64_t>{} : g->second);
  }

  // The groups hold row indexes into rows, so the two belong together and the rows must not be
  // reordered.
  struct Level {
    Rows rows;
    std::map<std::string, std::vector<std::int64_t>> groups;
  };
  // Mutable because the readers receive the Walk as const, while select fills the cache on first
  // use of a table.
  mutable std::map<std::string, Level> cache;
};

constexpr KeyCol kDil{"DIL", "dil"}, kPor{"POR", "por"}, kPsk{"PSK", "psk"}, kEtaz{"ETAZ", "etaz"}, kDr{"DR_ZKR", "dr"};

// The key comes by value: the species part added below stays in this call and does not leak into
// the next species of the same storey. The storey and group readers extend their keys the same
// way.
void nactiDrevinu(const Walk& w, TDrevina& dr, const Rows& r, std::int64_t i, Params key) {
  Napln(dr, r, i,
        {{"DR_ZKR"}, {"DR_PUVOD"}, {"IMISE"}, {"GEN_KLAS"}, {"VYB_STR"}, {"ZAST"}, {"VYSKA"}, {"TLOUSTKA"}, {"BON_R"},
         {"BON_A"}, {"DR_ZAS_HA"}, {"DR_ZAS_CEL"}, {"DR_KVAL"}, {"DR_TV"}, {"DR_TO"}, {"OBJ_SOUSI", "PROC_SOUS"}});
  // Read back after Napln has written it, and trimmed, since the comparison with DR_ZKR in SKODY
  // is exact and padding would miss the damage rows.
  key.emplace_back("dr", engine::trimBlanks(dr.ReadPropertyAsText("DR_ZKR")));
  Rows s = w.select("SKODY", {kDil, kPor, kPsk, kEtaz, kDr}, "POSKOZ_D", key);
  TLesniMnozina* set = dr.PoskozeniMN();
  for (std::int64_t k = 0; k < s.count(); ++k) {
    if (auto* p = vyber<TPoskozeni>(*set, s.text(k, "POSKOZ_D"))) Napln(*p, s, k, {{"POSKOZ_D"}, {"POSKOZ_R"}, {"POSKOZ_ST"}});
  }
}

void nactiEtaz(const Walk& w, TEtaz& e, const Rows& r, std::int64_t i, Params key) {
  Napln(e, r, i,
        {{"HOSP_TV"}, {"ETAZ_PS"}, {"ETAZ_PP"}, {"VEK"}, {"ZAKM"}, {"HS"}, {"OBMYTI"}, {"OBN_DOBA"}, {"PRO_P"},
         {"PRO_NAL"}, {"PRO_POC"}, {"TV_P"}, {"TV_NAL"}, {"TV_POC"}, {"TO_P"}, {"TO_DUVOD"}, {"TO_NAL"}, {"TVYB_P"},
         {"TVYB_NAL"}, {"ZP_TEZ_ST"}, {"TER_TYP_ST"}, {"NALEH_ST"}});
  ZapisKlic(e, "ETAZ", r.text(i, "ETAZ"));
  // Taken from the element, not from the row, so the lower tables are matched by the designation
  // as the property presents it.
  key.emplace_back("etaz", e.ReadPropertyAsText("ETAZ"));
  // Species keep their stored order: the main species comes first.
  Rows d = w.select("DREVINA", {kDil, kPor, kPsk, kEtaz}, "", key);
  for (std::int64_t k = 0; k < d.count(); ++k) {
    if (auto* dr = vyber<TDrevina>(*e.DrevinaMN(), d.text(k, "DR_ZKR"))) nactiDrevinu(w, *dr, d, k, key);
  }
  Rows z = w.select("DREV_ZALES", {kDil, kPor, kPsk, kEtaz}, "", key);
  for (std::int64_t k = 0; k < z.count(); ++k) {
    if (auto* zal = vyber<TZalesneni>(*e.ZalesneniMN(), z.text(k, "ZAL_DR")))
      Napln(*zal, z, k, {{"ZAL_DR"}, {"ZAL_DRUH"}, {"ZAL_DR_P"}, {"ZAL_P"}});
  }
}

void nactiSkupinu(const Walk& w, TPorostniSkupina& g, const Rows& r, std::int64_t i, Params key) {
  Napln(g, r, i,
        {{"KVAL_P"}, {"LES_URAD"}, {"SLT"}, {"TER_TYP"}, {"PSK_P"}, {"LT"}, {"PRIB_VZD"}, {"PSK_TEXT"},
         {"PSK_P0", "Plocha0"}, {"PSK_V", "Vymera"}});
  ZapisKlic(g, "PSK", r.text(i, "PSK"));
  // The key now holds dil, por and psk, the three parts by which ETAZ is grouped.
  key.emplace_back("psk", g.ReadPropertyAsText("PSK"));
  Rows e = w.select("ETAZ", {kDil, kPor, kPsk}, "ETAZ", key);
  for (std::int64_t k = 0; k < e.count(); ++k) {
    w.show("pred načtením etáže ");
    if (auto* et = vyber<TEtaz>(*g.EtazMN(), e.text(k, "ETAZ"))) {
      nactiEtaz(w, *et, e, k, key);
      w.show("načtena etáž " + Oznaceni(*et));
    }
  }
}

// The levels are matched by position, not by key, so codes 5, 5 and 0 stay three separate
// elements. A blank code is written as 0, whereas Napln would leave the property alone.
void nactiUrovne(TPorost& p, const Rows& r, std::int64_t i) {
  TLesniMnozina* set = p.Org_UrovenMN();
  const char* cols[] = {"OR_UR1_KOD", "OR_UR2_KOD", "OR_UR3_KOD"};
  for (int n = 1; n <= 3; ++n) {
    const std::string text = r.text(i, cols[n - 1]);
    const std::int64_t v = r.integer(i, cols[n - 1]);
    // Only missing positions are added: with one element present, n = 1 reuses it and n = 2 and 3
    // each append one.
    if (set->PocetPrvku() < n) set->SetNovyPrvekVzdy(text);
    if (set->Count() >= n) set->GetElement(n - 1)->WritePropertyAsInteger("ORG_UROVEN", static_cast<std::int32_t>(v));
  }
}

void nactiPorost(const Walk& w, TPorost& p, const Rows& r, std::int64_t i, const std::string& dil) {
  Napln(p, r, i,
        {{"MAJ_KOD"}, {"LES_OBL"}, {"PAS_OHR"}, {"HIST_ROZD"}, {"HIST_LHC"}, {"HIST_LHPOD"}, {"KATEG_ST"},
         {"DRUH_UZIV_ST"}, {"TER_SK_POR_ST"}, {"OLH", "OLH_98"}});
  ZapisKlic(p, "POR", DesignationFromStore(r.text(i, "POR")));
  const std::string note = r.text(i, "POR_TEXT");
  // The note is appended to the list, not assigned, so loading a stand twice would repeat it.
  if (!engine::trimBlanks(note).empty()) p.POR_TEXT().push_back(note);
  nactiUrovne(p, r, i);
  w.show("načteny polozky porostu " + Oznaceni(p));

  const std::string por = p.ReadPropertyAsText("POR");
  // Built after POR is written, because it reads the designation back from the element. The four
  // tables below share it, and nactiSkupinu extends its own copy.
  const Params key = w.standKey(dil, por);
  Rows g = w.select("POROST_SKUP", {kDil, kPor}, "PSK", key);
  for (std::int64_t k = 0; k < g.count(); ++k) {
    w.show("Před načtením porostní skupiny ");
    if (auto* s = vyber<TPorostniSkupina>(*p.PorostniSkupinaMN(), g.text(k, "PSK"))) {
      nactiSkupinu(w, *s, g, k, key);
      w.show("načtena porostní skupina " + Oznaceni(*s));
    }
  }
  Rows c = w.select("PREKRYV", {kDil, kPor}, "KATEGORIE", key);
  for (std::int64_t k = 0; k < c.count(); ++k) {
    w.show("Před načtením kategorie ");
    if (auto* kt = vyber<TKategorie1>(*p.Kategorie1MN(), c.text(k, "KATEGORIE"))) {
      Napln(*kt, c, k, {{"KATEGORIE"}});
      w.show("načtena kategorie " + Oznaceni(*kt));
    }
  }
  Rows b = w.select("BEZLESI", {kDil, kPor}, "BZL, BZL_ID", key);
  for (std::int64_t k = 0; k < b.count(); ++k) {
    w.show("Před načtením bezlesi ");
    if (auto* z = vyber<TBezlesi>(*p.BezlesiMN(), b.text(k, "BZL"))) {
      Napln(*z, b, k,
            {{"BZL"}, {"KVAL_P"}, {"KU_KOD"}, {"BZL_P"}, {"BZL_DRUH"}, {"BZL_VYUZ"}, {"BZL_P0", "Plocha0"}, {"BZL_V", "Vymera"}});
      w.show("načteno bezlesí " + Oznaceni(*z));
    }
  }
  Rows j = w.select("JINE_POZ", {kDil, kPor}, "JP, JP_ID", key);
  for (std::int64_t k = 0; k < j.count(); ++k) {
    w.show("Před načtením jiných pozemků ");
    if (auto* z = vyber<TJinyPozemek>(*p.JinyPozemekMN(), j.text(k, "JP"))) {
      Napln(*z, j, k,
            {{"JP"}, {"KU_KOD"}, {"MAJ_KOD"}, {"KVAL_P"}, {"DRUH_POZ"}, {"LES_URAD"}, {"JP_P"}, {"JP_DRUH"}, {"JP_VYUZ"},
             {"JP_P0", "Plocha0"}, {"JP_V", "Vymera"}});
      w.show("načten jiný pozemek " + Oznaceni(*z));
    }
  }
}

}  // namespace

void NactiLHCOracleLHP(TLHC& lhc, PlanDatabase& db, std::int64_t kod, std::int64_t id) {
  Rows r = db.Query("SELECT * FROM LHC WHERE LHC_KOD = :kod AND LHC_KOD_ID = :id", {{"kod", kod}, {"id", id}});
  if (r.count() == 0) throw engine::EngineError("No forest unit " + std::to_string(kod) + "/" + std::to_string(id), "LHC");
  // Both figures are read before the first write, so a missing column throws while the header is
  // still untouched. With ETAT_TC 1000 and ETAT_TO 700, ETAT_TV becomes 300.
  const std::int64_t etatTo = r.integer(0, "ETAT_TO"), etatTc = r.integer(0, "ETAT_TC");
  Napln(lhc, r, 0, {{"LHC_KOD"}, {"LHC_KOD_ID"}, {"LHC_NAZ"}});
  lhc.WritePropertyAsText("LHP_OD", r.text(0, "LHP_OD"));
  lhc.WritePropertyAsText("LHP_DO", r.text(0, "LHP_DO"));
  lhc.WritePropertyAsInteger("ETAT_TO", static_cast<std::int32_t>(etatTo));
  lhc.WritePropertyAsInteger("ETAT_TV", static_cast<std::int32_t>(etatTc - etatTo));
}

std::vector<OddKey> OddeleniOracleLHP(PlanDatabase& db, std::int64_t kod, std::int64_t id) {
  // POROST has a row per stand, so DISTINCT reduces them to one per compartment. The loader takes
  // the first entry as its default, which relies on this order.
  Rows r = db.Query("SELECT DISTINCT ODD, ODD_ID FROM POROST WHERE LHC_KOD = :kod AND LHC_KOD_ID = :id ORDER BY ODD, ODD_ID",
                    {{"kod", kod}, {"id", id}});
  std::vector<OddKey> out;
  for (std::int64_t i = 0; i < r.count(); ++i) out.push_back({r.integer(i, "ODD"), r.integer(i, "ODD_ID")});
  return out;
}

std::unique_ptr<TOddeleni> NactiOddeleniOracleLHP(PlanDatabase& db, StatusLine* status, std::int64_t kod, std::int64_t id,
                                                  std::optional<OddKey> which) {
  // Declared first so that it spans the choice of compartment and all its tables, and ends on
  // every return or exception.
  const PlanDatabase::ReadSnapshot snapshot(db);
  if (!which) {
    std::vector<OddKey> all = OddeleniOracleLHP(db, kod, id);
    if (all.empty()) return nullptr;
    which = all.front();
  }
  Rows r = db.QueryPrepared("SELECT * FROM POROST WHERE LHC_KOD = :kod AND LHC_KOD_ID = :id AND ODD = :odd AND ODD_ID = :oddid"
                    " ORDER BY DIL, POR",
                    {{"kod", kod}, {"id", id}, {"odd", which->odd}, {"oddid", which->oddId}});
  // Also the answer for a compartment that was asked for explicitly but has no stand row.
  if (r.count() == 0) return nullptr;
  auto o = std::make_unique<TOddeleni>();
  Walk w{db, status, kod, id, which->odd, which->oddId, {}};
  o->SetName(std::to_string(which->odd));
  o->WritePropertyAsInteger("ODD", static_cast<std::int32_t>(which->odd));
  o->WritePropertyAsInteger("RId", static_cast<std::int32_t>(which->oddId));
  // Stands already loaded, by DIL and POR; emplace reports a repeated pair by returning false.
  std::set<std::pair<std::string, std::string>> loaded;
  for (std::int64_t i = 0; i < r.count(); ++i) {
    w.show("před načtením porostu ");
    const std::string dil = DesignationFromStore(r.text(i, "DIL"));
    const std::string por = DesignationFromStore(r.text(i, "POR"));
    // Successive stands of one DIL select the same element here, so the part is created once and
    // collects them all.
    auto* d = vyber<TDilec>(*o->DilecMN(), dil);
    if (!d) continue;
    ZapisKlic(*d, "DIL", dil);
    auto* p = vyber<TPorost>(*d->PorostMN(), por);
    // A repeated stand row would load the stand's lower levels and its
    // note a second time.
    if (!p || !loaded.emplace(d->ReadPropertyAsText("DIL"), por).second) continue;
    w.show("načten porost " + Oznaceni(*p));
    nactiPorost(w, *p, r, i, d->ReadPropertyAsText("DIL"));
  }
  // Runs once all stands are in place, and before the caller receives the compartment.
  o->PripravDilceAPorosty();
  return o;
}

}  // namespace lhp::sources
