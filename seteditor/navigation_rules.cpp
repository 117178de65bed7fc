// The navigation rules of the editor's grids: jumps after Enter, the actions on cells, going to a cell.
#include "seteditor/navigation_rules.h"

#include <exception>
#include <memory>
#include <string>

#include "base/codepage.h"
#include "forest/base/forest_set.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"
#include "framework/conditions/condition.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "framework/tools/world.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {

// Looks up a group of rules by key under "PohybKurzoru" in the object model, then either picks the
// next field or runs actions. Each rule holds its condition and direction in one text; conditions
// are evaluated, and commands run, on a facade over the plan that is presented at that moment. A
// group may mix jumps and the kinds of actions, which are told apart by their exact class.
// NastavPolicko is separate: it moves the focus to a named control.
LHP_DEFINE_CLASS_NOPROPS(TOkynkoTlacitko)
LHP_DEFINE_CLASS(TPodminkaSkoku, [](ClassBuilder<TPodminkaSkoku>& b) { b.field("Podminka", &TPodminkaSkoku::Podminka); })
LHP_DEFINE_CLASS_NOPROPS(TPohybKurzoru)
LHP_DEFINE_CLASS_NOPROPS(TAkcePoExitu)
LHP_DEFINE_CLASS_NOPROPS(TAkcePoEntru)
LHP_DEFINE_CLASS_NOPROPS(TAkcePoEntruIhned)

void RegisterNavigationRuleClasses() {
  RegisterElementClass(TOkynkoTlacitko::staticClass());
  RegisterElementClass(TPodminkaSkoku::staticClass());
  RegisterElementClass(TPohybKurzoru::staticClass());
  RegisterElementClass(TAkcePoExitu::staticClass());
  RegisterElementClass(TAkcePoEntru::staticClass());
  RegisterElementClass(TAkcePoEntruIhned::staticClass());
}

namespace {

TEntity* objectModel() {
  TWorld* world = World();
  return world ? world->ObjectModel() : nullptr;
}

// Returns null when the model, the rules or the group is absent. Callers take that as having no
// rules and not as an error.
TEntity* groupOf(std::string_view key) {
  TEntity* model = objectModel();
  if (!model) return nullptr;
  auto* rules = dynamic_cast<TEntity*>(model->FindElementByName("PohybKurzoru"));
  return rules ? dynamic_cast<TEntity*>(rules->FindElementByName(key)) : nullptr;
}

// The plan the conditions and commands work on.
TLHC& presentedPlan() {
  TEntity* model = objectModel();
  auto* unit = model ? As<sources::TLesniCelek>(model->FindElementByName("TLesniCelek")) : nullptr;
  TLHC* lhc = unit ? unit->LHC() : nullptr;
  // Throwing here lets callers use the plan as a reference without a null test.
  if (!lhc) throw Exception("Není lesní celek, na kterém by se podmínka vyhodnotila.");
  return *lhc;
}

std::string withoutBlanksUpper(std::string_view s) { return UpperCaseCz(RemoveSpaces(s)); }

std::string commandName(std::string_view name) { return StripTrailingChars(name, '%'); }

struct RuleText {
  std::string condition;
  std::string direction;
};
// "VZDY::Napred" gives the condition "VZDY" and the direction "NAPRED". Only the direction is
// normalised; the condition stays as written because it is parsed and quoted in messages.
RuleText splitRule(std::string_view podminka) {
  RuleText r;
  std::string direction;
  SplitAtSubstring(podminka, "::", r.condition, direction);
  r.direction = withoutBlanksUpper(direction);
  return r;
}

// The actions of one class in the key's group whose conditions hold, run in order.
std::vector<std::string> runActions(std::string_view key, const ClassInfo& cls) {
  std::vector<std::string> ran;
  TEntity* group = groupOf(key);
  if (!group) return ran;
  for (int i = 0; i < group->Count(); ++i) {
    auto* action = dynamic_cast<TPodminkaSkoku*>(group->GetElement(i));
    // The cast also accepts derived classes, so the class records are compared by address to keep
    // only the exact kind asked for.
    if (!action || &action->classInfo() != &cls) continue;
    // Evaluated just before its own action, so a condition sees what earlier actions in the group
    // have changed. An exception here ends the run and reaches the caller.
    if (!PodminkaPlati(splitRule(action->Podminka).condition)) continue;
    const std::string name = action->Name();
    ProvedAkci(name);
    ran.push_back(name);
  }
  return ran;
}

}  // namespace

// "VZDY" holds without parsing and without a plan, whatever its case or blanks. Other conditions
// need a presented plan, and presentedPlan throws if there is none.
bool PodminkaPlati(std::string_view condition) {
  if (withoutBlanksUpper(condition) == "VZDY") return true;
  std::unique_ptr<TCondition> parsed = CreateCondition(condition);
  TLHCPrezCele facade(presentedPlan());
  return EvaluateCondition(&facade, parsed.get());
}

// A command is a Boolean property of the facade, and writing true to it runs the command. Trailing
// '%' signs are not part of the property's name.
void ProvedAkci(std::string_view command) {
  TLHCPrezCele facade(presentedPlan());
  facade.WritePropertyAsBoolean(commandName(command), true);
}

// Returns kNoRuleSet if the key has no group, an empty string if there is no jump, and otherwise
// the name of the target. The first rule that holds wins, so the order of the group matters.
std::string DalsiPolicko(std::string_view key, int mode) {
  TEntity* group = groupOf(key);
  if (!group) return kNoRuleSet;
  for (int i = 0; i < group->Count(); ++i) {
    auto* rule = dynamic_cast<TPodminkaSkoku*>(group->GetElement(i));
    if (!rule || &rule->classInfo() != &TPodminkaSkoku::staticClass()) continue;
    const RuleText text = splitRule(rule->Podminka);
    const bool forward = text.direction == "NAPRED";
    // Mode 0 asks for a forward jump, other modes for the opposite. A rule of the wrong direction
    // ends the search; later rules are not tried.
    if (forward != (mode == 0)) return {};
    bool holds = false;
    try {
      holds = PodminkaPlati(text.condition);
    } catch (const std::exception&) {
      ShowMessage("Nedokážu vyhodnotit podminku \"" + text.condition + "\".");
      // A condition that cannot be evaluated also ends the search, so a broken rule does not let a
      // later one decide the jump.
      return {};
    }
    if (holds) {
      // The target is named by a child element of the rule. A rule that holds but has no such
      // child gives no jump.
      TElement* target = rule->FindElementByClass(TOkynkoTlacitko::staticClass());
      return target ? target->Name() : std::string();
    }
  }
  return {};
}

bool ProvedAkcePoEntru(std::string_view key) { return !runActions(key, TAkcePoEntru::staticClass()).empty(); }

bool ProvedAkcePoExitu(std::string_view key) { return !runActions(key, TAkcePoExitu::staticClass()).empty(); }

// The first value tells whether any action ran, the second whether one of them was the refresh
// command, compared without blanks, letter case or trailing '%'.
std::pair<bool, bool> ProvedAkcePoEntruIhned(std::string_view key) {
  const std::vector<std::string> ran = runActions(key, TAkcePoEntruIhned::staticClass());
  bool refresh = false;
  for (const std::string& name : ran) refresh = refresh || LowerCaseCz(RemoveSpaces(commandName(name))) == "obnovobrazovku";
  return {!ran.empty(), refresh};
}

// The target is a control name with an optional property after '#', which selects the column in a
// grid. An empty or unknown name changes nothing.
void NastavPolicko(const std::vector<NavigationControl*>& components, std::string_view target, bool dropDown) {
  if (target.empty()) return;
  std::string name, property;
  SplitAtSubstring(target, "#", name, property);
  NavigationControl* found = nullptr;
  for (NavigationControl* c : components) {
    if (!c || !SameTextCz(c->Name(), name)) continue;
    if (c->Kind() == ControlKind::NotWindowed) {
      ShowMessage("Nastavovaná kontrola \"" + UpperCaseCz(name) + "\" neni typu TWinControl");
      // The search goes on after the message, so a later control of the same name can still be
      // used.
      continue;
    }
    found = c;
    break;
  }
  if (!found) return;
  found->Activate();
  if (found->Kind() == ControlKind::BoundGrid) {
    const TLesniMnozina* set = found->BoundSet();
    const TElement* current = set ? set->AktualniPrvek() : nullptr;
    // Row 0 stays selected when the set has no current element or the grid does not show it.
    int row = 0;
    for (int r = 0; current && r < found->RowCount(); ++r)
      if (found->RowElement(r) == current) row = r;
    // A property without a column of its own goes to the first column.
    const int column = std::max(found->SloupecProperty(property), 0);
    found->SetCurrentCell(row, column);
    found->Activate();
  } else if (found->Kind() == ControlKind::ComboBox && dropDown) {
    found->DropDown();
  }
}

}  // namespace lhp::seteditor
