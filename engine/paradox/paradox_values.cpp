// Field values in Paradox records: day numbers of dates, the byte encodings of each field type,
// decoding and encoding of records and the conversions of restructure.
#include "engine/paradox/paradox_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/byte_order.h"
#include "base/civil_date.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_field_loads.h"
#include "engine/value_util.h"

namespace lhp::engine::paradox {

// ---- dates ----------------------------------------------------------------

// The Paradox day number (1.1.0001 is day 1) of a date and back.
std::int64_t dayNumber(const Date& date) { return DaysFromCivil(date.year, date.month, date.day) + kDayNumberOf1970; }

// The inverse of dayNumber(): day 1 gives 1.1.0001 and day 2 gives 2.1.0001.
Date dateOfDay(std::int64_t day) {
  const CivilDate c = CivilFromDays(day - kDayNumberOf1970);
  return Date{c.year, c.month, c.day};
}

// encodeField() asks this before it computes a day number, so a date such as 30.2. is refused
// instead of being stored as some other day.
bool validDate(const Date& d) { return IsValidCivilDate(d.year, d.month, d.day); }

// ---- value encodings ------------------------------------------------------

bool allZero(const std::uint8_t* p, int n) {
  // A blank field is all zero bytes, which is what this tells for the kinds whose first byte alone
  // does not.
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

std::int64_t getInt(const std::uint8_t* p, int n) { return intOf(loadBe(p, n), n); }

// Big-endian with the sign bit inverted, so the bytes compare in numeric order. In two bytes 1
// becomes 80 01, 0 becomes 80 00 and -1 becomes 7F FF. The lowest value of a width becomes all
// zeros, the same as a blank field, so callers must keep it out.
void putInt(std::uint8_t* p, int n, std::int64_t value) {
  writeBe(p, n, static_cast<std::uint64_t>(value) ^ (1ULL << (8 * n - 1)));
}

double getDouble(const std::uint8_t* p) { return doubleOf(loadBe(p, 8)); }

// Like putInt(), this makes the bytes compare in numeric order and keeps zero apart from a blank.
// A positive number gets its top bit set and a negative one has all its bits inverted: 1.0 (3F F0
// 00...) becomes BF F0 00..., -1.0 (BF F0 00...) becomes 40 0F FF..., and 0.0 becomes 80 00 00...
void putDouble(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  writeBe(p, 8, bits);
  if (p[0] & 0x80) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
  } else {
    p[0] |= 0x80;
  }
}

namespace {

// A value takes 17 bytes: a first byte with the sign in its top bit and the number of decimals in
// its low six bits, then 32 digits of four bits each. The digits of a negative value are inverted.
// The result is empty when the bytes are no such value.
std::optional<double> getBcd(const std::uint8_t* p, int decimals) {
  const bool negative = (p[0] & 0x80) == 0;
  const std::uint8_t flip = negative ? 0x0F : 0x00;
  // The count of decimals is stored in every value and has to agree with the field's declaration,
  // or the point would land in the wrong place.
  if ((p[0] & 0x3F) != decimals) return std::nullopt;
  std::string text;
  if (negative) text += '-';
  // i counts half bytes from the start of the value, so the digits run from 2 (the high half of
  // byte 1) to 33 (the low half of byte 16). With 4 decimals the point goes in before half byte
  // 30.
  for (int i = 2; i < 34; ++i) {
    if (i == 34 - decimals) text += '.';
    std::uint8_t nibble = (i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4) ^ flip;
    if (nibble > 9) {
      // The Windows engine leaves the low decimals beyond the precision it
      // stored unset; the value is the digits before them.
      if (i < 34 - decimals) return std::nullopt;
      // The digits read so far stand: with 4 decimals, 1.23 whose last byte is FF stops after the
      // 3 and still reads as 1.23.
      break;
    }
    text += static_cast<char>('0' + nibble);
  }
  // When the very first decimal is unset the text ends in its point, and "1." is completed to
  // "1.0".
  if (text.back() == '.') text += '0';
  double v = 0;
  // The parse starts behind the minus sign, which the return below applies. The leading zeros of
  // the 32 digits do no harm.
  auto [ptr, ec] = std::from_chars(text.data() + (negative ? 1 : 0), text.data() + text.size(), v);
  if (ec != std::errc()) return std::nullopt;
  return negative ? -v : v;
}

// Writes the 17 bytes that getBcd() reads, rounded to the given decimals. It returns false, with p
// untouched, for infinity, NaN and a number that needs more than 32 digits.
bool putBcd(std::uint8_t* p, int decimals, double v) {
  if (!std::isfinite(v)) return false;
  // The largest double has 309 digits before the point, so the buffer has room for the point and
  // up to 90 decimals.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals);
  if (ec != std::errc()) return false;
  std::string digits;
  for (char* c = buf; c != end; ++c)
    if (*c != '.') digits += *c;
  // A value below 1 still prints a zero before the point. With 32 decimals that makes 33 digits,
  // of which the first is dropped here.
  if (digits.size() > 32) {
    // Leading zeros of the integer part do not count.
    std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) lead = digits.size();
    if (digits.size() - lead > 32) return false;
    digits.erase(0, digits.size() - 32);
  }
  digits.insert(0, 32 - digits.size(), '0');
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // A negative value that rounds to zero is stored as plain zero: -0.001 with 2 decimals has only
  // zero digits and gets the positive sign.
  const bool negative = v < 0 && !zero;
  const std::uint8_t flip = negative ? 0x0F : 0x00;
  std::memset(p, 0, 17);
  // Either sign sets a bit here, so the first byte is never zero and decode() can take a zero
  // there for a blank. For example, -1.5 with 3 decimals starts with 43 and ends with EA FF, the
  // inverted digits 1500.
  p[0] = static_cast<std::uint8_t>((negative ? 0x40 : 0x80) | decimals);
  for (int i = 2; i < 34; ++i) {
    std::uint8_t nibble = static_cast<std::uint8_t>((digits[static_cast<std::size_t>(i - 2)] - '0') ^ flip);
    if (i % 2)
      p[i / 2] = static_cast<std::uint8_t>(p[i / 2] | nibble);
    else
      p[i / 2] = static_cast<std::uint8_t>(p[i / 2] | (nibble << 4));
  }
  return true;
}

}  // namespace

std::string typeName(FieldType t) {
  switch (t) {
    case FieldType::Alpha: return "alpha";
    case FieldType::Short: return "short";
    case FieldType::Long: return "long";
    case FieldType::Number: return "number";
    case FieldType::Currency: return "currency";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::Timestamp: return "timestamp";
    case FieldType::Logical: return "logical";
    case FieldType::AutoInc: return "autoincrement";
    case FieldType::Bcd: return "BCD";
    case FieldType::Bytes: return "bytes";
    case FieldType::Memo: return "memo";
    case FieldType::FormattedMemo: return "formatted memo";
    case FieldType::Blob: return "blob";
    case FieldType::Graphic: return "graphic";
    case FieldType::Ole: return "OLE";
  }
  // Reached only by a number outside the enumeration, for instance one cast from an integer.
  return "?";
}

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1". It serves both
// the error messages and the conversion of numbers to text.
std::string formatDouble(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

namespace {

// Accepts blanks around the number and a comma as the decimal point, so " 1,5 " is 1.5. Separators
// of thousands are not understood: "1.234,5" becomes "1.234.5", which is not read to its end and
// is refused.
std::optional<double> parseNumber(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t start = s.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  s.erase(0, start);
  std::replace(s.begin(), s.end(), ',', '.');
  double v = 0;
  const char* b = s.data();
  // std::from_chars takes a minus sign but no plus sign, so a plus is skipped by hand.
  if (*b == '+') ++b;
  auto [ptr, ec] = std::from_chars(b, s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// ---- values -------------------------------------------------------------------

Value ParadoxTable::State::decode(const Field& f, const std::uint8_t* rec, std::int64_t index) const {
  // rec is the start of the whole record. Every branch below first tells a blank field, which it
  // returns as a null value.
  const std::uint8_t* p = rec + f.offset;
  switch (f.code) {
    case kAlpha: {
      if (p[0] == 0) return {};
      // The text ends at the first zero byte; one of plain ASCII is its own UTF-8.
      std::size_t len = 0;
      // Collects the bits of all bytes of the text, so one comparison after the loop tells whether
      // any of them is 0x80 or more and needs the code page.
      std::uint8_t high = 0;
      const std::size_t width = static_cast<std::size_t>(f.width);
      while (len < width && p[len] != 0) high |= p[len++];
      if (high < 0x80 && codePage->asciiSame()) return std::string(reinterpret_cast<const char*>(p), len);
      std::string out;
      codePage->appendUtf8(out, std::string_view(reinterpret_cast<const char*>(p), len));
      return out;
    }
    case kShort:
    case kLong:
    case kAutoInc: {
      // A blank field is all zero bytes (width 1..8).
      const std::uint64_t v = loadBe(p, f.width);
      if (v == 0) return {};
      return intOf(v, f.width);
    }
    // Midnight is stored as 80 00 00 00 because of the inverted sign bit, so it is not mistaken
    // for a blank.
    case kTime: {
      const std::uint64_t v = loadBe(p, 4);
      if (v == 0) return {};
      return intOf(v, 4);
    }
    case kDate: {
      const std::uint64_t v = loadBe(p, 4);
      if (v == 0) return {};
      return dateOfDay(intOf(v, 4));
    }
    case kNumber:
    case kCurrency: {
      const std::uint64_t v = loadBe(p, 8);
      if (v == 0) return {};
      return doubleOf(v);
    }
    case kTimestamp: {
      if (allZero(p, 8)) return {};
      double ms = getDouble(p);
      // Doubles that std::llround could not bring into 64 bits are read as null; the limit lies
      // just below 2^63, about 9.22e18.
      if (!std::isfinite(ms) || std::fabs(ms) > 9.2e18) return {};
      // Stored timestamps count from one day earlier than the values in memory, where 0 is
      // midnight of 1.1.0001. encodeField() adds the same day back.
      return static_cast<std::int64_t>(std::llround(ms)) - kMsPerDay;
    }
    case kLogical:
      if (p[0] == 0) return {};
      // The top bit only marks the field as filled: 80 is false, 81 is true and 00 was taken for a
      // blank above.
      return (p[0] & 0x7F) != 0;
    case kBcd: {
      if (p[0] == 0) return {};
      auto v = getBcd(p, f.def.size);
      if (!v) {
        // The place in the file is worked out only for the error message.
        auto [block, at] = locate(p, index);
        damaged(name, file(), "invalid BCD value in field " + f.def.name, block, at);
      }
      return *v;
    }
    // The whole width comes back, with the zeros that encodeField() padded it with: two bytes 01
    // 02 written to a field of four are read as 01 02 00 00.
    case kBytes:
      if (allZero(p, f.width)) return {};
      return Bytes(p, p + f.width);
    default: {  // memo kinds
      // The last 10 bytes of a memo field are its reference, and the length stands 4 bytes into
      // it, hence 6 before the end. Any bytes in front of the reference are the leader, the start
      // of the value itself.
      const std::uint32_t length = readLe32(p + f.width - 6);
      if (length == 0) return {};
      auto [block, at] = locate(p, index);
      if (!memo) damaged(name, file(), "memo value without a memo file", block, at);
      Bytes data = memo->read(p, f.width, f.code == kGraphic, file(), block, at);
      // Only a plain memo becomes text through the code page. The other kinds, formatted memos
      // included, are handed out as raw bytes.
      if (f.code == kMemo) {
        std::string text;
        codePage->appendUtf8(text, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return text;
      }
      return data;
    }
  }
}

namespace {

// The numbers of a scan decoded where it reads them, without a call; every
// other kind (and a blank) through decode().
inline Value decodeInline(const ParadoxTable::State& s, const Field& f, const std::uint8_t* rec, std::int64_t index) {
  const std::uint8_t* p = rec + f.offset;
  switch (f.code) {
    case kShort:
    case kLong:
    case kAutoInc:
      // This must give the same value as decode() does for these kinds, since readField() and
      // compareFields() come through here.
      if (const std::uint64_t v = loadBe(p, f.width); v != 0) return intOf(v, f.width);
      return {};
    case kNumber:
    case kCurrency:
      if (const std::uint64_t v = loadBe(p, 8); v != 0) return doubleOf(v);
      return {};
    default: return s.decode(f, rec, index);
  }
}

}  // namespace

// Fields are counted from 0. The field number is checked here, before it is used as an index into
// the layout.
Value ParadoxTable::readField(std::int64_t index, int field) const {
  if (field < 0 || field >= static_cast<int>(s_->layout.size()))
    throw EngineError("field " + std::to_string(field) + " out of range", s_->name);
  return decodeInline(*s_, s_->layout[static_cast<std::size_t>(field)], s_->recordPtr(index), index);
}

// Compares the record with a key, fields[i] against key[i], and the first difference decides.
// "less" means that the record sorts before the key. With n of 0 the result is equal.
std::strong_ordering ParadoxTable::compareFields(std::int64_t index, const int* fields, const Value* key,
                                                std::size_t n) const {
  const std::uint8_t* rec = s_->recordPtr(index);
  for (std::size_t i = 0; i < n; ++i) {
    if (fields[i] < 0 || fields[i] >= static_cast<int>(s_->layout.size()))
      throw EngineError("field " + std::to_string(fields[i]) + " out of range", s_->name);
    const Field& f = s_->layout[static_cast<std::size_t>(fields[i])];
    std::strong_ordering c = std::strong_ordering::equal;
    const auto* k = std::get_if<std::int64_t>(&key[i]);
    // Only these three kinds take the short way. A time is an integer in memory too, but it goes
    // through compareValues() below, as does a key that is null or of another kind.
    if (k && (f.code == kShort || f.code == kLong || f.code == kAutoInc)) {
      // An integer against an integer key; a blank one (all zero bytes)
      // is null, which orders before every number.
      const std::uint64_t v = loadBe(rec + f.offset, f.width);
      c = v == 0 ? std::strong_ordering::less : intOf(v, f.width) <=> *k;
    } else {
      c = compareValues(decodeInline(*s_, f, rec, index), key[i]);
    }
    if (c != 0) return c;
  }
  return std::strong_ordering::equal;
}

// Writes one value into the f.width bytes at out. A memo too long for its leader is also added to
// pending under its field index, because its data belong in the memo file and the record holds
// only its start and length.
void ParadoxTable::State::encodeField(const Field& f, const Value& v, std::uint8_t* out,
                                      std::vector<std::pair<int, Bytes>>& pending, int fieldIndex) {
  // The zeros are the blank value that a null leaves behind, the padding of short texts, and the
  // parts of a memo reference not filled in here.
  std::memset(out, 0, static_cast<std::size_t>(f.width));
  if (isNull(v)) return;
  const std::string& fname = f.def.name;
  auto wrongKind = [&]() -> EngineError {
    return EngineError("value of the wrong kind for " + typeName(f.def.type) + " field " + fname, name);
  };
  // Takes whole numbers from any numeric kind: true is 1 and 2.0 is 2, while 2.5 is refused rather
  // than rounded. The limit of 9e18 is below 2^63, so the cast cannot overflow.
  auto asInteger = [&]() -> std::int64_t {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&v)) {
      if (std::isfinite(*d) && std::nearbyint(*d) == *d && std::fabs(*d) < 9e18) return static_cast<std::int64_t>(*d);
      throw EngineError("value " + formatDouble(*d) + " is not an integer for field " + fname, name);
    }
    throw wrongKind();
  };
  auto asDouble = [&]() -> double {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    throw wrongKind();
  };
  auto outOfRange = [&](const std::string& what) {
    return EngineError("value " + what + " out of range for " + typeName(f.def.type) + " field " + fname, name);
  };
  switch (f.code) {
    case kAlpha: {
      auto s = std::get_if<std::string>(&v);
      if (!s) throw wrongKind();
      // Plain ASCII that fits is its own bytes in such a code page.
      if (codePage->asciiSame() && s->size() <= static_cast<std::size_t>(f.width) &&
          std::all_of(s->begin(), s->end(), [](char c) { return static_cast<unsigned char>(c) - 1u < 0x7Fu; })) {
        // The test above passes the bytes 1 to 7F. A zero byte wraps round to a huge unsigned
        // number and fails it, so a text with a NUL goes on to the check below. An empty text
        // passes and leaves the field blank.
        std::memcpy(out, s->data(), s->size());
        return;
      }
      // The width is measured in bytes of the code page and not of UTF-8: "ś" has two bytes in
      // UTF-8 but only one in code page 1250.
      std::string bytes = codePage->fieldBytes(*s, fname, name);
      if (bytes.size() > static_cast<std::size_t>(f.width))
        throw EngineError("text of " + std::to_string(bytes.size()) + " bytes too long for field " + fname + " (" + std::to_string(f.width) + ")", name);
      // decode() ends the text at the first zero byte, so whatever followed a NUL would be lost.
      if (bytes.find('\0') != std::string::npos) throw EngineError("text for field " + fname + " contains a NUL character", name);
      std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    case kShort: {
      std::int64_t i = asInteger();
      // -32768 is refused although it fits in two bytes, because putInt() would turn it into 00
      // 00, a blank.
      if (i <= -32768 || i > 32767) throw outOfRange(std::to_string(i));
      putInt(out, 2, i);
      return;
    }
    case kLong:
    case kAutoInc: {
      std::int64_t i = asInteger();
      // The lowest 32-bit number is left out for the same reason as -32768 above.
      if (i <= std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) throw outOfRange(std::to_string(i));
      putInt(out, 4, i);
      return;
    }
    case kTime: {
      std::int64_t i = asInteger();
      if (i < 0 || i >= kMsPerDay) throw outOfRange(std::to_string(i));
      putInt(out, 4, i);
      return;
    }
    case kDate: {
      auto d = std::get_if<Date>(&v);
      if (!d) throw wrongKind();
      if (!validDate(*d))
        throw outOfRange(std::to_string(d->day) + "." + std::to_string(d->month) + "." + std::to_string(d->year));
      putInt(out, 4, dayNumber(*d));
      return;
    }
    case kNumber:
    case kCurrency: {
      double d = asDouble();
      if (!std::isfinite(d)) throw outOfRange(formatDouble(d));
      putDouble(out, d);
      return;
    }
    case kTimestamp: {
      std::int64_t i = asInteger();
      if (i < 0 || i > 315537897600000LL) throw outOfRange(std::to_string(i));
      // Adds the day that decode() takes off. The sum stays far below 2^53, so the double holds it
      // exactly.
      putDouble(out, static_cast<double>(i + kMsPerDay));
      return;
    }
    case kLogical: {
      bool b;
      if (auto pb = std::get_if<bool>(&v))
        b = *pb;
      else if (auto pi = std::get_if<std::int64_t>(&v))
        b = *pi != 0;
      else
        throw wrongKind();
      out[0] = b ? 0x81 : 0x80;
      return;
    }
    case kBcd: {
      double d = asDouble();
      // The value is rounded to the field's decimals without an error; only one that is not finite
      // or has too many digits is refused.
      if (!putBcd(out, f.def.size, d)) throw outOfRange(formatDouble(d));
      return;
    }
    case kBytes: {
      Bytes bytes;
      if (auto pb = std::get_if<Bytes>(&v))
        bytes = *pb;
      else if (auto ps = std::get_if<std::string>(&v))
        bytes.assign(ps->begin(), ps->end());
      else
        throw wrongKind();
      if (bytes.size() > static_cast<std::size_t>(f.width))
        throw EngineError(std::to_string(bytes.size()) + " bytes too long for field " + fname + " (" + std::to_string(f.width) + ")", name);
      // An empty vector may have a null data pointer, which std::memcpy must not be given even for
      // zero bytes.
      if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
      return;
    }
    default: {  // memo kinds
      Bytes bytes;
      if (auto ps = std::get_if<std::string>(&v)) {
        if (f.code == kMemo) {
          std::string cp = codePage->fieldBytes(*ps, fname, name);
          bytes.assign(cp.begin(), cp.end());
        } else {
          bytes.assign(ps->begin(), ps->end());
        }
      } else if (auto pb = std::get_if<Bytes>(&v)) {
        bytes = *pb;
      } else {
        throw wrongKind();
      }
      // An empty value is stored as a blank and reads back as null. Since this comes before the
      // check of the type, empty graphic and OLE values are accepted.
      if (bytes.empty()) return;
      if (f.code == kGraphic || f.code == kOle)
        throw EngineError("writing " + typeName(f.def.type) + " fields is not supported (field " + fname + ")", name);
      const std::size_t leader = static_cast<std::size_t>(f.width - 10);
      // The leader gets the start of the value even when all of it goes to the memo file.
      std::memcpy(out, bytes.data(), std::min(leader, bytes.size()));
      if (bytes.size() > 0xFFFFFF00u) throw EngineError("memo value too large for field " + fname, name);
      writeLe32(out + leader + 4, static_cast<std::uint32_t>(bytes.size()));
      // A value that just fills the leader stays in the record: with a width of 14 the leader is
      // 4, so "abcd" stays and "abcde" is pending. With a width of 10 there is no leader and each
      // value that is not empty is pending.
      if (bytes.size() > leader) pending.emplace_back(fieldIndex, std::move(bytes));
      return;
    }
  }
}

// Builds the bytes of a whole record. old is the record being replaced, or null for a new one; it
// decides what becomes of null autoincrement fields and unchanged memos.
std::vector<std::uint8_t> ParadoxTable::State::encode(const std::vector<Value>& row,
                                                      std::vector<std::pair<int, Bytes>>& pending,
                                                      const std::uint8_t* old) {
  if (row.size() != layout.size())
    throw EngineError("row has " + std::to_string(row.size()) + " values for " + std::to_string(layout.size()) + " fields", name);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(recordSize), 0);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Field& f = layout[i];
    if (f.code == kAutoInc && isNull(row[i])) {
      if (old) {
        // An update that gives no number keeps the one the record has.
        std::memcpy(rec.data() + f.offset, old + f.offset, 4);
      } else {
        // The counter is only read here, so the next record gets the same number unless the caller
        // moves autoInc on. The check comes first because the number after the maximum does not
        // fit in the field.
        if (autoInc == std::numeric_limits<std::int32_t>::max()) throw EngineError("autoincrement counter exhausted", name);
        putInt(rec.data() + f.offset, 4, static_cast<std::int64_t>(autoInc) + 1);
      }
      continue;
    }
    if (isMemoKind(f.code) && old) {
      // An unchanged memo value keeps its place in the memo file.
      try {
        // Copying the old bytes adds nothing to pending. It also lets a record with a graphic or
        // OLE value be updated, as encodeField() refuses to write those. If the old value cannot
        // be read it counts as changed, and the new one is encoded.
        if (decode(f, old, -1) == row[i]) {
          std::memcpy(rec.data() + f.offset, old + f.offset, static_cast<std::size_t>(f.width));
          continue;
        }
      } catch (const EngineError&) {
      }
    }
    encodeField(f, row[i], rec.data() + f.offset, pending, static_cast<int>(i));
  }
  return rec;
}

// The source type is needed beside the value because integers, times and timestamps are all 64-bit
// integers in memory. Ranges and lengths of the target are not checked here but in encodeField():
// 70000 passes on its way to a short field and is refused there.
Value convertValue(const Value& v, FieldType from, const FieldDef& to, const std::string& table) {
  if (isNull(v)) return v;
  auto fail = [&]() -> EngineError {
    return EngineError("cannot convert a " + typeName(from) + " value to " + typeName(to.type) + " field " + to.name, table);
  };
  auto text = [&]() -> std::string {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) {
      // As text these would be bare counts of milliseconds, so the conversion is refused.
      if (from == FieldType::Time || from == FieldType::Timestamp) throw fail();
      return std::to_string(*i);
    }
    if (auto d = std::get_if<double>(&v)) return formatDouble(*d);
    if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
    if (auto dt = std::get_if<Date>(&v)) return std::to_string(dt->day) + "." + std::to_string(dt->month) + "." + std::to_string(dt->year);
    if (auto by = std::get_if<Bytes>(&v)) return std::string(by->begin(), by->end());
    throw fail();
  };
  switch (to.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
      return text();
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      if (std::holds_alternative<std::int64_t>(v) && from != FieldType::Time && from != FieldType::Timestamp) return v;
      if (auto b = std::get_if<bool>(&v)) return static_cast<std::int64_t>(*b);
      if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::fabs(*d) > 9e18) throw fail();
        // Fractions are rounded here, while encodeField() refuses them. In the default rounding
        // mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        return static_cast<std::int64_t>(std::nearbyint(*d));
      }
      if (auto s = std::get_if<std::string>(&v)) {
        auto n = parseNumber(*s);
        if (!n || std::fabs(*n) > 9e18) throw fail();
        return static_cast<std::int64_t>(std::nearbyint(*n));
      }
      throw fail();
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd:
      if (auto i = std::get_if<std::int64_t>(&v)) {
        if (from == FieldType::Time || from == FieldType::Timestamp) throw fail();
        return static_cast<double>(*i);
      }
      if (std::holds_alternative<double>(v)) return v;
      if (auto s = std::get_if<std::string>(&v)) {
        auto n = parseNumber(*s);
        if (!n) throw fail();
        return *n;
      }
      throw fail();
    case FieldType::Logical:
      if (std::holds_alternative<bool>(v)) return v;
      if (auto i = std::get_if<std::int64_t>(&v)) return *i != 0;
      throw fail();
    case FieldType::Date:
      if (std::holds_alternative<Date>(v)) return v;
      if (from == FieldType::Timestamp) {
        std::int64_t ms = std::get<std::int64_t>(v);
        // Timestamp 0 lies in day 1, hence the added 1: one full day of milliseconds gives day 2,
        // which is 2.1.0001.
        return dateOfDay(ms / kMsPerDay + 1);
      }
      throw fail();
    case FieldType::Time:
      if (from == FieldType::Time) return v;
      if (from == FieldType::Timestamp) return std::get<std::int64_t>(v) % kMsPerDay;
      throw fail();
    case FieldType::Timestamp:
      if (from == FieldType::Timestamp) return v;
      // A date becomes its midnight, the reverse of the step from timestamp to date above: day 1
      // gives 0.
      if (auto dt = std::get_if<Date>(&v))
        return (dayNumber(*dt) - 1) * kMsPerDay;
      throw fail();
    case FieldType::Bytes:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole:
      if (std::holds_alternative<Bytes>(v)) return v;
      // The text's bytes are taken as they are in memory, without the code page.
      if (auto s = std::get_if<std::string>(&v)) return Bytes(s->begin(), s->end());
      throw fail();
  }
  throw fail();
}

}  // namespace lhp::engine::paradox
