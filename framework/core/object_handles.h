#pragma once
// Numbers that identify live objects within one run, and the weak reference
// built on them.

#include <cstddef>
#include <cstdint>
#include <memory>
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
  static Object* find(std::uint32_t handle);        // nullptr when dead or unknown (inline below)
  static void forget(const Object* o);              // called by ~Object, once per handle
  // How many live objects hold a handle.
  static std::size_t liveCount();

  // The table of live handles. Handles are given in sequence and never
  // again, so the table is a directory of pages of consecutive handles: a
  // find is two loads, without hashing or probing. A page is given back
  // once every object of its handles is gone, except the newest page, which
  // the next handles fill. Every element set and tree element keeps weak
  // links, so this runs for each element built.
  class Table {
   public:
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    void insert(std::uint32_t handle, const Object* o);
    const Object* find(std::uint32_t handle) const {
      const std::size_t p = handle >> kPageBits;
      if (p >= pages_.size() || !pages_[p]) return nullptr;
      return pages_[p]->entries[handle & kPageMask];
    }
    bool erase(std::uint32_t handle);
    std::size_t size() const { return count_; }
    // Pages held now (for the tests of giving memory back).
    std::size_t pagesHeld() const { return held_; }

   private:
    static constexpr unsigned kPageBits = 9;
    static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;
    struct Page {
      const Object* entries[std::size_t{1} << kPageBits] = {};
      std::uint32_t live = 0;
    };

    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t count_ = 0;
    std::size_t held_ = 0;
  };

 private:
  static Table& table();
  // Apart from handleOf, whose common answer is the handle already given.
  [[gnu::noinline]] static std::uint32_t giveHandle(const Object* o);
  // The table once the first handle was given; none before, so nothing to find.
  static inline Table* made_ = nullptr;
};

// Every weak link read comes here: two loads, in place.
inline Object* ObjectHandles::find(std::uint32_t handle) {
  const Table* t = made_;
  return t ? const_cast<Object*>(t->find(handle)) : nullptr;
}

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
