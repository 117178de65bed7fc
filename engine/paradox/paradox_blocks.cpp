// Blocks, locking and record operations of a Paradox table: reading the block chain, the write lock,
// and inserting, removing and replacing records in the order the invariants ask for.
#include "engine/paradox/paradox_internal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/byte_order.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_crypt.h"
#include "engine/paradox/paradox_journal.h"

namespace lhp::engine::paradox {

// ---- errors and file I/O ----------------------------------------------------------

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

// One damaged-file error: what is wrong, in which file, block and offset.
[[noreturn]] void damaged(const std::string& table, const std::string& file, const std::string& what,
                          std::int64_t block, std::uint64_t offset) {
  std::string msg = "damaged table: " + what + " (file " + file;
  if (block >= 0) msg += ", block " + std::to_string(block);
  msg += ", offset " + hex(offset) + ")";
  throw EngineError(msg, table);
}

[[noreturn]] void ioError(const std::string& table, const std::string& what, const fs::path& file) {
  int err = errno;
  throw EngineError(what + " " + file.filename().string() + ": " + std::strerror(err), table);
}

void preadAll(int fd, std::uint8_t* buf, std::size_t len, std::uint64_t off, const std::string& table,
              const fs::path& file) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(off + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ioError(table, "cannot read", file);
    if (n == 0) damaged(table, file.filename().string(), "unexpected end of file", -1, off + done);
    done += static_cast<std::size_t>(n);
  }
}

void pwriteAll(int fd, const std::uint8_t* buf, std::size_t len, std::uint64_t off, const std::string& table,
               const fs::path& file) {
  journalBeforeWrite(fd, file, off, len);
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(fd, buf + done, len - done, static_cast<off_t>(off + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ioError(table, "cannot write", file);
    done += static_cast<std::size_t>(n);
  }
}

void fsyncDir(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

FileLock::FileLock(const int& fd, int kind) : fd_(fd) {
  while (::flock(fd_, kind) != 0 && errno == EINTR) {
  }
}

FileLock::~FileLock() { ::flock(fd_, LOCK_UN); }

// ---- block starts ---------------------------------------------------------------------

void BlockStarts::assign(const std::vector<Block>& chain) {
  const std::size_t n = chain.size();
  tree_.assign(n + 1, 0);
  total_ = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    tree_[i] += chain[i - 1].count;
    total_ += chain[i - 1].count;
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
  top_ = std::bit_floor(n);
}

void BlockStarts::push_back(int count) {
  // The new node sums the blocks (i - lowbit(i), i]: this one and the
  // nodes below it that end at i - 1.
  const std::size_t i = tree_.size();
  std::int64_t sum = count;
  const std::size_t low = i & (~i + 1);
  for (std::size_t j = i - 1; j > i - low; j -= j & (~j + 1)) sum += tree_[j];
  tree_.push_back(sum);
  total_ += count;
  top_ = std::bit_floor(i);
}

void BlockStarts::add(std::size_t block, int delta) {
  total_ += delta;
  for (std::size_t i = block + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

std::int64_t BlockStarts::start(std::size_t block) const {
  std::int64_t sum = 0;
  for (std::size_t i = block; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

std::size_t BlockStarts::find(std::int64_t index, std::int64_t& start) const {
  // The most blocks whose records all lie before index.
  std::size_t pos = 0;
  std::int64_t before = 0;
  for (std::size_t step = top_; step > 0; step >>= 1) {
    if (pos + step < tree_.size() && before + tree_[pos + step] <= index) {
      pos += step;
      before += tree_[pos];
    }
  }
  start = before;
  return pos;
}

// ---- table state --------------------------------------------------------------------

ParadoxTable::State::~State() {
  unmapHeader();
  if (fd >= 0) ::close(fd);
}

void ParadoxTable::State::unmapHeader() {
  if (headerMap) ::munmap(headerMap, headerMapLength);
  headerMap = nullptr;
}

void ParadoxTable::State::mapHeader() {
  unmapHeader();
  if (!writable) return;
  const long page = ::sysconf(_SC_PAGESIZE);
  headerMapLength = page > 0 ? static_cast<std::size_t>(page) : 4096;
  void* p = ::mmap(nullptr, headerMapLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  headerMap = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

std::pair<std::int64_t, std::uint64_t> ParadoxTable::State::locate(const std::uint8_t* p, std::int64_t index) const {
  if (index < 0 || index >= total()) return {-1, 0};
  const Block& b = chain[blockOf(index)];
  // The record was just read: its block is at hand (never read again here).
  const std::uint8_t* base = b.data.empty() ? cache.find(b.number) : b.data.data();
  const std::uint64_t at = blockOffset(b.number);
  if (!base || p < base || p >= base + blockSize) return {b.number, at};
  return {b.number, at + static_cast<std::uint64_t>(p - base)};
}

// ---- the block cache ----------------------------------------------------------------

std::uint8_t* ParadoxTable::State::blockBytes(std::size_t bi) {
  std::uint8_t* d = blockData(bi);
  if (!d) throw EngineError("the table was changed by another program while it was read", name);
  return d;
}

namespace {

// A reader that gives up on a table another program changes at every read.
constexpr int kMaxRereads = 100;
// Blocks read in one call when the chain follows the file (a scan).
constexpr std::size_t kReadAhead = 16;
constexpr std::uint32_t kWalkWindow = 16;

}  // namespace

std::uint8_t* ParadoxTable::State::fetch(std::size_t bi, int tries) {
  if (lockDepth > 0) {
    // Nobody else writes while we hold the lock: the chain is the file's.
    readRun(bi, false);
    return cache.find(chain[bi].number);
  }
  if (tries >= kMaxRereads) throw EngineError("the table keeps being changed by another program while it is read", name);
  // Since the chain was read another program may have written, and a block
  // it freed may hold other records by now: the header tells (every change
  // writes it), and the blocks read must still fit the chain.
  FileLock shared(fd, LOCK_SH);  // released on the new file after a reopen
  if (changedOnDisk() || replacedOnDisk()) {
    rollBackUnderSharedLock(*this);
    if (replacedOnDisk())
      reopen(LOCK_SH);
    else
      load();
    return nullptr;
  }
  if (!readRun(bi, true)) {
    load();
    return nullptr;
  }
  return cache.find(chain[bi].number);
}

bool ParadoxTable::State::readRun(std::size_t bi, bool check) {
  const std::size_t bs = static_cast<std::size_t>(blockSize);
  const std::uint16_t first = chain[bi].number;
  // Read ahead only where a read follows the one before (a scan), not for
  // the scattered blocks of searches and keyed writes.
  const bool scan = bi == 0 || bi == nextInRun;
  const std::size_t most = scan ? std::clamp<std::size_t>(cache.capacity() / 4, 1, kReadAhead) : 1;
  if (scan && bi > 0) {
    // The blocks the scan passed kMinBlocks blocks ago go first: it
    // recycles a few slots instead of filling the cache (and memory).
    const std::size_t end = bi > BlockCache::kMinBlocks ? bi - BlockCache::kMinBlocks : 0;
    for (std::size_t j = end > lastRun ? end - lastRun : 0; j < end; ++j) cache.demote(chain[j].number);
  }
  std::size_t n = 1;
  while (n < most && bi + n < chain.size() && chain[bi + n].number == first + n && chain[bi + n].data.empty() &&
         !cache.contains(chain[bi + n].number))
    ++n;
  // Other Paradox writers may end the file inside the last block.
  const bool cut = shortBlockBytes > 0 && first + n - 1 == blocksInFile;
  const std::size_t len = n * bs - (cut ? bs - static_cast<std::size_t>(shortBlockBytes) : 0);
  // One block (a search, a keyed write) is read straight into its slot.
  std::uint8_t* slot = n == 1 && !cut ? cache.add(first) : nullptr;
  if (!slot) {
    readBuffer.resize(n * bs);
    if (cut) std::memset(readBuffer.data() + len, 0, n * bs - len);
  }
  try {
    preadAll(fd, slot ? slot : readBuffer.data(), len, blockOffset(first), name, path);
  } catch (...) {
    if (slot) cache.erase(first);
    throw;
  }
  for (std::size_t k = 0; k < n; ++k) {
    std::uint8_t* src = slot ? slot : readBuffer.data() + k * bs;
    const Block& b = chain[bi + k];
    if (key != 0) decryptDataBlock(src, bs, key, b.number);
    if (check) {
      const int add = static_cast<std::int16_t>(readLe16(src + 4));
      const std::uint16_t next = bi + k + 1 < chain.size() ? chain[bi + k + 1].number : 0;
      const std::size_t kb = static_cast<std::size_t>(keyBytes);
      if (add != (b.count - 1) * recordSize || readLe16(src) != next ||
          (indexedChain && std::memcmp(src + kBlockHeader, firstKeys.data() + (bi + k) * kb, kb) != 0)) {
        if (indexedChain) distrustIndex = true;  // the blocks are walked next
        for (std::size_t j = 0; j < k; ++j) cache.erase(chain[bi + j].number);
        if (slot) cache.erase(first);
        return false;
      }
    }
    // Nothing reads the previous-block link (a crash may leave it stale):
    // the chain's is the one a write of the block must carry.
    writeLe16(src + 2, bi + k > 0 ? chain[bi + k - 1].number : 0);
    if (!slot) std::memcpy(cache.add(b.number), src, bs);
  }
  nextInRun = bi + n;
  lastRun = n;
  return true;
}

void ParadoxTable::State::pin(std::size_t bi) {
  Block& b = chain[bi];
  if (!b.data.empty()) return;
  const std::uint8_t* d = blockBytes(bi);
  b.data.swap(spareData);  // the buffer of a block given back, if any: no new one
  b.data.assign(d, d + blockSize);
  cache.erase(b.number);
  dropHit();
}

void ParadoxTable::State::unpin(std::size_t bi) {
  Block& b = chain[bi];
  if (b.data.empty()) return;
  toCache(b);
  dropHit();
}

void ParadoxTable::State::toCache(Block& b) {
  cache.adopt(b.number, b.data);
  spareData = std::move(b.data);  // the buffer the cache gave back
  b.data = {};
}

// ---- reading ------------------------------------------------------------------------

void ParadoxTable::State::readChain(std::uint64_t fileSize, bool fromBlocks) {
  const std::string f = file();
  ++chainEdits;
  chain.clear();
  freeBlocks.clear();
  const std::uint64_t bytes = fileSize - static_cast<std::uint64_t>(headerSize);
  // Other Paradox writers may end the file inside the last block: that block
  // counts when its records lie within the file (shortBlockBytes).
  const std::uint64_t tail = bytes % static_cast<std::uint64_t>(blockSize);
  const std::uint64_t available = bytes / static_cast<std::uint64_t>(blockSize) + (tail > 0 ? 1 : 0);
  blocksInFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, 0xFFFF));
  shortBlockBytes = tail > 0 && available <= 0xFFFF ? static_cast<int>(tail) : 0;
  const std::size_t bs = static_cast<std::size_t>(blockSize);
  cache.configure(bs, cacheBytes);
  dropHit();
  // A file that fits in the cache is read whole, one snapshot of the table.
  // Of a larger one the chain keeps only what a search needs: the block
  // headers and, when keyed, the first bytes of each block's last key. Its
  // blocks pass through readBuffer: a window of the blocks after one where
  // the chain follows the file (a table written in order), else one block.
  const bool whole = blocksInFile <= cache.capacity();
  // A snapshot keeps its blocks; a table we write gives them up to the
  // budget as a larger one does (a block read again is checked as it is).
  cache.setShared(!whole || writable);
  indexedChain = false;
  firstKeys.clear();
  // Under the write lock the blocks are walked: writes keep no first keys.
  if (!whole && !fromBlocks && lockDepth == 0 && chainFromIndex()) {
    rebuildStarts();
    return;
  }
  std::uint32_t windowFirst = 0, windowBlocks = 0, previous = 0;
  std::vector<bool> seen(blocksInFile + 1, false);
  std::uint32_t number = FileHeader::read(header.data(), header.size()).firstBlock;
  std::uint64_t linkOffset = offset::kFirstBlock;
  std::int64_t linkBlock = -1;
  stalePrevLinks = false;
  while (number != 0) {
    if (number > blocksInFile)
      damaged(name, f, "link to block " + std::to_string(number) + " beyond the end of the file (" + std::to_string(blocksInFile) + " blocks)", linkBlock, linkOffset);
    if (seen[number]) damaged(name, f, "loop in the block chain at block " + std::to_string(number), linkBlock, linkOffset);
    seen[number] = true;
    Block b;
    b.number = static_cast<std::uint16_t>(number);
    const std::uint64_t off = blockOffset(b.number);
    const bool cut = shortBlockBytes > 0 && number == blocksInFile;
    const std::size_t inFile = cut ? static_cast<std::size_t>(shortBlockBytes) : bs;
    if (inFile < kBlockHeader)
      damaged(name, f, "block cut short by the end of the file (" + std::to_string(inFile) + " bytes)", number, off);
    std::uint8_t* d = nullptr;  // the plain bytes of the whole block
    if (whole) {
      d = cache.add(b.number);
      std::memset(d + inFile, 0, bs - inFile);
      preadAll(fd, d, inFile, off, name, path);
      if (key != 0) decryptDataBlock(d, bs, key, number);
    } else {
      if (number < windowFirst || number >= windowFirst + windowBlocks) {
        windowFirst = number;
        windowBlocks = std::min<std::uint32_t>(number == previous + 1 ? kWalkWindow : 1, blocksInFile - number + 1);
        const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize - off, std::uint64_t{windowBlocks} * bs));
        readBuffer.resize(windowBlocks * bs);
        std::memset(readBuffer.data() + len, 0, readBuffer.size() - len);
        preadAll(fd, readBuffer.data(), len, off, name, path);
        if (key != 0)
          for (std::uint32_t k = 0; k < windowBlocks; ++k) decryptDataBlock(readBuffer.data() + k * bs, bs, key, windowFirst + k);
      }
      d = readBuffer.data() + (number - windowFirst) * bs;
    }
    previous = number;
    const std::uint8_t* head = d;
    const int add = static_cast<std::int16_t>(readLe16(head + 4));
    if (add < -recordSize || (add + recordSize) % recordSize != 0 || (add + recordSize) / recordSize > recsPerBlock)
      damaged(name, f, "impossible record count in block header (" + std::to_string(add) + ")", number, off + 4);
    b.count = (add + recordSize) / recordSize;
    if (kBlockHeader + static_cast<std::size_t>(b.count) * static_cast<std::size_t>(recordSize) > inFile)
      damaged(name, f, "records of the block run past the end of the file (" + std::to_string(inFile) + " of " +
                           std::to_string(blockSize) + " bytes in the file)",
              number, off);
    linkBlock = number;
    linkOffset = off;
    number = readLe16(head);
    const std::uint16_t prev = chain.empty() ? 0 : chain.back().number;
    if (readLe16(head + 2) != prev) {
      if (whole) writeLe16(d + 2, prev);  // a block read later gets it from the chain
      b.prevStale = stalePrevLinks = true;
    }
    setLastHead(b, d);
    chain.push_back(b);
  }
  std::uint16_t highest = fileBlocks;
  for (auto& b : chain) highest = std::max(highest, b.number);
  if (highest > blocksInFile) highest = static_cast<std::uint16_t>(blocksInFile);
  fileBlocks = highest;
  for (std::uint32_t n = fileBlocks; n >= 1; --n)
    if (!seen[n]) freeBlocks.push_back(static_cast<std::uint16_t>(n));  // smallest last
  rebuildStarts();
}

void ParadoxTable::State::completeShortBlock() {
  if (shortBlockBytes == 0) return;
  // Zeros after the records change no record; the file then ends on a whole block.
  struct stat st {};
  if (::fstat(fd, &st) != 0) ioError(name, "cannot read", path);
  const off_t blocks = (st.st_size - headerSize + blockSize - 1) / blockSize;
  const off_t end = static_cast<off_t>(headerSize) + blocks * blockSize;
  if (st.st_size < end) {
    ++writeCount;
    if (::ftruncate(fd, end) != 0) ioError(name, "cannot complete the last block of", path);
  }
  shortBlockBytes = 0;
}

void ParadoxTable::State::unlock(const std::vector<std::string>& candidates) {
  if (key == 0) return;
  for (const auto& p : candidates) {
    if (passwordChecksum(p) == key) return;
  }
  if (candidates.empty()) throw EngineError("table is password-protected and no password was given", name);
  throw EngineError("wrong password for the password-protected table", name);
}

void ParadoxTable::State::openMemo() {
  memo.reset();
  if (!hasMemo) return;
  fs::path mb = companionFile(path, ".MB");
  memo = std::make_unique<MemoFile>(name, mb, key);
  std::error_code ec;
  if (fs::exists(mb, ec)) memo->open(writable);
}

void ParadoxTable::State::load() {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ioError(name, "cannot read", path);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  ++loads;
  if (!held.empty()) heldLost = true;  // a failed write: what was held is not in the file
  held.clear();
  heldRecords = 0;
  pxFile.clear();
  hasMemo = false;
  parseHeader(size);
  unlock(passwords);
  readChain(size);
  openMemo();
  mapHeader();
  countFloor = 0;
  countCeiling = -1;
  // The header may differ from the blocks by the one change a killed writer
  // left half done (an insert counted before its block, a remove whose block
  // went before its header); the next writer puts it right. A header that
  // counts more records than that lost blocks: the table is damaged, and
  // stays as it is for the user to mend.
  const std::int64_t counted = FileHeader::read(header.data(), header.size()).records;
  if (!allowSecondary && counted > total() + 1)
    damaged(name, file(),
            "the header counts " + std::to_string(counted) + " records, the blocks hold " + std::to_string(total()), -1,
            offset::kRecords);
  countStale = writable && counted != total();
  // What this writer noted since its last sync is in the file; the flag
  // below says whether the indexes follow it.
  dropSecondaryLog();
  secondaryWhole = false;
  pxImage.forget();
  firstKeyKnown.clear();
  indexPlan.valid = false;
  dirDurable = false;
  if (!allowSecondary) {
    loadSecondary();
    // A writer that ended before it brought the indexes up to date left the flag.
    if (writable && header[offset::kIndexUpdateRequired] != 0) {
      if (keyFields > 0) indexDirty = true;
      markSecondaryDirty();
    }
  }
}

// ---- writing ------------------------------------------------------------------

bool ParadoxTable::State::replacedOnDisk() const {
  struct stat b {};
  if (fdNoted != fd || fd < 0) {
    struct stat a {};
    if (::fstat(fd, &a) != 0) return false;
    fdNoted = fd;
    fdDevice = static_cast<std::uint64_t>(a.st_dev);
    fdInode = static_cast<std::uint64_t>(a.st_ino);
  }
  if (::stat(path.c_str(), &b) != 0) return false;
  return static_cast<std::uint64_t>(b.st_ino) != fdInode || static_cast<std::uint64_t>(b.st_dev) != fdDevice;
}

void ParadoxTable::State::reopen(int lockKind) {
  // While we wait for the new file's lock, another rewrite may rename a
  // newer file over it: once locked, the file must still be the table's.
  do {
    int nfd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (nfd < 0) ioError(name, "cannot open table", path);
    while (::flock(nfd, lockKind) != 0 && errno == EINTR) {
    }
    unmapHeader();
    ::close(fd);  // drops the lock of the old file
    fd = nfd;
    fdNoted = -1;
  } while (replacedOnDisk());
  ++replacements;
  load();
}

bool ParadoxTable::State::changedOnDisk() {
  const std::size_t n = std::min<std::size_t>(kDataHeader, header.size());
  if (headerMap) return std::memcmp(headerMap, header.data(), n) != 0;
  std::uint8_t now[kDataHeader] = {};
  ssize_t got = ::pread(fd, now, n, 0);
  if (got != static_cast<ssize_t>(n)) return true;
  return std::memcmp(now, header.data(), n) != 0;
}

const fs::path& ParadoxTable::State::journalOfTable() {
  if (journalFile.empty()) journalFile = journalPath(path);
  return journalFile;
}

void ParadoxTable::State::beginWrite() {
  if (!writable) throw EngineError("table is open read-only", name);
  if (lockDepth++ > 0) return;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      --lockDepth;
      ioError(name, "cannot lock", path);
    }
  }
  try {
    // A writer that ended in the middle of a group of writes left its journal.
    struct stat js {};
    if (::stat(journalOfTable().c_str(), &js) == 0) rollBackHotJournal(path, name);
    // A rewrite of ours also changes the old file's header; another
    // program's save may rename a new file over the table and leave the old
    // one as it was.
    if (replacedOnDisk() || changedOnDisk()) {
      if (replacedOnDisk())
        reopen(LOCK_EX);
      else
        load();
    }
    if (indexedChain) walkChain();
    completeShortBlock();
  } catch (...) {
    --lockDepth;
    ::flock(fd, LOCK_UN);
    throw;
  }
}

void ParadoxTable::State::endWrite() {
  if (lockDepth == 1 && !held.empty()) {
    try {
      flushHeld();
    } catch (const std::exception&) {
      // Memory must not keep records the file lacks once others may write.
      try {
        load();
      } catch (const std::exception&) {
      }
      heldLost = true;
    }
  }
  if (lockDepth == 1 && stalePrevLinks) {
    try {
      writePrevLinks();
    } catch (const std::exception&) {
      // Left stale, as after a crash: nothing reads them, and the next write tries again.
    }
  }
  if (--lockDepth == 0) ::flock(fd, LOCK_UN);
}

void ParadoxTable::State::prevLinkChanged(std::size_t bi) {
  if (lockDepth > 1) {
    chain[bi].prevStale = stalePrevLinks = true;
    return;
  }
  writePrevLink(bi);
}

void ParadoxTable::State::writePrevLink(std::size_t bi) {
  writeLink(bi, 2, bi > 0 ? chain[bi - 1].number : 0);
  chain[bi].prevStale = false;
}

void ParadoxTable::State::writeLink(std::size_t bi, std::size_t at, std::uint16_t value) {
  if (!held.empty()) flushHeld();
  Block& b = chain[bi];
  if (key != 0) {  // enciphered in 256-byte chunks: the chunk's other bytes are needed
    std::uint8_t* d = blockBytes(bi);
    writeLe16(d + at, value);
    writeBlockRange(b.number, d, at, 2);
    return;
  }
  // A block of a large table is seldom at hand: reading it only to change
  // two bytes would cost a read per split or replacement.
  std::uint8_t* d = !b.data.empty() ? b.data.data() : cache.peek(b.number);
  std::uint8_t bytes[2];
  writeLe16(d ? d + at : bytes, value);
  ++writeCount;
  pwriteAll(fd, d ? d + at : bytes, 2, blockOffset(b.number) + at, name, path);
}

void ParadoxTable::State::writePrevLinks() {
  for (std::size_t i = 0; i < chain.size(); ++i)
    if (chain[i].prevStale) writePrevLink(i);
  stalePrevLinks = false;
}

void ParadoxTable::State::writeHeader() {
  if (!held.empty() && !flushingHeld) flushHeld();
  step("header");
  if (syncBarrier()) ::fdatasync(fd);
  std::uint8_t* h = header.data();
  FileHeader head = FileHeader::read(h, header.size());
  std::int64_t records = std::max(total(), countFloor);
  if (countCeiling >= 0) records = std::min(records, countCeiling);
  head.records = static_cast<std::uint32_t>(records);
  countStale = false;
  head.usedBlocks = fileBlocks;
  head.fileBlocks = fileBlocks;
  head.firstBlock = chain.empty() ? 0 : chain.front().number;
  head.lastBlock = chain.empty() ? 0 : chain.back().number;
  head.maxBlocks = fileBlocks;
  head.autoInc = static_cast<std::uint32_t>(autoInc);
  head.firstFreeBlock = 0;  // no list of free blocks: the blocks outside the chain are free
  head.indexUpdateRequired = (keyFields > 0 && indexDirty) || secondaryDirty || indexesPending ? 1 : 0;
  if (head.hasDataPart()) {
    head.changeTime = static_cast<std::uint32_t>(std::time(nullptr));
    ++head.changeCounter;
  } else {
    ++head.oldChangeCount;
  }
  head.write(h);
  const std::size_t n = head.descriptors();
  ++writeCount;
  journalBeforeWrite(fd, path, 0, n);
  if (headerMap) {
    // Every byte but the first block's number, which the chain hangs on and
    // goes as one aligned 16-bit store, so that a killed process cannot tear it.
    constexpr std::size_t first = offset::kFirstBlock, afterFirst = offset::kFirstBlock + 2;
    std::memcpy(headerMap, h, first);
    std::memcpy(headerMap + afterFirst, h + afterFirst, n - afterFirst);
    std::uint16_t firstBlock;
    std::memcpy(&firstBlock, h + first, 2);
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(headerMap + first), firstBlock, __ATOMIC_RELEASE);
    return;
  }
  pwriteAll(fd, h, n, 0, name, path);
}

void ParadoxTable::State::announce(int extra) {
  countFloor = extra > 0 ? total() + extra : 0;  // the insert resets it when done
  const bool flag = (keyFields > 0 && indexDirty) || secondaryDirty || indexesPending;
  if (extra > 0 || (flag && header[offset::kIndexUpdateRequired] == 0)) writeHeader();
}

void ParadoxTable::State::logRemoved(const std::uint8_t* rec) {
  SecondaryLog& log = secondaryLog;
  if (log.removed.size() / static_cast<std::size_t>(recordSize) >= std::max<std::size_t>(64, static_cast<std::size_t>(total()) / 4)) {
    markSecondaryDirty();  // cheaper written whole
    return;
  }
  log.removed.insert(log.removed.end(), rec, rec + recordSize);
}

void ParadoxTable::State::logWritten(std::uint16_t number) {
  SecondaryLog& log = secondaryLog;
  if (log.written.size() <= number) log.written.resize(std::max<std::size_t>(number + 1u, 2 * log.written.size()), false);
  if (log.written[number]) return;
  log.written[number] = true;
  if (++log.writtenCount > std::max<std::size_t>(64, chain.size() / 2)) markSecondaryDirty();
}

void ParadoxTable::State::logAdded(const std::uint8_t* rec, std::uint16_t number) {
  SecondaryLog& log = secondaryLog;
  if (log.addedIn.size() >= std::max<std::size_t>(64, static_cast<std::size_t>(total()) / 4)) {
    markSecondaryDirty();  // cheaper written whole
    return;
  }
  log.added.insert(log.added.end(), rec, rec + recordSize);
  log.addedIn.push_back(number);
}

void ParadoxTable::State::writeBlockRange(std::uint16_t number, const std::uint8_t* data, std::size_t from, std::size_t len) {
  if (logsSecondary()) logWritten(number);
  putBlockRange(number, data, from, len);
}

void ParadoxTable::State::putBlockRange(std::uint16_t number, const std::uint8_t* data, std::size_t from, std::size_t len) {
  if (!held.empty() && !flushingHeld) flushHeld();
  ++writeCount;
  firstKeyChanged(number);
  if (key != 0) {
    // Whole 256-byte chunks, each enciphered on its own.
    const std::size_t first = from / 256, end = std::min(static_cast<std::size_t>(blockSize), (from + len + 255) / 256 * 256);
    std::vector<std::uint8_t> enc(data + first * 256, data + end);
    encryptDataBlock(enc.data(), enc.size(), key, number, static_cast<unsigned>(first));
    pwriteAll(fd, enc.data(), enc.size(), blockOffset(number) + first * 256, name, path);
    return;
  }
  pwriteAll(fd, data + from, len, blockOffset(number) + from, name, path);
}

std::uint16_t ParadoxTable::State::allocateBlock() {
  if (!freeBlocks.empty()) {
    std::uint16_t n = freeBlocks.back();
    freeBlocks.pop_back();
    return n;
  }
  if (fileBlocks == 0xFFFF) throw EngineError("table is full (65535 blocks)", name);
  return ++fileBlocks;
}

namespace {

void setBlockHeader(Block& b, std::uint16_t next, std::uint16_t prev, int recordSize) {
  writeLe16(b.data.data(), next);
  writeLe16(b.data.data() + 2, prev);
  writeLe16(b.data.data() + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((b.count - 1) * recordSize)));
}

void setCount(std::uint8_t* data, int count, int recordSize) {
  writeLe16(data + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((count - 1) * recordSize)));
}

}  // namespace

std::int64_t ParadoxTable::State::lowerBound(const std::uint8_t* keyData) {
  for (int tries = 0;; ++tries) {
    const std::int64_t at = lowerBoundOnce(keyData, tries);
    if (at >= 0) return at;
  }
}

bool ParadoxTable::State::belowKeyAll(const std::uint8_t* keyData) {
  // The last keys of an indexed chain's blocks are known only once read.
  if (indexedChain) return false;
  std::size_t bi = chain.size();
  while (bi > 0 && chain[bi - 1].count == 0) --bi;
  if (bi == 0) return false;
  bool unread = false;
  return lastBelow(bi - 1, keyData, keyHead(keyData), 0, unread);
}

inline bool ParadoxTable::State::lastBelow(std::size_t bi, const std::uint8_t* keyData, std::uint64_t head, int tries,
                                           bool& unread) {
  const Block& b = chain[bi];
  if (b.lastHead != head) return b.lastHead < head;
  const std::size_t kb = static_cast<std::size_t>(keyBytes);
  if (kb <= 8) return false;
  const std::uint8_t* d = blockData(bi, tries);
  if (!d) {
    unread = true;
    return false;
  }
  return std::memcmp(d + kBlockHeader + static_cast<std::size_t>(b.count - 1) * static_cast<std::size_t>(recordSize),
                     keyData, kb) < 0;
}

std::int64_t ParadoxTable::State::lowerBoundOnce(const std::uint8_t* keyData, int tries) {
  if (indexedChain) return lowerBoundIndexed(keyData, tries);
  // The first block whose last record is not below the key. Empty blocks
  // (which other Paradox writers may leave) are passed over: a look at one
  // looks at the next block that has records, and when none of [mid, hi)
  // has any, the answer lies below mid.
  // Blocks whose last key differs from the key in its first 8 bytes are
  // compared by lastHead alone, without reading them.
  const std::uint64_t head = keyHead(keyData);
  bool reread = false;
  std::size_t lo = 0, hi = chain.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t m = mid;
    while (m < hi && chain[m].count == 0) ++m;
    if (m == hi) {
      hi = mid;
    } else if (lastBelow(m, keyData, head, tries, reread)) {
      lo = m + 1;
    } else {
      if (reread) return -1;
      hi = m;
    }
  }
  while (lo < chain.size() && chain[lo].count == 0) ++lo;
  if (lo == chain.size()) return total();
  return lowerBoundInBlock(lo, keyData, tries);
}

std::int64_t ParadoxTable::State::lowerBoundInBlock(std::size_t bi, const std::uint8_t* keyData, int tries) {
  const std::size_t kb = static_cast<std::size_t>(keyBytes), rs = static_cast<std::size_t>(recordSize);
  const std::uint8_t* d = blockData(bi, tries);
  if (!d) return -1;
  int first = 0, last = chain[bi].count;
  while (first < last) {
    const int mid = first + (last - first) / 2;
    if (std::memcmp(d + kBlockHeader + static_cast<std::size_t>(mid) * rs, keyData, kb) < 0)
      first = mid + 1;
    else
      last = mid;
  }
  // The block becomes the last one found: the caller reads the record next.
  lastStart = startOf(bi);
  if (lastHit != bi) hitData = nullptr;
  lastHit = bi;
  return lastStart + first;
}

namespace {

// A block with the header of like (its bytes) and records as its records,
// zeros after them.
Block blockWith(const std::uint8_t* like, const std::vector<std::uint8_t>& records, int recordSize, int blockSize) {
  Block b;
  b.data.assign(static_cast<std::size_t>(blockSize), 0);
  std::memcpy(b.data.data(), like, kBlockHeader);
  if (!records.empty()) std::memcpy(b.data.data() + kBlockHeader, records.data(), records.size());
  b.count = static_cast<int>(records.size() / static_cast<std::size_t>(recordSize));
  return b;
}

// A copy of a block (data, count records, not full) with rec inserted before
// its record slot, zeros after the records, in buffer (the bytes of a block
// replaced before).
Block withInserted(const std::uint8_t* data, int count, std::size_t size, std::size_t slot, const std::vector<std::uint8_t>& rec,
                   int recordSize, std::vector<std::uint8_t> buffer) {
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  const std::size_t at = kBlockHeader + slot * rs, used = kBlockHeader + static_cast<std::size_t>(count) * rs;
  Block nb;
  nb.data = std::move(buffer);
  nb.data.resize(size);
  std::memcpy(nb.data.data(), data, at);
  std::memcpy(nb.data.data() + at, rec.data(), rs);
  std::memcpy(nb.data.data() + at + rs, data + at, used - at);
  std::memset(nb.data.data() + used + rs, 0, nb.data.size() - used - rs);
  nb.count = count + 1;
  return nb;
}

std::vector<std::uint8_t> recordsOf(const std::uint8_t* data, int count, int recordSize) {
  const std::uint8_t* first = data + kBlockHeader;
  return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(count) * recordSize);
}

}  // namespace

bool ParadoxTable::State::withinOnePage(const Block& b, std::size_t from, std::size_t len) const {
  if (key != 0) {  // enciphered in 256-byte chunks: the write covers whole chunks
    const std::size_t end = (from + len + 255) & ~std::size_t{255};
    from &= ~std::size_t{255};
    len = end - from;
  }
  const std::uint64_t at = blockOffset(b.number) + from;
  return at / 4096 == (at + len - 1) / 4096;
}

void ParadoxTable::State::replaceBlocks(std::size_t bi, std::vector<Block> replacement) {
  ++chainEdits;
  const std::uint16_t oldNumber = chain[bi].number;
  const int oldCount = chain[bi].count;
  const std::uint16_t prev = bi > 0 ? chain[bi - 1].number : 0;
  const std::uint16_t next = bi + 1 < chain.size() ? chain[bi + 1].number : 0;
  for (Block& b : replacement) {
    b.number = allocateBlock();  // never the old block: it is in the chain
    setLastHead(b, b.data.data());
  }
  for (std::size_t i = 0; i < replacement.size(); ++i)
    setBlockHeader(replacement[i], i + 1 < replacement.size() ? replacement[i + 1].number : next,
                   i > 0 ? replacement[i - 1].number : prev, recordSize);
  for (const Block& b : replacement) writeBlock(b);  // not yet reachable
  const std::uint16_t firstNew = replacement.empty() ? next : replacement.front().number;
  const std::size_t count = replacement.size();
  // The old block's bytes no longer answer for its number: it becomes free.
  cache.erase(oldNumber);
  for (Block& b : replacement) toCache(b);
  if (count == 1) {
    // In place: only this block's count changes.
    const int delta = replacement.front().count - oldCount;
    chain[bi] = std::move(replacement.front());
    countChanged(bi, delta);
  } else if (count == 0) {
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(bi));
    rebuildStarts();
  } else {
    // The blocks after it move once, not twice.
    chain[bi] = std::move(replacement.front());
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(bi) + 1, std::make_move_iterator(replacement.begin() + 1),
                 std::make_move_iterator(replacement.end()));
    rebuildStarts();
  }
  // The one write that switches the chain to the new blocks.
  if (bi == 0) {
    writeHeader();
  } else {
    writeLink(bi - 1, 0, firstNew);
  }
  if (next != 0) prevLinkChanged(bi + count);
  // freeBlocks stays in descending order, the smallest last.
  freeBlocks.insert(std::lower_bound(freeBlocks.begin(), freeBlocks.end(), oldNumber, std::greater<>()), oldNumber);
}

ParadoxTable::State::Place ParadoxTable::State::placeOf(std::int64_t pos) {
  Place at{chain.size() - 1, 0, 0};
  if (pos >= total()) {
    at.first = startOf(at.block);
  } else {
    at.block = blockOf(pos);
    at.first = lastStart;
  }
  at.slot = static_cast<std::size_t>(pos - at.first);
  if (chain[at.block].count >= recsPerBlock && at.slot == 0 && at.block > 0 &&
      chain[at.block - 1].count < recsPerBlock) {
    --at.block;  // the end of the previous block
    at.slot = static_cast<std::size_t>(chain[at.block].count);
    at.first -= chain[at.block].count;
  }
  return at;
}

std::int64_t ParadoxTable::State::holdAppend(const std::vector<std::uint8_t>& rec, std::int64_t pos) {
  if (chain.empty() || key != 0 || journal) return -1;
  const Place at = placeOf(pos);
  const std::size_t bi = at.block, slot = at.slot;
  const std::int64_t first = at.first;
  Block& b = chain[bi];
  if (b.count >= recsPerBlock || slot != static_cast<std::size_t>(b.count)) return -1;
  const bool already = std::any_of(held.begin(), held.end(), [&](const HeldBlock& h) { return h.bi == bi; });
  if (!already) {
    if (!b.data.empty()) return -1;  // a bulk post's block
    pin(bi);  // before the log takes the record: a failed read leaves neither
  }
  if (logsSecondary()) logAdded(rec.data(), b.number);
  holdAtEnd(bi, already, rec.data(), 1);
  return first + static_cast<std::int64_t>(slot);
}

inline void ParadoxTable::State::holdAtEnd(std::size_t bi, bool already, const std::uint8_t* recs, std::size_t n) {
  if (!already) {
    pin(bi);
    held.push_back({bi, chain[bi].count});
  }
  Block& b = chain[bi];
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  std::uint8_t* d = b.data.data();
  std::memcpy(d + kBlockHeader + static_cast<std::size_t>(b.count) * rs, recs, n * rs);
  b.count += static_cast<int>(n);
  setCount(d, b.count, recordSize);
  setLastHead(b, d);
  countChanged(bi, static_cast<int>(n));
  heldRecords += static_cast<std::int64_t>(n);
}

void ParadoxTable::State::appendAtEnd(const std::uint8_t* recs, std::size_t n) {
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  std::vector<std::uint8_t> one;
  while (n > 0) {
    if (!chain.empty() && key == 0 && !journal && !logsSecondary()) {
      const std::size_t bi = chain.size() - 1;
      const bool already = std::any_of(held.begin(), held.end(), [&](const HeldBlock& h) { return h.bi == bi; });
      if (chain[bi].count < recsPerBlock && (already || chain[bi].data.empty())) {
        const std::size_t m = std::min(n, static_cast<std::size_t>(recsPerBlock - chain[bi].count));
        holdAtEnd(bi, already, recs, m);
        recs += m * rs;
        n -= m;
        continue;
      }
    }
    one.assign(recs, recs + rs);
    if (holdAppend(one, total()) < 0) insertRecord(one, total());
    recs += rs;
    --n;
  }
}

void ParadoxTable::State::flushHeld() {
  if (held.empty() || flushingHeld) return;
  flushingHeld = true;
  // A record writer flushes before it sets a ceiling of its own; should one
  // be set, it holds again for the writer's header.
  const std::int64_t ceiling = countCeiling;
  try {
    const std::size_t rs = static_cast<std::size_t>(recordSize);
    // The flag first, as announce() puts it before a commit; the count the file's.
    const bool flag = (keyFields > 0 && indexDirty) || secondaryDirty || indexesPending;
    if (flag && header[offset::kIndexUpdateRequired] == 0) {
      countCeiling = total() - heldRecords;
      writeHeader();
      countCeiling = -1;
    }
    for (const HeldBlock& h : held) {
      const Block& b = chain[h.bi];
      const std::uint8_t* d = b.data.data();
      const std::size_t from = kBlockHeader + static_cast<std::size_t>(h.fileCount) * rs;
      const std::size_t end = kBlockHeader + static_cast<std::size_t>(b.count) * rs;
      if (withinOnePage(b, 4, end - 4)) {
        // The count and the records it takes in lie in one page: one write,
        // kept whole or not at all (the records before are the file's bytes).
        putBlockRange(b.number, d, 4, end - 4);
      } else {
        putBlockRange(b.number, d, from, end - from);
        putBlockRange(b.number, d, 4, 2);
      }
    }
    for (const HeldBlock& h : held) unpin(h.bi);
    held.clear();
    heldRecords = 0;
    flushingHeld = false;
  } catch (...) {
    countCeiling = ceiling;
    flushingHeld = false;
    throw;
  }
  countCeiling = -1;
  writeHeader();
  countCeiling = ceiling;
}

std::int64_t ParadoxTable::State::insertRecord(const std::vector<std::uint8_t>& rec, std::int64_t pos) {
  // Held rows reach the file before this write changes a block they may
  // share (a pointer into a held block does not outlive its flush).
  flushHeld();
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  const std::size_t bs = static_cast<std::size_t>(blockSize);
  if (chain.empty()) {
    Block b;
    b.number = allocateBlock();
    b.data.assign(bs, 0);
    b.count = 1;
    setBlockHeader(b, 0, 0, recordSize);
    std::memcpy(b.data.data() + kBlockHeader, rec.data(), rs);
    writeBlock(b);  // not yet reachable: the header still names no first block
    setLastHead(b, b.data.data());
    toCache(b);
    chain.push_back(std::move(b));
    rebuildStarts();
    writeHeader();
    return 0;
  }
  const Place at = placeOf(pos);
  std::size_t bi = at.block, slot = at.slot;
  std::int64_t first = at.first;
  Block& b = chain[bi];
  std::uint8_t* d = blockBytes(bi);
  const std::size_t used = kBlockHeader + static_cast<std::size_t>(b.count) * rs;
  if (b.count < recsPerBlock && withinOnePage(b, 4, used + rs - 4)) {
    // The count and every record that moves lie in one page: one write in
    // place, kept whole or not at all.
    std::uint8_t* at = d + kBlockHeader + slot * rs;
    std::memmove(at + rs, at, used - kBlockHeader - slot * rs);
    std::memcpy(at, rec.data(), rs);
    ++b.count;
    setCount(d, b.count, recordSize);
    setLastHead(b, d);
    if (logsSecondary()) logAdded(rec.data(), b.number);
    putBlockRange(b.number, d, 4, used + rs - 4);
    countChanged(bi, 1);
    writeHeader();
    return first + static_cast<std::int64_t>(slot);
  }
  if (b.count < recsPerBlock && slot == static_cast<std::size_t>(b.count)) {
    // At the end of a block: the record goes beyond the count, then the count takes it in.
    std::memcpy(d + kBlockHeader + slot * rs, rec.data(), rs);
    ++b.count;
    setCount(d, b.count, recordSize);
    setLastHead(b, d);
    if (logsSecondary()) logAdded(rec.data(), b.number);
    putBlockRange(b.number, d, kBlockHeader + slot * rs, rs);
    putBlockRange(b.number, d, 4, 2);
    countChanged(bi, 1);
    writeHeader();
    return first + static_cast<std::int64_t>(slot);
  }
  if (b.count < recsPerBlock) {
    replaceBlocks(bi, {withInserted(d, b.count, bs, slot, rec, recordSize, std::move(spareData))});
    writeHeader();
    return first + static_cast<std::int64_t>(slot);
  }
  if (slot == static_cast<std::size_t>(b.count) && bi + 1 == chain.size()) {
    // The end of the last, full block: a new last block with this record.
    Block nb;
    nb.number = allocateBlock();
    nb.data.assign(bs, 0);
    nb.count = 1;
    setBlockHeader(nb, 0, b.number, recordSize);
    std::memcpy(nb.data.data() + kBlockHeader, rec.data(), rs);
    writeBlock(nb);  // not yet linked
    writeLe16(d, nb.number);
    putBlockRange(b.number, d, 0, 2);  // links it (its records stay as they were)
    const std::int64_t at = first + b.count;
    setLastHead(nb, nb.data.data());
    toCache(nb);
    chain.push_back(std::move(nb));
    blockAppended(1);
    writeHeader();
    return at;
  }
  // Split the full block in two new blocks.
  std::vector<std::uint8_t> records = recordsOf(d, b.count, recordSize);
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(slot * rs), rec.begin(), rec.end());
  const std::size_t half = (records.size() / rs / 2) * rs;
  std::vector<std::uint8_t> lower(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<std::uint8_t> upper(records.begin() + static_cast<std::ptrdiff_t>(half), records.end());
  replaceBlocks(bi, {blockWith(d, lower, recordSize, blockSize), blockWith(d, upper, recordSize, blockSize)});
  writeHeader();
  return first + static_cast<std::int64_t>(slot);
}

void ParadoxTable::State::removeRecord(std::int64_t index) {
  // Held rows reach the file before this write changes a block they may
  // share (a pointer into a held block does not outlive its flush).
  flushHeld();
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  if (logsSecondary()) logRemoved(recordPtr(index));
  // The header goes first with the count after the remove (see countCeiling).
  countCeiling = total() - 1;
  writeHeader();
  const std::size_t bi = blockOf(index);
  const std::size_t slot = static_cast<std::size_t>(index - lastStart);
  Block& b = chain[bi];
  std::uint8_t* d = blockBytes(bi);
  if (slot + 1 == static_cast<std::size_t>(b.count) && (b.count > 1 || chain.size() == 1)) {
    // The last record of a block: lowering the count drops it.
    --b.count;
    setCount(d, b.count, recordSize);
    writeBlockRange(b.number, d, 4, 2);
    std::memset(d + kBlockHeader + slot * rs, 0, rs);
    setLastHead(b, d);
    countChanged(bi, -1);
  } else if (b.count == 1) {
    replaceBlocks(bi, {});  // unlink the block that would be empty
  } else if (const std::size_t used = kBlockHeader + static_cast<std::size_t>(b.count) * rs; withinOnePage(b, 4, used - 4)) {
    // The count and the records that move lie in one page: one write in place.
    std::uint8_t* at = d + kBlockHeader + slot * rs;
    std::memmove(at, at + rs, used - kBlockHeader - (slot + 1) * rs);
    std::memset(d + used - rs, 0, rs);
    --b.count;
    setCount(d, b.count, recordSize);
    setLastHead(b, d);
    writeBlockRange(b.number, d, 4, used - 4);
    countChanged(bi, -1);
  } else {
    std::vector<std::uint8_t> records = recordsOf(d, b.count, recordSize);
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(slot * rs), records.begin() + static_cast<std::ptrdiff_t>((slot + 1) * rs));
    replaceBlocks(bi, {blockWith(d, records, recordSize, blockSize)});
  }
  countCeiling = -1;
  writeHeader();
}

void ParadoxTable::State::replaceRecord(std::int64_t index, const std::vector<std::uint8_t>& rec) {
  // Held rows reach the file before this write changes a block they may
  // share (a pointer into a held block does not outlive its flush).
  flushHeld();
  if (logsSecondary()) logRemoved(recordPtr(index));
  const std::size_t bi = blockOf(index);
  const std::size_t off = kBlockHeader + static_cast<std::size_t>(index - lastStart) * static_cast<std::size_t>(recordSize);
  Block& b = chain[bi];
  std::uint8_t* d = blockBytes(bi);
  if (withinOnePage(b, off, rec.size())) {
    std::memcpy(d + off, rec.data(), rec.size());
    setLastHead(b, d);
    writeBlockRange(b.number, d, off, rec.size());  // one page: all or nothing
  } else {
    std::vector<std::uint8_t> records = recordsOf(d, b.count, recordSize);
    std::memcpy(records.data() + (off - kBlockHeader), rec.data(), rec.size());
    replaceBlocks(bi, {blockWith(d, records, recordSize, blockSize)});
  }
  writeHeader();
}

// ---- the write lock -------------------------------------------------------------------

ParadoxTable::WriteLock::WriteLock(ParadoxTable& table) : WriteLock(*table.s_) {}
ParadoxTable::WriteLock::WriteLock(State& state) : state_(state) { state_.beginWrite(); }
ParadoxTable::WriteLock::~WriteLock() { state_.endWrite(); }

bool ParadoxTable::State::anyRebuildable() const {
  return std::any_of(secondary.begin(), secondary.end(), [](const SecondaryFile& f) { return f.info.rebuildable; });
}

void ParadoxTable::State::flagIndexesPending() {
  indexesPending = true;
  WriteLock lock(*this);
  writeHeader();
}

}  // namespace lhp::engine::paradox
