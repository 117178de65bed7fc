#pragma once
// A plain list of text lines as a class-kind property value (the class
// library's string list). It is no element: it has no name, owners or
// children, and the properties that take one only read its lines.

#include <string>
#include <vector>

#include "framework/core/reflection.h"

namespace lhp {

class TStringList : public Object {
  LHP_CLASS(TStringList, Object)
 public:
  TStringList() = default;
  explicit TStringList(std::vector<std::string> lines) : Lines(std::move(lines)) {}
  std::vector<std::string> Lines;
};

}  // namespace lhp
