// Tests of the grouper.
#include "framework/conditions/grouper.h"

#include <gtest/gtest.h>

#include "framework/core/class_registry.h"
#include "framework/geometry/rect_entities.h"

namespace lhp {
namespace {

// Checks the grouper by filing small elements into an output tree and comparing group names,
// classes and counts. The elements expose Kod and Druh as named properties, which the property
// lists read to form keys; the file helper gives each new element to the grouper and runs it once.
// Heap elements pass to the tree they are filed in, while those on the stack must stay out of it
// or be removed before it is destroyed.
class TKodElement : public TOwnerElement {
  LHP_CLASS(TKodElement, TOwnerElement)
 public:
  TKodElement(std::string kod = "", std::string druh = "") : Kod(std::move(kod)), Druh(std::move(druh)) {}
  std::string Kod;
  std::string Druh;
};
LHP_DEFINE_CLASS(TKodElement, [](auto& b) {
  b.field("Kod", &TKodElement::Kod);
  b.field("Druh", &TKodElement::Druh);
})

class Grouper : public ::testing::Test {
 protected:
  // Class names given as text, such as TRectEntity in SetOwnerClass, are looked up among the
  // registered classes.
  void SetUp() override { RegisterFrameworkClasses(); }
  static TPropertyList* level(const char* prop) {
    auto* l = new TPropertyList();
    l->SetNextName(prop);
    return l;
  }
  void file(TGroupper& g, std::initializer_list<const char*> kods) {
    for (const char* k : kods) {
      g.SetInput(new TKodElement(k, "d"));
      g.Execute();
    }
  }
};

TEST_F(Grouper, OneLevelGroupsByKey) {
  TOwnerEntity out;
  TGroupper g;
  g.SetCriterion(level("Kod"));
  g.SetOutput(&out);
  // Four inputs give three groups: A and a share the first, B gets its own, and the empty key goes
  // to ___.
  file(g, {"A", "a", "B", ""});
  ASSERT_EQ(out.Count(), 3);
  EXPECT_EQ(out.GetElement(0)->Name(), "A");
  EXPECT_EQ(As<TEntity>(out.GetElement(0))->Count(), 2);  // the name lookup ignores case
  EXPECT_EQ(out.GetElement(1)->Name(), "B");
  EXPECT_EQ(out.GetElement(2)->Name(), "___");
  EXPECT_EQ(out.GetElement(0)->ClassName(), "TNameEntity");
  EXPECT_EQ(g.OwnerClass(), "TNameEntity");
}

TEST_F(Grouper, TwoLevelsAndDoItEmpty) {
  TOwnerEntity out;
  TGroupper g;
  auto* criterion = new TOwnerEntity();
  criterion->SetNextElement(level("Kod"));
  criterion->SetNextElement(level("Druh"));
  g.SetCriterion(criterion);
  g.SetOutput(&out);
  // The name lookup is per parent, so A and B each get a separate group d below them.
  file(g, {"A", "B"});
  ASSERT_EQ(out.Count(), 2);
  auto* a = As<TEntity>(out.GetElement(0));
  ASSERT_EQ(a->Count(), 1);
  EXPECT_EQ(a->GetElement(0)->Name(), "d");
  EXPECT_EQ(As<TEntity>(a->GetElement(0))->Count(), 1);

  TOwnerEntity empty;
  TGroupper e;
  e.SetCriterion(level("Kod"));
  e.SetOutput(&empty);
  e.DoItEmpty = true;
  // Lives on the stack, which works because DoItEmpty creates group X but does not add the element
  // to it.
  TKodElement x("X");
  e.SetInput(&x);
  e.Execute();
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_TRUE(As<TEntity>(empty.GetElement(0))->IsEmpty());
}

TEST_F(Grouper, SocketsOwnerClassesAndAssignments) {
  {
    TOwnerEntity out;
    TGroupper g;
    auto* l = new TPropsAndClass();
    l->SetNextName("Kod");
    l->SocketName = "S";
    l->SocketClassName = "TOwnerEntity";
    g.SetCriterion(l);
    g.SetOutput(&out);
    file(g, {"A", "A", "B"});
    ASSERT_EQ(out.Count(), 2);
    auto* group = As<TEntity>(out.GetElement(0));
    ASSERT_EQ(group->Count(), 1);
    EXPECT_EQ(group->GetElement(0)->Name(), "S");
    EXPECT_EQ(As<TEntity>(group->GetElement(0))->Count(), 2);
  }
  {
    TOwnerEntity out;
    TGroupper g;
    auto* l = new TPropsAndClass();
    l->SetNextName("Kod");
    // No class of this name is found, so the group falls back to TOwnerEntity.
    l->OwnerClassName = "TNic";
    g.SetCriterion(l);
    g.SetOutput(&out);
    file(g, {"A"});
    EXPECT_EQ(out.GetElement(0)->ClassName(), "TOwnerEntity");
  }
  {
    TOwnerEntity out;
    TGroupper g;
    g.SetCriterion(level("Kod"));
    g.SetOwnerClass("TStringListElement");
    g.SetNextAssigment("Popis=Kod");
    // Has no equals sign, so SetNextAssigment drops it.
    g.SetNextAssigment("ignored");
    g.SetOutput(&out);
    file(g, {"K7"});
    auto* group = As<TStringListElement>(out.GetElement(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ValueTextByName("Popis"), "K7");
  }
}

TEST_F(Grouper, RectangleGroupsGrow) {
  TRectEntity out;
  TGroupper g;
  // The key is the rectangle's own name, so P is filed in a group P, which grows to 2 by 3; then
  // out grows by the same input.
  g.SetCriterion(level("Name"));
  g.SetOwnerClass("TRectEntity");
  g.SetOutput(&out);
  auto* p = new TRectEntity();
  p->SetName("P");
  p->SetMinX(0);
  p->SetMinY(0);
  p->SetMaxX(2);
  p->SetMaxY(3);
  g.SetInput(p);
  g.Execute();
  auto* group = As<TRectEntity>(out.GetElement(0));
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->IsValid());
  EXPECT_EQ(group->MaxY(), 3);
  EXPECT_TRUE(out.IsValid());  // the owner grew too
  EXPECT_EQ(out.MaxX(), 2);
}

TEST_F(Grouper, MissingOutputIsMadeForTheCaller) {
  TGroupper g;
  g.SetCriterion(level("Kod"));
  TKodElement x("X");
  g.SetInput(&x);
  g.Execute();
  auto* out = As<TOwnerEntity>(g.Output());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Count(), 1);
  // x is on the stack, so it is taken out before deleting the tree, which would otherwise free it.
  As<TEntity>(out->GetElement(0))->SetElementToRemove(&x);
  delete out;
}

}  // namespace
}  // namespace lhp
