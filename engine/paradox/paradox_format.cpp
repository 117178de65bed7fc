// The Paradox file header and field descriptors: reading and writing the fixed header, type codes and widths.
#include "engine/paradox/paradox_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_internal.h"

namespace lhp::engine::paradox {

// Translates between the raw bytes of a Paradox header and the engine's own structures, and checks
// a table's header when it is opened. FileHeader reads and writes the fixed part; hasDataPart(),
// judged from version and file type, decides whether the bytes from 0x58 on are further header
// fields or already descriptors. parseHeader goes through the file front to back, checking sizes
// before it uses them to find descriptors, names and sort order. It fills the table state through
// the type, width and code page functions below.
bool FileHeader::hasDataPart() const {
  return version >= kFirstDataPartVersion && fileType != kPrimaryIndex && fileType != kSecondaryY &&
         fileType != kCompositeY;
}

// The first 0x58 bytes are read without a look at size; size only decides about the data part.
FileHeader FileHeader::read(const std::uint8_t* p, std::size_t size) {
  using namespace offset;
  FileHeader h;
  h.recordSize = readLe16(p + kRecordSize);
  h.headerSize = readLe16(p + kHeaderSize);
  h.fileType = p[kFileType];
  h.blockKb = p[kBlockKb];
  h.records = readLe32(p + kRecords);
  h.usedBlocks = readLe16(p + kUsedBlocks);
  h.fileBlocks = readLe16(p + kFileBlocks);
  h.firstBlock = readLe16(p + kFirstBlock);
  h.lastBlock = readLe16(p + kLastBlock);
  h.mark12 = readLe16(p + kMark12);
  h.indexRoot = readLe16(p + kIndexRoot);
  h.indexLevels = p[kIndexLevels];
  h.fieldCount = readLe16(p + kFieldCount);
  h.keyFields = readLe16(p + kKeyFields);
  h.encryption = readLe32(p + kEncryption);
  h.sortOrder = p[kSortOrder];
  h.mark2C = p[kMark2C];
  h.changeCount = p[kChangeCount];
  h.changeCount2 = p[kChangeCount2];
  h.oldChangeCount = p[kOldChangeCount];
  h.tableNamePtrAt = readLe32(p + kTableNamePtrAt);
  h.descriptorsAt = readLe32(p + kDescriptorsAt);
  h.writeProtected = p[kWriteProtected];
  h.version = p[kVersion];
  h.maxBlocks = readLe16(p + kMaxBlocks);
  h.mark3E = p[kMark3E];
  h.mark3F = p[kMark3E + 1];
  h.autoInc = readLe32(p + kLastAutoInc);
  h.firstFreeBlock = readLe16(p + kFirstFreeBlock);
  h.indexUpdateRequired = p[kIndexUpdateRequired];
  h.usedHeaderBytes = readLe16(p + kUsedHeaderBytes);
  h.mark56 = p[kMark56];
  // The test needs fileType and version, which are set above. Where the data part is missing or
  // out of reach its members stay 0, though descriptors() still goes by version and type alone.
  if (h.hasDataPart() && size >= kDataHeader) {
    h.versionWord = readLe16(p + kVersionWord);
    h.versionWord2 = readLe16(p + kVersionWord2);
    h.encryption2 = readLe32(p + kEncryption2);
    h.changeTime = readLe32(p + kChangeTime);
    h.highestFieldId = readLe16(p + kHighestFieldId);
    h.fieldInfoSize = readLe16(p + kFieldInfoSize);
    h.codePage = readLe16(p + kCodePage);
    h.mark6C = p[kMark6C];
    h.mark6D = p[kMark6C + 1];
    h.changeCounter = readLe16(p + kChangeCounter);
  }
  return h;
}

// Bytes that no member covers are left as they are in p, so the buffer must already hold what they
// should be.
void FileHeader::write(std::uint8_t* p) const {
  using namespace offset;
  writeLe16(p + kRecordSize, recordSize);
  writeLe16(p + kHeaderSize, headerSize);
  p[kFileType] = fileType;
  p[kBlockKb] = blockKb;
  writeLe32(p + kRecords, records);
  writeLe16(p + kUsedBlocks, usedBlocks);
  writeLe16(p + kFileBlocks, fileBlocks);
  writeLe16(p + kFirstBlock, firstBlock);
  writeLe16(p + kLastBlock, lastBlock);
  writeLe16(p + kMark12, mark12);
  writeLe16(p + kIndexRoot, indexRoot);
  p[kIndexLevels] = indexLevels;
  writeLe16(p + kFieldCount, fieldCount);
  writeLe16(p + kKeyFields, keyFields);
  writeLe32(p + kEncryption, encryption);
  p[kSortOrder] = sortOrder;
  p[kMark2C] = mark2C;
  p[kChangeCount] = changeCount;
  p[kChangeCount2] = changeCount2;
  p[kOldChangeCount] = oldChangeCount;
  writeLe32(p + kTableNamePtrAt, tableNamePtrAt);
  writeLe32(p + kDescriptorsAt, descriptorsAt);
  p[kWriteProtected] = writeProtected;
  p[kVersion] = version;
  writeLe16(p + kMaxBlocks, maxBlocks);
  p[kMark3E] = mark3E;
  p[kMark3E + 1] = mark3F;
  writeLe32(p + kLastAutoInc, autoInc);
  writeLe16(p + kFirstFreeBlock, firstFreeBlock);
  p[kIndexUpdateRequired] = indexUpdateRequired;
  writeLe16(p + kUsedHeaderBytes, usedHeaderBytes);
  p[kMark56] = mark56;
  // In a header without a data part the field descriptors begin at 0x58, and writing these members
  // would overwrite them.
  if (hasDataPart()) {
    writeLe16(p + kVersionWord, versionWord);
    writeLe16(p + kVersionWord2, versionWord2);
    writeLe32(p + kEncryption2, encryption2);
    writeLe32(p + kChangeTime, changeTime);
    writeLe16(p + kHighestFieldId, highestFieldId);
    writeLe16(p + kFieldInfoSize, fieldInfoSize);
    writeLe16(p + kCodePage, codePage);
    p[kMark6C] = mark6C;
    p[kMark6C + 1] = mark6D;
    writeLe16(p + kChangeCounter, changeCounter);
  }
}

// parseHeader skips this many bytes to reach the field names: version 11 gives 79, version 12
// gives 261.
std::size_t tableNameLength(int version) { return version >= kLongNameVersion ? 261 : 79; }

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
  // Reached only for a value outside the enumeration. No type has code 0, so typeOf and widthOf
  // both reject it.
  return 0;
}

// The inverse of codeOf. An unknown code gives nullopt, which parseHeader reports as damage.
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

// These kinds end in a 10-byte reference into the .MB file, which parseHeader takes off the width
// to get the leader size.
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
    // For BCD the size byte counts the digits after the point and not the width: 2 digits and 32
    // digits both take 17 bytes.
    case kBcd: return sizeByte <= 32 ? 17 : 0;
    // The 10 bytes of the reference plus a leader of at least 1 byte; the kinds below may have no
    // leader and so start at 10.
    case kMemo: return sizeByte >= 11 && sizeByte <= 250 ? sizeByte : 0;
    // The Windows engine writes these with no leader (size 0).
    case kFmtMemo:
    case kBlob:
    case kOle:
    case kGraphic: return sizeByte >= 10 && sizeByte <= 250 ? sizeByte : 0;
    default: return 0;
  }
}

int codePageOfSortOrder(std::string_view sortOrder) {
  // The DOS sort orders of the Paradox language drivers, by the name the
  // header keeps. "ascii" orders by bytes whatever the page (older Czech
  // tables hold 852 or 1250 under it); the Windows (ANSI) orders and unknown
  // names tell nothing either.
  static const struct {
    const char* name;
    int codePage;
  } kOrders[] = {{"intl", 437},     {"intl850", 850}, {"swedfin", 437}, {"nordan", 865},
                 {"nordan40", 865}, {"iceland", 861}, {"czech", 852},   {"hun852dc", 852}, {"slovene", 852},
                 {"polish", 852}, {"cyrr", 866},     {"turk", 857}};
  for (const auto& o : kOrders) {
    // Equal length is required first, so "intl850" cannot match "intl" and o.name[i] stays inside
    // the name.
    if (sortOrder.size() != std::strlen(o.name)) continue;
    bool same = true;
    // Letter case is ignored. The cast matters because tolower is undefined for the negative
    // values a signed char can hold.
    for (std::size_t i = 0; i < sortOrder.size() && same; ++i)
      same = static_cast<char>(std::tolower(static_cast<unsigned char>(sortOrder[i]))) == o.name[i];
    if (same) return o.codePage;
  }
  // An empty name, as from a header that ends before the sort order, also ends here.
  return 1250;
}

// ---- reading a table header --------------------------------------------------------

void ParadoxTable::State::parseHeader(std::uint64_t fileSize) {
  // Fills the table state from the header in two reads: the fixed part first, to learn the header
  // size, then the whole header. The checks rely on damaged() not returning; the type, for
  // example, is dereferenced right after its check.
  const std::string f = file();
  using namespace offset;
  if (fileSize < kShortHeader) damaged(name, f, "file shorter than a table header", -1, 0);
  // The buffer is zeroed because a file of 0x58 to 0x77 bytes fills only part of it, while the
  // read below is told it has the full size.
  std::uint8_t fixed[kDataHeader] = {};
  preadAll(fd, fixed, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kDataHeader)), 0, name, path);
  const FileHeader first = FileHeader::read(fixed, sizeof fixed);
  recordSize = first.recordSize;
  headerSize = first.headerSize;
  fileType = first.fileType;
  const int blockKb = first.blockKb;
  versionId = first.version;
  const bool secondaryType = fileType == kSecondaryX || fileType == kMaintainedX || fileType == kCompositeX ||
                             fileType == kMaintainedCompositeX;
  // Secondary index files pass only when the caller allows them, and then only the types listed
  // above. Of the rejected ones, type 1 and those above 8 are named by number; 3 to 8 are called a
  // secondary index.
  if (fileType != kKeyedData && fileType != kUnkeyedData && !(allowSecondary && secondaryType))
    damaged(name, f, fileType == kPrimaryIndex || fileType > kMaintainedCompositeX ? "not a data file (file type " + std::to_string(fileType) + ")"
                                                  : "a secondary index, not a data file",
            -1, kFileType);
  if (versionId < kMinVersion || versionId > kMaxVersion)
    damaged(name, f, "unknown file version " + std::to_string(versionId), -1, kVersion);
  if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
    damaged(name, f, "impossible block size " + std::to_string(blockKb) + " KiB", -1, kBlockKb);
  blockSize = blockKb * 1024;
  const std::size_t descriptors = first.descriptors();
  const int numFields = first.fieldCount;
  // A record must fit behind the 6-byte block header, at most 1018 bytes in a 1 KiB block. This
  // also keeps the division at the end away from zero and its result at 1 or more.
  if (recordSize == 0 || recordSize > blockSize - static_cast<int>(kBlockHeader))
    damaged(name, f, "impossible record size " + std::to_string(recordSize), -1, kRecordSize);
  if (numFields == 0 || numFields > 255) damaged(name, f, "impossible field count " + std::to_string(numFields), -1, kFieldCount);
  // The lower bound keeps the descriptor loop inside the header: 5 fields behind a data part need
  // 120 + 10 = 130 bytes. The upper bound comes before the buffer is allocated and read.
  if (static_cast<std::size_t>(headerSize) < descriptors + static_cast<std::size_t>(numFields) * 2 ||
      static_cast<std::uint64_t>(headerSize) > fileSize)
    damaged(name, f, "impossible header size " + std::to_string(headerSize), -1, kHeaderSize);
  header.assign(static_cast<std::size_t>(headerSize), 0);
  preadAll(fd, header.data(), header.size(), 0, name, path);
  // The size check above guarantees that a header with a data part reaches past 0x78, so its
  // members are really read here.
  const FileHeader h = FileHeader::read(header.data(), header.size());
  keyFields = h.keyFields;
  // The count in an unkeyed file is ignored, even when it is larger than the field count.
  if (fileType == kUnkeyedData) keyFields = 0;
  // Also keeps the keyBytes loop below within layout.
  if (keyFields > numFields) damaged(name, f, "more key fields than fields", -1, kKeyFields);
  // The marker says that the checksum is in the data part; a header with the marker but no data
  // part counts as unencrypted. Any other value is the checksum itself.
  key = h.encryption == kChecksumAtDataPart ? (h.hasDataPart() ? h.encryption2 : 0) : h.encryption;
  autoInc = static_cast<std::int32_t>(h.autoInc);
  fileBlocks = h.fileBlocks;

  // Field descriptors, names.
  layout.clear();
  // This local hides the namespace of the same name; the constants stay visible through the using
  // directive above.
  int offset = 0;
  std::size_t pos = descriptors;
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
    // The declared size differs from the width for two kinds: BCD keeps its decimal digits, a memo
    // kind its leader, so a memo 18 bytes wide has size 8.
    fl.def.size = fl.code == kBcd ? sizeByte : isMemoKind(fl.code) ? fl.width - kMemoRef : fl.width;
    fl.offset = offset;
    offset += fl.width;
    if (i < keyFields && isMemoKind(fl.code)) damaged(name, f, "memo field in the key", -1, pos);
    if (allowSecondary && isMemoKind(fl.code)) damaged(name, f, "memo field in a secondary index", -1, pos);
    if (isMemoKind(fl.code)) hasMemo = true;
    layout.push_back(fl);
  }
  // The offsets are running sums of the widths, so any gap or excess would make records be read at
  // the wrong places.
  if (offset != recordSize)
    damaged(name, f, "field widths add up to " + std::to_string(offset) + ", not the record size " + std::to_string(recordSize), -1, kRecordSize);
  // Table name pointer, field name pointers, table name, names.
  pos += 4 + 4 * static_cast<std::size_t>(numFields) + tableNameLength(versionId);
  // The names stay as views into header until the code page is known, which may depend on the sort
  // order name stored after them. header must not be resized or reassigned before they are
  // converted.
  std::vector<std::string_view> rawNames;
  for (int i = 0; i < numFields; ++i) {
    // Must come before memchr: header.size() - pos is unsigned and would wrap to a huge length.
    if (pos >= header.size()) damaged(name, f, "field names run past the header", -1, pos);
    const void* nul = std::memchr(header.data() + pos, 0, header.size() - pos);
    if (!nul) damaged(name, f, "field name " + std::to_string(i + 1) + " not terminated", -1, pos);
    std::size_t len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (header.data() + pos));
    rawNames.emplace_back(reinterpret_cast<const char*>(header.data() + pos), len);
    pos += len + 1;
  }
  // Field numbers, then the name of the sort order (when the header has it).
  sortOrderName.clear();
  pos += 2 * static_cast<std::size_t>(numFields);
  // A header that ends here is accepted and leaves the sort order name empty.
  if (pos < header.size()) {
    const auto* p = reinterpret_cast<const char*>(header.data() + pos);
    // strnlen stops at the end of the header, so a name without a NUL is cut there and not
    // reported.
    sortOrderName.assign(p, strnlen(p, header.size() - pos));
  }
  int cp = h.hasDataPart() ? h.codePage : 0;
  // A page of 0 counts as not given: a table with the order "czech" then gets 852, one with
  // "ascii" 1250.
  if (cp == 0) cp = codePageOfSortOrder(sortOrderName);
  try {
    codePage = &CodePage::get(cp);
  } catch (const EngineError& e) {
    // Throws the same message again with the table name attached.
    throw EngineError(e.message(), name);
  }
  for (int i = 0; i < numFields; ++i) layout[static_cast<std::size_t>(i)].def.name = codePage->toUtf8(rawNames[static_cast<std::size_t>(i)]);
  // Key fields come first in the record, so this is also the length of the record prefix that
  // holds the key.
  keyBytes = 0;
  for (int i = 0; i < keyFields; ++i) keyBytes += layout[static_cast<std::size_t>(i)].width;
  defs.clear();
  // The copies are taken only now because the field names were filled in just above.
  for (auto& fl : layout) defs.push_back(fl.def);
  // Rounded down: (1024 - 6) / 61 gives 16 records, and the remaining 42 bytes stay unused.
  recsPerBlock = (blockSize - static_cast<int>(kBlockHeader)) / recordSize;
}

}  // namespace lhp::engine::paradox
