#pragma once
// Numbers that identify live objects within one run, and the weak reference
// built on them.

#include <cstdint>
#include <unordered_map>

namespace lhp {

class Object;

// A handle is given on request, never reused within the run and dropped when
// the object dies, so that a number read back from a text, a script or a
// message either finds the same object or finds nothing.
class ObjectHandles {
 public:
  static std::uint32_t handleOf(const Object* o);  // 0 for nullptr
  static Object* find(std::uint32_t handle);        // nullptr when dead or unknown
  static void forget(const Object* o);              // called by ~Object, once per handle

 private:
  static std::unordered_map<std::uint32_t, const Object*>& table();
};

// A reference that does not own its object and reads as nullptr once the object is gone.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* o) : handle_(ObjectHandles::handleOf(o)) {}  // NOLINT: implicit by design
  WeakRef& operator=(T* o) {
    handle_ = ObjectHandles::handleOf(o);
    return *this;
  }
  T* get() const { return handle_ ? static_cast<T*>(ObjectHandles::find(handle_)) : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { handle_ = 0; }

 private:
  std::uint32_t handle_ = 0;
};

}  // namespace lhp
