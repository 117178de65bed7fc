#pragma once
// The engine session: table passwords, connection profiles (aliases),
// the databases by name and the table files open in this program.
//
// Databases: a directory database has the parameter line "PATH=" followed
// by its directory and serves the Paradox and dBASE tables in it (file
// names found whatever their letter case); an alias database names a
// connection profile of the settings (backend and connection string) and
// serves a server database through SOCI. Two connected databases of one
// name are refused. A database is renamed while closed; the tables that
// used it are re-pointed by setting their database name.
//
// Alias settings file (INI, CP1250):
//   [LHP]
//   BACKEND=postgresql          ; sqlite3, postgresql or odbc
//   CONNECT=dbname=lhp host=db  ; the backend's connection string
//   USER NAME=...               ; optional, also given by the database's params
//   PASSWORD=...                ; optional, likewise
// Secrets of a profile are never logged or put into an error text.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/server_connection.h"
#include "engine/shared_table.h"

namespace lhp::engine {

class Session;
class Table;

struct AliasProfile {
  std::string backend;        // "sqlite3", "postgresql", "odbc"
  std::string connectString;  // without user and password
  std::string user;
  std::string password;
};

enum class DatabaseKind { Unbound, Directory, Alias };

class Database {
 public:
  Database(Session& session, std::string name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& name() const { return name_; }
  // Renames a closed database (its directory or alias stays).
  void setName(std::string name);
  // Renames the database and re-points the given tables that used it (by
  // its old name, any letter case): the database is closed, renamed and
  // opened again, then each such table gets the new name and is opened.
  // The first failure ends the re-pointing; tables not reached keep the
  // old name.
  void rename(std::string newName, const std::vector<Table*>& tables);
  // Parameter lines: "PATH=dir" for a directory database; for an alias
  // database "USER NAME=", "PASSWORD=", "SQLPASSTHRU MODE=..." (the last is
  // accepted: statements always pass through; with NOAUTOCOMMIT changes
  // wait for an explicit commit, see ServerConnection).
  void setParams(std::vector<std::string> lines);
  const std::vector<std::string>& params() const { return params_; }
  void setAliasName(std::string alias);
  const std::string& aliasName() const { return alias_; }
  void setLoginPrompt(bool) {}  // there is no login prompt: credentials come from settings

  void open();
  void close();
  bool connected() const { return connected_; }
  DatabaseKind kind() const;
  // The directory of a directory database (from its PATH= line).
  std::filesystem::path directory() const;

  // --- directory databases -------------------------------------------
  // The file of a table, found whatever the letter case; throws
  // "Table does not exist" naming the table.
  std::filesystem::path tablePath(std::string_view tableName) const;
  // Fails ("Table outside the database directory") when the name, a path
  // with ".." or an absolute one, leads outside the database's directory.
  void checkInside(std::string_view tableName) const;
  bool tableExists(std::string_view tableName) const;
  // Creating, emptying and restructuring stay inside the directory: a name
  // that leads out of it (".." parts, an absolute path elsewhere) is refused,
  // although such a name may open and read a table.
  void createTable(std::string_view tableName, const std::vector<FieldDef>& fields, int keyFieldCount = 0);
  void emptyTable(std::string_view tableName);
  // newFields[i] takes the values of old field sourceIndex[i] (-1: blank).
  void restructureTable(std::string_view tableName, const std::vector<FieldDef>& newFields,
                        const std::vector<int>& sourceIndex);
  std::vector<FieldDef> tableFields(std::string_view tableName) const;

  // --- alias databases ------------------------------------------------
  ServerConnection& server();
  std::shared_ptr<ServerConnection> sharedServer();
  void startTransaction() { server().startTransaction(); }
  void commit() { server().commit(); }
  void rollback() { server().rollback(); }
  bool inTransaction() { return connected_ && server_ && server_->inTransaction(); }

 private:
  std::string param(std::string_view key) const;
  [[noreturn]] void fail(const std::string& message) const;

  Session& session_;
  std::string name_;
  std::string alias_;
  std::vector<std::string> params_;
  bool connected_ = false;
  std::shared_ptr<ServerConnection> server_;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Table passwords, registered before the tables are opened.
  void addPassword(std::string password);
  void removeAllPasswords() { passwords_.clear(); }
  const std::vector<std::string>& passwords() const { return passwords_; }

  // Connection profiles.
  void loadAliases(const std::filesystem::path& settingsFile);
  void setAlias(const std::string& name, AliasProfile profile);
  std::optional<AliasProfile> alias(std::string_view name) const;

  // Database components of the session (owned by it).
  Database& addDatabase(std::string name);
  void removeDatabase(Database& db);
  // The connected database of that name, else one not connected; nullptr
  // when there is none.
  Database* findDatabase(std::string_view name);
  // Like findDatabase, but a name that is a directory (or empty: the
  // current directory) gives an implicit directory database; throws
  // "Unknown database" otherwise.
  Database& database(std::string_view name);

  // Opens a table of a database for a cursor; cursors of one file share it.
  std::shared_ptr<SharedTable> openTable(std::string_view databaseName, std::string_view tableName, bool readOnly,
                                         bool exclusive);
  // True when a cursor of this session has the file open.
  bool isOpen(const std::filesystem::path& file) const;

 private:
  friend class Database;
  std::vector<std::string> passwords_;
  std::map<std::string, AliasProfile> aliases_;  // upper-cased name
  std::vector<std::unique_ptr<Database>> databases_;
  std::vector<std::unique_ptr<Database>> implicit_;
  std::map<std::string, std::weak_ptr<SharedTable>> open_;  // canonical path
};

}  // namespace lhp::engine
