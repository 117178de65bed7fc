// Rows kept as a vector: positions, reads and the conversion of written rows.
#include "engine/row_vector_table.h"

#include "engine/engine_error.h"
#include "engine/value_util.h"

namespace lhp::engine {

// Guards and reads rows held in memory, and prepares written rows for the derived drivers. Reads
// check the position before indexing and return copies; convertedRow() builds a new row and stores
// nothing, so a failed check leaves the table as it was.
void RowVectorTable::checkIndex(std::int64_t index) const {
  if (index < 0 || index >= recordCount()) throw EngineError("Record position out of range", name_);
}

void RowVectorTable::checkWritable() const {
  if (readOnly_) throw EngineError("Table is read only", name_);
}

std::vector<Value> RowVectorTable::readRecord(std::int64_t index) const {
  checkIndex(index);
  return rows_[static_cast<std::size_t>(index)];
}

Value RowVectorTable::readField(std::int64_t index, int field) const {
  checkIndex(index);
  if (field < 0 || field >= static_cast<int>(fields_.size())) throw EngineError("Field number out of range", name_);
  return rows_[static_cast<std::size_t>(index)][static_cast<std::size_t>(field)];
}

std::vector<Value> RowVectorTable::convertedRow(const std::vector<Value>& row, int keyFields) const {
  if (row.size() != fields_.size()) throw EngineError("Record has the wrong number of fields", name_);
  std::vector<Value> out(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    try {
      out[i] = coerceValue(row[i], fields_[i]);
    } catch (const EngineError& e) {
      // Thrown again to add the table name, which coerceValue is not given.
      throw EngineError(e.message(), name_);
    }
    if (auto* s = std::get_if<std::string>(&out[i]); s && fields_[i].type == FieldType::Alpha && fields_[i].size > 0) {
      // Counts UTF-8 characters by skipping continuation bytes: C3 A9 counts as 1. A size of 0
      // sets no limit.
      int chars = 0;
      for (unsigned char c : *s) chars += (c & 0xC0) != 0x80;
      if (chars > fields_[i].size) throw EngineError("Value too long for field " + fields_[i].name, name_);
    }
  }
  // Checked after conversion, so a value that became null counts as blank. keyFields must not
  // exceed the field count.
  for (int k = 0; k < keyFields; ++k)
    if (isNull(out[static_cast<std::size_t>(k)])) throw EngineError("Key field " + fields_[static_cast<std::size_t>(k)].name + " is blank", name_);
  return out;
}

}  // namespace lhp::engine
