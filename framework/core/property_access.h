#pragma once
// Reading and writing published properties by name, as text.
//
// Text forms (reading):
//   integer      decimal, minus sign when negative
//   char         the character itself
//   enumeration  the value's name ("False"/"True" for Boolean)
//   set          the bit pattern as an unsigned decimal (member n is bit n)
//   float        FloatToStr: 15 significant digits, the regional separator
//   strings      the text as it stands
//   class        the object's handle in decimal ("0" for nil)
//   method       "code;data"
//   other kinds  the empty text
// A property without read access reads as "". A failing getter gives
// "Err Ord Value" for ordinal kinds, "" for class and method, "Err Value" otherwise.
//
// Writing never raises: a text that does not fit shows "Error filling
// property <name> by string <text>" and the property keeps its value.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/reflection.h"

namespace lhp {

int PropertyCountOf(const Object* o);
std::string PropNameAt(const Object* o, int i);
int IndexOfProp(const Object* o, std::string_view name);

std::string ReadPropInfoAsText(const Object* o, const PropInfo* p);
std::string ReadPropAsText(const Object* o, std::string_view name);
std::string ReadPropAsTextByIndex(const Object* o, int i);
// The number the property's text reads as (StrToFloatAny of
// ReadPropInfoAsText), without making the text for integer and float
// properties: sums over many rows read them so.
double ReadPropInfoAsNumber(const Object* o, const PropInfo* p);

void WritePropFromText(Object* o, const PropInfo* p, const std::string& text);
void WritePropFromTextByIndex(Object* o, int i, const std::string& text);
// What WritePropFromText does with the number's decimal text, without making
// the text for an integer property (loaders write thousands a second): an
// integer property's setter is called in place.
void WritePropFromIntegerAny(Object* o, const PropInfo* p, std::int32_t value);
void ReportIntegerFillError(const PropInfo& p, std::int32_t value);
inline void WritePropFromInteger(Object* o, const PropInfo* p, std::int32_t value) {
  if (o && p && p->kind == TypeKind::Integer && p->setOrd) {
    try {
      p->setOrd(*o, value);
    } catch (...) {
      ReportIntegerFillError(*p, value);
    }
    return;
  }
  WritePropFromIntegerAny(o, p, value);
}
// What WritePropFromText does with a text, called straight for a string
// property (its setter takes the text as it is).
void ReportTextFillError(const PropInfo& p, const std::string& text);
inline void WritePropFromString(Object* o, const PropInfo* p, const std::string& text) {
  if (o && p && (p->kind == TypeKind::String || p->kind == TypeKind::LString) && p->setStr) {
    try {
      p->setStr(*o, text);
    } catch (...) {
      ReportTextFillError(*p, text);
    }
    return;
  }
  WritePropFromText(o, p, text);
}
// True when a property of that name exists (it is then set from the text).
bool WritePropByName(Object* o, std::string_view name, const std::string& text);

// The value of a class property with read access; nil for other kinds, write-only or absent.
Object* ReadObjectValuedProp(const Object* o, std::string_view name);
// Sets a class property with write access; false (and nothing changes) otherwise.
bool WriteObjectValuedProp(Object* o, std::string_view name, Object* value);

std::string MethodToText(std::int32_t code, std::int32_t data);
MethodRef TextToMethod(std::string_view text);

}  // namespace lhp
