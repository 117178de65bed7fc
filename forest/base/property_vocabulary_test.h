#pragma once
// The one-line description of a published property that the vocabulary
// tests compare with their hand-written lists: "Name:K:access:stored", K one
// of I (integer), S (string), D (double), B (Boolean), E (enumeration),
// O (object), access "r", "w" or "rw", stored "s" or "-".

#include <sstream>
#include <string>

#include "framework/core/class_info.h"

namespace lhp::forest_test {

inline char KindLetter(const PropInfo& p) {
  switch (p.kind) {
    case TypeKind::Integer: return 'I';
    case TypeKind::LString: return 'S';
    case TypeKind::Float: return 'D';
    case TypeKind::Enumeration: return p.enumType == &BooleanType() ? 'B' : 'E';
    case TypeKind::Class: return 'O';
    default: return '?';
  }
}

inline std::string DescribeProperty(const PropInfo& p) {
  std::ostringstream s;
  s << p.name << ':' << KindLetter(p) << ':' << (p.readable() ? "r" : "") << (p.writable() ? "w" : "") << ':'
    << (p.stored == StoredKind::Never ? '-' : 's');
  return s.str();
}

}  // namespace lhp::forest_test
