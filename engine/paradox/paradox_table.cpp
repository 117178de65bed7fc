// Paradox table files: the .DB data file, the .PX primary index and the .MB
// memo file, as Paradox 3.x to 7.x and the Windows engine write them.
//
// Byte order: the header, block headers and memo references are little
// endian; field values in records are big endian with their sign flipped so
// that the stored bytes of a field compare (memcmp) in the order of values.
//
// .DB file
// --------
// The file header (headerSize bytes, a multiple of 0x800 in files we write)
// is followed by data blocks of blockSize = maxTableSize * 1 KiB. Block n
// (n = 1, 2, ...) starts at headerSize + (n - 1) * blockSize.
//
//   offset size  field
//   0x00   2     record size in bytes (sum of the field widths)
//   0x02   2     header size in bytes
//   0x04   1     file type: 0 keyed data file (.DB with .PX), 1 primary
//                index (.PX), 2 unkeyed data file; secondary indexes: 3
//                and 5 .Xnn, 4 .Ynn, 6 and 8 .XGn, 7 .YGn (see below)
//   0x05   1     maxTableSize: block size in KiB (1, 2, 3, 4, 8, 16, 32)
//   0x06   4     number of records
//   0x0A   2     blocks in use
//   0x0C   2     blocks in the file (the highest block number given out)
//   0x0E   2     first block of the chain (0: none)
//   0x10   2     last block of the chain
//   0x1E   2     .PX only: root block of the index
//   0x20   1     .PX only: number of index levels
//   0x21   2     number of fields
//   0x23   2     number of key fields (the first fields of the record)
//   0x25   4     encryption: password checksum, or FF00FF00 when the
//                checksum is at 0x5C (files of version 4.x and later)
//   0x29   1     sort order
//   0x2D   1     change count (we write 2), 0x2E another (1)
//   0x38   1     write protected
//   0x39   1     file version: 3 (3.0), 4 (3.5), 5..9 (4.x), 10..11 (5.x),
//                12 (7.x)
//   0x3A   2     maximum blocks (we write the blocks in the file)
//   0x49   4     last AutoInc value given
//   0x4D   2     first free block (we write 0 and take every block outside
//                the chain as free)
//   0x4F   1     index update required: 1 while the .PX or a maintained
//                secondary index lags behind the records (set by our writes,
//                cleared when they are written; a writer that finds it set
//                on opening rewrites them)
//   0x51   2     bytes of the header actually used
//   -- data files of version 4.x and later only:
//   0x5C   4     password checksum (0: not encrypted)
//   0x60   4     time of the last change (Unix seconds)
//   0x64   2     highest field id (number of fields + 1)
//   0x6A   2     DOS/Windows code page of texts and field names
//   0x70   2     change counter: we add one at every write, so that a
//                program holding the table can tell it changed
//   -- then, at 0x78 (0x58 for older files and for .PX files):
//          2*n   field descriptors: type code, size byte
//          4     table name pointer (a memory address; ignored)
//          4*n   field name pointers (data files only; ignored)
//          79    table name, NUL padded (261 in version 7.x files)
//          ...   field names, each NUL terminated (data files only)
//          2*n   field numbers 1..n (data files only)
//          ...   sort order name, NUL terminated (data files only)
//
// Field types (code, letter, width, encoding):
//   01 A alpha     size bytes of the code page, NUL padded; blank: all 0
//   02 D date      4, days since 31.12.0000 (1.1.0001 is day 1), int32
//   03 S short     2, int16;  04 I long  4, int32;  16 + autoinc 4, int32
//   05 $ currency  8, double;  06 N number  8, double
//   09 L logical   1, 0x80 false, 0x81 true
//   14 T time      4, int32 milliseconds since midnight
//   15 @ timestamp 8, double milliseconds since 31.12.0000 00:00
//   17 # BCD       17 bytes, size byte = digits after the point: byte 0 is
//                  0x80|digits for a positive value (0x40|digits negative),
//                  then 32 decimal digits in nibbles (the last `digits` of
//                  them after the point), each nibble XOR 0xF when negative
//   18 Y bytes     size bytes
//   0C M memo, 0E F formatted memo, 0D B blob, 0F O OLE, 10 G graphic:
//                  size bytes = leader + 10: the first bytes of the value,
//                  then the reference: 4 bytes offset into the .MB file
//                  (low byte: 0xFF for a block of its own, else the slot in
//                  a shared block), 4 bytes length, 2 bytes modification
//                  number. A value no longer than the leader lives only in
//                  the record (offset 0). Length 0: blank.
// Integers are stored big endian with the top bit flipped (v XOR 0x80..);
// doubles big endian with the sign bit set for v >= 0 and every bit
// inverted for v < 0. All-zero bytes are a blank (null) field of any type,
// which is why -32768 (short) and -2^31 (long, date, time) cannot be stored.
//
// A data block starts with 6 bytes: next block (0: last), previous block
// (0: first), and (records in the block - 1) * record size as int16 (so
// -recordSize for an empty block); the records follow without gaps. The
// records of the table are those of the blocks in chain order; a keyed table
// keeps them in key order across the chain.
//
// Encrypted tables: every block (with its 6-byte header) is enciphered, see
// paradox_crypt.h. The header is in the clear.
//
// .PX primary index
// -----------------
// A file of type 1 with the common header (descriptors at 0x58, no field
// names); its fields are the key fields, and each record is a key followed
// by three shorts (encoded as fields): block number, records covered, 0.
// Level-1 entries hold the first key of each data block in chain order; when
// they do not fit one block, each level above holds the first key of each
// block of the level below. The root block is block 1, the levels follow top
// down; blocks are chained 1, 2, ... The header holds the root block (0x1E)
// and the number of levels (0x20); its record count is the number of entries
// of all levels. The records covered by an upper-level entry are capped at
// 32767 (the field is a short).
//
// Secondary indexes: .Xnn/.Ynn and .XGn/.YGn
// -------------------------------------------
// TABLE.Xnn (nn: the field's number 1..255 in hex) indexes one field,
// TABLE.XGn (n: 0..F) several fields, or one field case-insensitively. An
// .Xnn/.XGn is itself a keyed table file, with the header of a data file
// (descriptors at 0x78 from version 4.x on, field names, code page) and file
// type 3 (.Xnn) or 6 (.XGn) when Paradox updates it only when it uses it,
// 5 (.Xnn) or 8 (.XGn) when it is maintained at every change. Its fields:
//   the indexed fields, in index order, as in the table (name, type, size);
//   the primary key fields of the table that are not among them;
//   Hint, a short: the number of the data block that holds the record.
// Its key is every field but the hint (0x23 = fields - 1), so its records
// run in the order of the indexed fields, then of the primary key; one per
// record of the table. The table name slot of an .XGn holds the index name
// (e.g. "Vazba;N_Druh_vykonu;ID"); that of an .Xnn its own file name.
// TABLE.Ynn / .YGn is the primary index of the .Xnn / .XGn exactly as a .PX
// is of a .DB, of file type 4 (.Ynn) or 7 (.YGn). Secondary indexes need a
// keyed table. We rebuild a maintained index whole from the table (new
// files beside, renamed over the old ones) when its layout is the one above
// and its records are in byte order of the key, as ours are; where the
// Windows engine keeps a case-insensitive index, or another sort order, its
// records are in another order, and we do not write it (the table then
// opens for reading only). We take the .Xnn key to compare byte by byte as
// in a .DB; how the Windows engine tells a case-insensitive .XGn apart, and
// whether it checks more of the index header than the .DB's "index update
// required" flag, we do not know: we keep the index header as we found it
// but for the block and record counts, the time of the change and the
// change counts (0x2D, 0x2E), which we copy from the table into the .Xnn and
// the .Ynn.
//
// .MB memo file
// -------------
// Blocks of 4 KiB. Block 0 is the header: type 0, blocks (2 bytes, 1),
// modification count (2 bytes), then constants. A blob of its own starts a
// run of blocks of type 2: type (1), blocks in the run (2), blob length (4),
// modification number (2), data (graphics have 8 more header bytes, counted
// in the length). Type 3 blocks hold up to 64 small blobs: a 12-byte header,
// then 64 slots of 5 bytes: data offset in 16-byte units from the block
// start, length in 16-byte units rounded up, modification number (2), length
// mod 16; we read them but write blobs in blocks of their own. Type 4 marks a
// free block. In encrypted tables every 256 bytes of the file are enciphered.
//
// Writing (the invariants a crash must not break)
// ----------------------------------------------
// 1. Every change is committed by one write that lies in one page of the
//    file (the kernel copies a write page by page, so a killed process
//    leaves such a write whole or not at all): a block's 2-byte record count,
//    a block's 2-byte next link, or the header's first-block field (an
//    aligned 16-bit store through the shared mapping of the header page).
// 2. Appending at the end of a block writes the record beyond the count,
//    then the count. Every other change of a block (an insert in the middle,
//    a remove, an update that crosses a page, a split) writes new blocks into
//    free blocks, which nothing links yet, then switches the chain to them by
//    the link of the block before (or the header); the old block becomes
//    free. A new last block is written whole before the link to it. So the
//    chain read from the first block always holds every record posted, each
//    whole.
// 3. The reader takes the record count from the blocks, not from the header,
//    and does not rely on the previous-block links, which a crash may leave
//    stale; the next write repairs the header.
// 4. A memo value is written to the .MB file before the record that refers
//    to it; a replaced value's blocks are marked free afterwards.
// 5. Blocks the chain does not reach are free, whatever they hold: a block
//    written before a crash but never linked is reused by a later write.
// 6. A changed key is written by inserting the new record before removing the
//    old one, so that a crash in between leaves both, never neither.
// 7. Restructure and empty write a complete new table under other names
//    (NAME~new.DB/.MB/.PX), keep hard links of the old files (NAME~old.*) and
//    a journal (NAME~rewrite, listing which old files there were), then
//    rename the new files over the old ones (.MB, .PX, .DB last) and remove
//    the journal, which is the moment the new table counts. A failure before
//    that puts the old files back at once; after a crash, the next open does
//    (with the journal) or removes the leftovers (without it). Rewrites and
//    recoveries of one directory hold a lock of the directory.

#include "engine/paradox/paradox_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_crypt.h"

namespace lhp::engine::paradox {

namespace {

namespace fs = std::filesystem;

// Paradox type codes.
constexpr std::uint8_t kAlpha = 0x01, kDate = 0x02, kShort = 0x03, kLong = 0x04, kCurrency = 0x05,
                       kNumber = 0x06, kLogical = 0x09, kMemo = 0x0C, kBlob = 0x0D, kFmtMemo = 0x0E,
                       kOle = 0x0F, kGraphic = 0x10, kTime = 0x14, kTimestamp = 0x15, kAutoInc = 0x16,
                       kBcd = 0x17, kBytes = 0x18;

constexpr std::size_t kBlockHeader = 6;
constexpr std::size_t kMbBlock = 4096;
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kDaysTo1970 = 719163;  // Paradox day number of 1.1.1970

std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void putU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

std::function<void(std::string_view)>& stepHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}
void step(std::string_view name) {
  if (stepHook()) stepHook()(name);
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

// ---- field types ----------------------------------------------------------

std::uint8_t codeOf(FieldType t) {
  switch (t) {
    case FieldType::Alpha: return kAlpha;
    case FieldType::Short: return kShort;
    case FieldType::Long: return kLong;
    case FieldType::Number: return kNumber;
    case FieldType::Currency: return kCurrency;
    case FieldType::Date: return kDate;
    case FieldType::Time: return kTime;
    case FieldType::Timestamp: return kTimestamp;
    case FieldType::Logical: return kLogical;
    case FieldType::AutoInc: return kAutoInc;
    case FieldType::Bcd: return kBcd;
    case FieldType::Bytes: return kBytes;
    case FieldType::Memo: return kMemo;
    case FieldType::FormattedMemo: return kFmtMemo;
    case FieldType::Blob: return kBlob;
    case FieldType::Graphic: return kGraphic;
    case FieldType::Ole: return kOle;
  }
  return 0;
}

std::optional<FieldType> typeOf(std::uint8_t code) {
  switch (code) {
    case kAlpha: return FieldType::Alpha;
    case kShort: return FieldType::Short;
    case kLong: return FieldType::Long;
    case kNumber: return FieldType::Number;
    case kCurrency: return FieldType::Currency;
    case kDate: return FieldType::Date;
    case kTime: return FieldType::Time;
    case kTimestamp: return FieldType::Timestamp;
    case kLogical: return FieldType::Logical;
    case kAutoInc: return FieldType::AutoInc;
    case kBcd: return FieldType::Bcd;
    case kBytes: return FieldType::Bytes;
    case kMemo: return FieldType::Memo;
    case kFmtMemo: return FieldType::FormattedMemo;
    case kBlob: return FieldType::Blob;
    case kGraphic: return FieldType::Graphic;
    case kOle: return FieldType::Ole;
    default: return std::nullopt;
  }
}

bool isMemoKind(std::uint8_t code) {
  return code == kMemo || code == kFmtMemo || code == kBlob || code == kOle || code == kGraphic;
}

// Width in the record of a field with this code and size byte; 0: invalid.
int widthOf(std::uint8_t code, int sizeByte) {
  switch (code) {
    case kAlpha:
    case kBytes: return sizeByte >= 1 && sizeByte <= 255 ? sizeByte : 0;
    case kShort: return sizeByte == 2 ? 2 : 0;
    case kLong:
    case kDate:
    case kTime:
    case kAutoInc: return sizeByte == 4 ? 4 : 0;
    case kNumber:
    case kCurrency:
    case kTimestamp: return sizeByte == 8 ? 8 : 0;
    case kLogical: return sizeByte == 1 ? 1 : 0;
    case kBcd: return sizeByte <= 32 ? 17 : 0;
    case kMemo:
    case kFmtMemo:
    case kBlob:
    case kOle:
    case kGraphic: return sizeByte >= 11 && sizeByte <= 250 ? sizeByte : 0;
    default: return 0;
  }
}

struct Field {
  FieldDef def;
  std::uint8_t code = 0;
  int width = 0;
  int offset = 0;
};

// ---- dates ----------------------------------------------------------------

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool validDate(const Date& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = kDays[d.month - 1];
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.month == 2 && leap) max = 29;
  return d.day <= max;
}

// ---- value encodings ------------------------------------------------------

bool allZero(const std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

std::int64_t getInt(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  v ^= 1ULL << (8 * n - 1);
  // Sign-extend from n bytes.
  const int shift = 64 - 8 * n;
  return static_cast<std::int64_t>(v << shift) >> shift;
}

void putInt(std::uint8_t* p, int n, std::int64_t value) {
  std::uint64_t v = static_cast<std::uint64_t>(value) ^ (1ULL << (8 * n - 1));
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

double getDouble(const std::uint8_t* p) {
  std::uint8_t b[8];
  std::memcpy(b, p, 8);
  if (b[0] & 0x80) {
    b[0] &= 0x7F;
  } else {
    for (auto& x : b) x = static_cast<std::uint8_t>(~x);
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | b[i];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

void putDouble(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(bits);
    bits >>= 8;
  }
  if (p[0] & 0x80) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
  } else {
    p[0] |= 0x80;
  }
}

std::optional<double> getBcd(const std::uint8_t* p, int decimals) {
  const bool negative = (p[0] & 0x80) == 0;
  const std::uint8_t flip = negative ? 0x0F : 0x00;
  if ((p[0] & 0x3F) != decimals) return std::nullopt;
  std::string text;
  if (negative) text += '-';
  for (int i = 2; i < 34; ++i) {
    if (i == 34 - decimals) text += '.';
    std::uint8_t nibble = (i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4) ^ flip;
    if (nibble > 9) return std::nullopt;
    text += static_cast<char>('0' + nibble);
  }
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return negative ? -v : v;
}

bool putBcd(std::uint8_t* p, int decimals, double v) {
  if (!std::isfinite(v)) return false;
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals);
  if (ec != std::errc()) return false;
  std::string digits;
  for (char* c = buf; c != end; ++c)
    if (*c != '.') digits += *c;
  if (digits.size() > 32) {
    // Leading zeros of the integer part do not count.
    std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) lead = digits.size();
    if (digits.size() - lead > 32) return false;
    digits.erase(0, digits.size() - 32);
  }
  digits.insert(0, 32 - digits.size(), '0');
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  const bool negative = v < 0 && !zero;
  const std::uint8_t flip = negative ? 0x0F : 0x00;
  std::memset(p, 0, 17);
  p[0] = static_cast<std::uint8_t>((negative ? 0x40 : 0x80) | decimals);
  for (int i = 2; i < 34; ++i) {
    std::uint8_t nibble = static_cast<std::uint8_t>((digits[static_cast<std::size_t>(i - 2)] - '0') ^ flip);
    if (i % 2)
      p[i / 2] = static_cast<std::uint8_t>(p[i / 2] | nibble);
    else
      p[i / 2] = static_cast<std::uint8_t>(p[i / 2] | (nibble << 4));
  }
  return true;
}

std::string typeName(FieldType t) {
  switch (t) {
    case FieldType::Alpha: return "alpha";
    case FieldType::Short: return "short";
    case FieldType::Long: return "long";
    case FieldType::Number: return "number";
    case FieldType::Currency: return "currency";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::Timestamp: return "timestamp";
    case FieldType::Logical: return "logical";
    case FieldType::AutoInc: return "autoincrement";
    case FieldType::Bcd: return "BCD";
    case FieldType::Bytes: return "bytes";
    case FieldType::Memo: return "memo";
    case FieldType::FormattedMemo: return "formatted memo";
    case FieldType::Blob: return "blob";
    case FieldType::Graphic: return "graphic";
    case FieldType::Ole: return "OLE";
  }
  return "?";
}

std::string formatDouble(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::optional<double> parseNumber(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  s.erase(0, start);
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  const char* b = s.data();
  if (*b == '+') ++b;
  auto [ptr, ec] = std::from_chars(b, s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// ---- memo file ------------------------------------------------------------

class MemoFile {
 public:
  MemoFile(std::string table, fs::path path, std::uint32_t key) : table_(std::move(table)), path_(std::move(path)), key_(key) {}
  ~MemoFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  const fs::path& path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }

  void open(bool writable) {
    fd_ = ::open(path_.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) ioError(table_, "cannot open memo file", path_);
    struct stat st {};
    ::fstat(fd_, &st);
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ >= 5) {
      auto head = readRange(0, 5);
      modCount_ = getU16(head.data() + 3);
    }
  }

  void create() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) ioError(table_, "cannot create memo file", path_);
    std::vector<std::uint8_t> head(kMbBlock, 0);
    static const std::uint8_t kHead[] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29,
                                         0x00, 0x00, 0x10, 0x00, 0x10, 0x10, 0x40, 0x00, 0x00, 0x08};
    std::memcpy(head.data(), kHead, sizeof kHead);
    modCount_ = 1;
    writeBlocks(0, head);
    size_ = kMbBlock;
  }

  void sync() {
    if (fd_ >= 0) ::fsync(fd_);
  }

  // The value that a memo reference of a record (the whole field) points at.
  Bytes read(const std::uint8_t* field, int width, bool graphic, const std::string& dbFile, std::int64_t recordBlock,
             std::uint64_t recordOffset) const {
    const int leader = width - 10;
    const std::uint8_t* ref = field + leader;
    const std::uint32_t offsetAndIndex = getU32(ref);
    const std::uint32_t length = getU32(ref + 4);
    const std::uint32_t dataLength = graphic ? (length >= 8 ? length - 8 : 0) : length;
    if (dataLength <= static_cast<std::uint32_t>(leader)) return Bytes(field, field + dataLength);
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
    auto head = readRange(offset, std::min<std::uint64_t>(12 + 64 * 5, size_ - offset));
    if (head[0] == 2) {
      if (index != 0xFF) damaged(table_, mb, "memo reference with a slot into a single-value block", block, offset);
      const std::uint32_t stored = getU32(head.data() + 3);
      const std::uint32_t blocks = getU16(head.data() + 1);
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
      const std::uint64_t start = static_cast<std::uint64_t>(slot[0]) * 16;
      const std::uint32_t stored = slot[1] == 0 ? 0 : (static_cast<std::uint32_t>(slot[1]) - 1) * 16 + slot[4];
      if (stored != length || slot[4] > 16 || start < 12 + 64 * 5 || start + length > kMbBlock || offset + start + length > size_)
        damaged(table_, mb, "memo slot " + std::to_string(index) + " does not match the record", block, offset);
      auto data = readRange(offset + start + (graphic ? 8 : 0), dataLength);
      return data;
    }
    damaged(table_, mb, "memo reference to a block of type " + std::to_string(head[0]), block, offset);
  }

  // Stores a value in blocks of its own; fills the 10-byte reference.
  void write(const Bytes& value, std::uint8_t* ref) {
    const std::uint64_t hsize = 9;
    const std::uint64_t blocks = (hsize + value.size() + kMbBlock - 1) / kMbBlock;
    if (blocks > 0xFFFF || size_ + blocks * kMbBlock > 0xFFFFFF00ull)
      throw EngineError("memo value too large for the memo file", table_);
    std::vector<std::uint8_t> buf(blocks * kMbBlock, 0);
    ++modCount_;
    buf[0] = 2;
    putU16(buf.data() + 1, static_cast<std::uint32_t>(blocks));
    putU32(buf.data() + 3, static_cast<std::uint32_t>(value.size()));
    putU16(buf.data() + 7, modCount_);
    if (!value.empty()) std::memcpy(buf.data() + hsize, value.data(), value.size());
    const std::uint64_t offset = (size_ + kMbBlock - 1) / kMbBlock * kMbBlock;
    writeBlocks(offset, buf);
    size_ = offset + buf.size();
    // The header's modification count.
    auto head = readRange(0, 256);
    putU16(head.data() + 3, modCount_);
    writeBlocks(0, head);
    putU32(ref, static_cast<std::uint32_t>(offset) | 0xFF);
    putU32(ref + 4, static_cast<std::uint32_t>(value.size()));
    putU16(ref + 8, modCount_);
  }

  // Marks the blocks of a value that a record no longer refers to as free.
  void release(const std::uint8_t* ref) {
    if (fd_ < 0) return;
    const std::uint32_t offsetAndIndex = getU32(ref);
    const std::uint64_t offset = offsetAndIndex & 0xFFFFFF00u;
    if ((offsetAndIndex & 0xFF) != 0xFF || offset == 0 || offset + 256 > size_) return;
    auto head = readRange(offset, 256);
    if (head[0] != 2) return;
    const std::uint32_t blocks = getU16(head.data() + 1);
    for (std::uint32_t i = 0; i < blocks; ++i) {
      const std::uint64_t at = offset + static_cast<std::uint64_t>(i) * kMbBlock;
      if (at + 256 > size_) break;
      auto chunk = readRange(at, 256);
      chunk[0] = 4;
      writeBlocks(at, chunk);
    }
  }

 private:
  // Plain bytes [off, off + len), deciphered when the table is encrypted.
  Bytes readRange(std::uint64_t off, std::uint64_t len) const {
    if (off + len > size_)
      damaged(table_, path_.filename().string(), "memo data beyond the end of the memo file", static_cast<std::int64_t>(off / kMbBlock), off);
    if (key_ == 0) {
      Bytes out(len);
      if (len) preadAll(fd_, out.data(), len, off, table_, path_);
      return out;
    }
    const std::uint64_t start = off & ~std::uint64_t{0xFF};
    const std::uint64_t end = std::min<std::uint64_t>((off + len + 0xFF) & ~std::uint64_t{0xFF}, size_);
    Bytes buf(end - start);
    preadAll(fd_, buf.data(), buf.size(), start, table_, path_);
    decryptMemoChunks(buf.data(), buf.size() & ~std::size_t{0xFF}, key_);
    return Bytes(buf.begin() + static_cast<std::ptrdiff_t>(off - start), buf.begin() + static_cast<std::ptrdiff_t>(off - start + len));
  }

  // Writes plain bytes at a 256-byte aligned offset (size a multiple of 256).
  void writeBlocks(std::uint64_t off, std::vector<std::uint8_t> data) {
    if (key_ != 0) encryptMemoChunks(data.data(), data.size(), key_);
    pwriteAll(fd_, data.data(), data.size(), off, table_, path_);
  }

  std::string table_;
  fs::path path_;
  std::uint32_t key_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint16_t modCount_ = 0;
};

struct Block {
  std::uint16_t number = 0;
  int count = 0;
  std::vector<std::uint8_t> data;  // plain bytes of the whole block, header included
};

}  // namespace

// ---- table state ------------------------------------------------------------

struct ParadoxTable::State {
  fs::path path;
  std::string name;
  bool writable = false;
  int fd = -1;

  // Header.
  std::vector<std::uint8_t> header;  // headerSize bytes as in the file
  int headerSize = 0;
  int recordSize = 0;
  int blockSize = 0;
  int versionId = 0;
  int fileType = 2;
  int keyFields = 0;
  int keyBytes = 0;
  std::uint32_t key = 0;  // password checksum; 0: not encrypted
  std::uint16_t fileBlocks = 0;
  std::int32_t autoInc = 0;
  const CodePage* codePage = nullptr;
  std::vector<Field> layout;
  std::vector<FieldDef> defs;
  bool hasMemo = false;

  // Blocks in chain order and the index of each one's first record.
  std::vector<Block> chain;
  std::vector<std::int64_t> starts{0};
  std::vector<std::uint16_t> freeBlocks;  // not in the chain, below fileBlocks
  int recsPerBlock = 0;
  mutable std::size_t lastHit = 0;

  std::unique_ptr<MemoFile> memo;
  bool indexDirty = false;

  // Secondary indexes. allowSecondary: this state reads an .Xnn/.XGn file as
  // a table of its own (no indexes of its own).
  struct SecondaryFile {
    SecondaryIndex info;
    fs::path xPath, yPath;
    std::vector<std::uint8_t> header;  // of the .Xnn, the template of its rewrite
    std::vector<int> source;           // table field of each index field but the hint
    int fileType = 0, blockSize = 0, recordSize = 0, headerSize = 0, versionId = 0;
  };
  bool allowSecondary = false;
  bool secondaryDirty = false;
  std::string sortOrderName;  // as in the header ("ascii" in ours); empty: none
  // A new table written by a rewrite: its header keeps "index update
  // required" set for the secondary indexes beside the old table, which the
  // first open for writing after the swap rebuilds.
  bool indexesPending = false;
  std::vector<SecondaryFile> secondary;
  std::vector<SecondaryIndex> secondaryInfo;
  void loadSecondary();
  void rebuildSecondary(const SecondaryFile& f);
  bool anyRebuildable() const {
    return std::any_of(secondary.begin(), secondary.end(), [](const SecondaryFile& f) { return f.info.rebuildable; });
  }
  void flagIndexesPending() {
    indexesPending = true;
    beginWrite();
    writeHeader();
    endWrite();
  }
  void markSecondaryDirty() {
    if (anyRebuildable()) secondaryDirty = true;
  }
  // The .PX (keyed) and every rebuildable secondary index, as they are due.
  void writeIndexes();
  std::vector<std::uint8_t> indexBytes(std::uint8_t fileType, const std::string& nameSlot);
  int lockDepth = 0;
  std::vector<std::string> passwords;

  // The first page of the file mapped shared (tables open for writing): the
  // header is compared and written through it, without a system call per
  // write; other programs see it at once, as they see a pwrite.
  std::uint8_t* headerMap = nullptr;
  std::size_t headerMapLength = 0;

  ~State() {
    unmapHeader();
    if (fd >= 0) ::close(fd);
  }

  void unmapHeader() {
    if (headerMap) ::munmap(headerMap, headerMapLength);
    headerMap = nullptr;
  }

  void mapHeader() {
    unmapHeader();
    if (!writable) return;
    const long page = ::sysconf(_SC_PAGESIZE);
    headerMapLength = page > 0 ? static_cast<std::size_t>(page) : 4096;
    void* p = ::mmap(nullptr, headerMapLength, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    headerMap = p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }

  std::int64_t total() const { return starts.back(); }
  std::string file() const { return path.filename().string(); }

  void recomputeStarts(std::size_t from = 0) {
    starts.resize(chain.size() + 1);
    if (from == 0) starts[0] = 0;
    for (std::size_t i = from; i < chain.size(); ++i) starts[i + 1] = starts[i] + chain[i].count;
  }

  std::size_t blockOf(std::int64_t index) const {
    if (lastHit < chain.size() && index >= starts[lastHit] && index < starts[lastHit + 1]) return lastHit;
    auto it = std::upper_bound(starts.begin(), starts.end(), index);
    std::size_t b = static_cast<std::size_t>(it - starts.begin()) - 1;
    lastHit = b;
    return b;
  }

  const std::uint8_t* recordPtr(std::int64_t index) const {
    if (index < 0 || index >= total())
      throw EngineError("record " + std::to_string(index) + " out of range (" + std::to_string(total()) + " records)", name);
    std::size_t b = blockOf(index);
    return chain[b].data.data() + kBlockHeader + static_cast<std::size_t>(index - starts[b]) * static_cast<std::size_t>(recordSize);
  }

  std::uint64_t blockOffset(std::uint16_t number) const {
    return static_cast<std::uint64_t>(headerSize) + static_cast<std::uint64_t>(number - 1) * static_cast<std::uint64_t>(blockSize);
  }

  void load();
  // Block number and file offset of a byte of record index (-1, 0 when the
  // record is not one of the table's, e.g. a new record).
  std::pair<std::int64_t, std::uint64_t> locate(const std::uint8_t* p, std::int64_t index) const {
    if (index < 0 || index >= total()) return {-1, 0};
    std::size_t b = blockOf(index);
    return {chain[b].number, blockOffset(chain[b].number) + static_cast<std::uint64_t>(p - chain[b].data.data())};
  }
  std::uint64_t writeCount = 0;
  void parseHeader(std::uint64_t fileSize);
  void readChain(std::uint64_t fileSize);
  void openMemo();
  void unlock(const std::vector<std::string>& candidates);

  Value decode(const Field& f, const std::uint8_t* rec, std::int64_t index) const;
  // Encodes a row; memo values that need the .MB file are left in pending.
  std::vector<std::uint8_t> encode(const std::vector<Value>& row, std::vector<std::pair<int, Bytes>>& pending,
                                   const std::uint8_t* old);
  void encodeField(const Field& f, const Value& v, std::uint8_t* out, std::vector<std::pair<int, Bytes>>& pending, int fieldIndex);
  void storeMemos(std::uint8_t* rec, const std::vector<std::pair<int, Bytes>>& pending);
  void releaseMemos(const std::uint8_t* oldRec, const std::uint8_t* newRec);

  // Writing.
  void beginWrite();
  void endWrite();
  bool changedOnDisk();
  // After a restructure or empty by another program the path names a new
  // file: switch to it (locked as the old one was) and read it.
  bool replacedOnDisk() const;
  void reopen(int lockKind);
  void writeHeader();
  void writeBlock(const Block& b);
  void writeBlockRange(const Block& b, std::size_t from, std::size_t len);
  std::uint16_t allocateBlock();
  std::int64_t lowerBound(const std::uint8_t* key) const;
  std::int64_t insertRecord(const std::vector<std::uint8_t>& rec, std::int64_t pos);
  void removeRecord(std::int64_t index);
  void replaceRecord(std::int64_t index, const std::vector<std::uint8_t>& rec);
  // Puts new blocks (none: unlinks) in place of chain[bi]: they are written
  // to free blocks first, then one write of the link before them (or of the
  // header) switches the chain over, and the old block becomes free.
  void replaceBlocks(std::size_t bi, std::vector<Block> replacement);
  // Whether a write of these bytes of a block lies in one page of the file,
  // so that a killed process leaves all of it or nothing.
  bool withinOnePage(const Block& b, std::size_t from, std::size_t len) const;
  void writeIndex();
};

namespace {

// ---- header ---------------------------------------------------------------

std::size_t tableNameLength(int versionId) { return versionId >= 12 ? 261 : 79; }

}  // namespace

void ParadoxTable::State::parseHeader(std::uint64_t fileSize) {
  const std::string f = file();
  if (fileSize < 0x58) damaged(name, f, "file shorter than a table header", -1, 0);
  std::uint8_t base[0x78] = {};
  preadAll(fd, base, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 0x78)), 0, name, path);
  recordSize = getU16(base + 0x00);
  headerSize = getU16(base + 0x02);
  fileType = base[0x04];
  const int blockKb = base[0x05];
  versionId = base[0x39];
  const bool secondaryType = fileType == 3 || fileType == 5 || fileType == 6 || fileType == 8;
  if (fileType != 0 && fileType != 2 && !(allowSecondary && secondaryType))
    damaged(name, f, fileType == 1 || fileType > 8 ? "not a data file (file type " + std::to_string(fileType) + ")"
                                                  : "a secondary index, not a data file",
            -1, 0x04);
  if (versionId < 3 || versionId > 15) damaged(name, f, "unknown file version " + std::to_string(versionId), -1, 0x39);
  if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
    damaged(name, f, "impossible block size " + std::to_string(blockKb) + " KiB", -1, 0x05);
  blockSize = blockKb * 1024;
  const bool dataHeader = versionId >= 5;
  const int descriptors = dataHeader ? 0x78 : 0x58;
  const int numFields = getU16(base + 0x21);
  if (recordSize == 0 || recordSize > blockSize - static_cast<int>(kBlockHeader))
    damaged(name, f, "impossible record size " + std::to_string(recordSize), -1, 0x00);
  if (numFields == 0 || numFields > 255) damaged(name, f, "impossible field count " + std::to_string(numFields), -1, 0x21);
  if (headerSize < descriptors + numFields * 2 || static_cast<std::uint64_t>(headerSize) > fileSize)
    damaged(name, f, "impossible header size " + std::to_string(headerSize), -1, 0x02);
  header.assign(static_cast<std::size_t>(headerSize), 0);
  preadAll(fd, header.data(), header.size(), 0, name, path);
  keyFields = getU16(header.data() + 0x23);
  if (fileType == 2) keyFields = 0;
  if (keyFields > numFields) damaged(name, f, "more key fields than fields", -1, 0x23);
  std::uint32_t enc = getU32(header.data() + 0x25);
  if (enc == 0xFF00FF00u) enc = dataHeader ? getU32(header.data() + 0x5C) : 0;
  key = enc;
  int cp = dataHeader ? getU16(header.data() + 0x6A) : 0;
  if (cp == 0) cp = 1250;
  codePage = &CodePage::get(cp);
  autoInc = static_cast<std::int32_t>(getU32(header.data() + 0x49));
  fileBlocks = getU16(header.data() + 0x0C);

  // Field descriptors, names.
  layout.clear();
  int offset = 0;
  std::size_t pos = static_cast<std::size_t>(descriptors);
  for (int i = 0; i < numFields; ++i, pos += 2) {
    Field fl;
    fl.code = header[pos];
    const int sizeByte = header[pos + 1];
    auto type = typeOf(fl.code);
    if (!type) damaged(name, f, "unknown type code " + hex(fl.code) + " of field " + std::to_string(i + 1), -1, pos);
    fl.width = widthOf(fl.code, sizeByte);
    if (fl.width == 0)
      damaged(name, f, "impossible size " + std::to_string(sizeByte) + " of field " + std::to_string(i + 1), -1, pos + 1);
    fl.def.type = *type;
    fl.def.size = fl.code == kBcd ? sizeByte : isMemoKind(fl.code) ? fl.width - 10 : fl.width;
    fl.offset = offset;
    offset += fl.width;
    if (i < keyFields && isMemoKind(fl.code)) damaged(name, f, "memo field in the key", -1, pos);
    if (allowSecondary && isMemoKind(fl.code)) damaged(name, f, "memo field in a secondary index", -1, pos);
    if (isMemoKind(fl.code)) hasMemo = true;
    layout.push_back(fl);
  }
  if (offset != recordSize)
    damaged(name, f, "field widths add up to " + std::to_string(offset) + ", not the record size " + std::to_string(recordSize), -1, 0x00);
  // Table name pointer, field name pointers, table name, names.
  pos += 4 + 4 * static_cast<std::size_t>(numFields) + tableNameLength(versionId);
  for (int i = 0; i < numFields; ++i) {
    if (pos >= header.size()) damaged(name, f, "field names run past the header", -1, pos);
    const void* nul = std::memchr(header.data() + pos, 0, header.size() - pos);
    if (!nul) damaged(name, f, "field name " + std::to_string(i + 1) + " not terminated", -1, pos);
    std::size_t len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (header.data() + pos));
    layout[static_cast<std::size_t>(i)].def.name =
        codePage->toUtf8(std::string_view(reinterpret_cast<const char*>(header.data() + pos), len));
    pos += len + 1;
  }
  // Field numbers, then the name of the sort order (when the header has it).
  sortOrderName.clear();
  pos += 2 * static_cast<std::size_t>(numFields);
  if (pos < header.size()) {
    const auto* p = reinterpret_cast<const char*>(header.data() + pos);
    sortOrderName.assign(p, strnlen(p, header.size() - pos));
  }
  keyBytes = 0;
  for (int i = 0; i < keyFields; ++i) keyBytes += layout[static_cast<std::size_t>(i)].width;
  defs.clear();
  for (auto& fl : layout) defs.push_back(fl.def);
  recsPerBlock = (blockSize - static_cast<int>(kBlockHeader)) / recordSize;
}

void ParadoxTable::State::readChain(std::uint64_t fileSize) {
  const std::string f = file();
  chain.clear();
  freeBlocks.clear();
  const std::uint64_t available = (fileSize - static_cast<std::uint64_t>(headerSize)) / static_cast<std::uint64_t>(blockSize);
  const std::uint32_t blocksInFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, 0xFFFF));
  std::vector<bool> seen(blocksInFile + 1, false);
  std::uint32_t number = getU16(header.data() + 0x0E);
  std::uint64_t linkOffset = 0x0E;
  std::int64_t linkBlock = -1;
  while (number != 0) {
    if (number > blocksInFile)
      damaged(name, f, "link to block " + std::to_string(number) + " beyond the end of the file (" + std::to_string(blocksInFile) + " blocks)", linkBlock, linkOffset);
    if (seen[number]) damaged(name, f, "loop in the block chain at block " + std::to_string(number), linkBlock, linkOffset);
    seen[number] = true;
    Block b;
    b.number = static_cast<std::uint16_t>(number);
    b.data.resize(static_cast<std::size_t>(blockSize));
    const std::uint64_t off = blockOffset(b.number);
    preadAll(fd, b.data.data(), b.data.size(), off, name, path);
    if (key != 0) decryptDataBlock(b.data.data(), b.data.size(), key, number);
    const int add = static_cast<std::int16_t>(getU16(b.data.data() + 4));
    if (add < -recordSize || (add + recordSize) % recordSize != 0 || (add + recordSize) / recordSize > recsPerBlock)
      damaged(name, f, "impossible record count in block header (" + std::to_string(add) + ")", number, off + 4);
    b.count = (add + recordSize) / recordSize;
    linkBlock = number;
    linkOffset = off;
    number = getU16(b.data.data());
    chain.push_back(std::move(b));
  }
  std::uint16_t highest = fileBlocks;
  for (auto& b : chain) highest = std::max(highest, b.number);
  if (highest > blocksInFile) highest = static_cast<std::uint16_t>(blocksInFile);
  fileBlocks = highest;
  for (std::uint32_t n = fileBlocks; n >= 1; --n)
    if (!seen[n]) freeBlocks.push_back(static_cast<std::uint16_t>(n));  // smallest last
  lastHit = 0;
  recomputeStarts();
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
  hasMemo = false;
  parseHeader(size);
  unlock(passwords);
  readChain(size);
  openMemo();
  mapHeader();
  if (!allowSecondary) {
    loadSecondary();
    // A writer that ended before it brought the indexes up to date left the flag.
    if (writable && header[0x4F] != 0) {
      if (keyFields > 0) indexDirty = true;
      markSecondaryDirty();
    }
  }
}

// ---- values -------------------------------------------------------------------

Value ParadoxTable::State::decode(const Field& f, const std::uint8_t* rec, std::int64_t index) const {
  const std::uint8_t* p = rec + f.offset;
  switch (f.code) {
    case kAlpha: {
      if (p[0] == 0) return {};
      const void* nul = std::memchr(p, 0, static_cast<std::size_t>(f.width));
      std::size_t len = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p) : static_cast<std::size_t>(f.width);
      std::string out;
      codePage->appendUtf8(out, std::string_view(reinterpret_cast<const char*>(p), len));
      return out;
    }
    case kShort:
    case kLong:
    case kAutoInc:
      if (allZero(p, f.width)) return {};
      return getInt(p, f.width);
    case kTime:
      if (allZero(p, 4)) return {};
      return getInt(p, 4);
    case kDate: {
      if (allZero(p, 4)) return {};
      std::int64_t days = getInt(p, 4);
      return civilFromDays(days - kDaysTo1970);
    }
    case kNumber:
    case kCurrency:
      if (allZero(p, 8)) return {};
      return getDouble(p);
    case kTimestamp: {
      if (allZero(p, 8)) return {};
      double ms = getDouble(p);
      if (!std::isfinite(ms) || std::fabs(ms) > 9.2e18) return {};
      return static_cast<std::int64_t>(std::llround(ms)) - kMsPerDay;
    }
    case kLogical:
      if (p[0] == 0) return {};
      return (p[0] & 0x7F) != 0;
    case kBcd: {
      if (p[0] == 0) return {};
      auto v = getBcd(p, f.def.size);
      if (!v) {
        auto [block, at] = locate(p, index);
        damaged(name, file(), "invalid BCD value in field " + f.def.name, block, at);
      }
      return *v;
    }
    case kBytes:
      if (allZero(p, f.width)) return {};
      return Bytes(p, p + f.width);
    default: {  // memo kinds
      const std::uint32_t length = getU32(p + f.width - 6);
      if (length == 0) return {};
      auto [block, at] = locate(p, index);
      if (!memo) damaged(name, file(), "memo value without a memo file", block, at);
      Bytes data = memo->read(p, f.width, f.code == kGraphic, file(), block, at);
      if (f.code == kMemo) {
        std::string text;
        codePage->appendUtf8(text, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return text;
      }
      return data;
    }
  }
}

void ParadoxTable::State::encodeField(const Field& f, const Value& v, std::uint8_t* out,
                                      std::vector<std::pair<int, Bytes>>& pending, int fieldIndex) {
  std::memset(out, 0, static_cast<std::size_t>(f.width));
  if (isNull(v)) return;
  const std::string& fname = f.def.name;
  auto wrongKind = [&]() -> EngineError {
    return EngineError("value of the wrong kind for " + typeName(f.def.type) + " field " + fname, name);
  };
  auto asInteger = [&]() -> std::int64_t {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v)) {
      if (std::isfinite(*d) && std::nearbyint(*d) == *d && std::fabs(*d) < 9e18) return static_cast<std::int64_t>(*d);
      throw EngineError("value " + formatDouble(*d) + " is not an integer for field " + fname, name);
    }
    throw wrongKind();
  };
  auto asDouble = [&]() -> double {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    throw wrongKind();
  };
  auto outOfRange = [&](const std::string& what) {
    return EngineError("value " + what + " out of range for " + typeName(f.def.type) + " field " + fname, name);
  };
  switch (f.code) {
    case kAlpha: {
      auto s = std::get_if<std::string>(&v);
      if (!s) throw wrongKind();
      std::string bytes;
      if (!codePage->fromUtf8(*s, bytes))
        throw EngineError("text for field " + fname + " has characters outside code page " + std::to_string(codePage->number()), name);
      if (bytes.size() > static_cast<std::size_t>(f.width))
        throw EngineError("text of " + std::to_string(bytes.size()) + " bytes too long for field " + fname + " (" + std::to_string(f.width) + ")", name);
      if (bytes.find('\0') != std::string::npos) throw EngineError("text for field " + fname + " contains a NUL character", name);
      std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    case kShort: {
      std::int64_t i = asInteger();
      if (i <= -32768 || i > 32767) throw outOfRange(std::to_string(i));
      putInt(out, 2, i);
      return;
    }
    case kLong:
    case kAutoInc: {
      std::int64_t i = asInteger();
      if (i <= std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) throw outOfRange(std::to_string(i));
      putInt(out, 4, i);
      return;
    }
    case kTime: {
      std::int64_t i = asInteger();
      if (i < 0 || i >= kMsPerDay) throw outOfRange(std::to_string(i));
      putInt(out, 4, i);
      return;
    }
    case kDate: {
      auto d = std::get_if<Date>(&v);
      if (!d) throw wrongKind();
      if (!validDate(*d))
        throw outOfRange(std::to_string(d->day) + "." + std::to_string(d->month) + "." + std::to_string(d->year));
      putInt(out, 4, daysFromCivil(d->year, static_cast<unsigned>(d->month), static_cast<unsigned>(d->day)) + kDaysTo1970);
      return;
    }
    case kNumber:
    case kCurrency: {
      double d = asDouble();
      if (!std::isfinite(d)) throw outOfRange(formatDouble(d));
      putDouble(out, d);
      return;
    }
    case kTimestamp: {
      std::int64_t i = asInteger();
      if (i < 0 || i > 315537897600000LL) throw outOfRange(std::to_string(i));
      putDouble(out, static_cast<double>(i + kMsPerDay));
      return;
    }
    case kLogical: {
      bool b;
      if (auto pb = std::get_if<bool>(&v))
        b = *pb;
      else if (auto pi = std::get_if<std::int64_t>(&v))
        b = *pi != 0;
      else
        throw wrongKind();
      out[0] = b ? 0x81 : 0x80;
      return;
    }
    case kBcd: {
      double d = asDouble();
      if (!putBcd(out, f.def.size, d)) throw outOfRange(formatDouble(d));
      return;
    }
    case kBytes: {
      Bytes bytes;
      if (auto pb = std::get_if<Bytes>(&v))
        bytes = *pb;
      else if (auto ps = std::get_if<std::string>(&v))
        bytes.assign(ps->begin(), ps->end());
      else
        throw wrongKind();
      if (bytes.size() > static_cast<std::size_t>(f.width))
        throw EngineError(std::to_string(bytes.size()) + " bytes too long for field " + fname + " (" + std::to_string(f.width) + ")", name);
      if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    default: {  // memo kinds
      Bytes bytes;
      if (auto ps = std::get_if<std::string>(&v)) {
        if (f.code == kMemo) {
          std::string cp;
          if (!codePage->fromUtf8(*ps, cp))
            throw EngineError("text for field " + fname + " has characters outside code page " + std::to_string(codePage->number()), name);
          bytes.assign(cp.begin(), cp.end());
        } else {
          bytes.assign(ps->begin(), ps->end());
        }
      } else if (auto pb = std::get_if<Bytes>(&v)) {
        bytes = *pb;
      } else {
        throw wrongKind();
      }
      if (bytes.empty()) return;
      if (f.code == kGraphic || f.code == kOle)
        throw EngineError("writing " + typeName(f.def.type) + " fields is not supported (field " + fname + ")", name);
      const std::size_t leader = static_cast<std::size_t>(f.width - 10);
      std::memcpy(out, bytes.data(), std::min(leader, bytes.size()));
      if (bytes.size() > 0xFFFFFF00u) throw EngineError("memo value too large for field " + fname, name);
      putU32(out + leader + 4, static_cast<std::uint32_t>(bytes.size()));
      if (bytes.size() > leader) pending.emplace_back(fieldIndex, std::move(bytes));
      return;
    }
  }
}

std::vector<std::uint8_t> ParadoxTable::State::encode(const std::vector<Value>& row,
                                                      std::vector<std::pair<int, Bytes>>& pending,
                                                      const std::uint8_t* old) {
  if (row.size() != layout.size())
    throw EngineError("row has " + std::to_string(row.size()) + " values for " + std::to_string(layout.size()) + " fields", name);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(recordSize), 0);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Field& f = layout[i];
    if (f.code == kAutoInc && isNull(row[i])) {
      if (old) {
        std::memcpy(rec.data() + f.offset, old + f.offset, 4);
      } else {
        if (autoInc == std::numeric_limits<std::int32_t>::max()) throw EngineError("autoincrement counter exhausted", name);
        putInt(rec.data() + f.offset, 4, static_cast<std::int64_t>(autoInc) + 1);
      }
      continue;
    }
    if (isMemoKind(f.code) && old) {
      // An unchanged memo value keeps its place in the memo file.
      try {
        if (decode(f, old, -1) == row[i]) {
          std::memcpy(rec.data() + f.offset, old + f.offset, static_cast<std::size_t>(f.width));
          continue;
        }
      } catch (const EngineError&) {
      }
    }
    encodeField(f, row[i], rec.data() + f.offset, pending, static_cast<int>(i));
  }
  return rec;
}

void ParadoxTable::State::storeMemos(std::uint8_t* rec, const std::vector<std::pair<int, Bytes>>& pending) {
  if (pending.empty()) return;
  if (!memo) memo = std::make_unique<MemoFile>(name, companionFile(path, ".MB"), key);
  if (!memo->isOpen()) {
    std::error_code ec;
    if (fs::exists(memo->path(), ec))
      memo->open(true);
    else
      memo->create();
  }
  ++writeCount;
  for (const auto& [i, bytes] : pending) {
    const Field& f = layout[static_cast<std::size_t>(i)];
    memo->write(bytes, rec + f.offset + f.width - 10);
  }
}

void ParadoxTable::State::releaseMemos(const std::uint8_t* oldRec, const std::uint8_t* newRec) {
  if (!memo || !memo->isOpen()) return;
  for (const Field& f : layout) {
    if (!isMemoKind(f.code)) continue;
    const std::uint8_t* o = oldRec + f.offset + f.width - 10;
    if (newRec && std::memcmp(o, newRec + f.offset + f.width - 10, 10) == 0) continue;
    if (getU32(o + 4) > static_cast<std::uint32_t>(f.width - 10)) memo->release(o);
  }
}

// ---- writing ------------------------------------------------------------------

bool ParadoxTable::State::replacedOnDisk() const {
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_ino != b.st_ino || a.st_dev != b.st_dev;
}

void ParadoxTable::State::reopen(int lockKind) {
  int nfd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (nfd < 0) ioError(name, "cannot open table", path);
  while (::flock(nfd, lockKind) != 0 && errno == EINTR) {
  }
  unmapHeader();
  ::close(fd);  // drops the lock of the old file
  fd = nfd;
  load();
}

bool ParadoxTable::State::changedOnDisk() {
  const std::size_t n = std::min<std::size_t>(0x78, header.size());
  if (headerMap) return std::memcmp(headerMap, header.data(), n) != 0;
  std::uint8_t now[0x78] = {};
  ssize_t got = ::pread(fd, now, n, 0);
  if (got != static_cast<ssize_t>(n)) return true;
  return std::memcmp(now, header.data(), n) != 0;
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
    // A rewrite by another program also changes the old file's header.
    if (changedOnDisk()) {
      if (replacedOnDisk())
        reopen(LOCK_EX);
      else
        load();
    }
  } catch (...) {
    --lockDepth;
    ::flock(fd, LOCK_UN);
    throw;
  }
}

void ParadoxTable::State::endWrite() {
  if (--lockDepth == 0) ::flock(fd, LOCK_UN);
}

void ParadoxTable::State::writeHeader() {
  std::uint8_t* h = header.data();
  putU32(h + 0x06, static_cast<std::uint32_t>(total()));
  putU16(h + 0x0A, fileBlocks);
  putU16(h + 0x0C, fileBlocks);
  putU16(h + 0x0E, chain.empty() ? 0 : chain.front().number);
  putU16(h + 0x10, chain.empty() ? 0 : chain.back().number);
  putU16(h + 0x3A, fileBlocks);
  putU32(h + 0x49, static_cast<std::uint32_t>(autoInc));
  putU16(h + 0x4D, 0);  // no list of free blocks: the blocks outside the chain are free
  h[0x4F] = (keyFields > 0 && indexDirty) || secondaryDirty || indexesPending ? 1 : 0;
  std::size_t n = 0x58;
  if (versionId >= 5) {
    putU32(h + 0x60, static_cast<std::uint32_t>(std::time(nullptr)));
    putU16(h + 0x70, static_cast<std::uint32_t>(getU16(h + 0x70) + 1));
    n = 0x78;
  } else {
    h[0x2F] = static_cast<std::uint8_t>(h[0x2F] + 1);
  }
  ++writeCount;
  if (headerMap) {
    // Every byte but the first block's number, which the chain hangs on and
    // goes as one aligned 16-bit store, so that a killed process cannot tear it.
    std::memcpy(headerMap, h, 0x0E);
    std::memcpy(headerMap + 0x10, h + 0x10, n - 0x10);
    std::uint16_t first;
    std::memcpy(&first, h + 0x0E, 2);
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(headerMap + 0x0E), first, __ATOMIC_RELEASE);
    return;
  }
  pwriteAll(fd, h, n, 0, name, path);
}

void ParadoxTable::State::writeBlock(const Block& b) { writeBlockRange(b, 0, b.data.size()); }

void ParadoxTable::State::writeBlockRange(const Block& b, std::size_t from, std::size_t len) {
  ++writeCount;
  if (key != 0) {
    // Whole 256-byte chunks, each enciphered on its own.
    const std::size_t first = from / 256, end = std::min(b.data.size(), (from + len + 255) / 256 * 256);
    std::vector<std::uint8_t> enc(b.data.begin() + static_cast<std::ptrdiff_t>(first * 256), b.data.begin() + static_cast<std::ptrdiff_t>(end));
    encryptDataBlock(enc.data(), enc.size(), key, b.number, static_cast<unsigned>(first));
    pwriteAll(fd, enc.data(), enc.size(), blockOffset(b.number) + first * 256, name, path);
    return;
  }
  pwriteAll(fd, b.data.data() + from, len, blockOffset(b.number) + from, name, path);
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
  putU16(b.data.data(), next);
  putU16(b.data.data() + 2, prev);
  putU16(b.data.data() + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((b.count - 1) * recordSize)));
}

void setCount(Block& b, int recordSize) {
  putU16(b.data.data() + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((b.count - 1) * recordSize)));
}

}  // namespace

std::int64_t ParadoxTable::State::lowerBound(const std::uint8_t* keyData) const {
  std::int64_t lo = 0, hi = total();
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo) / 2;
    if (std::memcmp(recordPtr(mid), keyData, static_cast<std::size_t>(keyBytes)) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

namespace {

// A copy of a block with its records [0, count) replaced by records.
Block blockWith(const Block& like, const std::vector<std::uint8_t>& records, int recordSize, int blockSize) {
  Block b;
  b.data.assign(static_cast<std::size_t>(blockSize), 0);
  std::memcpy(b.data.data(), like.data.data(), kBlockHeader);
  if (!records.empty()) std::memcpy(b.data.data() + kBlockHeader, records.data(), records.size());
  b.count = static_cast<int>(records.size() / static_cast<std::size_t>(recordSize));
  return b;
}

std::vector<std::uint8_t> recordsOf(const Block& b, int recordSize) {
  auto first = b.data.begin() + static_cast<std::ptrdiff_t>(kBlockHeader);
  return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(b.count) * recordSize);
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
  const std::uint16_t oldNumber = chain[bi].number;
  const std::uint16_t prev = bi > 0 ? chain[bi - 1].number : 0;
  const std::uint16_t next = bi + 1 < chain.size() ? chain[bi + 1].number : 0;
  for (Block& b : replacement) b.number = allocateBlock();  // never the old block: it is in the chain
  for (std::size_t i = 0; i < replacement.size(); ++i)
    setBlockHeader(replacement[i], i + 1 < replacement.size() ? replacement[i + 1].number : next,
                   i > 0 ? replacement[i - 1].number : prev, recordSize);
  for (const Block& b : replacement) writeBlock(b);  // not yet reachable
  const std::uint16_t firstNew = replacement.empty() ? next : replacement.front().number;
  const std::uint16_t lastNew = replacement.empty() ? prev : replacement.back().number;
  const std::size_t count = replacement.size();
  chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(bi));
  chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(bi), std::make_move_iterator(replacement.begin()),
               std::make_move_iterator(replacement.end()));
  recomputeStarts(bi);
  lastHit = 0;
  // The one write that switches the chain to the new blocks.
  if (bi == 0) {
    writeHeader();
  } else {
    putU16(chain[bi - 1].data.data(), firstNew);
    writeBlockRange(chain[bi - 1], 0, 2);
  }
  if (next != 0) {
    Block& succ = chain[bi + count];
    putU16(succ.data.data() + 2, lastNew);
    writeBlockRange(succ, 2, 2);
  }
  freeBlocks.push_back(oldNumber);
  std::sort(freeBlocks.begin(), freeBlocks.end(), std::greater<>());
}

std::int64_t ParadoxTable::State::insertRecord(const std::vector<std::uint8_t>& rec, std::int64_t pos) {
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  if (chain.empty()) {
    Block b;
    b.number = allocateBlock();
    b.data.assign(static_cast<std::size_t>(blockSize), 0);
    b.count = 1;
    setBlockHeader(b, 0, 0, recordSize);
    std::memcpy(b.data.data() + kBlockHeader, rec.data(), rs);
    writeBlock(b);  // not yet reachable: the header still names no first block
    chain.push_back(std::move(b));
    recomputeStarts();
    writeHeader();
    return 0;
  }
  std::size_t bi = pos >= total() ? chain.size() - 1 : blockOf(pos);
  std::size_t slot = static_cast<std::size_t>(pos - starts[bi]);
  if (chain[bi].count >= recsPerBlock && slot == 0 && bi > 0 && chain[bi - 1].count < recsPerBlock) {
    --bi;  // the end of the previous block
    slot = static_cast<std::size_t>(chain[bi].count);
  }
  Block& b = chain[bi];
  if (b.count < recsPerBlock && slot == static_cast<std::size_t>(b.count)) {
    // At the end of a block: the record goes beyond the count, then the count takes it in.
    std::memcpy(b.data.data() + kBlockHeader + slot * rs, rec.data(), rs);
    ++b.count;
    setCount(b, recordSize);
    writeBlockRange(b, kBlockHeader + slot * rs, rs);
    writeBlockRange(b, 4, 2);
    recomputeStarts(bi);
    writeHeader();
    return starts[bi] + static_cast<std::int64_t>(slot);
  }
  std::vector<std::uint8_t> records = recordsOf(b, recordSize);
  records.insert(records.begin() + static_cast<std::ptrdiff_t>(slot * rs), rec.begin(), rec.end());
  if (b.count < recsPerBlock) {
    replaceBlocks(bi, {blockWith(b, records, recordSize, blockSize)});
    writeHeader();
    return starts[bi] + static_cast<std::int64_t>(slot);
  }
  if (slot == static_cast<std::size_t>(b.count) && bi + 1 == chain.size()) {
    // The end of the last, full block: a new last block with this record.
    Block nb;
    nb.number = allocateBlock();
    nb.data.assign(static_cast<std::size_t>(blockSize), 0);
    nb.count = 1;
    setBlockHeader(nb, 0, b.number, recordSize);
    std::memcpy(nb.data.data() + kBlockHeader, rec.data(), rs);
    writeBlock(nb);  // not yet linked
    putU16(b.data.data(), nb.number);
    writeBlockRange(b, 0, 2);  // links it
    chain.push_back(std::move(nb));
    recomputeStarts(bi);
    writeHeader();
    return starts[bi + 1];
  }
  // Split the full block in two new blocks.
  const std::size_t half = (records.size() / rs / 2) * rs;
  std::vector<std::uint8_t> lower(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<std::uint8_t> upper(records.begin() + static_cast<std::ptrdiff_t>(half), records.end());
  replaceBlocks(bi, {blockWith(b, lower, recordSize, blockSize), blockWith(b, upper, recordSize, blockSize)});
  writeHeader();
  return starts[bi] + static_cast<std::int64_t>(slot);
}

void ParadoxTable::State::removeRecord(std::int64_t index) {
  const std::size_t rs = static_cast<std::size_t>(recordSize);
  std::size_t bi = blockOf(index);
  Block& b = chain[bi];
  const std::size_t slot = static_cast<std::size_t>(index - starts[bi]);
  if (slot + 1 == static_cast<std::size_t>(b.count) && (b.count > 1 || chain.size() == 1)) {
    // The last record of a block: lowering the count drops it.
    --b.count;
    setCount(b, recordSize);
    writeBlockRange(b, 4, 2);
    std::memset(b.data.data() + kBlockHeader + slot * rs, 0, rs);
    recomputeStarts(bi);
  } else if (b.count == 1) {
    replaceBlocks(bi, {});  // unlink the block that would be empty
  } else {
    std::vector<std::uint8_t> records = recordsOf(b, recordSize);
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(slot * rs), records.begin() + static_cast<std::ptrdiff_t>((slot + 1) * rs));
    replaceBlocks(bi, {blockWith(b, records, recordSize, blockSize)});
  }
  writeHeader();
}

void ParadoxTable::State::replaceRecord(std::int64_t index, const std::vector<std::uint8_t>& rec) {
  std::size_t bi = blockOf(index);
  Block& b = chain[bi];
  const std::size_t off = kBlockHeader + static_cast<std::size_t>(index - starts[bi]) * static_cast<std::size_t>(recordSize);
  if (withinOnePage(b, off, rec.size())) {
    std::memcpy(b.data.data() + off, rec.data(), rec.size());
    writeBlockRange(b, off, rec.size());  // one page: all or nothing
  } else {
    std::vector<std::uint8_t> records = recordsOf(b, recordSize);
    std::memcpy(records.data() + (off - kBlockHeader), rec.data(), rec.size());
    replaceBlocks(bi, {blockWith(b, records, recordSize, blockSize)});
  }
  writeHeader();
}

// ---- primary index --------------------------------------------------------------

namespace {

struct IndexEntry {
  std::vector<std::uint8_t> key;
  std::uint16_t block;
  std::int64_t records;
};

// The common header of a .PX file for the key fields of a table.
std::vector<std::uint8_t> indexHeader(const ParadoxTable::State& s, int recordSize, std::uint32_t entries,
                                      std::uint16_t blocks, std::uint16_t root, int levels, std::uint8_t fileType,
                                      const std::string& tname) {
  std::vector<std::uint8_t> h(0x800, 0);
  std::uint8_t* p = h.data();
  putU16(p + 0x00, static_cast<std::uint32_t>(recordSize));
  putU16(p + 0x02, 0x800);
  p[0x04] = fileType;
  p[0x05] = static_cast<std::uint8_t>(s.blockSize / 1024);
  putU32(p + 0x06, entries);
  putU16(p + 0x0A, blocks);
  putU16(p + 0x0C, blocks);
  putU16(p + 0x0E, blocks ? 1 : 0);
  putU16(p + 0x10, blocks);
  putU16(p + 0x12, 17);
  putU16(p + 0x1E, root);
  p[0x20] = static_cast<std::uint8_t>(levels);
  putU16(p + 0x21, static_cast<std::uint32_t>(s.keyFields));
  p[0x29] = s.header[0x29];
  p[0x2C] = 102;
  p[0x39] = static_cast<std::uint8_t>(s.versionId);
  putU16(p + 0x3A, blocks);
  std::size_t pos = 0x58;
  for (int i = 0; i < s.keyFields; ++i) {
    const std::size_t d = static_cast<std::size_t>(s.versionId >= 5 ? 0x78 : 0x58) + static_cast<std::size_t>(i) * 2;
    p[pos++] = s.header[d];
    p[pos++] = s.header[d + 1];
  }
  pos += 4;  // table name pointer
  std::size_t tlen = std::min(tname.size(), tableNameLength(s.versionId) - 1);
  std::memcpy(p + pos, tname.data(), tlen);
  pos += tableNameLength(s.versionId);
  putU16(p + 0x51, static_cast<std::uint32_t>(pos));
  return h;
}

}  // namespace

// The primary index of this file's records (type 1 for a .PX, 4 or 7 for
// the .Ynn/.YGn of a secondary index); nameSlot goes into its header.
std::vector<std::uint8_t> ParadoxTable::State::indexBytes(std::uint8_t fileType, const std::string& nameSlot) {
  const int rs = keyBytes + 6;
  const int perBlock = (blockSize - static_cast<int>(kBlockHeader)) / rs;
  std::vector<std::vector<IndexEntry>> levels;  // levels[0]: entries for the data blocks
  std::vector<IndexEntry> level;
  for (const Block& b : chain) {
    if (b.count == 0) continue;
    const std::uint8_t* first = b.data.data() + kBlockHeader;
    level.push_back(IndexEntry{std::vector<std::uint8_t>(first, first + keyBytes), b.number, b.count});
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
  std::vector<std::uint8_t> out = indexHeader(*this, rs, entries, static_cast<std::uint16_t>(blocks), blocks ? 1 : 0,
                                              levels[0].empty() ? 0 : static_cast<int>(levels.size()), fileType, nameSlot);
  out.resize(0x800 + static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blockSize), 0);
  for (std::size_t l = levels.size(); l-- > 0;) {
    const auto& lv = levels[l];
    for (std::size_t i = 0; i < lv.size(); i += static_cast<std::size_t>(perBlock)) {
      const std::uint32_t number = firstBlockOfLevel[l] + static_cast<std::uint32_t>(i / static_cast<std::size_t>(perBlock));
      std::uint8_t* blk = out.data() + 0x800 + static_cast<std::size_t>(number - 1) * static_cast<std::size_t>(blockSize);
      const std::size_t n = std::min(lv.size() - i, static_cast<std::size_t>(perBlock));
      putU16(blk, number < blocks ? number + 1 : 0);
      putU16(blk + 2, number - 1);
      putU16(blk + 4, static_cast<std::uint32_t>(static_cast<std::uint16_t>((static_cast<int>(n) - 1) * rs)));
      for (std::size_t j = 0; j < n; ++j) {
        std::uint8_t* r = blk + kBlockHeader + j * static_cast<std::size_t>(rs);
        const IndexEntry& e = lv[i + j];
        std::memcpy(r, e.key.data(), e.key.size());
        putInt(r + keyBytes, 2, e.block);
        putInt(r + keyBytes + 2, 2, std::min<std::int64_t>(e.records, 32767));
        putInt(r + keyBytes + 4, 2, 0);
      }
    }
  }
  return out;
}

namespace {

// Writes an index file whole and syncs it; a failure removes the partial file.
void writeFileSynced(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ioError(table, "cannot create index", file);
  try {
    pwriteAll(fd, data.data(), data.size(), 0, table, file);
    if (::fsync(fd) != 0) ioError(table, "cannot sync index", file);
  } catch (...) {
    ::close(fd);
    ::unlink(file.c_str());
    throw;
  }
  ::close(fd);
}

}  // namespace

void ParadoxTable::State::writeIndex() {
  if (keyFields == 0) return;
  std::vector<std::uint8_t> out = indexBytes(1, file());
  const fs::path px = companionFile(path, ".PX");
  const fs::path tmp = px.parent_path() / (px.filename().string() + ".new~");
  writeFileSynced(tmp, out, name);
  if (::rename(tmp.c_str(), px.c_str()) != 0) {
    ::unlink(tmp.c_str());
    ioError(name, "cannot replace index", px);
  }
  indexDirty = false;
  if (header[0x4F] != 0 && writable) writeHeader();  // the index is up to date again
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

// The extensions (upper case, without the dot) of a table's secondary index files present in its directory.
std::vector<std::pair<std::string, fs::path>> secondaryFilesOf(const fs::path& table) {
  std::vector<std::pair<std::string, fs::path>> out;
  const fs::path dir = table.parent_path().empty() ? fs::path(".") : table.parent_path();
  const std::string stem = upperAscii(table.stem().string());
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string fn = it->path().filename().string();
    const std::string up = upperAscii(fn);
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


}  // namespace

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
    x.passwords = passwords;
    x.fd = ::open(xPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (x.fd < 0) ioError(name, "cannot open index", xPath);
    x.load();  // checks the header and every block as for a table
    if ((x.fileType == 6 || x.fileType == 8) != composite)
      damaged(name, xFile, "file type " + std::to_string(x.fileType) + " does not fit the file name", -1, 0x04);
    // The .Ynn, when there is one, must be an index of a secondary index.
    std::error_code ec;
    if (fs::exists(sf.yPath, ec)) {
      std::uint8_t yh[0x58] = {};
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
      const int want = composite ? 7 : 4;
      if (yh[0x04] != want) damaged(name, yFile, "not the index of a secondary index (file type " + std::to_string(yh[0x04]) + ")", -1, 0x04);
    }
    SecondaryIndex& info = sf.info;
    info.fileName = xFile;
    info.maintained = x.fileType == 5 || x.fileType == 8;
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
        if (equalNoCase(x.layout[j].def.name, layout[t].def.name) && x.layout[j].code == layout[t].code &&
            x.layout[j].width == layout[t].width && x.header[(x.versionId >= 5 ? 0x78 : 0x58) + 2 * j + 1] ==
                                                       header[(versionId >= 5 ? 0x78 : 0x58) + 2 * t + 1]) {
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
      const std::size_t slot = static_cast<std::size_t>(x.versionId >= 5 ? 0x78 : 0x58) + 6 * n + 4;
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
    else if (!x.sortOrderName.empty() && upperAscii(x.sortOrderName) != "ASCII" &&
             std::any_of(x.layout.begin(), x.layout.end() - 1, [](const Field& fl) { return fl.code == kAlpha; }))
      info.whyNot = "it orders text by the sort order " + x.sortOrderName + ", not by bytes";
    else if (!info.maintained)
      info.whyNot = "it is not maintained";
    info.rebuildable = info.whyNot.empty();
    if (writable && info.maintained && !info.rebuildable)
      throw EngineError("maintained secondary index " + xFile + " cannot be kept up to date (" + info.whyNot +
                            "); the table can only be opened read-only",
                        name);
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
  for (const Block& b : chain) {
    for (int i = 0; i < b.count; ++i, ++k) {
      const std::uint8_t* rec = b.data.data() + kBlockHeader + static_cast<std::size_t>(i) * static_cast<std::size_t>(recordSize);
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
  std::vector<std::uint8_t> out(f.header);
  out.resize(static_cast<std::size_t>(f.headerSize) + blocks * bs, 0);
  for (std::size_t bi = 0; bi < blocks; ++bi) {
    std::uint8_t* blk = out.data() + static_cast<std::size_t>(f.headerSize) + bi * bs;
    const std::size_t first = bi * static_cast<std::size_t>(per);
    const std::size_t n = std::min(count - first, static_cast<std::size_t>(per));
    putU16(blk, bi + 1 < blocks ? static_cast<std::uint32_t>(bi + 2) : 0);
    putU16(blk + 2, static_cast<std::uint32_t>(bi));
    putU16(blk + 4, static_cast<std::uint16_t>((static_cast<int>(n) - 1) * rs));
    for (std::size_t j = 0; j < n; ++j) std::memcpy(blk + kBlockHeader + j * urs, recs.data() + order[first + j] * urs, urs);
  }
  std::uint8_t* h = out.data();
  putU32(h + 0x06, static_cast<std::uint32_t>(count));
  putU16(h + 0x0A, static_cast<std::uint32_t>(blocks));
  putU16(h + 0x0C, static_cast<std::uint32_t>(blocks));
  putU16(h + 0x0E, blocks ? 1 : 0);
  putU16(h + 0x10, static_cast<std::uint32_t>(blocks));
  putU16(h + 0x3A, static_cast<std::uint32_t>(blocks));
  putU16(h + 0x4D, 0);
  h[0x4F] = 0;
  h[0x2D] = header[0x2D];  // the table's change counts: the index is as current as the table
  h[0x2E] = header[0x2E];
  if (f.versionId >= 5) putU32(h + 0x60, static_cast<std::uint32_t>(std::time(nullptr)));
  const fs::path tmpX = f.xPath.parent_path() / (f.xPath.filename().string() + ".new~");
  const fs::path tmpY = f.yPath.parent_path() / (f.yPath.filename().string() + ".new~");
  writeFileSynced(tmpX, out, name);
  try {
    State x;
    x.path = tmpX;
    x.name = name;
    x.allowSecondary = true;
    x.fd = ::open(tmpX.c_str(), O_RDONLY | O_CLOEXEC);
    if (x.fd < 0) ioError(name, "cannot open index", tmpX);
    x.load();
    std::vector<std::uint8_t> y = x.indexBytes(static_cast<std::uint8_t>(f.fileType >= 6 ? 7 : 4), f.xPath.filename().string());
    y[0x2D] = header[0x2D];
    y[0x2E] = header[0x2E];
    writeFileSynced(tmpY, y, name);
    if (::rename(tmpX.c_str(), f.xPath.c_str()) != 0) ioError(name, "cannot replace index", f.xPath);
    if (::rename(tmpY.c_str(), f.yPath.c_str()) != 0) ioError(name, "cannot replace index", f.yPath);
  } catch (...) {
    ::unlink(tmpX.c_str());
    ::unlink(tmpY.c_str());
    throw;
  }
}

void ParadoxTable::State::writeIndexes() {
  if (indexDirty) writeIndex();
  if (secondaryDirty) {
    for (const SecondaryFile& f : secondary)
      if (f.info.rebuildable) rebuildSecondary(f);
    fsyncDir(path.parent_path());
    secondaryDirty = false;
  }
  if (header[0x4F] != 0 && writable) writeHeader();
}

// ---- create ------------------------------------------------------------------------

namespace {

struct NewTable {
  std::vector<std::uint8_t> header;
  bool hasMemo = false;
};

NewTable buildTable(const fs::path& path, const std::vector<FieldDef>& fields, const CreateOptions& o) {
  const std::string table = path.filename().string();
  if (fields.empty() || fields.size() > 255) throw EngineError("a table needs 1 to 255 fields", table);
  if (o.keyFieldCount < 0 || o.keyFieldCount > static_cast<int>(fields.size()))
    throw EngineError("key field count " + std::to_string(o.keyFieldCount) + " out of range", table);
  if (o.formatLevel != 5 && o.formatLevel != 7) throw EngineError("format level must be 5 or 7", table);
  const int kb = o.blockSizeKb;
  if (!(kb == 1 || kb == 2 || kb == 4 || kb == 8 || ((kb == 16 || kb == 32) && o.formatLevel == 7)))
    throw EngineError("block size of " + std::to_string(kb) + " KiB not possible at level " + std::to_string(o.formatLevel), table);
  const CodePage& cp = CodePage::get(o.codePage);
  const int versionId = o.formatLevel == 7 ? 12 : 11;
  const std::size_t n = fields.size();
  std::vector<std::pair<std::uint8_t, std::uint8_t>> desc;
  std::vector<std::string> names;
  int recordSize = 0;
  bool hasMemo = false;
  for (std::size_t i = 0; i < n; ++i) {
    const FieldDef& f = fields[i];
    std::uint8_t code = codeOf(f.type);
    int sizeByte = 0;
    switch (code) {
      case kAlpha:
      case kBytes:
        if (f.size < 1 || f.size > 255) throw EngineError("field " + f.name + ": size " + std::to_string(f.size) + " not in 1..255", table);
        sizeByte = f.size;
        break;
      case kBcd:
        if (f.size < 0 || f.size > 32) throw EngineError("field " + f.name + ": BCD digits " + std::to_string(f.size) + " not in 0..32", table);
        sizeByte = f.size;
        break;
      case kShort: sizeByte = 2; break;
      case kLogical: sizeByte = 1; break;
      case kNumber:
      case kCurrency:
      case kTimestamp: sizeByte = 8; break;
      case kMemo:
      case kFmtMemo:
      case kBlob:
      case kOle:
      case kGraphic:
        if (f.size < 1 || f.size > 240) throw EngineError("field " + f.name + ": memo size " + std::to_string(f.size) + " not in 1..240", table);
        sizeByte = f.size + 10;
        hasMemo = true;
        if (static_cast<int>(i) < o.keyFieldCount) throw EngineError("memo field " + f.name + " cannot be a key field", table);
        break;
      default: sizeByte = 4; break;
    }
    recordSize += widthOf(code, sizeByte);
    desc.emplace_back(code, static_cast<std::uint8_t>(sizeByte));
    std::string nm;
    if (f.name.empty() || !cp.fromUtf8(f.name, nm) || nm.size() > 25 || nm.find('\0') != std::string::npos)
      throw EngineError("invalid field name \"" + f.name + "\"", table);
    for (const auto& other : names) {
      if (equalNoCase(other, nm)) throw EngineError("duplicate field name \"" + f.name + "\"", table);
    }
    names.push_back(nm);
  }
  const int blockSize = kb * 1024;
  if (recordSize > blockSize - static_cast<int>(kBlockHeader))
    throw EngineError("record of " + std::to_string(recordSize) + " bytes does not fit a block", table);
  std::size_t namesLen = 0;
  for (const auto& nm : names) namesLen += nm.size() + 1;
  static const char kSortOrder[] = "ascii";
  const std::size_t used = 0x78 + n * 2 + 4 + n * 4 + tableNameLength(versionId) + namesLen + n * 2 + sizeof kSortOrder;
  const std::size_t headerSize = (used + 0x7FF) / 0x800 * 0x800;
  if (headerSize > 0xF800) throw EngineError("table header too large", table);
  std::vector<std::uint8_t> h(headerSize, 0);
  std::uint8_t* p = h.data();
  putU16(p + 0x00, static_cast<std::uint32_t>(recordSize));
  putU16(p + 0x02, static_cast<std::uint32_t>(headerSize));
  p[0x04] = o.keyFieldCount > 0 ? 0 : 2;
  p[0x05] = static_cast<std::uint8_t>(kb);
  putU16(p + 0x12, o.keyFieldCount > 0 ? 12 : 0);
  putU16(p + 0x21, static_cast<std::uint32_t>(n));
  putU16(p + 0x23, static_cast<std::uint32_t>(o.keyFieldCount));
  putU32(p + 0x25, 0xFF00FF00u);
  p[0x2D] = 2;
  p[0x2E] = 1;
  putU32(p + 0x30, 0x78 + static_cast<std::uint32_t>(n) * 2);
  putU32(p + 0x34, 0x78);
  p[0x39] = static_cast<std::uint8_t>(versionId);
  p[0x3E] = 0x1F;
  p[0x3F] = 0x0F;
  putU16(p + 0x51, static_cast<std::uint32_t>(used));
  p[0x56] = 0x20;
  putU16(p + 0x58, versionId == 12 ? 0x010C : 0x010B);
  putU16(p + 0x5A, versionId == 12 ? 0x010C : 0x010B);
  putU32(p + 0x5C, passwordChecksum(o.password));
  putU32(p + 0x60, static_cast<std::uint32_t>(std::time(nullptr)));
  putU16(p + 0x64, static_cast<std::uint32_t>(n + 1));
  putU16(p + 0x66, static_cast<std::uint32_t>(0x20 + n * 6 + 4 + tableNameLength(versionId) + namesLen));
  putU16(p + 0x6A, static_cast<std::uint32_t>(o.codePage));
  p[0x6C] = 1;
  p[0x6D] = 1;
  std::size_t pos = 0x78;
  for (auto [code, size] : desc) {
    p[pos++] = code;
    p[pos++] = size;
  }
  pos += 4 + n * 4;
  std::string tname = table;
  std::memcpy(p + pos, tname.data(), std::min(tname.size(), tableNameLength(versionId) - 1));
  pos += tableNameLength(versionId);
  for (const auto& nm : names) {
    std::memcpy(p + pos, nm.data(), nm.size());
    pos += nm.size() + 1;
  }
  for (std::size_t i = 0; i < n; ++i, pos += 2) putU16(p + pos, static_cast<std::uint32_t>(i + 1));
  std::memcpy(p + pos, kSortOrder, sizeof kSortOrder);
  return NewTable{std::move(h), hasMemo};
}

// Writes a file whole. An existing file is overwritten and then cut to size
// rather than emptied first, so that a program holding a table of that name
// open (with its header page mapped) never finds the file shorter than a header.
void writeNewFile(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ioError(table, "cannot create", file);
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {  // not in the middle of another program's write
  }
  try {
    pwriteAll(fd, data.data(), data.size(), 0, table, file);
    if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) ioError(table, "cannot write", file);
    if (::fsync(fd) != 0) ioError(table, "cannot sync", file);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace

// ---- public interface -------------------------------------------------------------

namespace testing {
void setRewriteStepHook(std::function<void(std::string_view step)> hook) { stepHook() = std::move(hook); }
}  // namespace testing

namespace {
void recoverInterruptedRewrite(const fs::path& path);
class DirLock;
}

ParadoxTable::ParadoxTable(std::unique_ptr<State> state) : s_(std::move(state)) {}

ParadoxTable::~ParadoxTable() {
  if (s_ && s_->writable && (s_->indexDirty || s_->secondaryDirty)) {
    try {
      s_->beginWrite();
      try {
        if (s_->indexDirty || s_->secondaryDirty) s_->writeIndexes();
      } catch (...) {
        s_->endWrite();
        throw;
      }
      s_->endWrite();
    } catch (const std::exception&) {
      // The table stays readable; the index is rewritten on the next open for writing.
    }
  }
}

std::unique_ptr<ParadoxTable> ParadoxTable::open(const fs::path& path, OpenMode mode,
                                                 const std::vector<std::string>& passwords) {
  auto s = std::make_unique<State>();
  s->path = path;
  s->name = path.filename().string();
  s->writable = mode == OpenMode::ReadWrite;
  s->passwords = passwords;
  recoverInterruptedRewrite(path);
  for (int attempt = 0;; ++attempt) {
    s->fd = ::open(path.c_str(), (s->writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (s->fd < 0) {
      int err = errno;
      throw EngineError(std::string(err == ENOENT ? "table does not exist" : "cannot open table") + ": " + std::strerror(err), s->name);
    }
    while (::flock(s->fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    // A rewrite may have renamed a new file over the one we opened.
    struct stat a {}, b {};
    if (attempt < 10 && ::fstat(s->fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && (a.st_ino != b.st_ino || a.st_dev != b.st_dev)) {
      ::close(s->fd);
      s->fd = -1;
      continue;
    }
    break;
  }
  try {
    s->load();
  } catch (...) {
    ::flock(s->fd, LOCK_UN);
    throw;
  }
  ::flock(s->fd, LOCK_UN);
  return std::unique_ptr<ParadoxTable>(new ParadoxTable(std::move(s)));
}

void ParadoxTable::create(const fs::path& path, const std::vector<FieldDef>& fields, const CreateOptions& options) {
  NewTable t = buildTable(path, fields, options);
  const std::string table = path.filename().string();
  // The secondary indexes of a table this one replaces go with it.
  for (const auto& [ext, file] : secondaryFilesOf(path)) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(companionFile(path, ".Y" + ext.substr(1)), ec);
  }
  writeNewFile(path, t.header, table);
  std::error_code ec;
  const fs::path mb = companionFile(path, ".MB");
  if (t.hasMemo) {
    MemoFile m(table, mb, passwordChecksum(options.password));
    m.create();
    m.sync();
  } else if (fs::exists(mb, ec)) {
    fs::remove(mb, ec);
  }
  const fs::path px = companionFile(path, ".PX");
  if (options.keyFieldCount > 0) {
    auto opened = open(path, OpenMode::ReadWrite, {options.password});
    opened->s_->writeIndex();
  } else if (fs::exists(px, ec)) {
    fs::remove(px, ec);
  }
  fsyncDir(path.parent_path());
}

const std::string& ParadoxTable::tableName() const { return s_->name; }
const fs::path& ParadoxTable::path() const { return s_->path; }
const std::vector<FieldDef>& ParadoxTable::fields() const { return s_->defs; }
int ParadoxTable::keyFieldCount() const { return s_->keyFields; }
int ParadoxTable::codePage() const { return s_->codePage->number(); }
bool ParadoxTable::isReadOnly() const { return !s_->writable; }
bool ParadoxTable::isEncrypted() const { return s_->key != 0; }
const std::vector<SecondaryIndex>& ParadoxTable::secondaryIndexes() const { return s_->secondaryInfo; }
std::int64_t ParadoxTable::recordCount() const { return s_->total(); }
std::int32_t ParadoxTable::nextAutoIncrement() const {
  return s_->autoInc == std::numeric_limits<std::int32_t>::max() ? s_->autoInc : s_->autoInc + 1;
}

std::vector<Value> ParadoxTable::readRecord(std::int64_t index) const {
  const std::uint8_t* rec = s_->recordPtr(index);
  std::vector<Value> out;
  out.reserve(s_->layout.size());
  for (const Field& f : s_->layout) out.push_back(s_->decode(f, rec, index));
  return out;
}

Value ParadoxTable::readField(std::int64_t index, int field) const {
  if (field < 0 || field >= static_cast<int>(s_->layout.size()))
    throw EngineError("field " + std::to_string(field) + " out of range", s_->name);
  return s_->decode(s_->layout[static_cast<std::size_t>(field)], s_->recordPtr(index), index);
}

namespace {

// Runs a write under the table's lock; after a failure the table is re-read
// from the file so that memory and file agree again.
template <typename F>
auto guardedWrite(ParadoxTable::State& s, F&& body) {
  s.beginWrite();
  const std::uint64_t writesBefore = s.writeCount;
  try {
    auto result = body();
    s.endWrite();
    return result;
  } catch (...) {
    try {
      if (s.writeCount != writesBefore) s.load();
    } catch (...) {
    }
    s.endWrite();
    throw;
  }
}

void bumpAutoInc(ParadoxTable::State& s, const std::vector<std::uint8_t>& rec) {
  for (const Field& f : s.layout) {
    if (f.code != kAutoInc) continue;
    const std::uint8_t* p = rec.data() + f.offset;
    if (!allZero(p, 4)) s.autoInc = std::max<std::int32_t>(s.autoInc, static_cast<std::int32_t>(getInt(p, 4)));
  }
}

std::string keyText(const ParadoxTable::State& s, const std::vector<std::uint8_t>& rec) {
  std::string out;
  for (int i = 0; i < s.keyFields; ++i) {
    const Field& f = s.layout[static_cast<std::size_t>(i)];
    if (i) out += ", ";
    Value v = s.decode(f, rec.data(), -1);
    if (isNull(v))
      out += "blank";
    else if (auto str = std::get_if<std::string>(&v))
      out += "\"" + *str + "\"";
    else if (auto n = std::get_if<std::int64_t>(&v))
      out += std::to_string(*n);
    else if (auto d = std::get_if<double>(&v))
      out += formatDouble(*d);
    else if (auto dt = std::get_if<Date>(&v))
      out += std::to_string(dt->day) + "." + std::to_string(dt->month) + "." + std::to_string(dt->year);
    else
      out += "?";
  }
  return out;
}

}  // namespace

std::int64_t ParadoxTable::insert(const std::vector<Value>& row) {
  State& s = *s_;
  return guardedWrite(s, [&] {
    std::vector<std::pair<int, Bytes>> pending;
    std::vector<std::uint8_t> rec = s.encode(row, pending, nullptr);
    std::int64_t pos = s.total();
    if (s.keyFields > 0) {
      pos = s.lowerBound(rec.data());
      if (pos < s.total() && std::memcmp(s.recordPtr(pos), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0)
        throw EngineError("key violation: a record with the key (" + keyText(s, rec) + ") already exists", s.name);
    }
    s.storeMemos(rec.data(), pending);
    bumpAutoInc(s, rec);
    if (s.keyFields > 0) s.indexDirty = true;
    s.markSecondaryDirty();
    return s.insertRecord(rec, pos);
  });
}

std::int64_t ParadoxTable::update(std::int64_t index, const std::vector<Value>& row) {
  State& s = *s_;
  return guardedWrite(s, [&] {
    const std::uint8_t* oldPtr = s.recordPtr(index);
    std::vector<std::uint8_t> old(oldPtr, oldPtr + s.recordSize);
    std::vector<std::pair<int, Bytes>> pending;
    std::vector<std::uint8_t> rec = s.encode(row, pending, old.data());
    const bool sameKey = s.keyFields == 0 || std::memcmp(old.data(), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0;
    s.markSecondaryDirty();
    if (!sameKey) {
      std::int64_t pos = s.lowerBound(rec.data());
      if (pos < s.total() && std::memcmp(s.recordPtr(pos), rec.data(), static_cast<std::size_t>(s.keyBytes)) == 0)
        throw EngineError("key violation: a record with the key (" + keyText(s, rec) + ") already exists", s.name);
      s.storeMemos(rec.data(), pending);
      bumpAutoInc(s, rec);
      s.indexDirty = true;
      std::int64_t at = s.insertRecord(rec, pos);  // first the new record, then the old one goes
      std::int64_t oldIndex = at <= index ? index + 1 : index;
      s.removeRecord(oldIndex);
      s.releaseMemos(old.data(), rec.data());
      s.indexDirty = true;
      return at > oldIndex ? at - 1 : at;
    }
    s.storeMemos(rec.data(), pending);
    bumpAutoInc(s, rec);
    s.replaceRecord(index, rec);
    s.releaseMemos(old.data(), rec.data());
    return index;
  });
}

void ParadoxTable::remove(std::int64_t index) {
  State& s = *s_;
  guardedWrite(s, [&] {
    const std::uint8_t* oldPtr = s.recordPtr(index);
    std::vector<std::uint8_t> old(oldPtr, oldPtr + s.recordSize);
    if (s.keyFields > 0) s.indexDirty = true;
    s.markSecondaryDirty();
    s.removeRecord(index);
    s.releaseMemos(old.data(), nullptr);
    return 0;
  });
}

void ParadoxTable::sync() {
  State& s = *s_;
  if (!s.writable) return;
  if (s.indexDirty || s.secondaryDirty) guardedWrite(s, [&] {
      s.writeIndexes();
      return 0;
    });
  if (::fsync(s.fd) != 0) ioError(s.name, "cannot sync", s.path);
  if (s.memo) s.memo->sync();
  fsyncDir(s.path.parent_path());
}

void ParadoxTable::refresh() {
  State& s = *s_;
  // Under our own write lock the table was re-read when the lock was taken
  // and nobody else can have written since; taking and dropping a shared
  // lock on the same descriptor here would release that write lock.
  if (s.lockDepth > 0) return;
  while (::flock(s.fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  try {
    if (s.changedOnDisk()) {
      if (s.replacedOnDisk())
        s.reopen(LOCK_SH);
      else
        s.load();
    }
  } catch (...) {
    ::flock(s.fd, LOCK_UN);
    throw;
  }
  ::flock(s.fd, LOCK_UN);
}

ParadoxTable::WriteLock::WriteLock(ParadoxTable& table) : table_(table) { table_.s_->beginWrite(); }
ParadoxTable::WriteLock::~WriteLock() { table_.s_->endWrite(); }

// ---- rewrite: empty and restructure -------------------------------------------

namespace {

// The files of a table and their names during a rewrite.
struct RewriteFiles {
  fs::path db, mb, px;                 // final names
  fs::path newDb, newMb, newPx;        // the new table
  fs::path oldDb, oldMb, oldPx;        // hard links of the old files
  fs::path journal;
};

RewriteFiles rewriteFiles(const fs::path& path) {
  RewriteFiles f;
  const fs::path dir = path.parent_path();
  const std::string stem = path.stem().string();
  f.db = path;
  f.mb = companionFile(path, ".MB");
  f.px = companionFile(path, ".PX");
  f.newDb = dir / (stem + "~new" + path.extension().string());
  f.newMb = derivedCompanion(f.newDb, ".MB");
  f.newPx = derivedCompanion(f.newDb, ".PX");
  f.oldDb = dir / (stem + "~old" + path.extension().string());
  f.oldMb = dir / (stem + "~old" + f.mb.extension().string());
  f.oldPx = dir / (stem + "~old" + f.px.extension().string());
  f.journal = dir / (stem + "~rewrite");
  return f;
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Rewrites of the tables of a directory, and the recovery from an
// interrupted one, hold an exclusive lock of the directory.
class DirLock {
 public:
  explicit DirLock(const fs::path& table) {
    const fs::path dir = table.parent_path();
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~DirLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;

 private:
  int fd_ = -1;
};

bool rewriteLeftovers(const RewriteFiles& f) {
  std::error_code ec;
  for (const fs::path* p : {&f.journal, &f.newDb, &f.newMb, &f.newPx, &f.oldDb, &f.oldMb, &f.oldPx})
    if (fs::exists(*p, ec)) return true;
  return false;
}

// Call with the directory lock held.
void recoverLocked(const fs::path& path) {
  RewriteFiles f = rewriteFiles(path);
  std::error_code ec;
  if (!fs::exists(f.journal, ec)) {
    // Nothing was renamed yet, or everything was and only the cleanup is left.
    for (const fs::path* p : {&f.newDb, &f.newMb, &f.newPx, &f.oldDb, &f.oldMb, &f.oldPx}) removeQuietly(*p);
    return;
  }
  // The journal lists which of the old files existed; put them back.
  std::ifstream in(f.journal);
  std::string line;
  bool hadMb = false, hadPx = false, complete = false;
  while (std::getline(in, line)) {
    if (line == "mb") hadMb = true;
    if (line == "px") hadPx = true;
    if (line == "end") complete = true;
  }
  in.close();
  if (complete && fs::exists(f.oldDb, ec)) {
    if (::rename(f.oldDb.c_str(), f.db.c_str()) != 0)
      throw EngineError("cannot restore the table after an interrupted rewrite", path.filename().string());
    if (hadMb && fs::exists(f.oldMb, ec)) ::rename(f.oldMb.c_str(), f.mb.c_str());
    if (!hadMb) removeQuietly(f.mb);
    if (hadPx && fs::exists(f.oldPx, ec)) ::rename(f.oldPx.c_str(), f.px.c_str());
    if (!hadPx) removeQuietly(f.px);
  }
  removeQuietly(f.newDb);
  removeQuietly(f.newMb);
  removeQuietly(f.newPx);
  removeQuietly(f.oldDb);
  removeQuietly(f.oldMb);
  removeQuietly(f.oldPx);
  fsyncDir(path.parent_path());
  removeQuietly(f.journal);
  fsyncDir(path.parent_path());
}

void recoverInterruptedRewrite(const fs::path& path) {
  if (!rewriteLeftovers(rewriteFiles(path))) return;
  DirLock lock(path);
  recoverLocked(path);
}

// Puts the new table in place of the old one. The old table stays whole
// until the journal is removed; after a failure it is put back at once,
// after a crash by the next open.
void swapInNewTable(const RewriteFiles& f, const std::string& table, bool newHasMb, bool newHasPx) {
  std::error_code ec;
  const bool hadMb = fs::exists(f.mb, ec), hadPx = fs::exists(f.px, ec);
  step("backup");
  removeQuietly(f.oldDb);
  removeQuietly(f.oldMb);
  removeQuietly(f.oldPx);
  if (::link(f.db.c_str(), f.oldDb.c_str()) != 0) ioError(table, "cannot keep the old table", f.oldDb);
  if (hadMb && ::link(f.mb.c_str(), f.oldMb.c_str()) != 0) ioError(table, "cannot keep the old table", f.oldMb);
  if (hadPx && ::link(f.px.c_str(), f.oldPx.c_str()) != 0) ioError(table, "cannot keep the old table", f.oldPx);
  {
    std::string j = std::string(hadMb ? "mb\n" : "") + (hadPx ? "px\n" : "") + "end\n";
    writeNewFile(f.journal, std::vector<std::uint8_t>(j.begin(), j.end()), table);
  }
  fsyncDir(f.db.parent_path());
  try {
    step("rename-memo");
    if (newHasMb) {
      if (::rename(f.newMb.c_str(), f.mb.c_str()) != 0) ioError(table, "cannot rename", f.newMb);
    } else {
      removeQuietly(f.mb);
    }
    step("rename-index");
    if (newHasPx) {
      if (::rename(f.newPx.c_str(), f.px.c_str()) != 0) ioError(table, "cannot rename", f.newPx);
    } else {
      removeQuietly(f.px);
    }
    step("rename-data");
    if (::rename(f.newDb.c_str(), f.db.c_str()) != 0) ioError(table, "cannot rename", f.newDb);
    fsyncDir(f.db.parent_path());
    step("cleanup");
  } catch (...) {
    recoverLocked(f.db);
    throw;
  }
  removeQuietly(f.journal);  // the new table is in place
  fsyncDir(f.db.parent_path());
  removeQuietly(f.oldDb);
  removeQuietly(f.oldMb);
  removeQuietly(f.oldPx);
}

Value convertValue(const Value& v, FieldType from, const FieldDef& to, const std::string& table) {
  if (isNull(v)) return v;
  auto fail = [&]() -> EngineError {
    return EngineError("cannot convert a " + typeName(from) + " value to " + typeName(to.type) + " field " + to.name, table);
  };
  auto text = [&]() -> std::string {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) {
      if (from == FieldType::Time || from == FieldType::Timestamp) throw fail();
      return std::to_string(*i);
    }
    if (auto d = std::get_if<double>(&v)) return formatDouble(*d);
    if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto dt = std::get_if<Date>(&v)) return std::to_string(dt->day) + "." + std::to_string(dt->month) + "." + std::to_string(dt->year);
    if (auto by = std::get_if<Bytes>(&v)) return std::string(by->begin(), by->end());
    throw fail();
  };
  switch (to.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
      return text();
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      if (std::holds_alternative<std::int64_t>(v) && from != FieldType::Time && from != FieldType::Timestamp) return v;
      if (auto b = std::get_if<bool>(&v)) return static_cast<std::int64_t>(*b);
      if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::fabs(*d) > 9e18) throw fail();
        return static_cast<std::int64_t>(std::nearbyint(*d));
      }
      if (auto s = std::get_if<std::string>(&v)) {
        auto n = parseNumber(*s);
        if (!n || std::fabs(*n) > 9e18) throw fail();
        return static_cast<std::int64_t>(std::nearbyint(*n));
      }
      throw fail();
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd:
      if (auto i = std::get_if<std::int64_t>(&v)) {
        if (from == FieldType::Time || from == FieldType::Timestamp) throw fail();
        return static_cast<double>(*i);
      }
      if (std::holds_alternative<double>(v)) return v;
      if (auto s = std::get_if<std::string>(&v)) {
        auto n = parseNumber(*s);
        if (!n) throw fail();
        return *n;
      }
      throw fail();
    case FieldType::Logical:
      if (std::holds_alternative<bool>(v)) return v;
      if (auto i = std::get_if<std::int64_t>(&v)) return *i != 0;
      throw fail();
    case FieldType::Date:
      if (std::holds_alternative<Date>(v)) return v;
      if (from == FieldType::Timestamp) {
        std::int64_t ms = std::get<std::int64_t>(v);
        return civilFromDays(ms / kMsPerDay + 1 - kDaysTo1970);
      }
      throw fail();
    case FieldType::Time:
      if (from == FieldType::Time) return v;
      if (from == FieldType::Timestamp) return std::get<std::int64_t>(v) % kMsPerDay;
      throw fail();
    case FieldType::Timestamp:
      if (from == FieldType::Timestamp) return v;
      if (auto dt = std::get_if<Date>(&v))
        return (daysFromCivil(dt->year, static_cast<unsigned>(dt->month), static_cast<unsigned>(dt->day)) + kDaysTo1970 - 1) * kMsPerDay;
      throw fail();
    case FieldType::Bytes:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole:
      if (std::holds_alternative<Bytes>(v)) return v;
      if (auto s = std::get_if<std::string>(&v)) return Bytes(s->begin(), s->end());
      throw fail();
  }
  throw fail();
}

// Writes the new table beside the old one and swaps it in. rows answers the
// records of the new table (converted), or nothing for an empty table.
void rewriteTable(const fs::path& path, const std::vector<FieldDef>& fields, const CreateOptions& options,
                  const std::function<void(ParadoxTable&)>& fill) {
  const std::string table = path.filename().string();
  RewriteFiles f = rewriteFiles(path);
  removeQuietly(f.newDb);
  removeQuietly(f.newMb);
  removeQuietly(f.newPx);
  try {
    step("write");
    ParadoxTable::create(f.newDb, fields, options);
    bool hasMemo = false;
    {
      auto t = ParadoxTable::open(f.newDb, OpenMode::ReadWrite, {options.password});
      fill(*t);
      step("index");
      t->sync();
      hasMemo = std::any_of(fields.begin(), fields.end(), [](const FieldDef& d) { return isMemoKind(codeOf(d.type)); });
    }
    step("sync");
    fsyncDir(path.parent_path());
    swapInNewTable(f, table, hasMemo, options.keyFieldCount > 0);
  } catch (const EngineError& e) {
    removeQuietly(f.newDb);
    removeQuietly(f.newMb);
    removeQuietly(f.newPx);
    if (e.table() == table) throw;
    throw EngineError(e.message(), table);
  } catch (...) {
    removeQuietly(f.newDb);
    removeQuietly(f.newMb);
    removeQuietly(f.newPx);
    throw;
  }
}

CreateOptions optionsOf(const ParadoxTable& t, const ParadoxTable::State& s, const std::vector<std::string>& passwords) {
  CreateOptions o;
  o.keyFieldCount = t.keyFieldCount();
  o.codePage = t.codePage();
  o.formatLevel = s.versionId >= 12 ? 7 : 5;
  o.blockSizeKb = s.blockSize / 1024;
  if (o.formatLevel == 5 && o.blockSizeKb > 8) o.formatLevel = 7;
  if (o.blockSizeKb == 3) o.blockSizeKb = 4;
  if (s.key != 0) {
    for (const auto& p : passwords)
      if (passwordChecksum(p) == s.key) o.password = p;
  }
  return o;
}

}  // namespace

void ParadoxTable::empty(const fs::path& path, const std::vector<std::string>& passwords) {
  auto old = open(path, OpenMode::ReadWrite, passwords);
  DirLock dirLock(path);
  CreateOptions o = optionsOf(*old, *old->s_, passwords);
  std::vector<FieldDef> defs = old->fields();
  for (auto& d : defs)
    if (isMemoKind(codeOf(d.type)) && d.size > 240) d.size = 240;
  const bool rebuild = old->s_->anyRebuildable();
  old->s_->beginWrite();
  try {
    rewriteTable(path, defs, o, [&](ParadoxTable& t) {
      if (rebuild) t.s_->flagIndexesPending();
    });
    old->s_->writeHeader();  // programs holding the old file see a change and find the new one
  } catch (...) {
    old->s_->endWrite();
    throw;
  }
  old->s_->endWrite();
  old->s_->indexDirty = false;
  old->s_->secondaryDirty = false;
  if (rebuild) open(path, OpenMode::ReadWrite, passwords)->sync();  // the (now empty) secondary indexes
}

void ParadoxTable::restructure(const fs::path& path, const std::vector<FieldDef>& newFields,
                               const std::vector<int>& sourceIndex, const std::vector<std::string>& passwords) {
  auto old = open(path, OpenMode::ReadWrite, passwords);
  DirLock dirLock(path);
  const std::string table = old->tableName();
  if (newFields.size() != sourceIndex.size())
    throw EngineError("restructure needs one source index per new field", table);
  const auto& oldFields = old->fields();
  for (int src : sourceIndex)
    if (src < -1 || src >= static_cast<int>(oldFields.size()))
      throw EngineError("restructure source field " + std::to_string(src) + " out of range", table);
  CreateOptions o = optionsOf(*old, *old->s_, passwords);
  if (o.keyFieldCount > static_cast<int>(newFields.size())) o.keyFieldCount = static_cast<int>(newFields.size());
  // Secondary indexes whose fields (and the key) come over unchanged are
  // rebuilt; the others are dropped.
  auto sameField = [](const FieldDef& a, const FieldDef& b) {
    if (!equalNoCase(a.name, b.name) || a.type != b.type) return false;
    const bool sized = a.type == FieldType::Alpha || a.type == FieldType::Bytes || a.type == FieldType::Bcd;
    return !sized || a.size == b.size;
  };
  bool keyKept = o.keyFieldCount == old->keyFieldCount();
  for (int i = 0; keyKept && i < o.keyFieldCount; ++i)
    keyKept = sourceIndex[static_cast<std::size_t>(i)] == i && sameField(newFields[static_cast<std::size_t>(i)], oldFields[static_cast<std::size_t>(i)]);
  std::vector<fs::path> dropped;
  bool rebuild = false;
  for (const auto& sf : old->s_->secondary) {
    bool kept = keyKept && !sf.source.empty();
    for (int t : sf.source) {
      bool found = false;
      for (std::size_t i = 0; i < newFields.size() && !found; ++i)
        found = sourceIndex[i] == t && sameField(newFields[i], oldFields[static_cast<std::size_t>(t)]);
      kept = kept && found;
    }
    if (!kept) {
      dropped.push_back(sf.xPath);
      dropped.push_back(sf.yPath);
    } else if (sf.info.rebuildable) {
      rebuild = true;
    }
  }
  old->s_->beginWrite();
  try {
    rewriteTable(path, newFields, o, [&](ParadoxTable& t) {
      if (rebuild) t.s_->flagIndexesPending();
      const std::int64_t n = old->recordCount();
      std::vector<Value> row(newFields.size());
      ParadoxTable::WriteLock lock(t);
      for (std::int64_t r = 0; r < n; ++r) {
        std::vector<Value> src = old->readRecord(r);
        for (std::size_t i = 0; i < newFields.size(); ++i) {
          int from = sourceIndex[i];
          row[i] = from < 0 ? Value{} : convertValue(src[static_cast<std::size_t>(from)], oldFields[static_cast<std::size_t>(from)].type, newFields[i], table);
        }
        t.insert(row);
      }
    });
    old->s_->writeHeader();  // programs holding the old file see a change and find the new one
  } catch (...) {
    old->s_->endWrite();
    throw;
  }
  old->s_->endWrite();
  old->s_->indexDirty = false;
  old->s_->secondaryDirty = false;
  for (const fs::path& p : dropped) removeQuietly(p);
  if (!dropped.empty()) fsyncDir(path.parent_path());
  if (rebuild) open(path, OpenMode::ReadWrite, passwords)->sync();
}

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
  const bool single = fields.size() == 1 && equalNoCase(indexName, s.defs[static_cast<std::size_t>(fields[0])].name);
  for (const auto& ix : s.secondaryInfo)
    if (!single && equalNoCase(ix.name, indexName)) throw EngineError("index " + indexName + " already exists", table);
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
                       [&](const auto& sf) { return upperAscii(sf.xPath.extension().string()) == "." + candidate; }))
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
  o.formatLevel = s.versionId >= 12 || o.blockSizeKb > 8 ? 7 : 5;
  NewTable nt = buildTable(xPath, defs, o);
  nt.header[0x04] = single ? 5 : 8;
  const int versionId = o.formatLevel == 7 ? 12 : 11;
  const std::size_t slot = 0x78 + 2 * defs.size() + 4 + 4 * defs.size();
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
    s.secondaryDirty = true;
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
