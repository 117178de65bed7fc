// The table cursor's order and restriction: index order, ranges, keys, master-detail bounds, bookmarks, following changes.
#include "engine/table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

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
bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// True when the code page writes every ASCII character as the same byte.
bool keepsAscii(const std::string& codePage) {
  thread_local std::string lastPage;
  thread_local bool lastAnswer = false;
  if (codePage == lastPage) return lastAnswer;
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  bool keeps = false;
  try {
    keeps = convertCodePage(all, "UTF-8", codePage.c_str()) == all;
  } catch (const std::exception&) {
    return false;  // the comparison reports an unknown code page itself
  }
  lastPage = codePage;
  lastAnswer = keeps;
  return keeps;
}
// True when coerceValue gives v back unchanged for a field of the type: an
// integer in the range of an integer field, a number of a number field.
bool keyKeepsValue(const Value& v, FieldType type) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    if (type == FieldType::Short) return *i >= -32767 && *i <= 32767;
    if (type == FieldType::Long || type == FieldType::AutoInc) return *i >= -2147483647LL && *i <= 2147483647LL;
    return false;
  }
  if (std::holds_alternative<double>(v)) return type == FieldType::Number || type == FieldType::Currency;
  return false;
}
}  // namespace

// --- order and restriction --------------------------------------------

void Table::resolveIndex() {
  boundsHold_ = false;
  const TableDriver& d = shared_->driver();
  indexFields_.clear();
  ordered_ = false;
  keyCodePage_ = d.keyCodePage();
  keyPageKeepsAscii_ = !keyCodePage_.empty() && keepsAscii(keyCodePage_);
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
  if (!ordered_) {
    order_.reset();
    return;
  }
  // Another cursor ordered alike may have made it for the table as it is.
  order_ = shared_->orderBy(indexFields_, keyCodePage_);
  CursorOrder& o = *order_;
  if (o.made && o.generation == shared_->generation()) return;
  std::vector<std::uint32_t>().swap(o.entries);
  o.own = false;
  o.made = false;  // until it is whole
  const std::uint64_t generation = shared_->generation();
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
      o.own = true;
      o.made = true;
      o.generation = generation;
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
  o.entries.reserve(slots.size());
  for (const Slot& slot : slots) o.entries.push_back(slot.index);
  o.made = true;
  o.generation = generation;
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
  return explicitOrder() ? static_cast<std::int64_t>(entries().size()) : shared_->driver().recordCount();
}

std::int64_t Table::seqIndex(std::int64_t pos) const {
  return explicitOrder() ? static_cast<std::int64_t>(entries()[static_cast<std::size_t>(pos)]) : pos;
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
  // Two integers (links, identifiers) as compareValues orders them.
  if (const auto* x = std::get_if<std::int64_t>(&a))
    if (const auto* y = std::get_if<std::int64_t>(&b)) return *x <=> *y;
  if (ordered_ || keyCodePage_.empty()) return compareValues(a, b);
  auto* x = std::get_if<std::string>(&a);
  auto* y = std::get_if<std::string>(&b);
  if (!x || !y) return compareValues(a, b);
  // Plain ASCII texts are the same bytes in the key's code page: no
  // conversion needed to order them (most keys are digits and letters).
  if (keyPageKeepsAscii_ && isAscii(*x) && isAscii(*y)) {
    const int r = x->compare(*y);
    return r < 0 ? std::strong_ordering::less : r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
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
    // An integer key orders as compareValues does, which the driver
    // compares where the value lies, without reading it out.
    const auto c = std::holds_alternative<std::int64_t>(key[i]) ? d.compareFields(pos, &indexFields_[i], &key[i], 1)
                                                               : compareSeqField(d.readField(pos, indexFields_[i]), key[i]);
    if (c != 0) return c;
  }
  return std::strong_ordering::equal;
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

std::int64_t Table::lowerBound(const std::vector<Value>& key) const {
  // A search mostly lands next to the one before (identifiers drawn in
  // order, a walk): it gallops out from the current record.
  return boundNear(pos_, [&](std::int64_t p) { return compareSeqKeyAt(p, key) < 0; });
}

std::int64_t Table::entryPosition(std::int64_t index, bool nearEnd) const {
  // The record's key is read once and compared with each entry's in the driver.
  const TableDriver& d = shared_->driver();
  std::vector<Value>& key = entryKey_;
  key.clear();
  for (int f : indexFields_) key.push_back(d.readField(index, f));
  auto before = [&](std::uint32_t e) {
    auto c = compareRecordKey(e, key);
    return c < 0 || (c == 0 && e < index);
  };
  std::size_t lo = 0, hi = entries().size();
  if (nearEnd) {
    // Back from the end in growing steps: a record added at the end of
    // the table mostly has (one of) the greatest keys.
    for (std::size_t step = 1; hi > lo; step *= 2) {
      if (step >= hi) break;
      const std::size_t p = hi - step;
      if (before(entries()[p])) {
        lo = p + 1;
        break;
      }
      hi = p;
    }
  }
  auto it = std::partition_point(entries().begin() + static_cast<std::ptrdiff_t>(lo),
                                 entries().begin() + static_cast<std::ptrdiff_t>(hi), before);
  return it - entries().begin();
}

std::int64_t Table::positionOfIndex(std::int64_t index) const {
  if (index < 0) return -1;
  if (!explicitOrder()) return index < seqSize() ? index : -1;
  if (index >= shared_->driver().recordCount()) return -1;
  std::int64_t p = entryPosition(index);
  if (p < static_cast<std::int64_t>(entries().size()) && entries()[static_cast<std::size_t>(p)] == index) return p;
  auto it = std::find(entries().begin(), entries().end(), static_cast<std::uint32_t>(index));
  return it == entries().end() ? -1 : it - entries().begin();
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
    const FieldDef& def = defs[static_cast<std::size_t>(indexFields_[i])];
    // A key value already of its field's kind and range is what the
    // conversion gives back (the links and identifiers of a walk, mostly).
    if (keyKeepsValue(v, def.type)) {
      k.push_back(v);
      continue;
    }
    try {
      k.push_back(coerceValue(v, def));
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
  // Without a copy of the master's values first. The values are read as
  // value(name) reads them, the master caught up once for the key (before
  // its first value, as the first value(name) did); the master fields'
  // numbers are kept while the master's field list is the one they were
  // found in.
  coerceKeyInto(k, masterNames_.size(), [&](std::size_t i) {
    if (i == 0) {
      master_->catchUpForward();
      master_->checkNames(true);
      if (masterNosOf_ != master_ || !(masterNosFor_ == master_->namesFor_) || masterNos_.size() != masterNames_.size()) {
        masterNos_.assign(masterNames_.size(), -1);
        masterNosOf_ = master_;
        masterNosFor_ = master_->namesFor_;
      }
    }
    int& no = masterNos_[i];
    if (no < 0) no = master_->caughtUpFieldNo(masterNames_[i]);
    return master_->currentValue(no);
  });
}

std::int64_t Table::nextStart(std::int64_t lastLo, std::int64_t lastHi) const {
  const std::int64_t stepped = lastLo + loStep_;
  return stepped > lastHi ? stepped : lastHi;
}

bool Table::detailEnds(const std::vector<Value>*& lower, const std::vector<Value>*& upper) const {
  const std::vector<Value>& key = boundsKey_;
  lower = upper = &key;
  if (!hasRange_) return false;
  // A range lies on the same index fields as the master key: of the
  // two, the one that restricts more answers each end, so that a
  // detail with a range costs the two searches of one without.
  auto prefix = [&](const std::vector<Value>& a) {
    const std::size_t n = std::min(a.size(), key.size());
    for (std::size_t i = 0; i < n; ++i)
      if (auto c = compareSeqField(a[i], key[i]); c != 0) return c;
    return std::strong_ordering::equal;
  };
  const auto s = prefix(rangeStart_), e = prefix(rangeEnd_);
  if (s == 0 && rangeStart_.size() > key.size()) lower = &rangeStart_;
  if (e == 0 && rangeEnd_.size() > key.size()) upper = &rangeEnd_;
  return s > 0 || e < 0;
}

bool Table::boundsFollowInsert(std::int64_t q) {
  const std::vector<Value>* lower = nullptr;
  const std::vector<Value>* upper = nullptr;
  bool empty = false;
  if (master_ && !masterNames_.empty()) {
    // Only while the master stands on a row of the key they were found for.
    if (!boundsByKey_ || !master_->active()) return false;
    std::vector<Value>& key = keyScratch_;
    masterKeyInto(key);  // the master caught up for it
    if (!master_->hasCurrent() || key.size() != boundsKey_.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
      if (compareSeqField(key[i], boundsKey_[i]) != 0) return false;
    empty = detailEnds(lower, upper);
  } else if (hasRange_) {
    lower = &rangeStart_;
    upper = &rangeEnd_;
  } else {
    return false;  // the whole sequence: nothing to search
  }
  // The rows of the bounds lie together in the order: a record put
  // between two of them is one of them, one put before them moves them
  // on, and only one put at either end is compared with the ends.
  if (q < lo_) {
    ++lo_;
    ++hi_;
  } else if (q > lo_ && q < hi_) {
    ++hi_;
  } else if (q == lo_ && compareSeqKeyAt(q, *lower) < 0) {
    ++lo_;
    ++hi_;
  } else if (q <= hi_ && !empty && compareSeqKeyAt(q, *upper) <= 0) {
    ++hi_;  // at the start (not below the lower end) or at the end, in the bounds
  }
  boundsHold_ = true;
  return true;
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
    // A known key was read just now from the master, caught up for it and on
    // a row (which it then has): it need not catch up again to say so.
    if (!master_->active() || (!knownKey && master_->recordCount() == 0) || !master_->hasCurrent()) {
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
    const std::vector<Value>* lower = &key;
    const std::vector<Value>* upper = &key;
    const bool empty = detailEnds(lower, upper);
    // The next master row's details usually begin where the last ended, or
    // as far on as the last began after the one before (rows of other
    // ranges between), and as many of them as the last had.
    // The last row the search of the start compared, and how.
    std::int64_t probed = -1;
    std::strong_ordering probe = std::strong_ordering::less;
    lo_ = boundNear(
        nextStart(lastLo, lastHi),
        [&](std::int64_t p) {
          probe = compareSeqKeyAt(p, *lower);
          probed = p;
          return probe < 0;
        },
        known);
    loStep_ = lo_ - lastLo;
    // The rows before lo_ are below the lower end, so not above the upper
    // one (an upper end below the lower leaves no rows either way); the row
    // at lo_, found equal to the key that is both ends, is not above it either.
    const std::int64_t notAbove = lower == upper && probed == lo_ && probe == 0 ? lo_ + 1 : lo_;
    hi_ = empty ? lo_
                : boundNear(lo_ + std::max<std::int64_t>(lastHi - lastLo, 0),
                            [&](std::int64_t p) { return compareSeqKeyAt(p, *upper) <= 0; }, notAbove);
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
  const bool boundsHeld = boundsHold_;
  boundsHold_ = false;  // the rows are the table's as it is now
  // (room kept from one call to the next: a cursor follows a post at a time)
  std::vector<const TableChange*>& changes = changesScratch_;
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
  followedAt_ = -1;
  if (ordered_) followOrder(changes);
  // One record added (a detail row posted through another cursor): the
  // bounds found before it follow it where it was put, without a search.
  const bool oneInsert = changes.size() == 1 && changes.front()->kind == TableChange::Kind::Insert && changes.front()->to >= 0;
  const std::int64_t insertedAt = !oneInsert ? -1 : ordered_ ? followedAt_ : changes.front()->to;
  seenGen_ = shared_->generation();
  if (!(boundsHeld && insertedAt >= 0 && !shared_->driver().streaming() && boundsFollowInsert(insertedAt))) computeBounds();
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

void Table::followOrder(const std::vector<const TableChange*>& changes) {
  if (!order_) {
    rebuildOrder();
    return;
  }
  CursorOrder& o = *order_;
  const std::uint64_t now = shared_->generation();
  if (o.made && o.generation == now) return;  // another cursor ordered alike brought it up to date
  auto follow = [&](const std::vector<const TableChange*>& c) {
    return c.size() == 1 ? followChange(*c.front()) : followInserts(c);
  };
  bool followed = false;
  if (o.made) {
    // Unmade while it changes: a follow that throws half way leaves it to be made anew.
    o.made = false;
    if (o.generation == seenGen_) {
      followed = follow(changes);
    } else {
      // Another cursor followed some of the changes since this one caught up.
      std::vector<const TableChange*> since;
      followed = shared_->changesSince(o.generation, since) && !since.empty() && follow(since);
      followedAt_ = -1;  // placed for changes other than this cursor's
    }
  }
  if (followed) {
    o.made = true;
    o.generation = now;
  } else {
    rebuildOrder();
  }
}

bool Table::followChange(const TableChange& c) {
  const std::int64_t n = shared_->driver().recordCount();
  if (n > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::int64_t from = c.kind == TableChange::Kind::Insert ? -1 : c.from;
  const std::int64_t to = c.kind == TableChange::Kind::Remove ? -1 : c.to;
  const std::int64_t delta = (to >= 0 ? 1 : 0) - (from >= 0 ? 1 : 0);
  if (to >= n || (!ownOrder() && static_cast<std::int64_t>(entries().size()) + delta != n))
    return false;  // the driver does not hold the table the change left
  if (ownOrder()) {
    // The other records keep their order; so does the table's own order
    // while the changed record lies between its neighbours.
    if (to < 0 || inTableOrder(to)) {
      followedAt_ = to;
      return true;
    }
    order_->own = false;
    entries().reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
      if (i != to) entries().push_back(static_cast<std::uint32_t>(i));
  } else {
    if (from >= 0) {
      auto it = std::find(entries().begin(), entries().end(), static_cast<std::uint32_t>(from));
      if (it == entries().end()) return false;
      entries().erase(it);
      for (std::uint32_t& e : entries())
        if (e > from) --e;
    }
    // A record added (or moved) to the end of the table moves none of the others.
    if (to >= 0 && to < n - 1)
      for (std::uint32_t& e : entries())
        if (e >= to) ++e;
  }
  if (to >= 0) {
    followedAt_ = entryPosition(to, to == n - 1);
    entries().insert(entries().begin() + followedAt_, static_cast<std::uint32_t>(to));
  }
  return true;
}

// Several inserts since the order was last made (a detail table filled
// through another cursor): the records they added go into the order one by
// one; every other record keeps its key, so its place among the others.
bool Table::followInserts(const std::vector<const TableChange*>& changes) {
  const std::int64_t n = shared_->driver().recordCount();
  if (n > std::numeric_limits<std::uint32_t>::max()) return false;
  std::vector<std::int64_t> added;  // the table positions of the added records now, ascending
  for (const TableChange* c : changes) {
    if (c->kind != TableChange::Kind::Insert || c->to < 0) return false;
    for (std::int64_t& a : added)
      if (a >= c->to) ++a;
    added.insert(std::lower_bound(added.begin(), added.end(), c->to), c->to);
  }
  // Many new records are sorted faster all together.
  if (added.empty() || static_cast<std::int64_t>(added.size()) * 8 > n || added.back() >= n) return false;
  if (!ownOrder() && static_cast<std::int64_t>(entries().size() + added.size()) != n) return false;
  if (ownOrder()) {
    // Every pair of neighbours in order keeps the whole table in order.
    if (std::all_of(added.begin(), added.end(), [&](std::int64_t a) { return inTableOrder(a); })) return true;
    order_->own = false;
    entries().clear();
    entries().reserve(static_cast<std::size_t>(n));
    std::size_t j = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      if (j < added.size() && added[j] == i) {
        ++j;
        continue;
      }
      entries().push_back(static_cast<std::uint32_t>(i));
    }
  } else {
    // A record that was at i is now at i plus the added records before it:
    // the j-th added record has added[j] - j old records before it.
    std::vector<std::int64_t> before(added.size());
    for (std::size_t j = 0; j < added.size(); ++j) before[j] = added[j] - static_cast<std::int64_t>(j);
    // Records before the first added one stay where they were (all of
    // them, when the rows were added at the end).
    const std::int64_t unmoved = before.front();
    if (unmoved < static_cast<std::int64_t>(entries().size()))
      for (std::uint32_t& e : entries())
        if (static_cast<std::int64_t>(e) >= unmoved)
          e += static_cast<std::uint32_t>(std::upper_bound(before.begin(), before.end(), static_cast<std::int64_t>(e)) - before.begin());
  }
  const std::int64_t tail = n - static_cast<std::int64_t>(added.size());
  for (std::int64_t a : added) entries().insert(entries().begin() + entryPosition(a, a >= tail), static_cast<std::uint32_t>(a));
  return true;
}

void Table::catchUp(bool boundsFollow) {
  checkActive();
  if (shared_->driver().streaming()) {
    shared_->driver().readAll();  // the positions read so far stay where they were
    computeBounds();
  }
  catchUpForward(boundsFollow);
}

void Table::catchUpForward(bool boundsFollow) {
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
          for (std::size_t i = 0; same && i < key.size(); ++i) {
            const auto* x = std::get_if<std::int64_t>(&key[i]);
            const auto* y = std::get_if<std::int64_t>(&boundsKey_[i]);
            same = x && y ? *x == *y : valuesEqual(key[i], boundsKey_[i]);
          }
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
  std::int64_t p = std::max(lo_, lowerBound(k));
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
  std::int64_t p = std::max(lo_, lowerBound(k));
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
