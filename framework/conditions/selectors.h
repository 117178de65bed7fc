#pragma once
// The tools around conditions: the creators that parse a text into a tree,
// and the selectors that walk an element tree depth first and collect the
// elements on which a condition holds.
//
// The selectors are recursors that visit before the children (pre-order),
// the root too:
//   TAllSelector       every match of an owner class, the root included
//   TFirstSelector     the topmost match on each branch (nothing below a match)
//   TAbsFirstSelector  the first match of the whole walk
//   TLevelSelector     every match down to Maxlevel (1: the root only)
// The last three keep only elements that have an owner. Matches are added
// to the output entity "Selected elements" (NextElement: the element stays
// where it is and gains one more owner); the caller owns that entity. Every
// Execute parses Condition anew and appends to what the output already holds.
// A walk in which the condition met a division by zero or an overflow posts
// one warning (code 8) naming the condition, the fault and how often it came.

#include <string>

#include "framework/conditions/condition.h"
#include "framework/conditions/recursor.h"
#include "framework/tools/tools.h"

namespace lhp {

// Parses Command into an expression tree: Output is a new TExpression, or nil
// for an empty Command. The caller owns the output.
class TExpressionCreator : public TTool {
  LHP_CLASS(TExpressionCreator, TTool)
 public:
  std::string Command;
  void Execute() override;
  virtual OperatorPtr Parse(const std::string& text) { return ParseExpression(text); }
};

// Parses Command into a condition: Output is a new TCondition named
// "Condition" (without a tree for an empty Command). The caller owns it.
class TCondCreator : public TExpressionCreator {
  LHP_CLASS(TCondCreator, TExpressionCreator)
 public:
  void Execute() override;
};

class TSelector : public TRecursor {
  LHP_CLASS(TSelector, TRecursor)
 public:
  std::string Condition;

  TOwnerEntity* GetOutputEntity();
  TCondCreator* GetCreator();
  void SetConditionTree(TCondition* condition);
  TCondition* ConditionTree() const { return condition_.get(); }

  void Execute() override;
  bool WantBefore(TElement*) override { return true; }
  bool WantAfter(TElement*) override { return false; }
  void Init() override;

 protected:
  // Whether the condition holds on the element.
  bool Holds(TElement* e);
  void Add(TElement* e) { GetOutputEntity()->SetNextElement(e); }

 private:
  WeakRef<TCondition> condition_;
  WeakRef<TCondCreator> creator_;
};

class TAllSelector : public TSelector {
  LHP_CLASS(TAllSelector, TSelector)
 public:
  void Visit(TElement* e) override;
};

class TFirstSelector : public TSelector {
  LHP_CLASS(TFirstSelector, TSelector)
 public:
  bool WantInside(TElement* e) override { return As<TEntity>(e) && !matched_; }
  void Visit(TElement* e) override;
  void Init() override;
  void Recurse(TElement* e) override;

 private:
  bool matched_ = false;
};

class TAbsFirstSelector : public TSelector {
  LHP_CLASS(TAbsFirstSelector, TSelector)
 public:
  bool WantInside(TElement* e) override { return As<TEntity>(e) && !found_; }
  void Visit(TElement* e) override;
  void Init() override;

 private:
  bool found_ = false;
};

class TLevelSelector : public TSelector {
  LHP_CLASS(TLevelSelector, TSelector)
 public:
  std::int32_t Maxlevel = 0;

  bool WantInside(TElement* e) override { return As<TEntity>(e) && Level < Maxlevel; }
  void Visit(TElement* e) override;
};

// Takes the selected elements out of an output entity without freeing any
// of them, then frees the entity.
void FreeSelection(TOwnerEntity* output);

// Registers TExpression, TCondition, the creators and the selectors.
void RegisterConditionClasses();

}  // namespace lhp
