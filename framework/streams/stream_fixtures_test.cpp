// Element classes and trees shared by the stream tests.
#include "framework/streams/stream_fixtures_test.h"

#include "base/string_helpers.h"
#include "framework/core/class_registry.h"

namespace lhp::streamtest {

// The order of these calls fixes the property indexes in the stream bytes. The inherited table
// takes 0 to 11, so Text is 12 and Code is 18, and the writer tests spell these numbers out in
// hex. A property put in between shifts the ones behind it.
LHP_DEFINE_CLASS(TStreamRow, [](ClassBuilder<TStreamRow>& b) {
  b.field("Text", &TStreamRow::Text);
  b.field("Number", &TStreamRow::Number);
  b.field("Flag", &TStreamRow::Flag);
  b.field("Value", &TStreamRow::Value);
  b.field("Letter", &TStreamRow::Letter);
  b.prop("Ref", &TStreamRow::GetRef, &TStreamRow::SetRef);
  b.field("Code", &TStreamRow::Code);
})

LHP_DEFINE_CLASS(TStreamDefaults, [](ClassBuilder<TStreamDefaults>& b) {
  b.field("Text", &TStreamDefaults::Text);
  b.field("Number", &TStreamDefaults::Number);
  b.field("Flag", &TStreamDefaults::Flag);
  b.field("Value", &TStreamDefaults::Value);
})

LHP_DEFINE_CLASS(TStreamTrimmed, [](ClassBuilder<TStreamTrimmed>& b) {
  // Reading Code trims, so "x " and "x  " both answer "x". savedFrom makes the save look at Kept
  // instead, which is why the second still counts as changed from the default "x ".
  b.computed<std::string>(
       "Code", [](const TStreamTrimmed& t) { return TrimBlanks(t.Kept); },
       [](TStreamTrimmed& t, std::string v) { t.Kept = std::move(v); })
      .savedFrom(&TStreamTrimmed::Kept);
})

LHP_DEFINE_CLASS(TStreamLeaf, [](ClassBuilder<TStreamLeaf>& b) { b.field("Number", &TStreamLeaf::Number); })

LHP_DEFINE_CLASS(TStreamPicky, [](ClassBuilder<TStreamPicky>& b) {
  b.prop("Level", &TStreamPicky::GetLevel, &TStreamPicky::SetLevel);
})

void TStreamPicky::SetLevel(std::int32_t v) {
  // The check comes before the assignment, so a refused value leaves level_ as it was. Zero is
  // accepted.
  if (v < 0) throw Exception("negative level");
  level_ = v;
}

void RegisterStreamFixtures() {
  static bool done = false;
  RegisterFrameworkClasses();
  // The fixtures register once per process, though every test's SetUp may call this. The framework
  // classes are asked for on each call, ahead of the guard.
  if (done) return;
  done = true;
  RegisterElementClass(TStreamRow::staticClass());
  RegisterElementClass(TStreamDefaults::staticClass());
  RegisterElementClass(TStreamTrimmed::staticClass());
  RegisterElementClass(TStreamLeaf::staticClass());
  RegisterElementClass(TStreamPicky::staticClass());
}

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Through unsigned char a byte such as FE gives the digit indexes 15 and 14; a signed char
    // would index before the table.
    auto b = static_cast<unsigned char>(bytes[i]);
    if (i) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

std::string Unhex(std::string_view text) {
  std::string out;
  int nibbles = 0;
  unsigned v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    // Anything but a hex digit is skipped without ending a pair, so blanks may stand anywhere. A
    // single digit left at the end is dropped.
    if (d < 0) continue;
    v = v * 16 + static_cast<unsigned>(d);
    if (++nibbles == 2) {
      out.push_back(static_cast<char>(v));
      nibbles = 0;
      v = 0;
    }
  }
  return out;
}

// Stops before the 0x01 that starts the body; the caller writes that itself.
GmxBuilder& GmxBuilder::Header() {
  w.WriteRaw("GMX0");
  w.WriteString("RIDIVE99");
  w.WriteString("2000.01 ");
  w.WriteString("No comment");
  return *this;
}

// The position in props becomes the property index. The id is written as given, so a test can also
// build numbering the writer would not produce.
GmxBuilder& GmxBuilder::ClassDef(const std::string& name, std::int32_t id,
                                 const std::vector<std::pair<std::string, std::int32_t>>& props) {
  w.WriteInteger(-1);
  w.WriteString(name);
  w.WriteInteger(id);
  w.WriteListBegin();
  for (const auto& [n, k] : props) {
    w.WriteString(n);
    w.WriteInteger(k);
  }
  w.WriteListEnd();
  return *this;
}

}  // namespace lhp::streamtest
