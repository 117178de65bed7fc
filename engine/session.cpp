// Sessions and databases: table passwords, directory and alias databases, table lookup by name.
#include "engine/session.h"

#include <algorithm>
#include <optional>

#include "base/codepage.h"
#include "base/ini_file.h"

#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/server_table.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

// Gives one key for all spellings of a path, with links and dots resolved, so that open_ finds a
// table however it was named. The file need not exist; if resolving fails, the path itself is the
// key.
std::string canonicalKey(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::weakly_canonical(p, ec);
  return (ec ? p : c).string();
}

// Tables are created, emptied and restructured only inside the database's
// directory: a name with ".." or an absolute path (which may open and read
// a table elsewhere, as a query's quoted path does) must not create or
// rewrite files outside it.
void checkInsideDirectory(const std::filesystem::path& dir, const std::filesystem::path& table, std::string_view name) {
  // (by the names, not the links: a table linked into the directory stays its own)
  std::error_code ec;
  auto base = std::filesystem::absolute(dir, ec).lexically_normal();
  auto file = std::filesystem::absolute(table, ec).lexically_normal();
  // For a database in /db, /db/sub/T gives "sub/T" and is accepted, while /x/T gives "../x/T" and
  // is refused by its first part. "." would be the directory itself, and an empty result means
  // there is no relative path at all, as between two drives.
  auto rel = file.lexically_relative(base);
  if (ec || rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") throw EngineError("Table outside the database directory", std::string(name));
}

// Quotes a value for a libpq connection string.
std::string pgQuote(const std::string& v) {
  std::string r = "'";
  for (char c : v) {
    // Inside the quotes a backslash escapes a quote or another backslash: x'y\z becomes 'x\'y\\z'.
    if (c == '\'' || c == '\\') r += '\\';
    r += c;
  }
  return r + "'";
}

// Quotes a value for an ODBC connection string.
std::string odbcQuote(const std::string& v) {
  std::string r = "{";
  for (char c : v) {
    r += c;
    // A closing brace would end the value, so it is doubled: a}b becomes {a}}b}.
    if (c == '}') r += '}';
  }
  return r + "}";
}

// Guards table names on server databases. ASCII letters, digits and the four signs pass; blanks,
// quotes, letters with accents and the empty name do not.
bool isPlainIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '$' || c == '#'))
      return false;
  return true;
}

}  // namespace

// --- Database ---------------------------------------------------------------

Database::Database(Session& session, std::string name) : session_(session), name_(std::move(name)) {}

Database::~Database() = default;

// Does not return. open() relies on this when it goes on to use the alias profile after the check
// for it.
void Database::fail(const std::string& message) const { throw EngineError(message, name_); }

void Database::setName(std::string name) {
  // Whether a name is free is checked only in open(), so changing it while connected would get
  // past that check.
  if (connected_) fail("Cannot rename a connected database");
  name_ = std::move(name);
}

// Closes first, because setName() refuses a connected database, and keeps the old name to
// recognise its tables. If open() refuses the new name, the database stays closed and no table is
// touched. Null entries and tables of other databases are skipped.
void Database::rename(std::string newName, const std::vector<Table*>& tables) {
  std::string old = name_;
  close();
  setName(std::move(newName));
  open();
  for (Table* t : tables) {
    if (!t || !equalsIgnoreCase(t->databaseName(), old)) continue;
    t->close();
    t->setDatabaseName(name_);
    t->open();
  }
}

void Database::setParams(std::vector<std::string> lines) {
  if (connected_) fail("Cannot change the parameters of a connected database");
  params_ = std::move(lines);
}

void Database::setAliasName(std::string alias) {
  if (connected_) fail("Cannot change the alias of a connected database");
  alias_ = std::move(alias);
}

// The first line with the key counts. Blanks around the key are ignored, but the value is returned
// as it stands, so "PASSWORD=a=b" gives "a=b". A missing key and an empty value both give an empty
// string.
std::string Database::param(std::string_view key) const {
  for (const std::string& line : params_) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (equalsIgnoreCase(trimBlanks(line.substr(0, eq)), key)) return line.substr(eq + 1);
  }
  return {};
}

// An alias comes before a PATH line, so a database that has both is a server database.
DatabaseKind Database::kind() const {
  if (!alias_.empty()) return DatabaseKind::Alias;
  for (const std::string& line : params_)
    if (line.size() >= 5 && equalsIgnoreCase(line.substr(0, 5), "PATH=")) return DatabaseKind::Directory;
  return DatabaseKind::Unbound;
}

std::filesystem::path Database::directory() const {
  std::string p = param("PATH");
  // Paths may be written with backslashes, which are ordinary characters in a file name outside
  // Windows.
  std::replace(p.begin(), p.end(), '\\', '/');
  return p.empty() ? std::filesystem::path(".") : std::filesystem::path(p);
}

void Database::open() {
  if (connected_) return;
  // Only connected databases added by name are compared. Several closed ones may share a name, but
  // just one of them can be open at a time.
  for (const auto& other : session_.databases_)
    if (other.get() != this && other->connected_ && equalsIgnoreCase(other->name_, name_))
      fail("A database of this name is already open");
  switch (kind()) {
    // fail() throws, so control does not run on into the next case.
    case DatabaseKind::Unbound: fail("The database has neither a directory nor an alias");
    case DatabaseKind::Directory: break;
    case DatabaseKind::Alias: {
      auto profile = session_.alias(alias_);
      if (!profile) fail("Unknown alias " + alias_);
      // The database's own parameter lines come before the alias profile, each value by itself: a
      // user from here may go with a password from there.
      std::string user = param("USER NAME");
      std::string password = param("PASSWORD");
      if (user.empty()) user = profile->user;
      if (password.empty()) password = profile->password;
      std::string backend = toLowerAscii(profile->backend);
      std::string conn = profile->connectString;
      if (backend == "postgresql" || backend == "postgres" || backend == "pg") {
        if (!user.empty()) conn += " user=" + pgQuote(user);
        if (!password.empty()) conn += " password=" + pgQuote(password);
      } else if (backend == "odbc" || backend == "oracle") {
        if (!user.empty()) conn += ";UID=" + odbcQuote(user);
        if (!password.empty()) conn += ";PWD=" + odbcQuote(password);
      }
      std::vector<std::string> secrets;
      if (!password.empty()) {
        // An escaped password no longer contains the raw one, so hiding only the raw text would
        // let the quoted form through in a message that repeats the connection string. All three
        // forms are handed over.
        secrets.push_back(pgQuote(password));
        secrets.push_back(odbcQuote(password));
        secrets.push_back(password);
      }
      // The profile's own string may carry credentials too, so it is hidden as a whole.
      secrets.push_back(profile->connectString);
      bool autoCommit = true;
      // The word counts anywhere in a line and in any letter case, as in "SQLPASSTHRU MODE=SHARED
      // NOAUTOCOMMIT".
      for (const std::string& line : params_)
        if (toUpperAscii(line).find("NOAUTOCOMMIT") != std::string::npos) autoCommit = false;
      server_ = std::make_shared<ServerConnection>(profile->backend, conn, name_, secrets, autoCommit);
      break;
    }
  }
  // Reached only when everything above worked. If connecting throws, the database stays closed and
  // open() can be called again.
  connected_ = true;
}

void Database::close() {
  // Gives up only this database's hold. Server tables that are still open share the connection and
  // keep it alive until they are gone.
  server_.reset();
  connected_ = false;
}

// Connects on first use, so callers need not call open() before. The kind is checked first, since
// server_ is null for a directory database.
ServerConnection& Database::server() {
  if (kind() != DatabaseKind::Alias) fail("Not a server database");
  if (!connected_) open();
  return *server_;
}

std::shared_ptr<ServerConnection> Database::sharedServer() {
  // Called for its check and for connecting; the result is not needed.
  server();
  return server_;
}

// Finds the file of an existing table and throws if there is none. The methods that change a table
// call it first, so a wrong name is reported as missing before anything else.
std::filesystem::path Database::tablePath(std::string_view tableName) const {
  if (kind() == DatabaseKind::Alias) fail("Not a directory database");
  auto p = findTableFile(directory(), tableName);
  if (!p) throw EngineError("Table does not exist", std::string(tableName));
  return *p;
}

// Checks the path a new table of this name would get, so the table need not exist.
void Database::checkInside(std::string_view tableName) const {
  checkInsideDirectory(directory(), newTableFilePath(directory(), tableName), tableName);
}

// Answers false for a server database instead of failing, without asking the server.
bool Database::tableExists(std::string_view tableName) const {
  return kind() != DatabaseKind::Alias && findTableFile(directory(), tableName).has_value();
}

// On a server the key count is not used, since ServerTable has no key fields. In a directory the
// path is checked before the busy test, and both come before anything is written.
void Database::createTable(std::string_view tableName, const std::vector<FieldDef>& fields, int keyFieldCount) {
  if (kind() == DatabaseKind::Alias) {
    if (!isPlainIdentifier(tableName)) throw EngineError("Invalid table name", std::string(tableName));
    ServerTable::create(server(), std::string(tableName), fields);
    return;
  }
  std::filesystem::path p = newTableFilePath(directory(), tableName);
  checkInsideDirectory(directory(), p, tableName);
  // Cursors that are using the file would go on working with contents that no longer match it.
  if (session_.isOpen(p)) throw EngineError("Table is busy", std::string(tableName));
  createTableFile(p, fields, keyFieldCount);
}

void Database::emptyTable(std::string_view tableName) {
  std::filesystem::path p = tablePath(tableName);
  checkInsideDirectory(directory(), p, tableName);
  if (session_.isOpen(p)) throw EngineError("Table is busy", std::string(tableName));
  emptyTableFile(p, session_.passwords_);
}

void Database::restructureTable(std::string_view tableName, const std::vector<FieldDef>& newFields,
                                const std::vector<int>& sourceIndex) {
  std::filesystem::path p = tablePath(tableName);
  checkInsideDirectory(directory(), p, tableName);
  if (session_.isOpen(p)) throw EngineError("Table is busy", std::string(tableName));
  // The two lists run parallel: each new field has one entry in sourceIndex.
  if (newFields.size() != sourceIndex.size()) throw EngineError("Invalid restructure", std::string(tableName));
  restructureTableFile(p, newFields, sourceIndex, session_.passwords_);
}

// Only reads, so a table outside the directory is accepted here.
std::vector<FieldDef> Database::tableFields(std::string_view tableName) const {
  return tableFileFields(tablePath(tableName), session_.passwords_);
}

// --- Session ------------------------------------------------------------------

Session::Session() = default;
Session::~Session() = default;

void Session::addPassword(std::string password) {
  // A password is kept once, in the order of adding. The whole list goes to the functions that
  // open or rewrite table files.
  if (std::find(passwords_.begin(), passwords_.end(), password) == passwords_.end()) passwords_.push_back(std::move(password));
}

// The upper-case key makes aliases independent of ASCII letter case; alias() folds the name in the
// same way. An existing alias is replaced as a whole.
void Session::setAlias(const std::string& name, AliasProfile profile) { aliases_[toUpperAscii(name)] = std::move(profile); }

// Returns a copy, so a later setAlias() does not change a profile the caller already holds.
std::optional<AliasProfile> Session::alias(std::string_view name) const {
  auto it = aliases_.find(toUpperAscii(name));
  if (it == aliases_.end()) return std::nullopt;
  return it->second;
}

// Merges the file into the aliases already known, one section per alias. A file that is missing or
// cannot be read is an error, and the message names it without its directory.
void Session::loadAliases(const std::filesystem::path& settingsFile) {
  std::optional<IniFile> ini;
  try {
    ini.emplace(settingsFile);
  } catch (const EIniFileError&) {
  }
  if (!ini || !ini->existed()) throw EngineError("Cannot read the alias settings " + settingsFile.filename().string());
  // As the profile functions read it: the first section of a name counts,
  // and in it the first key of a name.
  std::vector<std::string> seen;
  for (const std::string& section : ini->SectionNames()) {
    // A section without keys is passed over before it is remembered, so a later section of the
    // same name still counts.
    if (section.empty() || ini->ReadSectionKeys(section).empty()) continue;
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& s) { return SameTextCz(s, section); })) continue;
    seen.push_back(section);
    // Makes an empty profile or finds the existing one. Keys missing from the file keep their
    // current value, so a file can change just the password of an alias.
    AliasProfile& p = aliases_[toUpperAscii(section)];
    auto read = [&](std::string_view key, const std::string& current) {
      return ini->KeyExists(section, key) ? ini->ReadString(section, key, "") : current;
    };
    p.backend = read("BACKEND", p.backend);
    p.connectString = read("CONNECT", p.connectString);
    // The inner call supplies the fallback: USER NAME is taken first, then USER, then the value
    // known before.
    p.user = read("USER NAME", read("USER", p.user));
    p.password = read("PASSWORD", p.password);
  }
}

Database& Session::addDatabase(std::string name) {
  // Held by pointer, so the returned reference stays valid when the vector grows.
  databases_.push_back(std::make_unique<Database>(*this, std::move(name)));
  return *databases_.back();
}

void Session::removeDatabase(Database& db) {
  // Compares addresses, since several databases may have the same name. The object is destroyed
  // here, and references to it must not be used afterwards.
  databases_.erase(std::remove_if(databases_.begin(), databases_.end(), [&](const auto& d) { return d.get() == &db; }),
                   databases_.end());
}

// A connected database comes before a closed one of the same name. Among closed ones the first
// added is returned, and null if the name is unknown.
Database* Session::findDatabase(std::string_view name) {
  Database* loose = nullptr;
  for (const auto& d : databases_) {
    if (!equalsIgnoreCase(d->name(), name)) continue;
    if (d->connected()) return d.get();
    if (!loose) loose = d.get();
  }
  return loose;
}

// Tries the named databases first and then takes the name as a directory, with the empty name
// standing for the current one. Such a directory gets its own database, opened at once and kept
// for later calls.
Database& Session::database(std::string_view name) {
  if (Database* d = findDatabase(name)) return *d;
  std::string dir(name);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  std::error_code ec;
  if (dir.empty() || std::filesystem::is_directory(dir, ec)) {
    // Compared exactly, so two spellings of one directory get two databases. Their tables are
    // still shared, because open_ goes by the resolved file path.
    for (const auto& d : implicit_)
      if (d->name() == name) return *d;
    implicit_.push_back(std::make_unique<Database>(*this, std::string(name)));
    implicit_.back()->setParams({"PATH=" + (dir.empty() ? std::string(".") : dir)});
    implicit_.back()->open();
    return *implicit_.back();
  }
  throw EngineError("Unknown database " + std::string(name));
}

// An entry in open_ does not prove that the table is in use: the table may be gone already, or
// still be held with no users.
bool Session::isOpen(const std::filesystem::path& file) const {
  auto it = open_.find(canonicalKey(file));
  if (it == open_.end()) return false;
  auto sp = it->second.lock();
  return sp && sp->users > 0;
}

// Returns a table that cursors can share. For a directory database, one file has one SharedTable
// per session while anyone holds it.
std::shared_ptr<SharedTable> Session::openTable(std::string_view databaseName, std::string_view tableName, bool readOnly,
                                                bool exclusive) {
  Database& db = database(databaseName);
  if (!db.connected()) db.open();
  if (db.kind() == DatabaseKind::Alias) {
    if (!isPlainIdentifier(tableName)) throw EngineError("Invalid table name", std::string(tableName));
    // Server tables are not shared: each call reads the rows anew, and the wish for exclusive use
    // has no effect.
    return std::make_shared<SharedTable>(ServerTable::open(db.sharedServer(), std::string(tableName), readOnly));
  }
  std::filesystem::path p = db.tablePath(tableName);
  std::string key = canonicalKey(p);
  if (auto it = open_.find(key); it != open_.end()) {
    if (auto sp = it->second.lock()) {
      // Refused in both directions: when someone holds the table exclusively, and when exclusive
      // use is wanted while there are users.
      if (sp->exclusive || (exclusive && sp->users > 0)) throw EngineError("Table is busy", std::string(tableName));
      // A driver opened for writing also serves a reader, so only the step from read only to
      // writing needs a new one.
      if (readOnly || !sp->driver().isReadOnly()) return sp;
      // opened read only before and now wanted for writing: the cursors
      // share a driver opened for writing from now on
      sp->replaceDriver(openTableFile(p, false, passwords_));
      return sp;
    }
  }
  std::unique_ptr<TableDriver> driver = openTableFile(p, readOnly, passwords_);
  auto sp = std::make_shared<SharedTable>(std::move(driver), p);
  // open_ holds only a weak reference, so the table closes when its last cursor lets go of it.
  open_[key] = sp;
  // forget entries whose tables are gone
  for (auto it = open_.begin(); it != open_.end();) {
    if (it->second.expired())
      it = open_.erase(it);
    else
      ++it;
  }
  return sp;
}

}  // namespace lhp::engine
