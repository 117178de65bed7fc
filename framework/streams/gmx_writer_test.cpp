// Tests of the model-file writer against the golden file.
#include "framework/streams/gmx_writer.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/class_registry.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/stream_fixtures_test.h"
#include "framework/streams/stream_format.h"
#include "framework/core/ui_services.h"

namespace lhp::streamtest {
namespace {

// A row whose stored property walks the whole tree each time the writer
// reads it, as a getter that counts or sizes its model would.
class TWalkingRow : public TStreamRow {
  LHP_CLASS(TWalkingRow, TStreamRow)
 public:
  std::int32_t GetSeen() const {
    if (walk && top) top->WholeCount();
    return 3;
  }
  void SetSeen(std::int32_t) {}
  static inline TEntity* top = nullptr;
  static inline bool walk = false;
};

LHP_DEFINE_CLASS(TWalkingRow, [](ClassBuilder<TWalkingRow>& b) {
  b.prop("Seen", &TWalkingRow::GetSeen, &TWalkingRow::SetSeen);
})

// The header and the definition of TOwnerEntity, as the golden file has them.
const char* kHeader =
    "47 4D 58 30 06 08 52 49 44 49 56 45 39 39 06 08 32 30 30 30 2E 30 31 20 "
    "06 0A 4E 6F 20 63 6F 6D 6D 65 6E 74 01";

std::string ownerEntityDefinition() {
  GmxBuilder b;
  b.ClassDef("TOwnerEntity", 0,
             {{"ID", 1}, {"Name", 10}, {"OwnersCount", 1}, {"Size", 1}, {"WholeSize", 1},
              {"NextElement", 7}, {"ElementToFree", 7}, {"ElementToRemove", 7}, {"AddAllFrom", 7},
              {"WholeCount", 1}, {"Count", 1}, {"LastIndex", 1}});
  return b.w.bytes();
}

std::string readFile(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

class GmxWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStreamFixtures(); }
  std::string save(TElement& root) {
    GmxWriteOptions o;
    o.warnings = &warnings;
    return WriteModelFile(root, o);
  }
  ScopedRecordingUi ui_;
  WarningList warnings;
};

TEST_F(GmxWriterTest, OneNamedOwnerEntityGivesTheGoldenFile) {
  TOwnerEntity a;
  a.SetName("A");
  std::string bytes = save(a);
  std::string golden = readFile(std::string(LHP_SOURCE_DIR) + "/tests/data/gmx/one_owner_entity.gmx");
  EXPECT_EQ(Hex(bytes), Hex(golden));
  EXPECT_EQ(bytes.size(), 222u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(GmxWriterTest, ChildSharedByTwoEntitiesIsWrittenOnce) {
  auto* r = new TOwnerEntity;
  r->SetName("R");
  auto* x = new TOwnerEntity;
  x->SetName("X");
  auto* y = new TOwnerEntity;
  y->SetName("Y");
  auto* z = new TOwnerEntity;
  z->SetName("Z");
  x->SetNextElement(z);
  y->SetNextElement(z);
  r->SetNextElement(x);
  r->SetNextElement(y);
  std::string expected = Unhex(kHeader) + ownerEntityDefinition() +
                         Unhex("02 00 02 00 01 02 01 06 01 5A 00 02 00"                // Z (0)
                               "02 00 02 01 01 02 01 06 01 58 00 02 01 01 02 00 00"    // X (1): [0]
                               "02 00 02 02 01 02 01 06 01 59 00 02 01 01 02 00 00"    // Y (2): [0]
                               "02 00 02 03 01 02 01 06 01 52 00 02 01 01 02 01 02 02 00"  // R (3): [1, 2]
                               "00");
  EXPECT_EQ(Hex(save(*r)), Hex(expected));

  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(expected, ro);
  auto* root = As<TEntity>(t.root);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->Count(), 2);
  auto* lx = As<TEntity>(root->GetElement(0));
  auto* ly = As<TEntity>(root->GetElement(1));
  ASSERT_TRUE(lx && ly);
  EXPECT_EQ(lx->Name(), "X");
  EXPECT_EQ(ly->Name(), "Y");
  ASSERT_EQ(lx->Count(), 1);
  EXPECT_EQ(lx->GetElement(0), ly->GetElement(0));
  EXPECT_EQ(lx->GetElement(0)->OwnersCount(), 2);
  EXPECT_TRUE(t.detached.empty());
  FreeLoadedTree(t);
  delete r;
}

TEST_F(GmxWriterTest, ZeroValuesAreLeftOutButACharacterIsAlwaysWritten) {
  // TStreamRow: the 12 properties of TOwnerEntity, then Text 12, Number 13,
  // Flag 14, Value 15, Letter 16, Ref 17, Code 18.
  TStreamRow row;
  std::string bytes = save(row);
  EXPECT_NE(Hex(bytes).find("02 00 02 00 01 02 10 02 00 00 02 00 00"), std::string::npos) << Hex(bytes);

  row.Letter = 'A';
  bytes = save(row);
  EXPECT_NE(Hex(bytes).find("01 02 10 02 41 00"), std::string::npos) << Hex(bytes);
  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(bytes, ro);
  auto* back = As<TStreamRow>(t.root);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Letter, 'A');
  FreeLoadedTree(t);
}

TEST_F(GmxWriterTest, ValuesThatDifferFromTheConstructorDefaultSurvive) {
  // A constructor that sets 5, True, "abc" and 1.5: zeros must be written,
  // or a load would give the defaults back.
  TStreamDefaults unchanged;
  std::string bytes = save(unchanged);
  EXPECT_EQ(bytes.substr(bytes.size() - 5), Unhex("02 00 01 00 02 00 00").substr(2)) << Hex(bytes);

  TStreamDefaults zeroed;
  zeroed.Text.clear();
  zeroed.Number = 0;
  zeroed.Flag = false;
  zeroed.Value = 0;
  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(save(zeroed), ro);
  auto* back = As<TStreamDefaults>(t.root);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Text, "");
  EXPECT_EQ(back->Number, 0);
  EXPECT_FALSE(back->Flag);
  EXPECT_EQ(back->Value, 0.0);
  FreeLoadedTree(t);
}

TEST_F(GmxWriterTest, APropertyWithAKeptValueSavesAndCopiesWhatIsKept) {
  // The read answers "x" for the default "x " as for "x  ": only the kept
  // value tells them apart, and only it may decide what is written.
  const struct {
    const char* kept;
    bool written;
  } cases[] = {{"x ", false}, {"x  ", true}, {"SM ", true}, {"", true}};
  for (const auto& c : cases) {
    TStreamTrimmed t;
    t.Kept = c.kept;
    TStreamTrimmed fresh;
    const std::string bytes = save(t);
    EXPECT_EQ(bytes != save(fresh), c.written) << c.kept;
    GmxReadOptions ro;
    LoadedTree back = ReadModelFile(bytes, ro);
    auto* loaded = As<TStreamTrimmed>(back.root);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Kept, c.kept);
    FreeLoadedTree(back);
    std::unique_ptr<TElement> copy(CopyElement(t));
    ASSERT_TRUE(As<TStreamTrimmed>(copy.get()));
    EXPECT_EQ(As<TStreamTrimmed>(copy.get())->Kept, c.kept);
  }
}

TEST_F(GmxWriterTest, AnElementOutsideTheTreeIsNestedOnceWhateverItsId) {
  auto* root = new TOwnerEntity;
  auto* a = new TStreamRow;
  auto* b = new TStreamRow;
  root->SetNextElement(a);
  root->SetNextElement(b);
  TStreamLeaf outside;
  outside.SetName("O");
  outside.Number = 3;
  a->SetRef(&outside);
  b->SetRef(&outside);
  // Stale numbers and visit markers in the IDs must not matter: -2 would
  // read as the start of a nested list.
  outside.SetID(-2);
  a->SetID(7);
  b->SetID(-1);

  std::string bytes = save(*root);
  std::string h = Hex(bytes);
  // a (record 0) refers to the outside element: -2 and a nested list that
  // holds the class definition of TStreamLeaf and its record (number 1).
  std::string nestedStart = "02 11 02 FE 01 02 FF 06 0B";
  ASSERT_NE(h.find(nestedStart), std::string::npos) << h;
  EXPECT_NE(h.find("02 01 02 01 01 02 01 06 01 4F 02 05 02 03 00 02 00 00"), std::string::npos) << h;
  // b (record 2) names record 1.
  EXPECT_NE(h.find("02 00 02 02 01 02 10 02 00 02 11 02 01 00 02 00"), std::string::npos) << h;
  EXPECT_EQ(outside.ID(), -2);
  EXPECT_TRUE(warnings.empty());

  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(bytes, ro);
  auto* lroot = As<TEntity>(t.root);
  ASSERT_TRUE(lroot);
  ASSERT_EQ(lroot->Count(), 2);
  auto* la = As<TStreamRow>(lroot->GetElement(0));
  auto* lb = As<TStreamRow>(lroot->GetElement(1));
  ASSERT_TRUE(la && lb);
  ASSERT_TRUE(la->GetRef());
  EXPECT_EQ(la->GetRef(), lb->GetRef());
  EXPECT_EQ(la->GetRef()->Name(), "O");
  EXPECT_EQ(As<TStreamLeaf>(la->GetRef())->Number, 3);
  ASSERT_EQ(t.detached.size(), 1u);
  EXPECT_EQ(t.detached[0].get(), la->GetRef());
  FreeLoadedTree(t);
  delete root;
}

TEST_F(GmxWriterTest, AForwardReferenceIsSavedAsNilWithAWarning) {
  auto* root = new TOwnerEntity;
  auto* a = new TStreamRow;
  auto* b = new TStreamRow;
  b->SetName("B");
  root->SetNextElement(a);
  root->SetNextElement(b);
  a->SetRef(b);  // b is written after a
  b->SetRef(a);  // a is written before b: a plain number
  std::string bytes = save(*root);
  ASSERT_EQ(warnings.texts(), std::vector<std::string>{"TStreamRow property \"Ref\" refers to B saved later: saved as nil"});
  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(bytes, ro);
  auto* lroot = As<TEntity>(t.root);
  ASSERT_TRUE(lroot);
  auto* la = As<TStreamRow>(lroot->GetElement(0));
  auto* lb = As<TStreamRow>(lroot->GetElement(1));
  EXPECT_EQ(la->GetRef(), nullptr);
  EXPECT_EQ(lb->GetRef(), la);
  FreeLoadedTree(t);
  delete root;
}

TEST_F(GmxWriterTest, WalksStartedByGettersDoNotChangeWhatIsSaved) {
  // The save keeps its own account of what it wrote: walks of the tree that
  // run while it writes mark the elements again and must not matter.
  RegisterElementClass(TWalkingRow::staticClass());
  auto* root = new TOwnerEntity;
  auto* group = new TOwnerEntity;
  root->SetNextElement(group);
  TStreamLeaf outside;
  std::vector<TElement*> rows;
  for (int i = 0; i < 6; ++i) {
    auto* row = new TWalkingRow;
    row->SetName("W" + std::to_string(i));
    row->SetRef(i % 2 ? static_cast<TElement*>(&outside) : (rows.empty() ? nullptr : rows.back()));
    (i < 3 ? group : root)->SetNextElement(row);
    rows.push_back(row);
  }
  group->SetNextElement(rows[4]);  // shared, and written before its second entity
  TWalkingRow::top = root;
  TWalkingRow::walk = false;
  std::string quiet = save(*root);
  TWalkingRow::walk = true;
  std::string walked = save(*root);
  TWalkingRow::walk = false;
  TWalkingRow::top = nullptr;
  EXPECT_EQ(Hex(walked), Hex(quiet));
  delete root;
}

TEST_F(GmxWriterTest, TheProducerIsAnOption) {
  TOwnerEntity a;
  GmxWriteOptions o;
  o.producer = "SORVEL00";
  std::string bytes = WriteModelFile(a, o);
  EXPECT_EQ(bytes.substr(4, 10), Unhex("06 08") + "SORVEL00");
  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(bytes, ro);
  EXPECT_TRUE(As<TOwnerEntity>(t.root));
  FreeLoadedTree(t);
}

TEST_F(GmxWriterTest, ProgressIsShownForMoreThan500Elements) {
  TOwnerEntity root;
  for (int i = 0; i < 1200; ++i) root.SetNextElement(new TStreamLeaf);
  ProgressLog log;
  GmxWriteOptions o;
  o.fileName = "big.gmx";
  o.progress = &log;
  WriteModelFile(root, o);
  EXPECT_EQ(log.begins, std::vector<std::string>{"Ukládání modelu do souboru big.gmx -celkem 1200 Elementů"});
  EXPECT_EQ(log.max, 1200);
  EXPECT_EQ(log.updates, (std::vector<std::int64_t>{500, 1000}));
  EXPECT_EQ(log.texts, (std::vector<std::string>{"Uloženo 500 elementů", "Uloženo 1000 elementů"}));
  EXPECT_EQ(log.ends, 1);

  TOwnerEntity small;
  ProgressLog quiet;
  o.progress = &quiet;
  WriteModelFile(small, o);
  EXPECT_TRUE(quiet.begins.empty());
}

}  // namespace
}  // namespace lhp::streamtest
