// Engine behaviour the plan data forms rely on, on a small plan-like
// directory of Paradox tables generated for each test.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Fixes the integer type to int64_t, the alternative the tests later take out with std::get.
Value I(std::int64_t v) { return Value{v}; }
// Makes a std::string of the literal, so that the Value holds text and not a pointer.
Value S(const char* v) { return Value{std::string(v)}; }

// Gives each test a fresh directory with four small linked tables, reached through the database
// DB_QK98. ETAZ holds the layers, and the Vazba column of DREVINA and NAVRH holds a layer's Id.
// The expected lists in the tests follow directly from the rows made in SetUp(), so a change to
// those rows changes the results below.
class PlanTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so no test meets the null db_.
    if (!paradoxAvailable()) GTEST_SKIP() << "Paradox driver not in this build";
    db_ = &session_.addDatabase("DB_QK98");
    // The path has to be set before open(), and it is the same directory that make() writes to
    // through dir_.
    db_->setParams({"PATH=" + dir_.path().string()});
    db_->open();
    make("ETAZ.DB", {{"Id", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"ETAZ", FieldType::Alpha, 2}, {"VEK", FieldType::Short, 0}},
         1, {{I(11), I(5), S("1"), I(40)}, {I(12), I(5), S("2"), I(80)}, {I(13), I(5), S("3"), I(120)}});
    // Layer 12 owns rows 2, 3 and 5, which are deliberately not adjacent in key order.
    make("DREVINA.DB", {{"Id", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"DR_ZKR", FieldType::Alpha, 3}, {"ZAST", FieldType::Short, 0}},
         1,
         {{I(1), I(11), S("SM"), I(100)}, {I(2), I(12), S("BK"), I(60)}, {I(3), I(12), S("JD"), I(40)}, {I(4), I(13), S("DB"), I(100)},
          {I(5), I(12), S("SM"), I(0)}});
    std::vector<std::vector<Value>> navrh;
    // IDs count up from 100 in list order, so the eleven rows get 100 to 110. The {12, 10, "JD"}
    // row comes last and gets 110, away from its companions 100 and 101.
    std::int64_t id = 100;
    for (auto [vazba, kind, dr] : std::vector<std::tuple<int, int, const char*>>{
             {12, 10, "SM"}, {12, 10, "BK"}, {12, 11, "SM"}, {12, 12, "SM"}, {12, 0, "DB"}, {12, 3, "O'K"}, {12, 7, "LP"},
             {12, 8, "XX"}, {11, 10, "SM"}, {13, 10, "DB"}, {12, 10, "JD"}}) {
      navrh.push_back({I(id++), I(vazba), I(kind), S(dr), Value{1.5}});
    }
    make("NAVRH.DB",
         {{"ID", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"N_Druh_vykonu", FieldType::Short, 0},
          {"N_Zkratka_Dreviny", FieldType::Alpha, 3}, {"N_Plocha", FieldType::Number, 0}},
         1, navrh);
    // The third row has a null BZL_VYUZ, so copying that column is also tried on a blank.
    make("BEZLESI.DB", {{"Id", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"BZL", FieldType::Alpha, 3}, {"BZL_VYUZ", FieldType::Alpha, 50}},
         1, {{I(1), I(7), S("1"), S("Lesní cesta s příkopem")}, {I(2), I(7), S("2"), S("Žluťoučká louka")}, {I(3), I(8), S("1"), Value{}}});
  }

  void make(const std::string& name, const std::vector<FieldDef>& fields, int keys, const std::vector<std::vector<Value>>& rows) {
    db_->createTable(name, fields, keys);
    // Rows go in through a file handle of its own, not through a Table, and the handle closes when
    // make() returns, before a test opens the table.
    auto t = openTableFile(dir_ / name, false, {});
    for (const auto& r : rows) t->insert(r);
    t->sync();
  }

  void sql(const std::string& text) {
    Query q(session_);
    q.setDatabaseName("DB_QK98");
    q.setSql(text);
    q.execSql();
  }

  // Walks what the cursor can see, so an active range, index or master link decides both the rows
  // and their order. It leaves the cursor at the end, so callers that need a record must position
  // again.
  std::vector<std::int64_t> column(Table& t, const char* name) {
    std::vector<std::int64_t> r;
    for (t.first(); !t.eof(); t.next()) r.push_back(t.asInteger(name));
    return r;
  }

  // Declared before session_ and therefore destroyed after it: the session and its database go
  // first, the directory last.
  TempDir dir_;
  Session session_;
  // Points at the database inside session_, which the fixture does not own separately.
  Database* db_ = nullptr;
};

TEST_F(PlanTables, RangesOnTheInterventionIndexFollowTheLayer) {
  Table etaz(&session_), tezob(&session_), zal(&session_);
  etaz.setDatabaseName("DB_QK98");
  etaz.setTableName("etaz.db");
  etaz.open();
  for (Table* t : {&tezob, &zal}) {
    t->setDatabaseName("DB_QK98");
    t->setTableName("navrh.db");  // the file is NAVRH.DB
    t->setIndexFieldNames("Vazba;N_Druh_vykonu;ID");
    t->open();
  }
  // Reads the layer from the current ETAZ record once, so it has to run again after each move of
  // etaz. The bounds compare field by field: from (12, 0, 0) to (12, 7, 900000) takes kinds 0 to 7
  // with their IDs, and leaves out ID 107, whose kind is 8.
  auto applyRanges = [&] {
    std::int64_t layer = etaz.asInteger("ID");
    tezob.setRange({I(layer), I(10), I(0)}, {I(layer), I(10), I(900000)});
    zal.setRange({I(layer), I(0), I(0)}, {I(layer), I(7), I(900000)});
  };
  ASSERT_TRUE(etaz.findKey({I(12)}));
  applyRanges();
  // Kind 10 of layer 12 is 100, 101 and 110; ID 108 is also kind 10 but belongs to layer 11.
  EXPECT_EQ(column(tezob, "ID"), (std::vector<std::int64_t>{100, 101, 110}));
  // Index order is by kind first: 0, 3 and 7 happen to be IDs 104, 105 and 106.
  EXPECT_EQ(column(zal, "ID"), (std::vector<std::int64_t>{104, 105, 106}));
  for (zal.first(); !zal.eof(); zal.next()) EXPECT_LE(zal.asInteger("n_druh_vykonu"), 7);
  etaz.next();
  applyRanges();
  // Layer 13 has the single row 109 of kind 10, so the range over kinds 0 to 7 has to come out
  // empty.
  EXPECT_EQ(column(tezob, "ID"), (std::vector<std::int64_t>{109}));
  EXPECT_TRUE(zal.isEmpty());
}

TEST_F(PlanTables, SpeciesFollowTheirLayer) {
  Table etaz(&session_), dr(&session_);
  etaz.setDatabaseName("DB_QK98");
  etaz.setTableName("ETAZ.DB");
  dr.setDatabaseName("DB_QK98");
  dr.setTableName("DREVINA.DB");
  dr.setIndexFieldNames("VAZBA");
  // The link pairs DREVINA's index field VAZBA with ETAZ's ID, so moving etaz changes which rows
  // dr shows without a call on dr.
  dr.setMasterSource(&etaz);
  dr.setMasterFields("ID");
  etaz.open();
  dr.open();
  etaz.next();  // layer 2
  ASSERT_EQ(etaz.asString("ETAZ"), "2");
  EXPECT_EQ(column(dr, "Id"), (std::vector<std::int64_t>{2, 3, 5}));
  for (dr.first(); !dr.eof(); dr.next()) EXPECT_EQ(dr.asInteger("vazba"), etaz.asInteger("id"));
  dr.append();
  dr.setInteger("Id", 6);
  dr.setString("DR_ZKR", "MD");
  dr.post();
  // The view stays at rows 2, 3 and 5 although the post succeeded; the file is read directly below
  // to show that the row was stored.
  EXPECT_EQ(dr.recordCount(), 3);  // no Vazba was set: the row is not this layer's
  auto file = openTableFile(dir_ / "DREVINA.DB", true, {});
  EXPECT_EQ(file->recordCount(), 6);
  // Key 6 sorts last among six records, so it is at index 5; field 1 is Vazba.
  EXPECT_TRUE(isNull(file->readField(5, 1)));
}

TEST_F(PlanTables, PostIsInTheFileForAnotherProcessAtOnce) {
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("ETAZ.DB");
  t.open();
  t.findKey({I(12)});
  t.edit();
  t.setInteger("VEK", 85);
  t.post();
  t.append();
  t.setInteger("Id", 14);
  t.setInteger("Vazba", 5);
  t.setString("ETAZ", "4");
  t.post();
  // no flushBuffers: written through at post
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child opens the file afresh instead of using the inherited t, so it sees only what has
  // reached the file. Exit code 0 means the values matched, 1 that they differed and 2 that
  // opening or reading threw.
  if (pid == 0) {
    int rc = 1;
    try {
      auto f = openTableFile(dir_ / "ETAZ.DB", true, {});
      // Records are in key order: index 1 is Id 12 with the edited VEK, index 3 the appended Id 14
      // with ETAZ "4".
      if (f->recordCount() == 4 && std::get<std::int64_t>(f->readField(1, 3)) == 85 &&
          std::get<std::string>(f->readField(3, 2)) == "4")
        rc = 0;
    } catch (...) {
      rc = 2;
    }
    // _exit() skips destructors and exit handlers, so the child does not tear down the fixture and
    // test state it shares with the parent by the fork.
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit code has a meaning only if the child ended normally, hence the ASSERT before it is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  t.flushBuffers();
}

TEST_F(PlanTables, AlterTableAddKeepsEveryValue) {
  sql("ALTER TABLE ETAZ\nADD PROC_HS INTEGER");
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("ETAZ.DB");
  t.open();
  ASSERT_TRUE(t.hasField("proc_hs"));
  EXPECT_EQ(t.fieldDef("PROC_HS").type, FieldType::Long);
  EXPECT_EQ(column(t, "VEK"), (std::vector<std::int64_t>{40, 80, 120}));
  EXPECT_EQ(column(t, "ID"), (std::vector<std::int64_t>{11, 12, 13}));
  for (t.first(); !t.eof(); t.next()) EXPECT_TRUE(t.isNull("PROC_HS"));
  // The table is closed so that the next ALTER TABLE fails because of the existing column and not
  // because of an open cursor.
  t.close();
  // the second run of the upgrade finds the column there and fails cleanly
  EXPECT_THROW(sql("ALTER TABLE ETAZ ADD PROC_HS INTEGER"), EngineError);
  // Four original columns plus PROC_HS: the refused statement added nothing.
  EXPECT_EQ(db_->tableFields("ETAZ").size(), 5u);
}

TEST_F(PlanTables, UpgradeWhenTheOpenMissesAField) {
  // the data form's pattern: open; on failure add the column and open again
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("ETAZ.DB");
  // Makes open() itself check for the columns, so a table from before the upgrade fails here with
  // the missing name in the message.
  t.setRequiredFields({"Id", "Vazba", "ETAZ", "VEK", "PROC_HS"});
  try {
    t.open();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "ETAZ.DB");
    EXPECT_NE(e.message().find("PROC_HS"), std::string::npos);
  }
  // The failed open has to leave the table closed, because the same object is opened again after
  // the upgrade.
  EXPECT_FALSE(t.active());
  sql("ALTER TABLE ETAZ\nADD PROC_HS INTEGER");
  EXPECT_NO_THROW(t.open());
}

TEST_F(PlanTables, SeveralAddsInOneStatement) {
  db_->createTable("LHC.DB", {{"ID", FieldType::Long, 0}, {"LHC_KOD", FieldType::Long, 0}, {"LHC_NAZ", FieldType::Alpha, 40}}, 0);
  {
    // The inner block closes this handle before ALTER TABLE rebuilds the file.
    auto f = openTableFile(dir_ / "LHC.DB", false, {});
    f->insert({I(1), I(101), S("Křivoklát")});
  }
  sql("ALTER TABLE LHC\nADD LHC_KOD_ID INTEGER, ADD KU_DATUM DATE, ADD LHC_IND_TV INTEGER, ADD LHC_IND_TO INTEGER");
  sql("ALTER TABLE LHC ADD ICO_RC CHAR(12)");
  auto f = openTableFile(dir_ / "LHC.DB", true, {});
  // Three columns, four from the first statement and one from the second make eight. New ones go
  // at the end in the order written, so index 4 is KU_DATUM and index 7 is ICO_RC.
  ASSERT_EQ(f->fields().size(), 8u);
  EXPECT_EQ(f->fields()[4].type, FieldType::Date);
  EXPECT_EQ(f->fields()[7].size, 12);
  EXPECT_EQ(std::get<std::string>(f->readField(0, 2)), "Křivoklát");
}

TEST_F(PlanTables, WideningAColumnKeepsCzechValues) {
  // Widens BZL_VYUZ from 50 to 70 by way of a helper column. The order carries the data: each
  // UPDATE has to copy the values before the next statement drops the column they came from.
  for (const char* s : {"alter table BEZLESI add BZL_VYUZ_pom char(70)", "UPDATE BEZLESI SET BZL_VYUZ_pom = BZL_VYUZ",
                        "alter table BEZLESI drop column BZL_VYUZ", "alter table BEZLESI add column BZL_VYUZ char(70)",
                        "UPDATE BEZLESI SET BZL_VYUZ = BZL_VYUZ_pom", "alter table BEZLESI drop column BZL_VYUZ_pom"})
    sql(s);
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("bezlesi");
  t.open();
  EXPECT_EQ(t.fieldDef("BZL_VYUZ").size, 70);
  EXPECT_EQ(t.fieldCount(), 4);
  std::vector<std::string> uses;
  for (t.first(); !t.eof(); t.next()) uses.push_back(t.asString("BZL_VYUZ"));
  // The null of the third row has survived both copies and reads as an empty string.
  EXPECT_EQ(uses, (std::vector<std::string>{"Lesní cesta s příkopem", "Žluťoučká louka", ""}));
  t.first();
  t.edit();
  // Exactly 70 characters, the full new width; the old column had room for 50.
  t.setString("BZL_VYUZ", std::string(70, 'x'));
  EXPECT_NO_THROW(t.post());
}

TEST_F(PlanTables, QuoteInABoundValueMatchesLiterally) {
  Query q(session_);
  q.setDatabaseName("DB_QK98");
  q.setSql("SELECT ID FROM navrh WHERE N_Zkratka_Dreviny = :dr AND Vazba = :v ORDER BY ID");
  q.setParam("dr", std::string("O'K"));
  q.setParam("v", std::int64_t{12});
  EXPECT_EQ(column(q.open(), "ID"), (std::vector<std::int64_t>{105}));
  // Pasted into the statement, these quotes would change the condition; as a bound value they are
  // just text that no row contains. Opening the same query again has to use the new value.
  q.setParam("dr", std::string("' OR ''='"));
  EXPECT_TRUE(q.open().isEmpty());
}

TEST_F(PlanTables, DuplicateKeyIsRefusedAndNothingIsWritten) {
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("ETAZ.DB");
  t.open();
  t.append();
  // Id 12 is already a key of the table, so the refusal comes at post() and not when the field is
  // set.
  t.setInteger("Id", 12);
  t.setString("ETAZ", "9");
  try {
    t.post();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "ETAZ.DB");
  }
  // Drops the row still being edited after the failed post; the count is then taken from the file,
  // not from t.
  t.cancel();
  EXPECT_EQ(openTableFile(dir_ / "ETAZ.DB", true, {})->recordCount(), 3);
}

TEST_F(PlanTables, EmptyingAClosedTableThenRefilling) {
  Table hs(&session_);
  hs.setDatabaseName("DB_QK98");
  hs.setTableName("DREVINA.DB");
  hs.open();
  // Emptying is refused while the table is open, so it is closed first and then emptied under
  // exclusive use.
  EXPECT_THROW(hs.emptyTable(), EngineError);
  hs.close();
  hs.setExclusive(true);
  hs.emptyTable();
  hs.setExclusive(false);
  hs.open();
  EXPECT_TRUE(hs.isEmpty());
  // Only the records are gone; the four columns stay.
  EXPECT_EQ(hs.fieldCount(), 4);
  hs.append();
  hs.setInteger("Id", 1);
  hs.setString("DR_ZKR", "SM");
  hs.post();
  EXPECT_EQ(hs.recordCount(), 1);
}

TEST_F(PlanTables, CounterUpdateUnderTheTableLock) {
  db_->createTable("ID.DB", {{"TABULKA", FieldType::Alpha, 8}, {"ID", FieldType::Number, 0}}, 1);
  Table id(&session_);
  id.setDatabaseName("DB_QK98");
  id.setTableName("ID.DB");
  id.open();
  for (int round = 0; round < 3; ++round) {
    // Held to the end of each round, so reading the counter and writing it back happen under one
    // lock. It is taken again in the next round.
    auto lock = id.lockForUpdate();  // our writes inside do not wait on it
    id.setRange({S("NAVRH")}, {S("NAVRH")});
    // True in the first round only. The row starts at 0 and is the current record after post(), so
    // the code below goes on the same way in every round and gives 1, 2 and 3.
    if (id.isEmpty()) {
      id.append();
      id.setString("TABULKA", "NAVRH");
      id.setFloat("ID", 0);
      id.post();
    }
    std::int64_t n = id.asInteger("ID") + 1;
    id.edit();
    // The counter column is a Number, stored as a double, hence the conversion from the integer.
    id.setFloat("ID", static_cast<double>(n));
    id.post();
    id.flushBuffers();
  }
  EXPECT_EQ(id.asInteger("ID"), 3);
}

TEST_F(PlanTables, RefreshShowsWhatAnotherProgramWrote) {
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("ETAZ.DB");
  t.open();
  t.findKey({I(12)});
  {
    auto other = openTableFile(dir_ / "ETAZ.DB", false, {});  // as another program would
    // Key 10 sorts before all the others, so Id 12 moves from position 1 to position 2. A refresh
    // that kept the position and not the record would land on 11.
    other->insert({I(10), I(5), S("0"), I(1)});
    other->sync();
  }
  t.refresh();
  EXPECT_EQ(t.recordCount(), 4);
  EXPECT_EQ(t.asInteger("ID"), 12);  // still on its record
  t.first();
  EXPECT_EQ(t.asInteger("ID"), 10);
}

TEST_F(PlanTables, KeySearchesOnCzechTextKeys) {
  // the table's order is that of the CP1250 bytes (Š 0x8A before Č 0xC8),
  // unlike the UTF-8 bytes (Č C4 8C before Š C5 A0)
  make("CIS_DREV.DB", {{"CKOD", FieldType::Alpha, 3}, {"POPIS_CS", FieldType::Alpha, 30}}, 1,
       {{S("Čáp"), S("a")}, {S("Šum"), S("b")}, {S("Zub"), S("c")}, {S("abc"), S("d")}, {S("Žit"), S("e")}});
  Table t(&session_);
  t.setDatabaseName("DB_QK98");
  t.setTableName("cis_drev.db");
  t.open();
  for (const char* k : {"Čáp", "Šum", "Zub", "abc", "Žit"}) {
    // A search that compared in another order than the file's would miss some of these keys, so
    // each one is looked up.
    EXPECT_TRUE(t.findKey({S(k)})) << k;
    EXPECT_EQ(t.asString("CKOD"), k);
  }
  t.setRange({S("Šum")}, {S("Šum")});
  EXPECT_EQ(t.recordCount(), 1);
  EXPECT_EQ(t.asString("POPIS_CS"), "b");
  // Plain ASCII bounds over keys with and without Czech letters: the
  // order is still that of the CP1250 bytes (Z, a, Š, Ž, Č).
  struct Case {
    const char *from, *to, *rows;
  };
  // In file order the keys give the letters c, d, b, e, a. "a" to "zzz" finds only d, because Š, Ž
  // and Č lie above z, and "A" to "Z" is empty because "Zub" is greater than "Z".
  for (const Case& c : {Case{"Zub", "abc", "cd"}, Case{"abc", "Žit", "dbe"}, Case{"a", "zzz", "d"},
                        Case{"Šum", "Čáp", "bea"}, Case{"A", "Z", ""}}) {
    t.setRange({S(c.from)}, {S(c.to)});
    std::string rows;
    for (t.first(); !t.eof(); t.next()) rows += t.asString("POPIS_CS");
    EXPECT_EQ(rows, c.rows) << c.from << ".." << c.to;
  }
}

TEST_F(PlanTables, EncryptedTableNeedsTheRegisteredPassword) {
  createTableFile(dir_ / "TAJNA.DB", {{"KOD", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 20}}, 1, "heslo98");
  {
    // A session of its own, so that the password it registers does not become known to session_.
    Session other;
    other.addPassword("heslo98");
    Table t(&other);
    // Here the directory path itself serves as the database name, without an alias.
    t.setDatabaseName(dir_.path().string());
    t.setTableName("tajna.db");
    t.open();
    t.append();
    t.setInteger("KOD", 1);
    t.setString("POPIS", "Šumava");
    t.post();
  }
  Table noPassword(&session_);
  noPassword.setDatabaseName("DB_QK98");
  noPassword.setTableName("TAJNA.DB");
  try {
    noPassword.open();
    FAIL() << "opened without the password";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "TAJNA.DB");
  }
  session_.addPassword("wrong");
  EXPECT_THROW(noPassword.open(), EngineError);
  // The wrong password is still registered, so opening has to succeed with the right one second in
  // the list.
  session_.addPassword("heslo98");
  noPassword.open();
  EXPECT_EQ(noPassword.asString("POPIS"), "Šumava");
}

}  // namespace
}  // namespace lhp::engine
