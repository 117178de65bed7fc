// Paradox table files: the .DB data file, the .PX primary index and the .MB
// memo file, as Paradox 3.x to 7.x and the Windows engine write them.
//
// Byte order: the header, block headers and memo references are little
// endian; field values in records are big endian with their sign flipped so
// that the stored bytes of a field compare (memcmp) in the order of values.
//
// .DB file
// --------
// The file header (headerSize bytes, a multiple of 0x800 in files we write;
// of 0x1000 where the blocks are 4 KiB or larger, so that they start on a
// page of the file) is followed by data blocks of blockSize = maxTableSize * 1 KiB. Block n
// (n = 1, 2, ...) starts at headerSize + (n - 1) * blockSize. The Windows
// engine may end the file inside the last block, after its records; we read
// such a block and make it whole (zeros) before our first write.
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
//   0x12   2     not read; we write 12 in keyed data files, 0 in unkeyed
//                ones, 17 in .PX and .Ynn files
//   0x1E   2     .PX only: root block of the index
//   0x20   1     .PX only: number of index levels
//   0x21   2     number of fields
//   0x23   2     number of key fields (the first fields of the record)
//   0x25   4     encryption: password checksum, or FF00FF00 when the
//                checksum is at 0x5C (files of version 4.x and later)
//   0x29   1     sort order
//   0x2C   1     not read; we write 102 in .PX and .Ynn files
//   0x2D   1     change count (we write 2), 0x2E another (1)
//   0x2F   1     change count of files before version 4.x: we add one at
//                every write, as 0x70 in later files
//   0x30   4     offset of the table name pointer in the header
//   0x34   4     offset of the field descriptors in the header (0x78)
//   0x38   1     write protected
//   0x39   1     file version: 3 (3.0), 4 (3.5), 5..9 (4.x), 10..11 (5.x),
//                12 (7.x); we read 3 to 15 and write 11 (level 5) or 12
//                (level 7)
//   0x3A   2     maximum blocks (we write the blocks in the file)
//   0x3E   2     not read; we write 1F 0F in the data files we create
//   0x49   4     last AutoInc value given
//   0x4D   2     first free block (we write 0 and take every block outside
//                the chain as free)
//   0x4F   1     index update required: 1 while the .PX or a maintained
//                secondary index lags behind the records (set by our writes
//                before the change they guard, invariant 8; cleared when
//                they are written; a writer that finds it set on opening
//                rewrites them)
//   0x51   2     bytes of the header actually used
//   0x56   1     not read; we write 0x20 in the data files we create
//   -- data files of version 4.x and later only:
//   0x58   2     file version again (0x010B level 5, 0x010C level 7), and
//   0x5A   2     once more
//   0x5C   4     password checksum (0: not encrypted)
//   0x60   4     time of the last change (Unix seconds)
//   0x64   2     highest field id (number of fields + 1)
//   0x66   2     not read; we write the bytes of field information from
//                0x58 up to the field names (0x20 + 6 * n + 4 + table name
//                + field names)
//   0x6A   2     DOS/Windows code page of texts and field names; without
//                it (older files, or 0) the sort order name tells the DOS
//                page ("intl": 437, "czech": 852, ...), else ("ascii" too,
//                a byte order of any page) 1250
//   0x6C   2     not read; we write 01 01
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
// The constants below name these offsets; FileHeader reads and writes them.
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
//                  them after the point), each nibble XOR 0xF when negative;
//                  the Windows engine may leave the low decimals beyond the
//                  precision it stored at values above 9: the digits before
//                  the first such nibble of the decimals are the value
//   18 Y bytes     size bytes
//   0C M memo, 0E F formatted memo, 0D B blob, 0F O OLE, 10 G graphic:
//                  size bytes = leader + 10 (leader 1..240 for M, 0..240
//                  for the others): the first bytes of the value,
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
// The same holds for the table itself: the header's sort order name says
// how the Windows engine orders alpha keys; ours is "ascii" (byte order).
// A keyed table that names another order and has an alpha key field opens
// for reading only (its records and .PX are in that order); one whose key
// holds no text is written as any other.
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
// free block; we write a value into the first run of free blocks long enough
// for it (a block a record of the table refers to is never taken as free,
// whatever its type byte says), else at the end of the file. In encrypted
// tables every 256 bytes of the file are enciphered. A table object reads an
// .MB file of up to 128 MiB whole with its records, under the lock, so that
// its values stay those of its records whatever a writer frees later.
//
// Writing (the invariants a crash must not break)
// ----------------------------------------------
// A crash here is the process ending at any point (killed, or failing)
// while the system goes on: what it wrote is in the kernel's page cache and
// reaches the disk in the end. Nothing is synced between the steps below, so
// a power cut or a system crash may lose some of the last writes or keep a
// later one without an earlier one; sync() (and closing a table with a
// stale index) syncs the data, memo and index files, after which everything
// written before it survives a power cut. Rewrites (7) sync every file
// before the rename that makes them count.
// 1. Every change is committed by one write that lies in one page of the
//    file (the kernel copies a write page by page, so a killed process
//    leaves such a write whole or not at all): a block's 2-byte record count,
//    a block's 2-byte next link, or the header's first-block field (an
//    aligned 16-bit store through the shared mapping of the header page).
// 2. A change of a block whose count and moved records lie in one page of
//    the file (an insert or a remove that does not split or empty the
//    block, an update) is one write in place. Otherwise appending at the
//    end of a block writes the record beyond the count, then the count, and
//    every other change of a block (an insert in the middle, a remove, an
//    update that crosses a page, a split) writes new blocks into
//    free blocks, which nothing links yet, then switches the chain to them by
//    the link of the block before (or the header); the old block becomes
//    free. A new last block is written whole before the link to it. So the
//    chain read from the first block always holds every record posted, each
//    whole.
// 3. The reader takes the record count from the blocks, not from the header,
//    and does not rely on the previous-block links, which a crash may leave
//    stale (a writer holding the lock across many writes puts each block's
//    link right once, when it lets the lock go); the next write repairs the
//    header and any link it finds stale while reading the chain.
// 4. A memo value is written to the .MB file before the record that refers
//    to it; a replaced value's blocks are marked free afterwards, once the
//    record that referred to them is replaced, and only then reused. A crash
//    in between leaves the blocks of one value unused (never a value that two
//    records, or a record and a free block, share).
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
//    (with the journal) or removes the leftovers (without it; among them a
//    NAME~new.PX.new~ that a crash left half written). Rewrites and
//    recoveries of one directory hold a lock of the directory.
// 8. Before the write that commits a change, the header takes what the next
//    writer needs to see that the change was under way: "index update
//    required" (0x4F) when the change makes the .PX or a maintained
//    secondary index lag (written once, while the flag is clear), and for an
//    insert the record count after it. So after a kill the header's count is
//    never behind the blocks (it may be ahead by the one change the kill
//    interrupted), and the flag is set whenever an index lags. A writer
//    that opens the table rebuilds the indexes when the flag is set, and
//    writes the header again when its count disagrees with the blocks (at
//    its next write, sync() or close).
// 9. A write group (ParadoxTable::WriteGroup: a statement of local SQL, a
//    bulk post) keeps the original bytes of every 4 KiB page of the .DB and
//    .MB files that its writes overwrite in NAME~journal, each page before
//    its first overwrite, and the files' sizes at its start; the .PX and the
//    secondary indexes are not written until it ends. Removing the journal
//    is the moment the group counts. Whoever takes the table's lock next
//    (a writer, an opener, a reader after a change) and finds a journal puts
//    the pages back, cuts the files to their sizes and removes it (see
//    paradox_journal.h). Between the writes of a group, 1 to 8 hold as they
//    do for single writes, so a peer that does not know the journal (pxlib,
//    the Windows engine) reads a readable table either way; only the last
//    writes of a bulk post (the last block of an unkeyed table, the changed
//    blocks of a keyed one, then the header) are made in place one after
//    the other, all journalled first, and such a peer may see them
//    disagree for the moment they take (a kill in between: until the next
//    program of ours that takes the lock puts them back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/value.h"

namespace lhp::engine::paradox {

// ---- header offsets ---------------------------------------------------------

namespace offset {
inline constexpr std::size_t kRecordSize = 0x00, kHeaderSize = 0x02, kFileType = 0x04, kBlockKb = 0x05,
                             kRecords = 0x06, kUsedBlocks = 0x0A, kFileBlocks = 0x0C, kFirstBlock = 0x0E,
                             kLastBlock = 0x10, kMark12 = 0x12, kIndexRoot = 0x1E, kIndexLevels = 0x20,
                             kFieldCount = 0x21, kKeyFields = 0x23, kEncryption = 0x25, kSortOrder = 0x29,
                             kMark2C = 0x2C, kChangeCount = 0x2D, kChangeCount2 = 0x2E, kOldChangeCount = 0x2F,
                             kTableNamePtrAt = 0x30, kDescriptorsAt = 0x34, kWriteProtected = 0x38,
                             kVersion = 0x39, kMaxBlocks = 0x3A, kMark3E = 0x3E, kLastAutoInc = 0x49,
                             kFirstFreeBlock = 0x4D, kIndexUpdateRequired = 0x4F, kUsedHeaderBytes = 0x51,
                             kMark56 = 0x56;
// The data part of files of version 4.x and later.
inline constexpr std::size_t kVersionWord = 0x58, kVersionWord2 = 0x5A, kEncryption2 = 0x5C, kChangeTime = 0x60,
                             kHighestFieldId = 0x64, kFieldInfoSize = 0x66, kCodePage = 0x6A, kMark6C = 0x6C,
                             kChangeCounter = 0x70;
}  // namespace offset

// Where the field descriptors start: the end of the fixed header.
inline constexpr std::size_t kShortHeader = 0x58;  // files before 4.x, .PX and .Ynn
inline constexpr std::size_t kDataHeader = 0x78;   // data files of 4.x and later
inline constexpr std::size_t kIndexHeaderSize = 0x800;  // the whole header of the index files we write
inline constexpr std::uint32_t kChecksumAtDataPart = 0xFF00FF00u;  // at 0x25: the checksum is at 0x5C

// File versions (0x39).
inline constexpr int kMinVersion = 3, kMaxVersion = 15;  // the versions we read
inline constexpr int kFirstDataPartVersion = 5;          // 4.x: the data part at 0x58
inline constexpr int kLevel5Version = 11, kLevel7Version = 12;  // the versions we write
inline constexpr int kLongNameVersion = 12;              // 7.x: the table name takes 261 bytes

// File types (0x04).
inline constexpr std::uint8_t kKeyedData = 0, kPrimaryIndex = 1, kUnkeyedData = 2, kSecondaryX = 3, kSecondaryY = 4,
                              kMaintainedX = 5, kCompositeX = 6, kCompositeY = 7, kMaintainedCompositeX = 8;

inline constexpr std::size_t kBlockHeader = 6;  // next, previous, (records - 1) * record size
inline constexpr std::size_t kMbBlock = 4096;
inline constexpr int kMemoRef = 10;             // the reference after a memo field's leader

// Paradox type codes.
inline constexpr std::uint8_t kAlpha = 0x01, kDate = 0x02, kShort = 0x03, kLong = 0x04, kCurrency = 0x05,
                              kNumber = 0x06, kLogical = 0x09, kMemo = 0x0C, kBlob = 0x0D, kFmtMemo = 0x0E,
                              kOle = 0x0F, kGraphic = 0x10, kTime = 0x14, kTimestamp = 0x15, kAutoInc = 0x16,
                              kBcd = 0x17, kBytes = 0x18;

// The fixed part of a file header: every field that we read or write, at the
// offsets above. read() and write() are exact inverses, so that a header read,
// changed in some fields and written back keeps every other byte.
struct FileHeader {
  std::uint16_t recordSize = 0;
  std::uint16_t headerSize = 0;
  std::uint8_t fileType = 0;
  std::uint8_t blockKb = 0;
  std::uint32_t records = 0;
  std::uint16_t usedBlocks = 0;
  std::uint16_t fileBlocks = 0;
  std::uint16_t firstBlock = 0;  // written on its own by the table writer (invariant 1)
  std::uint16_t lastBlock = 0;
  std::uint16_t mark12 = 0;
  std::uint16_t indexRoot = 0;
  std::uint8_t indexLevels = 0;
  std::uint16_t fieldCount = 0;
  std::uint16_t keyFields = 0;
  std::uint32_t encryption = 0;  // as stored: a checksum or kChecksumAtDataPart
  std::uint8_t sortOrder = 0;
  std::uint8_t mark2C = 0;
  std::uint8_t changeCount = 0;
  std::uint8_t changeCount2 = 0;
  std::uint8_t oldChangeCount = 0;
  std::uint32_t tableNamePtrAt = 0;
  std::uint32_t descriptorsAt = 0;
  std::uint8_t writeProtected = 0;
  std::uint8_t version = 0;
  std::uint16_t maxBlocks = 0;
  std::uint8_t mark3E = 0, mark3F = 0;
  std::uint32_t autoInc = 0;
  std::uint16_t firstFreeBlock = 0;
  std::uint8_t indexUpdateRequired = 0;
  std::uint16_t usedHeaderBytes = 0;
  std::uint8_t mark56 = 0;
  // The data part (hasDataPart()).
  std::uint16_t versionWord = 0, versionWord2 = 0;
  std::uint32_t encryption2 = 0;
  std::uint32_t changeTime = 0;  // Unix seconds
  std::uint16_t highestFieldId = 0;
  std::uint16_t fieldInfoSize = 0;
  std::uint16_t codePage = 0;
  std::uint8_t mark6C = 0, mark6D = 0;
  std::uint16_t changeCounter = 0;

  // Data files (and secondary .Xnn/.XGn) of version 4.x and later.
  bool hasDataPart() const;
  // Where the field descriptors start: kDataHeader or kShortHeader.
  std::size_t descriptors() const { return hasDataPart() ? kDataHeader : kShortHeader; }
  // p holds size bytes, at least kShortHeader; the data part is read when the
  // header has one and size reaches kDataHeader.
  static FileHeader read(const std::uint8_t* p, std::size_t size);
  // Writes every field into p (kShortHeader bytes, kDataHeader with the data part).
  void write(std::uint8_t* p) const;
};

// Bytes of the table name slot of a header of this version.
std::size_t tableNameLength(int version);

// ---- field types --------------------------------------------------------------

std::uint8_t codeOf(FieldType t);
std::optional<FieldType> typeOf(std::uint8_t code);
bool isMemoKind(std::uint8_t code);
// The code page a header without one (0x6A absent or 0) implies by the name
// of its sort order: the DOS page of a Paradox sort order, else 1250.
int codePageOfSortOrder(std::string_view sortOrder);
// Width in the record of a field with this code and size byte; 0: invalid.
int widthOf(std::uint8_t code, int sizeByte);

}  // namespace lhp::engine::paradox
