// Tests of the recursor's walk, snapshots and error collection.
#include "framework/conditions/recursor.h"

#include <gtest/gtest.h>

#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Records "name(level)" per visit; pre-order, post-order or neither.
class TTraceRecursor : public TRecursor {
  LHP_CLASS(TTraceRecursor, TRecursor)
 public:
  bool before = false;
  bool after = false;
  std::string failOn;
  std::string stopOn;  // visiting the element of this name stops the whole walk
  std::string freeOnVisit;  // visiting the element of this name frees its next sibling
  std::vector<std::string> trace;

  bool WantBefore(TElement*) override { return before; }
  bool WantAfter(TElement*) override { return after; }
  void Visit(TElement* e) override {
    trace.push_back(e->Name() + "(" + std::to_string(Level) + ")");
    if (e->Name() == failOn) throw Exception("selhání");
    if (e->Name() == stopOn) throw EStopWalk("stop");
    if (e->Name() == freeOnVisit) {
      auto* parent = As<TEntity>(e->GetOwner(0));
      int i = parent->IndexOf(e);
      parent->FreeElement(parent->GetElement(i + 1));
      parent->SetNextElement(named("added"));
    }
  }
  static TOwnerEntity* named(const std::string& n) {
    auto* e = new TOwnerEntity();
    e->SetName(n);
    return e;
  }
};
LHP_DEFINE_CLASS_NOPROPS(TTraceRecursor)

// Adds e to the entity as SetNextElement does, without its refusal of an
// entity that holds the receiver: the only way left to build a damaged tree.
struct DamagedTree : TEntity {
  static void add(TEntity& to, TElement* e) {
    void (TEntity::*append)(TElement*) = &DamagedTree::appendRaw;
    void (TEntity::*record)(TElement*) = &DamagedTree::recordHolder;
    (to.*record)(e);
    (to.*append)(e);
  }
};

// R{A{A1},B}
struct Tree {
  TOwnerEntity r;
  TOwnerEntity* a = TTraceRecursor::named("A");
  TOwnerEntity* a1 = TTraceRecursor::named("A1");
  TOwnerEntity* b = TTraceRecursor::named("B");
  Tree() {
    r.SetName("R");
    r.SetNextElement(a);
    a->SetNextElement(a1);
    r.SetNextElement(b);
  }
};

TEST(Recursor, WalkTable) {
  struct Case {
    const char* what;
    bool before, after, notInside;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"pre-order", true, false, false, {"R(1)", "A(2)", "A1(3)", "B(2)"}},
      {"post-order", false, true, false, {"A1(3)", "A(2)", "B(2)", "R(1)"}},
      {"default hooks", false, false, false, {}},
      {"not inside", true, true, true, {"R(1)", "R(1)"}},
  };
  for (const auto& c : cases) {
    Tree t;
    TTraceRecursor rec;
    rec.before = c.before;
    rec.after = c.after;
    rec.NotInside = c.notInside;
    rec.SetInput(&t.r);
    rec.Execute();
    EXPECT_EQ(rec.trace, c.expected) << c.what;
    EXPECT_EQ(rec.Level, 1) << c.what;
  }
}

TEST(Recursor, SharedChildIsHandledOncePerWalk) {
  Tree t;
  auto* shared = TTraceRecursor::named("S");
  t.a->SetNextElement(shared);
  t.b->SetNextElement(shared);
  DamagedTree::add(*t.b, &t.r);  // a damaged tree that contains itself
  TTraceRecursor rec;
  rec.before = true;
  rec.SetInput(&t.r);
  rec.Execute();
  EXPECT_EQ(rec.trace, (std::vector<std::string>{"R(1)", "A(2)", "A1(3)", "S(3)", "B(2)"}));
  rec.trace.clear();
  rec.Execute();  // a new walk visits everything again
  EXPECT_EQ(rec.trace.size(), 5u);
  t.b->SetElementToRemove(&t.r);
}

// A wide tree walked again and again by one recursor: every element once
// per walk, however many handles the earlier walks remembered.
TEST(Recursor, RepeatedWideWalksVisitEachElementOnce) {
  TOwnerEntity root;
  root.SetName("R");
  for (int i = 0; i < 150; ++i) {
    TOwnerEntity* c = TTraceRecursor::named("C" + std::to_string(i));
    root.SetNextElement(c);
    if (i % 3 == 0) c->SetNextElement(TTraceRecursor::named("G" + std::to_string(i)));
  }
  TTraceRecursor rec;
  rec.before = true;
  rec.SetInput(&root);
  for (int walk = 0; walk < 3; ++walk) {
    rec.trace.clear();
    rec.Execute();
    ASSERT_EQ(rec.trace.size(), 1u + 150u + 50u) << walk;
    EXPECT_EQ(rec.trace[1], "C0(2)");
    EXPECT_EQ(rec.trace[2], "G0(3)");
    EXPECT_EQ(rec.trace.back(), "C149(2)");
  }
}

// A visit that walks another tree with the same recursor leaves the outer
// walk's remaining children in place.
TEST(Recursor, NestedWalkKeepsTheOuterChildren) {
  struct Nesting : TTraceRecursor {
    TEntity* other = nullptr;
    void Visit(TElement* e) override {
      TTraceRecursor::Visit(e);
      if (e->Name() != "A" || !other) return;
      TEntity* outer = As<TEntity>(Input());
      SetInput(other);
      other = nullptr;
      Execute();
      SetInput(outer);
    }
  };
  Tree t, o;
  o.r.SetName("O");
  Nesting rec;
  rec.before = true;
  rec.other = &o.r;
  rec.SetInput(&t.r);
  rec.Execute();
  std::vector<std::string> names;
  for (const std::string& v : rec.trace) names.push_back(v.substr(0, v.find('(')));
  EXPECT_EQ(names, (std::vector<std::string>{"R", "A", "O", "A", "A1", "B", "A1", "B"}));
}

TEST(Recursor, FailingChildGivesOneBoxAndTheWalkGoesOn) {
  ScopedRecordingUi ui;
  Tree t;
  TTraceRecursor rec;
  rec.SetName("kontrola");
  rec.after = true;
  rec.failOn = "A";
  rec.SetInput(&t.r);
  rec.Execute();
  EXPECT_EQ(rec.trace, (std::vector<std::string>{"A1(3)", "A(2)", "B(2)", "R(1)"}));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "chyba při načítaní elementu \"A\" recursorem \"kontrola\"");
}

TEST(Recursor, AStopInAChildEndsTheWholeWalkWithoutABox) {
  ScopedRecordingUi ui;
  Tree t;
  TTraceRecursor rec;
  rec.before = true;
  rec.stopOn = "A1";
  rec.SetInput(&t.r);
  EXPECT_THROW(rec.Execute(), EStopWalk);
  EXPECT_EQ(rec.trace, (std::vector<std::string>{"R(1)", "A(2)", "A1(3)"}));  // B is not reached
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(rec.Level, 1);
}

TEST(Recursor, ManyFailuresAreShownTogether) {
  ScopedRecordingUi ui;
  TOwnerEntity root;
  for (int i = 0; i < 1000; ++i) root.SetNextElement(TTraceRecursor::named("X"));
  TTraceRecursor rec;
  rec.before = true;
  rec.failOn = "X";
  rec.SetInput(&root);
  rec.Execute();
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(rec.LastErrors().size(), 1000u);
  EXPECT_NE(ui.ui.messages[0].find("... (+980)"), std::string::npos);
}

TEST(Recursor, VisitThatFreesASiblingSkipsItSafely) {
  Tree t;
  auto* c = TTraceRecursor::named("C");
  t.r.SetNextElement(c);
  TTraceRecursor rec;
  rec.before = true;
  rec.freeOnVisit = "A";  // frees B, appends "added"
  rec.SetInput(&t.r);
  rec.Execute();
  EXPECT_EQ(rec.trace, (std::vector<std::string>{"R(1)", "A(2)", "A1(3)", "C(2)"}));
}

// Records the names of its inputs; leaves Output nil for "skip".
class TNameTool : public TTool {
  LHP_CLASS(TNameTool, TTool)
 public:
  void Execute() override {
    names.push_back(Input()->Name());
    SetOutput(Input()->Name() == "skip" ? nullptr : Input());
  }
  std::vector<std::string> names;
};
LHP_DEFINE_CLASS_NOPROPS(TNameTool)

TEST(Recursor, WithTools) {
  Tree t;
  t.b->SetName("skip");
  t.b->SetNextElement(TTraceRecursor::named("hidden"));
  TRecursorWithTools rec;
  TNameTool before, inside;
  rec.SetBeforeTool(&before);
  rec.SetQGoInsideTool(&inside);
  rec.SetInput(&t.r);
  rec.Execute();
  EXPECT_EQ(before.names, (std::vector<std::string>{"R", "A", "A1", "skip"}));
  EXPECT_EQ(inside.names, (std::vector<std::string>{"R", "A", "A1", "skip"}));
}

}  // namespace
}  // namespace lhp
