#pragma once
// The plan database on a server (PostgreSQL, Oracle through ODBC) or in an
// embedded SQLite file: its schema, the aliases that name a database, the
// connection with its transaction tracking, and the list of forest units
// TFU_DTB_LES ("Seznam LHC") in which the user logs in and picks a unit.
//
// Every statement text is fixed: table and column names come from fixed
// lists, every value travels as a bound parameter.
//
// Transactions begin lazily, at the first write: an open read transaction
// on SQLite would hide rows other connections commit meanwhile and block
// their writers. Closing commits only what an operation marked completed;
// the leftovers of a failed operation are rolled back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/server_connection.h"
#include "engine/value.h"

namespace lhp {
class IniFile;
class StatusLine;
}  // namespace lhp

namespace lhp::sources {

// ---- schema ---------------------------------------------------------------------

// The CREATE TABLE statements, with an index on the key each level is read
// by, of the plan database (LHC, MAJETEK, POROST,
// ... PARC_PL_JP) and of the enterprise database (T_LHC ... T_POSKOZ). One
// text for every backend: designations are VARCHAR, so padded values
// compare as stored on each of them.
const std::vector<std::string>& PlanDatabaseSchema();
const std::vector<std::string>& EnterpriseDatabaseSchema();
// Creates the tables that are missing.
void CreatePlanDatabase(engine::ServerConnection& c);
void CreateEnterpriseDatabase(engine::ServerConnection& c);

// An empty designation cannot be told from NULL on Oracle and never
// matches "="; it is stored as "-" and read back as empty.
std::string StoredDesignation(std::string_view designation);
std::string DesignationFromStore(std::string_view stored);

// ---- aliases ----------------------------------------------------------------------

// An alias names a backend ("sqlite3", "postgresql", "odbc") and its
// connection string without user or password: for SQLite the database
// file, for PostgreSQL "host=... port=... dbname=...", for ODBC "DSN=...".
struct PlanAlias {
  std::string name;
  std::string backend;
  std::string connect;
};

inline constexpr std::string_view kAliasSection = "ALIASY";
inline constexpr const char* kDefaultAlias = "LHP";
inline constexpr const char* kDefaultUser = "LHP";

// The alias of the settings file (section ALIASY, key = alias name, value
// "backend;connection"); nothing when it is missing or malformed.
std::optional<PlanAlias> ReadAlias(const IniFile& ini, std::string_view name);
// Writes the alias into the file (not saved). Refuses (std::invalid_argument)
// a connection string that carries a password or a user.
void WriteAlias(IniFile& ini, const PlanAlias& alias);
// The alias of the settings file in force for a program in that directory
// (zrk.ini); nothing when it names none.
std::optional<PlanAlias> AliasZNastaveni(const std::filesystem::path& programDirectory, const std::string& name);
// The alias's connection string with the login added, each value quoted for
// its backend. SQLite has no login: the file alone.
std::string ConnectStringWithLogin(const PlanAlias& alias, const std::string& user, const std::string& password);

// ---- the connection ------------------------------------------------------------

// The rows of a query; columns found by name whatever their letter case
// (PostgreSQL answers unquoted names in lower case).
class Rows {
 public:
  explicit Rows(std::unique_ptr<engine::MemoryTable> t);
  ~Rows();
  Rows(Rows&&) noexcept;
  Rows& operator=(Rows&&) noexcept;
  std::int64_t count() const;
  // The columns as the backend names them.
  const std::vector<engine::FieldDef>& fields() const;
  bool has(std::string_view column) const;
  // The given rows, in that order, with the same columns.
  Rows Subset(const std::vector<std::int64_t>& rows) const;
  // EngineError naming the column when the result has none of that name.
  engine::Value value(std::int64_t row, std::string_view column) const;
  // A blank value reads as 0 / "" / 0.0; a number stored as text is parsed.
  std::int64_t integer(std::int64_t row, std::string_view column) const;
  std::string text(std::int64_t row, std::string_view column) const;
  double number(std::int64_t row, std::string_view column) const;

 private:
  int column(std::string_view name) const;
  std::unique_ptr<engine::MemoryTable> t_;
};

class PlanDatabase {
 public:
  // `name` names the database in messages (LHP_ORAC, VZQ_ORAC).
  explicit PlanDatabase(std::string name);
  // Rolls back an operation that did not complete.
  ~PlanDatabase();
  PlanDatabase(const PlanDatabase&) = delete;
  PlanDatabase& operator=(const PlanDatabase&) = delete;

  const std::string& name() const { return name_; }
  // Throws engine::EngineError (with the backend's message, cleaned of the
  // password) when the server is down, refuses the login or the SQLite file
  // does not exist.
  void Connect(const PlanAlias& alias, const std::string& user, const std::string& password);
  // A connection made elsewhere (tools, tests).
  void Attach(std::shared_ptr<engine::ServerConnection> c);
  bool Connected() const { return conn_ != nullptr; }
  // Commits when the last operation completed, else rolls back; then
  // disconnects. Answers whether something was committed.
  bool Disconnect();
  engine::ServerConnection& connection();

  Rows Query(const std::string& sql, const engine::Params& params = {});
  // The same with the statement prepared on its first run and run again,
  // re-bound, for as long as the connection lives: the loaders' queries of
  // every stand, group and layer. Every value a run binds must be of the
  // kind its first run bound.
  Rows QueryPrepared(const std::string& sql, const engine::Params& params = {});
  // A write: begins the transaction when none is open and marks the
  // operation as not completed until OperationCompleted().
  std::int64_t Execute(const std::string& sql, const engine::Params& params = {});
  void OperationCompleted() { completed_ = true; }
  bool InTransaction() const;
  void Commit();
  void Rollback();

  // One read transaction for as long as it lives, when none is open: the
  // rows of a compartment come from one state of the database, and SQLite
  // takes its file lock once rather than per statement. It ends by rolling
  // back, so it must hold reads only; within an open transaction it does
  // nothing.
  class ReadSnapshot {
   public:
    explicit ReadSnapshot(PlanDatabase& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

   private:
    std::shared_ptr<engine::ServerConnection> conn_;
  };

  // Sees every statement text before it is sent (tests, tracing); values
  // are never part of it.
  std::function<void(const std::string&)> StatementLog;
  std::int64_t StatementCount() const { return statements_; }
  // How many statements were prepared for QueryPrepared.
  std::int64_t PreparedCount() const { return preparedCount_; }

 private:
  std::string name_;
  std::shared_ptr<engine::ServerConnection> conn_;
  bool completed_ = true;
  std::int64_t statements_ = 0;
  std::int64_t preparedCount_ = 0;
  // Freed before the connection they run on.
  std::map<std::string, std::unique_ptr<engine::ServerConnection::PreparedQuery>, std::less<>> prepared_;
};

// ---- the list of forest units ----------------------------------------------------

// Asks the user for the login: the alias and user fields come filled, the
// password field empty. False for "Storno".
class LoginPrompt {
 public:
  virtual ~LoginPrompt() = default;
  virtual bool Ask(std::string& alias, std::string& user, std::string& password) = 0;
};

struct LHCKey {
  std::int64_t kod = 0;
  std::int64_t id = 0;
  friend bool operator==(const LHCKey&, const LHCKey&) = default;
};

inline constexpr const char* kLoginRetryMessage = "Databázi nelze připojit. Zkuste to znovu.";
inline constexpr const char* kNotOpenedMessage = "Databáze LHC nebude otevřena.";

class TFU_DTB_LES {
 public:
  // `aliases` resolves an alias name; the status texts go to `status`.
  TFU_DTB_LES(std::function<std::optional<PlanAlias>(const std::string&)> aliases, LoginPrompt* prompt,
              StatusLine* status);
  // ZavriTabulky: commits what completed, disconnects.
  virtual ~TFU_DTB_LES();
  TFU_DTB_LES(const TFU_DTB_LES&) = delete;
  TFU_DTB_LES& operator=(const TFU_DTB_LES&) = delete;

  // Logs the database in with the dialog until it connects or the user
  // cancels; answers whether it is connected.
  bool PrihlasDoDatabaze(PlanDatabase& db, const std::string& user, const std::string& alias);
  // Logs in when needed and (re)reads the list in key order; a list that
  // was open stays on its current unit.
  void ObnovSeznamLHC();
  // Reopens the list and stands on the unit of exactly that key; answers
  // false (and keeps the current row) when there is none.
  bool NastavNaLHC(std::int64_t kod, std::int64_t id);

  PlanDatabase& LHP_DATABASE() { return db_; }
  bool Open() const { return open_; }
  const std::vector<LHCKey>& Seznam() const { return list_; }
  // The list as read (every column of LHC, as text), for a grid over it.
  const std::vector<std::string>& Sloupce() const { return columns_; }
  const std::vector<std::vector<std::string>>& Radky() const { return rows_; }
  // LHC_NAZ of a row; "" outside the list.
  std::string Nazev(int row) const;
  // Where the status texts go (the window's own line while it is shown).
  StatusLine* Status() const { return status_; }
  void SetStatus(StatusLine* status) { status_ = status; }
  // The current row; -1 on an empty or closed list.
  int Current() const { return current_; }
  void SetCurrent(int row);
  std::optional<LHCKey> CurrentKey() const;

 private:
  void status(const std::string& text);
  void readList();

  std::function<std::optional<PlanAlias>(const std::string&)> aliases_;
  LoginPrompt* prompt_;
  StatusLine* status_;
  PlanDatabase db_{"LHP_ORAC"};
  std::vector<LHCKey> list_;
  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
  int current_ = -1;
  bool open_ = false;
};

}  // namespace lhp::sources
