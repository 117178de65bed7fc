// The memory of objects with class information, kept by size for the next
// object of the same size.
//
// A check run builds a compartment's tree, checks it and frees it before the
// next: thousands of elements, sets and their parts of a few sizes each, too
// large for the heap's quick lists. Each thread keeps the blocks of the sizes
// up to 2 KiB that its objects gave back, up to a bound per size, and hands
// them to the next objects of that size. An object may be freed on another
// thread than the one that made it: its block then joins that thread's list.
//
// Builds with AddressSanitizer take every object from the heap, so that a
// use after free is still caught.
#include <cstddef>
#include <new>

#include "framework/core/class_info.h"

#if defined(__SANITIZE_ADDRESS__)
#define LHP_OBJECT_MEMORY_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LHP_OBJECT_MEMORY_FROM_HEAP 1
#endif
#endif

namespace lhp {

namespace {

// Sizes in steps of 16 bytes (the heap's own alignment) below 2 KiB.
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = 128;
constexpr std::size_t sizeClass(std::size_t size) { return (size + kStep - 1) / kStep; }

#ifndef LHP_OBJECT_MEMORY_FROM_HEAP

// At most this much is kept for one size.
constexpr std::size_t kKeptPerSize = std::size_t{4} << 20;

struct FreeBlock {
  FreeBlock* next;
};

// Trivially destroyed and zero at the thread's start, so every new and
// delete reaches it without a guard of first use; the drainer below gives
// its blocks back at the thread's end.
struct Kept {
  FreeBlock* heads[kSizes];
  std::size_t bytes[kSizes];
  bool keeping;  // the drainer is made and has not run
  bool gone;     // the drainer has run: what is freed later goes straight back to the heap
};
thread_local Kept kept{};

struct Drainer {
  Drainer() = default;
  Drainer(const Drainer&) = delete;
  Drainer& operator=(const Drainer&) = delete;
  ~Drainer() {
    kept.keeping = false;
    kept.gone = true;
    for (std::size_t c = 0; c < kSizes; ++c) {
      while (FreeBlock* b = kept.heads[c]) {
        kept.heads[c] = b->next;
        ::operator delete(b);
      }
      kept.bytes[c] = 0;
    }
  }
};

// The first block kept on a thread makes its drainer; false once it has run.
[[gnu::noinline]] bool startKeeping() {
  if (kept.gone) return false;
  thread_local Drainer drainer;
  (void)drainer;
  kept.keeping = true;
  return true;
}

#endif

}  // namespace

void* Object::operator new(std::size_t size) {
  const std::size_t c = sizeClass(size);
  if (c >= kSizes) return ::operator new(size);
#ifndef LHP_OBJECT_MEMORY_FROM_HEAP
  // No block is kept before the drainer is made or after it ran.
  if (FreeBlock* b = kept.heads[c]) {
    kept.heads[c] = b->next;
    kept.bytes[c] -= c * kStep;
    return b;
  }
#endif
  // Taken at the size of its class, whichever list it later joins. (Blocks go
// back to the heap unsized: not every compiler here declares the sized form.)
  return ::operator new(c * kStep);
}

#ifndef LHP_OBJECT_MEMORY_FROM_HEAP
namespace {
// A freed block of size class c on its kept list.
[[gnu::always_inline]] inline void keepBlock(void* p, std::size_t c) noexcept {
  auto* b = static_cast<FreeBlock*>(p);
  b->next = kept.heads[c];
  kept.heads[c] = b;
  kept.bytes[c] += c * kStep;
}

// What the kept lists cannot take at once: nil, a large block, the first
// block of a thread, a full list; kept when it can be after all.
[[gnu::noinline]] void deleteSlowly(void* p, std::size_t c) noexcept {
  if (!p) return;
  if (c < kSizes && startKeeping() && kept.bytes[c] + c * kStep <= kKeptPerSize) {
    keepBlock(p, c);
    return;
  }
  ::operator delete(p);
}
}  // namespace
#endif

void Object::operator delete(void* p, std::size_t size) noexcept {
  const std::size_t c = sizeClass(size);
#ifndef LHP_OBJECT_MEMORY_FROM_HEAP
  if (p && c < kSizes && kept.keeping && kept.bytes[c] + c * kStep <= kKeptPerSize) [[likely]] {
    keepBlock(p, c);
    return;
  }
  deleteSlowly(p, c);
#else
  (void)c;
  ::operator delete(p);
#endif
}

void* Object::operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }

void Object::operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }

}  // namespace lhp
