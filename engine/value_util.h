#pragma once
// Helpers over engine values: ordering, conversion to a field's type,
// text forms, name comparison and code-page conversion.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "engine/value.h"

namespace lhp::engine {

// Total order used by every index, range and key search of the engine:
// null sorts first; numbers (bool, integers, floats) compare by value;
// text compares byte by byte (UTF-8); dates by calendar; bytes
// lexicographically. Values of unrelated kinds order by kind.
std::strong_ordering compareValues(const Value& a, const Value& b);
bool valuesEqual(const Value& a, const Value& b);
// Compares the first n values of a and b (n is clipped to both sizes).
std::strong_ordering compareKeys(const std::vector<Value>& a, const std::vector<Value>& b, std::size_t n);

// Converts a value to the representation of a field type: text "12" for an
// integer field becomes 12, a double for a date field is refused, etc.
// Text is accepted with a decimal point or a decimal comma, dates as
// "d.m.yyyy" or "yyyy-mm-dd". Throws EngineError (naming `field`) when the
// value cannot be converted.
Value coerceValue(const Value& v, const FieldDef& field);
// Whether coerceValue would give a text, date or binary value back as it is.
bool coercesToItself(const Value& v, FieldType type);

// coerceValue in place: a value already in the field's representation
// stays where it is (no copy of its text); any other becomes coerceValue's
// answer. Called for every field a row writes, hence inline.
inline void coerceInPlace(Value& v, const FieldDef& field) {
  const FieldType t = field.type;
  bool same;
  switch (v.index()) {
    case 0: return;  // null
    case 1: same = t == FieldType::Logical; break;
    case 2: {
      const std::int64_t i = *std::get_if<std::int64_t>(&v);
      if (t == FieldType::Short)
        same = i >= -32767 && i <= 32767;
      else if (t == FieldType::Long || t == FieldType::AutoInc)
        same = i >= -2147483647LL && i <= 2147483647LL;
      else
        same = t == FieldType::Time || t == FieldType::Timestamp;
      break;
    }
    case 3: same = t == FieldType::Number || t == FieldType::Currency || t == FieldType::Bcd; break;
    default: same = coercesToItself(v, t); break;
  }
  if (!same) v = coerceValue(v, field);
}

// The text form of a value as a field shows it: integers in decimal,
// floats with the Czech decimal comma and no exponent for ordinary sizes,
// dates as d.m.yyyy, logicals as "True"/"False", null as "".
std::string valueToText(const Value& v, FieldType type);

// ASCII case-insensitive comparison of names (table, column and file names):
// the base rules (SameTextAscii, UpperCaseAscii) under the engine's names.
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) { return SameTextAscii(a, b); }
inline std::string toUpperAscii(std::string_view s) { return UpperCaseAscii(s); }
std::string toLowerAscii(std::string_view s);
// Lower case of UTF-8 text for case-insensitive matching of values:
// ASCII, Latin-1 and Latin Extended-A letters (all of Czech and Slovak);
// other characters stay as they are.
std::string foldCase(std::string_view s);
std::string trimBlanks(std::string_view s);
// Splits "A;B;C" into its non-empty, trimmed parts.
std::vector<std::string> splitFieldList(std::string_view list);
// An SQL identifier in double quotes, inner quotes doubled.
std::string quoteIdent(std::string_view name);

// Converts text between code pages by name ("CP1250", "CP852", "UTF-8",
// any page the system knows; see CodePage). Characters that have no form in
// the target, and bytes that are no valid UTF-8, are replaced by '?'.
std::string convertCodePage(std::string_view text, const char* from, const char* to);

// Days since 1.1.0001 (day 1) and back, proleptic Gregorian.
std::int64_t dateToDays(const Date& d);
Date daysToDate(std::int64_t days);
bool isValidDate(const Date& d);

}  // namespace lhp::engine
