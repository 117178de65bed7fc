#pragma once
// Copies rows of one plan table between two connections of the plan
// database under a new forest-unit key (LHC_KOD, LHC_KOD_ID) and, where
// asked, a new compartment identifier (ODD_ID): ZkopirujRadekTabulky for
// one row, zkopirujCeleQuery for every row a condition selects.
//
// The insert names its columns after the source's columns, so databases
// whose tables order their columns differently still get every value in
// its own column. Values travel as typed bound parameters. Every row runs
// under a savepoint: a failed insert is undone alone and the transaction
// goes on (PostgreSQL would otherwise abort all of it).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/server_connection.h"
#include "engine/value.h"

namespace lhp {
class StatusLine;
}
namespace lhp::engine {
class MemoryTable;
}

namespace lhp::sources {

class PlanDatabase;

// The plan tables a copy, renumber or delete may name; every other name is
// refused before any statement is built.
const std::vector<std::string>& PlanTableNames();
bool IsPlanTable(std::string_view table);

// The key columns a row condition may name.
bool IsPlanKeyColumn(std::string_view column);

// A row condition: equalities of key columns joined by AND, values bound.
struct RowCondition {
  std::vector<std::pair<std::string, engine::Value>> equals;
  // "LHC_KOD=:c0 AND ..." (empty for no condition); throws
  // std::invalid_argument for a column that is no key column.
  std::string sql() const;
  engine::Params params() const;
};

// The progress lines and failed statements of a copy; a beep after a failure.
class CopyLog {
 public:
  virtual ~CopyLog() = default;
  virtual void Add(const std::string& line) = 0;
  // Scrolls to the last line and beeps (after a failed row).
  virtual void Alert() {}
  virtual void Clear() {}
};

// Collects the lines (tests, callers without a window).
class LinesLog : public CopyLog {
 public:
  void Add(const std::string& line) override { lines.push_back(line); }
  void Alert() override { ++alerts; }
  void Clear() override { lines.clear(); }
  std::vector<std::string> lines;
  int alerts = 0;
};

enum class CopyModeKind {
  InTransaction = 1,  // stays in the caller's transaction; a key conflict may be retried with ODD_ID -1
  Committing = 2,     // commits every 100 rows and at the end, logging each commit
  // Logs as mode 2 but commits nothing: a whole unit copied in one
  // transaction, which the caller commits once every table is in.
  Logged = 3,
};

struct CopyTarget {
  std::int64_t kod = 0;
  std::int64_t id = 0;
  std::optional<std::int64_t> oddId;  // none: each row keeps its own
};

// Asked once per failed row in mode 1 when the insert collided on a unique
// key and the row may be stored under ODD_ID -1; no answer means no.
using RetryConsent = std::function<bool(const std::string& table)>;

struct CopyReport {
  std::int64_t rows = 0;      // source rows seen
  std::int64_t copied = 0;    // rows inserted
  std::int64_t failed = 0;    // rows that are not in the destination
  std::int64_t retried = 0;   // rows stored under ODD_ID -1
  bool refused = false;       // an unsupported column: nothing copied
  void add(const CopyReport& o) {
    rows += o.rows;
    copied += o.copied;
    failed += o.failed;
    retried += o.retried;
    refused = refused || o.refused;
  }
};

// The message for a column whose type a copy cannot carry.
std::string UnsupportedColumnMessage(const std::string& column, engine::FieldType type);
// The first column of `t` whose type cannot be copied, or -1.
int UnsupportedColumn(const engine::MemoryTable& t);

// Inserts row `row` of `source` (a result of "SELECT * FROM table ...")
// into `table` of `dest`, in the transaction open there. Answers whether it
// was inserted (possibly on the retry); the failure is logged.
bool ZkopirujRadekTabulky(CopyModeKind mode, CopyLog* log, PlanDatabase& dest, const std::string& table,
                          const CopyTarget& target, const engine::MemoryTable& source, std::int64_t row,
                          const RetryConsent& consent = {}, bool* retried = nullptr);

// Copies every row of `table` in `source` that `where` selects. Mode 2
// commits every 100 rows and at the end; mode 1 leaves the rows in the
// transaction it found or started. A table with an unsupported column is
// refused with one message before any row. Failures are counted, never
// hidden.
CopyReport zkopirujCeleQuery(const std::string& table, CopyModeKind mode, CopyLog* log, const CopyTarget& target,
                             PlanDatabase& source, const RowCondition& where, PlanDatabase& dest, StatusLine* status,
                             const RetryConsent& consent = {});

// Runs one write under a savepoint, so that its failure undoes it alone and
// leaves the open transaction usable; rethrows the failure.
std::int64_t ExecuteGuarded(PlanDatabase& db, const std::string& sql, const engine::Params& params = {});

// Whether an engine error is a unique-key conflict.
bool IsKeyConflict(const std::string& message);
// Whether an engine error is a lock wait that ran out (another connection
// holds uncommitted changes of the same rows).
bool IsLockTimeout(const std::string& message);
// Sets how long a statement waits for a lock another connection holds
// before it fails (SQLite busy timeout, PostgreSQL lock_timeout).
void SetLockTimeout(PlanDatabase& db, int milliseconds);

}  // namespace lhp::sources
