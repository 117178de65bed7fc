// Tests of points and boxes.
#include "framework/geometry/coordinates.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/class_registry.h"
#include "framework/streams/component_stream.h"

namespace lhp {
namespace {

TEST(Coordinates, NewRectangleIsEmpty) {
  TRectangle r;
  EXPECT_EQ(r.MinX(), 1E30);
  EXPECT_EQ(r.MaxX(), -1E30);
  EXPECT_EQ(r.Width(), -2E30);
  EXPECT_FALSE(r.IsValid());
  r.ExtendByPoint(3, 4);
  EXPECT_TRUE(r.IsValid());
  EXPECT_EQ(r.MinX(), 3);
  EXPECT_EQ(r.MaxX(), 3);
  EXPECT_EQ(r.MinY(), 4);
  EXPECT_EQ(r.MaxY(), 4);
}

TEST(Coordinates, ValidityAndExtension) {
  TRectangle r;
  r.ExtendByPoint(0, 0);
  r.ExtendByPoint(1E30, 1);
  EXPECT_FALSE(r.IsValid());  // 1E30 exactly is not below the limit

  TRectangle a;
  a.ExtendByPoint(0, 0);
  a.ExtendByPoint(2, 2);
  TRectangle empty;
  a.ExtendByRectangle(empty);
  EXPECT_EQ(a.GetBounds().maxX, 2);
  EXPECT_EQ(a.GetBounds().minX, 0);
  TRectangle b;
  b.ExtendByPoint(-1, 1);
  b.ExtendByPoint(5, 3);
  a.ExtendByRectangle(b);
  Bounds u = a.GetBounds();
  EXPECT_EQ(u.minX, -1);
  EXPECT_EQ(u.minY, 0);
  EXPECT_EQ(u.maxX, 5);
  EXPECT_EQ(u.maxY, 3);
  a.Offset(1, -1);
  EXPECT_EQ(a.MinX(), 0);
  EXPECT_EQ(a.MaxY(), 2);
  double cx = 0, cy = 0;
  a.GetCenter(cx, cy);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 0.5);
  a.SetWidth(10);
  EXPECT_EQ(a.MaxX(), 10);
}

TEST(Coordinates, MarginBounds) {
  TRectangle r;
  r.ExtendByPoint(0, 0);
  r.ExtendByPoint(1, 1);
  Bounds m;
  r.GetMarginBounds(m);
  EXPECT_EQ(m.minX, -10);
  EXPECT_EQ(m.minY, -10);
  EXPECT_EQ(m.maxX, 11);
  EXPECT_EQ(m.maxY, 11);
}

TEST(Coordinates, PointsAndClones) {
  TCoordinate abstract;
  EXPECT_EQ(abstract.X(), -1);
  EXPECT_EQ(abstract.Y(), -1);
  EXPECT_EQ(abstract.Z(), -1);
  T2DCoordinate p(1, 2);
  p.SetZ(9);
  EXPECT_EQ(p.Z(), -1);
  p.CS = 7;
  std::unique_ptr<TCoordinate> clone(p.Clone());
  EXPECT_EQ(clone->ClassName(), "T2DCoordinate");
  EXPECT_EQ(clone->X(), 1);
  EXPECT_EQ(clone->CS, 7);
  std::unique_ptr<TElement> env(p.CreateEnvelope());
  auto* e = As<TCoordinate>(env.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Y(), 2);
  EXPECT_EQ(e->CS, 0);
  Bounds b;
  p.GetBounds(b);
  EXPECT_EQ(b.minX, 1);
  EXPECT_EQ(b.maxY, 2);
}

TEST(Coordinates, ComponentStreamRoundTrip) {
  RegisterFrameworkClasses();
  TOwnerEntity root;
  auto* c = new T3DCoordinate(1.5, -2.25, 1E10);
  c->CS = 3;
  auto* r = new TRectangle();
  r->ExtendByPoint(-1, -2);
  r->ExtendByPoint(3, 4);
  root.SetNextElement(c);
  root.SetNextElement(r);
  std::string bytes = WriteComponentStream(root);
  // The coordinate's record: its element part, CS, X and Y as 16 raw bytes, Z tagged.
  double x = 1.5;
  std::string raw(reinterpret_cast<const char*>(&x), sizeof x);
  EXPECT_NE(bytes.find(raw), std::string::npos);
  LoadedTree tree = ReadComponentStream(bytes);
  auto* back = As<TEntity>(tree.root);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Count(), 2);
  auto* c2 = As<T3DCoordinate>(back->GetElement(0));
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(c2->X(), 1.5);
  EXPECT_EQ(c2->Y(), -2.25);
  EXPECT_EQ(c2->Z(), 1E10);
  EXPECT_EQ(c2->CS, 3);
  auto* r2 = As<TRectangle>(back->GetElement(1));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->MinX(), -1);
  EXPECT_EQ(r2->MinY(), -2);
  EXPECT_EQ(r2->MaxX(), 3);
  EXPECT_EQ(r2->MaxY(), 4);
  EXPECT_EQ(WriteComponentStream(*back), bytes);
  FreeLoadedTree(tree);
}

}  // namespace
}  // namespace lhp
