#pragma once
// Which values a column keeps as they are when they are converted to its
// type in place (engine::coerceInPlace), found once for the column.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "engine/value.h"

namespace lhp::engine {

// The values coerceInPlace leaves as they are in a field of the type, found
// once for a column: blanks, those of the type's own kind, integers in its
// range. A writer of many rows skips the call for them.
class KeptValues {
 public:
  explicit KeptValues(FieldType t) {
    switch (t) {
      case FieldType::Logical: kind_ = Value(std::in_place_type<bool>).index(); break;
      case FieldType::Time:
      case FieldType::Timestamp: kind_ = Value(std::in_place_type<std::int64_t>).index(); break;
      case FieldType::Number:
      case FieldType::Currency:
      case FieldType::Bcd: kind_ = Value(std::in_place_type<double>).index(); break;
      case FieldType::Alpha:
      case FieldType::Memo: kind_ = Value(std::in_place_type<std::string>).index(); break;
      case FieldType::Date: kind_ = Value(std::in_place_type<Date>).index(); break;
      case FieldType::Bytes:
      case FieldType::Blob:
      case FieldType::Graphic:
      case FieldType::Ole: kind_ = Value(std::in_place_type<Bytes>).index(); break;
      case FieldType::Short: lo_ = -32767, hi_ = 32767; break;
      case FieldType::Long:
      case FieldType::AutoInc: lo_ = -2147483647LL, hi_ = 2147483647LL; break;
      case FieldType::FormattedMemo: break;  // two kinds (text, bytes): none kept here
    }
  }
  bool keeps(const Value& v) const {
    const std::size_t i = v.index();
    if (i == 0 || i == kind_) return true;
    const auto* n = std::get_if<std::int64_t>(&v);
    return n && *n >= lo_ && *n <= hi_;
  }

 private:
  std::size_t kind_ = std::variant_npos;
  std::int64_t lo_ = 1, hi_ = 0;  // the integers kept besides (lo_ > hi_: none)
};

}  // namespace lhp::engine
