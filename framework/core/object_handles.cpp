// The run's table of object handles.
#include "framework/core/object_handles.h"

#include <cstdio>
#include <cstdlib>

#include "base/assert.h"
#include "framework/core/class_info.h"

namespace lhp {

std::unordered_map<std::uint32_t, const Object*>& ObjectHandles::table() {
  static auto* t = new std::unordered_map<std::uint32_t, const Object*>();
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
    table().emplace(o->handle_, o);
  }
  return o->handle_;
}

Object* ObjectHandles::find(std::uint32_t handle) {
  if (handle == 0) return nullptr;
  auto& t = table();
  auto it = t.find(handle);
  return it == t.end() ? nullptr : const_cast<Object*>(it->second);
}

void ObjectHandles::forget(const Object* o) {
  LHP_ASSERT(o && o->handle_ != 0, "forgetting a handle twice, or one never given");
  [[maybe_unused]] std::size_t erased = table().erase(o->handle_);
  LHP_ASSERT(erased == 1, "forgetting a handle twice");
  o->handle_ = 0;
}

}  // namespace lhp
