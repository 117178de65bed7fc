#pragma once
// The navigation rules of the editor's grids: data decide where the cursor
// goes after Enter in a bound grid, and which facade commands run when the
// user enters, confirms or leaves a cell.
//
// A rule set is an element named "PohybKurzoru" among the children of the
// world's object model; its children are groups named by a cell key
// ("Grid#Property") or a grid key ("Grid"), matched ignoring case. In a
// group, a jump rule TPodminkaSkoku holds a condition, optionally followed
// by "::" and a direction word ("NAPRED" for forward), and a
// TOkynkoTlacitko child whose name is the target cell key. The actions
// (TAkcePoEntru deferred after Enter, TAkcePoEntruIhned immediately on
// Enter, TAkcePoExitu on leaving the cell) are named by the Boolean
// write-only facade command they run, with any trailing "%" ignored.
// Conditions and commands work on a new TLHCPrezCele over the plan of the
// forest unit named "TLesniCelek" in the object model. The editor places no
// rule set; a program or a script may.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/element.h"

namespace lhp {
class TLesniMnozina;
}

namespace lhp::seteditor {

class TOkynkoTlacitko : public TOwnerEntity {
  LHP_CLASS(TOkynkoTlacitko, TOwnerEntity)
};

class TPodminkaSkoku : public TOwnerEntity {
  LHP_CLASS(TPodminkaSkoku, TOwnerEntity)
 public:
  std::string Podminka;
};

class TPohybKurzoru : public TOwnerEntity {
  LHP_CLASS(TPohybKurzoru, TOwnerEntity)
};

class TAkcePoExitu : public TPodminkaSkoku {
  LHP_CLASS(TAkcePoExitu, TPodminkaSkoku)
};

class TAkcePoEntru : public TPodminkaSkoku {
  LHP_CLASS(TAkcePoEntru, TPodminkaSkoku)
};

class TAkcePoEntruIhned : public TPodminkaSkoku {
  LHP_CLASS(TAkcePoEntruIhned, TPodminkaSkoku)
};

// Registers the six classes in this order: TOkynkoTlacitko, TPodminkaSkoku,
// TPohybKurzoru, TAkcePoExitu, TAkcePoEntru, TAkcePoEntruIhned.
void RegisterNavigationRuleClasses();

// The answer of DalsiPolicko without a rule set or without the key's group.
inline constexpr const char* kNoRuleSet = "PohybKurzoru=nil";

// True for "VZDY" (any case, blanks ignored); otherwise the condition on a
// new facade over the forest unit's plan. Throws when the condition cannot
// be parsed or there is no forest unit to evaluate it on.
bool PodminkaPlati(std::string_view condition);
// Sets the facade's Boolean property of that name (trailing "%" removed).
void ProvedAkci(std::string_view command);

// The target cell after Enter: mode 0 walks the rules marked NAPRED, mode 1
// the others, each only up to the first rule of the other mode; the first
// whose condition holds answers its target. Empty when none applies, and
// when a condition cannot be evaluated (shown as "Nedokážu vyhodnotit
// podminku "…"."). kNoRuleSet without the rule set or the group.
std::string DalsiPolicko(std::string_view key, int mode);

// Run every action of that kind in the key's group whose condition holds;
// the answer is whether any ran. A condition that cannot be evaluated
// throws to the grid's handler.
bool ProvedAkcePoEntru(std::string_view key);
bool ProvedAkcePoExitu(std::string_view key);
// The same for the immediate actions; second: one of those run was
// "Obnov Obrazovku" (trailing "%", case and blanks ignored).
std::pair<bool, bool> ProvedAkcePoEntruIhned(std::string_view key);

// ---- going to a cell ----

enum class ControlKind { NotWindowed, Windowed, BoundGrid, ComboBox };

// A component of a form as NastavPolicko sees it; the form's widgets
// (seteditor/ui) and the tests implement it.
class NavigationControl {
 public:
  virtual ~NavigationControl() = default;
  virtual std::string Name() const = 0;
  virtual ControlKind Kind() const = 0;
  // Makes the control the form's active control.
  virtual void Activate() = 0;
  // A bound grid: the set it shows, its rows' elements, the column whose
  // descriptor has the property name (ignoring case; -1 for none), and
  // the current cell.
  virtual const TLesniMnozina* BoundSet() const { return nullptr; }
  virtual int RowCount() const { return 0; }
  virtual const TElement* RowElement(int /*row*/) const { return nullptr; }
  virtual int SloupecProperty(std::string_view /*property*/) const { return -1; }
  virtual void SetCurrentCell(int /*row*/, int /*column*/) {}
  // A combo box: drops its list down.
  virtual void DropDown() {}
};

// Makes the target "Component#Property" the active cell: the first
// windowed control of that name (ignoring case) among the form's
// components in order; another component of the name is shown as "not a
// windowed control" and passed. A grid goes to the last row showing its
// set's current element (row 0 when none) and the property's column (the
// first column when it has none); a combo box drops down when asked. An
// empty target changes nothing.
void NastavPolicko(const std::vector<NavigationControl*>& components, std::string_view target, bool dropDown);

}  // namespace lhp::seteditor
