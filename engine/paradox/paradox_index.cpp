// The primary index (.PX) and the secondary indexes (.Xnn/.Ynn, .XGn/.YGn) of a Paradox table:
// finding and checking them, writing them whole from the records, creating one.
#include "engine/paradox/paradox_internal.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>
#include <system_error>

#include "base/codepage.h"
#include "base/byte_order.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_codepage.h"

namespace lhp::engine::paradox {

// ---- primary index --------------------------------------------------------------

namespace {

struct IndexEntry {
  const std::uint8_t* key;  // keyBytes, in blockFirstKeys
  std::uint16_t block;
  std::int64_t records;
};

// Writes the common header of a .PX file (or .Ynn/.YGn) for the key fields
// of a table into p, kIndexHeaderSize zeroed bytes.
void writeIndexHeader(std::uint8_t* p, const ParadoxTable::State& s, int recordSize, std::uint32_t entries,
                      std::uint16_t blocks, std::uint16_t root, int levels, std::uint8_t fileType,
                      const std::string& tname) {
  FileHeader h;
  h.recordSize = static_cast<std::uint16_t>(recordSize);
  h.headerSize = kIndexHeaderSize;
  h.fileType = fileType;
  h.blockKb = static_cast<std::uint8_t>(s.blockSize / 1024);
  h.records = entries;
  h.usedBlocks = blocks;
  h.fileBlocks = blocks;
  h.firstBlock = blocks ? 1 : 0;
  h.lastBlock = blocks;
  h.mark12 = 17;
  h.indexRoot = root;
  h.indexLevels = static_cast<std::uint8_t>(levels);
  h.fieldCount = static_cast<std::uint16_t>(s.keyFields);
  h.sortOrder = FileHeader::read(s.header.data(), s.header.size()).sortOrder;
  h.mark2C = 102;
  h.version = static_cast<std::uint8_t>(s.versionId);
  h.maxBlocks = blocks;
  std::size_t pos = kShortHeader;
  for (int i = 0; i < s.keyFields; ++i) {
    const std::size_t d = s.descriptors() + static_cast<std::size_t>(i) * 2;
    p[pos++] = s.header[d];
    p[pos++] = s.header[d + 1];
  }
  pos += 4;  // table name pointer
  std::size_t tlen = std::min(tname.size(), tableNameLength(s.versionId) - 1);
  std::memcpy(p + pos, tname.data(), tlen);
  pos += tableNameLength(s.versionId);
  h.usedHeaderBytes = static_cast<std::uint16_t>(pos);
  h.write(p);
}

}  // namespace

void ParadoxTable::State::reserveFirstKeys() {
  // Only the blocks appended since the last call, while the chain before them stays.
  std::size_t from = firstKeysEdits == chainEdits && firstKeysRoom == firstKeyKnown.size() ? firstKeysChain : 0;
  if (from > chain.size()) from = 0;
  std::size_t n = 1;
  for (std::size_t bi = from; bi < chain.size(); ++bi) n = std::max<std::size_t>(n, chain[bi].number + 1u);
  if (firstKeyKnown.size() < n) {
    firstKeyKnown.resize(n, false);
    blockFirstKeys.resize(n * static_cast<std::size_t>(keyBytes));
  }
  firstKeysEdits = chainEdits;
  firstKeysChain = chain.size();
  firstKeysRoom = firstKeyKnown.size();
}

const std::uint8_t* ParadoxTable::State::firstKeyOf(std::size_t bi) {
  const std::uint16_t number = chain[bi].number;
  const std::size_t kb = static_cast<std::size_t>(keyBytes);
  std::uint8_t* key = blockFirstKeys.data() + number * kb;
  if (!firstKeyKnown[number]) {
    std::memcpy(key, blockBytes(bi) + kBlockHeader, kb);
    firstKeyKnown[number] = true;
  }
  return key;
}

// The primary index of this file's records (type 1 for a .PX, 4 or 7 for
// the .Ynn/.YGn of a secondary index); nameSlot goes into its header.
namespace {
std::atomic<bool> checkIndexPatches{false};
std::atomic<std::uint64_t> indexPatches{0};
std::atomic<bool> appendIndexRuns{true};
}  // namespace

namespace testing {
void setCheckIndexPatches(bool on) { checkIndexPatches.store(on); }
void setAppendIndexRuns(bool on) { appendIndexRuns.store(on); }
std::uint64_t patchedIndexes() { return indexPatches.load(); }
}  // namespace testing

bool ParadoxTable::State::patchIndex(std::uint8_t fileType, const std::string& nameSlot) {
  IndexPlan& p = indexPlan;
  const std::size_t rs = static_cast<std::size_t>(keyBytes) + 6, kb = static_cast<std::size_t>(keyBytes);
  const std::size_t perBlock = (static_cast<std::size_t>(blockSize) - kBlockHeader) / rs;
  // The chain as it was, perhaps with blocks after it that fit into the
  // index's last block of the lowest level (no index block more).
  const std::size_t was = p.numbers.size(), now = chain.size();
  if (!p.valid || p.fileType != fileType || p.nameSlot != nameSlot || was == 0 || now < was ||
      (now + perBlock - 1) / perBlock != (was + perBlock - 1) / perBlock)
    return false;
  if (p.chainEdits != chainEdits)  // else only appended to since
    for (std::size_t bi = 0; bi < was; ++bi)
      if (chain[bi].number != p.numbers[bi]) return false;
  p.chainEdits = chainEdits;
  for (std::size_t bi = was; bi < now; ++bi)
    if (chain[bi].count == 0) return false;
  // The chain's position of each block written since, none of them emptied.
  std::vector<std::size_t> at;
  at.reserve(p.touched.size() + now - was);
  for (std::uint16_t number : p.touched) {
    if (number >= p.positions.size() || p.positions[number] < 0) continue;  // freed, not in the chain
    const std::size_t bi = static_cast<std::size_t>(p.positions[number]);
    if (chain[bi].count == 0) return false;
    at.push_back(bi);
  }
  for (std::size_t bi = was; bi < now; ++bi) {
    const std::uint16_t number = chain[bi].number;
    if (p.positions.size() <= number) p.positions.resize(number + 1u, -1);
    p.positions[number] = static_cast<std::int32_t>(bi);
    p.numbers.push_back(number);
    p.records[0].push_back(0);
    at.push_back(bi);
  }
  p.pages.clear();
  auto changed = [&](const std::uint8_t* at, std::size_t len) {
    const std::size_t from = static_cast<std::size_t>(at - p.bytes.data());
    for (std::size_t page = from / 4096; page <= (from + len - 1) / 4096; ++page) p.pages.push_back(static_cast<std::uint32_t>(page));
  };
  auto entry = [&](std::size_t level, std::size_t i) {
    const std::size_t number = p.firstBlockOfLevel[level] + i / perBlock;
    std::uint8_t* e = p.bytes.data() + kIndexHeaderSize + (number - 1) * static_cast<std::size_t>(blockSize) + kBlockHeader +
                      (i % perBlock) * rs;
    changed(e, rs);
    return e;
  };
  if (now > was) {
    // The new entries' blocks and the count of the lowest level's last index
    // block; the header counts the entries.
    for (std::size_t bi = was; bi < now; ++bi) {
      std::uint8_t* e = entry(0, bi);
      putInt(e + kb, 2, chain[bi].number);
      putInt(e + kb + 4, 2, 0);
    }
    const std::size_t last = p.firstBlockOfLevel[0] + (now - 1) / perBlock;
    const std::size_t inLast = now - (now - 1) / perBlock * perBlock;
    std::uint8_t* lastCount = p.bytes.data() + kIndexHeaderSize + (last - 1) * static_cast<std::size_t>(blockSize) + 4;
    writeLe16(lastCount, static_cast<std::uint32_t>(static_cast<std::uint16_t>((inLast - 1) * rs)));
    changed(lastCount, 2);
    std::size_t entries = 0;
    for (const auto& level : p.records) entries += level.size();
    writeIndexHeader(p.bytes.data(), *this, static_cast<int>(rs), static_cast<std::uint32_t>(entries), p.indexBlocks, 1,
                     static_cast<int>(p.records.size()), fileType, nameSlot);
    changed(p.bytes.data(), kIndexHeaderSize);
  }
  reserveFirstKeys();
  for (std::size_t bi : at) {
    const std::uint8_t* key = firstKeyOf(bi);
    const std::int64_t delta = chain[bi].count - p.records[0][bi];
    // The entry of the block, then those above it: their counts by the
    // same change, their key where the entry below is the first of its block.
    bool first = true;
    for (std::size_t level = 0, i = bi; level < p.records.size(); ++level) {
      p.records[level][i] += delta;
      std::uint8_t* e = entry(level, i);
      putInt(e + kb + 2, 2, std::min<std::int64_t>(p.records[level][i], 32767));
      if (first) std::memcpy(e, key, kb);
      first = first && i % perBlock == 0;
      i /= perBlock;
    }
  }
  for (std::uint16_t number : p.touched) p.isTouched[number] = false;
  p.touched.clear();
  std::sort(p.pages.begin(), p.pages.end());
  p.pages.erase(std::unique(p.pages.begin(), p.pages.end()), p.pages.end());
  indexPatches.fetch_add(1, std::memory_order_relaxed);
  return true;
}

namespace {
std::atomic<std::uint64_t> lastIndexStamp{0};
}  // namespace

const std::vector<std::uint8_t>& ParadoxTable::State::indexBytes(std::uint8_t fileType, const std::string& nameSlot) {
  if (patchIndex(fileType, nameSlot)) {
    if (checkIndexPatches.load()) {
      IndexPlan kept = std::move(indexPlan);
      indexPlan = {};
      const std::vector<std::uint8_t> whole = indexBytes(fileType, nameSlot);
      indexPlan = std::move(kept);
      if (whole != indexPlan.bytes) throw EngineError("index patched otherwise than made whole", name);
    }
    indexPlan.patchedFrom = indexPlan.stamp;
    indexPlan.stamp = ++lastIndexStamp;
    return indexPlan.bytes;
  }
  const int rs = keyBytes + 6;
  const int perBlock = (blockSize - static_cast<int>(kBlockHeader)) / rs;
  std::vector<std::vector<IndexEntry>> levels;  // levels[0]: entries for the data blocks
  std::vector<IndexEntry> level;
  level.reserve(chain.size());
  reserveFirstKeys();  // the keys stay where they are while the index is made
  for (std::size_t bi = 0; bi < chain.size(); ++bi) {
    const Block& b = chain[bi];
    if (b.count == 0) continue;
    level.push_back(IndexEntry{firstKeyOf(bi), b.number, b.count});
  }
  levels.push_back(level);
  // Upper levels until one block holds a level; their block numbers are set
  // below once every level's block count is known.
  while (static_cast<int>(levels.back().size()) > perBlock) {
    const auto& below = levels.back();
    std::vector<IndexEntry> up;
    for (std::size_t i = 0; i < below.size(); i += static_cast<std::size_t>(perBlock)) {
      std::int64_t covered = 0;
      for (std::size_t j = i; j < std::min(below.size(), i + static_cast<std::size_t>(perBlock)); ++j) covered += below[j].records;
      up.push_back(IndexEntry{below[i].key, 0, covered});
    }
    levels.push_back(std::move(up));
  }
  // Blocks: the root level first (block 1), then each level below.
  std::vector<std::uint16_t> firstBlockOfLevel(levels.size());
  std::uint32_t nextBlock = 1;
  std::uint32_t entries = 0;
  for (std::size_t l = levels.size(); l-- > 0;) {
    firstBlockOfLevel[l] = static_cast<std::uint16_t>(nextBlock);
    nextBlock += static_cast<std::uint32_t>((levels[l].size() + static_cast<std::size_t>(perBlock) - 1) / static_cast<std::size_t>(perBlock));
    entries += static_cast<std::uint32_t>(levels[l].size());
  }
  const std::uint32_t blocks = levels[0].empty() ? 0 : nextBlock - 1;
  if (blocks > 0xFFFF) throw EngineError("index too large", name);
  for (std::size_t l = 1; l < levels.size(); ++l)
    for (std::size_t i = 0; i < levels[l].size(); ++i)
      levels[l][i].block = static_cast<std::uint16_t>(firstBlockOfLevel[l - 1] + i);
  // Sized once: growing the header's vector by the blocks trips a false
  // -Warray-bounds of g++ 12 at -O3 in the inlined resize.
  std::vector<std::uint8_t> out(kIndexHeaderSize + static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blockSize), 0);
  writeIndexHeader(out.data(), *this, rs, entries, static_cast<std::uint16_t>(blocks), blocks ? 1 : 0,
                   levels[0].empty() ? 0 : static_cast<int>(levels.size()), fileType, nameSlot);
  for (std::size_t l = levels.size(); l-- > 0;) {
    const auto& lv = levels[l];
    for (std::size_t i = 0; i < lv.size(); i += static_cast<std::size_t>(perBlock)) {
      const std::uint32_t number = firstBlockOfLevel[l] + static_cast<std::uint32_t>(i / static_cast<std::size_t>(perBlock));
      std::uint8_t* blk = out.data() + kIndexHeaderSize + static_cast<std::size_t>(number - 1) * static_cast<std::size_t>(blockSize);
      const std::size_t n = std::min(lv.size() - i, static_cast<std::size_t>(perBlock));
      writeLe16(blk, number < blocks ? number + 1 : 0);
      writeLe16(blk + 2, number - 1);
      writeLe16(blk + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((static_cast<int>(n) - 1) * rs)));
      for (std::size_t j = 0; j < n; ++j) {
        std::uint8_t* r = blk + kBlockHeader + j * static_cast<std::size_t>(rs);
        const IndexEntry& e = lv[i + j];
        std::memcpy(r, e.key, static_cast<std::size_t>(keyBytes));
        putInt(r + keyBytes, 2, e.block);
        putInt(r + keyBytes + 2, 2, std::min<std::int64_t>(e.records, 32767));
        putInt(r + keyBytes + 4, 2, 0);
      }
    }
  }
  IndexPlan& p = indexPlan;
  p.valid = !chain.empty() && levels[0].size() == chain.size();  // no empty block
  p.fileType = fileType;
  p.nameSlot = nameSlot;
  p.numbers.clear();
  p.positions.clear();
  for (const Block& b : chain) {
    if (p.positions.size() <= b.number) p.positions.resize(b.number + 1u, -1);
    p.positions[b.number] = static_cast<std::int32_t>(p.numbers.size());
    p.numbers.push_back(b.number);
  }
  p.records.assign(levels.size(), {});
  for (std::size_t l = 0; l < levels.size(); ++l)
    for (const IndexEntry& e : levels[l]) p.records[l].push_back(e.records);
  p.firstBlockOfLevel = firstBlockOfLevel;
  p.indexBlocks = static_cast<std::uint16_t>(blocks);
  p.chainEdits = chainEdits;
  p.bytes = std::move(out);
  p.stamp = ++lastIndexStamp;
  p.patchedFrom = 0;
  p.pages.clear();
  p.touched.clear();
  p.isTouched.assign(p.isTouched.size(), false);
  return p.bytes;
}

void writeFileSynced(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table,
                     const fs::path& modeOf) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ioError(table, "cannot create index", file);
  try {
    keepFileModeOf(fd, modeOf);
    pwriteAll(fd, data.data(), data.size(), 0, table, file);
    if (::fsync(fd) != 0) ioError(table, "cannot sync index", file);
  } catch (...) {
    ::close(fd);
    ::unlink(file.c_str());
    throw;
  }
  ::close(fd);
}

void IndexImage::forget() {
  bytes.clear();
  stamp = 0;
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void updateIndexFile(const fs::path& file, IndexImage& image, const std::vector<std::uint8_t>& bytes,
                     const std::string& table, const fs::path& modeOf, const std::vector<std::uint32_t>* pages) {
  // The file held since the last write, unless another name took its place
  // meanwhile (renamed over: the held one is left without a name).
  if (image.fd >= 0) {
    struct stat st {};
    if (::fstat(image.fd, &st) != 0 || st.st_nlink == 0) image.forget();
  }
  if (image.fd < 0) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      const fs::path tmp = file.parent_path() / (file.filename().string() + ".new~");
      image.forget();
      writeFileSynced(tmp, bytes, table, modeOf);
      if (::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        ioError(table, "cannot replace index", file);
      }
      fsyncDir(file.parent_path());
      image.bytes = bytes;
      return;
    }
    if (fd < 0) ioError(table, "cannot open index", file);
    image.fd = fd;
  }
  const int fd = image.fd;
  std::vector<std::uint8_t>& held = image.bytes;
  try {
    if (held.empty()) {
      pages = nullptr;  // read from the file: compared whole
      struct stat st {};
      if (::fstat(fd, &st) != 0) ioError(table, "cannot read index", file);
      held.resize(static_cast<std::size_t>(st.st_size));
      if (!held.empty()) preadAll(fd, held.data(), held.size(), 0, table, file);
    }
    constexpr std::size_t kPage = 4096;
    const std::size_t n = bytes.size();
    if (held.size() != n) pages = nullptr;
    auto differs = [&](std::size_t off) {
      const std::size_t len = std::min(kPage, n - off);
      return off + len > held.size() || std::memcmp(held.data() + off, bytes.data() + off, len) != 0;
    };
    // Runs of changed pages after the first one, each in one write; only
    // the listed pages can be among them.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    if (pages) {
      for (std::size_t k = 0; k < pages->size(); ++k) {
        const std::size_t off = static_cast<std::size_t>((*pages)[k]) * kPage;
        if (off == 0 || off >= n || !differs(off)) continue;
        if (!runs.empty() && runs.back().second == off)
          runs.back().second = std::min(off + kPage, n);
        else
          runs.emplace_back(off, std::min(off + kPage, n));
      }
    } else {
      for (std::size_t off = kPage; off < n;) {
        if (!differs(off)) {
          off += kPage;
          continue;
        }
        std::size_t end = off + kPage;
        while (end < n && differs(end)) end += kPage;
        end = std::min(end, n);
        runs.emplace_back(off, end);
        off = end;
      }
    }
    for (const auto& [from, to] : runs) {
      step("index-block");
      pwriteAll(fd, bytes.data() + from, to - from, from, table, file);
    }
    if (held.size() > n && ::ftruncate(fd, static_cast<off_t>(n)) != 0) ioError(table, "cannot write index", file);
    const bool header = n > 0 && differs(0);
    if (header) {
      step("index-header");
      pwriteAll(fd, bytes.data(), std::min(kPage, n), 0, table, file);
    }
    if (::fsync(fd) != 0) ioError(table, "cannot sync index", file);
    if (pages) {
      for (const auto& [from, to] : runs) std::memcpy(held.data() + from, bytes.data() + from, to - from);
      if (header) std::memcpy(held.data(), bytes.data(), std::min(kPage, n));
      if (checkIndexPatches.load()) {
        std::vector<std::uint8_t> onFile(n);
        preadAll(fd, onFile.data(), n, 0, table, file);
        if (onFile != bytes || held != bytes) throw EngineError("index pages written otherwise than the whole", table);
      }
      return;
    }
  } catch (...) {
    image.forget();  // what the file holds is read again
    throw;
  }
  held = bytes;
}

void ParadoxTable::State::writeIndex() {
  if (keyFields == 0) return;
  const std::vector<std::uint8_t>& out = indexBytes(1, file());
  // Looked for once a load: a sync after each post would search the directory each time.
  if (pxFile.empty()) pxFile = companionFile(path, ".PX");
  const fs::path& px = pxFile;
  // In place: only the index blocks the change reached are written. The
  // header's flag is on the file first, so that a writer killed in between
  // leaves it for the next one.
  if (writable && header[offset::kIndexUpdateRequired] == 0) {
    indexDirty = true;
    writeHeader();
  }
  const bool since = indexPlan.patchedFrom != 0 && pxImage.stamp == indexPlan.patchedFrom;
  updateIndexFile(px, pxImage, out, name, path, since ? &indexPlan.pages : nullptr);
  pxImage.stamp = indexPlan.stamp;
  indexDirty = false;
  if ((header[offset::kIndexUpdateRequired] != 0 || countStale) && writable) writeHeader();  // the index is up to date again
}

// ---- the chain as the primary index tells it ----------------------------------

namespace {

// The largest .PX read to learn the chain from (one entry of a few bytes
// per data block: a table of 65535 blocks with long keys stays far below).
constexpr std::uint64_t kMostIndexBytes = 16u << 20;

}  // namespace

bool ParadoxTable::State::chainFromIndex() {
  if (distrustIndex || allowSecondary || keyFields == 0 || key != 0 || fileType != kKeyedData) return false;
  // A writer sets the flag before a change that makes the .PX lag behind.
  if (header[offset::kIndexUpdateRequired] != 0) return false;
  const std::uint32_t records = FileHeader::read(header.data(), header.size()).records;
  const fs::path px = companionFile(path, ".PX");
  const int pfd = ::open(px.c_str(), O_RDONLY | O_CLOEXEC);
  if (pfd < 0) return false;
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  bool read = ::fstat(pfd, &st) == 0 && st.st_size >= static_cast<off_t>(kShortHeader) &&
              static_cast<std::uint64_t>(st.st_size) <= kMostIndexBytes;
  if (read) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pread(pfd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    read = done == bytes.size();
  }
  ::close(pfd);
  if (!read) return false;
  // Anything unexpected in the index: the blocks tell the chain instead.
  const FileHeader h = FileHeader::read(bytes.data(), bytes.size());
  const std::size_t kb = static_cast<std::size_t>(keyBytes), rs = kb + 6;
  const std::size_t pbs = static_cast<std::size_t>(h.blockKb) * 1024;
  if (h.fileType != kPrimaryIndex || h.recordSize != rs || h.fieldCount != keyFields || pbs < kBlockHeader + rs ||
      h.headerSize < kShortHeader || h.headerSize > bytes.size() || h.indexLevels == 0 || h.indexLevels > 16)
    return false;
  const std::size_t pxBlocks = (bytes.size() - h.headerSize) / pbs;
  // Made once at their size: the header counts the entries of every level.
  std::vector<Block> found;
  std::vector<std::uint8_t> keys;
  const std::size_t entries = std::min<std::size_t>(h.records, bytes.size() / rs);
  found.reserve(entries);
  keys.reserve(entries * kb);
  std::vector<bool> seenIndex(pxBlocks + 1, false), seenData(blocksInFile + 1, false);
  std::uint64_t counted = 0;
  bool sound = true;
  // The entries of one index block at a level (1: the entries name data blocks), in order.
  std::function<void(std::uint32_t, int)> visit = [&](std::uint32_t number, int level) {
    if (!sound) return;
    if (number == 0 || number > pxBlocks || seenIndex[number]) {
      sound = false;
      return;
    }
    seenIndex[number] = true;
    const std::uint8_t* blk = bytes.data() + h.headerSize + (number - 1) * pbs;
    const int add = static_cast<std::int16_t>(readLe16(blk + 4));
    const int rsi = static_cast<int>(rs);
    if (add < 0 || add % rsi != 0 || kBlockHeader + static_cast<std::size_t>(add / rsi + 1) * rs > pbs) {
      sound = false;
      return;
    }
    const int entries = add / rsi + 1;
    for (int i = 0; sound && i < entries; ++i) {
      const std::uint8_t* r = blk + kBlockHeader + static_cast<std::size_t>(i) * rs;
      const std::int64_t child = getInt(r + kb, 2);
      if (level > 1) {
        if (child <= 0) sound = false;
        else visit(static_cast<std::uint32_t>(child), level - 1);
        continue;
      }
      const std::int64_t count = getInt(r + kb + 2, 2);
      if (child <= 0 || child > static_cast<std::int64_t>(blocksInFile) || seenData[static_cast<std::size_t>(child)] ||
          count <= 0 || count > recsPerBlock ||
          (!keys.empty() && std::memcmp(keys.data() + keys.size() - kb, r, kb) >= 0)) {
        sound = false;
        return;
      }
      seenData[static_cast<std::size_t>(child)] = true;
      Block b;
      b.number = static_cast<std::uint16_t>(child);
      b.count = static_cast<int>(count);
      found.push_back(b);
      keys.insert(keys.end(), r, r + kb);
      counted += static_cast<std::uint64_t>(count);
    }
  };
  visit(h.indexRoot, h.indexLevels);
  // The first block the header names leads the chain; the counts add up to the header's.
  const std::uint16_t firstBlock = FileHeader::read(header.data(), header.size()).firstBlock;
  if (!sound || counted != records || (found.empty() ? firstBlock != 0 : found.front().number != firstBlock)) return false;
  for (const Block& b : found) fileBlocks = std::max(fileBlocks, b.number);
  chain = std::move(found);
  firstKeys = std::move(keys);
  indexedChain = true;
  return true;
}

void ParadoxTable::State::walkChain() {
  std::vector<std::pair<std::uint16_t, int>> told;
  for (const Block& b : chain) told.emplace_back(b.number, b.count);
  struct stat st {};
  if (::fstat(fd, &st) != 0) ioError(name, "cannot read", path);
  readChain(static_cast<std::uint64_t>(st.st_size), true);
  std::vector<std::pair<std::uint16_t, int>> walked;
  for (const Block& b : chain)
    if (b.count > 0) walked.emplace_back(b.number, b.count);
  // The records stand where the index said: positions read before stay valid.
  if (walked == told) return;
  distrustIndex = true;
  load();
}

std::int64_t ParadoxTable::State::lowerBoundIndexed(const std::uint8_t* keyData, int tries) {
  const std::size_t kb = static_cast<std::size_t>(keyBytes);
  if (chain.empty()) return 0;
  // The last block whose first key is not above the key (the first block when none).
  std::size_t lo = 0, hi = chain.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (std::memcmp(firstKeys.data() + mid * kb, keyData, kb) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  const std::size_t bi = lo > 0 ? lo - 1 : 0;
  return lowerBoundInBlock(bi, keyData, tries);  // -1: re-read (perhaps walked), search again
}

// ---- secondary indexes ----------------------------------------------------------

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "X01".."XFF" (one field, its number in hex) or "XG0".."XGF" (composite).
bool isSecondaryExtension(const std::string& ext) {
  if (ext.size() != 3 || ext[0] != 'X') return false;
  if (ext[1] == 'G') return isHexDigit(ext[2]);
  return isHexDigit(ext[1]) && isHexDigit(ext[2]) && ext != "X00";
}

}  // namespace

std::vector<std::pair<std::string, fs::path>> secondaryFilesOf(const fs::path& table) {
  std::vector<std::pair<std::string, fs::path>> out;
  const fs::path dir = table.parent_path().empty() ? fs::path(".") : table.parent_path();
  const std::string stem = UpperCaseAscii(table.stem().string());
  for (const std::string& fn : directoryNames(dir)) {
    const std::string up = UpperCaseAscii(fn);
    if (up.size() != stem.size() + 4 || up.compare(0, stem.size(), stem) != 0 || up[stem.size()] != '.') continue;
    const std::string ext = up.substr(stem.size() + 1);
    if (!isSecondaryExtension(ext)) continue;
    out.emplace_back(ext, table.parent_path() / fn);
  }
  std::sort(out.begin(), out.end());
  // Case variants of one name: the first in byte order counts.
  out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), out.end());
  return out;
}

void ParadoxTable::State::loadSecondary() {
  secondary.clear();
  secondaryInfo.clear();
  for (const auto& [ext, xPath] : secondaryFilesOf(path)) {
    SecondaryFile sf;
    sf.xPath = xPath;
    sf.yPath = companionFile(path, "." + std::string("Y") + ext.substr(1));
    const std::string xFile = xPath.filename().string();
    const bool composite = ext[1] == 'G';
    State x;
    x.path = xPath;
    x.name = name;
    x.allowSecondary = true;
    x.cacheBytes = kWholeFile;  // read as one snapshot, without a lock of its own
    x.passwords = passwords;
    x.fd = ::open(xPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (x.fd < 0) ioError(name, "cannot open index", xPath);
    x.load();  // checks the header and every block as for a table
    if ((x.fileType == kCompositeX || x.fileType == kMaintainedCompositeX) != composite)
      damaged(name, xFile, "file type " + std::to_string(x.fileType) + " does not fit the file name", -1, offset::kFileType);
    // The .Ynn, when there is one, must be an index of a secondary index.
    std::error_code ec;
    if (fs::exists(sf.yPath, ec)) {
      std::uint8_t yh[kShortHeader] = {};
      int yfd = ::open(sf.yPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (yfd < 0) ioError(name, "cannot open index", sf.yPath);
      struct stat st {};
      const bool sized = ::fstat(yfd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof yh);
      if (sized) {
        try {
          preadAll(yfd, yh, sizeof yh, 0, name, sf.yPath);
        } catch (...) {
          ::close(yfd);
          throw;
        }
      }
      ::close(yfd);
      const std::string yFile = sf.yPath.filename().string();
      if (!sized) damaged(name, yFile, "file shorter than a table header", -1, 0);
      const int want = composite ? kCompositeY : kSecondaryY;
      const int yType = FileHeader::read(yh, sizeof yh).fileType;
      if (yType != want)
        damaged(name, yFile, "not the index of a secondary index (file type " + std::to_string(yType) + ")", -1, offset::kFileType);
    }
    SecondaryIndex& info = sf.info;
    info.fileName = xFile;
    info.maintained = x.fileType == kMaintainedX || x.fileType == kMaintainedCompositeX;
    sf.fileType = x.fileType;
    sf.blockSize = x.blockSize;
    sf.recordSize = x.recordSize;
    sf.headerSize = x.headerSize;
    sf.versionId = x.versionId;
    sf.header = x.header;
    // Records in byte order of their key (every field but the hint)?
    const std::size_t kb = static_cast<std::size_t>(x.keyBytes);
    for (std::int64_t r = 1; r < x.total() && info.caseSensitive; ++r)
      if (std::memcmp(x.recordPtr(r - 1), x.recordPtr(r), kb) > 0) info.caseSensitive = false;
    // Layout: index fields, the primary key fields (those not indexed
    // already, or all of them), then a short hint.
    const std::size_t n = x.layout.size();
    std::vector<int> match(n, -1);
    for (std::size_t j = 0; j + 1 < n; ++j)
      for (std::size_t t = 0; t < layout.size(); ++t)
        if (SameTextAscii(x.layout[j].def.name, layout[t].def.name) && x.layout[j].code == layout[t].code &&
            x.layout[j].width == layout[t].width && x.header[x.descriptors() + 2 * j + 1] ==
                                                       header[descriptors() + 2 * t + 1]) {
          match[j] = static_cast<int>(t);
          break;
        }
    std::size_t indexed = 0;
    if (n >= 2 && x.layout[n - 1].code == kShort && x.keyFields == static_cast<int>(n) - 1 && keyFields > 0) {
      // One field: its number is in the file name. Composite: the longest
      // fit (an index ending in key fields reads the same either way).
      for (std::size_t m = composite ? n - 1 : 1; m >= 1 && indexed == 0; --m) {
        std::vector<int> lead(match.begin(), match.begin() + static_cast<std::ptrdiff_t>(m));
        std::vector<int> sorted = lead;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.front() < 0 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
        std::vector<int> rest(match.begin() + static_cast<std::ptrdiff_t>(m), match.end() - 1), all, notIndexed;
        for (int k = 0; k < keyFields; ++k) {
          all.push_back(k);
          if (std::find(lead.begin(), lead.end(), k) == lead.end()) notIndexed.push_back(k);
        }
        if (rest == all || rest == notIndexed) indexed = m;
      }
    }
    if (indexed > 0) {
      info.fields.assign(match.begin(), match.begin() + static_cast<std::ptrdiff_t>(indexed));
      sf.source.assign(match.begin(), match.end() - 1);
    }
    if (!composite && indexed > 0) {
      const int number = std::stoi(ext.substr(1), nullptr, 16);
      if (indexed != 1 || info.fields[0] != number - 1) {
        indexed = 0;
        info.fields.clear();
        sf.source.clear();
      }
    }
    if (composite) {
      const std::size_t slot = x.descriptors() + 6 * n + 4;
      const std::size_t len = tableNameLength(x.versionId);
      if (slot + len <= x.header.size()) {
        const auto* p = reinterpret_cast<const char*>(x.header.data() + slot);
        info.name = codePage->toUtf8(std::string_view(p, strnlen(p, len)));
      }
    } else if (!info.fields.empty()) {
      info.name = defs[static_cast<std::size_t>(info.fields[0])].name;
    }
    if (keyFields == 0)
      info.whyNot = "the table has no primary key";
    else if (key != 0 || x.key != 0)
      info.whyNot = "the table is password-protected";
    else if (indexed == 0)
      info.whyNot = "its fields do not match the table's";
    else if (!info.caseSensitive)
      info.whyNot = "its records are not in byte order (a case-insensitive index or another sort order)";
    else if (!x.sortOrderName.empty() && UpperCaseAscii(x.sortOrderName) != "ASCII" &&
             std::any_of(x.layout.begin(), x.layout.end() - 1, [](const Field& fl) { return fl.code == kAlpha; }))
      info.whyNot = "it orders text by the sort order " + x.sortOrderName + ", not by bytes";
    else if (!info.maintained)
      info.whyNot = "it is not maintained";
    info.rebuildable = info.whyNot.empty();
    if (writable && info.maintained && !info.rebuildable)
      throw EngineError("maintained secondary index " + xFile + " cannot be kept up to date (" + info.whyNot +
                            "); the table can only be opened read-only",
                        name, EngineErrorKind::ReadableOnly);
    secondaryInfo.push_back(info);
    secondary.push_back(std::move(sf));
  }
}

void ParadoxTable::State::rebuildSecondary(const SecondaryFile& f) {
  const int rs = f.recordSize;
  const std::size_t urs = static_cast<std::size_t>(rs);
  const int per = (f.blockSize - static_cast<int>(kBlockHeader)) / rs;
  std::size_t width = 2;
  for (int t : f.source) width += static_cast<std::size_t>(layout[static_cast<std::size_t>(t)].width);
  if (width != urs || per < 1) throw EngineError("secondary index " + f.info.fileName + " does not fit the table", name);
  const std::size_t count = static_cast<std::size_t>(total());
  std::vector<std::uint8_t> recs(count * urs);
  std::size_t k = 0;
  for (std::size_t bi = 0; bi < chain.size(); ++bi) {
    const Block& b = chain[bi];
    const std::uint8_t* data = b.count > 0 ? blockBytes(bi) : nullptr;
    for (int i = 0; i < b.count; ++i, ++k) {
      const std::uint8_t* rec = data + kBlockHeader + static_cast<std::size_t>(i) * static_cast<std::size_t>(recordSize);
      std::uint8_t* out = recs.data() + k * urs;
      for (int t : f.source) {
        const Field& fl = layout[static_cast<std::size_t>(t)];
        std::memcpy(out, rec + fl.offset, static_cast<std::size_t>(fl.width));
        out += fl.width;
      }
      putInt(out, 2, b.number);  // hint: the data block of the record
    }
  }
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::memcmp(recs.data() + a * urs, recs.data() + b * urs, urs - 2) < 0;
  });
  const std::size_t blocks = (count + static_cast<std::size_t>(per) - 1) / static_cast<std::size_t>(per);
  if (blocks > 0xFFFF) throw EngineError("secondary index " + f.info.fileName + " too large", name);
  const std::size_t bs = static_cast<std::size_t>(f.blockSize);
  // Sized once, as in indexBytes.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(f.headerSize) + blocks * bs, 0);
  std::copy(f.header.begin(), f.header.end(), out.begin());
  for (std::size_t bi = 0; bi < blocks; ++bi) {
    std::uint8_t* blk = out.data() + static_cast<std::size_t>(f.headerSize) + bi * bs;
    const std::size_t first = bi * static_cast<std::size_t>(per);
    const std::size_t n = std::min(count - first, static_cast<std::size_t>(per));
    writeLe16(blk, bi + 1 < blocks ? static_cast<std::uint32_t>(bi + 2) : 0);
    writeLe16(blk + 2, static_cast<std::uint32_t>(bi));
    writeLe16(blk + 4, static_cast<std::uint16_t>((static_cast<int>(n) - 1) * rs));
    for (std::size_t j = 0; j < n; ++j) std::memcpy(blk + kBlockHeader + j * urs, recs.data() + order[first + j] * urs, urs);
  }
  const FileHeader table = FileHeader::read(header.data(), header.size());
  FileHeader h = FileHeader::read(out.data(), f.header.size());
  h.records = static_cast<std::uint32_t>(count);
  h.usedBlocks = static_cast<std::uint16_t>(blocks);
  h.fileBlocks = static_cast<std::uint16_t>(blocks);
  h.firstBlock = blocks ? 1 : 0;
  h.lastBlock = static_cast<std::uint16_t>(blocks);
  h.maxBlocks = static_cast<std::uint16_t>(blocks);
  h.firstFreeBlock = 0;
  h.indexUpdateRequired = 0;
  h.changeCount = table.changeCount;  // the table's change counts: the index is as current as the table
  h.changeCount2 = table.changeCount2;
  if (h.hasDataPart()) h.changeTime = static_cast<std::uint32_t>(std::time(nullptr));
  h.write(out.data());
  const fs::path tmpX = f.xPath.parent_path() / (f.xPath.filename().string() + ".new~");
  const fs::path tmpY = f.yPath.parent_path() / (f.yPath.filename().string() + ".new~");
  std::error_code ec;
  writeFileSynced(tmpX, out, name, fs::exists(f.xPath, ec) ? f.xPath : path);
  try {
    State x;
    x.path = tmpX;
    x.name = name;
    x.allowSecondary = true;
    x.cacheBytes = kWholeFile;
    x.fd = ::open(tmpX.c_str(), O_RDONLY | O_CLOEXEC);
    if (x.fd < 0) ioError(name, "cannot open index", tmpX);
    x.load();
    std::vector<std::uint8_t> y = x.indexBytes(f.fileType >= kCompositeX ? kCompositeY : kSecondaryY, f.xPath.filename().string());
    FileHeader yh = FileHeader::read(y.data(), y.size());
    yh.changeCount = table.changeCount;
    yh.changeCount2 = table.changeCount2;
    yh.write(y.data());
    writeFileSynced(tmpY, y, name, fs::exists(f.yPath, ec) ? f.yPath : path);
    if (::rename(tmpX.c_str(), f.xPath.c_str()) != 0) ioError(name, "cannot replace index", f.xPath);
    if (::rename(tmpY.c_str(), f.yPath.c_str()) != 0) ioError(name, "cannot replace index", f.yPath);
  } catch (...) {
    ::unlink(tmpX.c_str());
    ::unlink(tmpY.c_str());
    throw;
  }
}

namespace {

// The entry of a secondary index for a record of the table: its fields of
// the index, then the hint (the data block the record is in).
void secondaryEntry(const ParadoxTable::State& s, ParadoxTable::State::SecondaryFile& f, const std::uint8_t* rec,
                    std::uint16_t hint, std::uint8_t* out) {
  if (f.runs.empty())
    for (int t : f.source) {
      const Field& fl = s.layout[static_cast<std::size_t>(t)];
      if (!f.runs.empty() && f.runs.back().first + f.runs.back().second == fl.offset)
        f.runs.back().second += fl.width;
      else
        f.runs.emplace_back(fl.offset, fl.width);
    }
  for (const auto& [offset, width] : f.runs) {
    const std::uint8_t* in = rec + offset;
    switch (width) {  // the widths of the usual key fields, copied inline
      case 2: std::memcpy(out, in, 2); break;
      case 4: std::memcpy(out, in, 4); break;
      case 6: std::memcpy(out, in, 6); break;
      case 8: std::memcpy(out, in, 8); break;
      default: std::memcpy(out, in, static_cast<std::size_t>(width));
    }
    out += width;
  }
  // The hint, a short: big-endian with its sign bit flipped.
  out[0] = static_cast<std::uint8_t>((hint >> 8) ^ 0x80);
  out[1] = static_cast<std::uint8_t>(hint & 0xFF);
}

}  // namespace

bool ParadoxTable::State::updateSecondaryFromLog() {
  if (secondaryWhole) return false;
  const std::size_t urs = static_cast<std::size_t>(recordSize);
  SecondaryScratch& scratch = secondaryScratch;
  for (SecondaryFile& f : secondary) {
    if (!f.info.rebuildable) continue;
    std::size_t width = 2;
    for (int t : f.source) width += static_cast<std::size_t>(layout[static_cast<std::size_t>(t)].width);
    if (width != static_cast<std::size_t>(f.recordSize)) return false;
    try {
      if (!f.writer) {
        auto x = std::make_unique<State>();
        x->path = f.xPath;
        x->name = name;
        x->allowSecondary = true;
        x->writable = true;
        x->fd = ::open(f.xPath.c_str(), O_RDWR | O_CLOEXEC);
        if (x->fd < 0) ioError(name, "cannot open index", f.xPath);
        x->load();
        if (x->keyBytes + 2 != f.recordSize) return false;
        f.writer = std::move(x);
      }
      State& x = *f.writer;
      const std::size_t kb = static_cast<std::size_t>(x.keyBytes);
      std::vector<std::uint8_t>& entry = scratch.entry;
      entry.resize(width);
      for (std::size_t at = 0; at + urs <= secondaryLog.removed.size(); at += urs) {
        secondaryEntry(*this, f, secondaryLog.removed.data() + at, 0, entry.data());
        const std::int64_t pos = x.lowerBound(entry.data());
        if (pos < x.total() && std::memcmp(x.recordPtr(pos), entry.data(), kb) == 0) x.removeRecord(pos);
      }
      const std::vector<bool>& written = secondaryLog.written;
      // The entries to put, gathered first and put in key order: new rows
      // mostly come after every entry there is, so they go in as appends
      // held until the flush below, not each written where it lands.
      auto wholeBlock = [&](std::uint16_t number) { return number < written.size() && written[number]; };
      // The written blocks in chain order, looked for from its end, where
      // new ones are: the walk ends once all of them are found.
      std::vector<std::size_t>& writtenAt = scratch.writtenAt;
      writtenAt.clear();
      std::size_t most = secondaryLog.addedIn.size();
      for (std::size_t bi = chain.size(), found = 0; bi-- > 0 && found < secondaryLog.writtenCount;) {
        if (!wholeBlock(chain[bi].number)) continue;
        ++found;
        if (chain[bi].count > 0) writtenAt.push_back(bi);
        most += static_cast<std::size_t>(chain[bi].count);
      }
      std::vector<std::uint8_t>& entries = scratch.entries;
      entries.resize(most * width);
      std::size_t used = 0;
      auto gather = [&](const std::uint8_t* rec, std::uint16_t number) {
        secondaryEntry(*this, f, rec, number, entries.data() + used);
        used += width;
      };
      for (auto it = writtenAt.rbegin(); it != writtenAt.rend(); ++it) {
        const std::uint16_t number = chain[*it].number;
        const int count = chain[*it].count;
        const std::uint8_t* d = blockBytes(*it);
        for (int i = 0; i < count; ++i) gather(d + kBlockHeader + static_cast<std::size_t>(i) * urs, number);
      }
      // A record inserted in place is still in its block, as it was, unless
      // the block was written whole since (a removal, a replacement: done
      // above) or left the chain (its records went to new blocks, above).
      // No block left it while it changed only at its end.
      if (!secondaryLog.addedIn.empty()) {
        const bool allInChain = secondaryLog.chainEdits == chainEdits;
        std::vector<bool>& inChain = scratch.inChain;
        if (!allInChain) {
          inChain.assign(static_cast<std::size_t>(fileBlocks) + 1u, false);
          for (const Block& b : chain) inChain[b.number] = true;
        }
        for (std::size_t a = 0; a < secondaryLog.addedIn.size(); ++a) {
          const std::uint16_t number = secondaryLog.addedIn[a];
          if (wholeBlock(number) || (!allInChain && (number >= inChain.size() || !inChain[number]))) continue;
          gather(secondaryLog.added.data() + a * urs, number);
        }
      }
      entries.resize(used);
      // Entries of one key keep the order they had: the last one put is the one kept.
      const std::size_t n = entries.size() / width;
      auto at = [&](std::size_t k) { return entries.data() + k * width; };
      std::vector<std::uint32_t>& order = scratch.order;
      order.resize(n);
      std::iota(order.begin(), order.end(), 0u);
      // As a rule new rows of rising keys: in order already, none twice.
      bool sorted = true, rising = true;
      for (std::size_t k = 1; k < n && sorted; ++k) {
        const int c = std::memcmp(at(k - 1), at(k), kb);
        sorted = c <= 0;
        rising = rising && c < 0;
      }
      rising = rising && sorted;
      if (!sorted) {
        // By the key's first 8 bytes as a number, the rest compared only
        // where those are equal; entries of one key in the order they had.
        std::vector<std::pair<std::uint64_t, std::uint32_t>>& keyed = scratch.keyed;
        keyed.resize(n);
        const std::size_t headBytes = std::min<std::size_t>(kb, 8);
        for (std::size_t k = 0; k < n; ++k) {
          std::uint64_t h = 0;
          for (std::size_t b = 0; b < 8; ++b) h = h << 8 | (b < headBytes ? at(k)[b] : 0u);
          keyed[k] = {h, static_cast<std::uint32_t>(k)};
        }
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
          if (a.first != b.first) return a.first < b.first;
          if (kb > 8) {
            const int c = std::memcmp(at(a.second) + 8, at(b.second) + 8, kb - 8);
            if (c != 0) return c < 0;
          }
          return a.second < b.second;
        });
        for (std::size_t k = 0; k < n; ++k) order[k] = keyed[k].second;
      }
      // Entries after the index's last one go to its end without a search;
      // they stay after it, as the others go in below it.
      std::vector<std::uint8_t>& lastKey = scratch.lastKey;
      lastKey.clear();
      if (x.total() > 0 && appendIndexRuns.load(std::memory_order_relaxed)) {
        const std::uint8_t* last = x.recordPtr(x.total() - 1);
        lastKey.assign(last, last + kb);
      }
      std::vector<std::uint8_t>& run = scratch.run;
      for (std::size_t i = 0; i < n;) {
        const std::uint8_t* e = at(order[i]);
        if (!lastKey.empty() && std::memcmp(e, lastKey.data(), kb) > 0) {
          // A run of rising keys; one equal to the one before goes below.
          std::size_t j = rising ? n : i + 1;
          while (j < n && std::memcmp(at(order[j - 1]), at(order[j]), kb) < 0) ++j;
          if (sorted) {
            x.appendAtEnd(e, j - i);
          } else {
            run.clear();
            for (std::size_t k = i; k < j; ++k) run.insert(run.end(), at(order[k]), at(order[k]) + width);
            x.appendAtEnd(run.data(), j - i);
          }
          // The index ends with the run now: an entry of its last key is put
          // in its place, not appended a second time.
          lastKey.assign(at(order[j - 1]), at(order[j - 1]) + kb);
          i = j;
          if (i == n) break;
          e = at(order[i]);
        }
        std::memcpy(entry.data(), e, width);
        ++i;
        const std::int64_t pos = x.lowerBound(entry.data());
        if (pos < x.total() && std::memcmp(x.recordPtr(pos), entry.data(), kb) == 0) {
          if (std::memcmp(x.recordPtr(pos), entry.data(), width) != 0) x.replaceRecord(pos, entry);
        } else if (x.holdAppend(entry, pos) < 0) {
          x.insertRecord(entry, pos);
        }
        if (lastKey.empty() && appendIndexRuns.load(std::memory_order_relaxed))  // the index was empty
          lastKey.assign(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(kb));
      }
      x.flushHeld();
      const FileHeader table = FileHeader::read(header.data(), header.size());
      x.indexBytes(f.fileType >= kCompositeX ? kCompositeY : kSecondaryY, f.xPath.filename().string());
      // The table's change counts go into the header while it is written,
      // then the plan's bytes are as it made them again.
      IndexPlan& plan = x.indexPlan;
      std::vector<std::uint8_t>& y = plan.bytes;
      std::vector<std::uint8_t>& made = scratch.header;
      made.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(std::min(y.size(), kIndexHeaderSize)));
      FileHeader yh = FileHeader::read(y.data(), y.size());
      yh.changeCount = table.changeCount;
      yh.changeCount2 = table.changeCount2;
      yh.write(y.data());
      const bool since = plan.patchedFrom != 0 && f.yImage.stamp == plan.patchedFrom;
      // A failed write lets the writer and its plan go (below).
      updateIndexFile(f.yPath, f.yImage, y, name, path, since ? &plan.pages : nullptr);  // (the mode of a new one: the table's)
      std::copy(made.begin(), made.end(), y.begin());
      f.yImage.stamp = plan.stamp;
    } catch (...) {
      // What the files hold is read again; the header's flag stays set.
      f.writer.reset();
      f.yImage.forget();
      secondaryWhole = true;
      throw;
    }
  }
  if (scratch.entries.capacity() > (1u << 20)) scratch = {};
  dropSecondaryLog();
  return true;
}

void ParadoxTable::State::writeIndexes() {
  flushHeld();  // the indexes tell the file's records
  if (indexDirty) writeIndex();
  if (secondaryDirty) {
    // The flag is on the file before an index changes (see writeIndex).
    if (writable && header[offset::kIndexUpdateRequired] == 0) writeHeader();
    if (!updateSecondaryFromLog()) {
      for (SecondaryFile& f : secondary) {
        if (!f.info.rebuildable) continue;
        f.writer.reset();
        f.yImage.forget();
        rebuildSecondary(f);
      }
      fsyncDir(path.parent_path());
      dropSecondaryLog();
    }
    secondaryDirty = false;
    secondaryWhole = false;
  }
  if ((header[offset::kIndexUpdateRequired] != 0 || countStale) && writable) writeHeader();
}

// ---- creating a secondary index ---------------------------------------------------

void ParadoxTable::createIndex(const fs::path& path, const std::string& indexName, const std::vector<int>& fields,
                               const std::vector<std::string>& passwords) {
  auto t = open(path, OpenMode::ReadWrite, passwords);
  State& s = *t->s_;
  const std::string& table = s.name;
  if (s.keyFields == 0) throw EngineError("a secondary index needs a table with a primary key", table);
  if (s.key != 0) throw EngineError("secondary indexes of password-protected tables are not supported", table);
  if (fields.empty() || fields.size() > 16) throw EngineError("a secondary index has 1 to 16 fields", table);
  std::vector<FieldDef> defs;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int f = fields[i];
    if (f < 0 || f >= static_cast<int>(s.defs.size())) throw EngineError("index field " + std::to_string(f) + " out of range", table);
    if (std::find(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(i), f) != fields.begin() + static_cast<std::ptrdiff_t>(i))
      throw EngineError("field " + s.defs[static_cast<std::size_t>(f)].name + " twice in the index", table);
    if (isMemoKind(s.layout[static_cast<std::size_t>(f)].code))
      throw EngineError("memo field " + s.defs[static_cast<std::size_t>(f)].name + " cannot be indexed", table);
    defs.push_back(s.defs[static_cast<std::size_t>(f)]);
  }
  for (int k = 0; k < s.keyFields; ++k)
    if (std::find(fields.begin(), fields.end(), k) == fields.end()) defs.push_back(s.defs[static_cast<std::size_t>(k)]);
  defs.push_back({"Hint", FieldType::Short, 0});
  const bool single = fields.size() == 1 && SameTextAscii(indexName, s.defs[static_cast<std::size_t>(fields[0])].name);
  for (const auto& ix : s.secondaryInfo)
    if (!single && SameTextAscii(ix.name, indexName)) throw EngineError("index " + indexName + " already exists", table);
  std::string ext;
  if (single) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "X%02X", fields[0] + 1);
    ext = buf;
  } else {
    static const char digits[] = "0123456789ABCDEF";
    for (int d = 0; d < 16 && ext.empty(); ++d) {
      std::string candidate = std::string("XG") + digits[d];
      if (std::none_of(s.secondary.begin(), s.secondary.end(),
                       [&](const auto& sf) { return UpperCaseAscii(sf.xPath.extension().string()) == "." + candidate; }))
        ext = candidate;
    }
    if (ext.empty()) throw EngineError("no free composite index file name", table);
  }
  const fs::path xPath = derivedCompanion(path, "." + ext);
  if (findFileNoCase(path.parent_path(), xPath.filename().string())) throw EngineError("index " + indexName + " already exists", table);
  CreateOptions o;
  o.keyFieldCount = static_cast<int>(defs.size()) - 1;
  o.codePage = s.codePage->number();
  o.blockSizeKb = s.blockSize / 1024 == 3 ? 4 : s.blockSize / 1024;
  o.formatLevel = s.versionId >= kLevel7Version || o.blockSizeKb > 8 ? 7 : 5;
  NewTable nt = buildTable(xPath, defs, o);
  nt.header[offset::kFileType] = single ? kMaintainedX : kMaintainedCompositeX;
  const int versionId = o.formatLevel == 7 ? kLevel7Version : kLevel5Version;
  const std::size_t slot = kDataHeader + 2 * defs.size() + 4 + 4 * defs.size();
  std::string slotName;
  if (!s.codePage->fromUtf8(single ? xPath.filename().string() : indexName, slotName) || slotName.empty() ||
      slotName.size() >= tableNameLength(versionId) || slotName.find('\0') != std::string::npos)
    throw EngineError("invalid index name \"" + indexName + "\"", table);
  std::fill(nt.header.begin() + static_cast<std::ptrdiff_t>(slot), nt.header.begin() + static_cast<std::ptrdiff_t>(slot + tableNameLength(versionId)), 0);
  std::memcpy(nt.header.data() + slot, slotName.data(), slotName.size());
  WriteLock lock(*t);
  writeNewFile(xPath, nt.header, table);  // no records yet; written whole below
  try {
    s.loadSecondary();
    s.markSecondaryDirty();
    s.writeHeader();
    s.writeIndexes();
  } catch (...) {
    removeQuietly(xPath);
    removeQuietly(companionFile(path, ".Y" + ext.substr(1)));
    try {
      s.loadSecondary();
    } catch (...) {
    }
    throw;
  }
  fsyncDir(path.parent_path());
}

}  // namespace lhp::engine::paradox
