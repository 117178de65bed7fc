// The engine's table cursor: opening, navigation, fields, editing, keys, searches and bookmarks.
#include "engine/table.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <limits>

#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

const std::vector<FieldDef> kNoFields;

}  // namespace

Table::Table(Session* session) : session_(session) {}

Table::~Table() {
  for (Table* d : details_) d->master_ = nullptr;
  if (master_) {
    auto& v = master_->details_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  try {
    close();
  } catch (...) {
  }
}

void Table::fail(const std::string& message) const {
  throw EngineError(message, tableName_.empty() && shared_ ? shared_->name() : tableName_);
}

void Table::checkActive() const {
  if (!shared_) fail("Table is not open");
}

void Table::setDatabaseName(std::string name) {
  if (shared_) fail("Cannot change the database of an open table");
  databaseName_ = std::move(name);
}

void Table::setTableName(std::string name) {
  if (shared_) fail("Cannot change the name of an open table");
  tableName_ = std::move(name);
}

void Table::setIndexFieldNames(std::string names) {
  indexFieldNames_ = std::move(names);
  if (!indexFieldNames_.empty()) indexName_.clear();
  if (shared_) {
    checkBrowseMode();
    resolveIndex();
    rebuildOrder();
    hasRange_ = false;
    computeBounds();
    setPos(lo_);
    bof_ = true;
    eof_ = lo_ >= hi_;
  }
}

void Table::setIndexName(std::string name) {
  indexName_ = std::move(name);
  if (!indexName_.empty()) indexFieldNames_.clear();
  if (shared_) setIndexFieldNames(indexFieldNames_);
}

void Table::setMasterSource(Table* master) {
  if (master == this) fail("A table cannot be its own master");
  for (Table* m = master; m; m = m->master_)
    if (m == this) fail("Circular master-detail link");
  if (master_) {
    auto& v = master_->details_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  master_ = master;
  if (master_) master_->details_.push_back(this);
  masterStampSeen_ = 0;  // re-apply the link on next use
  seenEpoch_ = 0;
  chainMoved_ = true;
  boundsByKey_ = false;
}

void Table::setMasterFields(std::string fields) {
  masterFields_ = std::move(fields);
  masterNames_ = splitFieldList(masterFields_);
  masterNos_.clear();
  masterStampSeen_ = 0;
  seenEpoch_ = 0;
  chainMoved_ = true;
  boundsByKey_ = false;
}

// --- open and close ---------------------------------------------------

void Table::open() {
  if (shared_) return;
  if (!session_) fail("Table has no session");
  if (tableName_.empty()) throw EngineError("No table name given");
  openWarning_.clear();
  std::shared_ptr<SharedTable> table;
  std::string warning;
  try {
    table = session_->openTable(databaseName_, tableName_, readOnly_, exclusive_);
  } catch (const EngineError& e) {
    // A table the driver can read but not keep whole when written (a
    // maintained index it cannot rebuild) is still there to be read.
    if (readOnly_ || e.kind() != EngineErrorKind::ReadableOnly) throw;
    table = session_->openTable(databaseName_, tableName_, true, exclusive_);
    warning = e.what();
  }
  open(std::move(table));
  openWarning_ = std::move(warning);
}

void Table::open(std::shared_ptr<SharedTable> table) {
  if (shared_) close();
  if (!table) fail("No table given");
  if (table->exclusive || (exclusive_ && table->users > 0)) throw EngineError("Table is busy", table->name());
  shared_ = std::move(table);
  namesFor_ = NamesFor{};
  shared_->users++;
  if (exclusive_) shared_->exclusive = true;
  if (tableName_.empty()) tableName_ = shared_->name();
  try {
    for (const std::string& f : requiredFields_)
      if (fieldIndex(f) < 0) fail("Field '" + f + "' not found");
    state_ = TableState::Browse;
    modified_ = false;
    buffer_.clear();
    hasRange_ = false;
    // A detail or an index order needs every row at once.
    if (shared_->driver().streaming() && (master_ || !indexName_.empty() || !indexFieldNames_.empty())) shared_->driver().readAll();
    resolveIndex();
    rebuildOrder();
    seenGen_ = shared_->generation();
    masterStampSeen_ = master_ ? master_->stamp_ : 0;
    computeBounds();
    setPos(lo_);
    bof_ = true;
    eof_ = lo_ >= hi_;
  } catch (...) {
    close();
    throw;
  }
  notify(TableEvent::AfterOpen);
}

void Table::close() {
  if (!shared_) return;
  shared_->users--;
  if (exclusive_) shared_->exclusive = false;
  shared_.reset();
  namesFor_ = NamesFor{};
  order_.reset();
  buffer_.clear();
  state_ = TableState::Browse;
  modified_ = false;
  pos_ = curIndex_ = -1;
  lo_ = hi_ = 0;
  bof_ = eof_ = true;
  bumpStamp();
}

std::filesystem::path Table::filePath() const { return shared_ ? shared_->path() : std::filesystem::path(); }

void Table::createTable(const std::vector<FieldDef>& fields, int keyFieldCount) {
  if (shared_) fail("Cannot create an open table");
  if (!session_) fail("Table has no session");
  session_->database(databaseName_).createTable(tableName_, fields, keyFieldCount);
}

void Table::emptyTable() {
  if (shared_) fail("Table must be closed to be emptied");
  if (!session_) fail("Table has no session");
  session_->database(databaseName_).emptyTable(tableName_);
}

// --- navigation ---------------------------------------------------------

void Table::first() {
  catchUpForward();
  checkBrowseMode();
  setPos(lo_);
  bof_ = true;
  eof_ = lo_ >= hi_;
}

void Table::last() {
  catchUp();
  checkBrowseMode();
  setPos(hi_ - 1);
  eof_ = true;
  bof_ = lo_ >= hi_;
}

void Table::next() {
  catchUpForward();
  checkBrowseMode();
  // Rows that come as they are read: the next one is read when reached.
  if (hasCurrent() && pos_ + 1 >= hi_ && shared_->driver().streaming() && shared_->driver().readMore()) hi_ = seqSize();
  if (hasCurrent() && pos_ + 1 < hi_) {
    setPos(pos_ + 1);
    bof_ = eof_ = false;
  } else {
    eof_ = true;
    if (lo_ >= hi_) bof_ = true;
  }
}

void Table::prior() {
  catchUp();
  checkBrowseMode();
  if (hasCurrent() && pos_ - 1 >= lo_) {
    setPos(pos_ - 1);
    bof_ = eof_ = false;
  } else {
    bof_ = true;
    if (lo_ >= hi_) eof_ = true;
  }
}

bool Table::eof() {
  catchUpForward();
  return eof_ || !hasCurrent();
}

bool Table::bof() {
  catchUpForward();
  return bof_ || !hasCurrent();
}

bool Table::isEmpty() {
  catchUpForward();
  return lo_ >= hi_ && state_ != TableState::Insert;
}

std::int64_t Table::recordCount() {
  catchUp();
  return hi_ - lo_;
}

std::int64_t Table::recNo() {
  catchUpForward();
  return hasCurrent() ? pos_ - lo_ + 1 : 0;
}

void Table::setRecNo(std::int64_t recNo) {
  catchUp();
  checkBrowseMode();
  if (recNo < 1 || recNo > hi_ - lo_) fail("Record number out of range");
  setPos(lo_ + recNo - 1);
  bof_ = eof_ = false;
}

// --- fields -------------------------------------------------------------

const std::vector<FieldDef>& Table::fields() const { return shared_ ? shared_->driver().fields() : kNoFields; }

namespace {

// A hash of a field name that ignores ASCII letter case, as field names
// are found.
std::uint64_t nameHash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  }
  return h ^ (h >> 29);
}

}  // namespace

// The field list is replaced or changed only with a new generation or a
// re-read of the table (which, once noted, is a new generation).
void Table::resetNames() const {
  const NamesFor now{&fields(), shared_->generation(), shared_->driver().loadCount()};
  if (now == namesFor_) return;
  // Records written since (the journal of changes unbroken: no re-read, no
  // other driver) leave the field list as it was, and so its hash; a cursor
  // posting row after row would hash the names again at every row.
  thread_local std::vector<const TableChange*> changes;
  const bool sameList = namesHashed_ && now.fields == namesFor_.fields && now.loads == namesFor_.loads &&
                        shared_->changesSince(namesFor_.generation, changes);
  namesFor_ = now;
  if (!sameList) namesHashed_ = false;
}

int Table::findFieldName(std::string_view name) const {
  const auto& f = fields();
  if (f.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    for (std::size_t i = 0; i < f.size(); ++i)
      if (equalsIgnoreCase(f[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  if (!namesHashed_) {
    std::size_t size = 8;
    while (size < 2 * f.size()) size *= 2;
    nameHash_.assign(size, 0);
    for (std::size_t i = 0; i < f.size(); ++i) {
      std::size_t at = nameHash(f[i].name) & (size - 1);
      while (nameHash_[at] != 0) at = (at + 1) & (size - 1);
      nameHash_[at] = static_cast<std::int16_t>(i + 1);
    }
    namesHashed_ = true;
  }
  // The first of equal names (ignoring case) is the one found: fields are
  // put in in their order, so it is the first met on the probe.
  const std::size_t mask = nameHash_.size() - 1;
  for (std::size_t at = nameHash(name) & mask; nameHash_[at] != 0; at = (at + 1) & mask) {
    const int i = nameHash_[at] - 1;
    if (equalsIgnoreCase(f[static_cast<std::size_t>(i)].name, name)) return i;
  }
  return -1;
}

int Table::fieldIndex(std::string_view name) const { return shared_ ? lookUpName(name, false) : -1; }

int Table::lookUpName(std::string_view name, bool loadsSeen) const {
  checkNames(loadsSeen);
  return findFieldName(name);
}

int Table::fieldNo(std::string_view name) const {
  checkActive();
  int i = fieldIndex(name);
  if (i < 0) fail("Field '" + std::string(name) + "' not found");
  return i;
}

const FieldDef& Table::fieldDef(int index) const {
  checkActive();
  if (index < 0 || index >= fieldCount()) fail("Field number out of range");
  return fields()[static_cast<std::size_t>(index)];
}

int Table::caughtUpFieldNo(std::string_view name) const {
  const int i = lookUpName(name, true);
  if (i < 0) fail("Field '" + std::string(name) + "' not found");
  return i;
}

Value Table::currentValue(int field) const {
  if (state_ == TableState::Edit || state_ == TableState::Insert) return buffer_[static_cast<std::size_t>(field)];
  if (!hasCurrent()) return Value{};
  return shared_->driver().readField(curIndex_, field);
}

Value Table::value(int field) {
  catchUpForward();
  if (field < 0 || field >= fieldCount()) fail("Field number out of range");
  return currentValue(field);
}

// Reads by name catch up first, so that the name is then found in the
// field list as it is without asking the driver again.
Value Table::value(std::string_view name) {
  catchUpForward();
  return currentValue(caughtUpFieldNo(name));
}

std::vector<Value> Table::record() {
  catchUpForward();
  if (state_ == TableState::Edit || state_ == TableState::Insert) return buffer_;
  if (!hasCurrent()) return std::vector<Value>(fields().size());
  return shared_->driver().readRecord(curIndex_);
}

void Table::record(std::vector<Value>& out) {
  catchUpForward();
  if (state_ == TableState::Edit || state_ == TableState::Insert) {
    out = buffer_;
  } else if (!hasCurrent()) {
    out.assign(fields().size(), Value{});
  } else {
    shared_->driver().readRecordInto(curIndex_, out);
  }
}

std::string Table::asString(std::string_view name) {
  catchUpForward();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return valueToText(v, fieldDef(f).type);
}

std::int64_t Table::asInteger(std::string_view name) {
  catchUpForward();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  // An integer in range is its own answer (what the conversion would give).
  if (const std::optional<std::int64_t> plain = plainInteger(v)) return *plain;
  try {
    return std::get<std::int64_t>(coerceValue(v, FieldDef{fieldDef(f).name, FieldType::Long, 0}));
  } catch (const EngineError& e) {
    fail(e.message());
  }
}

double Table::asFloat(std::string_view name) {
  catchUpForward();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  if (engine::isNull(v)) return 0.0;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  try {
    return std::get<double>(coerceValue(v, FieldDef{fieldDef(f).name, FieldType::Number, 0}));
  } catch (const EngineError& e) {
    fail(e.message());
  }
}

bool Table::asBoolean(std::string_view name) {
  catchUpForward();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  if (engine::isNull(v)) return false;
  try {
    return std::get<bool>(coerceValue(v, FieldDef{fieldDef(f).name, FieldType::Logical, 0}));
  } catch (const EngineError& e) {
    fail(e.message());
  }
}

bool Table::isNull(std::string_view name) { return engine::isNull(value(name)); }

void Table::setValue(int field, const Value& v) {
  // Only the buffer changes: the cursor follows the table and its master
  // when it next moves or posts, not at every field a row sets.
  const FieldDef& def = fieldDef(field);
  if (state_ != TableState::Edit && state_ != TableState::Insert) fail("Table is not in edit or insert mode");
  try {
    buffer_[static_cast<std::size_t>(field)] = coerceValue(v, def);
  } catch (const EngineError& e) {
    fail(e.message());
  }
  modified_ = true;
}

// --- editing ------------------------------------------------------------

void Table::edit() {
  catchUp();
  if (state_ == TableState::Edit || state_ == TableState::Insert) return;
  if (readOnly_ || shared_->driver().isReadOnly()) fail("Table is read only");
  if (!hasCurrent()) {
    insert();
    return;
  }
  notify(TableEvent::BeforeEdit);
  buffer_ = shared_->driver().readRecord(curIndex_);
  original_ = buffer_;
  state_ = TableState::Edit;
  modified_ = false;
  notify(TableEvent::AfterEdit);
}

void Table::insert() {
  catchUp();
  checkBrowseMode();
  if (readOnly_ || shared_->driver().isReadOnly()) fail("Table is read only");
  notify(TableEvent::BeforeInsert);
  buffer_.assign(fields().size(), Value{});
  state_ = TableState::Insert;
  modified_ = false;
  notify(TableEvent::AfterInsert);
}

void Table::append() { insert(); }

void Table::appendRows(const std::vector<std::vector<Value>>& rows) {
  if (rows.empty()) return;
  catchUp();
  checkBrowseMode();
  if (readOnly_ || shared_->driver().isReadOnly()) fail("Table is read only");
  const auto& defs = fields();
  std::vector<std::vector<Value>> coerced;
  coerced.reserve(rows.size());
  try {
    for (const auto& row : rows) {
      if (row.size() != defs.size()) fail("Row has another number of fields than the table");
      std::vector<Value>& out = coerced.emplace_back();
      out.reserve(row.size());
      for (std::size_t f = 0; f < row.size(); ++f) out.push_back(coerceValue(row[f], defs[f]));
    }
  } catch (const EngineError& e) {
    if (e.table().empty()) fail(e.message());
    throw;
  }
  {
    auto bulk = shared_->beginBulkInsert();
    for (const auto& row : coerced) bulk->add(row);
    bulk->finish();
  }
  catchUp();
}

void Table::appendRecord(std::vector<Value>&& record) {
  if (appendDirect(record)) return;
  insert();
  const std::size_t n = fields().size();
  for (std::size_t f = 0; f < record.size(); ++f) {
    Value& v = record[f];
    if (engine::isNull(v)) continue;
    if (f >= n) fail("Field number out of range");
    // As setValue: a rule at the insert may have closed the buffer.
    if (state_ != TableState::Edit && state_ != TableState::Insert) fail("Table is not in edit or insert mode");
    try {
      coerceInPlace(v, fields()[f]);
    } catch (const EngineError& e) {
      fail(e.message());
    }
    buffer_[f] = std::move(v);
    modified_ = true;
  }
  post();
}

// Without rules to run (no event sink) and over the whole table in its own
// order, a new record needs no buffer: its values are converted where they
// lie and written from there, and the cursor's bounds are the table's.
bool Table::appendDirect(std::vector<Value>& record) {
  checkActive();
  if (sink_ || writeThrough_ || ordered_ || master_ || hasRange_ || state_ != TableState::Browse) return false;
  TableDriver& d = shared_->driver();
  if (d.streaming()) return false;
  const std::vector<FieldDef>& defs = d.fields();
  const std::size_t n = defs.size();
  if (record.size() != n) return false;
  shared_->noteReload();
  // Only a cursor that has followed every change so far: the one this
  // append makes is then all there is to follow.
  if (shared_->generation() != seenGen_) return false;
  if (readOnly_ || d.isReadOnly()) fail("Table is read only");
  for (std::size_t f = 0; f < n; ++f) {
    try {
      coerceInPlace(record[f], defs[f]);
    } catch (const EngineError& e) {
      // Open as a field-by-field append leaves it: the fields before set.
      insert();
      for (std::size_t g = 0; g < f; ++g) {
        if (engine::isNull(record[g])) continue;
        buffer_[g] = std::move(record[g]);
        modified_ = true;
      }
      fail(e.message());
    }
  }
  std::int64_t at = -1;
  const std::uint64_t before = shared_->generation();
  // A failed write leaves the record in the open buffer, as a failed post does.
  auto keepOpen = [&] {
    buffer_ = std::move(record);
    state_ = TableState::Insert;
    modified_ = std::any_of(buffer_.begin(), buffer_.end(), [](const Value& v) { return !engine::isNull(v); });
  };
  try {
    at = shared_->insert(record, holdAppends_);
  } catch (const EngineError& e) {
    keepOpen();
    if (e.table().empty()) fail(e.message());
    throw;
  } catch (...) {
    keepOpen();
    throw;
  }
  original_.clear();
  if (shared_->generation() != before + 1) {
    // The table was read again meanwhile: follow it as a post does.
    finishPost(at);
    return true;
  }
  // What following the one insert gives a cursor over the whole table.
  seenGen_ = shared_->generation();
  boundsHold_ = true;
  boundsByKey_ = false;
  followedAt_ = -1;
  lo_ = 0;
  hi_ = seqSize();
  curIndex_ = at;
  const std::int64_t p = std::clamp(positionOfIndex(at), lo_, std::max(lo_, hi_ - 1));
  setPos(p);
  bof_ = eof_ = lo_ >= hi_;
  return true;
}

void Table::post() {
  catchUp();
  if (state_ != TableState::Edit && state_ != TableState::Insert) return;
  notify(TableEvent::BeforePost);
  // A rule before the post may have cancelled the change without stopping it.
  if (state_ != TableState::Edit && state_ != TableState::Insert) return;
  std::int64_t at = -1;
  // Held from before the write until its sync (write-through cursors).
  std::shared_ptr<void> held;
  try {
    if (writeThrough_) held = shared_->holdWriteLock();
    if (state_ == TableState::Insert) {
      at = shared_->insert(buffer_, holdAppends_);
    } else {
      if (curIndex_ < 0) fail("Record was deleted by another cursor");
      at = shared_->update(curIndex_, original_, buffer_);
    }
  } catch (const EngineError& e) {
    if (e.table().empty()) fail(e.message());
    throw;
  }
  state_ = TableState::Browse;
  modified_ = false;
  buffer_.clear();
  original_.clear();
  finishPost(at);
  if (held) {
    try {
      shared_->sync();
    } catch (const std::exception&) {
      // Still to be done: the owner's flush after the post tries again and reports it.
    }
    held.reset();
  }
  notify(TableEvent::AfterPost);
}

void Table::finishPost(std::int64_t at) {
  applyChanges();
  curIndex_ = at;
  std::int64_t p = positionOfIndex(at);
  if (p < lo_ || p >= hi_) {
    // the record left the restriction: stand on its neighbour
    if (p < lo_) p = lo_;
    if (p >= hi_) p = hi_ - 1;
  }
  setPos(p);
  bof_ = eof_ = false;
  if (lo_ >= hi_) bof_ = eof_ = true;
}

void Table::cancel() {
  if (!shared_) return;
  state_ = TableState::Browse;
  modified_ = false;
  buffer_.clear();
}

void Table::remove() {
  catchUp();
  if (state_ == TableState::Insert) {
    cancel();
    return;
  }
  cancel();
  if (readOnly_ || shared_->driver().isReadOnly()) fail("Table is read only");
  if (!hasCurrent()) fail("Cannot delete from an empty table");
  shared_->remove(curIndex_, shared_->driver().readRecord(curIndex_));
  applyChanges();
  bof_ = eof_ = false;
  if (lo_ >= hi_) bof_ = eof_ = true;
}

std::shared_ptr<void> Table::lockForUpdate() {
  checkActive();
  return shared_->lockForUpdate();
}

std::shared_ptr<void> Table::holdWriteLock() {
  checkActive();
  return shared_->holdWriteLock();
}

std::shared_ptr<void> Table::deferSyncs() {
  checkActive();
  return shared_->deferSyncs();
}

void Table::refresh() {
  checkActive();
  checkBrowseMode();
  Bookmark here = bookmark();
  if (shared_->driver().reload()) {
    shared_->invalidate();
    shared_->acceptReplacement();
    catchUp();
    if (!here.empty() && bookmarkValid(here)) gotoBookmark(here);
    return;
  }
  // Nothing new to read: the rows and positions are the ones read before,
  // and the cursors stay where they are. A file an earlier read found
  // replaced (bookmark() took its rows in) is the one written from now on.
  shared_->acceptReplacement();
}

std::uint64_t Table::generation() const {
  checkActive();
  return shared_->generation();
}

void Table::writeHeldAppends() {
  checkActive();
  try {
    shared_->writeHeld();
  } catch (const EngineError& e) {
    if (e.table().empty()) fail(e.message());
    throw;
  }
}

void Table::flushBuffers() {
  checkActive();
  shared_->sync();
}

}  // namespace lhp::engine
