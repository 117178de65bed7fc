#pragma once
// Conditions and expressions: the parser that turns a condition text into an
// operator tree (condition_operators.h), the elements that hold a parsed tree
// and the entry points the rest of the system calls.
//
// Parsing, for a text of length L:
//  1. A blank text: "Ocekavam vyraz" at 1.
//  2. A binary operator found by FindSplitOperator splits the text: nothing
//     after it gives "Ocekavam vyraz" at L + 1, one at position 1 the same at 1.
//     Both sides are parsed; errors of the right side are moved by the
//     position of the operator's last character.
//  3. Otherwise the first non-blank character decides:
//       'lit'        String constant; text after it: "Chyba v syntaxi"
//       ( expr )     a group; inner errors moved by 1; text after: "Chyba v syntaxi"
//       + rest       the rest itself; a quote after the sign: "Vyraz nema smysl"
//       - digits     a negative number literal; - other: unary minus over the rest
//       digits       Integer constant when truncation keeps the value, else Float;
//                    text after: "Chyba v sytaxi"; 1.2.3: "Chybna hodnota"
//       CLASS(x), ANCESTOR(x), EXISTSPROP(x)
//                    "(" right after the word ("Ocekavam: (" otherwise); x is
//                    wrapped in quotes and parsed, so it is a text as written
//       ROUND(e) ... TOINTEGER(e)   functions; errors inside keep their positions
//       NOT rest     negates the whole rest (so NOT a = b is (NOT a) = b)
//       other word   a property read of the word in capitals (FIND, ODD, TRUE
//                    and VZDY included); text after it: "Chyba v systaxi"
//       anything else  "Nesmyslny znak"
// Positions that reach the caller count characters (the texts are UTF-8
// inside the program and one byte per character in the stored files).
// Nesting deeper than kMaxConditionDepth gives "Vyraz je prilis slozity".

#include <memory>
#include <string>
#include <string_view>

#include "framework/conditions/condition_operators.h"
#include "framework/conditions/condition_syntax.h"
#include "framework/core/element.h"

namespace lhp {

inline constexpr int kMaxConditionDepth = 400;

// The recursive parser; raises SyntaxExcept. The caller owns the tree.
OperatorPtr ParseExpression(std::string_view text);

// A parsed expression: the tree, its context elements and the faults
// (division by zero, overflow) met while evaluating it.
class TExpression : public TOwnerElement {
  LHP_CLASS(TExpression, TOwnerElement)
 public:
  void SetRoot(OperatorPtr root) { root_ = std::move(root); }
  const TOperator* Root() const { return root_.get(); }
  const std::string& Text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }

  // The context list: position 0 is the element the expression reads.
  // Putting an element beyond the end first repeats it up to that position.
  void SetContextElement(int position, TElement* e);
  // EListError for a position that was never set.
  TElement* GetContextElement(int position) const { return ctx_.element(position); }

  // The value with the context as it is set; no value without a tree.
  CondValue Evaluate();
  CondValue EvaluateOn(TElement* e) {
    SetContextElement(0, e);
    return Evaluate();
  }

  int FaultCount() const { return ctx_.faults; }
  const std::string& LastFault() const { return ctx_.lastFault; }
  void ClearFaults() {
    ctx_.faults = 0;
    ctx_.lastFault.clear();
  }
  std::string Describe() const { return root_ ? root_->Describe() : std::string("nil"); }

 private:
  OperatorPtr root_;
  EvalContext ctx_;
  std::string text_;
};

// The root of a condition: true only when the tree gives the Boolean true.
class TCondition : public TExpression {
  LHP_CLASS(TCondition, TExpression)
 public:
  TCondition();
  bool IsTrue();
};

// A condition for the text; an empty text gives a condition without a tree,
// which is false. SyntaxExcept passes to the caller.
std::unique_ptr<TCondition> CreateCondition(std::string_view text);
// An expression for the text; nullptr for an empty text.
std::unique_ptr<TExpression> CreateExpression(std::string_view text);
// True for no condition at all; otherwise the condition on the element.
bool EvaluateCondition(TElement* element, TCondition* condition);


}  // namespace lhp
