// Writing Paradox tables whole: create, and the rewrites of empty and restructure, which build a new
// table beside the old one and swap it in under a journal.
#include "engine/paradox/paradox_internal.h"


#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "base/codepage.h"
#include "base/byte_order.h"
#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_crypt.h"

namespace lhp::engine::paradox {

// ---- create ------------------------------------------------------------------------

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
  const int versionId = o.formatLevel == 7 ? kLevel7Version : kLevel5Version;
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
        // Only a plain memo keeps at least one byte in the record.
        if (f.size < (code == kMemo ? 1 : 0) || f.size > 240)
          throw EngineError("field " + f.name + ": memo size " + std::to_string(f.size) + " not in " +
                                (code == kMemo ? "1" : "0") + "..240",
                            table);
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
      if (SameTextAscii(other, nm)) throw EngineError("duplicate field name \"" + f.name + "\"", table);
    }
    names.push_back(nm);
  }
  const int blockSize = kb * 1024;
  if (recordSize > blockSize - static_cast<int>(kBlockHeader))
    throw EngineError("record of " + std::to_string(recordSize) + " bytes does not fit a block", table);
  std::size_t namesLen = 0;
  for (const auto& nm : names) namesLen += nm.size() + 1;
  static const char kSortOrder[] = "ascii";
  const std::size_t used = kDataHeader + n * 2 + 4 + n * 4 + tableNameLength(versionId) + namesLen + n * 2 + sizeof kSortOrder;
  std::size_t headerSize = (used + 0x7FF) / 0x800 * 0x800;
  // Blocks of 4 KiB or more start on a page of the file: a change inside a
  // 4 KiB block that is not full is then one write in one page (see
  // "Writing" in paradox_format.h), not a new block and a link switched
  // over to it; larger blocks cross a page boundary less often.
  if (blockSize % 4096 == 0 && headerSize % 4096 != 0 && headerSize + 0x800 <= 0xF800) headerSize += 0x800;
  if (headerSize > 0xF800) throw EngineError("table header too large", table);
  std::vector<std::uint8_t> h(headerSize, 0);
  std::uint8_t* p = h.data();
  FileHeader head;
  head.recordSize = static_cast<std::uint16_t>(recordSize);
  head.headerSize = static_cast<std::uint16_t>(headerSize);
  head.fileType = o.keyFieldCount > 0 ? kKeyedData : kUnkeyedData;
  head.blockKb = static_cast<std::uint8_t>(kb);
  head.mark12 = o.keyFieldCount > 0 ? 12 : 0;
  head.fieldCount = static_cast<std::uint16_t>(n);
  head.keyFields = static_cast<std::uint16_t>(o.keyFieldCount);
  head.encryption = kChecksumAtDataPart;
  head.changeCount = 2;
  head.changeCount2 = 1;
  head.tableNamePtrAt = static_cast<std::uint32_t>(kDataHeader + n * 2);
  head.descriptorsAt = kDataHeader;
  head.version = static_cast<std::uint8_t>(versionId);
  head.mark3E = 0x1F;
  head.mark3F = 0x0F;
  head.usedHeaderBytes = static_cast<std::uint16_t>(used);
  head.mark56 = 0x20;
  head.versionWord = versionId == kLevel7Version ? 0x010C : 0x010B;
  head.versionWord2 = head.versionWord;
  head.encryption2 = passwordChecksum(o.password);
  head.changeTime = static_cast<std::uint32_t>(std::time(nullptr));
  head.highestFieldId = static_cast<std::uint16_t>(n + 1);
  head.fieldInfoSize = static_cast<std::uint16_t>(0x20 + n * 6 + 4 + tableNameLength(versionId) + namesLen);
  head.codePage = static_cast<std::uint16_t>(o.codePage);
  head.mark6C = 1;
  head.mark6D = 1;
  head.write(p);
  std::size_t pos = kDataHeader;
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
  for (std::size_t i = 0; i < n; ++i, pos += 2) writeLe16(p + pos, static_cast<std::uint32_t>(i + 1));
  std::memcpy(p + pos, kSortOrder, sizeof kSortOrder);
  return NewTable{std::move(h), hasMemo};
}

// Writes a file whole. An existing file is overwritten and then cut to size
// rather than emptied first, so that a program holding a table of that name
// open (with its header page mapped) never finds the file shorter than a header.
void writeNewFile(const fs::path& file, const std::vector<std::uint8_t>& data, const std::string& table) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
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

// ---- rewrite: empty and restructure -------------------------------------------

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

namespace {

// The files of a table and their names during a rewrite.
struct RewriteFiles {
  fs::path db, mb, px;                 // final names
  fs::path newDb, newMb, newPx;        // the new table
  fs::path newPxPart;                  // its .PX while being written (see writeIndex)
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
  f.newPxPart = dir / (f.newPx.filename().string() + ".new~");
  f.oldDb = dir / (stem + "~old" + path.extension().string());
  f.oldMb = dir / (stem + "~old" + f.mb.extension().string());
  f.oldPx = dir / (stem + "~old" + f.px.extension().string());
  f.journal = dir / (stem + "~rewrite");
  return f;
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
  for (const fs::path* p : {&f.journal, &f.newDb, &f.newMb, &f.newPx, &f.newPxPart, &f.oldDb, &f.oldMb, &f.oldPx})
    if (fs::exists(*p, ec)) return true;
  return false;
}

// Call with the directory lock held.
void recoverLocked(const fs::path& path) {
  RewriteFiles f = rewriteFiles(path);
  std::error_code ec;
  if (!fs::exists(f.journal, ec)) {
    // Nothing was renamed yet, or everything was and only the cleanup is left.
    for (const fs::path* p : {&f.newDb, &f.newMb, &f.newPx, &f.newPxPart, &f.oldDb, &f.oldMb, &f.oldPx})
      removeQuietly(*p);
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
  removeQuietly(f.newPxPart);
  removeQuietly(f.oldDb);
  removeQuietly(f.oldMb);
  removeQuietly(f.oldPx);
  fsyncDir(path.parent_path());
  removeQuietly(f.journal);
  fsyncDir(path.parent_path());
}

}  // namespace

void recoverInterruptedRewrite(const fs::path& path) {
  if (!rewriteLeftovers(rewriteFiles(path))) return;
  DirLock lock(path);
  DirectoryListing::forget();  // another program may have renamed files until we had the lock
  recoverLocked(path);
  DirectoryListing::forget();
}

namespace {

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
  // Each new file takes the permissions of the one it replaces (of the data
  // file where the table had none of its kind).
  keepFileModeOf(f.newDb, f.db);
  if (newHasMb) keepFileModeOf(f.newMb, hadMb ? f.mb : f.db);
  if (newHasPx) keepFileModeOf(f.newPx, hadPx ? f.px : f.db);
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


// Writes the new table beside the old one and swaps it in. rows answers the
// records of the new table (converted), or nothing for an empty table.
void rewriteTable(const fs::path& path, const std::vector<FieldDef>& fields, const CreateOptions& options,
                  const std::function<void(ParadoxTable&)>& fill) {
  const std::string table = path.filename().string();
  RewriteFiles f = rewriteFiles(path);
  removeQuietly(f.newDb);
  removeQuietly(f.newMb);
  removeQuietly(f.newPx);
  removeQuietly(f.newPxPart);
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
  {
    WriteLock lock(*old);
    rewriteTable(path, defs, o, [&](ParadoxTable& t) {
      if (rebuild) t.s_->flagIndexesPending();
    });
    old->s_->writeHeader();  // programs holding the old file see a change and find the new one
  }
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
    if (!SameTextAscii(a.name, b.name) || a.type != b.type) return false;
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
  {
    WriteLock lock(*old);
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
  }
  old->s_->indexDirty = false;
  old->s_->secondaryDirty = false;
  for (const fs::path& p : dropped) removeQuietly(p);
  if (!dropped.empty()) fsyncDir(path.parent_path());
  if (rebuild) open(path, OpenMode::ReadWrite, passwords)->sync();
}

}  // namespace lhp::engine::paradox
