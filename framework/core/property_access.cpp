// Reading and writing published properties by name, as text.
#include "framework/core/property_access.h"

#include "base/assert.h"
#include "base/codepage.h"
#include "framework/core/element.h"
#include "base/number_format.h"
#include "base/string_helpers.h"
#include "framework/core/ui_services.h"

namespace lhp {

namespace {

// A whole number in Val's rules; false when the text is none.
bool wholeNumber(std::string_view text, std::int64_t& out) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) return false;
  out = v;
  return true;
}

// Turns an ordinal into the text of its kind. Reading and number conversion both rely on its
// rules, so ReadPropInfoAsNumber has to follow a change made to the integer case.
std::string ordText(const PropInfo& p, std::int64_t v) {
  switch (p.kind) {
    case TypeKind::Integer:
      // The getter answers 64 bits, of which the low 32 are read as unsigned: -1 becomes
      // "4294967295".
      if (p.ordType == OrdType::ULong) return std::to_string(static_cast<std::uint32_t>(v));
      return std::to_string(v);
    case TypeKind::Char: {
      // The value is one byte of code page 1250, which may need several bytes in UTF-8: 0x8A gives
      // the two bytes of "Š".
      std::string byte(1, static_cast<char>(v & 0xFF));
      return Cp1250ToUtf8(byte);
    }
    case TypeKind::WChar: {
      // One UTF-16 unit in UTF-8.
      std::string s;
      AppendUtf8(s, static_cast<char32_t>(v & 0xFFFF));
      return s;
    }
    case TypeKind::Enumeration:
      // A value outside the list of names falls through to its number: with three names, 1 gives
      // the second name and 5 gives "5".
      if (p.enumType && v >= 0 && v < static_cast<std::int64_t>(p.enumType->values.size())) {
        return p.enumType->values[static_cast<std::size_t>(v)];
      }
      return std::to_string(v);
    case TypeKind::Set:
      return std::to_string(static_cast<std::uint32_t>(v));
    case TypeKind::Unknown:
    case TypeKind::Float:
    case TypeKind::String:
    case TypeKind::Class:
    case TypeKind::Method:
    case TypeKind::LString:
    case TypeKind::WString:
    case TypeKind::Variant:
    case TypeKind::Array:
    case TypeKind::Record:
    case TypeKind::Interface:
    case TypeKind::Int64:
    case TypeKind::DynArray:
      return std::to_string(v);
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

void reportFillError(const PropInfo& p, const std::string& text) {
  ShowMessage("Error filling property " + p.name + " by string " + text);
}

}  // namespace

int PropertyCountOf(const Object* o) { return o ? o->classInfo().propertyCount() : 0; }

std::string PropNameAt(const Object* o, int i) {
  const PropInfo* p = o ? o->classInfo().property(i) : nullptr;
  return p ? p->name : std::string();
}

int IndexOfProp(const Object* o, std::string_view name) {
  return o ? o->classInfo().indexOf(name) : -1;
}

// Getters may throw, and no exception leaves this function: an ordinal then reads as "Err Ord
// Value", a float or string as "Err Value", an object or method as empty text. A missing object,
// property or getter also gives empty text.
std::string ReadPropInfoAsText(const Object* o, const PropInfo* p) {
  if (!o || !p || !p->readable()) return std::string();
  if (p->isOrdinal()) {
    try {
      return p->getOrd ? ordText(*p, p->getOrd(*o)) : std::string();
    } catch (...) {
      return "Err Ord Value";
    }
  }
  if (p->kind == TypeKind::Class) {
    try {
      // An object reads as its handle, and nil as "0". Asking gives a handle to an object that had
      // none yet, so that WritePropFromText can find it again by this number.
      return p->getObj ? std::to_string(ObjectHandles::handleOf(p->getObj(*o))) : std::string();
    } catch (...) {
      return std::string();
    }
  }
  if (p->kind == TypeKind::Method) {
    try {
      if (!p->getMethod) return std::string();
      MethodRef m = p->getMethod(*o);
      return MethodToText(m.code, m.data);
    } catch (...) {
      return std::string();
    }
  }
  try {
    if (p->kind == TypeKind::Float && p->getFloat) return FloatToStr(p->getFloat(*o));
    if (p->isString() && p->getStr) return p->getStr(*o);
  } catch (...) {
    return "Err Value";
  }
  return std::string();
}

// Gives the number that the property's text stands for, skipping the text for integers and floats.
// A getter that throws counts as 0, in place of the error text.
double ReadPropInfoAsNumber(const Object* o, const PropInfo* p) {
  if (!o || !p || !p->readable()) return 0;
  if (p->kind == TypeKind::Integer && p->getOrd) {
    std::int64_t v = 0;
    try {
      v = p->getOrd(*o);
    } catch (...) {
      return 0;  // "Err Ord Value"
    }
    // The same unsigned reading as in ordText; without it an all-ones value would give -1 here and
    // 4294967295 by way of the text.
    return p->ordType == OrdType::ULong ? static_cast<double>(static_cast<std::uint32_t>(v)) : static_cast<double>(v);
  }
  if (p->kind == TypeKind::Float && p->getFloat) {
    double v = 0;
    try {
      v = p->getFloat(*o);
    } catch (...) {
      return 0;  // "Err Value"
    }
    return FloatToStrValue(v);
  }
  return StrToFloatAny(ReadPropInfoAsText(o, p));
}

// An unknown name gives the same empty text as an empty value; HasProperty tells the two apart.
std::string ReadPropAsText(const Object* o, std::string_view name) {
  if (!o || name.empty()) return std::string();
  return ReadPropInfoAsText(o, o->classInfo().find(name));
}

std::string ReadPropAsTextByIndex(const Object* o, int i) {
  if (!o) return std::string();
  return ReadPropInfoAsText(o, o->classInfo().property(i));
}

void WritePropFromText(Object* o, const PropInfo* p, const std::string& text) {
  // A read-only property is left alone without a word: that is the class
  // library's rule, and WritePropByName still answers true for it, since the
  // property exists.
  if (!o || !p || !p->writable()) return;
  try {
    switch (p->kind) {
      case TypeKind::Integer: {
        std::int64_t v = 0;
        // Text that is no number is written as 0 without a message, unlike the set and class
        // cases, which report it and leave the property as it was.
        if (!wholeNumber(text, v)) v = 0;
        if (p->setOrd) p->setOrd(*o, v);
        return;
      }
      case TypeKind::Enumeration: {
        std::int64_t v = 0;
        std::int64_t count = p->enumType ? static_cast<std::int64_t>(p->enumType->values.size()) : 0;
        // A number is tried before a name, and only within the list: with three values "2" picks
        // the last, while "3" is looked up as a name and normally ends in the message. Without an
        // enumType the count is 0, so every text is reported.
        if (wholeNumber(text, v) && v >= 0 && v < count) {
          if (p->setOrd) p->setOrd(*o, v);
          return;
        }
        int i = p->enumType ? p->enumType->indexOf(text) : -1;
        if (i < 0) {
          reportFillError(*p, text);
          return;
        }
        if (p->setOrd) p->setOrd(*o, i);
        return;
      }
      case TypeKind::Set: {
        std::int64_t v = 0;
        if (!wholeNumber(text, v)) {
          reportFillError(*p, text);
          return;
        }
        // The setter gets the mask as 32 unsigned bits: "-1" arrives as 4294967295, with every bit
        // set, and not as a negative 64-bit value.
        if (p->setOrd) p->setOrd(*o, static_cast<std::uint32_t>(v));
        return;
      }
      case TypeKind::Float: {
        double v = text.empty() ? 0.0 : StrToFloatAny(text);
        if (p->setFloat) p->setFloat(*o, v);
        return;
      }
      case TypeKind::String:
      case TypeKind::LString:
        if (p->setStr) p->setStr(*o, text);
        return;
      case TypeKind::Class: {
        std::int64_t v = 0;
        if (!wholeNumber(text, v)) {
          reportFillError(*p, text);
          return;
        }
        Object* target = nullptr;
        // Handle 0 means nil and needs no look-up. Any other number must belong to a live object
        // of the property's class, or the setter is not called.
        if (v != 0) {
          target = ObjectHandles::find(static_cast<std::uint32_t>(v));
          if (!target || (p->classType && !target->InheritsFrom(*p->classType))) {
            reportFillError(*p, text);
            return;
          }
        }
        if (p->setObj) p->setObj(*o, target);
        return;
      }
      case TypeKind::Method: {
        MethodRef m = TextToMethod(text);
        // Only "0;0" clears the method without a look-up. Otherwise the data part must be the
        // handle of a live object, so "5;0" is refused, handle 0 never being found.
        if ((m.code != 0 || m.data != 0) &&
            ObjectHandles::find(static_cast<std::uint32_t>(m.data)) == nullptr) {
          reportFillError(*p, text);
          return;
        }
        if (p->setMethod) p->setMethod(*o, m);
        return;
      }
      // These kinds ignore the text without a message, even those such as Char that
      // ReadPropInfoAsText can read.
      case TypeKind::Unknown:
      case TypeKind::Char:
      case TypeKind::WChar:
      case TypeKind::WString:
      case TypeKind::Variant:
      case TypeKind::Array:
      case TypeKind::Record:
      case TypeKind::Interface:
      case TypeKind::Int64:
      case TypeKind::DynArray:
        return;
    }
  } catch (...) {
    // An exception from a setter ends as a message, so the caller cannot tell from the call that
    // the write failed.
    reportFillError(*p, text);
  }
}

void ReportIntegerFillError(const PropInfo& p, std::int32_t value) { reportFillError(p, std::to_string(value)); }
void ReportTextFillError(const PropInfo& p, const std::string& text) { reportFillError(p, text); }

// Has the effect of writing the number's text, but integers and floats go straight to their setter
// without making that text.
void WritePropFromIntegerAny(Object* o, const PropInfo* p, std::int32_t value) {
  if (!o || !p || !p->writable()) return;
  if (p->kind == TypeKind::Float) {
    // What the text of the number would give, without making it.
    try {
      if (p->setFloat) p->setFloat(*o, static_cast<double>(value));
    } catch (...) {
      reportFillError(*p, std::to_string(value));
    }
    return;
  }
  // Enumerations, sets and object handles still need the range, name and liveness checks of the
  // text path.
  if (p->kind != TypeKind::Integer) {
    WritePropFromText(o, p, std::to_string(value));
    return;
  }
  try {
    if (p->setOrd) p->setOrd(*o, value);
  } catch (...) {
    reportFillError(*p, std::to_string(value));
  }
}

void WritePropFromTextByIndex(Object* o, int i, const std::string& text) {
  if (!o) return;
  const PropInfo* p = o->classInfo().property(i);
  if (p) WritePropFromText(o, p, text);
}

// True means that the property exists, not that it took the text; a refused text shows only in the
// message.
bool WritePropByName(Object* o, std::string_view name, const std::string& text) {
  if (!o) return false;
  const PropInfo* p = o->classInfo().find(name);
  if (!p) return false;
  WritePropFromText(o, p, text);
  return true;
}

// Null stands for a nil value as well as for an unknown name, another kind, a missing getter or a
// getter that throws.
Object* ReadObjectValuedProp(const Object* o, std::string_view name) {
  if (!o) return nullptr;
  const PropInfo* p = o->classInfo().find(name);
  if (!p || p->kind != TypeKind::Class || !p->getObj) return nullptr;
  try {
    return p->getObj(*o);
  } catch (...) {
    return nullptr;
  }
}

// Passes the object itself, so no handle is needed. The value is not compared with the property's
// classType and a setter's exception reaches the caller, so callers must bring a fitting object.
bool WriteObjectValuedProp(Object* o, std::string_view name, Object* value) {
  if (!o) return false;
  const PropInfo* p = o->classInfo().find(name);
  if (!p || p->kind != TypeKind::Class || !p->setObj) return false;
  p->setObj(*o, value);
  return true;
}

// The text form is "code;data", where data is an object's handle; TextToMethod splits it again at
// the first semicolon.
std::string MethodToText(std::int32_t code, std::int32_t data) {
  return std::to_string(code) + ";" + std::to_string(data);
}

MethodRef TextToMethod(std::string_view text) {
  MethodRef m;
  std::size_t semi = text.find(';');
  // Without a semicolon the position is npos, so the whole text is the code and the data part
  // stays empty.
  std::string_view code = text.substr(0, semi);
  std::string_view data = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
  // Only the first 255 characters of the data part count; the code part has no such limit.
  if (data.size() > 255) data = data.substr(0, 255);
  m.code = StrToIntLenient(code);
  m.data = StrToIntLenient(data);
  return m;
}

// ---- the element's property operations --------------------------------------------------

bool TElement::HasProperty(std::string_view name) const { return IndexOfProp(this, name) >= 0; }

std::string TElement::ReadPropertyAsText(std::string_view name) const { return ReadPropAsText(this, name); }

// The answer is dropped, so writing to an unknown name does nothing and says nothing.
void TElement::WritePropertyAsText(std::string_view name, const std::string& text) {
  WritePropByName(this, name, text);
}

// Works on the property's text, so an enumeration arrives as its name and not as its ordinal. A
// conversion that throws gives 0.
std::int32_t TElement::ReadPropertyAsInteger(std::string_view name) const {
  try {
    return StrToIntLenient(ReadPropertyAsText(name));
  } catch (...) {
    return 0;
  }
}

void TElement::WritePropertyAsInteger(std::string_view name, std::int32_t value) {
  WritePropertyAsText(name, std::to_string(value));
}

bool TElement::ReadPropertyAsBoolean(std::string_view name) const {
  return StrToBoolT(ReadPropertyAsText(name));
}

// The value travels as text, so an enumeration property takes it only if one of its names matches;
// otherwise the fill error is shown.
void TElement::WritePropertyAsBoolean(std::string_view name, bool value) {
  WritePropertyAsText(name, BoolToStrTF(value));
}

}  // namespace lhp
