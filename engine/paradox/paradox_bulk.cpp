// Bulk posting into a Paradox table: many rows under one write group, whole blocks written once each.
#include "engine/paradox/paradox_table.h"

#include <cstring>

#include "base/byte_order.h"
#include "engine/paradox/paradox_internal.h"
#include "engine/paradox/paradox_journal.h"

namespace lhp::engine::paradox {

namespace {

void setCount(Block& b, int recordSize) {
  writeLe16(b.data.data() + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((b.count - 1) * recordSize)));
}

}  // namespace

ParadoxTable::BulkInsert::BulkInsert(ParadoxTable& table) : table_(table), group_(table) {
  oldBlocks_ = table_.s_->chain.size();
}

ParadoxTable::BulkInsert::~BulkInsert() {
  // The group takes back what was written and re-reads the table, also when
  // the rows went no further than the blocks in memory.
  if (!finished_ && added_ > 0) ++table_.s_->writeCount;
}

void ParadoxTable::BulkInsert::add(const std::vector<Value>& row) {
  State& s = *table_.s_;
  if (s.keyFields > 0) {
    table_.insert(row);
    ++added_;
    return;
  }
  std::vector<std::pair<int, Bytes>> pending;
  std::vector<std::uint8_t> rec = s.encode(row, pending, nullptr);
  s.storeMemos(rec.data(), pending);
  s.bumpAutoInc(rec);
  // The blocks this operation changes hold their bytes (pinned) until they
  // are written: the last block of the start and the one being filled.
  if (s.chain.empty() || s.chain.back().count >= s.recsPerBlock) {
    Block nb;
    nb.number = s.allocateBlock();
    nb.data.assign(static_cast<std::size_t>(s.blockSize), 0);
    nb.count = 0;
    if (!s.chain.empty()) {
      const std::size_t last = s.chain.size() - 1;
      s.pin(last);
      Block& prev = s.chain[last];
      writeLe16(nb.data.data() + 2, prev.number);
      writeLe16(prev.data.data(), nb.number);
      // A full block of the operation is written whole, once; the last
      // block of the start is written by finish(), which links the new ones.
      if (s.chain.size() > oldBlocks_) {
        s.writeBlock(prev);
        s.unpin(last);
      }
    }
    s.chain.push_back(std::move(nb));
    s.starts.push_back(0);
    s.dropHit();
  } else if (s.chain.size() == oldBlocks_) {
    lastTouched_ = true;
    s.pin(s.chain.size() - 1);
  }
  Block& b = s.chain.back();
  std::memcpy(b.data.data() + kBlockHeader + static_cast<std::size_t>(b.count) * static_cast<std::size_t>(s.recordSize),
              rec.data(), rec.size());
  ++b.count;
  setCount(b, s.recordSize);
  s.countChanged(s.chain.size() - 1, 1);
  ++added_;
}

std::int64_t ParadoxTable::BulkInsert::finish() {
  if (finished_) return added_;
  State& s = *table_.s_;
  if (s.keyFields == 0) {
    // The new blocks first (nothing links them yet), then the last block of
    // the start with its new records and its link to them, then the header.
    if (s.chain.size() > oldBlocks_) s.writeBlock(s.chain.back());
    const bool lastOfStart = oldBlocks_ > 0 && (lastTouched_ || s.chain.size() > oldBlocks_);
    // Both in-place writes are journalled before either is made, so that
    // they follow each other at once: a reader without the journal (another
    // program) finds the header and the blocks disagreeing only for that
    // moment, not for the time a journal record takes to reach the disk.
    if (added_ > 0) journalBeforeWrite(s.fd, s.path, 0, static_cast<std::size_t>(s.headerSize));
    if (lastOfStart) {
      journalBeforeWrite(s.fd, s.path, s.blockOffset(s.chain[oldBlocks_ - 1].number),
                         static_cast<std::size_t>(s.blockSize));
      s.writeBlock(s.chain[oldBlocks_ - 1]);
    }
    for (std::size_t i = oldBlocks_ > 0 ? oldBlocks_ - 1 : 0; i < s.chain.size(); ++i) {
      if (!s.chain[i].data.empty()) s.setLastHead(s.chain[i], s.chain[i].data.data());
      s.unpin(i);
    }
    if (added_ > 0) {
      s.markSecondaryDirty();
      s.writeHeader();
    }
  }
  group_.commit();
  finished_ = true;
  return added_;
}

}  // namespace lhp::engine::paradox
