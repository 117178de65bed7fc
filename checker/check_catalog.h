#pragma once
// The check boxes of the checker's two check forms -- the main form and the
// enterprise form -- with their numbers, component names and captions, the
// rules that lay them out and turn a caption back into a number, and which
// numbered checks this build performs.
//
// A check that is not built is never offered: the form disables its box and
// the engine never runs it, so no check passes by reporting nothing.

#include <span>
#include <string>
#include <string_view>

namespace lhp::checker {

enum class CheckFormKind { Main, Enterprise };

struct CheckBoxInfo {
  int number;             // the check's number, also its bit in the check set
  const char* component;  // the box's component name (ChKontOznDil, ...)
  const char* caption;    // the caption without its number
  CheckFormKind form;
};

// Every box of both forms (113), in number order; 61 and 99 have none.
std::span<const CheckBoxInfo> checkBoxes();
// The box of a number; nullptr for numbers without one.
const CheckBoxInfo* findCheckBox(int number);
// The caption as the form shows it: the number, ".", the caption.
std::string numberedCaption(const CheckBoxInfo& box);

// CisloZTitulku: the caption's text before its first "." with every blank
// removed, as a whole number; 0 when that is empty (no ".") or not a number.
int CisloZTitulku(std::string_view caption);

// Where a box of the number goes: the main form four to a row from number
// 1, the first row five rows down; the enterprise form three to a row from
// 84, two rows down; rows 1.2 box heights apart.
struct BoxPosition {
  int top = 0;
  int left = 0;
};
BoxPosition checkBoxPosition(CheckFormKind form, int number, int width, int height);

// The numbered checks this build performs: those of builtChecks().
bool isCheckBuilt(int number);

}  // namespace lhp::checker
