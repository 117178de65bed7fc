#pragma once
// A connection to a server database through SOCI: the embedded SQLite
// backend ("sqlite3"), PostgreSQL ("postgresql") and ODBC ("odbc", for the
// Oracle sites). Statements are passed through to the server as written;
// every value travels as a bound parameter (":name" in the text).
//
// The connection string may hold secrets: it is never logged and never
// part of an error text (errors of the backend are cleaned of it).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/memory_table.h"
#include "engine/value.h"

namespace soci {
class session;
}

namespace lhp::engine {

// Named parameters of a statement: the name without its colon, and the value.
using Params = std::vector<std::pair<std::string, Value>>;

class ServerConnection {
 public:
  // `name` names the connection in errors (the database name, never the
  // connection string). Throws EngineError when the backend is unknown or
  // the connection fails.
  // autoCommit false (the databases' "NOAUTOCOMMIT"): every statement
  // outside a transaction opens one implicitly, and its changes wait for
  // commit() (or are rolled back by rollback() or when the connection is
  // closed).
  ServerConnection(const std::string& backend, const std::string& connectString, std::string name,
                   std::vector<std::string> secrets = {}, bool autoCommit = true);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  const std::string& backend() const { return backend_; }
  const std::string& name() const { return name_; }

  // Runs a statement that returns no rows; answers the rows it changed
  // (-1 when the backend does not tell).
  std::int64_t execute(const std::string& sql, const Params& params = {});
  // Runs one statement for every set of values, prepared once, each
  // placeholder bound to a vector (a bulk insert). The values of one
  // placeholder must be of one kind (blanks fit any); another kind is an
  // EngineError before anything is sent. A failure part-way leaves the
  // rows before it in the transaction.
  void executeBatch(const std::string& sql, const std::vector<Params>& rows);
  // Runs a query and answers its rows (a read-only table named `resultName`).
  std::unique_ptr<MemoryTable> query(const std::string& sql, const Params& params = {},
                                     const std::string& resultName = "query");

  // A query prepared once and run again with new values (a loader runs the
  // same query for every stand, group and layer: parsed and planned once).
  // Each run binds values of the kinds its first run bound; a blank value
  // fits any, another kind is an EngineError. It must not outlive its
  // connection.
  class PreparedQuery {
   public:
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;
    std::unique_ptr<MemoryTable> run(const Params& params, const std::string& resultName = "query");
    const std::string& sql() const { return sql_; }

   private:
    friend class ServerConnection;
    struct State;
    PreparedQuery(ServerConnection& c, std::string sql);
    ServerConnection& conn_;
    std::string sql_;
    std::unique_ptr<State> s_;
  };
  // Nothing is sent until the first run.
  std::unique_ptr<PreparedQuery> prepare(const std::string& sql);

  // Starting a transaction while an implicit one is open takes it over.
  void startTransaction();
  void commit();
  void rollback();
  // True while changes wait for commit (an explicit or implicit transaction).
  bool inTransaction() const { return inTransaction_; }
  bool autoCommit() const { return autoCommit_; }

  soci::session& session();

 private:
  [[noreturn]] void fail(const std::string& what, const std::string& table = {}) const;
  std::string clean(std::string message) const;

  std::string backend_;
  std::string name_;
  std::vector<std::string> secrets_;
  std::unique_ptr<soci::session> session_;
  void beginImplicit();

  bool inTransaction_ = false;
  bool implicit_ = false;
  bool autoCommit_ = true;
};

}  // namespace lhp::engine
