// Tests of the component stream.
#include "framework/streams/component_stream.h"

#include <gtest/gtest.h>

#include "framework/core/class_registry.h"
#include "framework/streams/stream_fixtures_test.h"
#include "framework/core/ui_services.h"

namespace lhp::streamtest {
namespace {

// A coordinate-like class: CS, then X and Y as untagged doubles.
class TStreamPoint : public TElement {
  LHP_CLASS(TStreamPoint, TElement)
 public:
  void WriteData(ComponentWriter& w) const override {
    TElement::WriteData(w);
    w.WriteInteger(CS);
    w.WriteRawDouble(X);
    w.WriteRawDouble(Y);
  }
  void ReadData(ComponentReader& r) override {
    TElement::ReadData(r);
    CS = r.ReadInteger();
    X = r.ReadRawDouble();
    Y = r.ReadRawDouble();
  }
  std::int32_t CS = 0;
  double X = 0;
  double Y = 0;
};
LHP_DEFINE_CLASS_NOPROPS(TStreamPoint)

class ComponentStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStreamFixtures();
    static bool done = false;
    if (!done) RegisterElementClass(TStreamPoint::staticClass());
    done = true;
  }
  ScopedRecordingUi ui_;
};

TEST_F(ComponentStreamTest, RecordsArePostOrderWithChildNumbers) {
  auto* root = new TOwnerEntity;
  root->SetName("R");
  auto* leaf = new TStreamLeaf;
  leaf->SetName("L");
  auto* mid = new TNameEntity;
  mid->SetNextElement(leaf);
  root->SetNextElement(leaf);
  root->SetNextElement(mid);
  root->SetID(-5);  // whatever the IDs hold
  std::string expected = "TPF0" + Unhex("01") +
                         Unhex("06 0B") + "TStreamLeaf" + Unhex("02 00 06 01 4C") +
                         Unhex("06 0B") + "TNameEntity" + Unhex("02 01 01 02 00 00 06 00") +
                         Unhex("06 0C") + "TOwnerEntity" + Unhex("02 02 01 02 00 02 01 00 06 01 52") +
                         Unhex("00");
  std::string bytes = WriteComponentStream(*root);
  EXPECT_EQ(Hex(bytes), Hex(expected));

  LoadedTree t = ReadComponentStream(bytes);
  auto* lroot = As<TEntity>(t.root);
  ASSERT_TRUE(lroot);
  EXPECT_EQ(lroot->Name(), "R");
  ASSERT_EQ(lroot->Count(), 2);
  auto* lmid = As<TEntity>(lroot->GetElement(1));
  ASSERT_TRUE(lmid);
  EXPECT_EQ(lmid->GetElement(0), lroot->GetElement(0));
  EXPECT_EQ(lroot->GetElement(0)->Name(), "L");
  EXPECT_EQ(lroot->ID(), -1);
  FreeLoadedTree(t);
  delete root;
}

TEST_F(ComponentStreamTest, CoordinatesTravelAsUntaggedDoubles) {
  TStreamPoint p;
  p.CS = 3;
  p.X = 1.5;
  p.Y = -2.0;
  std::string bytes = WriteComponentStream(p);
  EXPECT_EQ(Hex(bytes.substr(4)),
            Hex(Unhex("01 06 0C") + "TStreamPoint" +
                Unhex("02 00 02 03 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 00 C0 00")));
  LoadedTree t = ReadComponentStream(bytes);
  auto* back = As<TStreamPoint>(t.root);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CS, 3);
  EXPECT_EQ(back->X, 1.5);
  EXPECT_EQ(back->Y, -2.0);
  FreeLoadedTree(t);
}

TEST_F(ComponentStreamTest, UnknownClassesAndDamagedRecordsEndTheLoadWithABox) {
  TOwnerEntity root;
  root.SetNextElement(new TStreamLeaf);
  std::string good = WriteComponentStream(root);
  struct Case {
    std::string bytes;
    const char* box;
  } cases[] = {
      {"TPF0" + Unhex("01 06 07") + "TNobody" + Unhex("02 00 00"), "Neregistrovaný element: TNobody"},
      // The owner entity names child 4: there is one record before it.
      {"TPF0" + Unhex("01 06 0B") + "TStreamLeaf" + Unhex("02 00 06 00 06 0C") + "TOwnerEntity" +
           Unhex("02 01 01 02 04 00 06 00 00"),
       "Chyba při čtení elementu: TOwnerEntity"},
      {good.substr(0, good.size() - 4), "Chyba při čtení elementu: TOwnerEntity"},
      {good.substr(0, good.size() - 1), "Chyba při čtení elementu: "},
  };
  for (const auto& c : cases) {
    ui_.ui.messages.clear();
    LoadedTree t = ReadComponentStream(c.bytes);
    EXPECT_EQ(t.root, nullptr) << c.box;
    EXPECT_EQ(ui_.ui.messages, std::vector<std::string>{c.box});
    FreeLoadedTree(t);
  }
  EXPECT_THROW(ReadComponentStream("TPF1" + Unhex("01 00")), EReadError);
}

}  // namespace
}  // namespace lhp::streamtest
