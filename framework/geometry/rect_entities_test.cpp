// Tests of rectangle entities.
#include "framework/geometry/rect_entities.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/class_registry.h"
#include "framework/streams/component_stream.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

void setExtent(TRectEntity& e, double minX, double minY, double maxX, double maxY) {
  e.SetMinX(minX);
  e.SetMinY(minY);
  e.SetMaxX(maxX);
  e.SetMaxY(maxY);
}

TEST(RectEntities, NewEntity) {
  TRectEntity e;
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(e.MinX(), 1E30);
  EXPECT_EQ(e.RefPosition(), 1);
  EXPECT_EQ(e.HorizAllign(), "LEFT");
  EXPECT_EQ(e.VertAllign(), "DOWN");
}

struct Step {
  const char* what;
  double extent[4];
  double relX, relY;
  const char* prop;
  const char* value;
  double expectExtent[4];
  double expectRelX, expectRelY;
};

TEST(RectEntities, ReferenceSetters) {
  const Step steps[] = {
      {"HorizAllign RIGHT moves the extent", {0, 0, 10, 20}, 0, 0, "HorizAllign", "right", {-10, 0, 0, 20}, 1, 0},
      {"AbsRefX keeps the extent", {0, 0, 10, 20}, 0, 0, "AbsRefX", "10", {0, 0, 10, 20}, 1, 0},
      {"Width keeps X", {0, 0, 10, 10}, 0.5, 0, "Width", "4", {0, 0, 4, 10}, 1.25, 0},
      {"RefPosition 9", {0, 0, 10, 10}, 0, 0, "RefPosition", "9", {-10, -10, 0, 0}, 1, 1},
      {"RefPosition 0 changes nothing", {0, 0, 10, 10}, 0.5, 0.5, "RefPosition", "0", {0, 0, 10, 10}, 0.5, 0.5},
      {"DeltaRefY on height 0", {0, 5, 10, 5}, 0, 0.5, "DeltaRefY", "3", {0, 5, 10, 5}, 0, 0},
      {"DeltaRefX half", {0, 0, 10, 10}, 0, 0, "DeltaRefX", "5", {-5, 0, 5, 10}, 0.5, 0},
      {"VertAllign CENTER", {0, 0, 10, 10}, 0, 0, "VertAllign", "CENTER", {0, -5, 10, 5}, 0, 0.5},
      {"X moves the valid extent", {0, 0, 10, 10}, 0.5, 0, "X", "0", {-5, 0, 5, 10}, 0.5, 0},
      {"DeltaX", {0, 0, 10, 10}, 0, 0, "DeltaX", "2", {2, 0, 12, 10}, 0, 0},
      {"unknown alignment ignored", {0, 0, 10, 10}, 0, 0, "HorizAllign", "SOMEWHERE", {0, 0, 10, 10}, 0, 0},
  };
  for (const auto& s : steps) {
    TRectEntity e;
    setExtent(e, s.extent[0], s.extent[1], s.extent[2], s.extent[3]);
    e.GetRefPoint()->SetX(s.relX);
    e.GetRefPoint()->SetY(s.relY);
    double xBefore = e.X();
    ASSERT_TRUE(WritePropByName(&e, s.prop, s.value)) << s.what;
    EXPECT_DOUBLE_EQ(e.MinX(), s.expectExtent[0]) << s.what;
    EXPECT_DOUBLE_EQ(e.MinY(), s.expectExtent[1]) << s.what;
    EXPECT_DOUBLE_EQ(e.MaxX(), s.expectExtent[2]) << s.what;
    EXPECT_DOUBLE_EQ(e.MaxY(), s.expectExtent[3]) << s.what;
    EXPECT_DOUBLE_EQ(e.RelRefX(), s.expectRelX) << s.what;
    EXPECT_DOUBLE_EQ(e.RelRefY(), s.expectRelY) << s.what;
    if (std::string(s.prop) == "HorizAllign" || std::string(s.prop) == "Width") {
      EXPECT_DOUBLE_EQ(e.X(), xBefore) << s.what;
    }
  }
  TRectEntity r;
  setExtent(r, 0, 0, 10, 20);
  r.SetAbsRefX(10);
  EXPECT_EQ(r.HorizAllign(), "RIGHT");
  r.SetRefPosition(9);
  EXPECT_EQ(r.RefPosition(), 9);
}

TEST(RectEntities, XOnAnEmptyExtent) {
  TRectEntity e;
  e.SetX(5);
  EXPECT_EQ(e.MinX(), 5);
  EXPECT_EQ(e.MaxX(), 5);
  EXPECT_FALSE(e.IsValid());
}

TEST(RectEntities, EmptyExtentStaysEmptyWhenTheReferenceMoves) {
  TRectEntity e;
  e.SetRefPosition(9);
  e.SetHorizAllign("CENTER");
  EXPECT_EQ(e.MinX(), 1E30);
  EXPECT_EQ(e.MaxX(), -1E30);
  e.ExtendBy(std::make_unique<T2DCoordinate>(3, 4).get());
  EXPECT_TRUE(e.IsValid());
  EXPECT_EQ(e.MaxX(), 3);
}

TEST(RectEntities, GrowsWithChildren) {
  TRectEntity parent;
  auto* a = new TRectEntity();
  setExtent(*a, 0, 0, 2, 2);
  auto* b = new TRectEntity();  // empty: adds nothing
  auto* p = new T2DCoordinate(5, -1);
  auto* plain = new TOwnerEntity();
  parent.SetNextElement(a);
  parent.SetNextElement(b);
  parent.SetNextElement(p);
  parent.SetNextElement(plain);
  parent.SetUpdateNoReset(false);
  EXPECT_FALSE(parent.IsValid());
  parent.SetUpdateNoReset(true);
  EXPECT_TRUE(parent.IsValid());
  EXPECT_EQ(parent.MinX(), 0);
  EXPECT_EQ(parent.MinY(), -1);
  EXPECT_EQ(parent.MaxX(), 5);
  EXPECT_EQ(parent.MaxY(), 2);

  auto* late = new TRectEntity();
  setExtent(*late, -3, 0, 0, 1);
  parent.AddAndExtend(late);
  EXPECT_EQ(parent.MinX(), -3);
  EXPECT_EQ(parent.Count(), 5);
  EXPECT_TRUE(parent.ContainsWindow(-3, -1, 5, 2));
  EXPECT_TRUE(a->IsInsideWindow(0, 0, 2, 2));
  EXPECT_FALSE(a->IsInsideWindow(0.5, 0, 2, 2));
}

TEST(RectEntities, TextResetExtent) {
  TText t;
  setExtent(t, 0, 0, 10, 4);
  t.GetRefPoint()->SetY(0.5);
  t.SetNextElement(new T2DCoordinate(100, 100));
  t.RecalcExtentFromChildren();  // a text does not grow by its children
  EXPECT_EQ(t.MaxX(), 10);
  t.ResetExtent();
  EXPECT_FALSE(t.IsValid());
  EXPECT_EQ(t.RelRefY(), 0);
}

TEST(RectEntities, EnvelopesAndAssign) {
  TText t;
  setExtent(t, 1, 2, 3, 4);
  t.Text = "Šumava";
  t.FontStyle.include(TFontStyle::fsBold);
  std::unique_ptr<TElement> env(t.CreateEnvelope());
  auto* te = As<TText>(env.get());
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te->Text, "Šumava");
  EXPECT_TRUE(te->FontStyle.contains(TFontStyle::fsBold));
  EXPECT_EQ(te->MaxX(), 3);
  EXPECT_EQ(te->Height(), 2);

  TDrawRectangle d;
  d.PenStyle = TPenStyle::psDot;
  d.BrushColor = 0xFF;
  std::unique_ptr<TElement> denv(d.CreateEnvelope());
  EXPECT_EQ(As<TDrawRectangle>(denv.get())->PenStyle, TPenStyle::psDot);
  EXPECT_EQ(As<TDrawRectangle>(denv.get())->BrushColor, 0xFF);

  TRectEntity copy;
  t.Index = 4;
  copy.Assign(&t);
  EXPECT_EQ(copy.Index, 4);
  EXPECT_EQ(copy.MinY(), 2);
  EXPECT_NE(copy.GetExtent(), t.GetExtent());
}

TEST(RectEntities, SelectName) {
  TSelectedElement s;
  EXPECT_EQ(s.SelectName(), "");
  {
    TOwnerEntity target;
    target.SetName("cíl");
    s.SetSelected(&target);
    EXPECT_EQ(s.SelectName(), "cíl");
  }
  EXPECT_EQ(s.SelectName(), "");
}

TEST(RectEntities, ComponentStreamRoundTrip) {
  RegisterFrameworkClasses();
  TRectEntity root;
  root.SetName("koren");
  setExtent(root, 0, 0, 5, 5);
  auto* t = new TText();
  t->SetName("popis");
  setExtent(*t, 1, 1, 4, 3);
  t->GetRefPoint()->SetY(1);
  t->Text = "Lesní úsek";
  t->Orientation = 90;
  root.SetNextElement(t);
  std::string bytes = WriteComponentStream(root);
  LoadedTree tree = ReadComponentStream(bytes);
  auto* back = As<TRectEntity>(tree.root);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Name(), "koren");
  EXPECT_EQ(back->MaxX(), 5);
  ASSERT_EQ(back->Count(), 1);
  auto* t2 = As<TText>(back->GetElement(0));
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->Text, "Lesní úsek");
  EXPECT_EQ(t2->Orientation, 90);
  EXPECT_EQ(t2->MinY(), 1);
  EXPECT_EQ(t2->MaxY(), 3);
  FreeLoadedTree(tree);
}

}  // namespace
}  // namespace lhp
