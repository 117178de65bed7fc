// The enterprise database form and its name look-ups over bound parameters.

#include "forest/code_lists/enterprise_lookups.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "base/string_helpers.h"
#include "engine/query.h"
#include "engine/session.h"

namespace lhp {

namespace {

constexpr const char* kDatabase = "VZQ_ORAC";
constexpr const char* kAlias = "VZQ";

// A code as the numeric column holds it: a whole number, blanks around it
// allowed; nothing for any other text.
std::optional<std::int64_t> numericCode(std::string_view code) {
  // std::from_chars takes neither leading blanks nor a plus sign, so both go first: " +17 "
  // becomes "17" and reads as 17.
  std::string t = TrimBlanks(code);
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  std::int64_t n = 0;
  const char* end = t.data() + t.size();
  auto [ptr, ec] = std::from_chars(t.data(), end, n);
  // The whole text must be used up: "17 or 1=1" yields 17 but stops at the blank, so ptr is short
  // of end. A number beyond 64 bits sets ec and is refused too.
  if (t.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

}  // namespace

TFOraVZQ::TFOraVZQ(engine::Session& session, const EnterpriseAccount& account) : session_(session) {
  database_ = session.findDatabase(kDatabase);
  if (!database_) {
    database_ = &session.addDatabase(kDatabase);
    // Remembered for the destructor, which leaves a database found in the session in place.
    ownsDatabase_ = true;
  }
  database_->close();
  database_->setAliasName(kAlias);
  database_->setLoginPrompt(false);
  database_->setParams({"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT", "USER NAME=" + account.user,
                        "PASSWORD=" + account.password});
  for (auto* q : {&quOdd_, &quDil_, &quCisel_}) {
    *q = std::make_unique<engine::Query>(session);
    (*q)->setDatabaseName(kDatabase);
    (*q)->setSql("select * from LHC order by LHC_KOD, LHC_KOD_ID");
  }
}

TFOraVZQ::~TFOraVZQ() {
  // The queries close before the database they run on, and removal from the session comes last.
  for (auto* q : {&quOdd_, &quDil_, &quCisel_}) (*q)->close();
  database_->close();
  if (ownsDatabase_) session_.removeDatabase(*database_);
}

std::string TFOraVZQ::lookUp(const char* table, std::initializer_list<Condition> conditions, const char* answer,
                             std::string_view code) {
  engine::Query& q = *quCisel_;
  q.setDatabaseName(kDatabase);
  q.close();
  // Each look-up has its own columns; without this, LHC_ID from a steward look-up would stay bound
  // when NazevKU asks by KOD alone.
  q.clearParams();
  std::string sql = std::string("select * from ") + table + " where ";
  bool first = true;
  for (const Condition& c : conditions) {
    auto value = numericCode(c.value);
    // Any condition can end the look-up here, the unit's identifier included, yet the answer shows
    // the code asked for.
    if (!value) return "-" + std::string(code) + "-";
    // Table and column names are literals of the four callers; the values travel as parameters.
    // JmenoOLH gives "select * from C_054 where LHC_ID = :LHC_ID and KOD = :KOD".
    sql += (first ? "" : " and ") + std::string(c.column) + " = :" + c.column;
    q.setParam(c.column, *value);
    first = false;
  }
  q.setSql(std::move(sql));
  std::string name;
  try {
    engine::Table& rows = q.open();
    rows.first();
    // Only the first row is read, so further matches have no effect.
    name = rows.eof() ? "-" + std::string(code) + "-" : rows.asString(answer);
  } catch (...) {
    // Without automatic commit a failed statement leaves the server's
    // transaction unusable for the next look-up.
    q.close();
    if (database_->inTransaction()) database_->rollback();
    throw;
  }
  q.close();
  return name;
}

std::string TFOraVZQ::JmenoOLH(std::string_view kod) {
  return lookUp("C_054", {{"LHC_ID", vlhcId_}, {"KOD", kod}}, "JMENO", kod);
}

std::string TFOraVZQ::NazevMajitele(std::string_view majKod, std::string_view majDruh) {
  return lookUp("C_MAJ", {{"LHC_ID", vlhcId_}, {"MAJ_KOD", majKod}, {"MAJ_DRUH", majDruh}}, "MAJ_NAZ", majKod);
}

std::string TFOraVZQ::NazevOrgUrovne(std::string_view poradi, std::string_view kod) {
  return lookUp("C_ORG_UR", {{"KOD", kod}, {"LHC_ID", vlhcId_}, {"PORADI", poradi}}, "POPIS", kod);
}

std::string TFOraVZQ::NazevKU(std::string_view kod) { return lookUp("C_KU", {{"KOD", kod}}, "POPIS", kod); }

}  // namespace lhp
