// The plan database: schema, aliases, the connection with lazy transactions and the list of forest units.
#include "sources/plan_database.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "base/ini_file.h"
#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/value_util.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/settings.h"

namespace lhp::sources {

using engine::EngineError;
using engine::Params;
using engine::Value;

namespace {

// The stand key of the plan tables and the columns each table adds.
#define LHP_STAND_KEY "LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, ODD INTEGER NOT NULL, ODD_ID INTEGER NOT NULL, " \
                      "DIL VARCHAR(3) NOT NULL, POR VARCHAR(3) NOT NULL"
// Each key extends the one before by joining string literals: six columns for a stand, seven for a
// group, eight for a layer. None ends in a comma, so a table's own columns must begin with one.
#define LHP_GROUP_KEY LHP_STAND_KEY ", PSK VARCHAR(5) NOT NULL"
#define LHP_LAYER_KEY LHP_GROUP_KEY ", ETAZ VARCHAR(3) NOT NULL"

// Tables come before the indexes that name them. IF NOT EXISTS lets the list run again on a
// finished database, but it also means that a column added here does not reach a table that
// already exists. Only LHC has a primary key; the other tables accept duplicate rows. Neighbouring
// literals join, so a comma forgotten between two statements would merge them into one.
const std::vector<std::string> kPlanSchema = {
    "CREATE TABLE IF NOT EXISTS LHC (LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, LHC_NAZ VARCHAR(40), "
    "LHP_OD INTEGER, LHP_DO INTEGER, ETAT_TO INTEGER, ETAT_TC INTEGER, PRIMARY KEY (LHC_KOD, LHC_KOD_ID))",
    "CREATE TABLE IF NOT EXISTS MAJETEK (LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, MAJ_KOD INTEGER, "
    "MAJ_NAZ VARCHAR(60))",
    "CREATE TABLE IF NOT EXISTS POROST (" LHP_STAND_KEY ", MAJ_KOD INTEGER, LES_OBL VARCHAR(3), PAS_OHR VARCHAR(3), "
    "OLH VARCHAR(3), OR_UR1_KOD INTEGER, OR_UR2_KOD INTEGER, OR_UR3_KOD INTEGER, HIST_ROZD VARCHAR(10), "
    "POR_TEXT VARCHAR(250), HIST_LHC INTEGER, HIST_LHPOD INTEGER, KATEG_ST VARCHAR(10), DRUH_UZIV_ST VARCHAR(10), "
    "TER_SK_POR_ST VARCHAR(10))",
    "CREATE TABLE IF NOT EXISTS PREKRYV (" LHP_STAND_KEY ", KATEGORIE VARCHAR(3) NOT NULL)",
    "CREATE TABLE IF NOT EXISTS POROST_SKUP (" LHP_GROUP_KEY ", KVAL_P INTEGER, LES_URAD INTEGER, SLT VARCHAR(4), "
    "TER_TYP VARCHAR(4), PSK_P0 DOUBLE PRECISION, PSK_V DOUBLE PRECISION, PSK_P DOUBLE PRECISION, LT VARCHAR(4), "
    "PRIB_VZD INTEGER, PSK_TEXT VARCHAR(250))",
    "CREATE TABLE IF NOT EXISTS PS_V_KU (" LHP_GROUP_KEY ", KU_KOD INTEGER, PLOCHA DOUBLE PRECISION)",
    "CREATE TABLE IF NOT EXISTS ETAZ (" LHP_LAYER_KEY ", HOSP_TV VARCHAR(2), ETAZ_PS INTEGER, ETAZ_PP DOUBLE PRECISION, "
    "VEK INTEGER, ZAKM INTEGER, HS VARCHAR(3), OBMYTI INTEGER, OBN_DOBA INTEGER, PRO_P DOUBLE PRECISION, "
    "PRO_NAL INTEGER, PRO_POC INTEGER, TV_P DOUBLE PRECISION, TV_NAL INTEGER, TV_POC INTEGER, TO_P DOUBLE PRECISION, "
    "TO_DUVOD VARCHAR(3), TO_NAL INTEGER, TVYB_P DOUBLE PRECISION, TVYB_NAL INTEGER, ZP_TEZ_ST VARCHAR(10), "
    "TER_TYP_ST VARCHAR(10), NALEH_ST VARCHAR(10))",
    "CREATE TABLE IF NOT EXISTS DREVINA (" LHP_LAYER_KEY ", DR_ZKR VARCHAR(3) NOT NULL, DR_PUVOD VARCHAR(2), "
    "IMISE VARCHAR(2), GEN_KLAS VARCHAR(3), VYB_STR VARCHAR(2), ZAST INTEGER, VYSKA INTEGER, TLOUSTKA INTEGER, "
    "BON_R INTEGER, BON_A INTEGER, DR_ZAS_HA INTEGER, DR_ZAS_CEL INTEGER, DR_KVAL INTEGER, DR_TV DOUBLE PRECISION, "
    "DR_TO DOUBLE PRECISION, OBJ_SOUSI INTEGER)",
    "CREATE TABLE IF NOT EXISTS DREV_ZALES (" LHP_LAYER_KEY ", ZAL_DR VARCHAR(3) NOT NULL, ZAL_DRUH VARCHAR(2), "
    "ZAL_DR_P INTEGER, ZAL_P DOUBLE PRECISION)",
    "CREATE TABLE IF NOT EXISTS SKODY (" LHP_LAYER_KEY ", DR_ZKR VARCHAR(3) NOT NULL, POSKOZ_D INTEGER NOT NULL, "
    "POSKOZ_R INTEGER, POSKOZ_ST INTEGER)",
    "CREATE TABLE IF NOT EXISTS BEZLESI (" LHP_STAND_KEY ", BZL INTEGER NOT NULL, BZL_ID INTEGER, KVAL_P INTEGER, "
    "KU_KOD INTEGER, BZL_P0 DOUBLE PRECISION, BZL_V DOUBLE PRECISION, BZL_P DOUBLE PRECISION, BZL_DRUH VARCHAR(3), "
    "BZL_VYUZ VARCHAR(3))",
    "CREATE TABLE IF NOT EXISTS JINE_POZ (" LHP_STAND_KEY ", JP INTEGER NOT NULL, JP_ID INTEGER, KU_KOD INTEGER, "
    "MAJ_KOD INTEGER, KVAL_P INTEGER, DRUH_POZ VARCHAR(3), LES_URAD INTEGER, JP_P0 DOUBLE PRECISION, "
    "JP_V DOUBLE PRECISION, JP_P DOUBLE PRECISION, JP_DRUH VARCHAR(3), JP_VYUZ VARCHAR(3))",
    "CREATE TABLE IF NOT EXISTS PARC_PL_JP (LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, KU_KOD INTEGER, "
    "PARC VARCHAR(20), PLOCHA DOUBLE PRECISION)",
    // The loader selects every level by the key above it: one index each.
    "CREATE INDEX IF NOT EXISTS MAJETEK_KLIC ON MAJETEK (LHC_KOD, LHC_KOD_ID)",
    "CREATE INDEX IF NOT EXISTS POROST_KLIC ON POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS PREKRYV_KLIC ON PREKRYV (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS POROST_SKUP_KLIC ON POROST_SKUP (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS PS_V_KU_KLIC ON PS_V_KU (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK)",
    "CREATE INDEX IF NOT EXISTS ETAZ_KLIC ON ETAZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK)",
    "CREATE INDEX IF NOT EXISTS DREVINA_KLIC ON DREVINA (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ)",
    "CREATE INDEX IF NOT EXISTS DREV_ZALES_KLIC ON DREV_ZALES (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ)",
    "CREATE INDEX IF NOT EXISTS SKODY_KLIC ON SKODY (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, DR_ZKR)",
    "CREATE INDEX IF NOT EXISTS BEZLESI_KLIC ON BEZLESI (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS JINE_POZ_KLIC ON JINE_POZ (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS PARC_PL_JP_KLIC ON PARC_PL_JP (LHC_KOD, LHC_KOD_ID)",
};

// These keys have no LHC_KOD and no ODD_ID. The owner MAJ_KOD belongs to the key instead, so rows
// of one stand can be told apart by owner.
#define LHP_T_STAND_KEY "LHC_ID INTEGER NOT NULL, ODD INTEGER NOT NULL, DIL VARCHAR(3) NOT NULL, POR VARCHAR(3) NOT NULL, " \
                        "MAJ_KOD INTEGER NOT NULL"
#define LHP_T_LAYER_KEY LHP_T_STAND_KEY ", PSK VARCHAR(5) NOT NULL, ETAZ VARCHAR(3) NOT NULL"

// Only T_LHC holds both LHC_KOD and LHC_ID; the other tables refer to the unit by LHC_ID alone.
// The order and rerun rules of the plan schema hold here too, and the indexes follow the key
// columns from the unit downwards.
const std::vector<std::string> kEnterpriseSchema = {
    "CREATE TABLE IF NOT EXISTS T_LHC (LHC_KOD INTEGER NOT NULL, LHC_ID INTEGER NOT NULL, LHC_NAZ VARCHAR(40), "
    "PRIMARY KEY (LHC_KOD, LHC_ID))",
    "CREATE TABLE IF NOT EXISTS T_ODD (LHC_ID INTEGER NOT NULL, ODD INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS T_DIL (LHC_ID INTEGER NOT NULL, ODD INTEGER NOT NULL, DIL VARCHAR(3) NOT NULL)",
    // The stand's own MAJ_KOD is a text column ("digits"); below it the owner is a number.
    "CREATE TABLE IF NOT EXISTS T_POR (LHC_ID INTEGER NOT NULL, ODD INTEGER NOT NULL, DIL VARCHAR(3) NOT NULL, "
    "POR VARCHAR(3) NOT NULL, MAJ_KOD VARCHAR(10), PAS_OHR VARCHAR(3), LES_OBL VARCHAR(3), SDR_POR VARCHAR(3), "
    "HIST_ROZD VARCHAR(10), HIST_LHPOD INTEGER, HIST_LHC VARCHAR(10), OLH VARCHAR(3), POR_TEXT VARCHAR(250), "
    "ORG_UR1 VARCHAR(10), ORG_UR2 VARCHAR(10), ORG_UR3 VARCHAR(10))",
    "CREATE TABLE IF NOT EXISTS T_PSK (" LHP_T_STAND_KEY ", PSK VARCHAR(5) NOT NULL, PSK_P DOUBLE PRECISION, "
    "LES_URAD INTEGER, SLT VARCHAR(4), LT VARCHAR(4), TER_TYP VARCHAR(4), PRIB_VZD INTEGER, KU_KOD INTEGER, "
    "PSK_TEXT VARCHAR(250), KVAL_P VARCHAR(10), HOSP_ZP VARCHAR(10), PSK_P0 DOUBLE PRECISION, PSK_V DOUBLE PRECISION)",
    "CREATE TABLE IF NOT EXISTS T_ZVS (" LHP_T_STAND_KEY ", ZVL_STATUT VARCHAR(5))",
    "CREATE TABLE IF NOT EXISTS T_KATEG (" LHP_T_STAND_KEY ", KATEGORIE VARCHAR(3) NOT NULL, PORADI INTEGER, "
    "KAT_SPEC VARCHAR(10))",
    "CREATE TABLE IF NOT EXISTS T_BZL (" LHP_T_STAND_KEY ", BZL INTEGER NOT NULL, KU_KOD INTEGER, "
    "BZL_P DOUBLE PRECISION, BZL_VYUZ VARCHAR(3), BZL_DRUH VARCHAR(3), LES_URAD VARCHAR(10), KVAL_P VARCHAR(10), "
    "BZL_P0 DOUBLE PRECISION, BZL_V DOUBLE PRECISION)",
    "CREATE TABLE IF NOT EXISTS T_JP (" LHP_T_STAND_KEY ", JP INTEGER NOT NULL, KU_KOD INTEGER, LES_URAD INTEGER, "
    "JP_P DOUBLE PRECISION, KVAL_P INTEGER, JP_DRUH VARCHAR(3), JP_VYUZ VARCHAR(3), JP_P0 DOUBLE PRECISION, "
    "JP_V DOUBLE PRECISION)",
    "CREATE TABLE IF NOT EXISTS T_ETAZ (" LHP_T_LAYER_KEY ", ETAZ_PS INTEGER, ETAZ_PP DOUBLE PRECISION, HS VARCHAR(3), "
    "OBMYTI INTEGER, OBN_DOBA INTEGER, VEK INTEGER, ZAKM INTEGER, HOSP_TV VARCHAR(2), M_Z_ZASOBY DOUBLE PRECISION, "
    "PRO_P DOUBLE PRECISION, PRO_NAL INTEGER, PRO_POC INTEGER, TV_P DOUBLE PRECISION, TV_NAL INTEGER, TV_POC INTEGER, "
    "TO_P DOUBLE PRECISION, TO_NAL INTEGER, TO_DUVOD VARCHAR(3), TO_ZPUSOB VARCHAR(3), TVYB_P DOUBLE PRECISION, "
    "TVYB_NAL INTEGER, M_TEZ_PROC DOUBLE PRECISION, ODVOZ_TEZ DOUBLE PRECISION, ZAL_DRUH VARCHAR(2), "
    "ZAL_P DOUBLE PRECISION)",
    // PROC_SOUS is a whole percentage: an integer column, so the damage
    // rows are matched exactly.
    "CREATE TABLE IF NOT EXISTS T_DREVIN (" LHP_T_LAYER_KEY ", DR_ZKR VARCHAR(3) NOT NULL, PROC_SOUS INTEGER, "
    "DR_PUVOD VARCHAR(2), ZAST INTEGER, VYSKA INTEGER, TLOUSTKA INTEGER, BON_A INTEGER, GEN_KLAS VARCHAR(3), "
    "VYB_STR VARCHAR(2), DR_ZAS_HA INTEGER, DR_ZAS_CEL INTEGER, IMISE VARCHAR(2), DR_KVAL INTEGER, "
    "DR_TV DOUBLE PRECISION, DR_TO DOUBLE PRECISION, DR_TVYB DOUBLE PRECISION, BON_R VARCHAR(10), DR_ZAS_TAB INTEGER)",
    "CREATE TABLE IF NOT EXISTS T_ZAL_DR (" LHP_T_LAYER_KEY ", ZAL_DR VARCHAR(3) NOT NULL, ZAL_DR_P INTEGER)",
    "CREATE TABLE IF NOT EXISTS T_POSKOZ (" LHP_T_LAYER_KEY ", DR_ZKR VARCHAR(3) NOT NULL, PROC_SOUS INTEGER, "
    "POSKOZ_D INTEGER NOT NULL, POSKOZ_R INTEGER)",

    "CREATE INDEX IF NOT EXISTS T_ODD_KLIC ON T_ODD (LHC_ID, ODD)",
    "CREATE INDEX IF NOT EXISTS T_DIL_KLIC ON T_DIL (LHC_ID, ODD, DIL)",
    "CREATE INDEX IF NOT EXISTS T_POR_KLIC ON T_POR (LHC_ID, ODD, DIL, POR)",
    "CREATE INDEX IF NOT EXISTS T_PSK_KLIC ON T_PSK (LHC_ID, ODD, DIL, POR, MAJ_KOD)",
    "CREATE INDEX IF NOT EXISTS T_ZVS_KLIC ON T_ZVS (LHC_ID, ODD, DIL, POR, MAJ_KOD)",
    "CREATE INDEX IF NOT EXISTS T_KATEG_KLIC ON T_KATEG (LHC_ID, ODD, DIL, POR, MAJ_KOD)",
    "CREATE INDEX IF NOT EXISTS T_BZL_KLIC ON T_BZL (LHC_ID, ODD, DIL, POR, MAJ_KOD)",
    "CREATE INDEX IF NOT EXISTS T_JP_KLIC ON T_JP (LHC_ID, ODD, DIL, POR, MAJ_KOD)",
    "CREATE INDEX IF NOT EXISTS T_ETAZ_KLIC ON T_ETAZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK)",
    "CREATE INDEX IF NOT EXISTS T_DREVIN_KLIC ON T_DREVIN (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ)",
    "CREATE INDEX IF NOT EXISTS T_ZAL_DR_KLIC ON T_ZAL_DR (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ)",
    "CREATE INDEX IF NOT EXISTS T_POSKOZ_KLIC ON T_POSKOZ (LHC_ID, ODD, DIL, POR, MAJ_KOD, PSK, ETAZ, DR_ZKR)",
};

#undef LHP_STAND_KEY
#undef LHP_GROUP_KEY
#undef LHP_LAYER_KEY
#undef LHP_T_STAND_KEY
#undef LHP_T_LAYER_KEY

// Runs the statements in list order and opens no transaction of its own, so an exception stops the
// run at the failing statement.
void runAll(engine::ServerConnection& c, const std::vector<std::string>& statements) {
  for (const std::string& s : statements) c.execute(s);
}

// A value of a libpq keyword list: in single quotes, "\" and "'" escaped.
std::string pgQuoted(const std::string& v) {
  // The quotes keep blanks inside one value and let an empty value be written as ''. For example,
  // a'b becomes 'a\'b'.
  std::string out = "'";
  for (char ch : v) {
    if (ch == '\\' || ch == '\'') out += '\\';
    out += ch;
  }
  return out + "'";
}

// A value of an ODBC connection string: in braces, "}" doubled.
std::string odbcQuoted(const std::string& v) {
  // Inside braces a semicolon does not end the value, and only the closing brace needs doubling:
  // a}b becomes {a}}b}.
  std::string out = "{";
  for (char ch : v) {
    out += ch;
    if (ch == '}') out += '}';
  }
  return out + "}";
}

// Both spellings count, in any case. This choice decides whether the connect string is a file path
// without a login.
bool isSqlite(std::string_view backend) {
  return engine::equalsIgnoreCase(backend, "sqlite3") || engine::equalsIgnoreCase(backend, "sqlite");
}
// The name oracle is handled as ODBC, with the same keyword form. A backend that is neither SQLite
// nor ODBC gets the libpq form in ConnectStringWithLogin.
bool isOdbc(std::string_view backend) {
  return engine::equalsIgnoreCase(backend, "odbc") || engine::equalsIgnoreCase(backend, "oracle");
}

// Whether a connection string names a login (user or password keyword).
bool carriesLogin(const std::string& connect) {
  const std::string low = engine::toLowerAscii(connect);
  for (const char* k : {"password", "pwd", "user", "uid"}) {
    // The search goes on after a hit that does not count. In "dbname=user user=x" the first "user"
    // is a value, and only the second one is a keyword.
    for (std::size_t p = low.find(k); p != std::string::npos; p = low.find(k, p + 1)) {
      // A keyword starts the string or follows a blank or a semicolon, which covers both the libpq
      // and the ODBC form.
      const bool startsWord = p == 0 || low[p - 1] == ' ' || low[p - 1] == ';';
      // Blanks may stand before the equals sign, so "user =x" counts, while "userdata=1" does not
      // because a letter follows "user".
      std::size_t e = p + std::string_view(k).size();
      while (e < low.size() && low[e] == ' ') ++e;
      if (startsWord && e < low.size() && low[e] == '=') return true;
    }
  }
  return false;
}

}  // namespace

const std::vector<std::string>& PlanDatabaseSchema() { return kPlanSchema; }
const std::vector<std::string>& EnterpriseDatabaseSchema() { return kEnterpriseSchema; }
void CreatePlanDatabase(engine::ServerConnection& c) { runAll(c, kPlanSchema); }
void CreateEnterpriseDatabase(engine::ServerConnection& c) { runAll(c, kEnterpriseSchema); }

// Only an empty or all-blank designation becomes the dash; other text is stored unchanged,
// including blanks around it.
std::string StoredDesignation(std::string_view designation) {
  return engine::trimBlanks(designation).empty() ? std::string("-") : std::string(designation);
}
// Reverses StoredDesignation. The dash is reserved for the empty designation, also with blanks
// around it, so it cannot serve as a designation of its own.
std::string DesignationFromStore(std::string_view stored) {
  return engine::trimBlanks(stored) == "-" ? std::string() : std::string(stored);
}

// ---- aliases ----

std::optional<PlanAlias> ReadAlias(const IniFile& ini, std::string_view name) {
  // A missing entry, one without a semicolon, one with nothing before it and one carrying a login
  // all give the same empty result, so the caller cannot tell them apart.
  if (!ini.KeyExists(kAliasSection, name)) return std::nullopt;
  const std::string v = ini.ReadString(kAliasSection, name, "");
  // Only the first semicolon divides the entry, so the connect string may hold more of them:
  // "odbc;DSN=a;DBQ=b" gives the backend odbc and the connect string "DSN=a;DBQ=b".
  const std::size_t semi = v.find(';');
  if (semi == std::string::npos || semi == 0) return std::nullopt;
  PlanAlias a{std::string(name), engine::trimBlanks(v.substr(0, semi)), engine::trimBlanks(v.substr(semi + 1))};
  // The login has to come from the user at connect time, so an entry that names one is treated as
  // absent.
  if (carriesLogin(a.connect)) return std::nullopt;
  return a;
}

// Both checks run before the write, so a refused alias leaves the settings untouched. A semicolon
// in the backend would move the split made by ReadAlias: backend "a;b" with connect "c" would read
// back as "a" and "b;c".
void WriteAlias(IniFile& ini, const PlanAlias& alias) {
  if (carriesLogin(alias.connect)) throw std::invalid_argument("an alias names no user and no password");
  if (alias.backend.find(';') != std::string::npos) throw std::invalid_argument("a backend name has no ';'");
  ini.WriteString(kAliasSection, alias.name, alias.backend + ";" + alias.connect);
}

std::optional<PlanAlias> AliasZNastaveni(const std::filesystem::path& programDirectory, const std::string& name) {
  const ZrkSettings settings = ZrkSettings::ForProgram(programDirectory);
  // The first file with a usable entry wins. An entry that ReadAlias rejects does not stop the
  // search in the files after it.
  for (const IniFile* ini : settings.Files())
    if (std::optional<PlanAlias> a = ReadAlias(*ini, name)) return a;
  return std::nullopt;
}

std::string ConnectStringWithLogin(const PlanAlias& alias, const std::string& user, const std::string& password) {
  // For SQLite the connect string is the file path itself, so anything appended would name another
  // file.
  if (isSqlite(alias.backend)) return alias.connect;
  if (isOdbc(alias.backend)) {
    std::string s = alias.connect;
    // The separator is added only where it is missing. "DSN=a" with user u and password p;q gives
    // "DSN=a;UID={u};PWD={p;q};".
    if (!s.empty() && s.back() != ';') s += ';';
    return s + "UID=" + odbcQuoted(user) + ";PWD=" + odbcQuoted(password) + ";";
  }
  // The blank before each keyword separates it from what the alias holds: "host=h" becomes "host=h
  // user='u' password='p'".
  return alias.connect + " user=" + pgQuoted(user) + " password=" + pgQuoted(password);
}

// ---- rows ----

Rows::Rows(std::unique_ptr<engine::MemoryTable> t) : t_(std::move(t)) {}
// Destroying the owned table needs the complete MemoryTable type, which this source file includes.
Rows::~Rows() = default;
// A moved-from object owns no table, and its other methods would dereference null. It may only be
// destroyed or assigned to.
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;

std::int64_t Rows::count() const { return t_->recordCount(); }
const std::vector<engine::FieldDef>& Rows::fields() const { return t_->fields(); }

// The comparison ignores case because servers report column names in different case. If a name
// occurs twice, the first column is used.
int Rows::column(std::string_view name) const {
  const auto& f = t_->fields();
  for (std::size_t i = 0; i < f.size(); ++i)
    if (engine::equalsIgnoreCase(f[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool Rows::has(std::string_view name) const { return column(name) >= 0; }

// Copies the listed records in the order given, so a number listed twice gives the row twice. This
// object stays unchanged, and the result has its own table.
Rows Rows::Subset(const std::vector<std::int64_t>& rows) const {
  auto t = std::make_unique<engine::MemoryTable>(t_->tableName(), t_->fields());
  for (std::int64_t i : rows) t->appendRaw(t_->readRecord(i));
  t->setReadOnly(true);
  return Rows(std::move(t));
}

Value Rows::value(std::int64_t row, std::string_view name) const {
  const int c = column(name);
  // An unknown column is an error here, so a mistyped name in integer, text or number cannot pass
  // for a zero or an empty text. Use has to ask for an optional column first.
  if (c < 0) throw EngineError("Field '" + std::string(name) + "' not found", t_->tableName());
  return t_->readField(row, c);
}

// Reads whatever type the server delivered for the column. Null gives 0, so a caller who must tell
// null from zero has to use value.
std::int64_t Rows::integer(std::int64_t row, std::string_view name) const {
  const Value v = value(row, name);
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // Rounds to the nearest whole number instead of cutting off. In the default rounding mode halves
  // go to the even side: 2.5 gives 2 and 3.5 gives 4.
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::nearbyint(*d));
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    const std::string t = engine::trimBlanks(*s);
    // Blank text counts as 0, like null; without this test std::stod would throw on it.
    if (t.empty()) return 0;
    try {
      // Text is read as a floating-point number first, so "12.0" gives 12 and "12.6" gives 13.
      return static_cast<std::int64_t>(std::nearbyint(std::stod(t)));
    } catch (const std::exception&) {
      throw EngineError("'" + t + "' is not a valid integer value for field '" + std::string(name) + "'", t_->tableName());
    }
  }
  return 0;
}

// Numbers are turned into text too. Null and boolean values give an empty text.
std::string Rows::text(std::int64_t row, std::string_view name) const {
  const Value v = value(row, name);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (std::holds_alternative<double>(v)) return engine::valueToText(v, engine::FieldType::Number);
  return {};
}

double Rows::number(std::int64_t row, std::string_view name) const {
  const Value v = value(row, name);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&v)) {
    std::string t = engine::trimBlanks(*s);
    // A decimal comma is accepted: "2,25" is turned into "2.25" before parsing, since std::stod in
    // the default C locale stops at a comma.
    for (char& ch : t)
      if (ch == ',') ch = '.';
    // Blank text gives 0 as in integer, and so does null through the last return.
    if (t.empty()) return 0;
    try {
      return std::stod(t);
    } catch (const std::exception&) {
      throw EngineError("'" + t + "' is not a valid float value for field '" + std::string(name) + "'", t_->tableName());
    }
  }
  return 0;
}

// ---- the connection ----

PlanDatabase::PlanDatabase(std::string name) : name_(std::move(name)) {}

// Destroying the object ends an open transaction by the rules of Disconnect. An exception leaving
// a destructor would terminate the program, so failures are swallowed.
PlanDatabase::~PlanDatabase() {
  try {
    Disconnect();
  } catch (...) {
    // A lost server: the engine rolls back with the connection.
  }
}

void PlanDatabase::Connect(const PlanAlias& alias, const std::string& user, const std::string& password) {
  // An existing connection is kept even when the alias or user differs. To change databases, call
  // Disconnect first.
  if (conn_) return;
  if (isSqlite(alias.backend) && !std::filesystem::is_regular_file(alias.connect)) {
    // SQLite would make an empty database of a mistyped name.
    throw EngineError("The plan database file does not exist", name_);
  }
  // Prepared statements belong to the connection that made them and must not be used with a new
  // one.
  prepared_.clear();
  std::vector<std::string> secrets;
  if (!password.empty()) secrets.push_back(password);
  // If the connection cannot be made, the exception leaves conn_ empty and the object simply stays
  // disconnected.
  conn_ = std::make_shared<engine::ServerConnection>(alias.backend, ConnectStringWithLogin(alias, user, password), name_,
                                                     std::move(secrets));
  // False from a write through Execute until Commit or Rollback succeeds. Disconnect uses it to
  // choose between commit and rollback.
  completed_ = true;
}

// The connection is shared, not taken over, so the caller may keep using it. A transaction the
// caller has opened directly on it counts as completed and is committed by Disconnect, unless
// Execute writes in the meantime.
void PlanDatabase::Attach(std::shared_ptr<engine::ServerConnection> c) {
  prepared_.clear();
  conn_ = std::move(c);
  completed_ = true;
}

// Returns true only when a transaction was committed here. It is false without a connection,
// without an open transaction and after a rollback.
bool PlanDatabase::Disconnect() {
  prepared_.clear();
  if (!conn_) return false;
  bool committed = false;
  // The connection moves to a local variable first, so this object is already disconnected if
  // commit or rollback throws.
  auto c = std::move(conn_);
  conn_.reset();
  if (c->inTransaction()) {
    // Writes made through Execute and not yet confirmed by Commit are rolled back. An open
    // transaction without such writes is committed.
    if (completed_) {
      c->commit();
      committed = true;
    } else {
      c->rollback();
    }
  }
  completed_ = true;
  return committed;
}

// Query, QueryPrepared and Execute fetch the connection here, so using them while disconnected
// raises an EngineError instead of dereferencing null.
engine::ServerConnection& PlanDatabase::connection() {
  if (!conn_) throw EngineError("Database is not connected", name_);
  return *conn_;
}

// Starts no transaction. Inside an open one it runs on the same connection as the writes.
Rows PlanDatabase::Query(const std::string& sql, const Params& params) {
  engine::ServerConnection& c = connection();
  ++statements_;
  // The log gets the SQL text without the parameter values, before the statement runs, so a
  // failing statement is logged too.
  if (StatementLog) StatementLog(sql);
  return Rows(c.query(sql, params, name_));
}

Rows PlanDatabase::QueryPrepared(const std::string& sql, const Params& params) {
  engine::ServerConnection& c = connection();
  // The cache key is the exact SQL text. Changing values belong in params; written into the text,
  // each would prepare and keep another statement.
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    it = prepared_.emplace(sql, c.prepare(sql)).first;
    // Counts preparations, while statements_ counts runs: one text run three times without an
    // error adds 1 here and 3 there.
    ++preparedCount_;
  }
  ++statements_;
  if (StatementLog) StatementLog(sql);
  try {
    return Rows(it->second->run(params, name_));
  } catch (...) {
    // A statement that failed is prepared anew next time.
    prepared_.erase(it);
    throw;
  }
}

std::int64_t PlanDatabase::Execute(const std::string& sql, const Params& params) {
  engine::ServerConnection& c = connection();
  // The first write opens the transaction, and later writes join it until Commit, Rollback or
  // Disconnect. Nothing is committed per statement.
  if (!c.inTransaction()) c.startTransaction();
  // Set before the statement runs, so a failed write also leads to a rollback at Disconnect unless
  // the caller decides otherwise.
  completed_ = false;
  ++statements_;
  if (StatementLog) StatementLog(sql);
  return c.execute(sql, params);
}

// Holds one transaction open over several reads. Without a connection, or inside a transaction
// that is already open, it does nothing and its conn_ stays empty, so of nested snapshots only the
// outermost ends the transaction.
PlanDatabase::ReadSnapshot::ReadSnapshot(PlanDatabase& db) {
  if (!db.conn_ || db.conn_->inTransaction()) return;
  db.conn_->startTransaction();
  // Sharing the connection keeps it alive until the snapshot ends, even if the database object
  // disconnects earlier.
  conn_ = db.conn_;
}

PlanDatabase::ReadSnapshot::~ReadSnapshot() {
  // Commit, Rollback or Disconnect may have ended the transaction in the meantime, and then
  // nothing is left to do.
  if (!conn_ || !conn_->inTransaction()) return;
  try {
    // Reads leave nothing to keep. A write made through Execute during the snapshot joins its
    // transaction and is lost here unless it was committed before.
    conn_->rollback();
  } catch (...) {
    // A lost server ends the transaction with the connection.
  }
}

bool PlanDatabase::InTransaction() const { return conn_ && conn_->inTransaction(); }

// If the commit throws, completed_ keeps its value, so unconfirmed writes are still rolled back by
// Disconnect. With no open transaction only the flag is set.
void PlanDatabase::Commit() {
  if (InTransaction()) conn_->commit();
  completed_ = true;
}

// Setting the flag after a rollback clears the mark left by the discarded writes, so they do not
// influence a later Disconnect.
void PlanDatabase::Rollback() {
  if (InTransaction()) conn_->rollback();
  completed_ = true;
}

// ---- the list of forest units ----

TFU_DTB_LES::TFU_DTB_LES(std::function<std::optional<PlanAlias>(const std::string&)> aliases, LoginPrompt* prompt,
                         StatusLine* status)
    : aliases_(std::move(aliases)), prompt_(prompt), status_(status) {}

TFU_DTB_LES::~TFU_DTB_LES() {
  // These lines only report progress; no table is closed one by one. The actual closing is the
  // single Disconnect below.
  for (const char* t : {"Zavíráni tabulek PREKRYV ", "Zavíráni tabulky SKODY", "Zavíráni tabulky DREV_ZALES",
                        "Zavíráni tabulky BEZLESI", "Zavíráni tabulky JINE_POZ", "Zavíráni tabulky PARC_PL_JP",
                        "Zavíráni tabulek DREVINA", "Zavíráni tabulek ETAZ ", "Zavíráni tabulek POROST_SKUP",
                        "Zavíráni tabulek POROST ", "Zavíráni tabulek MAJETEK ", "Zavíráni tabulky LHC "})
    status(t);
  try {
    if (db_.InTransaction()) status("Zavíráni tabulky commit");
    // Disconnecting here, not in the destructor of db_, lets an error text reach the status line.
    // That later destructor then finds no connection and does nothing.
    db_.Disconnect();
  } catch (const std::exception& e) {
    status(e.what());
  }
  status("Tabulky zavřeny");
}

void TFU_DTB_LES::status(const std::string& text) { ShowStatusInEdit(text, status_); }

bool TFU_DTB_LES::PrihlasDoDatabaze(PlanDatabase& db, const std::string& user, const std::string& alias) {
  // An open connection is used as it is, without asking and without comparing the user or alias.
  if (db.Connected()) return true;
  // Both fields live outside the loop, so what the prompt leaves in them is offered again in the
  // next round.
  std::string aliasField = alias, userField = user;
  // Repeats until the login succeeds or the user gives up, which Ask reports with false. Without a
  // prompt the loop is never entered and the result is false.
  while (prompt_) {
    std::string password;  // the field starts empty every time
    if (!prompt_->Ask(aliasField, userField, password)) break;
    try {
      // Without an alias function every alias is unknown, which is reported like a failed
      // connection and leads to another round.
      std::optional<PlanAlias> a = aliases_ ? aliases_(aliasField) : std::nullopt;
      if (!a) throw EngineError("Unknown alias " + aliasField, db.name());
      db.Connect(*a, userField, password);
    } catch (const EngineError& e) {
      // Only an EngineError is shown and retried; other exceptions leave the method. The retry
      // message below follows this one.
      ShowMessage(e.what());
    }
    if (db.Connected()) break;
    ShowMessage(kLoginRetryMessage);
  }
  return db.Connected();
}

// Builds everything in local variables and moves it into the members at the end, so an error while
// reading leaves the previous list whole.
void TFU_DTB_LES::readList() {
  Rows r = db_.Query("SELECT * FROM LHC ORDER BY LHC_KOD, LHC_KOD_ID");
  std::vector<LHCKey> list;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> columns;
  // Nazev compares with an upper-case name, but PostgreSQL delivers lower case. The text lookup
  // below still finds the column, since it ignores case.
  for (const engine::FieldDef& f : r.fields()) columns.push_back(engine::toUpperAscii(f.name));
  list.reserve(static_cast<std::size_t>(r.count()));
  rows.reserve(static_cast<std::size_t>(r.count()));
  for (std::int64_t i = 0; i < r.count(); ++i) {
    // The key and the texts of a unit are added in the same pass, so one row number is valid for
    // both list_ and rows_.
    list.push_back({r.integer(i, "LHC_KOD"), r.integer(i, "LHC_KOD_ID")});
    std::vector<std::string> texts;
    texts.reserve(columns.size());
    for (const std::string& c : columns) texts.push_back(r.text(i, c));
    rows.push_back(std::move(texts));
  }
  list_ = std::move(list);
  rows_ = std::move(rows);
  columns_ = std::move(columns);
}

std::string TFU_DTB_LES::Nazev(int row) const {
  // A row outside the list, such as -1 when there is no current unit, gives an empty name instead
  // of an error.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c] == "LHC_NAZ") return rows_[static_cast<std::size_t>(row)][c];
  return {};
}

// Logs in if needed, then reads the list if it is not open. A failed login leaves the list and its
// open state as they were.
void TFU_DTB_LES::ObnovSeznamLHC() {
  if (!PrihlasDoDatabaze(db_, kDefaultUser, kDefaultAlias)) {
    ShowMessage(kNotOpenedMessage);
    return;
  }
  status("Přihašení do databáze");
  status("Otvírám tabulku QuLHC");
  // Calling this again does not read new data while the list is open. NastavNaLHC clears open_ to
  // force a fresh read.
  if (!open_) {
    readList();
    open_ = true;
    // A fresh list starts on its first unit; -1 marks an empty list, for which CurrentKey returns
    // nothing.
    current_ = list_.empty() ? -1 : 0;
  }
  status("Tabulka LHC nastavena.");
}

bool TFU_DTB_LES::NastavNaLHC(std::int64_t kod, std::int64_t id) {
  // The key must be taken before open_ is cleared, because CurrentKey returns nothing for a closed
  // list.
  const std::optional<LHCKey> was = CurrentKey();
  open_ = false;
  ObnovSeznamLHC();
  // After a failed login the list stays closed, so there is no current unit until a later call
  // succeeds.
  if (!open_) return false;
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (list_[i] == LHCKey{kod, id}) {
      current_ = static_cast<int>(i);
      return true;
    }
  }
  // No such unit: stay on the one that was current, never on a neighbour.
  current_ = list_.empty() ? -1 : 0;
  // The former unit is sought by key because its row can have moved: if unit (10, 1) was added
  // ahead of the current (20, 1), that one goes from row 0 to row 1. If it is gone, the first unit
  // remains current.
  if (was) {
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (list_[i] == *was) current_ = static_cast<int>(i);
  }
  return false;
}

void TFU_DTB_LES::SetCurrent(int row) {
  // A row number outside the list is ignored and the current unit stays.
  if (row >= 0 && row < static_cast<int>(list_.size())) current_ = row;
}

std::optional<LHCKey> TFU_DTB_LES::CurrentKey() const {
  // A closed list has no current unit, even though list_ may still hold the rows of an earlier
  // read.
  if (!open_ || current_ < 0 || current_ >= static_cast<int>(list_.size())) return std::nullopt;
  return list_[static_cast<std::size_t>(current_)];
}

}  // namespace lhp::sources
