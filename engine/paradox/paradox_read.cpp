// Records read from a Paradox table into lists of values: a new list, or
// one kept from an earlier record.
#include "engine/paradox/paradox_internal.h"

#include <utility>
#include <variant>

#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_field_loads.h"

namespace lhp::engine::paradox {

std::vector<Value> ParadoxTable::readRecord(std::int64_t index) const {
  std::vector<Value> out;
  readRecordInto(index, out);
  return out;
}

namespace {

// A field decoded into a value kept from an earlier record: the numbers,
// the blanks of them and of texts, and the texts of plain ASCII (most of a
// plan's) go in where the value is, a text into the room of the text it
// replaces; every other kind as decode() gives it.
inline void decodeOver(Value& v, const ParadoxTable::State& s, const Field& f, const std::uint8_t* rec,
                       std::int64_t index) {
  const std::uint8_t* p = rec + f.offset;
  switch (f.code) {
    case kShort:
    case kLong:
    case kAutoInc:
      if (const std::uint64_t x = loadBe(p, f.width); x != 0) {
        v = intOf(x, f.width);
      } else {
        v.emplace<std::monostate>();
      }
      return;
    case kNumber:
    case kCurrency:
      if (const std::uint64_t x = loadBe(p, 8); x != 0) {
        v = doubleOf(x);
      } else {
        v.emplace<std::monostate>();
      }
      return;
    case kAlpha: {
      if (p[0] == 0) {
        v.emplace<std::monostate>();
        return;
      }
      std::size_t len = 0;
      std::uint8_t high = 0;
      const std::size_t width = static_cast<std::size_t>(f.width);
      while (len < width && p[len] != 0) high |= p[len++];
      if (high >= 0x80 || !s.codePage->asciiSame()) break;
      const char* text = reinterpret_cast<const char*>(p);
      if (auto* t = std::get_if<std::string>(&v))
        t->assign(text, len);
      else
        v.emplace<std::string>(text, len);
      return;
    }
    default: break;
  }
  v = s.decode(f, rec, index);
}

// A field decoded onto the end of a list, made where it goes: the kinds
// decodeOver takes in place, every other kind as decode() gives it.
inline void appendDecoded(std::vector<Value>& out, const ParadoxTable::State& s, const Field& f,
                          const std::uint8_t* rec, std::int64_t index) {
  const std::uint8_t* p = rec + f.offset;
  switch (f.code) {
    case kShort:
    case kLong:
    case kAutoInc:
      if (const std::uint64_t x = loadBe(p, f.width); x != 0) {
        out.emplace_back(std::in_place_type<std::int64_t>, intOf(x, f.width));
      } else {
        out.emplace_back();
      }
      return;
    case kNumber:
    case kCurrency:
      if (const std::uint64_t x = loadBe(p, 8); x != 0) {
        out.emplace_back(std::in_place_type<double>, doubleOf(x));
      } else {
        out.emplace_back();
      }
      return;
    case kAlpha: {
      if (p[0] == 0) {
        out.emplace_back();
        return;
      }
      std::size_t len = 0;
      std::uint8_t high = 0;
      const std::size_t width = static_cast<std::size_t>(f.width);
      while (len < width && p[len] != 0) high |= p[len++];
      if (high >= 0x80 || !s.codePage->asciiSame()) break;
      out.emplace_back(std::in_place_type<std::string>, reinterpret_cast<const char*>(p), len);
      return;
    }
    default: break;
  }
  out.push_back(s.decode(f, rec, index));
}

}  // namespace

void ParadoxTable::readRecordInto(std::int64_t index, std::vector<Value>& out) const {
  // Held here: a text written into a value could alias them for the compiler.
  State& s = *s_;
  const std::uint8_t* rec = s.recordPtr(index);
  const Field* fields = s.layout.data();
  const std::size_t n = s.layout.size();
  if (out.empty()) {
    // A new list (a record kept apart from the others): each value made where it goes.
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) appendDecoded(out, s, fields[i], rec, index);
    return;
  }
  // The values of the record before are written over: the room of their
  // texts is kept (a loader reads row after row into one list).
  out.resize(n);
  Value* values = out.data();
  for (std::size_t i = 0; i < n; ++i) decodeOver(values[i], s, fields[i], rec, index);
}

}  // namespace lhp::engine::paradox
