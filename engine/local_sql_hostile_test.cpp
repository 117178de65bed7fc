// Local SQL given statement texts that are malformed or reach past the tables.

#include "engine/local_sql.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/test_support.h"
#include "engine/value_util.h"

namespace lhp::engine {
namespace {

using testing::readFile;
using testing::TempDir;

// Feeds local SQL texts that must be refused, along with close neighbours that must run, and then
// looks at the table files for damage. Each test starts from SetUp's directory, which holds a copy
// of P0110.DBF with three rows, opened as a database of the session. Statements go through run(),
// which turns an EngineError into its text, or straight to runLocalSql where the result rows
// matter. rows() opens the DBF file anew instead of asking the session, so a count shows what
// reached the file.
class LocalSqlHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(LHP_SOURCE_DIR) / "tests/data/dbase/P0110.DBF", dir_ / "P0110.DBF");
    db_ = &session_.addDatabase("HARVO");
    db_->setParams({"PATH=" + dir_.path().string()});
    db_->open();
  }
  std::int64_t rows() { return openTableFile(dir_ / "P0110.DBF", true, {})->recordCount(); }
  // Runs the statement and answers the engine's error ("" when it ran).
  std::string run(const std::string& sql, const Params& params = {}) {
    try {
      runLocalSql(session_, *db_, sql, params);
      return "";
    } catch (const EngineError& e) {
      // Other exception types are not caught here and fail the test, so a refusal has to come as
      // an EngineError.
      return e.what();
    }
  }
  // Members are destroyed in reverse order, so the session goes before the directory its database
  // points to.
  TempDir dir_;
  Session session_;
  Database* db_ = nullptr;
};

TEST_F(LocalSqlHostileTest, NulCharacterIsRefused) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of each literal; as a plain C string the text would end at
  // the first NUL and the test would check something else.
  for (const std::string& sql : {"\0"s, "DELETE\0 FROM P0110"s, "DELETE FROM P0110 WHERE CISLO = '1001'\0"s,
                                 "DELETE FROM P0110\0 WHERE CISLO = '1001'"s, "ALTER TABLE P0110\0 DROP SKUPINA"s}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(run(sql), "");
    // rfind from position 0 is a "starts with" test: only the last text is an ALTER TABLE, and a
    // NUL later in the text does not change that.
    EXPECT_EQ(isAlterTable(sql), sql.rfind("ALTER", 0) == 0);
  }
  EXPECT_EQ(rows(), 3);
}

TEST_F(LocalSqlHostileTest, SecondStatementIsRefusedNotDropped) {
  for (const char* sql : {"DELETE FROM P0110 WHERE CISLO = '1001'; DELETE FROM P0110",
                          "SELECT * FROM P0110; DELETE FROM P0110", "DELETE FROM P0110 WHERE CISLO = '1001';;x",
                          "; DELETE FROM P0110", "DELETE FROM P0110 WHERE CISLO = '1001' /* c */; DROP TABLE x"}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(run(sql), "");
    // Counted after each text, because the valid first DELETE must not have run either before the
    // second statement was noticed.
    EXPECT_EQ(rows(), 3);
  }
  // a closing semicolon and comments after it are one statement
  EXPECT_EQ(run("DELETE FROM P0110 WHERE CISLO = '1001'; -- the first\n /* done */ ;"), "");
  EXPECT_EQ(rows(), 2);
}

TEST_F(LocalSqlHostileTest, NothingBeyondTheMountedTables) {
  // ATTACH and VACUUM INTO would create this file, so its absence shows that the refusal came
  // before any effect.
  const std::string outside = (dir_ / "other.db").string();
  for (const std::string& sql : std::vector<std::string>{"ATTACH DATABASE '" + outside + "' AS x", "VACUUM INTO '" + outside + "'",
                                 "SELECT * FROM P0110 WHERE 0 = (SELECT count(*) FROM pragma_function_list)",
                                 "CREATE TABLE t(a)", "PRAGMA temp_store_directory = '" + dir_.path().string() + "'",
                                 "DETACH DATABASE temp"}) {
    SCOPED_TRACE(sql);
    EXPECT_NE(run(sql), "");
    EXPECT_FALSE(std::filesystem::exists(outside));
  }
  EXPECT_EQ(rows(), 3);
}

// Words such as FROM and :nic inside comments or string literals must be taken neither as tables
// nor as parameters, and names defined by WITH must not be looked up as files. The recursive case
// counts from 1 while n < 12, which gives 12 rows.
TEST_F(LocalSqlHostileTest, CommentsAndQueryNamesAreNoTables) {
  struct Case {
    const char* sql;
    std::int64_t rows;
  };
  for (const Case& c : {Case{"SELECT * FROM P0110 /* :nic FROM P0999 */ WHERE ODDELENI = :odd", 2},
                        Case{"SELECT * FROM P0110 -- :nic\n WHERE ODDELENI = :odd", 2},
                        Case{"SELECT * FROM P0110 WHERE POZNAMKA <> ':nic' AND ODDELENI = :odd", 2},
                        Case{"WITH q AS (SELECT * FROM P0110 WHERE ODDELENI = :odd) SELECT * FROM q", 2},
                        Case{"WITH RECURSIVE q(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM q WHERE n < :odd) SELECT * FROM q", 12},
                        Case{"WITH a AS (SELECT * FROM P0110), \"B b\" AS (SELECT * FROM a WHERE ODDELENI = :odd) "
                             "SELECT * FROM \"B b\" JOIN a ON a.CISLO = \"B b\".CISLO",
                             2}}) {
    SCOPED_TRACE(c.sql);
    try {
      // Only odd is supplied, so a :nic wrongly read as a parameter would have no value.
      SqlResult r = runLocalSql(session_, *db_, c.sql, {{"odd", std::int64_t{12}}});
      ASSERT_TRUE(r.rows);
      EXPECT_EQ(r.rows->recordCount(), c.rows);
    } catch (const EngineError& e) {
      // Records the failure and goes on, so one refused text does not hide the cases after it.
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(LocalSqlHostileTest, NotANumberIsRefusedLikeTheDriverDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // SQLite turns a bound NaN into NULL, so without a refusal this could blank PLOCHA; the loop
  // below checks that no row lost its value.
  EXPECT_NE(run("UPDATE P0110 SET PLOCHA = :p WHERE CISLO = '1001'", {{"p", nan}}), "");
  EXPECT_NE(run("INSERT INTO P0110 (CISLO, PLOCHA) VALUES ('2000', :p)", {{"p", nan}}), "");
  EXPECT_EQ(rows(), 3);
  auto t = openTableFile(dir_ / "P0110.DBF", true, {});
  for (std::int64_t i = 0; i < t->recordCount(); ++i) {
    const auto& fields = t->fields();
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (equalsIgnoreCase(fields[f].name, "PLOCHA")) {
        EXPECT_FALSE(isNull(t->readField(i, static_cast<int>(f))));
      }
  }
}

TEST_F(LocalSqlHostileTest, TablesOutsideTheDirectoryAreReadNotRewritten) {
  TempDir outside;
  std::filesystem::copy_file(dir_ / "P0110.DBF", outside / "P0110.DBF");
  const auto sub = dir_ / "sub";
  std::filesystem::create_directory(sub);
  // Leads to the other directory because both temporary directories share one parent.
  const std::string rel = "../" + outside.path().filename().string() + "/P0110.DBF";
  const std::string abs = (outside / "P0110.DBF").string();
  // reading by path is the feature the data forms use
  SqlResult r = runLocalSql(session_, *db_, "SELECT * FROM \"" + abs + "\"");
  ASSERT_TRUE(r.rows);
  EXPECT_EQ(r.rows->recordCount(), 3);
  const std::vector<FieldDef> fields = {{"A", FieldType::Long, 0}};
  // Enters sub and climbs out twice, so it starts with a name inside the directory but ends beside
  // it.
  const std::string viaSub = "sub/../../" + outside.path().filename().string() + "/NEW2.DBF";
  // Covers targets that exist (rel, abs) and ones that do not yet (viaSub, NEW.DBF), since
  // creating a file outside is refused as well.
  for (const std::string& name : {rel, abs, viaSub, (outside / "NEW.DBF").string()}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(db_->createTable(name, fields), EngineError);
    EXPECT_THROW(db_->emptyTable(name), EngineError);
    EXPECT_THROW(db_->restructureTable(name, fields, {-1}), EngineError);
    EXPECT_NE(run("ALTER TABLE \"" + name + "\" ADD B INTEGER"), "");
  }
  // Statements that write refuse a table outside, also one they only read from.
  for (const std::string& name : {rel, abs, viaSub}) {
    SCOPED_TRACE(name);
    // Swaps the last path part for P0110.DBF, so the viaSub form also points at a table that
    // exists and the refusal cannot come from a missing file.
    const std::string other = name.substr(0, name.rfind('/')) + "/P0110.DBF";
    for (const std::string& sql : {"UPDATE \"" + other + "\" SET PLOCHA = 1", "DELETE FROM \"" + other + "\"",
                                   "INSERT INTO \"" + other + "\" (CISLO, PLOCHA) VALUES ('9000', 2)",
                                   "INSERT INTO P0110 SELECT * FROM \"" + other + "\""}) {
      SCOPED_TRACE(sql);
      // Checks the message itself, as any other error, such as a wrong column, would also give a
      // non-empty text.
      EXPECT_NE(run(sql).find("Table outside the database directory"), std::string::npos);
    }
  }
  EXPECT_EQ(rows(), 3);
  // The outside table began as a copy of this one, so equal bytes mean that neither was changed.
  EXPECT_EQ(readFile(outside / "P0110.DBF"), readFile(dir_ / "P0110.DBF")) << "the table outside was changed";
  EXPECT_FALSE(std::filesystem::exists(outside / "NEW.DBF"));
  EXPECT_FALSE(std::filesystem::exists(outside / "NEW2.DBF"));
  auto kept = openTableFile(outside / "P0110.DBF", true, {});
  EXPECT_EQ(kept->recordCount(), 3);
  EXPECT_EQ(kept->fields().size(), openTableFile(dir_ / "P0110.DBF", true, {})->fields().size());
  // names inside the directory, also through a subdirectory, still work
  db_->createTable("sub/T1.DBF", fields);
  db_->createTable((dir_ / "T2.DBF").string(), fields);
  // The path goes through ".." but stays inside the directory, so the check must judge where a
  // path ends, not whether it contains dots.
  EXPECT_EQ(run("ALTER TABLE \"sub/../sub/T1.DBF\" ADD B INTEGER"), "");
  EXPECT_EQ(openTableFile(sub / "T1.DBF", true, {})->fields().size(), 2u);
  db_->emptyTable("T2.DBF");
}

}  // namespace
}  // namespace lhp::engine
