// Tests of the interpretation script: passes, the class tree, look-ups and
// the command properties, also driven through a command script.
#include "mapping/interpret_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/tools/command_script.h"
#include "mapping/interpreters.h"
#include "mapping/mapping_classes.h"
#include "mapping/space_entities.h"

namespace lhp {
namespace {

// An interpreter class a script can name.
class TMarkInterpret : public TInterpret {
  // The macro supplies staticClass(), through which SetUp registers the class so that
  // SetActualInterpretName can make one from its name.
  LHP_CLASS(TMarkInterpret, TInterpret)
};
LHP_DEFINE_CLASS_NOPROPS(TMarkInterpret)

// An interpreter that cannot be bound to a device.
class TBrokenInterpret : public TInterpret {
  LHP_CLASS(TBrokenInterpret, TInterpret)
 public:
  // Throws before any device is bound, so BindingShowsAFailingItemAndGoesOn can check both the
  // message shown and that the next item is still reached.
  void Begin(TDevice*) override { throw Exception("Pero nelze vytvořit"); }
};
LHP_DEFINE_CLASS_NOPROPS(TBrokenInterpret)

class InterpretScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMappingClasses();
    // The registry outlives a single test while SetUp runs before each one, so the look-up keeps
    // the class from being registered again.
    if (!FindElementClass("TMarkInterpret")) RegisterElementClass(TMarkInterpret::staticClass());
    area->SetName("a1");
    line->SetName("l1");
  }
  // The fixture owns the elements. A script declared in a test body is destroyed before them, so
  // the items never outlast the elements they refer to.
  std::unique_ptr<TAreaElement> area = std::make_unique<TAreaElement>();
  std::unique_ptr<TPolyLineElement> line = std::make_unique<TPolyLineElement>();
  ScopedRecordingUi ui;
};

// The tree of a list as text: class nodes "(Class)[...]", items by element name.
std::string tree(const TISInstances* list) {
  // Recurses into class nodes and joins siblings with commas. A null or empty list gives an empty
  // string, and an item whose element is gone prints "?".
  std::string out;
  for (int i = 0; list && i < list->Count(); ++i) {
    const TISInstance* item = list->Item(i);
    if (!out.empty()) out += ",";
    // Class nodes are also TISInstance objects, so this test has to come first; otherwise they
    // would print as "?".
    if (const auto* node = As<TISClass>(item)) {
      out += "(" + node->ElementClassName() + ")";
      // GetInstances is not const because it makes a missing list. Printing a tree may therefore
      // give a node an empty list, which the Count test keeps out of the text.
      auto* mut = const_cast<TISClass*>(node);
      if (mut->GetInstances()->Count() > 0) out += "[" + tree(mut->GetInstances()) + "]";
    } else {
      out += item->Element() ? item->Element()->Name() : "?";
    }
  }
  return out;
}

TEST_F(InterpretScriptTest, PassesAndTheirErrors) {
  TInterpretScript s;
  EXPECT_EQ(s.Name(), "Interpret Script");
  EXPECT_EQ(s.PassesCount(), 0);
  // Asking for the list of a script without passes makes pass 0, which is why the count below goes
  // from 0 to 1.
  ASSERT_NE(s.GetInstances(), nullptr);
  EXPECT_EQ(s.PassesCount(), 1);
  EXPECT_EQ(s.GetInstances()->Name(), "Pass 0");

  TInterpretScript t;
  t.SetPassesCount(3);
  ASSERT_EQ(t.PassesCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.PassList(i)->Name(), "Pass " + std::to_string(i));
  t.SetPass(2);
  EXPECT_EQ(t.Error(), 0);
  EXPECT_EQ(t.GetInstances(), t.PassList(2));
  // With three passes the valid range is 0 to 2. Asking for 5 gives error 8 and also drops the
  // pass from 2 back to 0.
  t.SetPass(5);
  EXPECT_EQ(t.Error(), 8);
  EXPECT_TRUE(t.IsError());
  EXPECT_EQ(t.Pass(), 0);
  EXPECT_EQ(t.GetInstances(), t.PassList(0));
  t.SetPass(-1);
  EXPECT_EQ(t.Error(), 8);
}

// One script runs through the whole sequence, so the steps depend on each other: a class node is
// current until the delete, and the script itself from then on.
TEST_F(InterpretScriptTest, CommandErrorCodes) {
  TInterpretScript s;
  s.SetNewClassName("TPolyElement");
  TISInstance* node = s.ActualItem();
  ASSERT_NE(node, &s);
  s.SetNewClassName("TNoSuchClass");
  EXPECT_EQ(s.Error(), 2);
  EXPECT_EQ(s.ActualItem(), node);  // unchanged

  // The missing element is reported before the kind of the current item: a class node is current
  // here, yet the code is 4 and not 3.
  s.SetActualElement(nullptr);
  EXPECT_EQ(s.Error(), 4);
  s.SetActualElement(area.get());  // a class node takes no element
  EXPECT_EQ(s.Error(), 3);
  // This is a read, and it still sets the error, because the node has no interpreter yet.
  EXPECT_EQ(s.ActualInterpretName(), "");
  EXPECT_EQ(s.Error(), 5);
  s.SetActualInterpretName("TNoSuchClass");
  EXPECT_EQ(s.Error(), 2);
  EXPECT_EQ(s.ActualClassName(), "TPolyElement");

  // The node is really removed, as the empty list shows, but the code read afterwards is 3 because
  // no item is current any more.
  s.SetDeleteActualItem(true);
  EXPECT_EQ(s.Error(), 3);
  EXPECT_EQ(s.ActualItem(), &s);
  EXPECT_EQ(s.GetInstances()->Count(), 0);
  s.ActualElement();
  EXPECT_EQ(s.Error(), 3);
  s.SetActualInterpretName("TMarkInterpret");
  EXPECT_EQ(s.Error(), 3);
  s.SetActualClassName("TAreaElement");
  EXPECT_EQ(s.Error(), 3);

  s.SetFindClassName("TNoSuchClass");
  EXPECT_EQ(s.Error(), 2);
  // The class is registered, so the name is no error 2; no item in the script has such an
  // interpreter, which gives 1.
  s.SetFindInterpretName("TMarkInterpret");
  EXPECT_EQ(s.Error(), 1);
}

TEST_F(InterpretScriptTest, TheClassTreeIsTheSameInEveryOrder) {
  std::array<std::string, 3> names{"TAreaElement", "TPolyElement", "TSpaceEntity"};
  // next_permutation returns false once it wraps round to the sorted order, so the loop must start
  // there to cover all 6 orders.
  std::sort(names.begin(), names.end());
  do {
    TInterpretScript s;
    for (const auto& n : names) {
      s.SetNewClassName(n);
      ASSERT_EQ(s.Error(), 0) << n;
    }
    // Added last, the element has to find its way down three nodes to the one of its exact class.
    s.SetNewElement(area.get());
    EXPECT_EQ(tree(s.GetInstances()), "(TSpaceEntity)[(TPolyElement)[(TAreaElement)[a1]]]")
        << names[0] << " " << names[1] << " " << names[2];
  } while (std::next_permutation(names.begin(), names.end()));
}

TEST_F(InterpretScriptTest, AnExistingNodeOfTheClassGoesBelowTheNewOne) {
  TInterpretScript s;
  s.SetNewClassName("TPolyElement");
  s.SetNewElement(line.get());
  s.SetNewElement(area.get());
  EXPECT_EQ(tree(s.GetInstances()), "(TPolyElement)[l1,a1]");
  // The second node of the same class wraps the first one, which keeps its two items.
  s.SetNewClassName("TPolyElement");
  EXPECT_EQ(tree(s.GetInstances()), "(TPolyElement)[(TPolyElement)[l1,a1]]");
  // Instances of a class move under its new node, in their order.
  TInterpretScript t;
  t.SetNewElement(line.get());
  t.SetNewElement(area.get());
  t.SetNewClassName("TPolyElement");
  EXPECT_EQ(tree(t.GetInstances()), "(TPolyElement)[l1,a1]");
}

TEST_F(InterpretScriptTest, TheDeepestMatchingNodeGivesTheInterpreter) {
  TInterpretScript s;
  s.SetNewClassName("TPolyElement");
  s.SetActualInterpretName("TMarkInterpret");
  ASSERT_EQ(s.Error(), 0);
  TInterpret* x = s.ActualInterpret();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(s.ActualItem()->Name(), "(TPolyElement):TMarkInterpret");
  EXPECT_TRUE(s.Matches(line.get()));
  EXPECT_EQ(s.InterpretFor(line.get()), x);
  EXPECT_EQ(s.InterpretFor(area.get()), x);
  // A point is no TPolyElement, so no node matches and the look-up gives null.
  TPointElement point;
  EXPECT_EQ(s.InterpretFor(&point), nullptr);

  // A deeper node without an interpreter still wins: the line now gets null instead of falling
  // back to x, while the area, which this node does not match, keeps x.
  s.SetNewClassName("TPolyLineElement");  // no interpreter
  EXPECT_EQ(s.InterpretFor(line.get()), nullptr);
  EXPECT_EQ(s.InterpretFor(area.get()), x);

  // One element of its own, by its own interpreter.
  s.SetNewElement(area.get());
  s.SetActualInterpretName("TMarkInterpret");
  TInterpret* own = s.ActualInterpret();
  EXPECT_EQ(s.ActualItem()->Name(), "a1(TAreaElement):TMarkInterpret");
  // Has the same class as the fixture's area but no item of its own, so the class node's
  // interpreter applies.
  TAreaElement other;
  EXPECT_EQ(s.InterpretFor(area.get()), own);
  EXPECT_EQ(s.InterpretFor(&other), x);
}

TEST_F(InterpretScriptTest, FindCommands) {
  TInterpretScript s;
  s.SetNewClassName("TAreaElement");
  TISInstance* node = s.ActualItem();
  // Looking for an element takes instance items only. The failed search also makes the script
  // current, so later commands no longer act on the node.
  s.SetFindElement(area.get());  // only the class node covers it
  EXPECT_EQ(s.Error(), 1);
  EXPECT_EQ(s.ActualItem(), &s);
  s.SetNewElement(area.get());
  TISInstance* item = s.ActualItem();
  s.SetFindElement(area.get());
  EXPECT_EQ(s.Error(), 0);
  EXPECT_EQ(s.ActualItem(), item);
  s.SetFindClassName("TAreaElement");
  EXPECT_EQ(s.ActualItem(), node);
  s.SetActualInterpretName("TMarkInterpret");
  // This search fails on purpose and moves the current item off the node, so the next one has to
  // find it again. The name is then given in lower case to show that case does not matter.
  s.SetFindElement(line.get());
  s.SetFindInterpretName("tmarkinterpret");
  EXPECT_EQ(s.Error(), 0);
  EXPECT_EQ(s.ActualItem(), node);
}

TEST_F(InterpretScriptTest, FewerPassesLeaveNoDanglingCurrentItem) {
  TInterpretScript s;
  s.SetPassesCount(3);
  s.SetPass(2);
  s.SetNewClassName("TAreaElement");
  s.SetNewElement(area.get());
  ASSERT_NE(s.ActualItem(), &s);
  // Pass 2 is freed together with the current item and its node. The weak reference falls back to
  // the script, and the pass number returns to 0.
  s.SetPassesCount(1);
  EXPECT_EQ(s.ActualItem(), &s);
  EXPECT_EQ(s.Pass(), 0);
  EXPECT_EQ(s.GetInstances(), s.PassList(0));
  s.SetNewClassName("TPolyElement");
  EXPECT_EQ(tree(s.GetInstances()), "(TPolyElement)");
  EXPECT_EQ(s.ActualElement(), nullptr);
}

TEST_F(InterpretScriptTest, AMovedItemLeavesTheNodeItSatUnder) {
  TInterpretScript s;
  s.SetNewClassName("TAreaElement");
  s.SetNewElement(area.get());
  TISInstance* item = s.ActualItem();
  EXPECT_EQ(tree(s.GetInstances()), "(TAreaElement)[a1]");
  // A line does not fit under the TAreaElement node, so the item leaves it and goes to the end of
  // the pass list.
  s.SetActualElement(line.get());
  EXPECT_EQ(s.Error(), 0);
  EXPECT_EQ(tree(s.GetInstances()), "(TAreaElement),l1");
  // A single owner proves that the item was taken out of the old node's list and not just added to
  // the new one.
  EXPECT_EQ(item->OwnersCount(), 1);
  // A class node renamed moves with its items to where the new class belongs.
  s.SetNewClassName("TPolyLineElement");
  EXPECT_EQ(tree(s.GetInstances()), "(TAreaElement),(TPolyLineElement)[l1]");
  // This node gathers both existing nodes, since areas and lines are descendants of TPolyElement.
  s.SetNewClassName("TPolyElement");
  s.SetFindClassName("TPolyLineElement");
  // A TPointElement node does not belong below TPolyElement, so it moves out to the top level. It
  // takes l1 along, although a line is not a point.
  s.SetActualClassName("TPointElement");
  EXPECT_EQ(s.Error(), 0);
  EXPECT_EQ(tree(s.GetInstances()), "(TPolyElement)[(TAreaElement)],(TPointElement)[l1]");
}

TEST_F(InterpretScriptTest, BindingShowsAFailingItemAndGoesOn) {
  TInterpretScript s;
  s.SetNewClassName("TAreaElement");
  // The item becomes the owner of the interpreter, so the test does not delete it.
  s.SetActualInterpret(new TBrokenInterpret());
  s.SetNewClassName("TPolyLineElement");
  auto* good = new TMarkInterpret();
  s.SetActualInterpret(good);
  auto* device = new TDevice();
  s.Begin(device);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Pero nelze vytvořit");
  EXPECT_EQ(good->Device(), device);
  // End comes before the delete below because a bound device is a child of its interpreter;
  // letting go takes it out again.
  s.End();
  EXPECT_EQ(good->Device(), nullptr);
  delete device;
}

TEST_F(InterpretScriptTest, BuiltThroughACommandScript) {
  auto root = std::make_unique<TOwnerEntity>();
  auto* script = new TInterpretScript();
  script->SetName("S");
  root->SetNextElement(script);
  // The commands find a1 and l1 by name below the root, which is the input of the command line.
  root->SetNextElement(area.get());
  root->SetNextElement(line.get());
  TCommandLine cmd;
  cmd.ByDDE = true;
  cmd.SetInput(root.get());
  for (const char* l : {"S.PassesCount = 2", "S.Pass = 1", "S.NewClassName = TPolyElement",
                        "S.ActualInterpretName = TMarkInterpret", "S.NewElement = a1",
                        "S.ActualInterpretName = TMarkInterpret", "S.Pass = 0", "S.Error", "S.ActualItem.Name"}) {
    cmd.SetNextLine(l);
  }
  cmd.Execute();
  ASSERT_FALSE(cmd.Results().empty());
  // The last result is the reading of S.ActualItem.Name. Changing the pass to 0 has kept the
  // current item, which lives in pass 1.
  EXPECT_EQ(cmd.Results().back(), "a1(TAreaElement):TMarkInterpret");
  EXPECT_EQ(script->Pass(), 0);
  // The look-up covers the current pass, and pass 0 is empty, so the node in pass 1 is not seen
  // until SetPass(1).
  EXPECT_EQ(script->InterpretFor(line.get()), nullptr);
  script->SetPass(1);
  EXPECT_EQ(tree(script->GetInstances()), "(TPolyElement)[a1]");
  TInterpret* lineInterp = script->InterpretFor(line.get());
  TInterpret* areaInterp = script->InterpretFor(area.get());
  ASSERT_NE(lineInterp, nullptr);
  ASSERT_NE(areaInterp, nullptr);
  EXPECT_NE(lineInterp, areaInterp);
  // The fixture's unique_ptrs own both elements, so they must leave the root before it is
  // destroyed.
  root->SetElementToRemove(area.get());
  root->SetElementToRemove(line.get());
}

}  // namespace
}  // namespace lhp
