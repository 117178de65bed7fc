#pragma once
// A table kept in memory: the results of queries and a test double of the
// file drivers. Follows the TableDriver contract (keyed order, duplicate
// keys refused, positions shifting with writes).

#include <memory>

#include "engine/row_vector_table.h"

namespace lhp::engine {

class MemoryTable : public RowVectorTable {
 public:
  MemoryTable(std::string name, std::vector<FieldDef> fields, int keyFieldCount = 0);

  int keyFieldCount() const override { return keyFieldCount_; }
  std::int64_t insert(const std::vector<Value>& row) override;
  std::int64_t update(std::int64_t index, const std::vector<Value>& row) override;
  void remove(std::int64_t index) override;

  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Appends without conversion or key checks (query results, already typed).
  void appendRaw(std::vector<Value> row) { rows_.push_back(std::move(row)); }
  void clear() { rows_.clear(); }
  // Replaces the structure; sourceIndex[i] is the old field of new field i or -1.
  void restructure(const std::vector<FieldDef>& newFields, const std::vector<int>& sourceIndex);

 private:
  std::vector<Value> checkedRow(const std::vector<Value>& row) const;
  std::int64_t keyPosition(const std::vector<Value>& row, std::int64_t skip) const;

  int keyFieldCount_;
};

}  // namespace lhp::engine
