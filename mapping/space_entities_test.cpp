// Tests of the space entities.
#include "mapping/space_entities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/messages.h"
#include "framework/core/ui_services.h"
#include "mapping/mapping_classes.h"
#include "mapping/plane_geometry.h"
#include "mapping/registers.h"

namespace lhp {
namespace {

using Points = std::vector<WorldPoint>;

// Exercises the space entities on small shapes with areas, distances and bit patterns that can be
// worked out by hand. The template helper makes an entity of the requested class and adds one new
// T2DCoordinate per point, extending the entity as it goes; the caller owns the result. The
// fixture registers the mapping classes before each test. Objects handed to an entity are
// allocated with new because the entity takes them over, while many of the entities themselves
// live on the stack.
template <class T>
T* withCoords(const Points& pts) {
  auto* e = new T();
  for (const auto& p : pts) e->AddAndExtend(new T2DCoordinate(p.x, p.y));
  return e;
}

class SpaceEntityTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registration has to bear being repeated within one process.
  void SetUp() override { RegisterMappingClasses(); }
};

TEST_F(SpaceEntityTest, SignedAreaAndLength) {
  struct Case {
    Points pts;
    double area;
  } cases[] = {
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},   // clockwise with Y up
      {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}, -1},
      {{}, 0},
  };
  // In the first ring only the top edge counts, (1 - 0) * (1 + 1) / 2 = 1; the second walks the
  // same corners the other way, and the empty list has no first coordinate.
  for (const auto& c : cases) {
    std::unique_ptr<TPolyElement> p(withCoords<TPolyElement>(c.pts));
    EXPECT_DOUBLE_EQ(p->Area1(), c.area);
  }
  std::unique_ptr<TPolyLineElement> line(withCoords<TPolyLineElement>({{0, 0}, {3, 4}, {3, 0}}));
  // 5 for the 3-4-5 segment plus 4 down to (3, 0); closing the ring would add 3 more.
  EXPECT_DOUBLE_EQ(line->Length(), 9);  // the ring is not closed
  EXPECT_EQ(line->CoordsCount(), 3);
}

TEST_F(SpaceEntityTest, AreaWithHole) {
  std::unique_ptr<TAreaElement> area(withCoords<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  auto* hole = withCoords<TAreaElement>({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  // This ring runs counterclockwise: the bottom edge gives 2 * 4 / 2 = 4 and the top edge -2 * 8 /
  // 2 = -8.
  EXPECT_DOUBLE_EQ(hole->WholeArea(), -4);
  area->AddHole(hole);
  EXPECT_TRUE(hole->IsHole);
  EXPECT_EQ(hole->HoleOwnerArea(), area.get());
  EXPECT_EQ(area->Holes()->OwnerArea(), area.get());
  // 100 less the magnitude of -4; adding the signed value would give the same here, but not for a
  // clockwise hole.
  EXPECT_DOUBLE_EQ(area->Area1(), 96);
  EXPECT_DOUBLE_EQ(area->WholeArea(), 100);
  EXPECT_DOUBLE_EQ(area->SavedArea(), 100);
  EXPECT_TRUE(area->IsInside(5, 5));
  EXPECT_FALSE(area->IsInside(3, 3));
  EXPECT_TRUE(area->ContainsPoint(3, 3));  // holes are not considered there
  EXPECT_EQ(area->FindHoleAt(3, 3), hole);
}

TEST_F(SpaceEntityTest, BrokenCoordinateListReportsAndAnswersNaN) {
  ScopedRecordingUi ui;
  std::unique_ptr<TAreaElement> area(withCoords<TAreaElement>({{0, 0}, {0, 10}}));
  // The foreign child sits at index 2, between coordinates. The ring calculation stops there,
  // while Length goes straight from (0, 10) to (10, 0), which is the square root of 200.
  area->SetNextElement(new TNameElement());
  area->SetNextElement(new T2DCoordinate(10, 0));
  EXPECT_TRUE(std::isnan(area->Area1()));
  // One Area1 call computes the ring once, so exactly one message is recorded.
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "GetCalculatedArea Error");
  // The length passes over what is not a coordinate.
  EXPECT_DOUBLE_EQ(area->Length(), 10 + std::sqrt(200.0));
}

TEST_F(SpaceEntityTest, HitTestsWithTolerance) {
  std::unique_ptr<TPolyLineElement> line(withCoords<TPolyLineElement>({{0, 0}, {10, 0}}));
  std::unique_ptr<TPolyLineElement> single(withCoords<TPolyLineElement>({{0, 0}}));
  std::unique_ptr<TAreaElement> area(withCoords<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  std::unique_ptr<TPointElement> point(withCoords<TPointElement>({{5, 5}}));
  // The cases hold base pointers, so each call goes through the virtual IsNear to the rule of its
  // own class: segments for lines, the extent and ring for areas, the reference point for points.
  struct Case {
    const TSpaceEntity* e;
    double x, y, tolerance;
    bool near;
    const char* what;
  } cases[] = {
      {line.get(), 5, 1, 1.5, true, "1 from the middle, tolerance 1.5"},
      {line.get(), 5, 1, 1, false, "1 from the middle, tolerance 1"},
      {line.get(), 10.5, 0, 1, false, "0.5 beyond the end"},
      {single.get(), 0, 0, 10, false, "a single coordinate"},
      {area.get(), 5, 5, 1, true, "inside, far from the extent's edge"},
      {area.get(), 9.5, 5, 1, false, "inside, within the tolerance of the extent's edge"},
      {point.get(), 5.5, 5, 1, true, "a point within the tolerance"},
      {point.get(), 5.5, 5, -0.4, false, "the tolerance taken as its magnitude"},
  };
  for (const auto& c : cases) {
    T2DCoordinate at(c.x, c.y);
    // The boundary cases rest on strict comparison: distance 1 at tolerance 1 is not near. For the
    // point, 0.5 is below 1 but not below 0.4, the magnitude of -0.4.
    EXPECT_EQ(c.e->IsNear(&at, c.tolerance), c.near) << c.what;
  }
  EXPECT_FALSE(line->IsNear(nullptr, 10));
}

TEST_F(SpaceEntityTest, PropertiesObjectAndDoneFlag) {
  TPointElement p;
  EXPECT_EQ(p.SpaceID(), -1);
  // Has no effect, as there is no properties object to take the value.
  p.SetSpaceID(5);
  EXPECT_EQ(p.SpaceID(), -1);
  EXPECT_EQ(p.Group(), -1);
  EXPECT_FALSE(p.HasProperty("COLOR"));
  p.WritePropertyAsText("COLOR", "red");  // dropped: no properties object
  EXPECT_EQ(p.Properties(), nullptr);

  TPointString s;
  // Unlike the plain point above, a string entity creates its TDynamicProperties on the first
  // unpublished name.
  s.WritePropertyAsText("COLOR", "red");
  ASSERT_NE(As<TDynamicProperties>(s.Properties()), nullptr);
  EXPECT_EQ(s.ReadPropertyAsText("COLOR"), "red");
  // The name is found although its case differs from the one written.
  EXPECT_TRUE(s.HasProperty("color"));
  s.SetSpaceID(12);
  EXPECT_EQ(s.SpaceID(), 12);

  // The done flag is the element's ID: renumbering an element changes it.
  EXPECT_FALSE(p.IsDone());
  p.SetIsDone(true);
  EXPECT_EQ(p.ID(), 0);
  p.SetID(17);
  EXPECT_TRUE(p.IsDone());
  p.SetIsDone(false);
  EXPECT_EQ(p.ID(), -1);
}

TEST_F(SpaceEntityTest, ReplacingPropertiesFreesTheOldObjectOnly) {
  TPointElement p;
  auto* first = new TDynamicProperties();
  // The weak reference reads null once the object is deleted, which lets the test see the moment
  // of freeing.
  WeakRef<TElement> firstRef = first;
  p.SetProperties(first);
  p.SetProperties(first);  // the same object stays
  EXPECT_NE(firstRef.get(), nullptr);
  auto* props = new TSpaceEntityProps();
  p.SetProperties(props);
  EXPECT_EQ(firstRef.get(), nullptr);
  EXPECT_EQ(props->SpaceEntity(), &p);
  // A properties object freed elsewhere is forgotten, not freed twice.
  auto* other = new TDynamicProperties();
  p.SetProperties(other);
  // The link in p must read null after this, or the destructor of p would release the object a
  // second time.
  delete other;
  EXPECT_EQ(p.Properties(), nullptr);
}

TEST_F(SpaceEntityTest, DirectedLinesAndTheirHexText) {
  TPolyLineAreaElement a;
  auto* l1 = withCoords<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}});
  auto* l2 = withCoords<TPolyLineElement>({{0, 0}, {10, 0}, {10, 10}});
  a.AddLine(l1, true);
  a.AddLine(l2, false);
  // Bit 0 is set for l1 and bit 1 is clear for l2, so the single byte is 1.
  EXPECT_EQ(a.LinesOriginesHex(), "01");
  EXPECT_EQ(a.CoordsCount(), 4);
  // (0,0) (0,10) (10,10) then l2 backward: (10,10) (10,0)
  EXPECT_EQ(a.GetCoordinate(2)->X(), 10);
  EXPECT_EQ(a.GetCoordinate(3)->Y(), 0);
  EXPECT_EQ(a.GetCoordinate(4), nullptr);
  EXPECT_DOUBLE_EQ(a.Area1(), 100);
  EXPECT_TRUE(a.ContainsPoint(5, 5));
  std::unique_ptr<TAreaElement> built(a.BuildArea());
  EXPECT_EQ(built->CoordsCount(), 5);  // 3, then 2 more: (10,0) and (0,0)
  EXPECT_DOUBLE_EQ(built->WholeArea(), 100);

  auto* l0 = withCoords<TPolyLineElement>({{-1, -1}, {0, 0}});
  a.InsertLine(0, l0, true);
  // The new line sets bit 0, the bit of l1 moves to position 1 and the 0 of l2 to position 2:
  // binary 011, which is 3.
  EXPECT_EQ(a.LinesOriginesHex(), "03");
  // Shifts the bits back down and leaves l0 itself alive, so the test deletes it below.
  a.SetElementToRemove(l0);
  EXPECT_EQ(a.LinesOriginesHex(), "01");
  delete l0;

  // Byte 05 sets bits 0 and 2, and byte 80 sets the top bit of the second byte, 8 + 7 = 15.
  // Position 40 lies past both bytes and reads as false.
  a.SetLinesOriginesHex("0580");
  EXPECT_EQ(a.LinesOriginesHex(), "0580");
  EXPECT_TRUE(a.Direction(0));
  EXPECT_TRUE(a.Direction(2));
  EXPECT_TRUE(a.Direction(15));
  EXPECT_FALSE(a.Direction(40));
  a.SetLinesOriginesHex("ABC");  // an odd last character is ignored
  EXPECT_EQ(a.LinesOriginesHex(), "AB");
}

TEST_F(SpaceEntityTest, Message57AddsDataOrSplitsALine) {
  TPointString s;
  auto* pt = new TPointElement();
  TGremoMessage* m = new TGremoMessage(kAddDataMessage, nullptr, &s, pt);
  bool handled = false;
  s.HandleMessage(m, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(s.GetElement(0), pt);
  delete m;

  TPolyLineAreaElement a;
  auto* fwd = withCoords<TPolyLineElement>({{0, 0}, {1, 0}});
  auto* back = withCoords<TPolyLineElement>({{1, 0}, {1, 1}});
  a.AddLine(fwd, true);
  a.AddLine(back, false);
  auto* split1 = withCoords<TPolyLineElement>({{0, 0}, {0.5, 0}});
  auto* split2 = withCoords<TPolyLineElement>({{1, 0}, {1, 0.5}});
  // The first insertion moves back from index 1 to 2, so the second one, made after a backward
  // sender, lands at index 3.
  for (auto [sender, data] : {std::pair{fwd, split1}, {back, split2}}) {
    m = new TGremoMessage(kAddDataMessage, sender, &a, data);
    handled = false;
    a.HandleMessage(m, handled);
    EXPECT_TRUE(handled);
    delete m;
  }
  // The forward sender gets the new line before it, the backward one after it.
  EXPECT_EQ(a.IndexOf(split1), 0);
  EXPECT_EQ(a.IndexOf(fwd), 1);
  EXPECT_EQ(a.IndexOf(back), 2);
  EXPECT_EQ(a.IndexOf(split2), 3);
  EXPECT_TRUE(a.Direction(0));
  EXPECT_FALSE(a.Direction(3));
}

TEST_F(SpaceEntityTest, CellCounts) {
  TSpaceLineBegEndCell leaf;
  TPointElement a, b;
  // Element a is both a beginning and an end and is counted twice, giving 2 + 1 = 3. The lists do
  // not own their elements, so stack objects will do.
  leaf.Begins = {&a, &b};
  leaf.Ends = {&a};
  EXPECT_EQ(leaf.ReadPropertyAsInteger("Count"), 3);
  EXPECT_EQ(leaf.Count(), 0);  // its children: none
  TSpaceLineBegEndCell inner;
  inner.Last = false;
  // Owned by inner and freed by its destructor; the other three sub-cells stay null and are
  // skipped in the sum.
  inner.SubCells[1] = new TSpaceLineBegEndCell();
  inner.SubCells[1]->Ends = {&b, &a};
  EXPECT_EQ(inner.CellCount(), 2);
}

TEST_F(SpaceEntityTest, ClassesRegisteredInOrder) {
  const char* names[] = {"TSpaceEntity",         "TPointElement",        "TPointString",    "TTextElement",
                         "TTextString",          "TPolyElement",         "TPolyLineElement", "TPolyLineString",
                         "TAreaElement",         "TAreaString",          "TPolyLineAreaElement",
                         "TSpaceLineBegEndCell", "THolesEntity"};
  std::int32_t last = -1;
  for (const char* n : names) {
    TGremoClass* c = ClassRegistry().FindClass(n);
    ASSERT_NE(c, nullptr) << n;
    // IDs must rise strictly in the listed order, which catches a class that is moved in the
    // registration.
    EXPECT_GT(c->ClassID(), last) << n;
    last = c->ClassID();
  }
  // TSpaceRect serves only as a base class here and is not registered, so it cannot be found by
  // name.
  EXPECT_EQ(FindElementClass("TSpaceRect"), nullptr);
}

TEST_F(SpaceEntityTest, AssignClonesRegisteredPropertiesOnly) {
  TPointElement src;
  auto* props = new TSpaceEntityProps();
  props->IsDone = true;
  src.SetProperties(props);
  src.Angle = 1.5;
  TPointElement dst;
  dst.Assign(&src);
  auto* copy = As<TSpaceEntityProps>(dst.Properties());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, props);
  EXPECT_TRUE(copy->IsDone);
  // The clone is linked to the entity that received it, not to the source's owner.
  EXPECT_EQ(copy->SpaceEntity(), &dst);
  EXPECT_EQ(dst.Angle, 0);
  EXPECT_EQ(src.CreateEnvelope(), &src);
}

}  // namespace
}  // namespace lhp
