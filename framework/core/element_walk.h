#pragma once
// The post-order walk over child lists that the stream writers number and
// write their records in: every child before the entity that holds it.

#include <cstddef>
#include <vector>

#include "framework/core/element.h"

namespace lhp {

// Walks the elements reachable from start through child lists, each once.
// enter(e) is asked when the walk meets e, before its children, and answers
// whether to walk it (false for an element already walked or being walked,
// which also ends cycles); visit(e) follows once e's children are done.
// Iterative, so a deep tree does not exhaust the stack; a visit may start a
// walk of its own. The child lists must not change during the walk.
template <class Enter, class Visit>
void WalkPostOrder(TElement* start, Enter&& enter, Visit&& visit) {
  struct Frame {
    TElement* e;
    std::size_t next;  // the next child to meet
  };
  std::vector<Frame> stack;
  auto meet = [&](TElement* e) {
    if (e && enter(e)) stack.push_back({e, 0});
  };
  meet(start);
  while (!stack.empty()) {
    Frame& f = stack.back();
    auto* ent = As<TEntity>(f.e);
    const auto* kids = ent ? ent->Children() : nullptr;
    if (kids && f.next < kids->size()) {
      meet((*kids)[f.next++]);  // f may dangle after this
      continue;
    }
    TElement* e = f.e;
    stack.pop_back();
    visit(e);
  }
}

}  // namespace lhp
