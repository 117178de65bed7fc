// Helpers over engine values: ordering, conversion to a field type, text forms, names and code pages.
#include "engine/value_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/civil_date.h"
#include "base/codepage.h"
#include "engine/engine_error.h"

namespace lhp::engine {

namespace {

// Orders engine values, converts them to what a field type holds, and renders them as text. A
// comparison ranks both values by kind first and looks at their contents only when the ranks
// agree. A conversion goes by the field type: it hands text to the parse helpers, integers to
// checkedInteger and numbers or dates bound for a text field to valueToText, and ends in an
// EngineError naming the field when nothing fits. The functions keep no state, so they can be
// called in any order.
int kindRank(const Value& v) {
  switch (v.index()) {
    case 0: return 0;              // null
    case 1: case 2: case 3: return 1;  // numbers
    case 4: return 2;              // text
    case 5: return 3;              // date
    default: return 4;             // bytes
  }
}

// Relies on the order of the alternatives in Value: indexes 1 to 3 are bool, int64_t and double.
// kindRank counts on the same order.
bool isNumber(const Value& v) { return v.index() >= 1 && v.index() <= 3; }

// The value must be a bool, integer or double; for another kind the final std::get throws
// std::bad_variant_access.
double asDouble(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

std::strong_ordering fromPartial(std::partial_ordering p) {
  if (p == std::partial_ordering::less) return std::strong_ordering::less;
  if (p == std::partial_ordering::greater) return std::strong_ordering::greater;
  return std::strong_ordering::equal;  // NaN compares equal to keep the order total
}

// A comma counts as a decimal point, so "12,5" and "12.5" both give 12.5. "1,234.5" becomes
// "1.234.5" and is refused, because parsing stops before the end. On a false return, out may
// already hold the part that was read.
bool parseNumberText(std::string_view s, double& out) {
  std::string t = trimBlanks(s);
  if (t.empty()) return false;
  std::replace(t.begin(), t.end(), ',', '.');
  const char* b = t.data();
  const char* e = b + t.size();
  // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over here.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Takes whole numbers only: "12.5" stops at the point, and a number too big for 64 bits reports an
// error; both return false.
bool parseIntText(std::string_view s, std::int64_t& out) {
  std::string t = trimBlanks(s);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Tries year-month-day, then day.month.year, then eight bare digits. d is overwritten before the
// calendar check, so use it only after a true return.
bool parseDateText(std::string_view s, Date& d) {
  std::string t = trimBlanks(s);
  int a = 0, b = 0, c = 0;
  char tail = 0;
  // The extra %c catches trailing text: "2024-05-01x" yields four items instead of three and does
  // not match.
  if (std::sscanf(t.c_str(), "%d-%d-%d%c", &a, &b, &c, &tail) == 3) {
    d = Date{a, b, c};
  } else if (std::sscanf(t.c_str(), "%d.%d.%d%c", &a, &b, &c, &tail) == 3) {
    // The day comes first in this form, so "1.5.2024" is read as 1, 5, 2024 and stored as year
    // 2024, month 5, day 1.
    d = Date{c, b, a};
  } else if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    // "20240501" gives 2024, 5 and 1. The digit test before it means std::stoi cannot throw here.
    d = Date{std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2))};
  } else {
    return false;
  }
  return isValidDate(d);
}

// Being noreturn, a call to this can close a switch case without falling into the next one.
[[noreturn]] void badValue(const FieldDef& f, const char* what) {
  throw EngineError(std::string("Invalid value for field ") + f.name + ": " + what);
}

std::int64_t checkedInteger(const Value& v, const FieldDef& f) {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* d = std::get_if<double>(&v)) {
    // Casting a double outside the int64_t range is undefined, so NaN, infinities and huge values
    // must be stopped before the cast.
    if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) badValue(f, "number out of range");
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    return static_cast<std::int64_t>(std::nearbyint(*d));
  }
  if (auto* s = std::get_if<std::string>(&v)) {
    std::int64_t i = 0;
    // The integer parse comes first so that long numbers keep all their digits; a double is exact
    // only up to 2^53. Text such as "12,0" fails here and is then read as a double and rounded.
    if (parseIntText(*s, i)) return i;
    double d = 0;
    if (parseNumberText(*s, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(std::nearbyint(d));
    badValue(f, "not an integer");
  }
  badValue(f, "not an integer");
}

}  // namespace

std::strong_ordering compareValues(const Value& a, const Value& b) {
  int ra = kindRank(a), rb = kindRank(b);
  // Different kinds never compare by content: the number 5 sorts before the text "3".
  if (ra != rb) return ra <=> rb;
  switch (ra) {
    case 0: return std::strong_ordering::equal;
    case 1:
      // Two integers compare as integers to stay exact beyond 2^53. Other pairs go through double,
      // so true, 1 and 1.0 are equal.
      if (a.index() == 2 && b.index() == 2) return std::get<std::int64_t>(a) <=> std::get<std::int64_t>(b);
      return fromPartial(asDouble(a) <=> asDouble(b));
    case 2: {
      // std::string compares its chars as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII.
      int c = std::get<std::string>(a).compare(std::get<std::string>(b));
      return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    case 3: {
      const Date& x = std::get<Date>(a);
      const Date& y = std::get<Date>(b);
      if (auto c = x.year <=> y.year; c != 0) return c;
      if (auto c = x.month <=> y.month; c != 0) return c;
      return x.day <=> y.day;
    }
    default: {
      const Bytes& x = std::get<Bytes>(a);
      const Bytes& y = std::get<Bytes>(b);
      return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
    }
  }
}

bool valuesEqual(const Value& a, const Value& b) { return compareValues(a, b) == 0; }

std::strong_ordering compareKeys(const std::vector<Value>& a, const std::vector<Value>& b, std::size_t n) {
  // Clipping makes a shorter key equal to a longer one that starts with it: {5} matches {5, "a"}.
  // With n of 0 any two keys are equal.
  n = std::min({n, a.size(), b.size()});
  for (std::size_t i = 0; i < n; ++i) {
    auto c = compareValues(a[i], b[i]);
    if (c != 0) return c;
  }
  return std::strong_ordering::equal;
}

Value coerceValue(const Value& v, const FieldDef& f) {
  if (isNull(v)) return v;
  // Blank text becomes null for a number, date, logical or binary field, while text and memo
  // fields keep it, spaces included.
  if (auto* s = std::get_if<std::string>(&v); s && f.type != FieldType::Alpha && f.type != FieldType::Memo &&
                                              f.type != FieldType::FormattedMemo && trimBlanks(*s).empty()) {
    return Value{};  // an empty text clears a non-text field
  }
  switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
      if (auto* s = std::get_if<std::string>(&v)) return *s;
      // A formatted memo is read as its stored bytes: they go back as they came.
      if (f.type == FieldType::FormattedMemo && std::holds_alternative<Bytes>(v)) return v;
      // The text form follows the kind of the value, not of the field: integer 12 becomes "12" and
      // double 1.5 becomes "1,5".
      if (isNumber(v) || std::holds_alternative<Date>(v)) {
        FieldType t = std::holds_alternative<std::int64_t>(v) ? FieldType::Long
                      : std::holds_alternative<double>(v)     ? FieldType::Number
                      : std::holds_alternative<bool>(v)       ? FieldType::Logical
                                                              : FieldType::Date;
        return valueToText(v, t);
      }
      badValue(f, "not a text");
    case FieldType::Short: {
      std::int64_t i = checkedInteger(v, f);
      // -32768 is refused as well. coerceInPlace repeats these limits and those of Long and
      // AutoInc, so change them together.
      if (i < -32767 || i > 32767) badValue(f, "number out of range");
      return i;
    }
    case FieldType::Long:
    case FieldType::AutoInc: {
      std::int64_t i = checkedInteger(v, f);
      if (i < -2147483647LL || i > 2147483647LL) badValue(f, "number out of range");
      return i;
    }
    case FieldType::Time:
    case FieldType::Timestamp:
      if (std::holds_alternative<std::int64_t>(v)) return v;
      return checkedInteger(v, f);
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: {
      if (isNumber(v)) return asDouble(v);
      if (auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        if (parseNumberText(*s, d)) return d;
      }
      badValue(f, "not a number");
    }
    case FieldType::Date: {
      if (std::holds_alternative<Date>(v)) return v;
      if (auto* s = std::get_if<std::string>(&v)) {
        Date d;
        if (parseDateText(*s, d)) return d;
      }
      badValue(f, "not a date");
    }
    case FieldType::Logical: {
      // A double has no branch here and is refused, even 1.0; an integer is true when it is not
      // zero.
      if (auto* b = std::get_if<bool>(&v)) return *b;
      if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
      if (auto* s = std::get_if<std::string>(&v)) {
        std::string t = toUpperAscii(trimBlanks(*s));
        if (t == "TRUE" || t == "T" || t == "Y" || t == "1" || t == "ANO") return true;
        if (t == "FALSE" || t == "F" || t == "N" || t == "0" || t == "NE") return false;
      }
      badValue(f, "not a logical value");
    }
    case FieldType::Bytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole:
      if (std::holds_alternative<Bytes>(v)) return v;
      if (auto* s = std::get_if<std::string>(&v)) return Bytes(s->begin(), s->end());
      badValue(f, "not binary data");
  }
  return v;
}

// Must agree with coerceValue, since coerceInPlace skips the conversion when this is true. Null,
// bool and numbers get false here because coerceInPlace judges them itself.
bool coercesToItself(const Value& v, FieldType t) {
  if (std::holds_alternative<std::string>(v)) return t == FieldType::Alpha || t == FieldType::Memo || t == FieldType::FormattedMemo;
  if (std::holds_alternative<Date>(v)) return t == FieldType::Date;
  if (std::holds_alternative<Bytes>(v))
    return t == FieldType::Bytes || t == FieldType::Blob || t == FieldType::Graphic || t == FieldType::Ole ||
           t == FieldType::FormattedMemo;
  return false;
}

// The type matters only for integers, where it tells a time or timestamp from a plain number.
std::string valueToText(const Value& v, FieldType type) {
  if (isNull(v)) return {};
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* i = std::get_if<std::int64_t>(&v)) {
    if (type == FieldType::Time) {
      std::int64_t ms = *i;
      char buf[32];
      // 3723000 ms gives "1:02:03"; the hours are not padded and the milliseconds are dropped.
      std::snprintf(buf, sizeof buf, "%d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                    static_cast<int>(ms / 1000 % 60));
      return buf;
    }
    if (type == FieldType::Timestamp) {
      std::int64_t ms = *i;
      // Day numbers start at 1, so 0 ms must map to day 1, which is 1.1.0001.
      Date d = daysToDate(ms / 86400000 + 1);
      std::int64_t t = ms % 86400000;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d.%d.%d %d:%02d:%02d", d.day, d.month, d.year, static_cast<int>(t / 3600000),
                    static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 % 60));
      return buf;
    }
    return std::to_string(*i);
  }
  if (auto* d = std::get_if<double>(&v)) {
    if (!std::isfinite(*d)) return "0";
    char buf[64];
    // Whole numbers below 1e15 print in full without an exponent. The rest get 15 significant
    // digits, so 0.1 shows as "0,1" without binary rounding noise.
    if (*d == std::nearbyint(*d) && std::fabs(*d) < 1e15) {
      std::snprintf(buf, sizeof buf, "%.0f", *d);
    } else {
      std::snprintf(buf, sizeof buf, "%.15g", *d);
    }
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    // Negative zero prints as "-0".
    if (s == "-0") s = "0";
    return s;
  }
  if (auto* d = std::get_if<Date>(&v)) {
    return std::to_string(d->day) + "." + std::to_string(d->month) + "." + std::to_string(d->year);
  }
  const Bytes& b = std::get<Bytes>(v);
  return std::string(b.begin(), b.end());
}

std::string toLowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

namespace {
// Upper and lower case alternate in Latin Extended-A, but which parity is upper changes by range:
// 0x10C goes to 0x10D, while 0x17D goes to 0x17E. The code points listed first have no partner in
// that scheme and stay, and 0x178 has its lower case back in Latin-1.
char32_t lowerCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  return c;
}
}  // namespace

std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    // Two-byte sequences cover all the letters lowerCodePoint changes beyond ASCII. Bytes C4 8C
    // decode to 0x10C and come out as C4 8D.
    if ((c & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      char32_t cp = static_cast<char32_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
      AppendUtf8(out, lowerCodePoint(cp));
      i += 2;
      continue;
    }
    // Longer sequences and malformed bytes are copied one byte at a time, unchanged.
    out += s[i++];
  }
  return out;
}

std::string trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> splitFieldList(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // When no separator is left, p becomes the list size and start moves past it, which ends the
  // loop. "A;;B; " gives A and B.
  while (start <= list.size()) {
    std::size_t p = list.find(';', start);
    if (p == std::string_view::npos) p = list.size();
    std::string part = trimBlanks(list.substr(start, p - start));
    if (!part.empty()) out.push_back(part);
    start = p + 1;
  }
  return out;
}

std::string quoteIdent(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

std::string convertCodePage(std::string_view text, const char* from, const char* to) {
  // Empty text returns before the lookup, so an unknown page name raises no error for it.
  if (text.empty()) return {};
  const CodePage* source = CodePage::find(from);
  const CodePage* target = CodePage::find(to);
  if (!source || !target) throw EngineError(std::string("Unsupported code page conversion ") + from + " -> " + to);
  return target->fromUtf8(source->toUtf8(text), UnmappablePolicy::Replace);
}

bool isValidDate(const Date& d) { return IsValidCivilDate(d.year, d.month, d.day); }

// daysToDate subtracts the same constant; both must use it to remain inverses.
std::int64_t dateToDays(const Date& d) { return DaysFromCivil(d.year, d.month, d.day) + kDayNumberOf1970; }

Date daysToDate(std::int64_t days) {
  const CivilDate c = CivilFromDays(days - kDayNumberOf1970);
  return Date{c.year, c.month, c.day};
}

}  // namespace lhp::engine
