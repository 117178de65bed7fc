#pragma once
// The kinds and value types that published properties carry: the type kinds
// of the framework stream files, the ordinal and float details, enumeration
// types and the value types that have no plain C++ counterpart (sets, the
// Delphi date, short strings, method references).
//
// Kinds are numbered as the kind bytes of the framework stream files:
//   0 unknown, 1 integer, 2 char, 3 enumeration (also Boolean), 4 float (also
//   date and time), 5 short string, 6 set, 7 class, 8 method, 9 wide char,
//   10 long string, 11 wide string, 12 variant, 13 array, 14 record,
//   15 interface, 16 64-bit integer, 17 dynamic array.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lhp {

enum class TypeKind : std::uint8_t {
  Unknown = 0,
  Integer = 1,
  Char = 2,
  Enumeration = 3,
  Float = 4,
  String = 5,
  Set = 6,
  Class = 7,
  Method = 8,
  WChar = 9,
  LString = 10,
  WString = 11,
  Variant = 12,
  Array = 13,
  Record = 14,
  Interface = 15,
  Int64 = 16,
  DynArray = 17,
};

const char* TypeKindName(TypeKind kind);

// Width and signedness of an ordinal value (Delphi's TOrdType).
enum class OrdType : std::uint8_t { SByte, UByte, SWord, UWord, SLong, ULong };
// Delphi's TFloatType; DateTime marks a TDateTime float.
enum class FloatType : std::uint8_t { Single, Double, Extended, Comp, Currency, DateTime };

// An enumeration type: its name and the names of its values in ordinal order.
struct EnumType {
  std::string name;
  std::vector<std::string> values;
  // The ordinal of a value name, ignoring the case of A..Z; -1 when none.
  int indexOf(std::string_view valueName) const;
};

const EnumType& BooleanType();

// A set of up to 32 members of an enumeration; member n is bit n.
template <class E>
struct Set {
  std::uint32_t bits = 0;
  constexpr Set() = default;
  constexpr explicit Set(std::uint32_t b) : bits(b) {}
  constexpr bool contains(E e) const { return (bits >> static_cast<unsigned>(e)) & 1u; }
  constexpr Set& include(E e) {
    bits |= 1u << static_cast<unsigned>(e);
    return *this;
  }
  constexpr Set& exclude(E e) {
    bits &= ~(1u << static_cast<unsigned>(e));
    return *this;
  }
  friend constexpr bool operator==(Set a, Set b) { return a.bits == b.bits; }
};

// A date and time as Delphi keeps it: days since 30.12.1899, the time of day as the fraction.
struct TDateTime {
  double value = 0;
  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.value == b.value; }
};

// A text that travels as a Delphi short string (kind 5) rather than a long string.
struct ShortStr {
  std::string text;
  friend bool operator==(const ShortStr&, const ShortStr&) = default;
};

// A method reference (Delphi's TMethod): the object's handle and a method number.
struct MethodRef {
  std::int32_t code = 0;
  std::int32_t data = 0;
  friend constexpr bool operator==(MethodRef, MethodRef) = default;
};

// The enumeration type of E; declared for each published enum with LHP_ENUM,
// written at global scope (outside every namespace) after the enum.
template <class E>
const EnumType& EnumTypeOf();

}  // namespace lhp

#define LHP_ENUM(E, ...)                                    \
  template <>                                               \
  inline const ::lhp::EnumType& ::lhp::EnumTypeOf<E>() {    \
    static const ::lhp::EnumType t{#E, {__VA_ARGS__}};      \
    return t;                                               \
  }

LHP_ENUM(lhp::TypeKind, "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString",
         "tkSet", "tkClass", "tkMethod", "tkWChar", "tkLString", "tkWString", "tkVariant", "tkArray",
         "tkRecord", "tkInterface", "tkInt64", "tkDynArray")
