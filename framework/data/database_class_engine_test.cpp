// The table-backed entity over Paradox tables of the database engine,
// through the header-only cursor adapter.

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include "framework/data/database_class.h"
#include "framework/data/sequential_find.h"
#include "framework/data/table_cursor.h"
#include "framework/core/ui_services.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/table_files.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;
using engine::FieldType;
using engine::Value;

// Runs the table-backed entity and the sequential finder against a real Paradox table that is made
// anew for each test. The fixture fills CIS_DR.DB with four rows in a temporary directory, closes
// its own table and installs an opener over its session. Entities are then configured with that
// directory and a table name or a statement, and their answers are compared with the four rows.
// Teardown puts the previous opener back and deletes the directory.
class EngineCodeList : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::paradoxAvailable()) GTEST_SKIP() << "Paradox driver not in this build";
    char tmpl[] = "/tmp/lhp_dbclass_XXXXXX";
    dir = ::mkdtemp(tmpl);
    engine::Database& db = session.database(dir.string());
    // Primary key KOD;TYP.
    db.createTable("CIS_DR.DB",
                   {{"KOD", FieldType::Short, 0}, {"TYP", FieldType::Alpha, 1}, {"NAZEV", FieldType::Alpha, 30}}, 2);
    engine::Table t(&session);
    t.setDatabaseName(dir.string());
    t.setTableName("CIS_DR.DB");
    t.open();
    struct Row {
      int kod;
      const char* typ;
      const char* nazev;
    } rows[] = {{1, "A", "Smrk ztepilý"}, {1, "B", "Smrk pichlavý"}, {2, "A", "Buk lesní"}, {3, "A", "Ďáblík"}};
    for (const Row& r : rows) {
      t.append();
      t.setInteger("KOD", r.kod);
      t.setString("TYP", r.typ);
      t.setString("NAZEV", r.nazev);
      t.post();
    }
    t.flushBuffers();
    t.close();
    previous = SetDataSourceOpener(TableCursorOpener(session));
  }
  void TearDown() override {
    // Teardown also runs after a skip in SetUp. dir is empty then and no opener was installed, so
    // putting back the unset previous would remove the one in force.
    if (!dir.empty()) {
      SetDataSourceOpener(previous);
      fs::remove_all(dir);
    }
  }
  fs::path dir;
  engine::Session session;
  DataSourceOpener previous;
};

TEST_F(EngineCodeList, RowsFoundByCompositeKeyAndNamedByTheirNameField) {
  TDatabaseClass list;
  list.SetDataSourcePath(dir.string());
  list.SetDataSource("cis_dr.db");  // found whatever the letter case
  // Key fields in another order than the table's primary index: the
  // address parts go to the fields by name.
  list.AdressField = "TYP;KOD";
  list.NameField = "NAZEV";
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.PropertyCount(), 3);
  // The Short takes 2 bytes and each Alpha one more than its declared length, 1 + 1 and 30 + 1,
  // which makes 35.
  EXPECT_EQ(list.RecordSize(), 2 + 2 + 31);
  auto* row = As<TVirtualElement>(list.GetElement(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Name(), "Smrk pichlavý");
  EXPECT_EQ(row->ElementAdress(), "B;1;");
  TOwnerEntity keep;
  // Once owned, the element is not re-addressed by GetElement(3), so the reads below still concern
  // the row "B;1;" although the cursor has moved.
  keep.SetNextElement(row);
  list.GetElement(3);
  EXPECT_EQ(row->ReadPropertyAsText("NAZEV"), "Smrk pichlavý");
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "A;1;"), "Smrk ztepilý");
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "A;3;"), "Ďáblík");
  // TYP B and KOD 2 both occur, but in no row together; all key parts must match in one row.
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "B;2;"), "");
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "A;01;"), "");  // key texts match exactly
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "A;x;"), "");   // no number: no row, no error
  auto* buk = As<TVirtualElement>(list.FindElementByName("a;2"));
  ASSERT_NE(buk, nullptr);
  EXPECT_EQ(buk->Name(), "Buk lesní");
  EXPECT_EQ(list.IndexOf(row), 1);
}

TEST_F(EngineCodeList, OneKeyFieldAndAMissingTable) {
  TDatabaseClass list;
  list.SetDataSourcePath(dir.string());
  list.SetDataSource("CIS_DR.DB");
  list.AdressField = "KOD";
  list.NameField = "KOD";
  // The key is only part of the primary key here. KOD 3 occurs in one row, while KOD 1 would fit
  // two.
  auto* e = list.FindElementByName("3");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Name(), "3");
  EXPECT_EQ(e->ReadPropertyAsText("NAZEV"), "Ďáblík");

  ScopedRecordingUi ui;
  TDatabaseClass missing;
  missing.SetDataSourcePath(dir.string());
  missing.SetDataSource("NENI.DB");
  missing.AdressField = "KOD";
  EXPECT_EQ(missing.Count(), 0);
  EXPECT_EQ(missing.FindElementByName("1"), nullptr);
  EXPECT_TRUE(missing.OpenFailed());
  // Count and FindElementByName both need the table, but the second call meets the remembered
  // failure, so one beep and one message remain.
  EXPECT_EQ(ui.ui.beeps, 1);
  EXPECT_EQ(ui.ui.messages.size(), 1u);
}

TEST_F(EngineCodeList, QueryRowsAndTheFinderOverAnEngineTable) {
  TDatabaseClass query;
  query.SetDataSourceType(TDSType::dstSQL);
  query.SetDataSourcePath(dir.string());
  query.SQL = {"SELECT KOD, NAZEV FROM CIS_DR", "WHERE TYP = 'A'"};
  query.AdressField = "KOD";
  query.NameField = "NAZEV";
  ScopedRecordingUi ui;
  // TYP A holds for KOD 1, 2 and 3, so KOD alone identifies a row of this result.
  EXPECT_EQ(query.Count(), 3) << query.OpenError();
  EXPECT_EQ(query.ReadFieldByAddress("NAZEV", "2;"), "Buk lesní");

  engine::Table t(&session);
  t.setDatabaseName(dir.string());
  t.setTableName("CIS_DR.DB");
  t.open();
  TableCursor cursor(t);
  TKSekvenFind find;
  find.DataSource = &cursor;
  find.DataField = "nazev";
  find.FindStyle = TFindStyle::FromNext;
  EXPECT_TRUE(find.FindValue("SMRK ZTEPILÝ", false));  // just opened: the first record
  EXPECT_EQ(t.asString("TYP"), "A");
  // The search goes on from the record found before and reaches the last row, again ignoring case.
  EXPECT_TRUE(find.FindValue("ďáblík", false));
  EXPECT_EQ(t.asInteger("KOD"), 3);
  EXPECT_EQ(find.CountValue("Buk lesní"), 1);
  // Counting must leave the current record alone: KOD is still 3, though the counted row has KOD
  // 2.
  EXPECT_EQ(t.asInteger("KOD"), 3);
}

}  // namespace
}  // namespace lhp
