// The dBASE table driver over shapelib, with header counts checked before shapelib trusts them.
#include "engine/dbase_table.h"

#include "base/file_mode.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/assert.h"
#include "engine/engine_error.h"
#include "engine/table_files.h"
#include "engine/value_util.h"

namespace lhp::engine {

// Reads and writes dBASE tables through shapelib and shows callers only the records not marked
// deleted. open checks the header, derives the field types and fills live_ with physical record
// numbers; the index that reads, updates and removes take is a position in that list. A write
// takes WriteLock, then runs catchUp so that shapelib's record count equals the file's, and then
// stores record and header before the lock is dropped. create and restructure build a scratch
// table beside the target and rename it into place, and empty is a restructure without source
// columns. Handle owns the shapelib handle, so replacing h_ closes the old one.
struct DbaseTable::Handle {
  DBFHandle dbf = nullptr;
  ~Handle() {
    if (!dbf) return;
    // Every write stored its record and the header at once; shapelib would
    // store the header again on closing, outside the write lock, with a
    // count other programs may have raised since.
    dbf->bUpdated = 0;
    DBFClose(dbf);
  }
};

namespace {

// Turns the code page text from shapelib into the name convertCodePage takes. The text is either
// "LDID/n", looked up by number, or a free name such as one from a .cpg file. Null, empty or
// unknown LDID text gives CP1250; "LDID/200", which create writes, gives CP1250 as well.
std::string iconvName(const char* cp) {
  std::string c = cp ? toUpperAscii(cp) : std::string();
  if (c.rfind("LDID/", 0) == 0) {
    int ldid = std::atoi(c.c_str() + 5);
    switch (ldid) {
      case 100: return "CP852";
      case 200: return "CP1250";
      case 2: case 1: case 0x26: return "CP850";
      case 0x57: case 3: return "CP1252";
      case 201: return "CP1251";
      case 0: return "CP1250";
      default: return "CP1250";
    }
  }
  // Free names are judged by their digits: "windows-1252" gives "1252" and so "CP1252". UTF-8 has
  // to be tested first, or its single digit would make "CP8". ISO names are returned whole, since
  // "ISO-8859-2" would otherwise become "CP88592".
  std::string digits;
  for (char ch : c)
    if (ch >= '0' && ch <= '9') digits += ch;
  if (c.find("UTF") != std::string::npos && c.find('8') != std::string::npos) return "UTF-8";
  if (digits == "852") return "CP852";
  if (digits == "1250" || digits.empty()) return "CP1250";
  if (c.find("8859") != std::string::npos) return c;
  return "CP" + digits;
}

// Adds the columns to a new, still empty table. On a throw the handle stays open, and the caller
// closes it and removes the scratch file.
void addFields(DBFHandle h, const std::vector<FieldDef>& fields, const std::string& name) {
  for (const FieldDef& f : fields) {
    int r = -1;
    if (f.name.empty() || f.name.size() > XBASE_FLDNAME_LEN_WRITE)
      throw EngineError("Invalid dBASE field name " + f.name, name);
    switch (f.type) {
      case FieldType::Alpha:
      case FieldType::Memo:
      case FieldType::FormattedMemo:
        // Text columns hold at most 254 bytes here: size 0 gives 254, 40 gives 40, and 300 is cut
        // to 254.
        r = DBFAddField(h, f.name.c_str(), FTString, f.size > 0 ? std::min(f.size, 254) : 254, 0);
        break;
      case FieldType::Short: r = DBFAddField(h, f.name.c_str(), FTInteger, 6, 0); break;
      // Width 11 holds a sign and ten digits; open relies on this width to read the column back as
      // Long.
      case FieldType::Long:
      case FieldType::AutoInc: r = DBFAddField(h, f.name.c_str(), FTInteger, 11, 0); break;
      case FieldType::Number:
      case FieldType::Currency:
      // For Bcd the field's size is the number of decimals, so size 4 gives 20 wide with 4
      // decimals; otherwise there are 6.
      case FieldType::Bcd: r = DBFAddField(h, f.name.c_str(), FTDouble, 20, f.type == FieldType::Bcd && f.size > 0 ? f.size : 6); break;
      case FieldType::Date: r = DBFAddNativeFieldType(h, f.name.c_str(), 'D', 8, 0); break;
      case FieldType::Logical: r = DBFAddNativeFieldType(h, f.name.c_str(), 'L', 1, 0); break;
      case FieldType::Time:
      case FieldType::Timestamp:
      case FieldType::Bytes:
      case FieldType::Blob:
      case FieldType::Graphic:
      case FieldType::Ole: throw EngineError("Field type not supported by dBASE tables: " + f.name, name);
    }
    if (r < 0) throw EngineError("Cannot add field " + f.name, name);
  }
}

// shapelib opens "<name without extension>.dbf" or ".DBF" itself; these
// hooks let it open the file we found (whatever the case of its
// extension) and collect its error texts for our message.
thread_local const std::filesystem::path* tRealFile = nullptr;
// Cleared at the start of openWithHooks and read by open right after a failure, so its text
// belongs to that attempt. Being per thread, it does not mix messages of tables opened in
// parallel.
thread_local std::string tShapelibError;

// While tRealFile is set, a request for "APPEND.dbf" opens the real "APPEND.Dbf". A .cpg file is
// looked up beside it without regard to case, and null tells shapelib there is none. With
// tRealFile unset, as when a table is created, the name is used as given.
SAFile hookOpen(const char* filename, const char* access) {
  std::filesystem::path want(filename);
  if (tRealFile && equalsIgnoreCase(want.extension().string(), ".dbf") && want.stem() == tRealFile->stem())
    return reinterpret_cast<SAFile>(std::fopen(tRealFile->c_str(), access));
  if (tRealFile && equalsIgnoreCase(want.extension().string(), ".cpg")) {
    auto found = findEntryNoCase(tRealFile->parent_path(), tRealFile->stem().string() + ".cpg");
    if (!found) return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(found->c_str(), access));
  }
  return reinterpret_cast<SAFile>(std::fopen(filename, access));
}

void hookError(const char* message) {
  if (!tShapelibError.empty()) tShapelibError += "; ";
  tShapelibError += message ? message : "";
}

// tRealFile points at the caller's path, so it is set only for the duration of the open and reset
// before returning; otherwise it could outlive that path.
DBFHandle openWithHooks(const std::filesystem::path& path, const char* access) {
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = hookOpen;
  hooks.Error = hookError;
  tRealFile = &path;
  tShapelibError.clear();
  DBFHandle h = DBFOpenLL(path.c_str(), access, &hooks);
  tRealFile = nullptr;
  return h;
}

// shapelib derives the file name from the name it is given by replacing
// its extension with .dbf, so scratch files end in .dbf too.
std::filesystem::path scratchName(const std::filesystem::path& path, const char* tag) {
  // "/d/T.DBF" with tag "lhpnew" gives "/d/T.lhpnew.dbf". Staying in the same directory keeps the
  // later rename within one file system.
  return path.parent_path() / (path.stem().string() + "." + tag + ".dbf");
}

}  // namespace

// The table's write lock: an exclusive flock of the .dbf (as every program of
// ours takes it for a write), nested while one is held.
class DbaseTable::WriteLock {
 public:
  explicit WriteLock(DbaseTable& t) : t_(t) {
    // Only the outermost lock opens and locks the file. With holdWriteLock active, an insert
    // raises the depth from 1 to 2 and back to 1, so the flock stays until the holder lets go.
    if (t_.lockDepth_++ > 0) return;
    // The lock has a descriptor of its own, apart from shapelib's: catchUp may replace the
    // shapelib handle in the middle of a write, and closing that one must not drop the flock.
    t_.lockFd_ = ::open(t_.path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (t_.lockFd_ < 0) {
      // A constructor that throws gets no destructor call, so the depth is put back here. Left at
      // 1, it would make the next write believe the lock is held.
      --t_.lockDepth_;
      throw EngineError("Cannot lock the table", t_.name_);
    }
    // A signal can interrupt the wait, in which case it is started again.
    while (::flock(t_.lockFd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~WriteLock() {
    if (--t_.lockDepth_ > 0) return;
    ::close(t_.lockFd_);  // drops the flock
    t_.lockFd_ = -1;
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  DbaseTable& t_;
};

// Defined here because deleting the owned Handle needs its full definition, which only this file
// has.
DbaseTable::~DbaseTable() = default;

// Lets a caller keep the lock across several calls, until the last copy of the pointer is gone.
// The lock refers to this table, so it has to be released before the table is destroyed. Taking it
// does not refresh the records; a read-only table gets null.
std::shared_ptr<void> DbaseTable::holdWriteLock() {
  if (readOnly_) return nullptr;
  return std::make_shared<WriteLock>(*this);
}

// Nothing is handed out until the header has passed its checks; on a throw the half-built table
// closes its handle by itself.
std::unique_ptr<DbaseTable> DbaseTable::open(const std::filesystem::path& path, bool readOnly) {
  std::string name = path.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw EngineError("Table does not exist", name);
  std::unique_ptr<DbaseTable> t(new DbaseTable());
  t->h_ = std::make_unique<Handle>();
  t->h_->dbf = openWithHooks(path, readOnly ? "rb" : "rb+");
  if (!t->h_->dbf) {
    std::string why = tShapelibError.empty() ? std::string() : " (" + tShapelibError + ")";
    throw EngineError((readOnly ? "Not a dBASE table or damaged header" : "Cannot open table for writing") + why, name);
  }
  {
    // shapelib trusts the header's counts; check them against the file so
    // that a damaged table fails here with one clear error.
    const DBFInfo* info = t->h_->dbf;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Computed in 64 bits so that large counts do not overflow. A header of 97 bytes with 3
    // records of 23 needs 97 + 69 = 166 bytes: a file of 165 is refused, while extra bytes at the
    // end are accepted.
    std::uintmax_t need = static_cast<std::uintmax_t>(info->nHeaderLength) +
                          static_cast<std::uintmax_t>(info->nRecords) * static_cast<std::uintmax_t>(info->nRecordLength);
    if (ec || info->nRecordLength <= 0 || info->nRecords < 0 || info->nFields <= 0 || size < need) {
      throw EngineError("Damaged dBASE table: header length " + std::to_string(info->nHeaderLength) + ", " +
                            std::to_string(info->nRecords) + " records of " + std::to_string(info->nRecordLength) +
                            " bytes do not fit the file of " + std::to_string(size) + " bytes",
                        name);
    }
    // Two columns of width 11 need 1 + 22 = 23 bytes; a record length of 22 would let the last
    // column run into the next record.
    int sum = 1;  // the deletion flag
    for (int i = 0; i < info->nFields; ++i) sum += info->panFieldSize[i];
    if (sum > info->nRecordLength) throw EngineError("Damaged dBASE table: fields longer than the record", name);
  }
  t->path_ = path;
  t->name_ = name;
  t->readOnly_ = readOnly;
  // Must come before the field loop, which converts the column names with it.
  t->codePage_ = iconvName(DBFGetCodePage(t->h_->dbf));
  int n = DBFGetFieldCount(t->h_->dbf);
  for (int i = 0; i < n; ++i) {
    char fname[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, dec = 0;
    DBFFieldType ft = DBFGetFieldInfo(t->h_->dbf, i, fname, &width, &dec);
    char native = DBFGetNativeFieldType(t->h_->dbf, i);
    FieldDef f;
    f.name = convertCodePage(fname, t->codePage_.c_str(), "UTF-8");
    switch (ft) {
      case FTString: f.type = FieldType::Alpha; f.size = width; break;
      case FTInteger: f.type = FieldType::Long; break;
      // addFields writes Long 11 wide, and shapelib reports a numeric column that wide as a double
      // even without decimals. Width 11 with 0 decimals is therefore taken as Long, and width 20
      // with 6 decimals as Number.
      case FTDouble: f.type = dec == 0 && width <= 11 ? FieldType::Long : FieldType::Number; break;
      case FTLogical: f.type = FieldType::Logical; break;
      case FTDate: f.type = FieldType::Date; break;
      default: f.type = FieldType::Alpha; f.size = width; break;
    }
    t->fields_.push_back(f);
    t->decimals_.push_back(dec);
    t->nativeTypes_.push_back(native);
  }
  // With four records of which the second is deleted, live_ becomes {0, 2, 3}.
  int count = DBFGetRecordCount(t->h_->dbf);
  for (int r = 0; r < count; ++r)
    if (!DBFIsRecordDeleted(t->h_->dbf, r)) t->live_.push_back(r);
  return t;
}

// Reads the count from the file itself, because shapelib keeps the one it saw on opening. Bytes 4
// to 7 hold it with the lowest byte first: 2C 01 00 00 is 44 + 256 = 300.
int DbaseTable::recordCountOnDisk() const {
  unsigned char header[8] = {};
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EngineError("Cannot read the table header", name_);
  ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header)) throw EngineError("Cannot read the table header", name_);
  return static_cast<int>(header[4] | header[5] << 8 | header[6] << 16 | static_cast<unsigned>(header[7]) << 24);
}

void DbaseTable::catchUp() {
  // Another program may have appended since the header was read. Every
  // write stores the header's count, so it must be the file's count (the
  // caller holds the write lock), and a new record goes after theirs
  // instead of over the first of them. Their records go to the end and
  // leave the positions of ours as they are.
  int known = DBFGetRecordCount(h_->dbf);
  int onDisk = recordCountOnDisk();
  if (onDisk == known) return;
  // Records are only marked as deleted, not taken out, so a smaller count means the file was
  // replaced and the positions in live_ no longer hold.
  if (onDisk < known) throw EngineError("Table was changed by another program", name_);
  // Opened for writing, since its handle takes over from h_ for the write that follows.
  auto fresh = open(path_, false);
  if (fresh->fields_.size() != fields_.size()) throw EngineError("Table structure changed by another program", name_);
  h_ = std::move(fresh->h_);
  int count = DBFGetRecordCount(h_->dbf);
  // With 5 records known and 7 in the file, only records 5 and 6 are looked at, and they join the
  // end of live_.
  for (int r = known; r < count; ++r)
    if (!DBFIsRecordDeleted(h_->dbf, r)) live_.push_back(r);
}

// Rebuilds the whole list, where catchUp only adds to its end. Records other programs deleted drop
// out, so positions a caller remembers may afterwards mean other records.
bool DbaseTable::reload() {
  auto fresh = open(path_, readOnly_);
  if (fresh->fields_.size() != fields_.size()) throw EngineError("Table structure changed by another program", name_);
  h_ = std::move(fresh->h_);
  live_ = std::move(fresh->live_);
  return true;
}

// Translates a caller's position into a physical record number: with live_ {0, 2, 3}, position 1
// is record 2. Positions run from 0 to recordCount() - 1.
int DbaseTable::recordAt(std::int64_t index) const {
  if (index < 0 || index >= recordCount()) throw EngineError("Record position out of range", name_);
  return live_[static_cast<std::size_t>(index)];
}

Value DbaseTable::readField(std::int64_t index, int field) const {
  int rec = recordAt(index);
  if (field < 0 || field >= static_cast<int>(fields_.size())) throw EngineError("Field number out of range", name_);
  DBFHandle h = h_->dbf;
  if (DBFIsAttributeNULL(h, rec, field)) return Value{};
  const FieldDef& f = fields_[static_cast<std::size_t>(field)];
  switch (f.type) {
    case FieldType::Long: {
      // Read as text because shapelib's integer read returns an int, which could not hold a wide
      // value such as 9999999999.
      const char* s = DBFReadStringAttribute(h, rec, field);
      if (!s) return Value{};
      double d = std::atof(s);
      return static_cast<std::int64_t>(std::llround(d));
    }
    case FieldType::Number: return DBFReadDoubleAttribute(h, rec, field);
    case FieldType::Logical: {
      const char* s = DBFReadLogicalAttribute(h, rec, field);
      if (!s) return Value{};
      // A logical column may also hold a mark such as '?' for "not set"; anything but the letters
      // tested here reads as null.
      char c = s[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return false;
      return Value{};
    }
    case FieldType::Date: {
      const char* s = DBFReadStringAttribute(h, rec, field);
      if (!s || std::strlen(s) < 8) return Value{};
      // The text is YYYYMMDD: "20240229" gives 2024, 2, 29. An impossible day such as "20230230"
      // reads as null instead of failing the record.
      Date d{(s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0'), (s[4] - '0') * 10 + (s[5] - '0'),
             (s[6] - '0') * 10 + (s[7] - '0')};
      if (!isValidDate(d)) return Value{};
      return d;
    }
    case FieldType::Alpha:
    case FieldType::Short:
    case FieldType::Currency:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::AutoInc:
    case FieldType::Bcd:
    case FieldType::Bytes:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole: {
      const char* s = DBFReadStringAttribute(h, rec, field);
      if (!s) return Value{};
      // Copied at once, since shapelib reuses its buffer on the next read. Columns are padded with
      // blanks to their width, so trailing blanks are dropped and those a caller stored do not
      // come back.
      std::string raw(s);
      while (!raw.empty() && raw.back() == ' ') raw.pop_back();
      return convertCodePage(raw, codePage_.c_str(), "UTF-8");
    }
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

std::vector<Value> DbaseTable::readRecord(std::int64_t index) const {
  recordAt(index);
  std::vector<Value> row;
  row.reserve(fields_.size());
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i) row.push_back(readField(index, i));
  return row;
}

// Writes a whole record at physical number rec; a rec equal to the record count makes shapelib
// append. The caller must hold the write lock and have run catchUp, because the header stored at
// the end carries shapelib's own count.
void DbaseTable::writeRow(int rec, const std::vector<Value>& row) {
  if (readOnly_) throw EngineError("Table is read only", name_);
  if (row.size() != fields_.size()) throw EngineError("Record has the wrong number of fields", name_);
  // Convert and check every value before the first byte is written.
  std::vector<Value> vals(row.size());
  std::vector<std::string> texts(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    try {
      // Errors from the conversion know no table, so they are thrown again with its name.
      vals[i] = coerceValue(row[i], fields_[i]);
    } catch (const EngineError& e) {
      throw EngineError(e.message(), name_);
    }
    if (auto* s = std::get_if<std::string>(&vals[i])) {
      // The length is checked after conversion, in bytes of the table's code page: a Polish letter
      // takes two bytes in UTF-8 but one in CP1250, so checking earlier would refuse text that
      // fits.
      texts[i] = convertCodePage(*s, "UTF-8", codePage_.c_str());
      if (static_cast<int>(texts[i].size()) > fields_[i].size)
        throw EngineError("Value too long for field " + fields_[i].name, name_);
    }
  }
  DBFHandle h = h_->dbf;
  for (int i = 0; i < static_cast<int>(vals.size()); ++i) {
    const Value& v = vals[static_cast<std::size_t>(i)];
    int ok = 1;
    if (isNull(v)) {
      ok = DBFWriteNULLAttribute(h, rec, i);
    } else if (auto* n = std::get_if<std::int64_t>(&v)) {
      ok = DBFWriteDoubleAttribute(h, rec, i, static_cast<double>(*n));
    } else if (auto* d = std::get_if<double>(&v)) {
      ok = DBFWriteDoubleAttribute(h, rec, i, *d);
    } else if (auto* b = std::get_if<bool>(&v)) {
      ok = DBFWriteLogicalAttribute(h, rec, i, *b ? 'T' : 'F');
    } else if (auto* dt = std::get_if<Date>(&v)) {
      char buf[16];
      // The remainders keep each part to its width, so the text fills the 8-byte column exactly.
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", dt->year % 10000, dt->month % 100, dt->day % 100);
      ok = DBFWriteAttributeDirectly(h, rec, i, buf);  // shapelib formats 'D' fields as numbers otherwise
    } else {
      ok = DBFWriteStringAttribute(h, rec, i, texts[static_cast<std::size_t>(i)].c_str());
    }
    if (!ok && !isNull(v)) throw EngineError("Cannot write field " + fields_[static_cast<std::size_t>(i)].name, name_);
  }
  // Also flushes the record shapelib still holds in memory, so record and count reach the file
  // while the lock is held.
  DBFUpdateHeader(h);
}

// The record number is taken after catchUp: if we knew 5 records and the file has 7, the new one
// becomes number 7 and not 5. It joins live_ only once written, so a refused row leaves the
// positions alone.
std::int64_t DbaseTable::insert(const std::vector<Value>& row) {
  if (readOnly_) throw EngineError("Table is read only", name_);
  WriteLock lock(*this);
  catchUp();
  int rec = DBFGetRecordCount(h_->dbf);
  writeRow(rec, row);
  live_.push_back(rec);
  return recordCount() - 1;
}

// catchUp only adds to the end of live_, so index still means the caller's record and can be
// returned unchanged.
std::int64_t DbaseTable::update(std::int64_t index, const std::vector<Value>& row) {
  if (readOnly_) throw EngineError("Table is read only", name_);
  WriteLock lock(*this);
  catchUp();
  writeRow(recordAt(index), row);
  return index;
}

// Sets the deletion flag and leaves the record in the file. Later positions move down by one:
// removing position 1 from {0, 2, 3} leaves {0, 3}, and position 1 is then record 3.
void DbaseTable::remove(std::int64_t index) {
  if (readOnly_) throw EngineError("Table is read only", name_);
  WriteLock lock(*this);
  catchUp();
  int rec = recordAt(index);
  if (!DBFMarkRecordDeleted(h_->dbf, rec, 1)) throw EngineError("Cannot delete record", name_);
  DBFUpdateHeader(h_->dbf);
  live_.erase(live_.begin() + index);
}

void DbaseTable::sync() {
  if (readOnly_) return;
  // (every write has stored the header already; storing it again here,
  // outside the write lock, could put back a count other programs raised)
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Builds the table under a scratch name, so a failure in between leaves an existing table at path
// untouched, and the rename puts the new one in place in one step.
void DbaseTable::create(const std::filesystem::path& path, const std::vector<FieldDef>& fields) {
  std::string name = path.filename().string();
  std::filesystem::path tmp = scratchName(path, "lhpnew");
  DBFHandle h = DBFCreateEx(tmp.c_str(), "LDID/200");
  if (!h) throw EngineError("Cannot create table", name);
  try {
    addFields(h, fields, name);
  } catch (...) {
    DBFClose(h);
    std::filesystem::remove(tmp);
    throw;
  }
  // Closing writes the header, so it has to come before the rename.
  DBFClose(h);
  keepFileModeOf(tmp, path);  // a table made anew keeps the permissions of the one it replaces
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw EngineError("Cannot create table", name);
  }
}

void DbaseTable::empty(const std::filesystem::path& path) {
  std::vector<FieldDef> f;
  {
    // The block closes this reader before restructure opens the table and replaces it.
    auto t = open(path, true);
    f = t->fields();
  }
  restructure(path, f, [&] {
    std::vector<int> none(f.size(), -1);
    return none;
  }());
  // restructure kept no rows because every source is -1; keep the structure
  // but the values are gone, which is what emptying means
}

// New column i is filled from old column sourceIndex[i], and a negative source leaves it null:
// with old columns A, B, C, the list {2, -1, 0} gives C, null, A. Records marked deleted are not
// copied, so the new file is also packed.
void DbaseTable::restructure(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                             const std::vector<int>& sourceIndex) {
  std::string name = path.filename().string();
  if (newFields.size() != sourceIndex.size()) throw EngineError("Invalid restructure", name);
  auto old = open(path, true);
  bool keepRows = false;
  // Without a single source column no rows are copied at all, instead of as many empty ones.
  for (int s : sourceIndex) keepRows = keepRows || s >= 0;
  std::filesystem::path tmp = scratchName(path, "lhpnew");
  {
    DBFHandle h = DBFCreateEx(tmp.c_str(), "LDID/200");
    if (!h) throw EngineError("Cannot create table", name);
    try {
      addFields(h, newFields, name);
    } catch (...) {
      DBFClose(h);
      std::filesystem::remove(tmp);
      throw;
    }
    DBFClose(h);
  }
  try {
    auto neu = open(tmp, false);
    // Errors raised while copying then name the table the caller knows, not the scratch file.
    neu->name_ = name;
    if (keepRows) {
      for (std::int64_t r = 0; r < old->recordCount(); ++r) {
        std::vector<Value> src = old->readRecord(r);
        std::vector<Value> dst(newFields.size());
        for (std::size_t i = 0; i < newFields.size(); ++i) {
          int s = sourceIndex[i];
          // A value that does not fit its new type throws; the scratch file is then removed and
          // the old table stays as it was.
          if (s >= 0 && s < static_cast<int>(src.size())) dst[i] = coerceValue(src[static_cast<std::size_t>(s)], newFields[i]);
        }
        neu->insert(dst);
      }
    }
    // Flushed before the rename, so that the real name does not come to stand for data not yet on
    // disk.
    neu->sync();
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw;
  }
  // Closes the old file, which is no longer needed, before another takes its name.
  old.reset();
  keepFileModeOf(tmp, path);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw EngineError("Cannot replace table", name);
  }
}

}  // namespace lhp::engine
