// The engine's table cursor: navigation, editing, indexes, ranges, searches and master-detail links.
#include "engine/table.h"

#include <algorithm>
#include <utility>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/value_util.h"

namespace lhp::engine {

namespace {

bool rowsEqual(const std::vector<Value>& a, const std::vector<Value>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!valuesEqual(a[i], b[i])) return false;
  return true;
}

const std::vector<FieldDef> kNoFields;

// The first eight bytes of a text or byte string, big endian.
std::uint64_t leadingBytes(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < 8; ++i) h = h << 8 | (i < n ? p[i] : 0);
  return h;
}

// A coarse place of a value in the order of compareValues: a value with a
// smaller head is the smaller one; equal heads tell nothing (the values are
// then compared whole). It lets a sort of a large table keep eight bytes of
// each record's key instead of its values.
std::uint64_t orderHead(const Value& v) {
  std::uint64_t rank = 0, bits = 0;
  switch (v.index()) {
    case 0: return 0;
    case 1:
    case 2:
    case 3: {
      rank = 1;
      double d = v.index() == 1 ? (std::get<bool>(v) ? 1.0 : 0.0)
                 : v.index() == 2 ? static_cast<double>(std::get<std::int64_t>(v))
                                  : std::get<double>(v);
      if (d == 0) d = 0;  // -0 equals 0
      bits = std::bit_cast<std::uint64_t>(d);
      bits = bits >> 63 ? ~bits : bits | (1ull << 63);
      break;
    }
    case 4: {
      rank = 2;
      const std::string& t = std::get<std::string>(v);
      bits = leadingBytes(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
      break;
    }
    case 5: {
      rank = 3;
      const Date& d = std::get<Date>(v);
      bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(d.year) + (1ll << 31)) << 32 |
             static_cast<std::uint64_t>(std::clamp(d.month, 0, 255)) << 8 | static_cast<std::uint64_t>(std::clamp(d.day, 0, 255));
      break;
    }
    default: {
      rank = 4;
      const Bytes& b = std::get<Bytes>(v);
      bits = leadingBytes(b.data(), b.size());
      break;
    }
  }
  return rank << 61 | bits >> 3;
}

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
}

void Table::close() {
  if (!shared_) return;
  shared_->users--;
  if (exclusive_) shared_->exclusive = false;
  shared_.reset();
  namesFor_ = NamesFor{};
  std::vector<std::uint32_t>().swap(order_);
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

// --- order and restriction --------------------------------------------

void Table::resolveIndex() {
  boundsHold_ = false;
  const TableDriver& d = shared_->driver();
  indexFields_.clear();
  ordered_ = false;
  keyCodePage_ = d.keyCodePage();
  std::string spec = !indexFieldNames_.empty() ? indexFieldNames_ : indexName_;
  std::vector<std::string> names = splitFieldList(spec);
  if (names.empty()) {
    for (int k = 0; k < d.keyFieldCount(); ++k) indexFields_.push_back(k);
    return;
  }
  for (const std::string& n : names) {
    int f = fieldIndex(n);
    if (f < 0) fail(indexFieldNames_.empty() ? "Index " + spec + " not found" : "Field '" + n + "' not found");
    indexFields_.push_back(f);
  }
  // An order that is a prefix of the primary key is the table's own order.
  bool prefix = static_cast<int>(indexFields_.size()) <= d.keyFieldCount();
  for (std::size_t i = 0; prefix && i < indexFields_.size(); ++i) prefix = indexFields_[i] == static_cast<int>(i);
  ordered_ = !prefix;
}

void Table::rebuildOrder() {
  boundsHold_ = false;
  std::vector<std::uint32_t>().swap(order_);
  ownOrder_ = false;
  if (!ordered_) return;
  const TableDriver& d = shared_->driver();
  const std::int64_t n = d.recordCount();
  // Detail tables are mostly written in the order of their link already:
  // then the table's own positions are the order.
  {
    std::vector<Value> previous, current;
    bool sorted = true;
    for (std::int64_t i = 0; sorted && i < n; ++i) {
      current.clear();
      for (int f : indexFields_) current.push_back(d.readField(i, f));
      sorted = i == 0 || compareKeys(previous, current, current.size()) <= 0;
      previous.swap(current);
    }
    if (sorted) {
      ownOrder_ = true;
      return;
    }
  }
  if (n > std::numeric_limits<std::uint32_t>::max())
    fail("Table too large for an order by " + (indexFieldNames_.empty() ? indexName_ : indexFieldNames_));
  struct Slot {
    std::uint64_t head;
    std::uint32_t index;
  };
  std::vector<Slot> slots;
  slots.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) slots.push_back({orderHead(d.readField(i, indexFields_[0])), static_cast<std::uint32_t>(i)});
  std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
    return a.head != b.head ? a.head < b.head : a.index < b.index;
  });
  // Records whose heads are equal (the records of one link, mostly) are
  // put in order by their whole keys, each read once: the keys of a batch
  // of such runs are read in table order (a scattered table's blocks then
  // come one after the other) and dropped after it. A run longer than a
  // batch (a first field of few values) is sorted reading the keys as it
  // compares them, which costs time instead of a copy of its keys.
  constexpr std::size_t kKeysInMemory = 16384;
  const std::size_t fieldCount = indexFields_.size();
  auto runEnd = [&](std::size_t a) {
    std::size_t b = a + 1;
    while (b < slots.size() && slots[b].head == slots[a].head) ++b;
    return b;
  };
  std::vector<std::vector<Value>> keys;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // (index, place in the batch)
  std::vector<std::uint32_t> places;
  for (std::size_t from = 0; from < slots.size();) {
    std::size_t to = runEnd(from);
    if (to - from > kKeysInMemory) {
      std::stable_sort(slots.begin() + static_cast<std::ptrdiff_t>(from), slots.begin() + static_cast<std::ptrdiff_t>(to),
                       [&](const Slot& x, const Slot& y) { return compareRecords(x.index, y.index, fieldCount) < 0; });
      from = to;
      continue;
    }
    while (to < slots.size()) {
      const std::size_t next = runEnd(to);
      if (next - from > kKeysInMemory) break;
      to = next;
    }
    // The batch [from, to): whole runs.
    reads.clear();
    for (std::size_t a = from; a < to;) {
      const std::size_t b = runEnd(a);
      if (b - a > 1)
        for (std::size_t i = a; i < b; ++i) reads.emplace_back(slots[i].index, static_cast<std::uint32_t>(i - from));
      a = b;
    }
    if (!reads.empty()) {
      std::sort(reads.begin(), reads.end());
      keys.assign(to - from, {});
      for (const auto& [index, place] : reads) {
        std::vector<Value>& k = keys[place];
        k.reserve(fieldCount);
        for (int f : indexFields_) k.push_back(d.readField(index, f));
      }
      for (std::size_t a = from; a < to;) {
        const std::size_t b = runEnd(a);
        if (b - a > 1) {
          places.clear();
          for (std::size_t i = a; i < b; ++i) places.push_back(static_cast<std::uint32_t>(i - from));
          std::stable_sort(places.begin(), places.end(), [&](std::uint32_t x, std::uint32_t y) {
            return compareKeys(keys[x], keys[y], fieldCount) < 0;
          });
          std::vector<std::uint32_t> indexes;
          for (std::uint32_t p : places) indexes.push_back(slots[from + p].index);
          for (std::size_t i = a; i < b; ++i) slots[i].index = indexes[i - a];
        }
        a = b;
      }
    }
    from = to;
  }
  order_.reserve(slots.size());
  for (const Slot& slot : slots) order_.push_back(slot.index);
}

std::strong_ordering Table::compareRecords(std::int64_t a, std::int64_t b, std::size_t n) const {
  const TableDriver& d = shared_->driver();
  n = std::min(n, indexFields_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int f = indexFields_[i];
    if (auto c = compareValues(d.readField(a, f), d.readField(b, f)); c != 0) return c;
  }
  return std::strong_ordering::equal;
}

std::strong_ordering Table::compareRecordKey(std::int64_t index, const std::vector<Value>& key) const {
  const std::size_t n = std::min(key.size(), indexFields_.size());
  return shared_->driver().compareFields(index, indexFields_.data(), key.data(), n);
}

bool Table::inTableOrder(std::int64_t index) const {
  const std::int64_t n = shared_->driver().recordCount();
  const std::size_t all = indexFields_.size();
  return (index == 0 || compareRecords(index - 1, index, all) <= 0) &&
         (index + 1 >= n || compareRecords(index, index + 1, all) <= 0);
}

std::int64_t Table::seqSize() const {
  return explicitOrder() ? static_cast<std::int64_t>(order_.size()) : shared_->driver().recordCount();
}

std::int64_t Table::seqIndex(std::int64_t pos) const {
  return explicitOrder() ? static_cast<std::int64_t>(order_[static_cast<std::size_t>(pos)]) : pos;
}

// Compares a record's key with a search key (over the search key's
// fields) in the order of the sequence: our own order for an ordered
// cursor, the driver's for one in the table's order (text keys of a
// Paradox table order by their bytes in the table's code page).
std::strong_ordering Table::compareSeqKey(const std::vector<Value>& rec, const std::vector<Value>& key) const {
  if (ordered_ || keyCodePage_.empty()) return compareKeys(rec, key, key.size());
  std::size_t n = std::min(rec.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compareSeqField(rec[i], key[i]); c != 0) return c;
  }
  return std::strong_ordering::equal;
}

std::strong_ordering Table::compareSeqField(const Value& a, const Value& b) const {
  if (ordered_ || keyCodePage_.empty()) return compareValues(a, b);
  auto* x = std::get_if<std::string>(&a);
  auto* y = std::get_if<std::string>(&b);
  if (!x || !y) return compareValues(a, b);
  const int r = convertCodePage(*x, "UTF-8", keyCodePage_.c_str()).compare(convertCodePage(*y, "UTF-8", keyCodePage_.c_str()));
  return r < 0 ? std::strong_ordering::less : r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Compares the key of the record at a sequence position with a search key,
// reading only the fields it needs (a master move and a range do a binary
// search each).
std::strong_ordering Table::compareSeqKeyAt(std::int64_t pos, const std::vector<Value>& key) const {
  if (ordered_) return compareRecordKey(seqIndex(pos), key);
  // Field by field as compareSeqKey compares, reading none after the first
  // that differs.
  const TableDriver& d = shared_->driver();
  const std::size_t n = std::min(indexFields_.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compareSeqField(d.readField(pos, indexFields_[i]), key[i]); c != 0) return c;
  }
  return std::strong_ordering::equal;
}

std::int64_t Table::lowerBound(const std::vector<Value>& key, std::int64_t a, std::int64_t b) const {
  while (a < b) {
    std::int64_t m = a + (b - a) / 2;
    if (compareSeqKeyAt(m, key) < 0)
      a = m + 1;
    else
      b = m;
  }
  return a;
}

// The bound over the whole sequence, found by galloping out from a hint
// (where the previous bound of a detail was: walking a master in order,
// the next rows follow at once). `before(p)` holds for a prefix of the
// sequence; the answer is the length of that prefix, whatever the hint.
template <class Before>
std::int64_t Table::boundNear(std::int64_t hint, Before before, std::int64_t known) const {
  const std::int64_t n = seqSize();
  std::int64_t a = std::clamp<std::int64_t>(known, 0, n), b = n;  // the answer lies in [a, b]
  hint = std::clamp<std::int64_t>(hint, a, n);
  if (hint < n && before(hint)) {
    a = hint + 1;
    for (std::int64_t step = 1, p = a; p < n; step *= 2, p = a + step - 1) {
      if (!before(p)) {
        b = p;
        break;
      }
      a = p + 1;
    }
  } else {
    b = hint;
    for (std::int64_t step = 1, p = b - 1; p >= a; step *= 2, p = b - step) {
      if (before(p)) {
        a = p + 1;
        break;
      }
      b = p;
    }
  }
  while (a < b) {
    std::int64_t m = a + (b - a) / 2;
    if (before(m))
      a = m + 1;
    else
      b = m;
  }
  return a;
}

std::int64_t Table::entryPosition(std::int64_t index) const {
  const std::size_t all = indexFields_.size();
  auto it = std::lower_bound(order_.begin(), order_.end(), index, [&](std::uint32_t e, std::int64_t i) {
    auto c = compareRecords(e, i, all);
    return c < 0 || (c == 0 && e < i);
  });
  return it - order_.begin();
}

std::int64_t Table::positionOfIndex(std::int64_t index) const {
  if (index < 0) return -1;
  if (!explicitOrder()) return index < seqSize() ? index : -1;
  if (index >= shared_->driver().recordCount()) return -1;
  std::int64_t p = entryPosition(index);
  if (p < static_cast<std::int64_t>(order_.size()) && order_[static_cast<std::size_t>(p)] == index) return p;
  auto it = std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(index));
  return it == order_.end() ? -1 : it - order_.begin();
}

template <class ValueAt>
void Table::coerceKeyInto(std::vector<Value>& k, std::size_t n, ValueAt valueAt) const {
  if (indexFields_.empty()) fail("Table has no index");
  if (n > indexFields_.size()) fail("Too many key values for the index");
  const std::vector<FieldDef>& defs = fields();
  k.clear();
  k.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = valueAt(i);
    try {
      k.push_back(coerceValue(v, defs[static_cast<std::size_t>(indexFields_[i])]));
    } catch (const EngineError& e) {
      fail(e.message());
    }
  }
}

std::vector<Value> Table::coerceKey(const std::vector<Value>& key) const {
  std::vector<Value> k;
  coerceKeyInto(k, key.size(), [&](std::size_t i) -> const Value& { return key[i]; });
  return k;
}

void Table::masterKeyInto(std::vector<Value>& k) {
  // Without a copy of the master's values first.
  coerceKeyInto(k, masterNames_.size(), [&](std::size_t i) { return master_->value(masterNames_[i]); });
}

std::int64_t Table::nextStart(std::int64_t lastLo, std::int64_t lastHi) const {
  const std::int64_t stepped = lastLo + loStep_;
  return stepped > lastHi ? stepped : lastHi;
}

void Table::computeBounds(std::vector<Value>* knownKey) {
  const std::int64_t lastLo = lo_, lastHi = hi_;
  const bool lastBoundsHold = boundsByKey_ && boundsHold_;
  lo_ = 0;
  hi_ = seqSize();
  boundsByKey_ = false;
  boundsHold_ = true;
  if (master_ && !masterNames_.empty()) {
    if (masterNames_.size() > indexFields_.size()) fail("The index does not cover the master fields");
    if (!master_->active() || master_->recordCount() == 0 || !master_->hasCurrent()) {
      lo_ = hi_ = 0;
      return;
    }
    if (!knownKey) {
      masterKeyInto(keyScratch_);
      knownKey = &keyScratch_;
    }
    std::vector<Value>& newKey = *knownKey;
    // A key tuple against the master key, over the fields of both.
    auto prefix = [&](const std::vector<Value>& a, const std::vector<Value>& k) {
      const std::size_t n = std::min(a.size(), k.size());
      for (std::size_t i = 0; i < n; ++i)
        if (auto c = compareSeqField(a[i], k[i]); c != 0) return c;
      return std::strong_ordering::equal;
    };
    // Every row before the last bounds' end has master fields not above
    // the key they were found for: a master walked forwards has its new
    // rows after them.
    const std::int64_t known =
        lastBoundsHold && newKey.size() == boundsKey_.size() && prefix(boundsKey_, newKey) < 0 ? lastHi : 0;
    boundsKey_.swap(newKey);  // the caller's key is spent
    boundsByKey_ = true;
    const std::vector<Value>& key = boundsKey_;
    // A range lies on the same index fields as the master key: of the
    // two, the one that restricts more answers each end, so that a
    // detail with a range costs the two searches of one without.
    const std::vector<Value>* lower = &key;
    const std::vector<Value>* upper = &key;
    bool empty = false;
    if (hasRange_) {
      const auto s = prefix(rangeStart_, key), e = prefix(rangeEnd_, key);
      if (s > 0 || e < 0) empty = true;
      if (s == 0 && rangeStart_.size() > key.size()) lower = &rangeStart_;
      if (e == 0 && rangeEnd_.size() > key.size()) upper = &rangeEnd_;
    }
    // The next master row's details usually begin where the last ended, or
    // as far on as the last began after the one before (rows of other
    // ranges between), and as many of them as the last had.
    lo_ = boundNear(nextStart(lastLo, lastHi), [&](std::int64_t p) { return compareSeqKeyAt(p, *lower) < 0; }, known);
    loStep_ = lo_ - lastLo;
    hi_ = empty ? lo_
                : boundNear(lo_ + std::max<std::int64_t>(lastHi - lastLo, 0),
                            [&](std::int64_t p) { return compareSeqKeyAt(p, *upper) <= 0; });
    if (hi_ < lo_) hi_ = lo_;
    return;
  }
  if (hasRange_) {
    // Over the whole sequence a range set again and again (for each row
    // of a walk) lies next to the last one, as long as it.
    lo_ = boundNear(nextStart(lastLo, lastHi), [&](std::int64_t p) { return compareSeqKeyAt(p, rangeStart_) < 0; });
    loStep_ = lo_ - lastLo;
    hi_ = boundNear(lo_ + std::max<std::int64_t>(lastHi - lastLo, 0),
                    [&](std::int64_t p) { return compareSeqKeyAt(p, rangeEnd_) <= 0; });
  }
  if (hi_ < lo_) hi_ = lo_;
}

void Table::setPos(std::int64_t pos) {
  if (pos >= lo_ && pos < hi_) {
    pos_ = pos;
    curIndex_ = seqIndex(pos);
  } else {
    pos_ = curIndex_ = -1;
  }
  bumpStamp();
}

void Table::relocate(std::int64_t oldPos) {
  std::int64_t p = positionOfIndex(curIndex_);
  if (p < 0) p = oldPos;
  if (p >= hi_) p = hi_ - 1;
  if (p < lo_) p = lo_;
  std::int64_t before = curIndex_;
  if (p >= lo_ && p < hi_) {
    pos_ = p;
    curIndex_ = seqIndex(p);
  } else {
    pos_ = curIndex_ = -1;
  }
  if (curIndex_ != before) bumpStamp();
  if (lo_ >= hi_) bof_ = eof_ = true;
}

void Table::applyChanges() {
  if (shared_->generation() == seenGen_) return;
  boundsHold_ = false;  // the rows are the table's as it is now
  std::vector<const TableChange*> changes;
  std::int64_t oldPos = pos_;
  if (!shared_->changesSince(seenGen_, changes)) {
    rebuildOrder();
    seenGen_ = shared_->generation();
    if (curIndex_ >= shared_->driver().recordCount()) curIndex_ = -1;
    computeBounds();
    relocate(oldPos);
    bumpStamp();
    return;
  }
  bool currentGone = false;
  for (const TableChange* c : changes) {
    switch (c->kind) {
      case TableChange::Kind::Insert:
        if (curIndex_ >= c->to) ++curIndex_;
        break;
      case TableChange::Kind::Remove:
        if (curIndex_ == c->from) {
          currentGone = true;
          curIndex_ = -1;
        } else if (curIndex_ > c->from) {
          --curIndex_;
        }
        break;
      case TableChange::Kind::Update:
        if (curIndex_ == c->from) {
          curIndex_ = c->to;
        } else if (curIndex_ >= 0) {
          if (curIndex_ > c->from) --curIndex_;
          if (curIndex_ >= c->to) ++curIndex_;
        }
        break;
    }
  }
  // The order's keys are read from the table as it is now, so one change
  // is followed in place; after several the order is made anew.
  if (ordered_ && (changes.size() != 1 || !followChange(*changes.front()))) rebuildOrder();
  seenGen_ = shared_->generation();
  computeBounds();
  if (currentGone) {
    curIndex_ = -1;
    std::int64_t p = oldPos;
    if (p >= hi_) p = hi_ - 1;
    if (p < lo_) p = lo_;
    setPos(p);
    if (lo_ >= hi_) bof_ = eof_ = true;
  } else {
    relocate(oldPos);
  }
}

bool Table::followChange(const TableChange& c) {
  const std::int64_t n = shared_->driver().recordCount();
  if (n > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::int64_t from = c.kind == TableChange::Kind::Insert ? -1 : c.from;
  const std::int64_t to = c.kind == TableChange::Kind::Remove ? -1 : c.to;
  const std::int64_t delta = (to >= 0 ? 1 : 0) - (from >= 0 ? 1 : 0);
  if (to >= n || (!ownOrder_ && static_cast<std::int64_t>(order_.size()) + delta != n))
    return false;  // the driver does not hold the table the change left
  if (ownOrder_) {
    // The other records keep their order; so does the table's own order
    // while the changed record lies between its neighbours.
    if (to < 0 || inTableOrder(to)) return true;
    ownOrder_ = false;
    order_.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
      if (i != to) order_.push_back(static_cast<std::uint32_t>(i));
  } else {
    if (from >= 0) {
      auto it = std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(from));
      if (it == order_.end()) return false;
      order_.erase(it);
      for (std::uint32_t& e : order_)
        if (e > from) --e;
    }
    if (to >= 0)
      for (std::uint32_t& e : order_)
        if (e >= to) ++e;
  }
  if (to >= 0) order_.insert(order_.begin() + entryPosition(to), static_cast<std::uint32_t>(to));
  return true;
}

void Table::catchUp(bool boundsFollow) {
  checkActive();
  shared_->noteReload();
  if (!chainMoved_ && seenEpoch_ == CursorEpoch() && shared_->generation() == seenGen_) return;  // nothing moved
  applyChanges();
  if (master_) {
    if (master_->active()) master_->catchUp();  // a closed master shows no children
    if (master_->stamp_ != masterStampSeen_) {
      masterStampSeen_ = master_->stamp_;
      if (state_ != TableState::Browse) {
        // the master moved under an open buffer: keep the buffer, follow later
        seenEpoch_ = CursorEpoch();
        chainMoved_ = false;
        return;
      }
      if (!boundsFollow) {
        // Walking a master whose rows share a key (or coming back to the
        // same row) finds the same rows again.
        if (boundsByKey_ && boundsHold_ && master_->active() && master_->hasCurrent() &&
            masterNames_.size() <= indexFields_.size()) {
          std::vector<Value>& key = keyScratch_;
          masterKeyInto(key);
          bool same = key.size() == boundsKey_.size();
          for (std::size_t i = 0; same && i < key.size(); ++i) same = valuesEqual(key[i], boundsKey_[i]);
          if (!same) computeBounds(&key);
        } else {
          computeBounds();
        }
        setPos(lo_);
        bof_ = true;
        eof_ = lo_ >= hi_;
      }
    }
  }
  seenEpoch_ = CursorEpoch();
  chainMoved_ = false;
}

void Table::checkBrowseMode() {
  if (state_ == TableState::Edit || state_ == TableState::Insert) {
    if (modified_)
      post();
    else
      cancel();
  }
}

// --- navigation ---------------------------------------------------------

void Table::first() {
  catchUp();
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
  catchUp();
  checkBrowseMode();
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
  catchUp();
  return eof_ || !hasCurrent();
}

bool Table::bof() {
  catchUp();
  return bof_ || !hasCurrent();
}

bool Table::isEmpty() {
  catchUp();
  return lo_ >= hi_ && state_ != TableState::Insert;
}

std::int64_t Table::recordCount() {
  catchUp();
  return hi_ - lo_;
}

std::int64_t Table::recNo() {
  catchUp();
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
  namesFor_ = now;
  if (nameSlots_) nameSlots_->fill(NameSlot{});
  namesHashed_ = false;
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

namespace {

// Whether n bytes are the same, for the short texts of field names.
bool sameBytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n)
    if (*a++ != *b++) return false;
  return true;
}

}  // namespace

int Table::lookUpName(std::string_view name, bool loadsSeen) const {
  checkNames(loadsSeen);
  if (name.size() > sizeof(NameSlot::text)) return findFieldName(name);
  // A bucket of slots a place of the name: the names a loader asks for
  // lie next to each other, and a few dozen of them share the buckets. The
  // slot of the place is found by the place, and holds only if it holds
  // the name's text (another name may lie there now).
  const auto where = reinterpret_cast<std::uintptr_t>(name.data());
  const std::uint64_t h = (static_cast<std::uint64_t>(where) ^ name.size()) * 0x9E3779B97F4A7C15ull;
  if (!nameSlots_) nameSlots_ = std::make_unique<std::array<NameSlot, kNameSlots>>();
  NameSlot* bucket = &(*nameSlots_)[((h >> 58) % (kNameSlots / kNameWays)) * kNameWays];
  for (std::size_t k = 0; k < kNameWays; ++k) {
    const NameSlot& s = bucket[k];
    if (s.where == name.data() && s.size == name.size() && sameBytes(s.text, name.data(), name.size())) return s.index;
  }
  const int found = findFieldName(name);
  std::move_backward(bucket, bucket + kNameWays - 1, bucket + kNameWays);
  bucket[0].where = name.data();
  bucket[0].index = found;
  bucket[0].size = static_cast<std::uint8_t>(name.size());
  std::memcpy(bucket[0].text, name.data(), name.size());
  return found;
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
  catchUp();
  if (field < 0 || field >= fieldCount()) fail("Field number out of range");
  return currentValue(field);
}

// Reads by name catch up first, so that the name is then found in the
// field list as it is without asking the driver again.
Value Table::value(std::string_view name) {
  catchUp();
  return currentValue(caughtUpFieldNo(name));
}

std::vector<Value> Table::record() {
  catchUp();
  if (state_ == TableState::Edit || state_ == TableState::Insert) return buffer_;
  if (!hasCurrent()) return std::vector<Value>(fields().size());
  return shared_->driver().readRecord(curIndex_);
}

void Table::record(std::vector<Value>& out) {
  catchUp();
  if (state_ == TableState::Edit || state_ == TableState::Insert) {
    out = buffer_;
  } else if (!hasCurrent()) {
    out.assign(fields().size(), Value{});
  } else {
    shared_->driver().readRecordInto(curIndex_, out);
  }
}

std::string Table::asString(std::string_view name) {
  catchUp();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return valueToText(v, fieldDef(f).type);
}

std::int64_t Table::asInteger(std::string_view name) {
  catchUp();
  const int f = caughtUpFieldNo(name);
  Value v = currentValue(f);
  if (engine::isNull(v)) return 0;
  // An integer in range is its own answer (what the conversion would give).
  if (const auto* i = std::get_if<std::int64_t>(&v); i && *i >= -2147483647LL && *i <= 2147483647LL) return *i;
  try {
    return std::get<std::int64_t>(coerceValue(v, FieldDef{fieldDef(f).name, FieldType::Long, 0}));
  } catch (const EngineError& e) {
    fail(e.message());
  }
}

double Table::asFloat(std::string_view name) {
  catchUp();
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
  catchUp();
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
  catchUp();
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
  buffer_ = shared_->driver().readRecord(curIndex_);
  original_ = buffer_;
  state_ = TableState::Edit;
  modified_ = false;
}

void Table::insert() {
  catchUp();
  checkBrowseMode();
  if (readOnly_ || shared_->driver().isReadOnly()) fail("Table is read only");
  buffer_.assign(fields().size(), Value{});
  state_ = TableState::Insert;
  modified_ = false;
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

void Table::post() {
  catchUp();
  if (state_ != TableState::Edit && state_ != TableState::Insert) return;
  std::int64_t at = -1;
  try {
    if (state_ == TableState::Insert) {
      at = shared_->insert(buffer_);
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

void Table::refresh() {
  checkActive();
  checkBrowseMode();
  Bookmark here = bookmark();
  if (shared_->driver().reload()) {
    shared_->invalidate();
    catchUp();
    if (!here.empty() && bookmarkValid(here)) gotoBookmark(here);
  }
}

void Table::flushBuffers() {
  checkActive();
  shared_->sync();
}

// --- keys, ranges, bookmarks ----------------------------------------------

void Table::setRange(const std::vector<Value>& start, const std::vector<Value>& end) {
  catchUp(true);
  checkBrowseMode();
  // Both ends converted before either is kept.
  coerceKeyInto(keyScratch_, start.size(), [&](std::size_t i) -> const Value& { return start[i]; });
  coerceKeyInto(rangeScratch_, end.size(), [&](std::size_t i) -> const Value& { return end[i]; });
  rangeStart_.swap(keyScratch_);
  rangeEnd_.swap(rangeScratch_);
  hasRange_ = true;
  computeBounds();
  setPos(lo_);
  bof_ = true;
  eof_ = lo_ >= hi_;
}

void Table::cancelRange() {
  catchUp(true);
  checkBrowseMode();
  hasRange_ = false;
  computeBounds();
  setPos(lo_);
  bof_ = true;
  eof_ = lo_ >= hi_;
}

bool Table::findKey(const std::vector<Value>& key) {
  catchUp();
  checkBrowseMode();
  std::vector<Value> k = coerceKey(key);
  std::int64_t p = std::max(lo_, lowerBound(k, 0, seqSize()));
  if (p < hi_ && compareSeqKeyAt(p, k) == 0) {
    setPos(p);
    bof_ = eof_ = false;
    return true;
  }
  return false;
}

void Table::findNearest(const std::vector<Value>& key) {
  catchUp();
  checkBrowseMode();
  std::vector<Value> k = coerceKey(key);
  std::int64_t p = std::max(lo_, lowerBound(k, 0, seqSize()));
  if (p >= hi_) p = hi_ - 1;
  setPos(p);
  bof_ = eof_ = false;
  if (lo_ >= hi_) bof_ = eof_ = true;
}

bool Table::locate(std::string_view fieldNames, const std::vector<Value>& values, LocateOptions options) {
  catchUp();
  checkBrowseMode();
  std::vector<std::string> names = splitFieldList(fieldNames);
  if (names.size() != values.size()) fail("Locate needs one value per field");
  std::vector<int> nos;
  std::vector<Value> want;
  for (std::size_t i = 0; i < names.size(); ++i) {
    int f = fieldNo(names[i]);
    nos.push_back(f);
    try {
      want.push_back(coerceValue(values[i], fieldDef(f)));
    } catch (const EngineError& e) {
      fail(e.message());
    }
  }
  const TableDriver& d = shared_->driver();
  for (std::int64_t p = lo_; p < hi_; ++p) {
    std::int64_t idx = seqIndex(p);
    bool match = true;
    for (std::size_t i = 0; match && i < nos.size(); ++i) {
      Value have = d.readField(idx, nos[i]);
      auto* hs = std::get_if<std::string>(&have);
      auto* ws = std::get_if<std::string>(&want[i]);
      if (hs && ws) {
        std::string a = options.caseInsensitive ? foldCase(*hs) : *hs;
        std::string b = options.caseInsensitive ? foldCase(*ws) : *ws;
        match = options.partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
      } else {
        match = valuesEqual(have, want[i]);
      }
    }
    if (match) {
      setPos(p);
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

Bookmark Table::bookmark() {
  catchUp();
  if (!hasCurrent()) return {};
  return Bookmark{curIndex_, shared_->driver().readRecord(curIndex_)};
}

namespace {
std::int64_t findBookmark(const TableDriver& d, const Bookmark& m) {
  if (m.empty()) return -1;
  if (m.index < d.recordCount() && rowsEqual(d.readRecord(m.index), m.row)) return m.index;
  for (std::int64_t i = 0; i < d.recordCount(); ++i)
    if (rowsEqual(d.readRecord(i), m.row)) return i;
  return -1;
}
}  // namespace

bool Table::bookmarkValid(const Bookmark& mark) {
  catchUp();
  std::int64_t idx = findBookmark(shared_->driver(), mark);
  if (idx < 0) return false;
  std::int64_t p = positionOfIndex(idx);
  return p >= lo_ && p < hi_;
}

void Table::gotoBookmark(const Bookmark& mark) {
  catchUp();
  checkBrowseMode();
  std::int64_t idx = findBookmark(shared_->driver(), mark);
  if (idx < 0) fail("Record not found");
  std::int64_t p = positionOfIndex(idx);
  if (p < lo_ || p >= hi_) fail("Record not found");
  setPos(p);
  bof_ = eof_ = false;
}

}  // namespace lhp::engine
