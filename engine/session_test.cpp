// Databases by name, table files found whatever their case, aliases,
// passwords and the errors of bad input.

#include "engine/session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/engine_error.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Rows are inserted by position, so every row literal below lists ODDELENI, DILEC and PLOCHA in
// this order. DILEC is one character wide, hence the single-letter values.
const std::vector<FieldDef> kPlotFields = {{"ODDELENI", FieldType::Long, 0}, {"DILEC", FieldType::Alpha, 1}, {"PLOCHA", FieldType::Number, 0}};

// Writes a table without key fields holding two rows, ODDELENI 1 and 2; the record counts expected
// by the tests start from these. The handle is local, so it is gone before a test's session opens
// the file.
void writePlots(const std::filesystem::path& file) {
  createTableFile(file, kPlotFields, 0);
  auto t = openTableFile(file, false, {});
  t->insert({std::int64_t{1}, std::string("a"), 1.5});
  t->insert({std::int64_t{2}, std::string("b"), 2.5});
}

TEST(SessionTest, DirectoryDatabaseFindsTablesWhateverTheirCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Sub");
  writePlots(dir / "P0110.DBF");
  writePlots(dir / "Sub" / "p0135.dbf");
  writePlots(dir / "Mixed.Dbf");
  Session s;
  Database& db = s.addDatabase("DB_QK98");
  db.setParams({"PATH=" + dir.path().string()});
  db.open();
  EXPECT_EQ(db.kind(), DatabaseKind::Directory);
  // The names vary letter case, leave out the extension ("p0110") and use either path separator
  // ("SUB\\p0135" for Sub/p0135.dbf). Each must reach a file of two rows.
  for (const char* name : {"p0110.dbf", "P0110.DBF", "p0110", "P0110.dbf", "sub/P0135.DBF", "SUB\\p0135", "mixed.dbf"}) {
    Table t(&s);
    // The database was added as DB_QK98, so its name is matched without regard to case as well.
    t.setDatabaseName("db_qk98");
    t.setTableName(name);
    EXPECT_NO_THROW(t.open()) << name;
    EXPECT_EQ(t.recordCount(), 2) << name;
  }
  EXPECT_TRUE(db.tableExists("p0110"));
  EXPECT_FALSE(db.tableExists("P0111"));
}

TEST(SessionTest, MissingTableAndDatabaseFailWithTheirNames) {
  TempDir dir;
  Session s;
  Database& db = s.addDatabase("DB_CIS98");
  db.setParams({"PATH=" + dir.path().string()});
  Table t(&s);
  t.setDatabaseName("DB_CIS98");
  t.setTableName("CIS_LT.DB");
  try {
    t.open();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "CIS_LT.DB");
  }
  EXPECT_FALSE(t.active());
  Table u(&s);
  u.setDatabaseName("NO_SUCH_DB");
  u.setTableName("X.DB");
  EXPECT_THROW(u.open(), EngineError);
}

TEST(SessionTest, TwoOpenDatabasesOfOneNameAreRefused) {
  TempDir a, b;
  Session s;
  Database& one = s.addDatabase("Bp_qkP");
  one.setParams({"PATH=" + a.path().string()});
  Database& two = s.addDatabase("BP_QKP");
  two.setParams({"PATH=" + b.path().string()});
  one.open();
  // The names differ only in case and so count as one. Adding both is allowed; it is the second
  // open that fails, and closing the first frees the name.
  EXPECT_THROW(two.open(), EngineError);
  EXPECT_FALSE(two.connected());
  one.close();
  EXPECT_NO_THROW(two.open());
}

TEST(SessionTest, RenamedDatabaseKeepsItsDirectoryAndTablesFollowIt) {
  TempDir target, source;
  writePlots(target / "ODDELENI.DBF");
  writePlots(source / "ODDELENI.DBF");
  {
    // The third row tells the two files of one name apart: a count of 2 means the target directory
    // was read, 3 the source directory.
    auto t = openTableFile(source / "ODDELENI.DBF", false, {});
    t->insert({std::int64_t{3}, std::string("c"), 3.5});
  }
  Session s;
  Database& tgt = s.addDatabase("DB_QK98");
  tgt.setParams({"PATH=" + target.path().string()});
  tgt.open();
  Table tt(&s);
  tt.setDatabaseName("DB_QK98");
  tt.setTableName("ODDELENI.DBF");
  tt.open();
  EXPECT_THROW(tgt.setName("Bp_qkP"), EngineError);  // only while closed
  Table other(&s);  // a table of another database stays as it is
  // A directory path serves as the database name here, giving an implicit database. It does not
  // match the old name DB_QK98, so rename leaves this table closed although it is in the list.
  other.setDatabaseName(source.path().string());
  other.setTableName("ODDELENI.DBF");
  tgt.rename("Bp_qkP", {&tt, &other});
  EXPECT_EQ(tt.databaseName(), "Bp_qkP");
  EXPECT_TRUE(tt.active());
  EXPECT_FALSE(other.active());
  EXPECT_EQ(tt.recordCount(), 2);
  // now a second form may open its own DB_QK98 on the source directory
  Database& src = s.addDatabase("DB_QK98");
  src.setParams({"PATH=" + source.path().string()});
  // This open would be refused if the renamed database still held the name DB_QK98.
  EXPECT_NO_THROW(src.open());
  Table st(&s);
  st.setDatabaseName("DB_QK98");
  st.setTableName("oddeleni.dbf");
  st.open();
  EXPECT_EQ(st.recordCount(), 3);
}

TEST(SessionTest, ReadOnlyAndWritingCursorsShareATable) {
  TempDir dir;
  writePlots(dir / "CIS.DBF");
  Session s;
  Table reader(&s), writer(&s);
  for (Table* t : {&reader, &writer}) {
    t->setDatabaseName(dir.path().string());
    t->setTableName("cis.dbf");
  }
  reader.setReadOnly(true);
  reader.open();
  // Puts the reader on the row with ODDELENI 2, the position checked again after the writer's
  // append.
  reader.last();
  EXPECT_THROW(reader.edit(), EngineError);
  writer.open();
  writer.append();
  writer.setInteger("ODDELENI", 3);
  writer.post();
  EXPECT_EQ(reader.recordCount(), 3);
  // The append raises the reader's count to 3 but must not move it off its own row.
  EXPECT_EQ(reader.asInteger("ODDELENI"), 2);
}

TEST(SessionTest, ExclusiveTableRefusesOtherCursors) {
  TempDir dir;
  writePlots(dir / "TB_CHYBY.DBF");
  Session s;
  Table a(&s), b(&s);
  for (Table* t : {&a, &b}) {
    t->setDatabaseName(dir.path().string());
    t->setTableName("TB_CHyby.dbf");
  }
  a.setExclusive(true);
  a.open();
  EXPECT_THROW(b.open(), EngineError);
  a.close();
  EXPECT_NO_THROW(b.open());
}

TEST(SessionTest, WritesInsideAnUpdateLockDoNotWaitOnIt) {
  TempDir dir;
  writePlots(dir / "ID.DBF");
  Session s;
  Table t(&s);
  t.setDatabaseName(dir.path().string());
  t.setTableName("ID.DBF");
  t.open();
  {
    // While this is held, the post below must not take a file lock of its own: flock on a second
    // open description of the file would wait on the first, in the same process too. A mistake
    // here shows as a hang, not as a failed expectation.
    auto lock = t.lockForUpdate();
    t.edit();
    t.setInteger("ODDELENI", 42);
    t.post();
  }
  // With the update lock released, this second post goes through the ordinary locking of a single
  // write.
  t.first();
  t.edit();
  t.setInteger("ODDELENI", 43);
  t.post();
  // Reads through a separate driver, so 43 must have reached the file and not just the session's
  // shared table.
  EXPECT_EQ(openTableFile(dir / "ID.DBF", true, {})->readRecord(0)[0], Value{std::int64_t{43}});
}

TEST(SessionTest, CorruptDbaseTablesFailClearly) {
  // One defect per file; each must fail with the table's name, without a crash.
  std::filesystem::path corpus = std::filesystem::path(LHP_SOURCE_DIR) / "tests/data/dbase/corrupt";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpus)) {
    ++seen;
    Session s;
    Table t(&s);
    t.setDatabaseName(corpus.string());
    t.setTableName(e.path().filename().string());
    t.setReadOnly(true);
    try {
      t.open();
      // Not fatal, so the remaining files are still tried after one opens by mistake.
      ADD_FAILURE() << "opened " << e.path().filename();
    } catch (const EngineError& err) {
      EXPECT_EQ(err.table(), e.path().filename().string());
    }
  }
  // Guards against an empty directory, where the loop would pass without testing a file.
  EXPECT_GE(seen, 2);
}

TEST(SessionTest, AliasDatabaseThroughTheSqliteBackend) {
  TempDir dir;
  // The stream is a temporary, closed at the end of this statement, so the settings are on disk
  // before loadAliases reads them.
  std::ofstream(dir / "aliases.ini") << "[LHP]\r\nBACKEND=sqlite3\r\nCONNECT=" << (dir / "lhp.sqlite").string() << "\r\n";
  Session s;
  s.loadAliases(dir / "aliases.ini");
  Database& db = s.addDatabase("LHP_ORAC");
  db.setAliasName("LHP");
  // With NOAUTOCOMMIT changes wait for an explicit commit; the test makes none and checks the rows
  // through db.server().
  db.setParams({"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT", "USER NAME=lhp", "PASSWORD=tajne"});
  db.setLoginPrompt(false);
  db.open();
  EXPECT_EQ(db.kind(), DatabaseKind::Alias);
  db.server().execute("CREATE TABLE LHC (LHC_KOD INTEGER, LHC_NAZ VARCHAR(40))");
  db.server().execute("INSERT INTO LHC VALUES (:k, :n)", {{"k", std::int64_t{101}}, {"n", std::string("Křivoklát")}});
  Table t(&s);
  t.setDatabaseName("LHP_ORAC");
  t.setTableName("lhc");
  t.open();
  EXPECT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.asString("lhc_naz"), "Křivoklát");
  // the cursor writes through to the server
  t.edit();
  t.setString("LHC_NAZ", "Žďár");
  t.post();
  t.append();
  t.setInteger("LHC_KOD", 102);
  t.post();
  auto rows = db.server().query("SELECT LHC_NAZ FROM LHC WHERE LHC_KOD = :k", {{"k", std::int64_t{101}}});
  EXPECT_EQ(std::get<std::string>(rows->readField(0, 0)), "Žďár");
  EXPECT_EQ(db.server().query("SELECT * FROM LHC")->recordCount(), 2);
  Table bad(&s);
  bad.setDatabaseName("LHP_ORAC");
  // The name holds more than a table name, and open must throw on it.
  bad.setTableName("lhc; drop table lhc");
  EXPECT_THROW(bad.open(), EngineError);
}

TEST(SessionTest, AliasSettingsReadAsAProfileFile) {
  TempDir dir;
  // cp1250 on disk; comments, blanks and quotes as the profile functions
  // take them; the first section and key of a name count.
  std::ofstream(dir / "aliases.ini", std::ios::binary)
      << "; profiles\r\n[lhp]\r\n  BACKEND = sqlite3 \r\nCONNECT='dbname=x'\r\nUSER NAME=\x8Eof\r\n"
         "PASSWORD=first\r\nPASSWORD=second\r\n[LHP]\r\nBACKEND=odbc\r\n[Jine]\r\nuser=pg\r\n";
  Session s;
  s.loadAliases(dir / "aliases.ini");
  auto lhp = s.alias("LHP");
  ASSERT_TRUE(lhp);
  // [lhp] and [LHP] are one section name, so sqlite3 from the first wins over odbc from the
  // second.
  EXPECT_EQ(lhp->backend, "sqlite3");
  EXPECT_EQ(lhp->connectString, "dbname=x");
  // Byte 8E is Ž in CP1250; the profile holds it converted to the UTF-8 of this source.
  EXPECT_EQ(lhp->user, "Žof");
  EXPECT_EQ(lhp->password, "first");
  ASSERT_TRUE(s.alias("jine"));
  // This section spells the key "user", the first one "USER NAME"; both fill the same member.
  EXPECT_EQ(s.alias("jine")->user, "pg");
  EXPECT_FALSE(s.alias("none"));
  EXPECT_THROW(s.loadAliases(dir / "missing.ini"), EngineError);
}

TEST(SessionTest, UnknownAliasFails) {
  Session s;
  Database& db = s.addDatabase("VZQ_ORAC");
  db.setAliasName("VZQ");
  // No profile named VZQ was loaded or set, so open must throw and leave the database unconnected.
  EXPECT_THROW(db.open(), EngineError);
  EXPECT_FALSE(db.connected());
}

}  // namespace
}  // namespace lhp::engine
