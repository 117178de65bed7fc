// The run's table of object handles.
#include "framework/core/object_handles.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/assert.h"
#include "framework/core/class_info.h"

namespace lhp {

// ---- the table -------------------------------------------------------------------------

void ObjectHandles::Table::grow() {
  std::vector<Slot> old = std::move(slots_);
  std::size_t capacity = old.empty() ? 256 : old.size() * 2;
  slots_.assign(capacity, Slot{});
  mask_ = capacity - 1;
  shift_ = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  for (const Slot& s : old) {
    if (s.handle == 0) continue;
    std::size_t i = home(s.handle);
    while (slots_[i].handle != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

void ObjectHandles::Table::insert(std::uint32_t handle, const Object* o) {
  // At most half full: probes stay short.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  std::size_t i = home(handle);
  while (slots_[i].handle != 0) {
    if (slots_[i].handle == handle) {
      slots_[i].object = o;
      return;
    }
    i = (i + 1) & mask_;
  }
  slots_[i] = Slot{handle, o};
  ++count_;
}

const Object* ObjectHandles::Table::find(std::uint32_t handle) const {
  if (count_ == 0 || handle == 0) return nullptr;
  for (std::size_t i = home(handle);; i = (i + 1) & mask_) {
    const Slot& s = slots_[i];
    if (s.handle == handle) return s.object;
    if (s.handle == 0) return nullptr;
  }
}

bool ObjectHandles::Table::erase(std::uint32_t handle) {
  if (count_ == 0 || handle == 0) return false;
  std::size_t i = home(handle);
  while (slots_[i].handle != handle) {
    if (slots_[i].handle == 0) return false;
    i = (i + 1) & mask_;
  }
  // Close the gap: a later entry of the run moves back when its home slot
  // does not lie between the gap and itself.
  std::size_t gap = i;
  for (std::size_t j = (gap + 1) & mask_; slots_[j].handle != 0; j = (j + 1) & mask_) {
    std::size_t h = home(slots_[j].handle);
    bool stays = gap <= j ? (gap < h && h <= j) : (gap < h || h <= j);
    if (stays) continue;
    slots_[gap] = slots_[j];
    gap = j;
  }
  slots_[gap] = Slot{};
  --count_;
  return true;
}

// ---- handles -----------------------------------------------------------------------------

ObjectHandles::Table& ObjectHandles::table() {
  static auto* t = new Table();
  return *t;
}

namespace {
std::uint32_t g_nextHandle = 1;
}

std::uint32_t ObjectHandles::handleOf(const Object* o) {
  if (!o) return 0;
  if (o->handle_ == 0) {
    if (g_nextHandle == 0x7FFFFFFFu) {
      // Two thousand million objects in one run: handles would have to be reused.
      std::fputs("ObjectHandles: handle space exhausted\n", stderr);
      std::abort();
    }
    o->handle_ = g_nextHandle++;
    table().insert(o->handle_, o);
  }
  return o->handle_;
}

Object* ObjectHandles::find(std::uint32_t handle) {
  return const_cast<Object*>(table().find(handle));
}

void ObjectHandles::forget(const Object* o) {
  LHP_ASSERT(o && o->handle_ != 0, "forgetting a handle twice, or one never given");
  [[maybe_unused]] bool erased = table().erase(o->handle_);
  LHP_ASSERT(erased, "forgetting a handle twice");
  o->handle_ = 0;
}

std::size_t ObjectHandles::liveCount() { return table().size(); }

}  // namespace lhp
