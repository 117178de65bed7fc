// Row copy between plan tables under a new forest-unit key: named columns, typed bound values, a savepoint per row.
#include "sources/plan_row_copy.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/value_util.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_database.h"

namespace lhp::sources {

using engine::FieldType;
using engine::MemoryTable;
using engine::Params;
using engine::Value;

namespace {

// Copies rows of plan tables from one database into another and puts the target's LHC_KOD and
// LHC_KOD_ID in place of the source's. zkopirujCeleQuery reads the chosen rows into memory,
// refuses the table if a column cannot be carried, and sends the rest in batches. When a batch
// fails, its rows go singly through ZkopirujRadekTabulky, which may try a row again with ODD_ID
// -1. Both turn rows into statements with buildInsert and run them under savepoints, so a failed
// insert does not undo the work before it. In Committing mode the copy commits as it goes; in the
// other modes the transaction is left to the caller.
const std::vector<std::string> kPlanTables = {"LHC",   "MAJETEK", "POROST", "PREKRYV",  "POROST_SKUP", "PS_V_KU",
                                              "ETAZ",  "DREVINA", "DREV_ZALES", "SKODY", "BEZLESI",    "JINE_POZ",
                                              "PARC_PL_JP"};

// The columns a RowCondition may name. The names go into the SQL text itself, so the list decides
// what can appear there.
const std::vector<std::string> kKeyColumns = {"LHC_KOD", "LHC_KOD_ID", "ODD", "ODD_ID", "DIL", "POR",
                                              "PSK",     "ETAZ",       "BZL", "BZL_ID", "JP",  "JP_ID"};

constexpr const char* kRowSavepoint = "lhp_row";
constexpr const char* kBatchSavepoint = "lhp_batch";
constexpr std::int64_t kBatchRows = 100;

// Column names are put into the statement unquoted, so only ASCII letters, digits and underscores
// pass. An empty name fails.
bool isIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Oracle knows no RELEASE SAVEPOINT; a savepoint there ends with the transaction.
bool releasesSavepoints(PlanDatabase& db) {
  const std::string b = engine::toLowerAscii(db.connection().backend());
  // The odbc backend is treated like Oracle, so there the savepoint is simply set again under the
  // same name for the next row or batch.
  return b != "odbc" && b != "oracle";
}

// The number a column type has in the messages of the data sources.
int typeNumber(FieldType t) {
  // The numbers are written out because they skip 4 and 13 and so cannot be counted off. They
  // appear in the text of UnsupportedColumnMessage; a type not listed gives 0.
  switch (t) {
    case FieldType::Alpha: return 1;
    case FieldType::Short: return 2;
    case FieldType::Long: return 3;
    case FieldType::Logical: return 5;
    case FieldType::Number: return 6;
    case FieldType::Currency: return 7;
    case FieldType::Bcd: return 8;
    case FieldType::Date: return 9;
    case FieldType::Time: return 10;
    case FieldType::Timestamp: return 11;
    case FieldType::Bytes: return 12;
    case FieldType::AutoInc: return 14;
    case FieldType::Blob: return 15;
    case FieldType::Memo: return 16;
    case FieldType::Graphic: return 17;
    case FieldType::FormattedMemo: return 18;
    case FieldType::Ole: return 19;
  }
  return 0;
}

// Text, number and date types can be bound as values. The default refuses the rest, including a
// type added later, until it is listed here.
bool copyable(FieldType t) {
  switch (t) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Timestamp: return true;
    default: return false;
  }
}

// A timestamp (milliseconds since 1.1.0001) as ISO text, which every
// backend reads into a date-time column without a locale.
std::string isoTimestamp(std::int64_t ms) {
  // Day numbers start at 1, hence the + 1. For 90061000 ms the division gives 1, so day 2, and the
  // remainder 3661000 ms is 3661 s, written as 01:01:01. Fractions of a second are dropped.
  const engine::Date d = engine::daysToDate(ms / 86400000LL + 1);
  const std::int64_t s = (ms % 86400000LL) / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return buf;
}

// The value to bind for a source field, typed as the column is.
Value boundValue(const Value& v, FieldType t) {
  // Null stays null whatever the column type.
  if (engine::isNull(v)) return Value{};
  if (auto* s = std::get_if<std::string>(&v)) {
    // In a text column an empty string is a value and is kept, while the same string for a Number
    // column becomes null below.
    if (t == FieldType::Alpha || t == FieldType::Memo || t == FieldType::FormattedMemo) return v;
    // A number or date that the backend handed out as text: empty is NULL.
    if (engine::trimBlanks(*s).empty()) return Value{};
    return v;
  }
  if (t == FieldType::Timestamp) {
    // Only a timestamp held as an integer is rewritten; one that came as text was returned above
    // unchanged.
    if (auto* ms = std::get_if<std::int64_t>(&v)) return isoTimestamp(*ms);
  }
  return v;
}

// A value written out for the log (never run).
std::string literal(const Value& v) {
  // The null test comes first, and then each type a value can hold is tried in turn. A value that
  // fits none of them is shown as "?".
  if (engine::isNull(v)) return "NULL";
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  if (auto* b = std::get_if<bool>(&v)) return *b ? "1" : "0";
  if (auto* dt = std::get_if<engine::Date>(&v)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt->year, dt->month, dt->day);
    return "'" + std::string(buf) + "'";
  }
  // Quotes inside the text go through QuoteForSql, so the logged statement stays readable as SQL.
  if (auto* s = std::get_if<std::string>(&v)) return "'" + QuoteForSql(*s) + "'";
  return "?";
}

// One row ready to insert: sql and params are what runs, shown is the same statement with its
// values written in for the log. hasOddId tells the retry whether there is an ODD_ID column to
// change at all.
struct Insert {
  std::string sql;
  Params params;
  std::string shown;
  bool hasOddId = false;
};

// Builds the statement in the column order of the source table. LHC_KOD and LHC_KOD_ID come from
// the target; ODD_ID comes from oddId if one is given, otherwise from the row like the other
// columns. With shown false the values are not written out, which saves that work for batches,
// where the text is not logged.
Insert buildInsert(const std::string& table, const MemoryTable& t, std::int64_t row, const CopyTarget& target,
                   const std::optional<std::int64_t>& oddId, bool shown = true) {
  Insert ins;
  std::string cols, marks, shownValues;
  const auto& fields = t.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const engine::FieldDef& f = fields[i];
    // Throws before anything of this row is sent. The callers build the statement outside their
    // try blocks, so this error ends the copy instead of counting as a failed row.
    if (!isIdentifier(f.name)) throw engine::EngineError("Column name '" + f.name + "' cannot be copied", table);
    Value v;
    if (engine::equalsIgnoreCase(f.name, "LHC_KOD")) {
      v = target.kod;
    } else if (engine::equalsIgnoreCase(f.name, "LHC_KOD_ID")) {
      v = target.id;
    } else if (engine::equalsIgnoreCase(f.name, "ODD_ID")) {
      ins.hasOddId = true;
      v = oddId ? Value{*oddId} : boundValue(t.readField(row, static_cast<int>(i)), f.type);
    } else {
      v = boundValue(t.readField(row, static_cast<int>(i)), f.type);
    }
    // Placeholders are numbered by column position, so three columns give :p0, :p1, :p2. The text
    // thus depends only on table and columns and is the same for all rows of one result, which the
    // batch relies on.
    const std::string p = "p" + std::to_string(i);
    if (i) {
      cols += ", ";
      marks += ", ";
      shownValues += ", ";
    }
    cols += f.name;
    marks += ":" + p;
    if (shown) shownValues += literal(v);
    ins.params.emplace_back(p, std::move(v));
  }
  ins.sql = "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
  ins.shown = "INSERT INTO " + table + " (" + cols + ") VALUES (" + shownValues + ")";
  return ins;
}

// Inserts the batch under a savepoint; on failure nothing of it stays.
bool executeBatchGuarded(PlanDatabase& db, const std::string& sql, const std::vector<Params>& batch) {
  // Set outside the try: if the savepoint itself fails there is nothing to roll back to, and the
  // error goes to the caller.
  db.Execute(std::string("SAVEPOINT ") + kBatchSavepoint);
  try {
    db.connection().executeBatch(sql, batch);
    if (releasesSavepoints(db)) db.connection().execute(std::string("RELEASE SAVEPOINT ") + kBatchSavepoint);
    return true;
  } catch (const engine::EngineError&) {
    // Rolling back to a savepoint leaves it in place, so it is released as well where the backend
    // can; otherwise one more would stay open for each failed batch.
    db.connection().execute(std::string("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint);
    if (releasesSavepoints(db)) db.connection().execute(std::string("RELEASE SAVEPOINT ") + kBatchSavepoint);
    return false;
  }
}

// Table names are joined into the SQL text and cannot be bound, so a name outside the list is
// rejected first.
void requirePlanTable(const std::string& table) {
  if (!IsPlanTable(table)) throw std::invalid_argument("not a plan table: " + table);
}

// The row's own ODD_ID, when the table has one.
std::optional<std::int64_t> ownOddId(const MemoryTable& t, std::int64_t row) {
  // Used only to see whether the row already carries -1. The value may arrive as integer, double
  // or text depending on the backend; text that does not parse, null or a missing column all give
  // no value.
  const auto& fields = t.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!engine::equalsIgnoreCase(fields[i].name, "ODD_ID")) continue;
    const Value v = t.readField(row, static_cast<int>(i));
    if (auto* n = std::get_if<std::int64_t>(&v)) return *n;
    if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) {
      try {
        return std::stoll(engine::trimBlanks(*s));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// A declared column type that a copy cannot carry as text or number
// (backends hand some of them out as text, so the result alone misleads).
std::optional<FieldType> unsupportedDeclared(const std::string& declared) {
  // Matches parts of the declared name, so "varbinary" is caught by "binary" and "long raw" by
  // "raw". "void" is excepted because it contains "oid".
  const std::string d = engine::toLowerAscii(declared);
  if (d.find("bool") != std::string::npos) return FieldType::Logical;
  for (const char* b : {"blob", "bytea", "binary", "raw", "xml", "oid"})
    if (d.find(b) != std::string::npos && d != "void") return FieldType::Blob;
  return std::nullopt;
}

// The first column of the table, as the catalog declares it, that cannot
// be copied: its name and type; none when all can (or no catalog answers).
std::optional<std::pair<std::string, FieldType>> unsupportedInCatalog(PlanDatabase& db, const std::string& table) {
  engine::ServerConnection& c = db.connection();
  const std::string b = engine::toLowerAscii(c.backend());
  std::unique_ptr<MemoryTable> cols;
  try {
    // PostgreSQL folds unquoted names to lower case, so the table name is lowered for its catalog.
    // For a backend without a branch here cols stays null and no column is reported.
    if (b == "sqlite3" || b == "sqlite")
      cols = c.query("SELECT name AS N, type AS T FROM pragma_table_info(:t)", {{"t", table}});
    else if (b == "postgresql" || b == "postgres" || b == "pg")
      cols = c.query("SELECT column_name AS N, data_type AS T FROM information_schema.columns WHERE "
                     "table_schema = current_schema() AND table_name = :t ORDER BY ordinal_position",
                     {{"t", engine::toLowerAscii(table)}});
  } catch (const engine::EngineError&) {
    // A catalog that cannot be read does not stop the copy; only the check of the result's own
    // column types remains then.
    return std::nullopt;
  }
  if (!cols) return std::nullopt;
  for (std::int64_t r = 0; r < cols->recordCount(); ++r) {
    const Value n = cols->readField(r, 0), t = cols->readField(r, 1);
    const auto* name = std::get_if<std::string>(&n);
    const auto* type = std::get_if<std::string>(&t);
    if (!name || !type) continue;
    if (auto ft = unsupportedDeclared(*type)) return std::make_pair(*name, *ft);
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& PlanTableNames() { return kPlanTables; }

bool IsPlanTable(std::string_view table) {
  for (const std::string& t : kPlanTables)
    if (engine::equalsIgnoreCase(t, table)) return true;
  return false;
}

bool IsPlanKeyColumn(std::string_view column) {
  for (const std::string& c : kKeyColumns)
    if (engine::equalsIgnoreCase(c, column)) return true;
  return false;
}

// Column names are checked against the key list and values are left to placeholders: LHC_KOD and
// ODD give "LHC_KOD=:c0 AND ODD=:c1". No conditions give an empty string, for which
// zkopirujCeleQuery leaves out WHERE and reads the whole table.
std::string RowCondition::sql() const {
  std::string out;
  for (std::size_t i = 0; i < equals.size(); ++i) {
    if (!IsPlanKeyColumn(equals[i].first)) throw std::invalid_argument("not a key column: " + equals[i].first);
    if (i) out += " AND ";
    out += engine::toUpperAscii(equals[i].first) + "=:c" + std::to_string(i);
  }
  return out;
}

// The numbering must match that of sql(), entry by entry, or a value would be bound to the wrong
// column.
Params RowCondition::params() const {
  Params p;
  for (std::size_t i = 0; i < equals.size(); ++i) p.emplace_back("c" + std::to_string(i), equals[i].second);
  return p;
}

// A column FOTO of type Blob ends the message with "FOTO"=15, the number coming from typeNumber.
std::string UnsupportedColumnMessage(const std::string& column, FieldType type) {
  return "Bacha,Bacha fieldName \"" + column + "\"=" + std::to_string(typeNumber(type));
}

// Returns the position of the first column that cannot be copied, or -1.
int UnsupportedColumn(const MemoryTable& t) {
  const auto& f = t.fields();
  for (std::size_t i = 0; i < f.size(); ++i)
    if (!copyable(f[i].type)) return static_cast<int>(i);
  return -1;
}

// Recognised by message text, since only the message is passed in. Both the wording and the error
// codes of the backends are tried, in lower case, so new patterns must be written in lower case
// too.
bool IsKeyConflict(const std::string& message) {
  const std::string m = engine::toLowerAscii(message);
  return m.find("unique constraint") != std::string::npos || m.find("duplicate key") != std::string::npos ||
         m.find("primary key must be unique") != std::string::npos || m.find("ora-00001") != std::string::npos ||
         m.find("23505") != std::string::npos;
}

// Works like IsKeyConflict, with the wordings and codes for a lock that was not obtained.
bool IsLockTimeout(const std::string& message) {
  const std::string m = engine::toLowerAscii(message);
  return m.find("database is locked") != std::string::npos || m.find("database table is locked") != std::string::npos ||
         m.find("lock timeout") != std::string::npos || m.find("could not obtain lock") != std::string::npos ||
         m.find("55p03") != std::string::npos || m.find("ora-00054") != std::string::npos ||
         m.find("ora-30006") != std::string::npos;
}

void SetLockTimeout(PlanDatabase& db, int milliseconds) {
  engine::ServerConnection& c = db.connection();
  const std::string b = engine::toLowerAscii(c.backend());
  // A negative time is taken as 0. Backends without a branch below keep their own setting.
  const std::string ms = std::to_string(milliseconds < 0 ? 0 : milliseconds);
  if (b == "sqlite3" || b == "sqlite") c.query("PRAGMA busy_timeout = " + ms);
  else if (b == "postgresql" || b == "postgres" || b == "pg") c.execute("SET lock_timeout = " + ms);
}

// Runs one statement so that its failure costs only itself. PostgreSQL refuses further statements
// in a transaction after an error until it is rolled back, at least to a savepoint; without this,
// one bad row would block those after it. The error is thrown on for the caller to judge.
std::int64_t ExecuteGuarded(PlanDatabase& db, const std::string& sql, const Params& params) {
  db.Execute(std::string("SAVEPOINT ") + kRowSavepoint);
  try {
    const std::int64_t n = db.connection().execute(sql, params);
    if (releasesSavepoints(db)) db.connection().execute(std::string("RELEASE SAVEPOINT ") + kRowSavepoint);
    return n;
  } catch (const engine::EngineError&) {
    db.connection().execute(std::string("ROLLBACK TO SAVEPOINT ") + kRowSavepoint);
    if (releasesSavepoints(db)) db.connection().execute(std::string("RELEASE SAVEPOINT ") + kRowSavepoint);
    throw;
  }
}

// Returns whether the row was stored. On a key conflict in InTransaction mode it may make a second
// attempt with ODD_ID -1. An engine error from the insert is logged and turned into false, not
// thrown. The retried flag says that a second attempt was made, even if that one failed too.
bool ZkopirujRadekTabulky(CopyModeKind mode, CopyLog* log, PlanDatabase& dest, const std::string& table,
                          const CopyTarget& target, const MemoryTable& source, std::int64_t row,
                          const RetryConsent& consent, bool* retried) {
  requirePlanTable(table);
  if (retried) *retried = false;
  std::optional<std::int64_t> oddId = target.oddId;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Insert ins = buildInsert(table, source, row, target, oddId);
    try {
      ExecuteGuarded(dest, ins.sql, ins.params);
      return true;
    } catch (const engine::EngineError& e) {
      if (log) log->Add("Nelze provést '" + ins.shown + "'");
      // The ODD_ID just sent: the given one, or else the row's own. If it was already -1, a second
      // attempt would send the same row again.
      const std::optional<std::int64_t> used = oddId ? oddId : ownOddId(source, row);
      // A made-up identity only for a collision of the compartment key, and
      // only when the user agrees; any other failure stays a failure.
      const bool mayRetry = mode == CopyModeKind::InTransaction && attempt == 0 && ins.hasOddId &&
                            used.value_or(0) != -1 && IsKeyConflict(e.what()) && consent && consent(table);
      // Consent stands last in the test above, so the user is asked only when a retry could help.
      if (!mayRetry) {
        if (log) log->Alert();
        Ui().Beep();
        return false;
      }
      oddId = -1;
      if (retried) *retried = true;
      if (log) log->Add("Zkusím to nahrát s ODD_ID=-1");
    }
  }
  return false;
}

CopyReport zkopirujCeleQuery(const std::string& table, CopyModeKind mode, CopyLog* log, const CopyTarget& target,
                             PlanDatabase& source, const RowCondition& where, PlanDatabase& dest, StatusLine* status,
                             const RetryConsent& consent) {
  requirePlanTable(table);
  CopyReport report;
  const bool committing = mode == CopyModeKind::Committing;
  // This silences only the opening and closing log entries; failed rows are logged in every mode
  // when there is a log.
  const bool logged = mode != CopyModeKind::InTransaction;
  if (logged && log) log->Add("V tabulce " + table + " začínám kopírovat.");
  ShowStatusInEdit("otvirám tabulku " + table, status);
  const std::string cond = where.sql();
  std::unique_ptr<MemoryTable> rows =
      source.connection().query("SELECT * FROM " + table + (cond.empty() ? "" : " WHERE " + cond), where.params(), table);
  ShowStatusInEdit("nedelam nic findfirst tabulku " + table, status);
  report.rows = rows->recordCount();
  std::optional<std::pair<std::string, FieldType>> bad;
  // Column types are checked only when there are rows, so an empty table is not refused. The
  // catalog is asked only if the result itself shows no such column.
  if (report.rows > 0) {
    const int col = UnsupportedColumn(*rows);
    if (col >= 0) {
      const engine::FieldDef& f = rows->fields()[static_cast<std::size_t>(col)];
      bad = std::make_pair(f.name, f.type);
    } else {
      bad = unsupportedInCatalog(source, table);
    }
  }
  if (bad) {
    ShowMessage(UnsupportedColumnMessage(bad->first, bad->second));
    // The whole table is refused before the first insert, and all its rows count as failed.
    report.refused = true;
    report.failed = report.rows;
    ShowStatusInEdit("zavírám tabulku " + table, status);
    return report;
  }
  // Rows go in batches of up to 100 under one savepoint; a batch that
  // fails is undone and its rows go one by one, so each failure is told
  // apart, logged and counted on its own.
  std::int64_t count = 0;
  const std::int64_t n = rows->recordCount();
  for (std::int64_t start = 0; start < n;) {
    // Ends at the next multiple of 100 or at the last row: 250 rows give the ranges 0 to 100, 100
    // to 200 and 200 to 250.
    const std::int64_t end = std::min(n, (start / kBatchRows + 1) * kBatchRows);
    bool batched = false;
    // A single row skips the batch and goes directly through the row copy, which has a savepoint
    // of its own.
    if (end - start > 1) {
      std::vector<Params> batch;
      std::string sql;
      for (std::int64_t r = start; r < end; ++r) {
        Insert ins = buildInsert(table, *rows, r, target, target.oddId, false);
        // Each row yields the same text, so the last one kept serves the whole batch.
        sql = std::move(ins.sql);
        batch.push_back(std::move(ins.params));
      }
      batched = executeBatchGuarded(dest, sql, batch);
    }
    for (std::int64_t r = start; r < end; ++r) {
      if (batched) {
        ++report.copied;
      } else {
        bool retried = false;
        if (ZkopirujRadekTabulky(mode, log, dest, table, target, *rows, r, consent, &retried)) {
          ++report.copied;
          if (retried) ++report.retried;
        } else {
          ++report.failed;
        }
      }
      ++count;
      ShowStatusInEdit("Kopiruju tabulku " + table + " " + std::to_string(count), status);
    }
    // The count includes failed rows, so it reaches a multiple of 100 at the end of each full
    // range. With 250 rows this commits after 100 and 200, and the commit after the loop takes the
    // last 50.
    if (committing && count % 100 == 0 && dest.InTransaction()) {
      ShowStatusInEdit("Zavíráni tabulky commit", status);
      if (log) log->Add("V tabulce " + table + " " + std::to_string(count) + " proveden commit");
      dest.Commit();
    }
    start = end;
  }
  // Commits the rows after the last full hundred; if no transaction is open there is nothing to
  // do.
  if (committing && dest.InTransaction()) {
    ShowStatusInEdit("Zavíráni tabulky commit", status);
    dest.Commit();
  }
  ShowStatusInEdit("zavírám tabulku " + table, status);
  if (logged && log) log->Add("V tabulce " + table + " jsem všechno zkopíroval.");
  return report;
}

}  // namespace lhp::sources
