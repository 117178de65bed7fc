// Tests of the code-list object: tables opened on first use, views, code-to-text lookups and unreadable lists.
#include "forest/code_lists/code_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_element.h"
#include "forest/base/forest_messages.h"
#include "framework/core/property_access.h"
#include "framework/data/table_cursor.h"

namespace lhp {
namespace {

using engine::FieldDef;
using engine::FieldType;
using forest_test::WriteTable;

// Runs the code-list object against small Paradox tables written into a temporary directory, with
// the directory and session set so that lists open from there. Each test writes the tables it
// needs under the file names the list descriptions use, then reads through lookups, views or
// published properties. Forest messages are collected, which lets tests check that a failure was
// reported once or not at all. The fixture replaces the data source opener for the time of a test
// and puts the former one back. The last two tests do without the fixture and set up their own
// objects.
class CodeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    cis.SetSession(&session);
    cis.SetDirectory(dir.path());
    previousOpener = SetDataSourceOpener(TableCursorOpener(session));
  }
  void TearDown() override { SetDataSourceOpener(previousOpener); }

  void writeSpecies() {
    // No key: the same code twice, the first from the top wins.
    WriteTable(session, dir.path(), "CIS_DREV.DB",
               {{"CKOD", FieldType::Alpha, 3}, {"POPIS_CS", FieldType::Alpha, 30}, {"NKOD", FieldType::Short, 0}},
               {{"SM", "smrk ztepilý", "1"},
                {"BK", "buk lesní", "50"},
                {"SM", "druhý smrk", "2"},
                {"DB", "", "40"}});
  }

  // The order matters, as members are destroyed in reverse: the code-list object closes its tables
  // before the session they were opened in goes, and the directory holding the files goes after
  // both.
  engine::testing::TempDir dir;
  engine::Session session;
  tciselnik cis;
  ScopedForestMessages messages;
  DataSourceOpener previousOpener;
};

TEST_F(CodeListTest, AMissingListIsTriedOnceReportedOnceAndAnswersStarCode) {
  EXPECT_EQ(cis.Table(CodeList::Tb_LT), nullptr);
  EXPECT_TRUE(cis.Tried(CodeList::Tb_LT));
  EXPECT_EQ(cis.Table(CodeList::Tb_LT), nullptr);
  EXPECT_EQ(cis.KodNaText(CodeList::Tb_LT, "Kod", "3B1", false, "POPIS"), "*3B1");
  EXPECT_FALSE(tciselnik::JeKodVTabulce(cis.Table(CodeList::Tb_LT), "Kod", "3B1", true, false));
  // Four reads of the list stand above, directly or through a lookup, yet only the first tried the
  // file and reported it.
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_NE(messages.texts()[0].find("Cis_LT.db"), std::string::npos);
  // A list without a file is never opened nor reported.
  EXPECT_EQ(cis.Table(CodeList::Tb_HS), nullptr);
  EXPECT_FALSE(cis.Tried(CodeList::Tb_HS));
  EXPECT_EQ(messages.texts().size(), 1u);
}

TEST_F(CodeListTest, NameLookupsInTheSpeciesList) {
  writeSpecies();
  struct Case {
    const char* code;
    bool caseSensitive;
    const char* text;
    bool inList;
  };
  // "SM " fails because codes are not trimmed. "DB" is found with a blank text, so it answers ""
  // rather than "*DB"; the star marks a missing code, not a missing text.
  for (const Case& c : {Case{"SM", false, "smrk ztepilý", true}, Case{"sm", false, "smrk ztepilý", true},
                        Case{"sm", true, "*sm", false}, Case{"SM ", false, "*SM ", false},
                        Case{"BK", true, "buk lesní", true}, Case{"DB", false, "", true},
                        Case{"XX", false, "*XX", false}, Case{"", false, "*", false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "CKOD", c.code, c.caseSensitive, "POPIS_CS"), c.text);
    // The empty code is left out here, since JeKodVTabulce would return its last argument without
    // searching.
    if (*c.code) {
      EXPECT_EQ(tciselnik::JeKodVTabulce(cis.Table(CodeList::tb_DrevCis), "CKOD", c.code, c.caseSensitive, false),
                c.inList);
    }
  }
  EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "CKOD", "BK", false, "NKOD"), "50");
  // Wrong columns answer the code as missing.
  EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "KOD", "BK", false, "NKOD"), "*BK");
  EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "CKOD", "BK", false, "NAZEV"), "*BK");
  // The empty code gives the caller's answer without a search.
  EXPECT_TRUE(tciselnik::JeKodVTabulce(cis.Table(CodeList::tb_DrevCis), "CKOD", "", true, true));
  EXPECT_FALSE(tciselnik::JeKodVTabulce(cis.Table(CodeList::tb_DrevCis), "CKOD", "", true, false));
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(CodeListTest, AnEmptyKeyRowAnswersTheEmptyCode) {
  WriteTable(session, dir.path(), "Cis_LT.db", {{"Kod", FieldType::Alpha, 3}, {"POPIS", FieldType::Alpha, 30}},
             {{"3B1", "svěží buková"}, {"", "bez kódu"}});
  // Unlike JeKodVTabulce, KodNaText searches for an empty code too, and a blank key field reads as
  // empty text, so the second row matches.
  EXPECT_EQ(cis.KodNaText(CodeList::Tb_LT, "Kod", "", false, "POPIS"), "bez kódu");
  // The column names differ in letter case from those in the table and are still found.
  EXPECT_EQ(cis.KodNaText(CodeList::Tb_LT, "KOD", "3b1", false, "popis"), "svěží buková");
}

TEST_F(CodeListTest, ALookupLeavesTheTableWhereAFormHadIt) {
  writeSpecies();
  engine::Table* t = cis.Table(CodeList::tb_DrevCis);
  ASSERT_NE(t, nullptr);
  t->first();
  t->next();  // BK
  EXPECT_EQ(cis.KodNaText(t, "CKOD", "DB", false, "NKOD"), "40");
  EXPECT_EQ(t->asString("CKOD"), "BK");
  // A failed search runs past the last row, so this checks that the position is restored from
  // there as well.
  EXPECT_EQ(cis.KodNaText(t, "CKOD", "XX", false, "NKOD"), "*XX");
  EXPECT_EQ(t->asString("CKOD"), "BK");
}

TEST_F(CodeListTest, ALookupNeverPostsTheRecordAFormIsEditing) {
  engine::Database& db = session.addDatabase("DB_CIS98");
  db.setParams({"PATH=" + dir.path().string()});
  WriteTable(session, dir.path(), "CIS_DREV.DB", {{"CKOD", FieldType::Alpha, 3}, {"NKOD", FieldType::Short, 0}},
             {{"SM", "1"}, {"BK", "50"}});
  engine::Table form(&session);
  form.setDatabaseName("DB_CIS98");
  form.setTableName("CIS_DREV.DB");
  form.open();
  cis.SetTable(CodeList::tb_DrevCis, &form);
  form.edit();
  form.setString("CKOD", "XX");
  // BK is in the table, but the form's state is Edit and not Browse, so the lookup answers as if
  // the code were missing and leaves the cursor alone.
  EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "CKOD", "BK", false, "NKOD"), "*BK");
  EXPECT_FALSE(tciselnik::JeKodVTabulce(&form, "CKOD", "BK", true, false));
  EXPECT_EQ(form.state(), engine::TableState::Edit);
  // Cancelling drops the typed "XX" and returns the table to browsing; the same lookup then finds
  // BK.
  form.cancel();
  EXPECT_EQ(form.asString("CKOD"), "SM");
  EXPECT_EQ(cis.KodNaText(CodeList::tb_DrevCis, "CKOD", "BK", false, "NKOD"), "50");
}

TEST_F(CodeListTest, AFloatKeyColumnMatchesItsShortText) {
  WriteTable(session, dir.path(), "ZPUSOB.DB", {{"Kod", FieldType::Number, 0}, {"POPIS", FieldType::Alpha, 15}},
             {{"1.0", "podrostní"}, {"2.5", "jiný"}});
  EXPECT_EQ(cis.KodNaText(CodeList::tb_HZ, "Kod", "1", false, "POPIS"), "podrostní");
  EXPECT_EQ(cis.KodNaText(CodeList::tb_HZ, "Kod", "1.0", false, "POPIS"), "*1.0");
  // The value written as 2.5 reads back with a decimal comma, so the code has to be given in that
  // form to match.
  EXPECT_EQ(cis.KodNaText(CodeList::tb_HZ, "Kod", "2,5", false, "POPIS"), "jiný");
}

TEST_F(CodeListTest, CategoryCodesAsNumbers) {
  struct Case {
    const char* code;
    std::int32_t number;
  };
  // "7" has one digit and gives 7 * 10 = 70; "32a" is upper-cased first, so its letter counts 1 as
  // in "32A".
  for (const Case& c : {Case{"32A", 321}, Case{"32a", 321}, Case{"32", 320}, Case{"7", 70}, Case{"", 0},
                        Case{"32AB", 320}, Case{"10B", 102}}) {
    EXPECT_EQ(tciselnik::KategorieNaCislo(c.code), c.number) << c.code;
  }
}

TEST_F(CodeListTest, AViewIsOneChildOverTheTableHeldAtItsFirstRead) {
  WriteTable(session, dir.path(), "Cis_LeOb.db", {{"Kod", FieldType::Alpha, 3}, {"POPIS", FieldType::Alpha, 40}},
             {{"16", "Českomoravská vrchovina"}, {"17", "Polabí"}});
  // Taken before the first read, to show that building the view adds exactly one child and reading
  // it again adds none.
  const int before = cis.Count();
  TElement* v = static_cast<TElement*>(ReadObjectValuedProp(&cis, "Tb_LeOb98Class"));
  auto* view = As<TDatabaseClass>(v);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(cis.Count(), before + 1);
  EXPECT_EQ(view->Name(), "LES_OBL");
  // The list was opened by full path, so the path stands in the data source and the database part
  // stays empty.
  EXPECT_EQ(view->DataSourcePath(), "");
  EXPECT_EQ(view->DataSource(), (dir.path() / "Cis_LeOb.db").string());
  EXPECT_EQ(view->Count(), 2);
  // The address is the key value closed by a semicolon, looked up in the address field the list
  // description names, KOD.
  EXPECT_EQ(view->ReadFieldByAddress("POPIS", "17;"), "Polabí");
  EXPECT_EQ(static_cast<TElement*>(ReadObjectValuedProp(&cis, "Tb_LeOb98Class")), v);
  EXPECT_EQ(cis.Count(), before + 1);

  // A handed-over table: the data form's database and the bare file name.
  engine::Database& db = session.addDatabase("DB_CIS98");
  db.setParams({"PATH=" + dir.path().string()});
  engine::Table formTable(&session);
  formTable.setDatabaseName("DB_CIS98");
  // No file of this name is written in this test, so the view can only be built if it does not try
  // to open the table.
  formTable.setTableName("CISLOB99.DB");
  cis.SetTable(CodeList::tb_LeOb99, &formTable);
  auto* v99 = As<TDatabaseClass>(cis.View(CodeList::tb_LeOb99));
  ASSERT_NE(v99, nullptr);
  EXPECT_EQ(v99->DataSourcePath(), "DB_CIS98");
  EXPECT_EQ(v99->DataSource(), "CISLOB99.DB");
  EXPECT_FALSE(formTable.active());  // a view does not open it
  EXPECT_EQ(cis.View(CodeList::tb_TechTyp), nullptr);
}

TEST_F(CodeListTest, AHandedOverTableIsOpenedByTheFirstLookupAndItsErrorsReachTheCaller) {
  engine::Database& db = session.addDatabase("DB_RSL98");
  db.setParams({"PATH=" + dir.path().string()});
  WriteTable(session, dir.path(), "TAB_HS.DB",
             {{"CISLO_HS", FieldType::Short, 0}, {"NAZEV_HS", FieldType::Alpha, 30}},
             {{"1", "exponované"}, {"21", "kyselé"}}, 1);
  engine::Table hs(&session);
  hs.setDatabaseName("DB_RSL98");
  hs.setTableName("TAB_HS.DB");
  cis.SetTable(CodeList::Tb_HS, &hs);
  EXPECT_FALSE(hs.active());
  EXPECT_EQ(cis.Table(CodeList::Tb_HS), &hs);
  // The key is a number column; its value 21 is compared as the text "21", so even the
  // case-sensitive search matches.
  EXPECT_EQ(cis.KodNaText(CodeList::Tb_HS, "CISLO_HS", "21", true, "NAZEV_HS"), "kyselé");
  EXPECT_TRUE(hs.active());

  engine::Table missing(&session);
  missing.setDatabaseName("DB_RSL98");
  missing.setTableName("ORGUR1.DB");
  cis.SetTable(CodeList::Tb_OrgUr1, &missing);
  // ORGUR1.DB was not written, so opening fails. The lookup opens a handed-over table outside its
  // try block, which is why the error arrives here instead of a "*1" answer.
  EXPECT_THROW(cis.KodNaText(CodeList::Tb_OrgUr1, "KOD", "1", false, "POPIS"), engine::EngineError);
}

TEST_F(CodeListTest, TheSoilImprovingSpeciesViewJoinsSpeciesAndForestTypes) {
  engine::Database& db = session.addDatabase("DB_RSL98");
  db.setParams({"PATH=" + dir.path().string()});
  std::vector<FieldDef> fields{{"Cislo_HS", FieldType::Number, 0}};
  // The columns are named "Mel_dr1" and so on, while the view asks for "Mel_DR1"; the lookup by
  // name has to bridge the letter case.
  for (int i = 1; i <= 10; ++i) fields.push_back({"Mel_dr" + std::to_string(i), FieldType::Alpha, 3});
  fields.push_back({"MZD", FieldType::Short, 0});
  fields.push_back({"LT", FieldType::Alpha, 80});
  // The first value is the stand number, then come species 1 to 3 with the second blank. The loop
  // fills species 4 to 10, so that "20" falls on MZD and the text after it on LT.
  forest_test::Row row{"21", "BK", "", "JD"};
  for (int i = 4; i <= 10; ++i) row.push_back("");
  row.push_back("20");
  // Holds a leading blank, runs of two and three blanks and a closing character, so each step of
  // LT_SLT has something to do.
  row.push_back(" 1A  2B   3C;");
  WriteTable(session, dir.path(), "MEL_DREV.DB", fields, {row});
  engine::Table mel(&session);
  mel.setDatabaseName("DB_RSL98");
  mel.setTableName("MEL_DREV.DB");
  cis.SetTable(CodeList::TB_Mel_Drev, &mel);
  auto* view = As<TDatabaseMel_DrevClass>(ReadObjectValuedProp(&cis, "Tb_Mel_DrevClass"));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetElement(0), nullptr);
  EXPECT_EQ(view->DR_ZKR(), "BK&JD");
  EXPECT_EQ(view->LT_SLT(), "1A&2B&3C");
}

TEST(CodeListObject, ListsOpenedInItsOwnSession) {
  engine::testing::TempDir dir;
  {
    // The writing session ends with this block, before the code-list object opens the file in a
    // session of its own.
    engine::Session writer;
    WriteTable(writer, dir.path(), "CIS_LT.DB", {{"Kod", FieldType::Alpha, 3}, {"POPIS", FieldType::Alpha, 30}},
               {{"3B1", "svěží buková"}});
  }
  tciselnik cis;
  cis.SetDirectory(dir.path());
  // The file was written as CIS_LT.DB while the description says Cis_LT.db, so this also covers
  // finding it regardless of letter case.
  EXPECT_EQ(cis.KodNaText(CodeList::Tb_LT, "Kod", "3b1", false, "POPIS"), "svěží buková");
}

TEST(CodeListObject, ElementsFindTheUnitsCodeListObjectUpTheTree) {
  RegisterForestClasses();
  TObecnyLesniPrvek unit;
  auto* middle = new TObecnyLesniPrvek();
  auto* leaf = new TObecnyLesniPrvek();
  unit.SetNextElement(middle);
  middle->SetNextElement(leaf);
  // Without a code-list object anywhere in the tree the search ends with nil.
  EXPECT_EQ(leaf->Ciselnik(), nullptr);
  auto* cis = new tciselnik();
  // The object hangs under the unit beside middle, so the leaf reaches it only by going up through
  // middle to the unit.
  unit.SetNextElement(cis);
  EXPECT_EQ(leaf->Ciselnik(), cis);
  EXPECT_EQ(CiselnikOf(leaf), cis);
  EXPECT_EQ(ReadObjectValuedProp(leaf, "Ciselnik"), cis);
}

}  // namespace
}  // namespace lhp
