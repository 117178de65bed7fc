// A model file of every property kind, shared children, duplicate and cyclic
// child entries, and nested references, compared byte for byte with a file
// written by an earlier version of the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"
#include "framework/streams/stream_fixtures_test.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/stream_saver.h"

namespace lhp::streamtest {

enum class TGoldenKind : std::uint8_t { gkNone, gkSmrk, gkBuk, gkDub };

}  // namespace lhp::streamtest

LHP_ENUM(lhp::streamtest::TGoldenKind, "gkNone", "gkSmrk", "gkBuk", "gkDub")

namespace lhp::streamtest {

// One published property of every kind the writer knows, in the widths the
// integer tags distinguish, and kinds that are only listed.
class TGoldenRow : public TOwnerEntity {
  LHP_CLASS(TGoldenRow, TOwnerEntity)
 public:
  TElement* GetRef() const { return ref_.get(); }
  void SetRef(TElement* e) { ref_ = e; }
  TElement* GetOther() const { return other_.get(); }
  void SetOther(TElement* e) { other_ = e; }

  std::int32_t Small = 0;
  std::int32_t Medium = 0;
  std::int32_t Large = 0;
  std::uint32_t Unsigned = 0;
  std::int16_t Short = 0;
  char Letter = '\0';
  TGoldenKind Kind = TGoldenKind::gkNone;
  bool Flag = false;
  Set<TGoldenKind> Kinds;
  double Value = 0;
  float Single = 0;
  TDateTime When;
  ShortStr Code;
  std::string Text;
  std::int64_t Big = 0;
  MethodRef OnChange;

 private:
  WeakRef<TElement> ref_;
  WeakRef<TElement> other_;
};

// Starts with values that are not zero, so that zeros must be written.
class TGoldenDefaults : public TNameElement {
  LHP_CLASS(TGoldenDefaults, TNameElement)
 public:
  TElement* GetRef() const { return ref_.get(); }
  void SetRef(TElement* e) { ref_ = e; }

  std::int32_t Number = 7;
  std::string Text = "výchozí";
  double Value = -2.5;
  TGoldenKind Kind = TGoldenKind::gkBuk;

 private:
  WeakRef<TElement> ref_;
};

}  // namespace lhp::streamtest

namespace lhp::streamtest {

LHP_DEFINE_CLASS(TGoldenRow, [](ClassBuilder<TGoldenRow>& b) {
  using C = TGoldenRow;
  b.field("Small", &C::Small);
  b.field("Medium", &C::Medium);
  b.field("Large", &C::Large);
  b.field("Unsigned", &C::Unsigned);
  b.field("Short", &C::Short);
  b.field("Letter", &C::Letter);
  b.field("Kind", &C::Kind);
  b.field("Flag", &C::Flag);
  b.field("Kinds", &C::Kinds);
  b.field("Value", &C::Value);
  b.field("Single", &C::Single);
  b.field("When", &C::When);
  b.field("Code", &C::Code);
  b.field("Text", &C::Text);
  b.field("Big", &C::Big);
  b.field("OnChange", &C::OnChange);
  b.prop("Ref", &C::GetRef, &C::SetRef);
  b.prop("Other", &C::GetOther, &C::SetOther);
})

LHP_DEFINE_CLASS(TGoldenDefaults, [](ClassBuilder<TGoldenDefaults>& b) {
  using C = TGoldenDefaults;
  b.field("Number", &C::Number);
  b.field("Text", &C::Text);
  b.field("Value", &C::Value);
  b.field("Kind", &C::Kind);
  b.prop("Ref", &C::GetRef, &C::SetRef);
})

namespace {

void registerGolden() {
  RegisterStreamFixtures();
  static bool done = [] {
    RegisterElementClass(TQuickEntity::staticClass());
    RegisterElementClass(TGoldenRow::staticClass());
    RegisterElementClass(TGoldenDefaults::staticClass());
    return true;
  }();
  (void)done;
}

std::string goldenPath() { return std::string(LHP_SOURCE_DIR) + "/tests/data/gmx/all_kinds.gmx"; }

// The tree of the golden file, and the elements outside it that its
// properties refer to. The destructor frees all of it.
struct GoldenTree {
  TOwnerEntity* root = new TOwnerEntity;
  TQuickEntity* quick = new TQuickEntity;
  TOwnerEntity* outside = new TOwnerEntity;     // referred to, held by nobody: nested
  TStreamLeaf* outsideLeaf = new TStreamLeaf;   // a child of outside, also referred to
  TGoldenDefaults* alone = new TGoldenDefaults; // referred to only from inside a nested list

  GoldenTree() {
    root->SetName("Porost 12a");
    auto* groupA = new TOwnerEntity;
    groupA->SetName("A");
    auto* groupB = new TNameEntity;
    groupB->SetName("B");
    root->SetNextElement(groupA);
    root->SetNextElement(groupB);

    auto* shared = new TStreamLeaf;
    shared->SetName("sdílený");
    shared->Number = -129;
    groupA->SetNextElement(shared);
    groupB->SetNextElement(shared);
    groupB->SetNextElement(shared);  // listed twice in one entity

    auto* zeros = new TGoldenRow;  // everything at its zero: only the char is written
    groupA->SetNextElement(zeros);

    auto* full = new TGoldenRow;
    full->SetName("Smrk ztepilý");
    full->Small = -128;
    full->Medium = 32767;
    full->Large = -2147483647 - 1;
    full->Unsigned = 0xFFFFFFF0u;
    full->Short = -300;
    full->Letter = 'Z';
    full->Kind = TGoldenKind::gkDub;
    full->Flag = true;
    full->Kinds = Set<TGoldenKind>().include(TGoldenKind::gkSmrk).include(TGoldenKind::gkDub);
    full->Value = 1.0 / 3.0;
    full->Single = -0.1f;
    full->When = TDateTime{45000.75};
    full->Code = ShortStr{"KÓD"};
    full->Text = std::string(300, 'x') + "ěščřžýáíé";  // past 255 bytes: the long string tag
    full->Big = 1;
    full->SetRef(shared);    // written before: its number
    full->SetOther(outside); // outside the tree: a nested list
    groupA->SetNextElement(full);

    auto* odd = new TGoldenRow;
    odd->Value = std::numeric_limits<double>::denorm_min();
    odd->Single = std::numeric_limits<float>::infinity();
    odd->When = TDateTime{std::nan("")};
    odd->Text = std::string(255, 'y');  // the longest short string
    odd->SetRef(outside);   // nested before: its number now
    odd->SetOther(groupB);  // in the tree and written later: nil with a warning
    groupB->SetNextElement(odd);

    auto* defaults = new TGoldenDefaults;  // constructor values kept: nothing written
    groupB->SetNextElement(defaults);
    auto* cleared = new TGoldenDefaults;
    cleared->SetName("vynulovaný");
    cleared->Number = 0;
    cleared->Text.clear();
    cleared->Value = 0;
    cleared->Kind = TGoldenKind::gkNone;
    cleared->SetRef(outsideLeaf);  // already written inside the nested list
    groupB->SetNextElement(cleared);

    outside->SetName("Mimo strom");
    outsideLeaf->SetName("list mimo");
    outsideLeaf->Number = 40000;
    outside->SetNextElement(outsideLeaf);
    auto* inner = new TGoldenRow;  // a nested list inside a nested list
    inner->SetRef(alone);
    inner->SetOther(root);  // the root is being walked: nil with a warning
    outside->SetNextElement(inner);

    // A quick entity records nothing: it may list the root above it, which
    // is dropped from its children with a warning.
    quick->SetNextElement(shared);
    quick->SetNextElement(root);
    root->SetNextElement(quick);
  }

  ~GoldenTree() {
    quick->Clear();  // its children belong to the tree
    delete root;
    delete outside;
    delete alone;
  }
};

class GmxGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override { registerGolden(); }
  ScopedRecordingUi ui_;
};

std::string readFile(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

TEST_F(GmxGoldenTest, EveryKindWritesTheBytesOfTheGoldenFile) {
  GoldenTree tree;
  WarningList warnings;
  GmxWriteOptions o;
  o.warnings = &warnings;
  std::string bytes = WriteModelFile(*tree.root, o);
  EXPECT_EQ(Hex(bytes), Hex(readFile(goldenPath())));
  EXPECT_EQ(warnings.texts(),
            (std::vector<std::string>{
                "TGoldenRow property \"Other\" refers to Porost 12a saved later: saved as nil",
                "TGoldenRow property \"Other\" refers to B saved later: saved as nil",
                "Porost 12a: -1\r"}));
}

TEST_F(GmxGoldenTest, TheGoldenFileLoadsBackEveryValue) {
  GmxReadOptions ro;
  LoadedTree t = ReadModelFile(readFile(goldenPath()), ro);
  auto* root = As<TEntity>(t.root);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->Count(), 3);
  auto* groupA = As<TEntity>(root->GetElement(0));
  auto* groupB = As<TEntity>(root->GetElement(1));
  ASSERT_TRUE(groupA && groupB);
  ASSERT_EQ(groupA->Count(), 3);
  ASSERT_EQ(groupB->Count(), 5);
  TElement* shared = groupA->GetElement(0);
  EXPECT_EQ(groupB->GetElement(0), shared);
  EXPECT_EQ(groupB->GetElement(1), shared);
  auto* full = As<TGoldenRow>(groupA->GetElement(2));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Name(), "Smrk ztepilý");
  EXPECT_EQ(full->Small, -128);
  EXPECT_EQ(full->Medium, 32767);
  EXPECT_EQ(full->Large, -2147483647 - 1);
  EXPECT_EQ(full->Unsigned, 0xFFFFFFF0u);
  EXPECT_EQ(full->Short, -300);
  EXPECT_EQ(full->Letter, 'Z');
  EXPECT_EQ(full->Kind, TGoldenKind::gkDub);
  EXPECT_TRUE(full->Flag);
  EXPECT_EQ(full->Kinds.bits, 0x0Au);
  EXPECT_EQ(full->Value, 1.0 / 3.0);
  EXPECT_EQ(full->Single, -0.1f);
  EXPECT_EQ(full->When.value, 45000.75);
  EXPECT_EQ(full->Code.text, "KÓD");
  EXPECT_EQ(full->Text, std::string(300, 'x') + "ěščřžýáíé");
  EXPECT_EQ(full->GetRef(), shared);
  auto* outside = As<TEntity>(full->GetOther());
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->Name(), "Mimo strom");
  auto* odd = As<TGoldenRow>(groupB->GetElement(2));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->GetRef(), outside);
  EXPECT_EQ(odd->GetOther(), nullptr);
  auto* cleared = As<TGoldenDefaults>(groupB->GetElement(4));
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->Number, 0);
  EXPECT_EQ(cleared->Text, "");
  EXPECT_EQ(cleared->Kind, TGoldenKind::gkNone);
  EXPECT_EQ(cleared->GetRef(), outside->GetElement(0));
  auto* quick = As<TQuickEntity>(root->GetElement(2));
  ASSERT_TRUE(quick);
  ASSERT_EQ(quick->Count(), 1);  // the root is not listed again
  EXPECT_EQ(quick->GetElement(0), shared);
  quick->Clear();  // it never recorded its children
  FreeLoadedTree(t);
}

TEST_F(GmxGoldenTest, SavingToAFileWritesTheSameBytesWhateverTheBuffer) {
  // Buffers that end inside values, at every byte, and the default one.
  for (std::size_t buffer : {std::size_t{1}, std::size_t{7}, std::size_t{300}, kGmxWriteBuffer}) {
    SCOPED_TRACE(buffer);
    GoldenTree tree;
    std::string path = ::testing::TempDir() + "golden_" + std::to_string(::getpid()) + ".gmx";
    GmxWriteOptions o;
    o.bufferSize = buffer;
    SaveModelFile(tree.root, path, o);
    EXPECT_EQ(Hex(readFile(path)), Hex(readFile(goldenPath())));
    ::unlink(path.c_str());
  }
}

}  // namespace
}  // namespace lhp::streamtest
