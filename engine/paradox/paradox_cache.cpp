// The block cache of an open Paradox table: the plain bytes of the blocks read last, least recently used out first,
// within the budget the caches of a thread's tables share.
#include "engine/paradox/paradox_internal.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace lhp::engine::paradox {

// The caches of one thread's tables and the bytes of their block buffers.
// The mutex guards the list and the count (a table may be closed on another
// thread than the one that opened it).
class CacheBudget {
 public:
  std::mutex mutex;
  // Counts each buffer a listed cache owns, also those waiting in free_ without a block; a cache
  // configured outside the budget adds nothing.
  std::size_t held = 0;
  std::vector<BlockCache*> caches;
};

namespace {

std::atomic<std::size_t> defaultBytes{BlockCache::kDefaultBytes};
std::atomic<std::size_t> budgetLimit{BlockCache::kDefaultBudgetBytes};

// The use clock of the blocks of a thread's caches: the least recently used
// block of the budget is the one with the smallest reading.
thread_local std::uint64_t useClock = 0;

// Caches copy this pointer, so the budget outlives its thread while a cache still uses it.
const std::shared_ptr<CacheBudget>& threadBudget() {
  thread_local const std::shared_ptr<CacheBudget> budget = std::make_shared<CacheBudget>();
  return budget;
}

}  // namespace

std::size_t BlockCache::defaultCapacityBytes() { return defaultBytes.load(std::memory_order_relaxed); }
void BlockCache::setDefaultCapacityBytes(std::size_t bytes) { defaultBytes.store(bytes, std::memory_order_relaxed); }
std::size_t BlockCache::budgetBytes() { return budgetLimit.load(std::memory_order_relaxed); }
// A lower limit frees nothing by itself; grow() compares with it the next time a cache wants
// another buffer.
void BlockCache::setBudgetBytes(std::size_t bytes) { budgetLimit.store(bytes, std::memory_order_relaxed); }

BlockCache::~BlockCache() {
  // Must come before the lock below: releaseBuffers() takes the same mutex, which is not
  // recursive.
  releaseBuffers();
  if (!budget_) return;
  std::lock_guard<std::mutex> lock(budget_->mutex);
  auto& caches = budget_->caches;
  const auto it = std::find(caches.begin(), caches.end(), this);
  if (it != caches.end()) {
    *it = caches.back();
    caches.pop_back();
  }
}

void BlockCache::releaseBuffers() {
  clear();
  if (budget_ && buffers_ > 0) {
    std::lock_guard<std::mutex> lock(budget_->mutex);
    // Uses the block size the buffers were counted with, which is why configure() calls this
    // before it changes blockSize_.
    budget_->held -= buffers_ * blockSize_;
  }
  buffers_ = 0;
  slots_.clear();
  free_.clear();
  bare_.clear();
}

void BlockCache::configure(std::size_t blockSize, std::size_t bytes) {
  releaseBuffers();
  blockSize_ = blockSize;
  // A capacity in blocks: 16 KiB of 1 KiB blocks gives 16, and 0 bytes gives kMinBlocks.
  capacity_ = blockSize == 0 ? kMinBlocks : std::max(kMinBlocks, bytes / blockSize);
  // Each configure() shares the cache again, so setShared(false) has to follow it.
  shared_ = true;
  // The largest size_t means a cache outside the budget, which grow() then neither limits nor
  // takes from.
  const bool inBudget = bytes != std::numeric_limits<std::size_t>::max();
  if (inBudget == static_cast<bool>(budget_)) return;
  if (inBudget) {
    budget_ = threadBudget();
    std::lock_guard<std::mutex> lock(budget_->mutex);
    budget_->caches.push_back(this);
  } else {
    {
      // The inner scope lets the lock go before reset(), which may destroy the budget and its
      // mutex.
      std::lock_guard<std::mutex> lock(budget_->mutex);
      auto& caches = budget_->caches;
      caches.erase(std::find(caches.begin(), caches.end(), this));
    }
    budget_.reset();
  }
}

// Forgets the blocks but keeps their buffers for take(), so the budget's count does not change.
void BlockCache::clear() {
  for (std::int32_t& slot : where_) {
    if (slot >= 0) free_.push_back(slot);
    slot = -1;
  }
  used_ = 0;
  head_ = tail_ = -1;
  ++generation_;
}

void BlockCache::unlink(std::int32_t i) {
  Slot& s = slots_[static_cast<std::size_t>(i)];
  if (s.prev >= 0) slots_[static_cast<std::size_t>(s.prev)].next = s.next; else head_ = s.next;
  if (s.next >= 0) slots_[static_cast<std::size_t>(s.next)].prev = s.prev; else tail_ = s.prev;
  s.prev = s.next = -1;
}

void BlockCache::pushFront(std::int32_t i) {
  Slot& s = slots_[static_cast<std::size_t>(i)];
  s.prev = -1;
  s.next = head_;
  if (head_ >= 0) slots_[static_cast<std::size_t>(head_)].prev = i;
  head_ = i;
  if (tail_ < 0) tail_ = i;
}

void BlockCache::pushBack(std::int32_t i) {
  Slot& s = slots_[static_cast<std::size_t>(i)];
  s.next = -1;
  s.prev = tail_;
  if (tail_ >= 0) slots_[static_cast<std::size_t>(tail_)].next = i;
  tail_ = i;
  if (head_ < 0) head_ = i;
}

// Makes the block the next to be recycled: passed lets take() reuse it before growing, and a
// reading of 0 makes it the oldest of the budget.
void BlockCache::demote(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return;
  slots_[static_cast<std::size_t>(i)].passed = true;
  slots_[static_cast<std::size_t>(i)].used = 0;
  if (tail_ == i) return;
  unlink(i);
  pushBack(i);
}

std::uint8_t* BlockCache::find(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return nullptr;
  slots_[static_cast<std::size_t>(i)].passed = false;
  // The block in front already has the newest place in this cache, so it keeps its reading and the
  // list stays as it is.
  if (head_ != i) {
    slots_[static_cast<std::size_t>(i)].used = ++useClock;
    unlink(i);
    pushFront(i);
  }
  return slots_[static_cast<std::size_t>(i)].data.data();
}

// Unlike find(), leaves the use order and the passed mark alone.
std::uint8_t* BlockCache::peek(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  return i < 0 ? nullptr : slots_[static_cast<std::size_t>(i)].data.data();
}

std::int32_t BlockCache::take(std::uint16_t number) {
  // A number never has two slots: its old one goes to the end of free_ and is the one taken back
  // below.
  erase(number);
  std::int32_t i = -1;
  const auto evictTail = [&] {
    i = tail_;
    unlink(i);
    where_[slots_[static_cast<std::size_t>(i)].number] = -1;
    --used_;
  };
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else if (tail_ >= 0 && slots_[static_cast<std::size_t>(tail_)].passed) {
    // Blocks added and demoted in turn thus go through one buffer instead of filling the cache.
    evictTail();
  } else if (buffers_ < capacity_) {
    i = grow();
    if (i < 0) evictTail();  // the budget is spent and our least recently used block is the oldest
  } else {
    // With free_ empty, every buffer is in the list, so there is a tail to evict.
    evictTail();  // the least recently used
  }
  Slot& s = slots_[static_cast<std::size_t>(i)];
  s.number = number;
  s.passed = false;
  s.used = ++useClock;
  if (number >= where_.size()) where_.resize(std::max<std::size_t>(number + 1u, where_.size() * 2), -1);
  where_[number] = i;
  ++used_;
  pushFront(i);
  ++generation_;
  return i;
}

std::int32_t BlockCache::grow() {
  std::vector<std::uint8_t> buffer;
  if (budget_) {
    std::lock_guard<std::mutex> lock(budget_->mutex);
    // With a limit of 512 bytes and 16-byte blocks, the 33rd buffer makes 528 and needs a block
    // given up.
    if (budget_->held + blockSize_ > budgetBytes()) {
      BlockCache* victim = nullptr;
      std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
      for (BlockCache* c : budget_->caches) {
        if (c == this || !c->canGiveUp()) continue;
        const std::uint64_t use = c->tailUse();
        if (use < oldest) {
          oldest = use;
          victim = c;
        }
      }
      // Ours goes when it is the oldest and we hold kMinBlocks (a table
      // read whole keeps its blocks).
      if (shared_ && used_ >= kMinBlocks && tail_ >= 0 && tailUse() <= oldest) return -1;
      if (victim) {
        buffer = victim->surrender();
        // The victim's block size may differ from ours: giving up 4 KiB for a 1 KiB block lowers
        // held by 3 KiB. Only one block is taken, whatever its size.
        budget_->held -= victim->blockSize_;
      }
    }
    budget_->held += blockSize_;
  }
  std::int32_t i;
  if (!bare_.empty()) {
    i = bare_.back();
    bare_.pop_back();
  } else {
    i = static_cast<std::int32_t>(slots_.size());
    slots_.emplace_back();
  }
  std::vector<std::uint8_t>& data = slots_[static_cast<std::size_t>(i)].data;
  data = std::move(buffer);
  data.resize(blockSize_);
  ++buffers_;
  return i;
}

// Called by grow() with the mutex held; grow() corrects the budget's count. The slot goes to
// bare_, not free_, because it has no buffer left.
std::vector<std::uint8_t> BlockCache::surrender() {
  const std::int32_t i = tail_;
  unlink(i);
  Slot& s = slots_[static_cast<std::size_t>(i)];
  where_[s.number] = -1;
  --used_;
  --buffers_;
  ++generation_;
  bare_.push_back(i);
  return std::exchange(s.data, {});
}

// A recycled buffer still has its former bytes, so the caller must fill the block.
std::uint8_t* BlockCache::add(std::uint16_t number) { return slots_[static_cast<std::size_t>(take(number))].data.data(); }

void BlockCache::adopt(std::uint16_t number, std::vector<std::uint8_t>& data) {
  Slot& s = slots_[static_cast<std::size_t>(take(number))];
  // Both buffers are one block long at the swap, so the budget's count stays right; the caller
  // gets the slot's former buffer back.
  data.resize(blockSize_);
  s.data.swap(data);
}

void BlockCache::erase(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return;
  unlink(i);
  // The buffer stays with this cache and in the budget, ready for the next take().
  free_.push_back(i);
  where_[number] = -1;
  --used_;
  ++generation_;
}

}  // namespace lhp::engine::paradox
