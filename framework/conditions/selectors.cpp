// The condition and expression creators and the selectors that collect elements by a condition.
#include "framework/conditions/selectors.h"

#include "framework/core/class_registry.h"
#include "base/string_helpers.h"

namespace lhp {

// ---- creators -----------------------------------------------------------------------

LHP_DEFINE_CLASS(TExpressionCreator, [](auto& b) { b.field("Command", &TExpressionCreator::Command); })
LHP_DEFINE_CLASS_NOPROPS(TCondCreator)

void TExpressionCreator::Execute() {
  TTool::Execute();
  // Cleared before parsing, so an empty Command or a text on which Parse throws leaves nil, not
  // the tree of an earlier run.
  SetOutput(nullptr);
  if (Command.empty()) return;
  auto e = std::make_unique<TExpression>();
  e->SetText(Command);
  e->SetRoot(Parse(Command));
  SetOutput(e.release());
}

void TCondCreator::Execute() {
  TTool::Execute();
  auto c = std::make_unique<TCondition>();
  c->SetText(Command);
  // An empty Command still yields a condition, but one without a tree, which evaluates to false.
  if (!Command.empty()) c->SetRoot(Parse(Command));
  SetOutput(c.release());
}

// ---- selectors ----------------------------------------------------------------------

LHP_DEFINE_CLASS(TSelector, [](auto& b) { b.field("Condition", &TSelector::Condition); })
LHP_DEFINE_CLASS_NOPROPS(TAllSelector)
LHP_DEFINE_CLASS_NOPROPS(TFirstSelector)
LHP_DEFINE_CLASS_NOPROPS(TAbsFirstSelector)
LHP_DEFINE_CLASS(TLevelSelector, [](auto& b) { b.field("Maxlevel", &TLevelSelector::Maxlevel); })

TOwnerEntity* TSelector::GetOutputEntity() {
  // An entity left from an earlier run is reused, which is why runs append until the caller sets
  // Output to nil.
  if (auto* out = As<TOwnerEntity>(Output())) return out;
  auto* out = new TOwnerEntity();
  out->SetName("Selected elements");
  SetOutput(out);
  return out;
}

TCondCreator* TSelector::GetCreator() {
  if (TCondCreator* c = creator_.get()) return c;
  auto* c = new TCondCreator();
  c->SetName("Condition Creator");
  AddTool(c);
  creator_ = c;
  return c;
}

void TSelector::SetConditionTree(TCondition* condition) {
  if (TCondition* old = condition_.get()) {
    // Setting the same tree again must stop here, or FreeParameter would free the condition about
    // to be kept.
    if (old == condition) return;
    condition_.reset();
    FreeParameter(old);
  }
  condition_ = condition;
  if (condition) AddParameter(condition);
}

void TSelector::Init() {
  TRecursor::Init();
  // Made before the checks, so a run that throws on a bad Condition still leaves an entity for the
  // caller to free.
  GetOutputEntity();
  if (TrimBlanks(Condition).empty()) throw SyntaxExcept("Ocekavam indentifikator", 1);
  TCondCreator* creator = GetCreator();
  creator->Command = Condition;
  creator->Execute();
  SetConditionTree(As<TCondition>(creator->Output()));
  // The condition now hangs on the selector as a parameter, so the creator lets go of it.
  creator->SetOutput(nullptr);
}

void TSelector::Execute() {
  TRecursor::Execute();
  TCondition* c = condition_.get();
  if (c && c->FaultCount() > 0) {
    PostWarning("Podmínka " + c->Text() + ": " + c->LastFault() + " (" + std::to_string(c->FaultCount()) + "x)");
  }
}

bool TSelector::Holds(TElement* e) {
  TCondition* c = condition_.get();
  if (!c) return false;
  return EvaluateCondition(e, c);
}

void TAllSelector::Visit(TElement* e) {
  if ((As<TOwnerElement>(e) || As<TOwnerEntity>(e)) && Holds(e)) Add(e);
}

void TFirstSelector::Visit(TElement* e) {
  if (Holds(e) && e->OwnersCount() > 0) {
    Add(e);
    matched_ = true;
  } else {
    // A matching root without an owner lands here too, so WantInside still opens it.
    matched_ = false;
  }
}

void TFirstSelector::Init() {
  TSelector::Init();
  matched_ = false;
}

void TFirstSelector::Recurse(TElement* e) {
  TSelector::Recurse(e);
  // Dropped once the subtree is done, so a match closes its own branch and not the siblings after
  // it.
  matched_ = false;
}

void TAbsFirstSelector::Visit(TElement* e) {
  if (found_) return;
  if (Holds(e) && e->OwnersCount() > 0) {
    Add(e);
    found_ = true;
  }
}

void TAbsFirstSelector::Init() {
  TSelector::Init();
  // Left set from an earlier run, found_ would make Visit return at once and nothing would be
  // added.
  found_ = false;
}

void TLevelSelector::Visit(TElement* e) {
  // The depth limit sits in WantInside: with Maxlevel 2 the root at Level 1 is opened, its
  // children at Level 2 are not.
  if (Holds(e) && e->OwnersCount() > 0) Add(e);
}

// The elements still belong to the walked tree, so the entity is emptied before the delete. The
// caller must then reset any Output that pointed to it.
void FreeSelection(TOwnerEntity* output) {
  if (!output) return;
  while (output->Count() > 0) output->SetElementToRemove(output->GetElement(output->Count() - 1));
  delete output;
}

void RegisterConditionClasses() {
  RegisterElementClass(TExpression::staticClass());
  RegisterElementClass(TCondition::staticClass());
  RegisterElementClass(TExpressionCreator::staticClass());
  RegisterElementClass(TCondCreator::staticClass());
  RegisterElementClass(TSelector::staticClass());
  RegisterElementClass(TAllSelector::staticClass());
  RegisterElementClass(TFirstSelector::staticClass());
  RegisterElementClass(TAbsFirstSelector::staticClass());
  RegisterElementClass(TLevelSelector::staticClass());
}

}  // namespace lhp
