// Tests of TDatabaseClass over an in-memory cursor.
#include "framework/data/database_class.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Checks the entity against three rows held in memory, without a database. Fixture tests hand a
// cursor straight to the entity, so no opener takes part, and keep a plain pointer to it to move
// it without the entity's knowledge. One test outside the fixture installs an opener that counts
// its calls, to follow a failed open and the retry after it; the others need a cursor or settings
// alone. Row elements are checked for their address and for what becomes of them at the next
// access.
std::unique_ptr<MemoryCursor> codes() {
  return std::make_unique<MemoryCursor>(
      std::vector<MemoryCursor::Field>{{"KOD", 3}, {"NAZEV", 31}},
      std::vector<std::vector<std::string>>{{"1", "Smrk"}, {"2", "Buk"}, {"3", "Žluťoučký kůň"}});
}

class DatabaseClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.SetName("Dreviny");
    list.AdressField = "KOD";
    list.NameField = "KOD";
    auto c = codes();
    // Taken before the move, which empties c. The entity owns the cursor from then on, so the
    // pointer holds only while the entity keeps that cursor.
    cursor = c.get();
    list.SetCursor(std::move(c));
  }
  TDatabaseClass list;
  MemoryCursor* cursor = nullptr;
};

TEST_F(DatabaseClassTest, RowsAreCountedIndexedAndFoundByKey) {
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.IsEmpty());
  EXPECT_EQ(list.PropertyCount(), 2);
  // The declared sizes of the two fields, 3 + 31.
  EXPECT_EQ(list.RecordSize(), 34);
  auto* third = As<TVirtualElement>(list.GetElement(2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Name(), "3");
  EXPECT_EQ(third->ElementAdress(), "3;");
  EXPECT_EQ(list.GetElement(3), nullptr);
  // Puts the cursor on the last row, so key "1" is found only if the search starts from the first
  // record.
  cursor->MoveTo(2);
  auto* first = As<TVirtualElement>(list.FindElementByName("1"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ElementAdress(), "1;");
  EXPECT_EQ(list.FindElementByName("9"), nullptr);
  EXPECT_EQ(ReadPropAsText(&list, "Count"), "3");  // through the published property too
}

TEST_F(DatabaseClassTest, RowPropertiesAreReadByAddressNotByCursor) {
  list.NameField = "NAZEV";
  TOwnerEntity keep;
  auto* buk = As<TVirtualElement>(list.GetElement(1));
  keep.SetNextElement(buk);  // kept beyond the next access
  auto* other = As<TVirtualElement>(list.GetElement(2));
  ASSERT_NE(other, buk);
  EXPECT_EQ(buk->Name(), "Buk");
  // The cursor stands on the third row after the second GetElement, so this read has to search for
  // "2;". That leaves the cursor on Buk, and the read of the other element has to search in turn.
  EXPECT_EQ(buk->ReadPropertyAsText("nazev"), "Buk");
  EXPECT_EQ(other->ReadPropertyAsText("NAZEV"), "Žluťoučký kůň");
  EXPECT_EQ(buk->ReadPropertyAsText("ElementAdress"), "2;");  // its own property
  EXPECT_EQ(buk->ReadPropertyAsText("PropertyCount"), "2");
  EXPECT_EQ(list.IndexOf(buk), 1);
  TVirtualElement stray;
  stray.SetElementAdress("2;");
  EXPECT_EQ(stray.ReadPropertyAsText("NAZEV"), "");  // no entity
  // The element has no entity, yet IndexOf finds its row, since the address alone decides.
  EXPECT_EQ(list.IndexOf(&stray), 1);
  stray.SetElementAdress("7;");
  EXPECT_EQ(list.IndexOf(&stray), -1);
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "3;"), "Žluťoučký kůň");
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "4;"), "");
  EXPECT_EQ(list.ReadFieldByAddress("MISSING", "3;"), "");
}

TEST_F(DatabaseClassTest, PathExpressionsReadFieldsOfRows) {
  EXPECT_EQ(list.GetValueByPath("FINDELEMENTBYNAME(3).NAZEV"), "Žluťoučký kůň");
  EXPECT_EQ(list.GetValueByPath("FINDELEMENTBYNAME(1).ElementAdress"), "1;");
  // FindElementByName itself answers null for an unknown key; a path that goes on from there
  // raises.
  EXPECT_THROW(list.GetValueByPath("FINDELEMENTBYNAME(9).NAZEV"), Exception);
}

TEST_F(DatabaseClassTest, AnUntakenRowElementIsReusedATakenOneIsNot) {
  TElement* a = list.GetElement(0);
  TElement* b = list.GetElement(0);
  // The same pointer comes back because nobody has taken the element between the two calls.
  EXPECT_EQ(a, b);
  TOwnerEntity other;
  other.SetNextElement(a);
  TElement* c = list.GetElement(0);
  EXPECT_NE(c, a);
  // c has no owner, so it is re-addressed from the first row to the second: the same pointer now
  // describes another row.
  EXPECT_EQ(list.GetElement(1), c);
  EXPECT_EQ(a->Name(), "1");  // the taken one keeps its row
}

TEST_F(DatabaseClassTest, UnknownKeyFieldRaisesToTheCaller) {
  // The wrong name raises nothing when it is set; it is looked up only when a row's address is
  // built.
  list.AdressField = "CODE";
  EXPECT_THROW(list.GetElement(0), Exception);
}

TEST(DatabaseClass, QbeSourcesAreNeverUsable) {
  TDatabaseClass list;
  list.SetDataSourceType(TDSType::dstQBE);
  list.AdressField = "KOD";
  // The kind is checked before the cursor, so these rows stay out of reach. Nothing was tried
  // either, which is why OpenFailed is false at the end.
  list.SetCursor(codes());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetElement(0), nullptr);
  EXPECT_EQ(list.FindElementByName("1"), nullptr);
  EXPECT_EQ(list.ReadFieldByAddress("NAZEV", "1;"), "");
  EXPECT_FALSE(list.OpenFailed());
}

TEST(DatabaseClass, AFailedOpenIsReportedOnceAndTellsTheCaller) {
  ScopedRecordingUi ui;
  int opens = 0;
  // Serves a single table name and raises for the rest, while opens counts the attempts.
  DataSourceOpener previous = SetDataSourceOpener([&opens](const DataSourceRequest& r) -> std::unique_ptr<DataCursor> {
    ++opens;
    if (r.tableName == "dreviny.db") return codes();
    throw std::runtime_error("Table does not exist: " + r.tableName);
  });
  TDatabaseClass list;
  list.SetDataSourcePath("/data/ciselnik");
  list.SetDataSource("missing.db");
  list.AdressField = "KOD";
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindElementByName("1"), nullptr);
  EXPECT_EQ(list.GetElement(0), nullptr);
  EXPECT_TRUE(list.OpenFailed());
  EXPECT_EQ(ui.ui.beeps, 1);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("missing.db"), std::string::npos);
  EXPECT_NE(list.OpenError().find("Table does not exist"), std::string::npos);
  // Three accesses made one attempt: Count failed, and the other two stopped at the remembered
  // failure.
  EXPECT_EQ(opens, 1);
  list.SetDataSourcePath("");  // an empty path stores nothing
  EXPECT_EQ(list.DataSourcePath(), "/data/ciselnik");
  list.SetDataSource("dreviny.db");  // corrected settings open afresh
  // The new table name cleared the failure, so this call asks the opener again and gets the three
  // rows.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.OpenFailed());
  // The lambda refers to the local opens, so it must not stay installed once the test has ended.
  SetDataSourceOpener(previous);
}

TEST(DatabaseClass, KeyHelpers) {
  struct {
    const char* text;
    int k;
    const char* field;
  } fields[] = {{"A;B;", 1, "A"}, {"A;B;", 2, "B"}, {"A;B;", 3, ""}, {"A;B", 2, "B"},
                {"KOD;TYP;", 2, "TYP"}, {"KOD;TYP;", 3, ""}, {"", 1, ""}, {"A", 0, ""}};
  // A field past the last one and a k below 1 both give "", so a caller cannot tell them from an
  // empty field.
  for (const auto& f : fields) EXPECT_EQ(NthSemicolonField(f.text, f.k), f.field) << f.text << " " << f.k;
  TDatabaseClass list;
  struct {
    const char* adress;
    int count;
  } keys[] = {{"KOD", 1}, {"KOD;", 1}, {"KOD;TYP", 2}, {"", 0}};
  for (const auto& k : keys) {
    // The count comes from this text alone, so the entity needs neither a cursor nor a source.
    list.AdressField = k.adress;
    EXPECT_EQ(list.KeyFieldCount(), k.count) << k.adress;
  }
}

TEST(DatabaseClass, CreatedByNameAndConfiguredByProperties) {
  // Registration has to come first, since the element is then created from its class name, written
  // without the leading T.
  RegisterFrameworkClasses();
  RegisterDatabaseClassClasses();
  std::unique_ptr<TElement> e(CreateElementByClassName("DatabaseClass"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(WritePropByName(e.get(), "DataSourceType", "dstText"));
  // The kind is written and read back as the name of its enumerator.
  EXPECT_EQ(ReadPropAsText(e.get(), "DataSourceType"), "dstText");
  EXPECT_TRUE(WritePropByName(e.get(), "AdressField", "KOD;TYP"));
  // Read through the type itself, to show that the text written by property name reached the field
  // the key methods use.
  EXPECT_EQ(static_cast<TDatabaseClass*>(e.get())->KeyFieldCount(), 2);
}

}  // namespace
}  // namespace lhp
