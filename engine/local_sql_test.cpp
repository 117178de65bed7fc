// Local SQL over the dBASE and Paradox tables of a directory.

#include "engine/local_sql.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_error.h"
#include "engine/local_sql_parse.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Runs SQL text through Query against a real dBASE file and checks both the returned tables and
// the file left on disk. Before each fixture test SetUp copies P0110.DBF into a temporary
// directory and opens that directory as database HARVO, so every test starts from the same three
// records and may write freely. Statements reach the file through session_, while tests of writes
// reopen it with openTableFile to see what was stored. dir_ is declared before session_ and so
// outlives it. The last test needs no file and checks only how a statement's leading word is read.
class LocalSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(LHP_SOURCE_DIR) / "tests/data/dbase/P0110.DBF", dir_ / "P0110.DBF");
    db_ = &session_.addDatabase("HARVO");
    db_->setParams({"PATH=" + dir_.path().string()});
    db_->open();
  }
  // Walks the whole table and leaves the cursor at the end, so a test must call first() before it
  // reads a single field afterwards.
  std::vector<std::string> column(Table& t, const char* name) {
    std::vector<std::string> r;
    for (t.first(); !t.eof(); t.next()) r.push_back(t.asString(name));
    return r;
  }
  TempDir dir_;
  Session session_;
  Database* db_ = nullptr;
};

// The path is quoted and spelled in lower case although the copied file is P0110.DBF, so the
// look-up must ignore case; fieldDef is likewise asked for "plocha".
TEST_F(LocalSqlTest, SelectByPathWithParameterAndOrder) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("SELECT * FROM \"" + (dir_ / "p0110.dbf").string() + "\" WHERE ODDELENI = :odd ORDER BY DILEC, POROST, SKUPINA");
  q.setParam("odd", std::int64_t{12});
  Table& t = q.open();
  EXPECT_EQ(t.recordCount(), 2);
  EXPECT_EQ(column(t, "CISLO"), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_EQ(t.fieldDef("plocha").type, FieldType::Number);
  EXPECT_EQ(t.fieldDef("DILEC").type, FieldType::Alpha);
  t.first();
  EXPECT_EQ(t.asString("POZNAMKA"), "Lesní cesta");
}

// The column decides how a parameter compares, not the type of the value passed. PLOCHA, for
// instance, is a Number column but gets the text "1", and one row must still be greater.
TEST_F(LocalSqlTest, ParametersCompareByTheColumnsKind) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  struct Case {
    std::string sql;
    Value param;
    std::int64_t rows;
  };
  for (const Case& c : {Case{"SELECT * FROM P0110 WHERE ODDELENI = :p", std::string("12"), 2},
                        Case{"SELECT * FROM P0110 WHERE CISLO = :p", std::int64_t{1003}, 1},
                        Case{"SELECT * FROM P0110 WHERE PLOCHA > :p", std::string("1"), 1},
                        Case{"SELECT * FROM P0110 WHERE SKUPINA = :p", std::int64_t{3}, 1}}) {
    q.setSql(c.sql);
    q.setParam("p", c.param);
    EXPECT_EQ(q.open().recordCount(), c.rows) << c.sql;
  }
}

// A table may be named without its extension or with it, in either case. The aggregates cover all
// three rows, whose PLOCHA adds up to 4.25.
TEST_F(LocalSqlTest, DistinctAndTableNamesInAnyCase) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("select distinct dilec from p0110 order by dilec");
  EXPECT_EQ(column(q.open(), "DILEC"), (std::vector<std::string>{"A", "B"}));
  q.setSql("SELECT COUNT(*) AS N, SUM(Plocha) AS P FROM P0110.dbf");
  Table& t = q.open();
  EXPECT_EQ(t.asInteger("N"), 3);
  EXPECT_DOUBLE_EQ(t.asFloat("P"), 4.25);
}

TEST_F(LocalSqlTest, QuotesInParametersMatchLiterally) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("SELECT CISLO FROM P0110 WHERE POZNAMKA = :p");
  struct Case {
    std::string value;
    std::vector<std::string> want;
  };
  // Pasted into the statement, the second value would read POZNAMKA = 'x' OR '1'='1' and match all
  // three rows. As a parameter it is plain text that no row holds, so the result is empty.
  for (const Case& c : {Case{"O'Brienův \"pruh\"", {"1002"}}, Case{"x' OR '1'='1", {}}, Case{"Louka", {"1003"}}}) {
    q.setParam("p", c.value);
    EXPECT_EQ(column(q.open(), "CISLO"), c.want) << c.value;
  }
}

// The counts follow from one another: three rows plus one inserted make 4 updated, and deleting
// the two of ODDELENI 12 leaves 1003 and 1004.
TEST_F(LocalSqlTest, InsertUpdateDeleteWriteTheFile) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("INSERT INTO p0110 (ODDELENI, DILEC, CISLO, PLOCHA) VALUES (:o, :d, :c, :p)");
  q.setParam("o", std::int64_t{14});
  q.setParam("d", std::string("C"));
  q.setParam("c", std::string("1004"));
  q.setParam("p", 3.5);
  EXPECT_EQ(q.execSql(), 1);
  q.clearParams();
  q.setSql("UPDATE P0110 SET POZNAMKA = CISLO");
  EXPECT_EQ(q.execSql(), 4);
  q.setSql("DELETE FROM P0110 WHERE ODDELENI = :o");
  q.setParam("o", std::int64_t{12});
  EXPECT_EQ(q.execSql(), 2);
  // Opened directly from disk rather than through the query, so the check covers what was really
  // written.
  auto t = openTableFile(dir_ / "P0110.DBF", true, {});
  ASSERT_EQ(t->recordCount(), 2);
  EXPECT_EQ(std::get<std::string>(t->readField(0, 6)), "1003");
  EXPECT_EQ(std::get<std::string>(t->readField(1, 6)), "1004");
}

// A statement is all or nothing even when only some of its rows are bad.
TEST_F(LocalSqlTest, StatementFailingPartWayChangesNothing) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  // Rows of ODDELENI 12 get a one-letter value that fits DILEC, while the row of 13 gets one that
  // is too long, so the error comes from a single row and not from the statement as a whole.
  for (const char* sql : {"UPDATE P0110 SET DILEC = CASE WHEN ODDELENI = 13 THEN 'XYZ' ELSE 'Q' END",
                          "INSERT INTO P0110 (ODDELENI, DILEC) SELECT ODDELENI, CASE WHEN ODDELENI = 13 THEN 'XY' ELSE 'Z' END FROM P0110"}) {
    q.setSql(sql);
    EXPECT_THROW(q.execSql(), EngineError) << sql;
    auto t = openTableFile(dir_ / "P0110.DBF", true, {});
    ASSERT_EQ(t->recordCount(), 3) << sql;
    std::vector<std::string> dil;
    for (std::int64_t i = 0; i < 3; ++i) dil.push_back(std::get<std::string>(t->readField(i, 1)));
    // Sorted so that the check does not depend on the order of the records.
    std::sort(dil.begin(), dil.end());
    EXPECT_EQ(dil, (std::vector<std::string>{"A", "A", "B"})) << sql;
  }
}

// The cursor stands on 1003, the last record, when 1001 is deleted through a separate Query. It
// must show the new count and stay on its record, though that record's position has moved down by
// one.
TEST_F(LocalSqlTest, OpenCursorSeesStatementsOfTheSession) {
  Table cursor(&session_);
  cursor.setDatabaseName("HARVO");
  cursor.setTableName("P0110");
  cursor.open();
  cursor.last();
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("DELETE FROM P0110 WHERE CISLO = :c");
  q.setParam("c", std::string("1001"));
  q.execSql();
  EXPECT_EQ(cursor.recordCount(), 2);
  EXPECT_EQ(cursor.asString("CISLO"), "1003");
}

// EngineError::table() must tell which table failed. Most cases expect the name as the statement
// gives it; the value too long for DILEC is reported under the file name, P0110.DBF.
TEST_F(LocalSqlTest, ErrorsNameTheTable) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  struct Case {
    std::string sql;
    std::string table;
  };
  for (const Case& c : {Case{"SELECT * FROM P0999", "P0999"},
                        Case{"SELECT NEEXISTUJE FROM P0110", "P0110"},
                        Case{"UPDATE P0110 SET DILEC = 'XYZ'", "P0110.DBF"},
                        Case{"ALTER TABLE P0110 DROP COLUMN NIC", "P0110"},
                        Case{"ALTER TABLE P0110 ADD DILEC CHAR(2)", "P0110"}}) {
    try {
      q.setSql(c.sql);
      q.execSql();
      // Reached only when the statement did not throw, which is itself a failure.
      ADD_FAILURE() << c.sql;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.table(), c.table) << c.sql << ": " << e.what();
    }
  }
  // No value was ever set for :missing, so opening must throw instead of comparing with null.
  q.setSql("SELECT * FROM P0110 WHERE ODDELENI = :missing");
  EXPECT_THROW(q.open(), EngineError);
  q.setSql("SELEKT");
  EXPECT_THROW(q.open(), EngineError);
  // nothing was changed by the failed statements
  EXPECT_EQ(openTableFile(dir_ / "P0110.DBF", true, {})->recordCount(), 3);
}

// One statement mixes ADD, a lower-case "add column" and DROP COLUMN across a line break. Columns
// not named keep their values, and an added column is null in the existing rows.
TEST_F(LocalSqlTest, AlterTableOnDbaseKeepsValues) {
  Query q(session_);
  q.setDatabaseName("HARVO");
  q.setSql("ALTER TABLE P0110\r\n  ADD KVALITA INTEGER, add column POT CHAR(4), DROP COLUMN SKUPINA");
  q.execSql();
  q.setSql("SELECT * FROM P0110 ORDER BY CISLO");
  Table& t = q.open();
  ASSERT_TRUE(t.hasField("kvalita"));
  EXPECT_FALSE(t.hasField("SKUPINA"));
  EXPECT_EQ(t.fieldDef("POT").size, 4);
  EXPECT_EQ(column(t, "POZNAMKA"), (std::vector<std::string>{"Lesní cesta", "O'Brienův \"pruh\"", "Louka"}));
  t.first();
  EXPECT_TRUE(t.isNull("KVALITA"));
}


// The verb comes back in upper case, with leading white space skipped, and ends at the first
// character that is not part of the word: "SELECT(1)" gives SELECT. "SELECTED" is a word of its
// own and no query, and blank text gives an empty verb.
TEST(LocalSqlStatementVerb, LeadingWordDecidesWhetherAStatementOnlyReads) {
  struct Case {
    const char* sql;
    const char* verb;
    bool query;
  };
  const Case cases[] = {
      {"SELECT * FROM A", "SELECT", true},
      {"  \r\n\tselect a FROM A", "SELECT", true},
      {"with x AS (SELECT 1) SELECT * FROM x", "WITH", true},
      {"SELECT(1)", "SELECT", true},
      {"INSERT INTO A VALUES (1)", "INSERT", false},
      {"update A SET a = 1", "UPDATE", false},
      {"SELECTED", "SELECTED", false},
      {"", "", false},
      {"   ", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(local_sql::statementVerb(c.sql), c.verb) << c.sql;
    EXPECT_EQ(local_sql::isQueryStatement(c.sql), c.query) << c.sql;
  }
}

}  // namespace
}  // namespace lhp::engine
