// The block cache of an open Paradox table: the plain bytes of the blocks read last, least recently used out first.
#include "engine/paradox/paradox_internal.h"

#include <algorithm>
#include <atomic>

namespace lhp::engine::paradox {

namespace {

std::atomic<std::size_t> defaultBytes{BlockCache::kDefaultBytes};

}  // namespace

std::size_t BlockCache::defaultCapacityBytes() { return defaultBytes.load(std::memory_order_relaxed); }
void BlockCache::setDefaultCapacityBytes(std::size_t bytes) { defaultBytes.store(bytes, std::memory_order_relaxed); }

void BlockCache::configure(std::size_t blockSize, std::size_t bytes) {
  clear();
  slots_.clear();
  free_.clear();
  blockSize_ = blockSize;
  capacity_ = blockSize == 0 ? kMinBlocks : std::max(kMinBlocks, bytes / blockSize);
}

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

void BlockCache::demote(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return;
  slots_[static_cast<std::size_t>(i)].passed = true;
  if (tail_ == i) return;
  unlink(i);
  pushBack(i);
}

std::uint8_t* BlockCache::find(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return nullptr;
  slots_[static_cast<std::size_t>(i)].passed = false;
  if (head_ != i) {
    unlink(i);
    pushFront(i);
  }
  return slots_[static_cast<std::size_t>(i)].data.data();
}

std::uint8_t* BlockCache::peek(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  return i < 0 ? nullptr : slots_[static_cast<std::size_t>(i)].data.data();
}

std::int32_t BlockCache::take(std::uint16_t number) {
  erase(number);
  std::int32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else if (tail_ >= 0 && slots_[static_cast<std::size_t>(tail_)].passed) {
    i = tail_;
    unlink(i);
    where_[slots_[static_cast<std::size_t>(i)].number] = -1;
    --used_;
  } else if (slots_.size() < capacity_) {
    i = static_cast<std::int32_t>(slots_.size());
    slots_.emplace_back();
  } else {
    i = tail_;  // the least recently used
    unlink(i);
    where_[slots_[static_cast<std::size_t>(i)].number] = -1;
    --used_;
  }
  Slot& s = slots_[static_cast<std::size_t>(i)];
  s.number = number;
  s.passed = false;
  s.data.resize(blockSize_);
  if (number >= where_.size()) where_.resize(std::max<std::size_t>(number + 1u, where_.size() * 2), -1);
  where_[number] = i;
  ++used_;
  pushFront(i);
  ++generation_;
  return i;
}

std::uint8_t* BlockCache::add(std::uint16_t number) { return slots_[static_cast<std::size_t>(take(number))].data.data(); }

void BlockCache::adopt(std::uint16_t number, std::vector<std::uint8_t>& data) {
  Slot& s = slots_[static_cast<std::size_t>(take(number))];
  data.resize(blockSize_);
  s.data.swap(data);
}

void BlockCache::erase(std::uint16_t number) {
  const std::int32_t i = slotOf(number);
  if (i < 0) return;
  unlink(i);
  free_.push_back(i);
  where_[number] = -1;
  --used_;
  ++generation_;
}

}  // namespace lhp::engine::paradox
