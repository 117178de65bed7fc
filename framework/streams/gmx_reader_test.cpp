// Tests of the model-file reader, its damaged samples and schema changes.
#include "framework/streams/gmx_reader.h"

#include <gtest/gtest.h>

#include "framework/streams/gmx_writer.h"
#include "framework/streams/stream_fixtures_test.h"
#include "framework/streams/stream_format.h"
#include "framework/core/ui_services.h"

namespace lhp::streamtest {
namespace {

// Each test registers the fixture classes first, because the reader matches class definitions by
// name. All loads of a test share one warning list, so a test that loads in a loop must clear it
// in between.
class GmxReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStreamFixtures(); }
  // Reads under the fixed name x.gmx, which is what the expected messages contain whichever sample
  // is read. The result belongs to the caller, who must pass it to FreeLoadedTree.
  LoadedTree load(std::string_view bytes) {
    GmxReadOptions o;
    o.fileName = "x.gmx";
    o.warnings = &warnings;
    return ReadModelFile(bytes, o);
  }
  ScopedRecordingUi ui_;
  WarningList warnings;
};

// Compares classes, names, streamed values and child order of two trees.
void expectSameTree(TElement* a, TElement* b, const std::string& path = "root") {
  // An ASSERT leaves this call only, so after a failure in one child its siblings are still
  // compared; path tells which node differed, for example root/1/0.
  ASSERT_TRUE(a && b) << path;
  EXPECT_EQ(a->ClassName(), b->ClassName()) << path;
  EXPECT_EQ(a->Name(), b->Name()) << path;
  EXPECT_EQ(b->ID(), -1) << path;
  if (auto* ra = As<TStreamRow>(a)) {
    auto* rb = As<TStreamRow>(b);
    EXPECT_EQ(ra->Text, rb->Text) << path;
    EXPECT_EQ(ra->Number, rb->Number) << path;
    EXPECT_EQ(ra->Flag, rb->Flag) << path;
    EXPECT_EQ(ra->Value, rb->Value) << path;
    EXPECT_EQ(ra->Letter, rb->Letter) << path;
    EXPECT_EQ(ra->Code, rb->Code) << path;
    // The trees are separate objects, so references are compared by being nil and by name, not by
    // address. They are not followed, so a cycle of references cannot make this recurse forever.
    EXPECT_EQ(ra->GetRef() == nullptr, rb->GetRef() == nullptr) << path;
    if (ra->GetRef() && rb->GetRef()) {
      EXPECT_EQ(ra->GetRef()->Name(), rb->GetRef()->Name()) << path;
    }
  }
  auto* ea = As<TEntity>(a);
  auto* eb = As<TEntity>(b);
  if (!ea) return;
  ASSERT_EQ(ea->Count(), eb->Count()) << path;
  for (int i = 0; i < ea->Count(); ++i) {
    expectSameTree(ea->GetElement(i), eb->GetElement(i), path + "/" + std::to_string(i));
  }
}

// Children are written before their parents, so with children taken in list order shared is record
// 0, longRow 1, sets 2, the leaf 3, other 4, the TStreamDefaults element 5 and root 6. The row
// that sits in two lists is written once and named by 0 in both.
TEST_F(GmxReaderTest, DefinitionsLikeTreeRoundTrips) {
  auto* root = new TOwnerEntity;
  root->SetName("Definice");
  auto* sets = new TOwnerEntity;
  sets->SetName("Soubory");
  auto* other = new TOwnerEntity;
  other->SetName("Jiné");
  root->SetNextElement(sets);
  root->SetNextElement(other);
  auto* shared = new TStreamRow;
  shared->SetName("Sdílený");
  shared->Text = "Smrk ztepilý – ČÁST";
  shared->Number = -40000;
  shared->Flag = true;
  shared->Value = 0.1;
  shared->Letter = 'Z';
  shared->Code = ShortStr{"SM"};
  auto* longRow = new TStreamRow;
  longRow->SetName("Dlouhý");
  // 301 characters, more than the 255 a one-byte length can count, so this text needs the long
  // string form; its last character shows whether the end is cut off.
  longRow->Text = std::string(300, 'x') + "ž";
  longRow->Number = 127;
  longRow->Value = -2.5e-300;
  longRow->Letter = 'A';
  longRow->SetRef(shared);  // written before: a plain number
  sets->SetNextElement(shared);
  sets->SetNextElement(longRow);
  other->SetNextElement(new TStreamLeaf);
  other->SetNextElement(shared);
  // Left as constructed: values equal to the class's defaults are not written, so the loaded
  // element must get them from its own constructor.
  root->SetNextElement(new TStreamDefaults);

  GmxWriteOptions wo;
  wo.warnings = &warnings;
  std::string bytes = WriteModelFile(*root, wo);
  LoadedTree t = load(bytes);
  EXPECT_TRUE(warnings.empty()) << warnings.texts().front();
  expectSameTree(root, t.root);
  auto* lroot = As<TEntity>(t.root);
  auto* lsets = As<TEntity>(lroot->GetElement(0));
  auto* lother = As<TEntity>(lroot->GetElement(1));
  TElement* lshared = lsets->GetElement(0);
  EXPECT_EQ(lother->GetElement(1), lshared);
  // Two lists own the row; longRow's reference to it adds no owner.
  EXPECT_EQ(lshared->OwnersCount(), 2);
  EXPECT_EQ(As<TStreamRow>(lsets->GetElement(1))->GetRef(), lshared);
  EXPECT_EQ(t.root->OwnersCount(), 0);
  FreeLoadedTree(t);
  delete root;
}

// TStreamRow as saved by an older build, with property lists of our choosing.
std::string rowFile(const std::vector<std::pair<std::string, std::int32_t>>& props, const std::string& record) {
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamRow", 0, props);
  b.w.WriteRaw(Unhex(record));
  b.w.WriteListEnd();
  return b.w.bytes();
}

// In the first case the record sets property 0 to 7 and property 1 to 9. Gone no longer exists,
// but its 7 must still be read past for the 9 to reach Number, which is found although the file
// spells it in lower case.
TEST_F(GmxReaderTest, SchemaChangesWarnAndLoadTheRest) {
  struct Case {
    const char* title;
    std::vector<std::pair<std::string, std::int32_t>> props;
    const char* record;
    std::vector<std::string> warnings;
    std::string text;
    std::int32_t number;
    std::string code;
  } cases[] = {
      {"removed property",
       {{"Gone", 1}, {"number", 1}},
       "02 00 02 00 01 02 00 02 07 02 01 02 09 00 02 00",
       {"TStreamRow lost property: Gone"}, "", 9, ""},
      {"changed kind",
       {{"Text", 1}, {"Number", 1}},
       "02 00 02 00 01 02 00 02 07 02 01 02 09 00 02 00",
       {"TStreamRow property \"Text\" type error: 1"}, "", 9, ""},
      {"short string into a long string property and back",
       {{"Text", 5}, {"Code", 10}},
       "02 00 02 00 01 02 00 06 02 61 62 02 01 06 02 63 64 00 02 00",
       {}, "ab", 0, "cd"},
      {"setter refuses the value",
       {{"Number", 1}, {"Flag", 3}},
       "02 00 02 00 01 02 00 02 04 02 01 02 07 00 02 00",
       {"Property Set Error TStreamRow Flag"}, "", 4, ""},
  };
  for (const auto& c : cases) {
    // The list outlives each load; without this, a case would see the warnings of the cases before
    // it.
    warnings.items.clear();
    LoadedTree t = load(rowFile(c.props, c.record));
    auto* row = As<TStreamRow>(t.root);
    ASSERT_TRUE(row) << c.title;
    EXPECT_EQ(warnings.texts(), c.warnings) << c.title;
    EXPECT_EQ(row->Text, c.text) << c.title;
    EXPECT_EQ(row->Number, c.number) << c.title;
    EXPECT_EQ(row->Code.text, c.code) << c.title;
    FreeLoadedTree(t);
  }
}

// Record 1 is of the class that is not registered and holds Name G, Extra 3 and child 0.
// TOwnerEntity has a Name but no Extra, so the name survives, the 3 is dropped and the child list
// is still applied.
TEST_F(GmxReaderTest, AnUnregisteredClassLoadsAsOwnerEntityWithItsChildren) {
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamRow", 0, {{"Number", 1}});
  b.w.WriteRaw(Unhex("02 00 02 00 01 02 00 02 05 00 02 00"));  // row 0, Number 5
  b.ClassDef("TGone", 1, {{"Name", 10}, {"Extra", 1}});
  b.w.WriteRaw(Unhex("02 01 02 01 01 02 00 06 01 47 02 01 02 03 00 02 01 01 02 00 00"));  // "G", [0]
  b.w.WriteListEnd();
  LoadedTree t = load(b.w.bytes());
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"TGone - Unknown class !", "TGone ? lost property: Extra"}));
  auto* g = As<TEntity>(t.root);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->ClassName(), "TOwnerEntity");
  EXPECT_EQ(g->Name(), "G");
  ASSERT_EQ(g->Count(), 1);
  EXPECT_EQ(As<TStreamRow>(g->GetElement(0))->Number, 5);
  FreeLoadedTree(t);
}

TEST_F(GmxReaderTest, PropertySetErrorsGoToTheSinkAndReadingGoesOn) {
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamPicky", 0, {{"Level", 1}, {"Name", 10}});
  // Level gets FD, which as a signed byte is -3, and its setter refuses it; Name P follows to show
  // that reading goes on within the same record.
  b.w.WriteRaw(Unhex("02 00 02 00 01 02 00 02 FD 02 01 06 01 50 00 02 00"));
  b.w.WriteListEnd();
  LoadedTree t = load(b.w.bytes());
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{"Property Set Error TStreamPicky Level"});
  ASSERT_TRUE(t.root);
  EXPECT_EQ(t.root->Name(), "P");
  EXPECT_TRUE(ui_.ui.messages.empty());
  FreeLoadedTree(t);
}

TEST_F(GmxReaderTest, TheRootIsTheLastTopLevelRecordEvenWhenItRefersOutside) {
  // The root's own record holds the nested list, so the outside element is
  // the last one read; the root is still the root.
  TStreamRow root;
  root.SetName("Root");
  TStreamLeaf outside;
  outside.SetName("O");
  // outside is in no child list of root, so the writer nests its record inside root's: root takes
  // number 0 and outside number 1.
  root.SetRef(&outside);
  GmxWriteOptions wo;
  LoadedTree t = load(WriteModelFile(root, wo));
  auto* back = As<TStreamRow>(t.root);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Name(), "Root");
  ASSERT_TRUE(back->GetRef());
  EXPECT_EQ(back->GetRef()->Name(), "O");
  ASSERT_EQ(t.detached.size(), 1u);
  FreeLoadedTree(t);
}

TEST_F(GmxReaderTest, AFloatPropertyTakesAnIntegerTag) {
  // The property is declared as a float, but the value is the one-byte integer 5, which must widen
  // to 5.0.
  LoadedTree t = load(rowFile({{"Value", 4}}, "02 00 02 00 01 02 00 02 05 00 02 00"));
  auto* row = As<TStreamRow>(t.root);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Value, 5.0);
  FreeLoadedTree(t);
}

// Record 1 lists itself, a record 5 that does not exist, and record 0. Only 0 comes earlier in the
// file, so only it is added; that gives record 0 an owner and leaves detached empty.
TEST_F(GmxReaderTest, ChildAndReferenceNumbersThatNameNoEarlierRecordAreDropped) {
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamRow", 0, {{"Ref", 7}});
  b.w.WriteRaw(Unhex("02 00 02 00 01 00 02 00"));                          // 0
  b.w.WriteRaw(Unhex("02 00 02 01 01 02 00 02 09 00 02 01 01 02 01 02 05 02 00 00"));  // 1: Ref 9, [1, 5, 0]
  b.w.WriteListEnd();
  LoadedTree t = load(b.w.bytes());
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"TStreamRow property \"Ref\": no element 9",
                                                        "TStreamRow child 1 not added",
                                                        "TStreamRow child 5 not added"}));
  auto* root = As<TStreamRow>(t.root);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetRef(), nullptr);
  ASSERT_EQ(root->Count(), 1);
  EXPECT_TRUE(t.detached.empty());
  FreeLoadedTree(t);
}

TEST_F(GmxReaderTest, AChildListIsReadIntoRoomForAllItsChildren) {
  // Dropped numbers before and after the good ones: the list holds the good
  // ones and no room beyond them.
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TOwnerEntity", 0, {});
  // The number is put in as a raw byte, which works because 0 to 99 fit a signed byte; from 128 on
  // it would read as negative.
  for (int i = 0; i < 100; ++i) b.w.WriteRaw(Unhex("02 00") + Unhex("02") + std::string(1, static_cast<char>(i)) + Unhex("01 00 02 00"));
  b.w.WriteRaw(Unhex("02 00 02 64 01 00 02 01 01 02 7F"));  // 100: [127 (dropped), 0..99 backwards, -1 (dropped)]
  // The list names 102 numbers and two are dropped, so a capacity of exactly 100 cannot come from
  // the length of the list alone. Record 99 becomes child 0.
  for (int i = 99; i >= 0; --i) b.w.WriteInteger(i);
  b.w.WriteInteger(-1);
  b.w.WriteListEnd();
  b.w.WriteListEnd();
  LoadedTree t = load(b.w.bytes());
  EXPECT_EQ(warnings.texts(), (std::vector<std::string>{"TOwnerEntity child 127 not added", "TOwnerEntity child -1 not added"}));
  auto* root = As<TEntity>(t.root);
  ASSERT_TRUE(root && root->Children());
  ASSERT_EQ(root->Count(), 100);
  EXPECT_EQ(root->Children()->capacity(), 100u);
  EXPECT_EQ(root->GetElement(0)->OwnersCount(), 1);
  EXPECT_TRUE(t.detached.empty());
  FreeLoadedTree(t);
}

TEST_F(GmxReaderTest, DamagedFilesStopWithTheFileAndTheOffset) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"bad_value_tag.gmx", "Soubor x.gmx je poškozen (bajt 215): Invalid property value"},
      {"bad_class_index.gmx", "Soubor x.gmx je poškozen (bajt 208): neplatný index třídy 1"},
      {"bad_property_index.gmx",
       "Soubor x.gmx je poškozen (bajt 213): neplatný index vlastnosti 40 třídy TOwnerEntity"},
      {"truncated_record.gmx", "Soubor x.gmx je poškozen (bajt 216): Stream read error"},
  };
  for (const auto& c : cases) {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(std::string(LHP_SOURCE_DIR) + "/tests/data/gmx/corrupt/" + c.file, bytes));
    try {
      LoadedTree t = load(bytes);
      // Frees a tree that loaded against expectation, so that the failed check does not show up as
      // a leak too.
      FreeLoadedTree(t);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.file;
    }
  }
}

TEST_F(GmxReaderTest, ADamagedRecordAfterGoodOnesFreesWhatWasRead) {
  // Records 0 and 1 are sound, record 2 names a class index the file never defined.
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamLeaf", 0, {{"Name", 10}});
  b.w.WriteRaw(Unhex("02 00 02 00 01 00 02 00"));
  b.ClassDef("TOwnerEntity", 1, {{"Name", 10}});
  b.w.WriteRaw(Unhex("02 01 02 01 01 00 02 01 01 02 00 00"));
  // Class index 5, where the file defines only 0 and 1. By now record 1 owns record 0, so freeing
  // the flat list must go by owners, or record 0 would be freed twice.
  b.w.WriteRaw(Unhex("02 05 02 02 01 00 02 00"));
  b.w.WriteListEnd();
  EXPECT_THROW(load(b.w.bytes()), EReadError);  // the sanitizers see any leak
}

TEST_F(GmxReaderTest, NestedListsDeeperThanTheLimitAreRejected) {
  GmxBuilder b;
  b.Header();
  b.w.WriteListBegin();
  b.ClassDef("TStreamRow", 0, {{"Ref", 7}});
  // Each round opens a record, its property list and, with the value FE (-2), a nested list, and
  // closes none of them. The depth so reaches 300, where the writer allows itself 200.
  for (int i = 0; i < 300; ++i) b.w.WriteRaw(Unhex("02 00 02 00 01 02 00 02 FE 01"));
  EXPECT_THROW(load(b.w.bytes()), EReadError);
}

TEST_F(GmxReaderTest, ProgressFollowsTheReadPosition) {
  TOwnerEntity root;
  // A leaf takes at least 8 bytes: class index, number, an empty property list and the child flag.
  // 300 of them make 2400 bytes or more, enough for several steps of 200.
  for (int i = 0; i < 300; ++i) root.SetNextElement(new TStreamLeaf);
  GmxWriteOptions wo;
  std::string bytes = WriteModelFile(root, wo);
  ProgressLog log;
  GmxReadOptions o;
  o.fileName = "x.gmx";
  o.progress = &log;
  LoadedTree t = ReadModelFile(bytes, o);
  EXPECT_EQ(log.begins, std::vector<std::string>{"Načítání modelu ze souboru x.gmx"});
  EXPECT_EQ(log.max, static_cast<std::int64_t>(bytes.size()));
  ASSERT_FALSE(log.updates.empty());
  // Updates carry byte positions, not element counts, and come only at multiples of 200.
  for (auto pos : log.updates) EXPECT_EQ(pos % 200, 0);
  EXPECT_EQ(log.texts[0], std::to_string(log.updates[0]) + " bytů z celkových " + std::to_string(bytes.size()));
  EXPECT_EQ(log.ends, 1);
  FreeLoadedTree(t);
}

}  // namespace
}  // namespace lhp::streamtest
