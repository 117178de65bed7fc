// Bulk posting into a Paradox table: many rows under one write group, whole blocks written once each.
#include "engine/paradox/paradox_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/byte_order.h"
#include "engine/paradox/paradox_crypt.h"
#include "engine/paradox/paradox_internal.h"
#include "engine/paradox/paradox_journal.h"

namespace lhp::engine::paradox {

namespace {

void setCount(Block& b, int recordSize) {
  writeLe16(b.data.data() + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((b.count - 1) * recordSize)));
}

using State = ParadoxTable::State;

constexpr std::size_t kDefaultHeldBytes = 64u << 20;
std::atomic<std::size_t> heldLimit{kDefaultHeldBytes};

}  // namespace

namespace testing {
void setBulkHeldBytes(std::size_t bytes) { heldLimit.store(bytes ? bytes : kDefaultHeldBytes); }
}  // namespace testing

// What a keyed bulk post keeps beside the table's state.
struct ParadoxTable::BulkInsert::KeyedPost {
  std::vector<bool> inChainAtStart;    // by block number
  std::vector<std::uint32_t> changed;  // by block number: the add that changed it last
  std::uint32_t adds = 0;
  std::size_t held = 0;     // blocks whose bytes are held
  std::size_t spillAt = 0;  // held blocks that make the next add write some
  std::vector<std::uint8_t> records;  // of a block being split
};

namespace {

using KeyedPost = ParadoxTable::BulkInsert::KeyedPost;

// The bytes of chain[bi], held in the block (out of the cache) until
// finish() (or a spill) writes it.
std::uint8_t* held(State& s, KeyedPost& k, std::size_t bi) {
  Block& b = s.chain[bi];
  if (b.data.empty()) {
    s.pin(bi);
    ++k.held;
  }
  k.changed[b.number] = k.adds;
  return b.data.data();
}

// A block of a free or a new number whose bytes are held, no records yet.
Block newHeld(State& s, KeyedPost& k) {
  Block nb;
  nb.number = s.allocateBlock();
  nb.data.assign(static_cast<std::size_t>(s.blockSize), 0);
  ++k.held;
  k.changed[nb.number] = k.adds;
  return nb;
}

// The links of a held block as the chain has them, before it is written.
void setLinks(State& s, std::size_t i) {
  Block& b = s.chain[i];
  writeLe16(b.data.data(), i + 1 < s.chain.size() ? s.chain[i + 1].number : 0);
  writeLe16(b.data.data() + 2, i > 0 ? s.chain[i - 1].number : 0);
  b.prevStale = false;
}

// Where a record with the key goes: the first block whose last key is not
// below it, and the slot in it (chain.size(): after every record). As
// lowerBound() finds it, but without the record's index in the table, which
// would need the starts the post's splits leave to be made anew. Under the
// write lock the chain is the file's.
std::pair<std::size_t, std::size_t> placeOf(State& s, const std::uint8_t* key) {
  const std::size_t kb = static_cast<std::size_t>(s.keyBytes), rs = static_cast<std::size_t>(s.recordSize);
  const std::uint64_t head = s.keyHead(key);
  auto lastBelow = [&](std::size_t bi) {
    const Block& b = s.chain[bi];
    if (b.lastHead != head) return b.lastHead < head;
    if (kb <= 8) return false;
    const std::uint8_t* d = s.blockBytes(bi);
    return std::memcmp(d + kBlockHeader + static_cast<std::size_t>(b.count - 1) * rs, key, kb) < 0;
  };
  std::size_t lo = 0, hi = s.chain.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t m = mid;
    while (m < hi && s.chain[m].count == 0) ++m;
    if (m == hi)
      hi = mid;
    else if (lastBelow(m))
      lo = m + 1;
    else
      hi = m;
  }
  while (lo < s.chain.size() && s.chain[lo].count == 0) ++lo;
  if (lo == s.chain.size()) return {lo, 0};
  const std::uint8_t* d = s.blockBytes(lo);
  std::size_t first = 0, last = static_cast<std::size_t>(s.chain[lo].count);
  while (first < last) {
    const std::size_t mid = first + (last - first) / 2;
    if (std::memcmp(d + kBlockHeader + mid * rs, key, kb) < 0)
      first = mid + 1;
    else
      last = mid;
  }
  return {lo, first};
}

// Inserts a record at its place (placeOf) into the blocks held in memory,
// splitting a full block as insertRecord() does; nothing reaches the file.
// A split keeps the lower half in the block and puts the upper half in a
// new one after it, so that the blocks of the start keep their numbers
// (finish() writes them in place, journalled).
void insertHeld(State& s, const std::vector<std::uint8_t>& rec, std::size_t bi, std::size_t slot, KeyedPost& k) {
  const std::size_t rs = static_cast<std::size_t>(s.recordSize);
  if (s.chain.empty()) {
    s.chain.push_back(newHeld(s, k));
    s.blockAppended(0);
  }
  if (bi >= s.chain.size()) {
    bi = s.chain.size() - 1;
    slot = static_cast<std::size_t>(s.chain[bi].count);
  }
  if (s.chain[bi].count >= s.recsPerBlock && slot == 0 && bi > 0 && s.chain[bi - 1].count < s.recsPerBlock) {
    --bi;  // the end of the previous block
    slot = static_cast<std::size_t>(s.chain[bi].count);
  }
  const std::size_t count = static_cast<std::size_t>(s.chain[bi].count);
  if (s.chain[bi].count < s.recsPerBlock) {
    std::uint8_t* d = held(s, k, bi);
    std::uint8_t* at = d + kBlockHeader + slot * rs;
    std::memmove(at + rs, at, (count - slot) * rs);
    std::memcpy(at, rec.data(), rs);
    Block& b = s.chain[bi];
    ++b.count;
    setCount(b, s.recordSize);
    s.setLastHead(b, d);
    s.countChanged(bi, 1);
    return;
  }
  Block nb = newHeld(s, k);  // first: a full table fails before anything changed
  std::uint8_t* d = held(s, k, bi);
  Block& b = s.chain[bi];
  if (slot == count && bi + 1 == s.chain.size()) {
    // The end of the last, full block: a new last block with this record.
    std::memcpy(nb.data.data() + kBlockHeader, rec.data(), rs);
    nb.count = 1;
    setCount(nb, s.recordSize);
    s.setLastHead(nb, nb.data.data());
    s.chain.push_back(std::move(nb));
    s.blockAppended(1);
    return;
  }
  std::vector<std::uint8_t>& records = k.records;
  records.resize((count + 1) * rs);
  std::uint8_t* r = records.data();
  std::memcpy(r, d + kBlockHeader, slot * rs);
  std::memcpy(r + slot * rs, rec.data(), rs);
  std::memcpy(r + (slot + 1) * rs, d + kBlockHeader + slot * rs, (count - slot) * rs);
  const std::size_t lower = (count + 1) / 2, upper = count + 1 - lower;
  std::memcpy(d + kBlockHeader, r, lower * rs);
  std::memset(d + kBlockHeader + lower * rs, 0, static_cast<std::size_t>(s.blockSize) - kBlockHeader - lower * rs);
  std::memcpy(nb.data.data() + kBlockHeader, r + lower * rs, upper * rs);
  b.count = static_cast<int>(lower);
  nb.count = static_cast<int>(upper);
  setCount(b, s.recordSize);
  setCount(nb, s.recordSize);
  s.setLastHead(b, d);
  s.setLastHead(nb, nb.data.data());
  s.chain.insert(s.chain.begin() + static_cast<std::ptrdiff_t>(bi + 1), std::move(nb));
  s.blockInserted(1);
  // The block after the new one has another predecessor: a held one gets
  // its link at finish(), another one when the write lock goes (as after
  // the single path's splits under a held lock).
  if (bi + 2 < s.chain.size() && s.chain[bi + 2].data.empty()) s.chain[bi + 2].prevStale = s.stalePrevLinks = true;
}

// Writes the held blocks chain[i] for i in held (in block number order),
// runs of consecutive numbers in one write each.
void writeHeldBlocks(State& s, std::vector<std::size_t>& held) {
  std::sort(held.begin(), held.end(), [&](std::size_t a, std::size_t b) { return s.chain[a].number < s.chain[b].number; });
  const std::size_t bs = static_cast<std::size_t>(s.blockSize);
  constexpr std::size_t kRunBytes = 256u << 10;
  const std::size_t most = std::max<std::size_t>(1, kRunBytes / bs);
  std::vector<std::uint8_t>& buffer = s.readBuffer;
  for (std::size_t i = 0; i < held.size();) {
    const std::uint16_t first = s.chain[held[i]].number;
    std::size_t n = 1;
    while (n < most && i + n < held.size() && s.chain[held[i + n]].number == first + n) ++n;
    buffer.resize(n * bs);
    for (std::size_t k = 0; k < n; ++k) {
      std::uint8_t* out = buffer.data() + k * bs;
      std::memcpy(out, s.chain[held[i + k]].data.data(), bs);
      if (s.key != 0) encryptDataBlock(out, bs, s.key, first + static_cast<std::uint32_t>(k), 0);
    }
    ++s.writeCount;
    for (std::size_t k = 0; k < n; ++k) s.firstKeyChanged(static_cast<std::uint16_t>(first + k));
    pwriteAll(s.fd, buffer.data(), n * bs, s.blockOffset(first), s.name, s.path);
    i += n;
  }
}

// Past the limit of held blocks: the older half of the held blocks outside
// the chain of the start are written and go to the cache (nothing on the
// disk leads to them until finish() writes the blocks before them). Their
// links stay right: a block's next link changes only with its records, and
// a stale previous link is marked as after a split.
void spill(State& s, KeyedPost& k) {
  std::vector<std::size_t> fresh;
  for (std::size_t i = 0; i < s.chain.size(); ++i)
    if (!s.chain[i].data.empty() && !k.inChainAtStart[s.chain[i].number]) fresh.push_back(i);
  std::sort(fresh.begin(), fresh.end(), [&](std::size_t a, std::size_t b) { return k.changed[s.chain[a].number] < k.changed[s.chain[b].number]; });
  fresh.resize(fresh.size() / 2);
  for (std::size_t i : fresh) setLinks(s, i);
  writeHeldBlocks(s, fresh);
  for (std::size_t i : fresh) s.unpin(i);
  k.held -= fresh.size();
}

}  // namespace

ParadoxTable::BulkInsert::BulkInsert(ParadoxTable& table) : table_(table), group_(table) {
  const State& s = *table_.s_;
  oldBlocks_ = s.chain.size();
  if (s.keyFields > 0) {
    keyed_ = std::make_unique<KeyedPost>();
    keyed_->inChainAtStart.assign(std::size_t{0x10000}, false);
    keyed_->changed.assign(std::size_t{0x10000}, 0);
    for (const Block& b : s.chain) keyed_->inChainAtStart[b.number] = true;
  }
}

ParadoxTable::BulkInsert::~BulkInsert() {
  // The group takes back what was written and re-reads the table, also when
  // the rows went no further than the blocks in memory.
  if (!finished_ && added_ > 0) ++table_.s_->writeCount;
}

void ParadoxTable::BulkInsert::add(const std::vector<Value>& row) {
  State& s = *table_.s_;
  if (s.keyFields > 0) {
    addKeyed(row);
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
    s.blockAppended(0);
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

void ParadoxTable::BulkInsert::addKeyed(const std::vector<Value>& row) {
  State& s = *table_.s_;
  std::vector<std::pair<int, Bytes>> pending;
  std::vector<std::uint8_t> rec = s.encode(row, pending, nullptr);
  const auto [bi, slot] = placeOf(s, rec.data());
  if (bi < s.chain.size() && std::memcmp(s.blockBytes(bi) + kBlockHeader + slot * static_cast<std::size_t>(s.recordSize), rec.data(),
                                         static_cast<std::size_t>(s.keyBytes)) == 0)
    throw EngineError("key violation: a record with the key (" + keyText(s, rec) + ") already exists", s.name);
  s.storeMemos(rec.data(), pending);
  s.bumpAutoInc(rec);
  KeyedPost& k = *keyed_;
  ++k.adds;
  insertHeld(s, rec, bi, slot, k);
  ++added_;
  const std::size_t limit = std::max<std::size_t>(heldLimit.load() / static_cast<std::size_t>(s.blockSize), 2);
  if (k.held >= std::max(k.spillAt, limit)) {
    spill(s, k);
    // The blocks of the start stay held: the next look is when as many
    // more as half the limit are held.
    k.spillAt = k.held + limit / 2;
  }
}

void ParadoxTable::BulkInsert::finishKeyed() {
  State& s = *table_.s_;
  if (added_ == 0) return;
  // Every held block gets its links from the chain. Those outside the chain
  // of the start (free or new numbers) are written first: nothing on the
  // disk leads to them yet. The blocks of the start's chain are overwritten
  // in place: the journal keeps all of them, and the header, before the
  // first of those writes, so that they follow one another at once.
  std::vector<std::size_t> fresh, old;
  for (std::size_t i = 0; i < s.chain.size(); ++i) {
    if (s.chain[i].data.empty()) continue;
    setLinks(s, i);
    (keyed_->inChainAtStart[s.chain[i].number] ? old : fresh).push_back(i);
  }
  for (std::size_t i : old) journalBeforeWrite(s.fd, s.path, s.blockOffset(s.chain[i].number), static_cast<std::size_t>(s.blockSize));
  journalBeforeWrite(s.fd, s.path, 0, static_cast<std::size_t>(s.headerSize));
  writeHeldBlocks(s, fresh);
  writeHeldBlocks(s, old);
  s.indexDirty = true;
  s.markSecondaryDirty();
  s.writeHeader();
  for (std::size_t i = 0; i < s.chain.size(); ++i) s.unpin(i);
}

std::int64_t ParadoxTable::BulkInsert::finish() {
  if (finished_) return added_;
  State& s = *table_.s_;
  if (s.keyFields > 0) finishKeyed();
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
