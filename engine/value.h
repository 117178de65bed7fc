#pragma once
// Field definitions and field values shared by every table driver of the
// database engine (Paradox, dBASE, SQLite, server databases).
//
// Text values are UTF-8 inside the program; each driver converts to and
// from the code page of its file at the file boundary.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lhp::engine {

// Logical field types. The Paradox type letter of each is noted; other
// drivers map their own types onto the nearest one.
enum class FieldType : std::uint8_t {
  Alpha,          // 'A' text of a fixed byte width
  Short,          // 'S' 16-bit signed integer
  Long,           // 'I' 32-bit signed integer
  Number,         // 'N' double
  Currency,       // '$' double shown as money
  Date,           // 'D' days
  Time,           // 'T' milliseconds since midnight
  Timestamp,      // '@' milliseconds since 1.1.0001
  Logical,        // 'L'
  AutoInc,        // '+' 32-bit counter given by the table
  Bcd,            // '#' packed decimal, kept as double here
  Bytes,          // 'Y' fixed-size binary
  Memo,           // 'M' text stored in the .MB file
  FormattedMemo,  // 'F'
  Blob,           // 'B' binary stored in the .MB file
  Graphic,        // 'G'
  Ole,            // 'O'
};

struct FieldDef {
  std::string name;     // as stored in the file (case kept); lookups ignore case
  FieldType type = FieldType::Alpha;
  int size = 0;         // Alpha: width in bytes of the file's code page; Bytes: bytes;
                        // memo kinds: bytes kept in the record; Bcd: digits after the point
};

// A calendar date as the engine hands it out.
struct Date {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

// One field value. The empty state (std::monostate) is SQL NULL / a blank field.
// Integers of every width travel as int64_t, floats (number, currency, BCD)
// as double, Date as Date, Time as milliseconds since midnight (int64_t with
// the field's type telling it apart), Timestamp as milliseconds since
// 1.1.0001 00:00 (likewise), text as std::string, binary as Bytes.
using Bytes = std::vector<std::uint8_t>;
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Bytes>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// What Table::asInteger answers for a value without converting it: 0 for a
// blank, an integer in the range of a Long field as itself; nullopt for the
// rest, which asInteger converts (or refuses).
inline std::optional<std::int64_t> plainInteger(const Value& v) {
  if (isNull(v)) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&v); i && *i >= -2147483647LL && *i <= 2147483647LL) return *i;
  return std::nullopt;
}

}  // namespace lhp::engine
