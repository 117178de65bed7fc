// The run's table of object handles.
#include "framework/core/object_handles.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/assert.h"
#include "framework/core/class_info.h"

namespace lhp {

// ---- the table -------------------------------------------------------------------------

void ObjectHandles::Table::insert(std::uint32_t handle, const Object* o) {
  if (handle == 0) return;
  const std::size_t p = handle >> kPageBits;
  if (p >= pages_.size()) {
    // The newest page so far is one of the older pages now: given back
    // when its objects are already gone.
    if (!pages_.empty() && pages_.back() && pages_.back()->live == 0) {
      pages_.back().reset();
      --held_;
    }
    pages_.resize(p + 1);
  }
  if (!pages_[p]) {
    pages_[p] = std::make_unique<Page>();
    ++held_;
  }
  Page& page = *pages_[p];
  const Object*& slot = page.entries[handle & kPageMask];
  if (!slot && o) {
    ++page.live;
    ++count_;
  } else if (slot && !o) {
    --page.live;
    --count_;
  }
  slot = o;
}

bool ObjectHandles::Table::erase(std::uint32_t handle) {
  if (handle == 0) return false;
  const std::size_t p = handle >> kPageBits;
  if (p >= pages_.size() || !pages_[p]) return false;
  Page& page = *pages_[p];
  const Object*& slot = page.entries[handle & kPageMask];
  if (!slot) return false;
  slot = nullptr;
  --page.live;
  --count_;
  // Handles below the newest page are never given again: an emptied page
  // of them is memory nobody will look up.
  if (page.live == 0 && p + 1 < pages_.size()) {
    pages_[p].reset();
    --held_;
  }
  return true;
}

// ---- handles -----------------------------------------------------------------------------

ObjectHandles::Table& ObjectHandles::table() {
  static Table* t = made_ = new Table();
  return *t;
}

namespace {
std::uint32_t g_nextHandle = 1;
}

std::uint32_t ObjectHandles::handleOf(const Object* o) {
  if (!o) return 0;
  if (o->handle_ != 0) return o->handle_;
  return giveHandle(o);
}

std::uint32_t ObjectHandles::giveHandle(const Object* o) {
  if (g_nextHandle == 0x7FFFFFFFu) {
    // Two thousand million objects in one run: handles would have to be reused.
    std::fputs("ObjectHandles: handle space exhausted\n", stderr);
    std::abort();
  }
  o->handle_ = g_nextHandle++;
  table().insert(o->handle_, o);
  return o->handle_;
}

void ObjectHandles::forget(const Object* o) {
  LHP_ASSERT(o && o->handle_ != 0 && made_, "forgetting a handle twice, or one never given");
  // A handle was given, so the table is made.
  [[maybe_unused]] bool erased = made_->erase(o->handle_);
  LHP_ASSERT(erased, "forgetting a handle twice");
  o->handle_ = 0;
}

std::size_t ObjectHandles::liveCount() { return table().size(); }

}  // namespace lhp
