#pragma once
// The operator tree of the condition language and how it computes.
//
// A parsed condition or expression is a tree of nodes. Leaves hold a constant
// or read a property of the context element; inner nodes combine the values
// of their operands. A node answers a typed value or "no value"; no value is
// an ordinary outcome (a missing property, a type that does not fit, a zero
// divisor) and spreads upwards: a condition over no value is false.
//
// Value types are those of the typed value elements: Boolean, Char, Byte,
// Float, String, Integer, Pointer, Other. "Numeric" is Byte, Float or Integer;
// "whole" is Byte or Integer.
//
// The tree is built once and evaluated any number of times. Nodes keep no
// values between evaluations; a property-read node remembers, per element
// class, which published property its name resolved to, so the name is looked
// up once per class and not once per evaluation.
//
// Division by zero and arithmetic overflow give no value and are recorded as
// a fault of the evaluation (EvalContext::fault); nothing is thrown through
// the caller of an evaluation.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/reflection.h"

namespace lhp {

class TElement;

enum class CondType : std::uint8_t { None, Boolean, Char, Byte, Float, String, Integer, Pointer, Other };

const char* CondTypeName(CondType t);

// One value of the language; type None is "no value".
struct CondValue {
  CondType type = CondType::None;
  bool b = false;
  std::int64_t i = 0;  // Integer (32-bit range), Byte (0..255), Char (code 0..255), Pointer
  double f = 0;
  std::string s;

  bool has() const { return type != CondType::None; }
  bool numeric() const { return type == CondType::Byte || type == CondType::Float || type == CondType::Integer; }
  bool whole() const { return type == CondType::Byte || type == CondType::Integer; }
  double asFloat() const { return type == CondType::Float ? f : static_cast<double>(i); }

  static CondValue none() { return {}; }
  static CondValue boolean(bool v) {
    CondValue r;
    r.type = CondType::Boolean;
    r.b = v;
    return r;
  }
  static CondValue integer(std::int32_t v) {
    CondValue r;
    r.type = CondType::Integer;
    r.i = v;
    return r;
  }
  static CondValue byte(std::uint8_t v) {
    CondValue r;
    r.type = CondType::Byte;
    r.i = v;
    return r;
  }
  static CondValue character(std::uint8_t code) {
    CondValue r;
    r.type = CondType::Char;
    r.i = code;
    return r;
  }
  static CondValue floating(double v) {
    CondValue r;
    r.type = CondType::Float;
    r.f = v;
    return r;
  }
  static CondValue string(std::string v) {
    CondValue r;
    r.type = CondType::String;
    r.s = std::move(v);
    return r;
  }
};

// The Boolean reading of a value (as the typed value elements read AsBoolean):
// a Boolean as it is, a Byte or Integer when not 0, a String when it is a
// number other than 0 or reads TRUE or ANO in any case; Char, Float and the
// other types read false.
bool BooleanReading(const CondValue& v);
// The text reading (AsString): "true"/"false", the character, decimal whole
// numbers, the 23-character scientific form of a float, the text itself.
std::string TextReading(const CondValue& v);
// The run-time library's default float text: " 1.50000000000000E+0000".
std::string DefaultFloatText(double v);
// Half to the even neighbour.
double RoundHalfEven(double v);

// What one evaluation works on: the context elements (position 0 is the
// element the condition is evaluated on) and the faults met on the way.
struct EvalContext {
  std::vector<TElement*> elements;
  int faults = 0;
  std::string lastFault;

  // The element at a context position; EListError for a position never set.
  TElement* element(int position) const;
  void fault(std::string text) {
    ++faults;
    lastFault = std::move(text);
  }
};

// Fault texts of an evaluation.
inline constexpr std::string_view kFaultDivisionByZero = "Deleni nulou";
inline constexpr std::string_view kFaultOverflow = "Preteceni";

class TOperator {
 public:
  virtual ~TOperator() = default;
  TOperator() = default;
  TOperator(const TOperator&) = delete;
  TOperator& operator=(const TOperator&) = delete;

  virtual CondValue Evaluate(EvalContext& ctx) const = 0;
  // The class name of the node as the framework knows it (TPlusOperator, ...).
  virtual std::string OperatorClassName() const = 0;
  // The tree in a compact text form, for tests and diagnostics:
  // "+(INT 1,FLOAT 2.5)", "PROP X", "STR 'a'".
  virtual std::string Describe() const = 0;

  int ContextIndex() const { return contextIndex_; }
  void SetContextIndex(int i) { contextIndex_ = i; }

 private:
  int contextIndex_ = 0;
};

using OperatorPtr = std::unique_ptr<TOperator>;

// A string or number literal.
class TConstOperator : public TOperator {
 public:
  explicit TConstOperator(CondValue v) : value_(std::move(v)) {}
  CondValue Evaluate(EvalContext&) const override { return value_; }
  std::string OperatorClassName() const override { return "TConstOperator"; }
  std::string Describe() const override;
  const CondValue& Value() const { return value_; }

 private:
  CondValue value_;
};

// A bare word: the published property of that name of the context element,
// or, when the class has none, the element's named property as text.
class TReadPropOperator : public TOperator {
 public:
  TReadPropOperator() = default;
  explicit TReadPropOperator(std::string name) { AssignPropName(std::move(name)); }
  void AssignPropName(std::string name);
  const std::string& PropName() const { return name_; }
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override { return "TReadPropOperator"; }
  std::string Describe() const override { return "PROP " + name_; }

 private:
  struct Resolved {
    const ClassInfo* cls;
    const PropInfo* prop;  // nullptr: no published property of that name
  };
  const PropInfo* resolve(const ClassInfo& cls) const;

  std::string name_;
  mutable std::vector<Resolved> cache_;  // a few classes; evaluated on one thread only
};

// A node over one operand.
class TOnePtrOperator : public TOperator {
 public:
  void SetOperand1(OperatorPtr op) { operand1_ = std::move(op); }
  const TOperator* GetOperand1() const { return operand1_.get(); }

 protected:
  CondValue evaluate1(EvalContext& ctx) const {
    return operand1_ ? operand1_->Evaluate(ctx) : CondValue::none();
  }
  std::string describe1(const std::string& head) const {
    return head + "(" + (operand1_ ? operand1_->Describe() : std::string("nil")) + ")";
  }

 private:
  OperatorPtr operand1_;
};

// CLASS(name), ANCESTOR(name), EXISTSPROP(name).
class TClassTestOperator : public TOnePtrOperator {
 public:
  enum class Kind { ClassIs, IsAncestor, PropExists };
  explicit TClassTestOperator(Kind k) : kind_(k) {}
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override;
  std::string Describe() const override;

 private:
  Kind kind_;
};

// The one-operand functions and conversions, by their keyword.
enum class FunctionKind : std::uint8_t {
  Round, Trunc, Cos, Sin, ArcTan, Exp, Frac, Ln, Sqr, Sqrt, Abs,
  ToBoolean, ToChar, ToByte, ToFloat, ToString, ToInteger,
};

class TFunctionOperator : public TOnePtrOperator {
 public:
  explicit TFunctionOperator(FunctionKind k) : kind_(k) {}
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override;
  std::string Describe() const override;
  FunctionKind Kind() const { return kind_; }

 private:
  FunctionKind kind_;
};

// A minus sign in front of an operand that is not a number literal.
class TUnMinusOperator : public TOnePtrOperator {
 public:
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override { return "TUnMinusOperator"; }
  std::string Describe() const override { return describe1("NEG"); }
};

class TNotOperator : public TOnePtrOperator {
 public:
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override { return "TNotOperator"; }
  std::string Describe() const override { return describe1("NOT"); }
};

enum class BinaryKind : std::uint8_t { And, Or, Mod, Div, Less, Greater, Equal, Plus, Minus, Times, Divide };

// The binary operators. The right operand is evaluated only when the left one
// gave a value (AND and OR only when they need it).
class TTwoPtrOperator : public TOnePtrOperator {
 public:
  explicit TTwoPtrOperator(BinaryKind k) : kind_(k) {}
  void SetOperand2(OperatorPtr op) { operand2_ = std::move(op); }
  const TOperator* GetOperand2() const { return operand2_.get(); }
  BinaryKind Kind() const { return kind_; }
  CondValue Evaluate(EvalContext& ctx) const override;
  std::string OperatorClassName() const override;
  std::string Describe() const override;

 private:
  CondValue evaluate2(EvalContext& ctx) const {
    return operand2_ ? operand2_->Evaluate(ctx) : CondValue::none();
  }
  OperatorPtr operand2_;
  BinaryKind kind_;
};

// The binary node for a keyword position of the keyword table (21 to 31).
OperatorPtr NewBinaryOperator(int keyword);
// The function node for a keyword position (8 to 17, 19, 32 to 37); nullptr for others.
OperatorPtr NewFunctionOperator(int keyword);

// Compares two values as "<" (-1), "=" (0) or ">" (1) would see them; false
// when the two cannot be compared.
bool CompareValues(const CondValue& a, const CondValue& b, BinaryKind op, bool& result);

}  // namespace lhp
