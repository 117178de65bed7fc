// The in-memory table driver.
#include "engine/memory_table.h"

#include <algorithm>

#include "engine/engine_error.h"
#include "engine/value_util.h"

namespace lhp::engine {

// Keeps the rows in a vector whose order is the table's order. With key fields, the leading
// keyFieldCount_ fields are the key: insert and update convert the row, find its place by binary
// search and refuse duplicates before they change rows_. Without key fields, rows stay in the
// order they were added. Positions returned by a write hold only until the next one.
MemoryTable::MemoryTable(std::string name, std::vector<FieldDef> fields, int keyFieldCount)
    : RowVectorTable(std::move(name), std::move(fields)), keyFieldCount_(keyFieldCount) {
  if (keyFieldCount_ < 0 || keyFieldCount_ > static_cast<int>(fields_.size()))
    throw EngineError("Invalid number of key fields", name_);
}

std::vector<Value> MemoryTable::checkedRow(const std::vector<Value>& row) const { return convertedRow(row, keyFieldCount_); }

// Position at which a row with this key belongs; throws on a duplicate key
// (the record at `skip` is the one being updated and does not count).
std::int64_t MemoryTable::keyPosition(const std::vector<Value>& row, std::int64_t skip) const {
  std::size_t n = static_cast<std::size_t>(keyFieldCount_);
  // The search needs rows_ already sorted by key; rows added through appendRaw are not checked for
  // that.
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [n](const std::vector<Value>& a, const std::vector<Value>& b) { return compareKeys(a, b, n) < 0; });
  std::int64_t pos = it - rows_.begin();
  // Equal keys are adjacent, so the walk stops at the first different one. An insert passes -1 as
  // skip, which equals no position, so any equal key is refused.
  for (auto j = it; j != rows_.end() && compareKeys(*j, row, n) == 0; ++j) {
    if (j - rows_.begin() != skip) throw EngineError("Key violation", name_);
  }
  return pos;
}

std::int64_t MemoryTable::insert(const std::vector<Value>& row) {
  checkWritable();
  std::vector<Value> r = checkedRow(row);
  if (keyFieldCount_ == 0) {
    rows_.push_back(std::move(r));
    return recordCount() - 1;
  }
  std::int64_t pos = keyPosition(r, -1);
  rows_.insert(rows_.begin() + pos, std::move(r));
  return pos;
}

std::int64_t MemoryTable::update(std::int64_t index, const std::vector<Value>& row) {
  checkWritable();
  checkIndex(index);
  std::vector<Value> r = checkedRow(row);
  if (keyFieldCount_ == 0) {
    rows_[static_cast<std::size_t>(index)] = std::move(r);
    return index;
  }
  // The place is found while the old row is still there, so a key violation leaves the table
  // unchanged. Once that row is erased, later places drop by one: with keys 10, 20, 30, changing
  // 10 to 25 gives place 2, then 1, and the result is 20, 25, 30.
  std::int64_t pos = keyPosition(r, index);
  rows_.erase(rows_.begin() + index);
  if (pos > index) --pos;
  rows_.insert(rows_.begin() + pos, std::move(r));
  return pos;
}

void MemoryTable::remove(std::int64_t index) {
  checkWritable();
  checkIndex(index);
  rows_.erase(rows_.begin() + index);
}

void MemoryTable::restructure(const std::vector<FieldDef>& newFields, const std::vector<int>& sourceIndex) {
  if (sourceIndex.size() != newFields.size()) throw EngineError("Invalid restructure", name_);
  for (auto& row : rows_) {
    std::vector<Value> n(newFields.size());
    for (std::size_t i = 0; i < newFields.size(); ++i) {
      int s = sourceIndex[i];
      // A field without a source, or whose source lies beyond the old row, keeps a
      // default-constructed Value.
      if (s >= 0 && s < static_cast<int>(row.size())) n[i] = coerceValue(row[static_cast<std::size_t>(s)], newFields[i]);
    }
    row = std::move(n);
  }
  fields_ = newFields;
  keyFieldCount_ = std::min<int>(keyFieldCount_, static_cast<int>(fields_.size()));
}

}  // namespace lhp::engine
