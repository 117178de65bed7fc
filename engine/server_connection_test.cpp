// The same statements and transactions on the embedded SQLite backend and,
// when LHP_TEST_PG names a server (scripts/start_services.sh), on PostgreSQL.

#include "engine/server_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/server_table.h"
#include "engine/session.h"
#include "engine/test_support.h"
#include "engine/value_util.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// The parameter of the suite. The name goes unchanged to ServerConnection as its backend and also
// becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
struct Backend {
  std::string name;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows the backend's name
// instead of the raw bytes of the struct.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

// Gives each test a connection and an empty table of five columns, the same on both backends.
// Tests that need a second connection on the SQLite file may reset conn_, but then they must drop
// the table themselves or put a new connection back for TearDown.
class ServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam().name == "postgresql") {
      const char* pg = std::getenv("LHP_TEST_PG");
      // The skip returns from SetUp before conn_ is set and the test body is not run. TearDown
      // still is, which is why it checks conn_ for null.
      if (!pg || !*pg) GTEST_SKIP() << "LHP_TEST_PG not set (scripts/start_services.sh starts a server)";
      conn_ = std::make_unique<ServerConnection>("postgresql", pg, "LHP_ORAC");
      // The process id keeps test runs apart that use the same server at the same time. The SQLite
      // file lies in the fixture's own directory, so a fixed name is enough there.
      table_ = "lhp_t_" + std::to_string(::getpid());
    } else {
      conn_ = std::make_unique<ServerConnection>("sqlite3", (dir_ / "lhp.sqlite").string(), "LHP_ORAC");
      table_ = "lhp_t";
    }
    // On a lasting server a broken-off run with the same process id may have left its table
    // behind, and CREATE TABLE would then fail.
    conn_->execute("DROP TABLE IF EXISTS " + table_);
    conn_->execute("CREATE TABLE " + table_ + " (LHC_KOD INTEGER, ODD INTEGER, NAZEV VARCHAR(40), PLOCHA DOUBLE PRECISION, DATUM DATE)");
  }
  void TearDown() override {
    if (conn_) {
      // A test that stopped in the middle of a transaction would otherwise leave the DROP inside
      // it, to be lost when the connection closes.
      if (conn_->inTransaction()) conn_->rollback();
      conn_->execute("DROP TABLE IF EXISTS " + table_);
    }
  }
  std::int64_t count() {
    auto t = conn_->query("SELECT COUNT(*) AS N FROM " + table_);
    // the backends type COUNT(*) differently; read it as a cursor does
    return std::get<std::int64_t>(coerceValue(t->readField(0, 0), FieldDef{"N", FieldType::Long, 0}));
  }
  // Declared before conn_ because members are destroyed in reverse order: the connection lets go
  // of the SQLite file before the directory object goes.
  TempDir dir_;
  std::unique_ptr<ServerConnection> conn_;
  std::string table_;
};

// Sends text, number, date and null through named placeholders and reads them back, once filtered
// by the awkward text itself and once by the key.
TEST_P(ServerTest, BoundParametersRoundTrip) {
  std::string ins = "INSERT INTO " + table_ + " (LHC_KOD, ODD, NAZEV, PLOCHA, DATUM) VALUES (:kod, :odd, :nazev, :plocha, :datum)";
  // The quote, the semicolon and the comment dashes must arrive as plain data. Text pasted into
  // the statement would end the literal after the O. The result 1 is the number of rows inserted.
  EXPECT_EQ(conn_->execute(ins, {{"kod", std::int64_t{101}}, {"odd", std::int64_t{1}}, {"nazev", std::string("O'Brien; DROP TABLE x --")},
                                 {"plocha", 2.5}, {"datum", Date{2024, 2, 29}}}),
            1);
  // A default Value is null, so this row checks that nulls can be bound for a number and for a
  // date, next to text outside ASCII.
  conn_->execute(ins, {{"kod", std::int64_t{101}}, {"odd", std::int64_t{2}}, {"nazev", std::string("Žďár")}, {"plocha", Value{}},
                       {"datum", Value{}}});
  // The row is found only if the same text was stored and bound here without any change.
  auto t = conn_->query("SELECT ODD, NAZEV, PLOCHA, DATUM FROM " + table_ + " WHERE NAZEV = :n", {{"n", std::string("O'Brien; DROP TABLE x --")}});
  ASSERT_EQ(t->recordCount(), 1);
  auto row = t->readRecord(0);
  EXPECT_EQ(std::get<std::int64_t>(row[0]), 1);
  EXPECT_DOUBLE_EQ(std::get<double>(row[2]), 2.5);
  // Without ORDER BY the server may give the rows in any order; with it, row 1 is the one with ODD
  // 2, whose PLOCHA is null.
  auto all = conn_->query("SELECT ODD, NAZEV, PLOCHA FROM " + table_ + " WHERE LHC_KOD = :k ORDER BY ODD", {{"k", std::int64_t{101}}});
  ASSERT_EQ(all->recordCount(), 2);
  EXPECT_EQ(std::get<std::string>(all->readField(1, 1)), "Žďár");
  EXPECT_TRUE(isNull(all->readField(1, 2)));
}

// Checks that a batch keeps the values of its rows apart, nulls included, and that a batch refused
// for its types leaves the table as it was.
TEST_P(ServerTest, BatchRunsOneStatementForEveryRow) {
  const std::string ins = "INSERT INTO " + table_ + " (LHC_KOD, ODD, NAZEV, PLOCHA, DATUM) VALUES (:kod, :odd, :nazev, :plocha, :datum)";
  std::vector<Params> rows;
  // The rows become (1, "d'Arc", 0.5), (2, null, 1.0) and (3, "d'Arc", null). The nulls sit in
  // different rows and columns, so a null flag carried over from one row to the next would show in
  // the checks below.
  for (std::int64_t i = 1; i <= 3; ++i)
    rows.push_back({{"kod", std::int64_t{7}}, {"odd", i}, {"nazev", i == 2 ? Value{} : Value{std::string("d'Arc")}},
                    {"plocha", i == 3 ? Value{} : Value{0.5 * static_cast<double>(i)}}, {"datum", Date{2024, 1, static_cast<int>(i)}}});
  conn_->executeBatch(ins, rows);
  auto t = conn_->query("SELECT ODD, NAZEV, PLOCHA FROM " + table_ + " WHERE LHC_KOD = 7 ORDER BY ODD");
  ASSERT_EQ(t->recordCount(), 3);
  EXPECT_EQ(std::get<std::string>(t->readField(0, 1)), "d'Arc");
  EXPECT_TRUE(isNull(t->readField(1, 1)));
  EXPECT_DOUBLE_EQ(std::get<double>(t->readField(1, 2)), 1.0);
  EXPECT_TRUE(isNull(t->readField(2, 2)));
  // Values of two kinds for one placeholder: refused before anything is sent.
  rows[1][1].second = std::string("dva");
  // The changed value is :odd of the second row, now text while the other rows bind an integer
  // there.
  EXPECT_THROW(conn_->executeBatch(ins, rows), EngineError);
  // Still the three rows of the first batch: not even the valid first row of the refused one was
  // inserted.
  EXPECT_EQ(count(), 3);
}

// Runs one prepared statement with changing values and checks that no run leaves anything behind
// for the next, neither values nor locks.
TEST_P(ServerTest, PreparedQueryRunsAgainWithNewValues) {
  std::string ins = "INSERT INTO " + table_ + " (LHC_KOD, ODD, NAZEV) VALUES (:k, :o, :n)";
  // ODD 1 and 2 get the name "a" and ODD 3 gets "b", so the two names select a different number of
  // rows.
  for (std::int64_t odd : {1, 2, 3}) conn_->execute(ins, {{"k", std::int64_t{7}}, {"o", odd}, {"n", std::string(odd == 3 ? "b" : "a")}});
  auto q = conn_->prepare("SELECT ODD FROM " + table_ + " WHERE LHC_KOD = :k AND NAZEV = :n ORDER BY ODD");
  struct Case {
    Value kod, nazev;
    std::vector<std::int64_t> odd;
  };
  // The runs go from two rows to one, to none and to a null key, which matches nothing because a
  // comparison with NULL is not true in SQL. The first case comes again at the end to show that
  // the empty and null runs did not spoil the statement.
  const std::vector<Case> cases = {{std::int64_t{7}, std::string("a"), {1, 2}},
                                   {std::int64_t{7}, std::string("b"), {3}},
                                   {std::int64_t{8}, std::string("a"), {}},
                                   {Value{}, std::string("a"), {}},
                                   {std::int64_t{7}, std::string("a"), {1, 2}}};
  for (const Case& c : cases) {
    auto t = q->run({{"k", c.kod}, {"n", c.nazev}});
    std::vector<std::int64_t> got;
    for (std::int64_t i = 0; i < t->recordCount(); ++i) got.push_back(std::get<std::int64_t>(t->readField(i, 0)));
    EXPECT_EQ(got, c.odd);
  }
  // The earlier runs bound an integer for :k. Text in its place is refused, even though "7" could
  // be read as a number.
  EXPECT_THROW(q->run({{"k", std::string("7")}, {"n", std::string("a")}}), EngineError);
  // A finished run holds no snapshot and no lock: another connection's
  // committed row is seen by the next run.
  std::string connect = GetParam().name == "postgresql" ? std::string(std::getenv("LHP_TEST_PG")) : (dir_ / "lhp.sqlite").string();
  // Opened while q is still prepared. On SQLite a read that was not finished would keep its shared
  // lock and stop this connection from committing its insert.
  ServerConnection other(GetParam().name, connect, "LHP_ORAC");
  other.execute(ins, {{"k", std::int64_t{7}}, {"o", std::int64_t{4}}, {"n", std::string("a")}});
  // ODD 1 and 2 from the start and ODD 4 from the other connection.
  EXPECT_EQ(q->run({{"k", std::int64_t{7}}, {"n", std::string("a")}})->recordCount(), 3);
}

// Walks through explicit transactions under autocommit: one rolled back, one committed, and the
// two calls that are refused, a start inside a transaction and a commit outside one.
TEST_P(ServerTest, TransactionsCommitAndRollBack) {
  std::string ins = "INSERT INTO " + table_ + " (LHC_KOD, ODD) VALUES (:k, :o)";
  EXPECT_FALSE(conn_->inTransaction());
  conn_->startTransaction();
  EXPECT_TRUE(conn_->inTransaction());
  // Transactions do not nest. The refused call must leave the first one usable, as the insert and
  // rollback after it show.
  EXPECT_THROW(conn_->startTransaction(), EngineError);
  conn_->execute(ins, {{"k", std::int64_t{1}}, {"o", std::int64_t{1}}});
  conn_->rollback();
  EXPECT_FALSE(conn_->inTransaction());
  EXPECT_EQ(count(), 0);
  conn_->startTransaction();
  conn_->execute(ins, {{"k", std::int64_t{1}}, {"o", std::int64_t{2}}});
  conn_->commit();
  EXPECT_EQ(count(), 1);
  // The commit above has already ended the transaction, so there is nothing left to commit.
  EXPECT_THROW(conn_->commit(), EngineError);
}

// With the last constructor argument false, a statement opens a transaction by itself and its
// changes last only after commit().
TEST_P(ServerTest, WithoutAutocommitChangesWaitForCommit) {
  std::string connect = GetParam().name == "postgresql" ? std::string(std::getenv("LHP_TEST_PG")) : (dir_ / "lhp.sqlite").string();
  conn_.reset();  // one connection at a time on the SQLite file
  ServerConnection c(GetParam().name, connect, "LHP_ORAC", {}, false);
  std::string ins = "INSERT INTO " + table_ + " (LHC_KOD, ODD) VALUES (:k, :o)";
  c.execute(ins, {{"k", std::int64_t{1}}, {"o", std::int64_t{1}}});
  // Nobody called startTransaction(); the insert alone opened the transaction.
  EXPECT_TRUE(c.inTransaction());
  c.rollback();
  EXPECT_EQ(c.query("SELECT * FROM " + table_)->recordCount(), 0);
  c.rollback();
  c.execute(ins, {{"k", std::int64_t{1}}, {"o", std::int64_t{2}}});
  c.startTransaction();  // takes the implicit transaction over
  c.execute(ins, {{"k", std::int64_t{1}}, {"o", std::int64_t{3}}});
  c.commit();
  EXPECT_FALSE(c.inTransaction());
  // Both rows are there: ODD 2, inserted before startTransaction(), and ODD 3, inserted after it,
  // were committed together.
  EXPECT_EQ(c.query("SELECT * FROM " + table_)->recordCount(), 2);
  c.commit();
  // conn_ is gone, so TearDown will not drop the table. The drop waits for a commit like any other
  // change on this connection.
  c.execute("DROP TABLE " + table_);
  c.commit();
}

// Callers tell the user which database failed by e.table(), which for a plain statement is the
// name given to the connection and not the name of a table.
TEST_P(ServerTest, ErrorsCarryTheMessageAndTheDatabase) {
  try {
    conn_->execute("SELECT * FROM no_such_table_here");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "LHP_ORAC");
    EXPECT_NE(std::string(e.what()).find("no_such_table_here"), std::string::npos);
  }
}

// Names after a colon inside comments must not count as placeholders, since no values are passed
// for them.
TEST_P(ServerTest, CommentsHoldNoParameters) {
  conn_->execute("INSERT INTO " + table_ + " (LHC_KOD, ODD) VALUES (:k, 1) /* :nic */ -- :nic2", {{"k", std::int64_t{7}}});
  // The line comment ends at the line break, so the WHERE after it is part of the statement and :o
  // has to be bound. The quotes inside the block comment must not start a string literal either.
  auto t = conn_->query("SELECT LHC_KOD /* ':nic' */ FROM " + table_ + " -- :nic\n WHERE ODD = :o", {{"o", std::int64_t{1}}});
  EXPECT_EQ(t->recordCount(), 1);
}

// Checks how ServerTable treats names: a name with SQL in it finds nothing, letter case does not
// matter, and a blank belongs to the name.
TEST_P(ServerTest, TableNamesAreNeverSql) {
  std::string connect = GetParam().name == "postgresql" ? std::string(std::getenv("LHP_TEST_PG")) : (dir_ / "lhp.sqlite").string();
  conn_->execute("INSERT INTO " + table_ + " (LHC_KOD, ODD) VALUES (1, 1)");
  conn_.reset();
  // Shared, because each opened ServerTable keeps its own hold on the connection.
  auto c = std::make_shared<ServerConnection>(GetParam().name, connect, "LHP_ORAC");
  // a name that would read as a condition names no table
  EXPECT_THROW(ServerTable::open(c, table_ + " WHERE 1 = 0", false), EngineError);
  // the table opens by its name in any letter case
  EXPECT_EQ(ServerTable::open(c, toUpperAscii(table_), false)->recordCount(), 1);
  // a name with a blank is one name
  const std::string spaced = table_ + " x";
  c->execute("DROP TABLE IF EXISTS \"" + spaced + "\"");
  ServerTable::create(*c, spaced, {{"A", FieldType::Long, 0}});
  // This table object is dropped at once. The check below opens the table anew, so it reads what
  // the server stored and not the rows kept in memory.
  ServerTable::open(c, spaced, false)->insert({std::int64_t{5}});
  auto back = ServerTable::open(c, spaced, true);
  ASSERT_EQ(back->recordCount(), 1);
  EXPECT_EQ(std::get<std::int64_t>(back->readField(0, 0)), 5);
  back.reset();
  c->execute("DROP TABLE \"" + spaced + "\"");
  // TearDown needs a connection to drop the table of the fixture.
  conn_ = std::make_unique<ServerConnection>(GetParam().name, connect, "LHP_ORAC");
}

// Both backends are always listed, so a run without a server reports the PostgreSQL cases as
// skipped instead of leaving them out.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values(Backend{"sqlite3"}, Backend{"postgresql"}),
                         [](const auto& info) { return info.param.name; });

TEST(ServerSecretsTest, FailedLoginDoesNotShowThePassword) {
  const char* pg = std::getenv("LHP_TEST_PG");
  if (!pg || !*pg) GTEST_SKIP() << "LHP_TEST_PG not set";
  std::string conn = pg;
  // replace the password by a wrong one
  auto p = conn.find("password=");
  std::string wrong = "Wr0ngSecret-xyz";
  // Cuts the string from the old password on and puts the wrong one there; a string without a
  // password just gets it added after a blank.
  conn = (p == std::string::npos ? conn + " " : conn.substr(0, p)) + "password=" + wrong;
  try {
    // The last argument lists the texts that must not show up in error messages.
    ServerConnection c("postgresql", conn, "VZQ_ORAC", {wrong});
    FAIL() << "connected with a wrong password";
  } catch (const EngineError& e) {
    EXPECT_EQ(std::string(e.what()).find(wrong), std::string::npos) << e.what();
    EXPECT_EQ(e.table(), "VZQ_ORAC");
  }
}

// The same promise one level up, where Database::open() builds the connection string from the
// alias and the parameter lines.
TEST(ServerSecretsTest, AliasLoginFailureHidesThePasswordLine) {
  const char* pg = std::getenv("LHP_TEST_PG");
  if (!pg || !*pg) GTEST_SKIP() << "LHP_TEST_PG not set";
  std::string conn = pg;
  auto p = conn.find(" user=");
  Session s;
  // Only the part before the user is kept, so that user and password come from the parameters
  // below. If there is no " user=", the whole string stays.
  s.setAlias("LHP", AliasProfile{"postgresql", conn.substr(0, p), "", ""});
  Database& db = s.addDatabase("LHP_ORAC");
  db.setAliasName("LHP");
  // The quote and the backslash make the password look different once it is escaped in the
  // connection string. The check looks for the tail "Secret42", which is the same in the raw and
  // in the escaped form.
  std::string secret = "x'y\\z-Secret42";
  db.setParams({"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT", "USER NAME=postgres", "PASSWORD=" + secret});
  try {
    db.open();
    FAIL() << "connected with a wrong password";
  } catch (const EngineError& e) {
    EXPECT_EQ(std::string(e.what()).find("Secret42"), std::string::npos) << e.what();
  }
  // open() marks the database as connected only after the connection has been made.
  EXPECT_FALSE(db.connected());
}

TEST(ServerAliasTest, QueryComponentPassesStatementsThroughAnAlias) {
  TempDir dir;
  Session s;
  s.setAlias("VZQ", AliasProfile{"sqlite3", (dir / "vzq.sqlite").string(), "", ""});
  Database& db = s.addDatabase("VZQ_ORAC");
  // Written in lower case on purpose: aliases are found whatever their letter case.
  db.setAliasName("vzq");
  Query q(s);
  q.setDatabaseName("VZQ_ORAC");
  q.setSql("CREATE TABLE OLH (ICO VARCHAR(12), JMENO VARCHAR(30))");
  q.execSql();
  // The transaction is started on the database, while the insert goes through the query component;
  // the two meet through the database name.
  db.startTransaction();
  EXPECT_TRUE(db.inTransaction());
  q.setSql("INSERT INTO OLH VALUES (:ico, :jmeno)");
  q.setParam("ico", std::string("12345678"));
  q.setParam("jmeno", std::string("Novák"));
  EXPECT_EQ(q.execSql(), 1);
  db.commit();
  q.setSql("SELECT JMENO FROM OLH WHERE ICO = :ico");
  Table& t = q.open();
  EXPECT_EQ(t.asString("jmeno"), "Novák");
}

}  // namespace
}  // namespace lhp::engine
