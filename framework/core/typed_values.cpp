// Typed value elements: one value of a simple type with its text forms.
#include "framework/core/typed_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "base/number_format.h"
#include "base/string_helpers.h"

namespace lhp {

// ---- the scientific float text ----------------------------------------------------

std::string FloatToScientificText(double v) {
  // NaN and the infinities leave here, because the steps below rework digits and an exponent that
  // their text would not have.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : " INF";
  if (v == 0) v = 0.0;  // no "-0"
  char buf[64];
  // One digit, the point and 14 decimals give 15 significant digits. With the sign place, "E", the
  // exponent sign and four exponent digits that makes 1+16+1+1+4 = 23 characters.
  std::snprintf(buf, sizeof buf, "%.14E", v);  // "-1.23450000000000E+03"; "." in the C locale
  std::string s(buf);
  // Locale-proof: whatever separator the C library used becomes ".".
  std::size_t digit = s[0] == '-' ? 1 : 0;
  if (s.size() > digit + 1 && s[digit + 1] != '.') s[digit + 1] = '.';
  std::size_t e = s.find('E');
  if (e == std::string::npos) return s;
  char sign = s[e + 1];
  // The C library writes the exponent with at least two digits, so "03" is padded to "0003" and
  // "300" to "0300".
  std::string exp = s.substr(e + 2);
  while (exp.size() < 4) exp.insert(exp.begin(), '0');
  std::string mantissa = s.substr(0, e);
  // The blank holds the place of the minus sign, which keeps positive and negative texts equally
  // long.
  if (mantissa[0] != '-') mantissa.insert(mantissa.begin(), ' ');
  return mantissa + "E" + sign + exp;
}

// Checks the text by hand and collects it in s without leading blanks or a leading "+", which
// from_chars does not accept. On a false return, out is left as it was. "NAN" and " INF" contain
// no digits and are refused.
bool TryScientificTextToFloat(std::string_view text, double& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string s;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') s += '-';
    ++i;
  }
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone does not.
  std::size_t digits = 0;
  std::size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  s.append(text.substr(start, i - start));
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    s += 'E';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) s += text[i++];
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') s += text[i++], ++expDigits;
    // "1E" and "1E+" are refused as a whole instead of being read as 1.
    if (expDigits == 0) return false;
  }
  // Anything left over refuses the text: "1,5" stops at the comma with i = 1 of 3.
  if (i != text.size()) return false;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    // from_chars reports a value below the double range as out of range: it reads as 0.
    if (ec == std::errc::result_out_of_range && std::fabs(v) < 1) {
      out = 0;
      return true;
    }
    return false;
  }
  out = v;
  return true;
}

namespace {
// The range is tested on the truncated double before the cast, since casting a value that does not
// fit is undefined. So -2.9 gives -2 and 2147483647.9 still fits, while 1e12 returns false with
// out unchanged.
bool truncToInt32(double v, std::int32_t& out) {
  if (!std::isfinite(v)) return false;
  double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      t > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  out = static_cast<std::int32_t>(t);
  return true;
}
}  // namespace

// ---- class tables -------------------------------------------------------------------

LHP_DEFINE_CLASS(TTypeElement, [](auto& b) {
  b.readOnly("Typ", &TTypeElement::Typ);
  b.readOnly("TypeAsString", &TTypeElement::TypeAsString);
  // The properties from here to Text are views of the one value under different types. They are
  // marked neverStored because the Value property of the concrete class is the one that carries
  // it.
  b.prop("AsByte", &TTypeElement::AsByte, &TTypeElement::SetAsByte).neverStored();
  b.prop("AsInteger", &TTypeElement::AsInteger, &TTypeElement::SetAsInteger).neverStored();
  b.prop("AsChar", &TTypeElement::AsChar, &TTypeElement::SetAsChar).neverStored();
  b.prop("AsString", &TTypeElement::AsString, &TTypeElement::SetAsString).neverStored();
  b.prop("AsFloat", &TTypeElement::AsFloat, &TTypeElement::SetAsFloat).neverStored();
  b.prop("AsBoolean", &TTypeElement::AsBoolean, &TTypeElement::SetAsBoolean).neverStored();
  b.prop("Text", &TTypeElement::AsString, &TTypeElement::SetAsString).neverStored();
  b.readOnly("UpperName", &TTypeElement::UpperName);
})

LHP_DEFINE_CLASS(TBooleanElement, [](auto& b) {
  b.prop("Value", &TBooleanElement::AsBoolean, &TBooleanElement::SetAsBoolean);
})
LHP_DEFINE_CLASS(TCharElement, [](auto& b) {
  b.prop("Value", &TCharElement::AsChar, &TCharElement::SetAsChar);
})
LHP_DEFINE_CLASS(TByteElement, [](auto& b) {
  b.prop("Value", &TByteElement::AsByte, &TByteElement::SetAsByte);
})
LHP_DEFINE_CLASS(TFloatElement, [](auto& b) {
  b.prop("Value", &TFloatElement::AsFloat, &TFloatElement::SetAsFloat);
})
LHP_DEFINE_CLASS(TStringElement, [](auto& b) {
  b.prop("Value", &TStringElement::AsString, &TStringElement::SetAsString);
  // Put together from the name and the value, so storing it as well would duplicate both.
  b.prop("NameIsValue", &TStringElement::NameIsValue, &TStringElement::SetNameIsValue).neverStored();
})
LHP_DEFINE_CLASS_NOPROPS(TPathElement)
LHP_DEFINE_CLASS(TIntegerElement, [](auto& b) {
  b.prop("Value", &TIntegerElement::AsInteger, &TIntegerElement::SetAsInteger);
})
LHP_DEFINE_CLASS_NOPROPS(TPointerElement)

// ---- TTypeElement -------------------------------------------------------------------

std::string TTypeElement::UpperName() const { return UpperCaseAscii(Name()); }

// ---- TBooleanElement ----------------------------------------------------------------

void TBooleanElement::SetAsString(std::string text) {
  // Letter case is ignored, so that the framework's own "TRUE"/"FALSE" texts
  // copy over; any other text changes nothing.
  if (SameTextAscii(text, "true")) {
    value_ = true;
  } else if (SameTextAscii(text, "false")) {
    value_ = false;
  }
}

// ---- TCharElement -------------------------------------------------------------------

void TCharElement::SetAsInteger(std::int32_t v) {
  // 0 is refused here although SetAsByte and SetAsChar accept it. The step through uint8_t maps
  // 128 to 255 onto the upper half of the code page.
  if (v >= 1 && v <= 255) value_ = static_cast<char>(static_cast<std::uint8_t>(v));
}

// The single byte may become several: "š" is held as 0x9A and read as the two bytes 0xC5 0xA1.
std::string TCharElement::AsString() const { return Cp1250ToUtf8(std::string(1, value_)); }

void TCharElement::SetAsString(std::string text) {
  if (text.empty()) return;
  // The first UTF-8 character, as its cp1250 byte.
  std::size_t len = 1;
  // Without the unsigned cast, a lead byte would be negative where char is signed, and the
  // comparisons below would all fail. The lead byte gives the sequence length; a byte below 0xC0
  // counts as one.
  auto lead = static_cast<unsigned char>(text[0]);
  if (lead >= 0xF0) {
    len = 4;
  } else if (lead >= 0xE0) {
    len = 3;
  } else if (lead >= 0xC0) {
    len = 2;
  }
  // For "šum" the lead byte 0xC5 gives len 2, so only "š" is converted. The min covers a text that
  // ends inside a character.
  std::string bytes = Utf8ToCp1250(text.substr(0, std::min(len, text.size())));
  if (!bytes.empty()) value_ = bytes[0];
}

// ---- TByteElement -------------------------------------------------------------------

void TByteElement::SetAsInteger(std::int32_t v) {
  // Tested before narrowing, as the cast alone would turn 300 into 44.
  if (v >= 0 && v <= 255) value_ = static_cast<std::uint8_t>(v);
}

void TByteElement::SetAsFloat(double v) {
  std::int32_t i = 0;
  // Truncation comes before the 0..255 test, so 255.9 is stored as 255 and 300 changes nothing.
  if (truncToInt32(v, i)) SetAsInteger(i);
}

void TByteElement::SetAsString(std::string text) {
  std::int32_t i = 0;
  // Two checks in turn: "12a" fails the parse, while "256" parses and is then refused by
  // SetAsInteger.
  if (TryStrToInt(text, i)) SetAsInteger(i);
}

// ---- TFloatElement ------------------------------------------------------------------

std::int32_t TFloatElement::AsInteger() const {
  std::int32_t i = 0;
  return truncToInt32(value_, i) ? i : 0;
}

void TFloatElement::SetAsString(std::string text) {
  double v = 0;
  // Accepts only "." whatever the regional separator is, unlike TStringElement::AsFloat, which
  // goes through StrToFloatAny.
  if (TryScientificTextToFloat(text, v)) value_ = v;
}

// ---- TStringElement -----------------------------------------------------------------

TStringElement* TStringElement::FromNameIsValue(const std::string& text) {
  // The caller receives the new element even when the text is empty or has no name part; it then
  // stays unnamed with an empty value.
  auto* e = new TStringElement();
  e->SetNameIsValue(text);
  return e;
}

bool TStringElement::AsBoolean() const {
  // Numbers are decided first, so "0" is false and "0,5" is true; only other texts are compared
  // with the two words, in any letter case.
  if (IsFloat(value_)) return StrToFloatAny(value_) != 0;
  std::string upper = UpperCaseAscii(value_);
  return upper == "TRUE" || upper == "ANO";
}

// Writes "TRUE" or "FALSE" in capitals, which AsBoolean above and TBooleanElement::SetAsString
// both read back.
void TStringElement::SetAsBoolean(bool v) { value_ = BoolToStrTF(v); }

std::int32_t TStringElement::AsInteger() const {
  std::int32_t i = 0;
  return TryStrToInt(value_, i) ? i : 0;
}

double TStringElement::AsFloat() const { return StrToFloatAny(value_); }

// Uses the regional separator, so 2.5 may be stored as "2,5"; AsFloat reads either form.
void TStringElement::SetAsFloat(double v) { value_ = FloatToStr(v); }

// An unnamed element shows its class name on the left, because Name() falls back to it.
std::string TStringElement::NameIsValue() const { return Name() + "=" + value_; }

void TStringElement::SetNameIsValue(std::string text) {
  if (text.empty()) return;
  std::string name, value;
  SplitNameValue(text, name, value);
  // A text such as "=x" changes neither the name nor the value.
  if (name.empty()) return;
  // With nothing after the "=", the left part is taken as the value and the name is kept: "a="
  // sets the value "a".
  if (value.empty()) {
    value_ = name;
    return;
  }
  SetName(name);
  value_ = value;
}

// ---- TIntegerElement ----------------------------------------------------------------

std::uint8_t TIntegerElement::AsByte() const {
  // A value outside the byte range answers 0 instead of wrapping, so 300 does not read as 44.
  return value_ >= 0 && value_ <= 255 ? static_cast<std::uint8_t>(value_) : 0;
}

void TIntegerElement::SetAsFloat(double v) {
  std::int32_t i = 0;
  if (truncToInt32(v, i)) value_ = i;
}

void TIntegerElement::SetAsString(std::string text) {
  std::int32_t i = 0;
  // Parsing goes into a local, so a refused text cannot disturb value_.
  if (TryStrToInt(text, i)) value_ = i;
}

// ---- TPointerElement ----------------------------------------------------------------

void TPointerElement::SetAsString(std::string text) { value_ = StrToIntLenient(text); }

// Makes the classes available to lookup by name through FindElementClass; a new value class needs
// its own line here.
void RegisterTypedValueClasses() {
  RegisterElementClass(TTypeElement::staticClass());
  RegisterElementClass(TBooleanElement::staticClass());
  RegisterElementClass(TCharElement::staticClass());
  RegisterElementClass(TByteElement::staticClass());
  RegisterElementClass(TFloatElement::staticClass());
  RegisterElementClass(TStringElement::staticClass());
  RegisterElementClass(TIntegerElement::staticClass());
  RegisterElementClass(TPointerElement::staticClass());
  RegisterElementClass(TPathElement::staticClass());
}

}  // namespace lhp
