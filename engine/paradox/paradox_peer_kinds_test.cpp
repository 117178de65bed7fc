// Tables of kinds other programs write, through the cursor: formatted memos, blob fields of size 0, a code page we
// do not write.
#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>

#include "engine/session.h"
#include "engine/table.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;
using lhp::engine::testing::writeFile;

// Runs tables with less common contents through the session's cursor and through ParadoxTable
// directly, to check that values and files come out unchanged. SetUp() points a database named
// PLAN at the temporary directory, so a file that a test creates there by path can be opened by
// name with open(). Tables opened this way use session_, which therefore has to outlive them.
class ParadoxPeerKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    Database& db = session_.addDatabase("PLAN");
    db.setParams({"PATH=" + dir_.path().string()});
    db.open();
  }
  std::unique_ptr<Table> open(const std::string& name) {
    auto t = std::make_unique<Table>(&session_);
    t->setDatabaseName("PLAN");
    t->setTableName(name);
    t->open();
    return t;
  }
  TempDir dir_;
  Session session_;
};

TEST_F(ParadoxPeerKinds, AFormattedMemoGoesThroughTheCursorAsItsBytes) {
  ParadoxTable::create(dir_ / "POPIS.DB", {{"ID", FieldType::Long, 0}, {"TEXT", FieldType::FormattedMemo, 10}});
  // The zero byte and 0xE8 would show up any handling of the value as text, by a cut at the zero
  // or a code page conversion.
  const Bytes rich = {'{', '\\', 'r', 't', 'f', '1', ' ', 0xE8, 0x00, 'x', '}'};
  {
    auto t = open("POPIS.DB");
    t->append();
    t->setValue(0, Value{std::int64_t{1}});
    t->setValue(1, Value{rich});
    t->post();
    // The same value goes in by a second way, appendRows(), so both rows are compared below.
    t->appendRows({{Value{std::int64_t{2}}, Value{rich}}});
  }
  auto t = open("POPIS.DB");
  ASSERT_EQ(t->recordCount(), 2);
  for (t->first(); !t->eof(); t->next()) EXPECT_EQ(t->value(1), Value{rich});
  // A value read goes back as it came.
  t->first();
  t->edit();
  t->setValue(1, t->value(1));
  t->post();
  EXPECT_EQ(t->value(1), Value{rich});
}

TEST_F(ParadoxPeerKinds, BlobFieldsOfSizeZeroAreMadeEmptiedAndRestructured) {
  const fs::path db = dir_ / "FOTO.DB";
  const std::vector<FieldDef> fields = {{"ID", FieldType::Long, 0}, {"OBR", FieldType::Blob, 0}, {"DATA", FieldType::Blob, 0}};
  ParadoxTable::create(db, fields);
  ParadoxTable::open(db, OpenMode::ReadWrite)->insert({Value{std::int64_t{1}}, Value{Bytes{1, 2, 3}}, Value{Bytes{4, 5}}});
  std::vector<FieldDef> wider = fields;
  wider.push_back({"POZN", FieldType::Alpha, 10});
  // Each entry names the old field that fills the new one; POZN has none and gets -1.
  ParadoxTable::restructure(db, wider, {0, 1, 2, -1});
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->readField(0, 2), (Value{Bytes{4, 5}}));
    EXPECT_EQ(t->fields()[1].size, 0);
  }
  ParadoxTable::empty(db);
  EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->recordCount(), 0);
  // A plain memo still keeps at least one byte in the record.
  EXPECT_THROW(ParadoxTable::create(dir_ / "M.DB", {{"M", FieldType::Memo, 0}}), EngineError);
}

TEST_F(ParadoxPeerKinds, ACodePageWeDoNotWriteOpensReadOnlyWithTheWarning) {
  const fs::path db = dir_ / "CJK.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"T", FieldType::Alpha, 8}});
  ParadoxTable::open(db, OpenMode::ReadWrite)->insert({Value{std::int64_t{1}}, Value{std::string("abc")}});
  std::string s = readFile(db);
  // The code page is stored low byte first: 936 is 0x03A8, so A8 goes to 0x6A and 03 to 0x6B.
  s[0x6A] = static_cast<char>(936 & 0xFF);
  s[0x6B] = static_cast<char>(936 >> 8);
  writeFile(db, s);
  auto t = open("CJK.DB");
  EXPECT_NE(t->openWarning().find("code page 936"), std::string::npos) << t->openWarning();
  EXPECT_EQ(t->asString("T"), "abc");
  // The whole sequence is wrapped, so the refusal may come at any of the three steps.
  EXPECT_THROW(
      {
        t->append();
        t->setValue(0, Value{std::int64_t{2}});
        t->post();
      },
      EngineError);
  // Compares every byte, so even a changed header after the refused append would fail the test.
  EXPECT_TRUE(readFile(db) == s);
}

}  // namespace
}  // namespace lhp::engine::paradox
