// The .MB memo file: reading values in blocks of their own and in shared blocks, writing and freeing them.
#include "engine/paradox/paradox_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "base/byte_order.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_crypt.h"

namespace lhp::engine::paradox {

// Keeps the values that don't fit in a record in whole blocks of a file beside the table. Such a
// field ends in a ten-byte reference: block offset with a slot number in its low byte, length,
// modification count. read() follows the reference, write() stores a value in a free run or at the
// end and fills the reference in, release() marks the blocks free again. File contents pass
// through readRange() and writeBlocks(), which hide encryption and the in-memory image.
// storeMemos() collects the references of all records before its first write, since free blocks
// must be known first; releaseMemos() gives back what a replaced record no longer refers to.
MemoFile::MemoFile(std::string table, fs::path path, std::uint32_t key)
    : table_(std::move(table)), path_(std::move(path)), key_(key) {}

MemoFile::~MemoFile() {
  if (fd_ >= 0) ::close(fd_);
}

void MemoFile::open(bool writable) {
  fd_ = ::open(path_.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) ioError(table_, "cannot open memo file", path_);
  struct stat st {};
  ::fstat(fd_, &st);
  // readRange() checks against size_, so this must be set before the header is read below.
  size_ = static_cast<std::uint64_t>(st.st_size);
  // A file up to the limit is read whole, once. Later reads come from this copy, so they don't see
  // what another process writes into the blocks meanwhile.
  if (size_ <= kImageLimit) {
    image_.resize(size_);
    if (size_) preadAll(fd_, image_.data(), size_, 0, table_, path_);
    imaged_ = true;
  }
  // The modification count takes bytes 3 and 4; a file shorter than five bytes leaves modCount_ as
  // it was.
  if (size_ >= 5) {
    auto head = readRange(0, 5);
    modCount_ = readLe16(head.data() + 3);
  }
}

void MemoFile::create() {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) ioError(table_, "cannot create memo file", path_);
  std::vector<std::uint8_t> head(kMbBlock, 0);
  static const std::uint8_t kHead[] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29,
                                       0x00, 0x00, 0x10, 0x00, 0x10, 0x10, 0x40, 0x00, 0x00, 0x08};
  std::memcpy(head.data(), kHead, sizeof kHead);
  modCount_ = 1;
  // Set before writeBlocks(), which then grows the empty image along with the file. The two must
  // stay equal, because an imaged file is read from the image alone.
  imaged_ = true;
  image_.clear();
  writeBlocks(0, head);
  size_ = kMbBlock;
  freeKnown_ = true;
  // One entry, for the header block, which is never free. With the list known from the start,
  // storeMemos() needs no scan of the records for a new file.
  free_.assign(1, false);
}

void MemoFile::sync() {
  if (fd_ >= 0) ::fsync(fd_);
}

// Returns the value of one field. The reference at the end of the field leads to a block whose
// first byte gives its kind: 2 holds a single value, 3 is shared by up to 64. The length is kept
// both in the record and in the block, and a difference is reported as damage.
Bytes MemoFile::read(const std::uint8_t* field, int width, bool graphic, const std::string& dbFile,
                     std::int64_t recordBlock, std::uint64_t recordOffset) const {
  const int leader = width - 10;
  const std::uint8_t* ref = field + leader;
  const std::uint32_t offsetAndIndex = readLe32(ref);
  const std::uint32_t length = readLe32(ref + 4);
  // The length of a graphic counts eight bytes that are not part of the returned data; a length
  // below eight gives an empty value instead of wrapping around.
  const std::uint32_t dataLength = graphic ? (length >= 8 ? length - 8 : 0) : length;
  // A short value lies entirely in the leader. With a width of 18 the leader is 8 bytes: a value
  // of 5 is returned from here without a .MB file, one of 9 goes on to it.
  if (dataLength <= static_cast<std::uint32_t>(leader)) return Bytes(field, field + dataLength);
  // For example 0x000020FF splits into offset 0x2000 and index 0xFF. Block offsets leave the low
  // byte free for the index.
  const std::uint64_t offset = offsetAndIndex & 0xFFFFFF00u;
  const unsigned index = offsetAndIndex & 0xFF;
  const std::string mb = path_.filename().string();
  if (fd_ < 0)
    damaged(table_, dbFile, "memo value stored in a missing .MB file", recordBlock, recordOffset);
  // pxlib does not pad the last block of the file: a value may end before
  // a whole block.
  if (offset == 0 || offset % kMbBlock != 0 || offset + 12 > size_)
    damaged(table_, mb, "memo reference " + hex(offset) + " outside the memo file", static_cast<std::int64_t>(offset / kMbBlock), offset);
  const std::int64_t block = static_cast<std::int64_t>(offset / kMbBlock);
  // Twelve bytes of header and 64 slots of five make 332. Near the end of the file fewer may come
  // back, so the shared branch checks the size before it touches a slot.
  auto head = readRange(offset, std::min<std::uint64_t>(12 + 64 * 5, size_ - offset));
  if (head[0] == 2) {
    if (index != 0xFF) damaged(table_, mb, "memo reference with a slot into a single-value block", block, offset);
    const std::uint32_t stored = readLe32(head.data() + 3);
    const std::uint32_t blocks = readLe16(head.data() + 1);
    // Nine bytes of block header, and for a graphic the eight extra bytes too: a length of 108
    // gives 100 bytes of data starting at 17, which end where 9 + 108 does.
    const std::uint64_t hsize = graphic ? 17 : 9;
    if (stored != length || blocks == 0 || hsize + dataLength > static_cast<std::uint64_t>(blocks) * kMbBlock ||
        offset + hsize + dataLength > size_)
      damaged(table_, mb, "memo block length " + std::to_string(stored) + " does not match the record's " + std::to_string(length), block, offset);
    auto data = readRange(offset + hsize, dataLength);
    return data;
  }
  if (head[0] == 3) {
    if (index >= 64) damaged(table_, mb, "memo slot " + std::to_string(index) + " beyond 64", block, offset);
    if (head.size() < 12 + 64 * 5) damaged(table_, mb, "shared memo block cut short", block, offset);
    const std::uint8_t* slot = head.data() + 12 + index * 5;
    // The start is counted in units of 16 bytes. The slot table ends at 332, so the lowest start
    // accepted is 21 * 16 = 336.
    const std::uint64_t start = static_cast<std::uint64_t>(slot[0]) * 16;
    // slot[1] counts units of 16 bytes and slot[4] the bytes used in the last one: 3 and 5 give 2
    // * 16 + 5 = 37.
    const std::uint32_t stored = slot[1] == 0 ? 0 : (static_cast<std::uint32_t>(slot[1]) - 1) * 16 + slot[4];
    if (stored != length || slot[4] > 16 || start < 12 + 64 * 5 || start + length > kMbBlock || offset + start + length > size_)
      damaged(table_, mb, "memo slot " + std::to_string(index) + " does not match the record", block, offset);
    auto data = readRange(offset + start + (graphic ? 8 : 0), dataLength);
    return data;
  }
  damaged(table_, mb, "memo reference to a block of type " + std::to_string(head[0]), block, offset);
}

// Fills free_. A block is free only if no reference covers it and its own type byte is 4; either
// test alone is not enough.
void MemoFile::findFreeBlocks(const std::vector<const std::uint8_t*>& used) {
  const std::uint64_t n = size_ / kMbBlock;  // a last block cut short is not reused
  free_.assign(n, false);
  std::vector<bool> inUse(n, false);
  for (const std::uint8_t* ref : used) {
    const std::uint32_t at = readLe32(ref);
    const std::uint64_t first = (at & 0xFFFFFF00u) / kMbBlock;
    // A value of 5000 bytes with its 9-byte header takes two blocks of 4096. A reference into a
    // shared block covers just that block.
    std::uint64_t blocks = (at & 0xFF) == 0xFF ? (9 + static_cast<std::uint64_t>(readLe32(ref + 4)) + kMbBlock - 1) / kMbBlock : 1;
    // Another program may give a value a longer run than it needs.
    if (first > 0 && first < n && (at & 0xFF) == 0xFF) {
      const Bytes head = readRange(first * kMbBlock, 3);
      if (head[0] == 2) blocks = std::max<std::uint64_t>(blocks, readLe16(head.data() + 1));
    }
    for (std::uint64_t b = first; b < first + blocks && b < n; ++b) inUse[b] = true;
  }
  for (std::uint64_t b = 1; b < n; ++b) {
    if (inUse[b]) continue;
    const Bytes type = readRange(b * kMbBlock, 1);
    free_[b] = type[0] == 4;
  }
  freeKnown_ = true;
}

// First fit: returns the first block of the lowest run long enough, or 0 for none, which can't be
// mistaken for a run because block 0 is the header. With blocks 3 to 5 free and two wanted, the
// run is full at b = 4 and the answer is 4 + 1 - 2 = 3.
std::uint64_t MemoFile::freeRun(std::uint64_t blocks) const {
  std::uint64_t run = 0;
  for (std::uint64_t b = 1; b < free_.size(); ++b) {
    run = free_[b] ? run + 1 : 0;
    if (run == blocks) return b + 1 - blocks;
  }
  return 0;
}

// Writes the value first, then the header's count, and fills in the reference last, so the
// caller's record doesn't point at the value before it is in the file.
void MemoFile::write(const Bytes& value, std::uint8_t* ref) {
  const std::uint64_t hsize = 9;
  const std::uint64_t blocks = (hsize + value.size() + kMbBlock - 1) / kMbBlock;
  const std::uint64_t reuse = blocks <= 0xFFFF && freeKnown_ ? freeRun(blocks) : 0;
  // The block count has 16 bits in the block header and the offset 32 in the reference. The check
  // comes before any change, so a refused value leaves the count and the file alone.
  if (blocks > 0xFFFF || (reuse == 0 && size_ + blocks * kMbBlock > 0xFFFFFF00ull))
    throw EngineError("memo value too large for the memo file", table_);
  std::vector<std::uint8_t> buf(blocks * kMbBlock, 0);
  ++modCount_;
  buf[0] = 2;
  writeLe16(buf.data() + 1, static_cast<std::uint32_t>(blocks));
  writeLe32(buf.data() + 3, static_cast<std::uint32_t>(value.size()));
  writeLe16(buf.data() + 7, modCount_);
  if (!value.empty()) std::memcpy(buf.data() + hsize, value.data(), value.size());
  // The end is rounded up to a block, as the file may end in a partial one: a size of 10000 gives
  // offset 12288 with blocks of 4096.
  const std::uint64_t offset = reuse ? reuse * kMbBlock : (size_ + kMbBlock - 1) / kMbBlock * kMbBlock;
  writeBlocks(offset, buf);
  size_ = std::max(size_, offset + buf.size());
  if (freeKnown_) {
    if (free_.size() < size_ / kMbBlock) free_.resize(size_ / kMbBlock, false);
    for (std::uint64_t b = offset / kMbBlock; b < offset / kMbBlock + blocks; ++b) free_[b] = false;
  }
  // The header's modification count.
  auto head = readRange(0, 256);
  writeLe16(head.data() + 3, modCount_);
  writeBlocks(0, head);
  writeLe32(ref, static_cast<std::uint32_t>(offset) | 0xFF);
  writeLe32(ref + 4, static_cast<std::uint32_t>(value.size()));
  writeLe16(ref + 8, modCount_);
}

// Frees a value that has blocks of its own. References to shared blocks are left alone, as other
// values may live there, and so is a block whose type is no longer 2.
void MemoFile::release(const std::uint8_t* ref) {
  if (fd_ < 0) return;
  const std::uint32_t offsetAndIndex = readLe32(ref);
  const std::uint64_t offset = offsetAndIndex & 0xFFFFFF00u;
  if ((offsetAndIndex & 0xFF) != 0xFF || offset == 0 || offset + 256 > size_) return;
  auto head = readRange(offset, 256);
  if (head[0] != 2) return;
  const std::uint32_t blocks = readLe16(head.data() + 1);
  // Each block of the run gets its own mark, because findFreeBlocks() looks at the type of every
  // block separately. Only the first 256 bytes are rewritten, the smallest piece that can be
  // encrypted by itself.
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const std::uint64_t at = offset + static_cast<std::uint64_t>(i) * kMbBlock;
    if (at + 256 > size_) break;
    auto chunk = readRange(at, 256);
    chunk[0] = 4;
    writeBlocks(at, chunk);
    if (freeKnown_ && at / kMbBlock < free_.size()) free_[at / kMbBlock] = true;
  }
}

Bytes MemoFile::readRange(std::uint64_t off, std::uint64_t len) const {
  if (off + len > size_)
    damaged(table_, path_.filename().string(), "memo data beyond the end of the memo file", static_cast<std::int64_t>(off / kMbBlock), off);
  auto fetch = [&](std::uint8_t* to, std::uint64_t n, std::uint64_t at) {
    if (n == 0) return;
    if (imaged_)
      std::memcpy(to, image_.data() + at, n);
    else
      preadAll(fd_, to, n, at, table_, path_);
  };
  if (key_ == 0) {
    Bytes out(len);
    fetch(out.data(), len, off);
    return out;
  }
  // Decryption works on whole chunks of 256 bytes, so the range is widened and cut back
  // afterwards. Offset 300 and length 10 read 256 to 512 and return bytes 44 to 53 of that. A
  // shorter tail at the end of the file is not decrypted.
  const std::uint64_t start = off & ~std::uint64_t{0xFF};
  const std::uint64_t end = std::min<std::uint64_t>((off + len + 0xFF) & ~std::uint64_t{0xFF}, size_);
  Bytes buf(end - start);
  fetch(buf.data(), buf.size(), start);
  decryptMemoChunks(buf.data(), buf.size() & ~std::size_t{0xFF}, key_);
  return Bytes(buf.begin() + static_cast<std::ptrdiff_t>(off - start), buf.begin() + static_cast<std::ptrdiff_t>(off - start + len));
}

// Takes a copy because it encrypts in place. With a key, callers pass whole chunks of 256 bytes at
// offsets divisible by 256.
void MemoFile::writeBlocks(std::uint64_t off, std::vector<std::uint8_t> data) {
  if (key_ != 0) encryptMemoChunks(data.data(), data.size(), key_);
  pwriteAll(fd_, data.data(), data.size(), off, table_, path_);
  if (imaged_) {
    if (image_.size() < off + data.size()) image_.resize(off + data.size());
    // The image holds the bytes as they are on disk, encrypted ones included, since readRange()
    // decrypts after fetching from either place.
    std::memcpy(image_.data() + off, data.data(), data.size());
  }
}

// ---- memo values of records ----------------------------------------------------

void ParadoxTable::State::storeMemos(std::uint8_t* rec, const std::vector<std::pair<int, Bytes>>& pending) {
  if (pending.empty()) return;
  if (!memo) memo = std::make_unique<MemoFile>(name, companionFile(path, ".MB"), key);
  if (!memo->isOpen()) {
    std::error_code ec;
    if (fs::exists(memo->path(), ec))
      memo->open(true);
    else
      memo->create();
    dirDurable = false;
  }
  ++writeCount;
  if (!memo->freeBlocksKnown()) {
    // Blocks a record of the table refers to are never free, whatever their type says.
    // Copies: the records' blocks come and go through the cache meanwhile.
    std::vector<std::array<std::uint8_t, static_cast<std::size_t>(kMemoRef)>> refs;
    for (std::int64_t r = 0; r < total(); ++r) {
      const std::uint8_t* p = recordPtr(r);
      for (const Field& f : layout) {
        // The length sits four bytes into the reference, so six before the end of the field. A
        // value that fits in the leader has no blocks to protect.
        if (!isMemoKind(f.code) || readLe32(p + f.offset + f.width - 6) <= static_cast<std::uint32_t>(f.width - kMemoRef)) continue;
        auto& ref = refs.emplace_back();
        std::memcpy(ref.data(), p + f.offset + f.width - kMemoRef, ref.size());
      }
    }
    // Pointers are taken only once refs is complete; while it grows, its elements may move.
    std::vector<const std::uint8_t*> used;
    used.reserve(refs.size());
    for (const auto& ref : refs) used.push_back(ref.data());
    memo->findFreeBlocks(used);
  }
  for (const auto& [i, bytes] : pending) {
    const Field& f = layout[static_cast<std::size_t>(i)];
    memo->write(bytes, rec + f.offset + f.width - kMemoRef);
  }
}

// Frees the values of oldRec that newRec no longer refers to; with a null newRec, those of all its
// memo fields. An identical reference means the value is still in use and must stay.
void ParadoxTable::State::releaseMemos(const std::uint8_t* oldRec, const std::uint8_t* newRec) {
  if (!memo || !memo->isOpen()) return;
  for (const Field& f : layout) {
    if (!isMemoKind(f.code)) continue;
    const std::uint8_t* o = oldRec + f.offset + f.width - kMemoRef;
    if (newRec && std::memcmp(o, newRec + f.offset + f.width - kMemoRef, 10) == 0) continue;
    if (readLe32(o + 4) > static_cast<std::uint32_t>(f.width - kMemoRef)) memo->release(o);
  }
}

}  // namespace lhp::engine::paradox
