#pragma once
// The part of a driver that keeps its rows in memory as a vector, one
// value per field, shared by MemoryTable and ServerTable: positions, reads
// and the conversion of a written row to the fields' types.

#include <string>
#include <vector>

#include "engine/table_driver.h"

namespace lhp::engine {

class RowVectorTable : public TableDriver {
 public:
  const std::string& tableName() const override { return name_; }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  std::int64_t recordCount() const override { return static_cast<std::int64_t>(rows_.size()); }
  std::vector<Value> readRecord(std::int64_t index) const override;
  Value readField(std::int64_t index, int field) const override;
  void sync() override {}
  bool isReadOnly() const override { return readOnly_; }

 protected:
  RowVectorTable() = default;
  RowVectorTable(std::string name, std::vector<FieldDef> fields) : name_(std::move(name)), fields_(std::move(fields)) {}

  // EngineError naming the table when index is no record position.
  void checkIndex(std::int64_t index) const;
  void checkWritable() const;
  // The row converted to the fields' types (see coerceValue); EngineError
  // naming the table on a wrong field count, a value of no field's kind or a
  // text longer than its Alpha field (the width counts characters: one byte
  // each in the files' code pages). The first keyFields fields must not be
  // blank.
  std::vector<Value> convertedRow(const std::vector<Value>& row, int keyFields) const;

  std::string name_;
  std::vector<FieldDef> fields_;
  bool readOnly_ = false;
  std::vector<std::vector<Value>> rows_;
};

}  // namespace lhp::engine
