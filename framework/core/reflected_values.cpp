// Type kind names, enumeration look-up and the Boolean type.
#include "framework/core/reflected_values.h"

#include "base/codepage.h"

namespace lhp {

// Turns kinds and value names into one another's terms by their position in a list, so the order
// of the names must match the ordinals.
const char* TypeKindName(TypeKind kind) {
  static const char* const names[] = {"tkUnknown", "tkInteger", "tkChar",    "tkEnumeration",
                                      "tkFloat",   "tkString",  "tkSet",     "tkClass",
                                      "tkMethod",  "tkWChar",   "tkLString", "tkWString",
                                      "tkVariant", "tkArray",   "tkRecord",  "tkInterface",
                                      "tkInt64",   "tkDynArray"};
  auto i = static_cast<std::size_t>(kind);
  // Kind 3 gives "tkEnumeration"; a number past 17 falls back to "tkUnknown" instead of reading
  // beyond the table.
  return i < sizeof names / sizeof names[0] ? names[i] : "tkUnknown";
}

int EnumType::indexOf(std::string_view valueName) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (SameTextAscii(values[i], valueName)) return static_cast<int>(i);
  }
  return -1;
}

const EnumType& BooleanType() {
  // "False" comes first, so its ordinal 0 agrees with false.
  static const EnumType t{"Boolean", {"False", "True"}};
  return t;
}

}  // namespace lhp
