#pragma once
// The exception base classes that every layer raises and catches: the base
// error of the class library and the error of an index outside a list.

#include <stdexcept>

namespace lhp {

// The base exception of the framework ("the class library's base error class").
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// An index outside a list (Delphi's EListError).
class EListError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace lhp
