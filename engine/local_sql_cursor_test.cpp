// Local SQL over Paradox tables: results read row by row through the statement's cursor, and failed
// statements taken back byte for byte by the driver's write groups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/paradox/paradox_journal.h"
#include "engine/paradox/paradox_table.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using paradox::OpenMode;
using paradox::ParadoxTable;
using testing::readFile;
using testing::TempDir;

// Gives the tests two tables holding the same 200 rows: PLAIN without a key and KEYED with ID as
// its one key field. The expected numbers below (67 rows of BK, PLOCHA as a quarter of ID) come
// from the fill in SetUp(), so a change there changes them too.
class LocalSqlCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int keys : {0, 1}) {
      const fs::path db = dir_ / (keys ? "KEYED.DB" : "PLAIN.DB");
      paradox::CreateOptions o;
      o.keyFieldCount = keys;
      ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"DRUH", FieldType::Alpha, 4}, {"DEN", FieldType::Date, 0},
                                {"PLOCHA", FieldType::Number, 0}, {"POZN", FieldType::Memo, 4}}, o);
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      // DRUH is BK where ID divides by 3 (0, 3, ... 198, which is 67 rows) and SM elsewhere.
      // PLOCHA rises with ID in exact quarters, so sorting by it has no ties. The day stays within
      // 1 to 28, valid in any month.
      for (std::int64_t i = 0; i < 200; ++i)
        t->insert({i, std::string(i % 3 ? "SM" : "BK"), Date{2020, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
                   static_cast<double>(i) / 4, "poznámka k řádku " + std::to_string(i)});
    }
    db_ = &session_.addDatabase("LES");
    db_->setParams({"PATH=" + dir_.path().string()});
    db_->open();
  }
  // Runs the statement through the shared q_, dropping the values bound for the statement before
  // it. The cursor is returned by reference, so the tests use it while q_ lives and before they
  // open another.
  SqlCursor& open(const std::string& sql, const std::vector<std::pair<std::string, Value>>& params = {}) {
    q_.setDatabaseName("LES");
    q_.setSql(sql);
    q_.clearParams();
    for (const auto& [k, v] : params) q_.setParam(k, v);
    return q_.openCursor();
  }
  // Members are destroyed in reverse order, so the query goes before the session and both go
  // before the directory that holds their files.
  TempDir dir_;
  Session session_;
  Database* db_ = nullptr;
  Query q_{session_};
};

TEST_F(LocalSqlCursorTest, RowsComeAsTheCopiedResultHasThem) {
  // (the same statements through Query::open(), the copied result, give the same rows)
  const char* statements[] = {
      "SELECT ID, DRUH, DEN, PLOCHA, POZN FROM PLAIN WHERE DRUH = :d AND ID > :from ORDER BY PLOCHA DESC",
      "SELECT DISTINCT DRUH FROM KEYED ORDER BY DRUH",
      "SELECT DRUH, COUNT(*) AS N, SUM(PLOCHA) AS S FROM PLAIN GROUP BY DRUH ORDER BY DRUH",
      "SELECT k.ID, p.DEN FROM KEYED k JOIN PLAIN p ON p.ID = k.ID WHERE k.ID < 5 ORDER BY k.ID",
      "SELECT * FROM PLAIN WHERE ID < 0",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    // Both values are set for all five statements though just the first names them; the others
    // must run with parameters they don't use.
    const std::vector<std::pair<std::string, Value>> params = {{"d", Value{"BK"}}, {"from", Value{std::int64_t{100}}}};
    std::vector<std::vector<Value>> copied;
    std::vector<FieldDef> copiedFields;
    {
      // The query lives in its own block, so it is gone before the cursor opens; the rows and
      // fields compared later are copies.
      Query q(session_);
      q.setDatabaseName("LES");
      q.setSql(sql);
      for (const auto& [k, v] : params) q.setParam(k, v);
      Table& t = q.open();
      copiedFields = t.fields();
      for (t.first(); !t.eof(); t.next()) copied.push_back(t.record());
    }
    SqlCursor& c = open(sql, params);
    std::vector<std::vector<Value>> streamed;
    // The cursor starts before the first row, so next() comes ahead of any value(), and the values
    // are copied out before it moves on.
    while (c.next()) {
      std::vector<Value> r;
      for (std::size_t f = 0; f < c.fields().size(); ++f) r.push_back(c.value(static_cast<int>(f)));
      streamed.push_back(std::move(r));
    }
    // Row order counts here: the statements that return several rows all have an ORDER BY. The
    // last one returns none, which leaves its field types to be checked without a row.
    EXPECT_EQ(streamed, copied);
    ASSERT_EQ(c.fields().size(), copiedFields.size());
    for (std::size_t f = 0; f < copiedFields.size(); ++f) {
      EXPECT_EQ(c.fields()[f].name, copiedFields[f].name);
      EXPECT_EQ(c.fields()[f].type, copiedFields[f].type) << copiedFields[f].name;
    }
    EXPECT_FALSE(c.next());  // and stays at the end
  }
}

TEST_F(LocalSqlCursorTest, TheScrollableResultKeepsEveryValueAndKindOfTheCopy) {
  // Query::open() keeps its rows packed: nulls, long texts, blobs, integers
  // and fractions of one expression column come back as the copied memory
  // table has them, in either direction and by position.
  const char* statements[] = {
      "SELECT ID, DRUH, DEN, PLOCHA, POZN FROM PLAIN ORDER BY PLOCHA DESC",
      ("SELECT ID, CASE WHEN ID % 2 = 0 THEN NULL ELSE DRUH END AS D, printf('%.300d', ID) AS LONGTEXT,"
       " CAST(DRUH AS BLOB) AS B, CASE WHEN ID < 3 THEN ID ELSE PLOCHA END AS MIX, NULL AS NIC FROM KEYED ORDER BY ID"),
      "SELECT ID * 1000000000000 AS BIG, -ID AS NEG, ID / 7.0 AS FRAC FROM PLAIN",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    SqlResult copy = runLocalSql(session_, *db_, sql);
    ASSERT_TRUE(copy.rows);
    Query q(session_);
    q.setDatabaseName("LES");
    q.setSql(sql);
    Table& t = q.open();
    // Asking the count before reading any row makes the result keep its rows packed, so the walk
    // below reads packed values. The third statement has no ORDER BY and relies on both runs
    // scanning the table in the same order.
    ASSERT_EQ(t.recordCount(), copy.rows->recordCount());
    ASSERT_EQ(t.fields().size(), copy.rows->fields().size());
    for (std::size_t f = 0; f < t.fields().size(); ++f) {
      EXPECT_EQ(t.fields()[f].type, copy.rows->fields()[f].type) << t.fields()[f].name;
      EXPECT_EQ(t.fields()[f].size, copy.rows->fields()[f].size) << t.fields()[f].name;
    }
    // Starts one past the last index and steps down before comparing: with 200 rows the first
    // comparison is row 199, and a walk that skips or repeats nothing ends at 0.
    std::int64_t i = copy.rows->recordCount();
    for (t.last(); !t.bof(); t.prior()) {
      --i;
      ASSERT_EQ(t.record(), copy.rows->readRecord(i)) << "row " << i;
      EXPECT_EQ(t.value(0), copy.rows->readField(i, 0));
      EXPECT_EQ(t.value(t.fieldCount() - 1), copy.rows->readField(i, static_cast<int>(t.fields().size()) - 1));
    }
    EXPECT_EQ(i, 0);
    // Record numbers count from 1 and the copy's rows from 0, so record 2 is row 1.
    t.setRecNo(2);
    EXPECT_EQ(t.record(), copy.rows->readRecord(1));
    EXPECT_THROW(t.edit(), EngineError);
  }
}

// Query::open() reads the rows as they come while the cursor goes forward;
// going back, to the last row or to a record number, and the count, answer
// the rows as the copy has them wherever the forward read stopped.
TEST_F(LocalSqlCursorTest, TheScrollableResultGoesBackFromWhereverTheForwardReadStopped) {
  const std::string sql = "SELECT ID, DRUH, DEN, PLOCHA, POZN FROM PLAIN WHERE ID % 7 <> 3 ORDER BY PLOCHA DESC";
  SqlResult copy = runLocalSql(session_, *db_, sql);
  ASSERT_TRUE(copy.rows);
  const std::int64_t n = copy.rows->recordCount();
  // The filter drops IDs 3, 10, ... 199, 29 of the 200, so n is 171 and the stops are 0, 1, 40,
  // 170 and 171: nothing passed, one row, the middle, the last row, and the end.
  for (std::int64_t stop : {std::int64_t{0}, std::int64_t{1}, std::int64_t{40}, n - 1, n}) {
    SCOPED_TRACE(stop);
    Query q(session_);
    q.setDatabaseName("LES");
    q.setSql(sql);
    Table& t = q.open();
    ASSERT_EQ(t.fields().size(), copy.rows->fields().size());
    std::int64_t i = 0;
    // Leaves the cursor on row `stop`, or at the end when stop is n. first() runs even for stop 0,
    // so the cursor then stands on row 0.
    for (t.first(); i < stop && !t.eof(); t.next(), ++i) {
      ASSERT_EQ(t.record(), copy.rows->readRecord(i)) << "row " << i;
      ASSERT_EQ(t.recNo(), i + 1);
    }
    EXPECT_EQ(t.eof(), stop == n);
    if (stop > 1 && stop < n) {
      t.prior();
      EXPECT_EQ(t.record(), copy.rows->readRecord(stop - 1));
      EXPECT_EQ(t.value(0), copy.rows->readField(stop - 1, 0));
    }
    // For stops 0, 1 and n the step back above is skipped, so the count is the first call that
    // needs more than the forward read.
    EXPECT_EQ(t.recordCount(), n);
    t.last();
    EXPECT_EQ(t.record(), copy.rows->readRecord(n - 1));
    t.setRecNo(3);
    EXPECT_EQ(t.record(), copy.rows->readRecord(2));
    // Reads forward again after the jumps, from record 3 (row 2), and must reach the end after
    // exactly n rows.
    for (i = 2; !t.eof(); t.next(), ++i) ASSERT_EQ(t.record(), copy.rows->readRecord(i)) << "row " << i;
    EXPECT_EQ(i, n);
  }
}

TEST_F(LocalSqlCursorTest, GoingBackAfterTheTablesLostRowsFailsInsteadOfAnsweringOthers) {
  Query q(session_);
  q.setDatabaseName("LES");
  q.setSql("SELECT ID, DRUH FROM PLAIN ORDER BY ID");
  Table& result = q.open();
  // Reads all 200 rows forward without asking the count, so none are kept packed for going back.
  for (result.first(); !result.eof(); result.next()) {
  }
  Table t(&session_);
  t.setDatabaseName("LES");
  t.setTableName("PLAIN");
  t.open();
  t.first();
  t.remove();
  // prior() has to run the query again, which now answers 199 rows where 200 were already read.
  EXPECT_THROW(result.prior(), EngineError);
}

TEST_F(LocalSqlCursorTest, AWriteOfTheSessionUnderAnOpenResultFailsItNamingTheTable) {
  // No ORDER BY on purpose: a sort would read the whole table before the first row came, and the
  // later removal would go unnoticed.
  SqlCursor& c = open("SELECT ID FROM PLAIN WHERE ID >= 0");
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.value(0), Value{std::int64_t{0}});
  Table t(&session_);
  t.setDatabaseName("LES");
  t.setTableName("PLAIN");
  t.open();
  t.first();
  t.remove();  // the rows after the cursor's move down by one
  try {
    while (c.next()) {
    }
    FAIL() << "the cursor read on over a changed table";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "PLAIN.DB") << e.what();
  }
}

TEST_F(LocalSqlCursorTest, AStatementThatWritesRunsAndCommitsWhenOpened) {
  SqlCursor& c = open("UPDATE KEYED SET PLOCHA = PLOCHA + 1 WHERE DRUH = 'BK'");
  EXPECT_EQ(c.changed(), 67);
  // Checked while the cursor is still open and before any next(), so the commit can't depend on
  // reading or closing it.
  EXPECT_FALSE(paradox::journalPresent(dir_ / "KEYED.DB"));
  auto t = ParadoxTable::open(dir_ / "KEYED.DB", OpenMode::ReadOnly);
  // Row 3 holds ID 3, a BK row, whose PLOCHA goes from 0.75 to 1.75.
  EXPECT_EQ(t->readField(3, 3), Value{3.0 / 4 + 1});
  EXPECT_FALSE(c.next());
}

TEST_F(LocalSqlCursorTest, HostileStatementsAreRefusedAsByTheCopyingPath) {
  for (const char* sql : {"ATTACH DATABASE '/tmp/x.db' AS x", "SELECT * FROM \"/etc/passwd\"", "PRAGMA table_info(PLAIN)",
                          "SELECT * FROM PLAIN; DELETE FROM PLAIN"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(open(sql), EngineError);
  }
  // The last statement starts with a valid SELECT, so the full count shows that the DELETE after
  // its semicolon didn't run either.
  EXPECT_EQ(ParadoxTable::open(dir_ / "PLAIN.DB", OpenMode::ReadOnly)->recordCount(), 200);
}

// A statement failing part-way leaves the table's files as they were, byte
// for byte (no record moved to the end, no header counter changed), and
// the error names the table.
TEST_F(LocalSqlCursorTest, AStatementFailingPartWayLeavesTheFilesByteForByte) {
  const char* statements[] = {
      "UPDATE PLAIN SET DRUH = CASE WHEN ID = 150 THEN 'much too long' ELSE 'JD' END, POZN = 'nová poznámka'",
      "DELETE FROM KEYED WHERE ID < 100 OR (ID = 150 AND 1 / 0 IS NULL AND abs(-9223372036854775807 - 1))",
      "INSERT INTO PLAIN (ID, DRUH, POZN) SELECT ID + 1000, CASE WHEN ID = 120 THEN 'much too long' ELSE 'X' END, 'p' FROM PLAIN",
  };
  // The first and third statements fail in the driver, at a 13-character text for the 4-character
  // DRUH of one row. The second fails inside SQLite: 1 / 0 gives NULL there, so the test goes on
  // to abs() of the smallest 64-bit integer, which overflows.
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    const std::string table = std::string(sql).find("KEYED") != std::string::npos ? "KEYED" : "PLAIN";
    const fs::path db = dir_ / (table + ".DB");
    // Long memo texts are stored in the .MB file beside the table, so it is compared as well; the
    // first and third statements write POZN.
    const std::string before = readFile(db), memoBefore = readFile(fs::path(db).replace_extension(".MB"));
    try {
      open(sql);
      FAIL() << "the statement ran";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.table().substr(0, table.size()), table) << e.what();  // (SQLite's own errors: as the statement names it)
    }
    // Compared with == inside EXPECT_TRUE so that a failure doesn't print two binary files.
    EXPECT_TRUE(readFile(db) == before);
    EXPECT_TRUE(readFile(fs::path(db).replace_extension(".MB")) == memoBefore);
    EXPECT_FALSE(paradox::journalPresent(db));
  }
}

}  // namespace
}  // namespace lhp::engine
