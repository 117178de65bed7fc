// The navigation rules: jumps by mode and condition, actions on a fresh
// facade, going to a cell of a form's components, and the class registry.
#include "seteditor/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"
#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/tools/world.h"
#include "seteditor/seteditor_fixture_test.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {
namespace {

using Messages = std::vector<std::string>;

// Each test gets its own world whose object model holds one forest unit, and the functions under
// test find both through the global world set here. The rule set is not there at first: group()
// builds it on demand, rule() fills a group, and the tests then call the navigation functions by
// cell key. Messages shown on the way are collected in ui.
class NavigationRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    // The helpers below create their elements by registered class name, so this has to run before
    // the first call of group() or rule().
    RegisterNavigationRuleClasses();
    ResetFacadeSettings();
    SetWorld(&world);
    unit = new sources::TLesniCelek();
    world.ObjectModel()->SetNextElement(unit);
  }
  void TearDown() override {
    // The world is a member and dies only after TearDown, so the global pointer is taken back
    // first and never points to a destroyed world.
    SetWorld(nullptr);
    ResetFacadeSettings();
  }
  // Created at the first call and reused afterwards, so a test that has not yet called group()
  // runs without a rule set.
  TEntity* ruleSet() {
    if (!rules) {
      rules = As<TEntity>(CreateElementByClassName("TPohybKurzoru"));
      rules->SetName("PohybKurzoru");
      world.ObjectModel()->SetNextElement(rules);
    }
    return rules;
  }
  // Appends without looking for an existing group: a second call with the same key adds a second
  // group. Keep the returned pointer to add more rules to one group.
  TEntity* group(const char* key) {
    auto* g = new TOwnerEntity();
    g->SetName(key);
    ruleSet()->SetNextElement(g);
    return g;
  }
  // A rule of the class (by its registered name) with its condition and target.
  static TPodminkaSkoku* rule(TEntity* g, const char* cls, const char* name, const char* podminka,
                              const char* target = nullptr) {
    // The cast gives null for a class not derived from TPodminkaSkoku, and the next line would
    // dereference it. Pass only the jump rule or one of the action classes.
    auto* r = dynamic_cast<TPodminkaSkoku*>(CreateElementByClassName(cls));
    r->SetName(name);
    r->Podminka = podminka;
    if (target) {
      auto* t = As<TOkynkoTlacitko>(CreateElementByClassName("TOkynkoTlacitko"));
      t->SetName(target);
      r->SetNextElement(t);
    }
    // Rules are walked in the order they were added, so the order of the rule() calls is part of
    // each test case.
    g->SetNextElement(r);
    return r;
  }

  TWorld world;
  sources::TLesniCelek* unit = nullptr;
  TEntity* rules = nullptr;
  ScopedRecordingUi ui;
};

TEST_F(NavigationRulesTest, TheSixClassesAreRegistered) {
  for (const char* name : {"TOkynkoTlacitko", "TPodminkaSkoku", "TPohybKurzoru", "TAkcePoExitu", "TAkcePoEntru",
                           "TAkcePoEntruIhned"}) {
    const ClassInfo* cls = FindElementClass(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_EQ(cls->name(), name);
  }
  // The actions share the jump rule's base class, so a walk that looks for jump rules has to tell
  // them apart by exact class.
  EXPECT_TRUE(FindElementClass("TAkcePoExitu")->inheritsFrom(TPodminkaSkoku::staticClass()));
}

TEST_F(NavigationRulesTest, WithoutARuleSetOrGroupTheAnswerIsNil) {
  EXPECT_EQ(DalsiPolicko("StGrmDrKtgRsl#CisRadku", 0), kNoRuleSet);
  // The first answer came without a rule set. This call creates one that holds only a foreign key,
  // so the next expectations reach the other case, a set without the group.
  group("Jiny#Klic");
  EXPECT_EQ(DalsiPolicko("StGrmDrKtgRsl#CisRadku", 1), kNoRuleSet);
  EXPECT_FALSE(ProvedAkcePoExitu("StGrmDrKtgRsl#CisRadku"));
}

TEST_F(NavigationRulesTest, JumpsByModeAndCondition) {
  TEntity* g = group("StGrmDrKtgRsl#CisRadku");
  // The direction is in lower case here and the key below too, so this also covers matching that
  // ignores case.
  rule(g, "TPodminkaSkoku", "skok", "VZDY :: napred", "StGrmDrKtgRsl#ZkrDrev");
  EXPECT_EQ(DalsiPolicko("stgrmdrktgrsl#cisradku", 0), "StGrmDrKtgRsl#ZkrDrev");
  // mode 1 stops at once at the forward rule
  EXPECT_EQ(DalsiPolicko("StGrmDrKtgRsl#CisRadku", 1), "");

  TEntity* h = group("Grid#A");
  // In mode 0 the first rule is forward but 1 = 2 fails, so the walk goes on. The second is not
  // forward and ends it, so the third is not reached although its condition holds.
  rule(h, "TPodminkaSkoku", "prvni", "1 = 2 :: NAPRED", "Grid#B");
  rule(h, "TPodminkaSkoku", "druhe", "VZDY :: zpet", "Grid#C");
  rule(h, "TPodminkaSkoku", "treti", "VZDY :: NAPRED", "Grid#D");
  EXPECT_EQ(DalsiPolicko("Grid#A", 0), "");  // the rule of the other mode ends the walk
  EXPECT_EQ(DalsiPolicko("Grid#A", 1), "");  // the first rule is forward
  // Actions are no jump rules.
  TEntity* k = group("Grid#E");
  // This action holds always and has no NAPRED, so if it counted as a jump rule, mode 1 would
  // answer Grid#X instead of Grid#F.
  rule(k, "TAkcePoExitu", "ObnovObrazovku", "VZDY", "Grid#X");
  rule(k, "TPodminkaSkoku", "jen", "1 = 1", "Grid#F");
  EXPECT_EQ(DalsiPolicko("Grid#E", 1), "Grid#F");
  // A condition that is merely false is no error and shows nothing.
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(NavigationRulesTest, AConditionThatCannotBeEvaluatedIsShown) {
  TEntity* g = group("Grid#A");
  rule(g, "TPodminkaSkoku", "chybna", "(( 1 = ", "Grid#B");
  EXPECT_EQ(DalsiPolicko("Grid#A", 1), "");
  EXPECT_EQ(ui.ui.messages, Messages{"Nedokážu vyhodnotit podminku \"(( 1 = \"."});
  // The same kind of broken condition takes another way in an action: the jump above turns it into
  // a message and an empty answer, while here the exception reaches the caller.
  rule(group("Grid#C"), "TAkcePoExitu", "ObnovObrazovku", "((");
  EXPECT_ANY_THROW(ProvedAkcePoExitu("Grid#C"));
}

TEST_F(NavigationRulesTest, ActionsSetTheFacadeCommands) {
  TCiselGremo* gremo = CiselGremoOf(unit);
  ASSERT_NE(gremo, nullptr);
  testing::addIntervention(*gremo, {21, 2, 100, 20, 0, 10, 0, 0, "", ""});
  // The actions build their own facade, but it works on the same plan. The layer taken from this
  // one therefore shows what they changed.
  TLHCPrezCele facade(*unit->LHC());
  TEtaz* layer = facade.AktualniEtazVzdy();
  // The same 21 as the first number of the intervention above, so that the proposal finds its
  // definition.
  layer->SetHS(21);
  layer->SetETAZ_PS(1.0);
  layer->SetVEK(20);
  TEntity* g = group("StGrmDrKtgRsl#CisRadku");
  rule(g, "TAkcePoExitu", "NavrhniZasahDleRSL%", "VZDY");
  rule(g, "TAkcePoEntruIhned", "Obnov Obrazovku%", "vzdy");
  rule(g, "TAkcePoEntruIhned", "NavrhniTV", "1 = 2");
  rule(g, "TAkcePoEntru", "NavrhniTV", "1 = 2");
  EXPECT_FALSE(ProvedAkcePoEntru("StGrmDrKtgRsl#CisRadku"));
  // The only deferred action has a false condition, so the layer is still untouched. This is the
  // baseline for the 1.0 expected after the exit action.
  EXPECT_DOUBLE_EQ(layer->PRO_P(), 0.0);
  EXPECT_TRUE(ProvedAkcePoExitu("StGrmDrKtgRsl#CisRadku"));
  EXPECT_DOUBLE_EQ(layer->PRO_P(), 1.0);  // cleaning proposed by the management set
  // The false NavrhniTV does not spoil the first answer, since one action that ran is enough.
  EXPECT_EQ(ProvedAkcePoEntruIhned("StGrmDrKtgRsl#CisRadku"), (std::pair<bool, bool>{true, true}));
  rule(group("Grid#A"), "TAkcePoEntruIhned", "NavrhniZasahDleRSL", "VZDY");
  EXPECT_EQ(ProvedAkcePoEntruIhned("Grid#A"), (std::pair<bool, bool>{true, false}));
}

// A form's component as the tests see it: what NastavPolicko did to it.
struct FakeControl : NavigationControl {
  FakeControl(std::string n, ControlKind k) : name(std::move(n)), kind(k) {}
  std::string Name() const override { return name; }
  ControlKind Kind() const override { return kind; }
  void Activate() override { ++activations; }
  const TLesniMnozina* BoundSet() const override { return set; }
  int RowCount() const override { return static_cast<int>(rows.size()); }
  // No range check: the row must lie between 0 and RowCount() - 1.
  const TElement* RowElement(int row) const override { return rows[static_cast<std::size_t>(row)]; }
  int SloupecProperty(std::string_view p) const override {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameTextCz(columns[i], p)) return static_cast<int>(i);
    return -1;
  }
  void SetCurrentCell(int r, int c) override {
    row = r;
    column = c;
  }
  void DropDown() override { ++dropDowns; }

  std::string name;
  ControlKind kind;
  const TLesniMnozina* set = nullptr;
  std::vector<const TElement*> rows;
  std::vector<std::string> columns = {"CisRadku", "Ktg_ZvlSt", "ZkrDrev"};
  // The position starts at -1, a value no real cell has, so a row or column of 0 proves that
  // SetCurrentCell was called.
  int activations = 0, dropDowns = 0, row = -1, column = -1;
};

TEST_F(NavigationRulesTest, GoingToACell) {
  TCiselGremo* gremo = CiselGremoOf(unit);
  for (int i = 1; i <= 3; ++i) testing::addSpeciesRow(*gremo, i, "10", "SM");
  TDrKtgRslMN* set = gremo->DrKtgRslMN();
  // The middle one of three rows, so that neither a first-row nor a last-row default could pass
  // for the right answer.
  set->SetAktualniPrvek(set->GetElement(1));
  // Same name as the grid apart from letter case, and earlier in the form: the search has to
  // report it and go on to the grid.
  FakeControl label("StGrmDrKtgRsl", ControlKind::NotWindowed);
  FakeControl grid("stgrmdrktgrsl", ControlKind::BoundGrid);
  grid.set = set;
  // Rows follow the set's order, so the row number expected below equals the element's index.
  for (int i = 0; i < set->Count(); ++i) grid.rows.push_back(set->GetElement(i));
  FakeControl combo("CbDrevina", ControlKind::ComboBox);
  const std::vector<NavigationControl*> form = {&label, &grid, &combo};
  ui.ui.messages.clear();  // a new container tells where its decision types are missing

  NastavPolicko(form, "StGrmDrKtgRsl#ZkrDrev", false);
  EXPECT_EQ(ui.ui.messages, Messages{"Nastavovaná kontrola \"STGRMDRKTGRSL\" neni typu TWinControl"});
  EXPECT_EQ(label.activations, 0);
  EXPECT_EQ(grid.row, 1);
  EXPECT_EQ(grid.column, 2);
  EXPECT_GE(grid.activations, 1);

  // The call before left row 1 and column 2, so both zeros below come from the fallbacks.
  set->SetAktualniPrvek(nullptr);
  NastavPolicko(form, "StGrmDrKtgRsl#NeniSloupec", false);
  EXPECT_EQ(grid.row, 0);
  EXPECT_EQ(grid.column, 0);  // no column of that property: the first

  NastavPolicko(form, "CbDrevina", false);
  EXPECT_EQ(combo.activations, 1);
  EXPECT_EQ(combo.dropDowns, 0);
  // A target without "#" and one with nothing after it both name the component alone. Only the
  // flag decides about the drop-down.
  NastavPolicko(form, "cbdrevina#", true);
  EXPECT_EQ(combo.dropDowns, 1);

  // The sum covers both windowed controls, so a stray activation of either one by an empty target
  // or an unknown component would show.
  const int before = grid.activations + combo.activations;
  NastavPolicko(form, "", true);
  NastavPolicko(form, "Nikde#ZkrDrev", true);
  EXPECT_EQ(grid.activations + combo.activations, before);
}

}  // namespace
}  // namespace lhp::seteditor
