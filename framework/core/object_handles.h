#pragma once
// Numbers that identify live objects within one run, and the weak reference
// built on them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lhp {

class Object;

// A handle is given on request, never reused within the run and dropped when
// the object dies, so that a number read back from a text, a script or a
// message either finds the same object or finds nothing. Only an object whose
// handle was asked for is in the table; one never asked for costs nothing to free.
class ObjectHandles {
 public:
  static std::uint32_t handleOf(const Object* o);  // 0 for nullptr
  static Object* find(std::uint32_t handle);        // nullptr when dead or unknown
  static void forget(const Object* o);              // called by ~Object, once per handle
  // How many live objects hold a handle.
  static std::size_t liveCount();

  // The table of live handles: open addressing with linear probing, emptied
  // slots closed up by shifting back (no tombstones), so a find stays a probe
  // of a slot or two however many handles came and went. Every element set
  // and tree element keeps weak links, so this runs for each element built.
  class Table {
   public:
    void insert(std::uint32_t handle, const Object* o);
    const Object* find(std::uint32_t handle) const;
    bool erase(std::uint32_t handle);
    std::size_t size() const { return count_; }

   private:
    struct Slot {
      std::uint32_t handle = 0;  // 0: empty
      const Object* object = nullptr;
    };
    std::size_t home(std::uint32_t handle) const {
      // Handles come in sequence: Fibonacci hashing spreads them over the slots.
      return static_cast<std::size_t>((handle * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow();

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    std::size_t count_ = 0;
  };

 private:
  static Table& table();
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
