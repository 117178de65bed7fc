// The cursor the framework reads rows through, and the in-memory cursor the tests use.
#include "framework/data/data_cursor.h"

#include "base/codepage.h"

namespace lhp {

// Gives a cursor a lookup of fields by name and a linear row search built on its virtual moves,
// and implements those moves over rows held in memory. The search takes a bookmark before it walks
// and returns to it on a miss, so a hit leaves the found record current. In memory, a position
// equal to the row count stands for the end.
int DataCursor::FieldIndex(std::string_view name) const {
  for (int i = 0; i < FieldCount(); ++i) {
    if (SameTextCz(FieldName(i), name)) return i;
  }
  return -1;
}

bool DataCursor::FindByFields(const std::vector<int>& fields, const std::vector<std::string>& texts) {
  if (fields.size() != texts.size()) return false;
  std::any start = GetBookmark();
  for (First(); !Eof(); Next()) {
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k) match = FieldText(fields[k]) == texts[k];
    if (match) return true;
  }
  GotoBookmark(start);
  return false;
}

MemoryCursor::MemoryCursor(std::vector<Field> fields, std::vector<std::vector<std::string>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {}

void MemoryCursor::First() {
  ++moves;
  pos_ = 0;
  bof_ = true;
}

void MemoryCursor::Next() {
  ++moves;
  if (pos_ < rows_.size()) ++pos_;
  bof_ = false;
}

void MemoryCursor::MoveTo(std::size_t pos) {
  ++moves;
  pos_ = pos < rows_.size() ? pos : rows_.size();
  bof_ = false;
}

std::string MemoryCursor::FieldText(int field) {
  if (pos_ >= rows_.size() || field < 0) return {};
  const auto& row = rows_[pos_];
  return static_cast<std::size_t>(field) < row.size() ? row[static_cast<std::size_t>(field)] : std::string();
}

// A mark of another type is ignored. One beyond the rows, such as 5 with 3 rows, lands on 3, the
// end.
void MemoryCursor::GotoBookmark(const std::any& mark) {
  if (const auto* p = std::any_cast<std::size_t>(&mark)) {
    pos_ = *p < rows_.size() ? *p : rows_.size();
    bof_ = false;
  }
}

}  // namespace lhp
