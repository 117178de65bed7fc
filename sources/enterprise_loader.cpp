// The read-only loader of the enterprise database: its unit list, the header and one compartment.
#include "sources/enterprise_loader.h"

#include <map>
#include <utility>

#include "engine/engine_error.h"
#include "engine/value_util.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_info.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_database.h"
#include "sources/plan_database_loader.h"

namespace lhp::sources {

using engine::Params;
using engine::Value;

namespace {

using plandb::Col;
using plandb::Napln;
using plandb::Zapis;
using plandb::ZapisKlic;

// Makes the element of the key current in the set and hands it back as T. Callers test the result
// for null and skip the row, with its whole subtree, when the current element is not a T.
template <class T>
T* vyber(TLesniMnozina& set, const std::string& key) {
  set.SetNovyNeboAktualniPrvek(key);
  return As<T>(set.AktualniPrvek());
}

// A "digits" column: the integer of its digits, 0 when it has none.
void Cislice(TElement& e, const Rows& r, std::int64_t i, std::initializer_list<Col> cols) {
  // A Col without a property name writes to the property named like its column. A text such as
  // "x3" in BON_R is stored as 3.
  for (const Col& c : cols)
    Zapis(e, *c.property ? c.property : c.column, Value{std::int64_t{DigitsToInt(r.text(i, c.column))}});
}

// Every query below a stand starts with this condition, so the key passed down must hold id, o, d,
// p and m. MAJ_KOD is compared with the number built from the digits: a stand row with "12-3"
// finds its child rows under 123.
constexpr const char* kStandCond = " WHERE LHC_ID = :id AND ODD = :o AND DIL = :d AND POR = :p AND MAJ_KOD = :m";

struct Walk {
  PlanDatabase& db;
  // Joins the table, the stand condition, the extra conditions and the order into one statement.
  // The key must carry a value for each parameter named in the extra conditions; an empty order
  // leaves the rows as the database returns them.
  Rows q(const std::string& table, const std::string& more, const Params& key, const std::string& order = {}) const {
    return db.QueryPrepared("SELECT * FROM " + table + kStandCond + more + (order.empty() ? "" : " ORDER BY " + order), key);
  }
};

// The key comes by value here and in the functions above this level, so what one row appends to it
// never reaches its siblings.
void nactiDrevinu(const Walk& w, TDrevina& dr, const Rows& r, std::int64_t i, Params key) {
  Napln(dr, r, i,
        {{"DR_ZKR"}, {"PROC_SOUS"}, {"DR_PUVOD"}, {"ZAST"}, {"VYSKA"}, {"TLOUSTKA"}, {"BON_A"}, {"GEN_KLAS"}, {"VYB_STR"},
         {"DR_ZAS_HA"}, {"DR_ZAS_CEL"}, {"IMISE"}, {"DR_KVAL"}, {"DR_TV"}, {"DR_TO"}, {"DR_TVYB"},
         {"DR_ZAS_TAB", "ZAS_TAB_HA"}});
  Cislice(dr, r, i, {{"BON_R"}});
  // The species code is read back from the element just filled and trimmed, so this must follow
  // Napln.
  key.emplace_back("dr", engine::trimBlanks(dr.ReadPropertyAsText("DR_ZKR")));
  // A whole percentage: compared as an integer, never as a float.
  key.emplace_back("ps", std::int64_t{dr.ReadPropertyAsInteger("PROC_SOUS")});
  // Matches on species and share together: a species SM with 30 takes the damage rows stored for
  // SM 30 and not those for SM 31.
  Rows s = w.q("T_POSKOZ", " AND PSK = :psk AND ETAZ = :etaz AND DR_ZKR = :dr AND PROC_SOUS = :ps", key, "POSKOZ_D");
  for (std::int64_t k = 0; k < s.count(); ++k) {
    if (auto* p = vyber<TPoskozeni>(*dr.PoskozeniMN(), s.text(k, "POSKOZ_D"))) Napln(*p, s, k, {{"POSKOZ_D"}, {"POSKOZ_R"}});
  }
}

// Fills a layer in a fixed order: plain values, designation, species, planting rows, and the
// planting area last.
void nactiEtaz(const Walk& w, TEtaz& e, const Rows& r, std::int64_t i, Params key) {
  // ZAL_DRUH and ZAL_P are left out of this list on purpose; they are written at the end of the
  // function.
  Napln(e, r, i,
        {{"ETAZ_PS"}, {"ETAZ_PP"}, {"HS"}, {"OBMYTI"}, {"OBN_DOBA"}, {"VEK"}, {"ZAKM"}, {"HOSP_TV"}, {"M_Z_ZASOBY"},
         {"PRO_P"}, {"PRO_NAL"}, {"PRO_POC"}, {"TV_P"}, {"TV_NAL"}, {"TV_POC"}, {"TO_P"}, {"TO_NAL"}, {"TO_DUVOD"},
         {"TO_ZPUSOB"}, {"TVYB_P"}, {"TVYB_NAL"}, {"M_TEZ_PROC"}, {"ODVOZ_TEZ"}});
  // Kept as stored, because the property below gets a normalized form that the child tables would
  // not match.
  const std::string etazNactene = r.text(i, "ETAZ");
  ZapisKlic(e, "ETAZ", NormalizeNumberLetterCodeNoZero(etazNactene));
  key.emplace_back("etaz", etazNactene);
  // Species keep their stored order: the main species comes first.
  Rows d = w.q("T_DREVIN", " AND PSK = :psk AND ETAZ = :etaz", key);
  for (std::int64_t k = 0; k < d.count(); ++k) {
    if (auto* dr = vyber<TDrevina>(*e.DrevinaMN(), d.text(k, "DR_ZKR"))) nactiDrevinu(w, *dr, d, k, key);
  }
  // These rows must exist before ZAL_P is written. With shares of 60 and 40, an area of 2.0
  // becomes 1.2 and 0.8.
  Rows z = w.q("T_ZAL_DR", " AND PSK = :psk AND ETAZ = :etaz", key);
  for (std::int64_t k = 0; k < z.count(); ++k) {
    if (auto* zal = vyber<TZalesneni>(*e.ZalesneniMN(), z.text(k, "ZAL_DR"))) Napln(*zal, z, k, {{"ZAL_DR"}, {"ZAL_DR_P"}});
  }
  // After the rows: the area setter spreads ZAL_P over them by ZAL_DR_P.
  Napln(e, r, i, {{"ZAL_DRUH"}, {"ZAL_P"}});
}

// Reads a stand group and its layers, then renames the group from the layers it found.
void nactiSkupinu(const Walk& w, TPorostniSkupina& g, const Rows& r, std::int64_t i, Params key) {
  Napln(g, r, i,
        {{"PSK_P"}, {"LES_URAD"}, {"SLT"}, {"LT"}, {"TER_TYP"}, {"PRIB_VZD"}, {"KU_KOD"}, {"PSK_TEXT"},
         {"PSK_P0", "Plocha0"}, {"PSK_V", "Vymera"}});
  // Text without a digit gives 0, so a KVAL_P of "ab" is stored as 0.
  Cislice(g, r, i, {{"KVAL_P"}, {"HOSP_ZP"}});
  // The layer queries go by this stored text, which the rename at the end does not touch.
  const std::string pskNactene = r.text(i, "PSK");
  key.emplace_back("psk", pskNactene);
  Rows e = w.q("T_ETAZ", " AND PSK = :psk", key, "ETAZ");
  for (std::int64_t k = 0; k < e.count(); ++k) {
    if (auto* et = vyber<TEtaz>(*g.EtazMN(), e.text(k, "ETAZ"))) nactiEtaz(w, *et, e, k, key);
  }
  // The group is named after its layers.
  const std::string podleEtazi = g.PSKzEtaziProKont1();
  // A group stored as "1" with layers 1 and 2 gets the name " 2/ 1". When the layers give only
  // blanks, PSK is not written here.
  if (!engine::trimBlanks(podleEtazi).empty()) g.WritePropertyAsText("PSK", podleEtazi);
}

// Puts the three columns into the first three elements of the set by position, so ORG_UR2 belongs
// to the second element.
void nactiUrovne(TPorost& p, const Rows& r, std::int64_t i) {
  TLesniMnozina* set = p.Org_UrovenMN();
  const char* cols[] = {"ORG_UR1", "ORG_UR2", "ORG_UR3"};
  for (int n = 1; n <= 3; ++n) {
    const std::string text = r.text(i, cols[n - 1]);
    // An element is added only while the set is shorter than n; one that is already there is
    // reused and just gets its number.
    if (set->PocetPrvku() < n) set->SetNovyPrvekVzdy(text);
    if (set->Count() >= n) set->GetElement(n - 1)->WritePropertyAsInteger("ORG_UROVEN", DigitsToInt(text));
  }
}

// Fills one stand from its row, then runs one query for each child table with the same five-part
// key. Groups are the only children that descend further.
void nactiPorost(const Walk& w, TPorost& p, const Rows& r, std::int64_t i, Params key) {
  Napln(p, r, i, {{"PAS_OHR"}, {"LES_OBL"}, {"SDR_POR"}, {"HIST_ROZD"}, {"HIST_LHPOD"}, {"OLH", "OLH_98"}});
  Cislice(p, r, i, {{"MAJ_KOD"}, {"HIST_LHC"}});
  ZapisKlic(p, "POR", r.text(i, "POR"));
  const std::string note = r.text(i, "POR_TEXT");
  // A blank note adds no line; any other is added as read, untrimmed.
  if (!engine::trimBlanks(note).empty()) p.POR_TEXT().push_back(note);
  nactiUrovne(p, r, i);

  Rows g = w.q("T_PSK", "", key, "PSK");
  for (std::int64_t k = 0; k < g.count(); ++k) {
    if (auto* s = vyber<TPorostniSkupina>(*p.PorostniSkupinaMN(), g.text(k, "PSK"))) nactiSkupinu(w, *s, g, k, key);
  }
  // Several special statuses: the first returned one holds.
  Rows z = w.q("T_ZVS", "", key);
  if (z.count() > 0) p.WritePropertyAsText("ZVL_STATUT", z.text(0, "ZVL_STATUT"));
  Rows c = w.q("T_KATEG", "", key, "KATEGORIE");
  for (std::int64_t k = 0; k < c.count(); ++k) {
    if (auto* kt = vyber<TKategorie1>(*p.Kategorie1MN(), c.text(k, "KATEGORIE"))) {
      Napln(*kt, c, k, {{"KATEGORIE"}, {"PORADI", "RId"}});
      // KAT_SPEC comes from the category row but is written to the stand, so with several
      // categories each row writes it again, in KATEGORIE order.
      Cislice(p, c, k, {{"KAT_SPEC"}});
    }
  }
  Rows b = w.q("T_BZL", "", key, "BZL");
  for (std::int64_t k = 0; k < b.count(); ++k) {
    if (auto* z2 = vyber<TBezlesi>(*p.BezlesiMN(), b.text(k, "BZL"))) {
      Napln(*z2, b, k, {{"BZL"}, {"KU_KOD"}, {"BZL_P"}, {"BZL_VYUZ"}, {"BZL_DRUH"}, {"BZL_P0", "Plocha0"}, {"BZL_V", "Vymera"}});
      // These two go through their digits here, while the T_JP rows below pass the same columns to
      // Napln.
      Cislice(*z2, b, k, {{"LES_URAD"}, {"KVAL_P"}});
    }
  }
  Rows j = w.q("T_JP", "", key, "JP");
  for (std::int64_t k = 0; k < j.count(); ++k) {
    if (auto* z2 = vyber<TJinyPozemek>(*p.JinyPozemekMN(), j.text(k, "JP")))
      Napln(*z2, j, k,
            {{"JP"}, {"KU_KOD"}, {"LES_URAD"}, {"JP_P"}, {"KVAL_P"}, {"JP_DRUH"}, {"JP_VYUZ"}, {"JP_P0", "Plocha0"},
             {"JP_V", "Vymera"}});
  }
}

}  // namespace

void PripojVZQ(PlanDatabase& db, const PlanAlias& alias, const std::string& user, const std::string& password) {
  db.Connect(alias, user, password);
}

std::vector<EnterpriseUnit> SeznamLHCVZQ(PlanDatabase& db) {
  Rows r = db.Query("SELECT LHC_KOD, LHC_ID, LHC_NAZ FROM T_LHC ORDER BY LHC_KOD, LHC_ID");
  std::vector<EnterpriseUnit> out;
  for (std::int64_t i = 0; i < r.count(); ++i)
    out.push_back({r.integer(i, "LHC_KOD"), r.integer(i, "LHC_ID"), r.text(i, "LHC_NAZ")});
  return out;
}

void NactiLHCOracleVZQ(TLHC& lhc, PlanDatabase& db, std::int64_t kod, std::int64_t lhcId) {
  Rows r = db.Query("SELECT * FROM T_LHC WHERE LHC_KOD = :kod AND LHC_ID = :id", {{"kod", kod}, {"id", lhcId}});
  // Thrown before anything is written, so the caller's unit keeps its values when the row is
  // missing.
  if (r.count() == 0) throw engine::EngineError("No forest unit " + std::to_string(kod) + "/" + std::to_string(lhcId), "T_LHC");
  Napln(lhc, r, 0, {{"LHC_KOD"}, {"LHC_ID", "LHC_KOD_ID"}, {"LHC_NAZ"}});
}

std::vector<std::int64_t> OddeleniOracleVZQ(PlanDatabase& db, std::int64_t lhcId) {
  Rows r = db.Query("SELECT ODD FROM T_ODD WHERE LHC_ID = :id AND ODD <> 0 ORDER BY ODD", {{"id", lhcId}});
  std::vector<std::int64_t> out;
  for (std::int64_t i = 0; i < r.count(); ++i) out.push_back(r.integer(i, "ODD"));
  return out;
}

std::unique_ptr<TOddeleni> NactiOddeleniOracleVZQ(PlanDatabase& db, std::int64_t lhcId, std::optional<std::int64_t> odd) {
  // Declared first and so destroyed last: the choice of the compartment and all queries of its
  // tree run while it exists.
  const PlanDatabase::ReadSnapshot snapshot(db);
  // Without a number the first of the ordered list is taken. A given number is not looked up in
  // T_ODD; if it has no T_DIL rows, a compartment is still returned.
  if (!odd) {
    std::vector<std::int64_t> all = OddeleniOracleVZQ(db, lhcId);
    if (all.empty()) return nullptr;
    odd = all.front();
  }
  if (*odd == 0) return nullptr;
  Walk w{db};
  auto o = std::make_unique<TOddeleni>();
  o->SetName(std::to_string(*odd));
  o->WritePropertyAsInteger("ODD", static_cast<std::int32_t>(*odd));
  Rows dily = db.QueryPrepared("SELECT * FROM T_DIL WHERE LHC_ID = :id AND ODD = :o ORDER BY DIL", {{"id", lhcId}, {"o", *odd}});
  for (std::int64_t i = 0; i < dily.count(); ++i) {
    const std::string dil = dily.text(i, "DIL");
    auto* d = vyber<TDilec>(*o->DilecMN(), dil);
    if (!d) continue;
    ZapisKlic(*d, "DIL", dil);
    Rows pory = db.QueryPrepared("SELECT * FROM T_POR WHERE LHC_ID = :id AND ODD = :o AND DIL = :d ORDER BY POR, MAJ_KOD",
                         {{"id", lhcId}, {"o", *odd}, {"d", dil}});
    // Stands by designation and owner: two owners' rows of one
    // designation are two stands.
    std::map<std::pair<std::string, std::int64_t>, TPorost*> stands;
    for (std::int64_t k = 0; k < pory.count(); ++k) {
      const std::string por = pory.text(k, "POR");
      const std::int64_t maj = DigitsToInt(pory.text(k, "MAJ_KOD"));
      // The lookup inserts a null entry for a new pair, and the reference stays valid because a
      // map does not move its entries. Assigning p below therefore fills the map.
      TPorost*& p = stands[{engine::trimBlanks(por), maj}];
      if (!p) {
        bool porExists = false;
        // The entry just inserted is still null and must not count, or the first stand of a
        // designation would seem to exist already.
        for (const auto& [key, stand] : stands) porExists = porExists || (stand && key.first == engine::trimBlanks(por));
        TLesniMnozina& set = *d->PorostMN();
        // Asking the set by designation would give back the other owner's stand. For rows "1" of
        // owner 123 and "1" of owner 5, the second must be added as a new element.
        if (porExists) set.SetNovyPrvekVzdy(por);
        else set.SetNovyNeboAktualniPrvek(por);
        p = As<TPorost>(set.AktualniPrvek());
        if (!p) continue;
      }
      // The key takes the designation as read, not the trimmed one from the map, since the queries
      // compare it with stored values.
      nactiPorost(w, *p, pory, k, {{"id", lhcId}, {"o", *odd}, {"d", dil}, {"p", por}, {"m", maj}});
    }
  }
  // Runs once, after all parts and stands are in the tree.
  o->PripravDilceAPorosty();
  return o;
}

}  // namespace lhp::sources
