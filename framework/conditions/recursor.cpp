// TRecursor, the depth-first walker over element trees with its hooks.
#include "framework/conditions/recursor.h"

#include <algorithm>

#include "framework/core/class_registry.h"
#include "framework/conditions/grouper.h"
#include "framework/core/ui_services.h"

namespace lhp {

// Walks an element tree depth first and calls overridable hooks around each element. Execute
// handles the root and hands its children to Recurse, which calls itself for nested entities; both
// share the set of handles already met, the error list and Level. Only the outermost Execute
// clears the set and shows the box, so a walk started from inside a visit joins the running one.
// The tool variant does its work inside the hooks, and the last function registers it together
// with the grouper classes.
LHP_DEFINE_CLASS(TRecursor, [](auto& b) {
  b.field("NotInside", &TRecursor::NotInside);
  b.field("Level", &TRecursor::Level);
})

LHP_DEFINE_CLASS(TRecursorWithTools, [](auto& b) {
  b.prop("BeforeTool", &TRecursorWithTools::BeforeTool, &TRecursorWithTools::SetBeforeTool);
  b.prop("AfterTool", &TRecursorWithTools::AfterTool, &TRecursorWithTools::SetAfterTool);
  b.prop("QGoInsideTool", &TRecursorWithTools::QGoInsideTool, &TRecursorWithTools::SetQGoInsideTool);
})

bool TRecursor::SeenHandles::insert(std::uint32_t handle) {
  if (handle == 0) return true;  // no object: nothing to remember
  // Keeps the table at most half full, so a probe finds an empty slot and ends. With 64 slots the
  // 33rd handle makes 66 > 64 and doubles the table; sizes stay powers of two, as the mask below
  // needs.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots_.size() * 2), 0);
    old.swap(slots_);
    count_ = 0;
    for (std::uint32_t h : old)
      if (h) insert(h);
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = (handle * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == handle) return false;
    if (slots_[i] == 0) {
      slots_[i] = handle;
      ++count_;
      return true;
    }
  }
}

void TRecursor::SeenHandles::clear() {
  if (count_ == 0) return;
  std::fill(slots_.begin(), slots_.end(), 0u);
  count_ = 0;
}

bool TRecursor::firstVisit(const TElement* e) { return seen_.insert(ObjectHandles::handleOf(e)); }

void TRecursor::NoteFailure(const std::string& childName) {
  errors_.push_back("chyba při načítaní elementu \"" + childName + "\" recursorem \"" + Name() + "\"");
}

void TRecursor::reportErrors() {
  if (errors_.empty()) return;
  // One box for the whole walk; a systematic failure over thousands of
  // elements shows its first lines and the count of the rest.
  constexpr std::size_t kShown = 20;
  std::string text;
  for (std::size_t i = 0; i < errors_.size() && i < kShown; ++i) {
    if (!text.empty()) text += "\n";
    text += errors_[i];
  }
  if (errors_.size() > kShown) text += "\n... (+" + std::to_string(errors_.size() - kShown) + ")";
  ShowMessage(text);
}

void TRecursor::Execute() {
  Level = 1;
  TElement* root = Input();
  if (!root) return;
  bool outermost = depth_ == 0;
  if (outermost) {
    seen_.clear();
    errors_.clear();
  }
  ++depth_;
  try {
    Init();
    // The result is ignored: a root already met by an outer walk is still handled, and marking it
    // stops a cycle from coming back to it.
    firstVisit(root);
    if (WantBefore(root)) Visit(root);
    if (WantInside(root)) Recurse(root);
    if (WantAfter(root)) Visit(root);
  } catch (...) {
    // Without this, the next Execute would count as nested and keep the old handles and errors.
    --depth_;
    if (outermost) reportErrors();
    throw;
  }
  --depth_;
  if (outermost) reportErrors();
}

bool TRecursor::WantInside(TElement* e) { return As<TEntity>(e) != nullptr; }

void TRecursor::Recurse(TElement* e) {
  auto* entity = As<TEntity>(e);
  if (NotInside || !entity) return;
  // One list of children per nesting depth, kept between calls: the walk of
  // a row allocates nothing once the lists have grown.
  if (childLists_.size() <= recurseDepth_) childLists_.resize(recurseDepth_ + 1);
  std::vector<WeakRef<TElement>>& children = childLists_[recurseDepth_];
  children.clear();
  if (const auto* c = entity->Children()) {
    children.reserve(c->size());
    for (TElement* child : *c) children.emplace_back(child);
  }
  // Restores the depth on exceptions too. A nested Execute does not reset it, so its walk takes
  // the next list and leaves the outer children intact.
  struct Nesting {
    std::size_t& depth;
    explicit Nesting(std::size_t& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(recurseDepth_);
  WeakRef<TEntity> self(entity);
  const std::uint32_t snapshotAt = entity->ChangeCount();
  ++Level;
  const std::int32_t level = Level;
  for (auto& ref : children) {
    TElement* child = ref.get();
    if (!child) continue;
    // Freed or taken out by an earlier visit: no longer part of the walk.
    TEntity* parent = self.get();
    if (!parent) continue;
    if (parent->ChangeCount() != snapshotAt && parent->IndexOf(child) < 0) continue;
    if (!firstVisit(child)) continue;
    // Copied now, since a hook may free the child before it throws.
    std::string childName = child->Name();
    try {
      if (WantBefore(child)) Visit(child);
      if (ref.get() && WantInside(child)) Recurse(child);
      if (ref.get() && WantAfter(child)) Visit(child);
    } catch (const EStopWalk&) {
      // Each nesting takes back its own step: a stop at Level 3 leaves 2, then 1 once it reaches
      // Execute.
      Level = level - 1;
      throw;
    } catch (...) {
      // A failure deeper down may leave Level changed; the next sibling needs this depth again.
      Level = level;
      NoteFailure(childName);
    }
  }
  Level = level - 1;
}

// ---- TRecursorWithTools -------------------------------------------------------------

bool TRecursorWithTools::WantBefore(TElement* e) {
  if (TTool* t = before_.get()) {
    t->SetInput(e);
    t->Execute();
  }
  // False keeps Visit from being called; the tool has already done the work.
  return false;
}

bool TRecursorWithTools::WantAfter(TElement* e) {
  if (TTool* t = after_.get()) {
    t->SetInput(e);
    t->Execute();
  }
  return false;
}

bool TRecursorWithTools::WantInside(TElement* e) {
  if (!As<TEntity>(e)) return true;
  TTool* t = goInside_.get();
  if (!t) return true;
  t->SetInput(e);
  t->Execute();
  // Output is not cleared before the run, so the tool must set it each time, or an earlier answer
  // counts again.
  return t->Output() != nullptr;
}

void RegisterRecursorClasses() {
  RegisterElementClass(TRecursorWithTools::staticClass());
  RegisterElementClass(TGroupper::staticClass());
  RegisterElementClass(TPropsAndClass::staticClass());
}

}  // namespace lhp
