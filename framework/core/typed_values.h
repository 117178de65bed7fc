#pragma once
// Typed value elements: a named element holding one value of a simple type,
// with its conversions to and from the other types and text. The condition
// language leaves its results in them, tools keep their parameters in them.
//
// Conversions never raise: a text that does not convert, or a number outside
// the target's range, leaves the value unchanged; a read that cannot be
// represented answers 0 (or false, the character 0, the empty text).
//
// Whole-number texts follow Val: optional leading blanks, an optional sign,
// decimal digits, or a hexadecimal number after "$" or "0x"; nothing may follow.
//
// The text of a float element is the fixed scientific form of 23 characters,
// " d.ddddddddddddddE+dddd" (a "-" instead of the blank for negative values),
// always with "."; NaN and the infinities read "NAN", " INF" and "-INF".

#include <cstdint>
#include <string>

#include "framework/core/element.h"

namespace lhp {

enum class TType : std::uint8_t { _Boolean, _Char, _Byte, _Float, _String, _Integer, _Pointer, _Other };

// The fixed 23-character scientific text of a float element.
std::string FloatToScientificText(double v);
// Reads that form back (and any plain number with "." and optional exponent).
bool TryScientificTextToFloat(std::string_view text, double& out);

class TTypeElement : public TOwnerElement {
  LHP_CLASS(TTypeElement, TOwnerElement)
 public:
  virtual TType Typ() const { return TType::_Other; }
  virtual std::string TypeAsString() const { return std::string(); }
  virtual std::uint8_t AsByte() const { return 0; }
  virtual void SetAsByte(std::uint8_t) {}
  virtual std::int32_t AsInteger() const { return 0; }
  virtual void SetAsInteger(std::int32_t) {}
  // A character is one cp1250 byte.
  virtual char AsChar() const { return '\0'; }
  virtual void SetAsChar(char) {}
  virtual std::string AsString() const { return std::string(); }
  virtual void SetAsString(std::string) {}
  virtual double AsFloat() const { return 0.0; }
  virtual void SetAsFloat(double) {}
  virtual bool AsBoolean() const { return false; }
  virtual void SetAsBoolean(bool) {}
  virtual std::int64_t GetAsPointer() const { return 0; }
  virtual void SetAsPointer(std::int64_t) {}
  // The name in capitals (letters A to Z).
  virtual std::string UpperName() const;
  // A new element of the same class and value named by Name(); nil here. The caller owns it.
  virtual TTypeElement* Clone() const { return nullptr; }

 protected:
  // The clone's stored name: the element's Name (its class name when unnamed).
  template <class T>
  T* cloneNamed(T* copy) const {
    copy->SetName(Name());
    return copy;
  }
};

class TBooleanElement : public TTypeElement {
  LHP_CLASS(TBooleanElement, TTypeElement)
 public:
  explicit TBooleanElement(bool v = false) : value_(v) {}
  TType Typ() const override { return TType::_Boolean; }
  std::string TypeAsString() const override { return "boolean"; }
  bool AsBoolean() const override { return value_; }
  void SetAsBoolean(bool v) override { value_ = v; }
  std::uint8_t AsByte() const override { return value_ ? 1 : 0; }
  void SetAsByte(std::uint8_t v) override { value_ = v != 0; }
  std::string AsString() const override { return value_ ? "true" : "false"; }
  void SetAsString(std::string text) override;
  TTypeElement* Clone() const override { return cloneNamed(new TBooleanElement(value_)); }

 private:
  bool value_;
};

class TCharElement : public TTypeElement {
  LHP_CLASS(TCharElement, TTypeElement)
 public:
  explicit TCharElement(char v = '\0') : value_(v) {}
  TType Typ() const override { return TType::_Char; }
  std::string TypeAsString() const override { return "char"; }
  char AsChar() const override { return value_; }
  void SetAsChar(char v) override { value_ = v; }
  std::uint8_t AsByte() const override { return static_cast<std::uint8_t>(value_); }
  void SetAsByte(std::uint8_t v) override { value_ = static_cast<char>(v); }
  std::int32_t AsInteger() const override { return static_cast<std::uint8_t>(value_); }
  void SetAsInteger(std::int32_t v) override;
  // The one character as UTF-8; writing takes the first character of the text.
  std::string AsString() const override;
  void SetAsString(std::string text) override;
  TTypeElement* Clone() const override { return cloneNamed(new TCharElement(value_)); }

 private:
  char value_;
};

class TByteElement : public TTypeElement {
  LHP_CLASS(TByteElement, TTypeElement)
 public:
  explicit TByteElement(std::uint8_t v = 0) : value_(v) {}
  TType Typ() const override { return TType::_Byte; }
  std::string TypeAsString() const override { return "byte"; }
  bool AsBoolean() const override { return value_ != 0; }
  void SetAsBoolean(bool v) override { value_ = v ? 1 : 0; }
  std::uint8_t AsByte() const override { return value_; }
  void SetAsByte(std::uint8_t v) override { value_ = v; }
  char AsChar() const override { return static_cast<char>(value_); }
  void SetAsChar(char v) override { value_ = static_cast<std::uint8_t>(v); }
  std::int32_t AsInteger() const override { return value_; }
  void SetAsInteger(std::int32_t v) override;
  double AsFloat() const override { return value_; }
  void SetAsFloat(double v) override;
  std::string AsString() const override { return std::to_string(value_); }
  void SetAsString(std::string text) override;
  TTypeElement* Clone() const override { return cloneNamed(new TByteElement(value_)); }

 private:
  std::uint8_t value_;
};

class TFloatElement : public TTypeElement {
  LHP_CLASS(TFloatElement, TTypeElement)
 public:
  explicit TFloatElement(double v = 0.0) : value_(v) {}
  TType Typ() const override { return TType::_Float; }
  std::string TypeAsString() const override { return "float"; }
  // Truncated toward zero; 0 outside the 32-bit range.
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t v) override { value_ = v; }
  double AsFloat() const override { return value_; }
  void SetAsFloat(double v) override { value_ = v; }
  std::string AsString() const override { return FloatToScientificText(value_); }
  void SetAsString(std::string text) override;
  TTypeElement* Clone() const override { return cloneNamed(new TFloatElement(value_)); }

 private:
  double value_;
};

class TStringElement : public TTypeElement {
  LHP_CLASS(TStringElement, TTypeElement)
 public:
  TStringElement() = default;
  explicit TStringElement(std::string value) : value_(std::move(value)) {}
  TStringElement(const std::string& name, std::string value) : value_(std::move(value)) {
    SetName(name);
  }
  // One text in the form name=value (NameIsValue).
  static TStringElement* FromNameIsValue(const std::string& text);

  TType Typ() const override { return TType::_String; }
  std::string TypeAsString() const override { return "string"; }
  bool AsBoolean() const override;
  void SetAsBoolean(bool v) override;
  std::int32_t AsInteger() const override;
  void SetAsInteger(std::int32_t v) override { value_ = std::to_string(v); }
  double AsFloat() const override;
  void SetAsFloat(double v) override;
  std::string AsString() const override { return value_; }
  void SetAsString(std::string text) override { value_ = std::move(text); }
  // The text itself, for readers that need no copy of it.
  const std::string& Text() const { return value_; }
  TTypeElement* Clone() const override { return cloneNamed(new TStringElement(value_)); }

  // Name, "=" and value; writing splits at the first "=" (see the .cpp).
  std::string NameIsValue() const;
  void SetNameIsValue(std::string text);

 private:
  std::string value_;
};

class TPathElement : public TStringElement {
  LHP_CLASS(TPathElement, TStringElement)
 public:
  using TStringElement::TStringElement;
  TTypeElement* Clone() const override { return cloneNamed(new TPathElement(AsString())); }
};

class TIntegerElement : public TTypeElement {
  LHP_CLASS(TIntegerElement, TTypeElement)
 public:
  explicit TIntegerElement(std::int32_t v = 0) : value_(v) {}
  TType Typ() const override { return TType::_Integer; }
  std::string TypeAsString() const override { return "integer"; }
  bool AsBoolean() const override { return value_ != 0; }
  void SetAsBoolean(bool v) override { value_ = v ? 1 : 0; }
  // The value when in 0..255, else 0.
  std::uint8_t AsByte() const override;
  void SetAsByte(std::uint8_t v) override { value_ = v; }
  std::int32_t AsInteger() const override { return value_; }
  void SetAsInteger(std::int32_t v) override { value_ = v; }
  double AsFloat() const override { return value_; }
  void SetAsFloat(double v) override;
  std::string AsString() const override { return std::to_string(value_); }
  void SetAsString(std::string text) override;
  std::int64_t GetAsPointer() const override { return value_; }
  void SetAsPointer(std::int64_t v) override { value_ = static_cast<std::int32_t>(v); }
  TTypeElement* Clone() const override { return cloneNamed(new TIntegerElement(value_)); }

 private:
  std::int32_t value_;
};

// A pointer-sized integer (64 bits here); AsInteger keeps the low 32 bits.
class TPointerElement : public TTypeElement {
  LHP_CLASS(TPointerElement, TTypeElement)
 public:
  explicit TPointerElement(std::int64_t v = 0) : value_(v) {}
  TType Typ() const override { return TType::_Pointer; }
  std::string TypeAsString() const override { return "pointer"; }
  std::int32_t AsInteger() const override { return static_cast<std::int32_t>(value_); }
  void SetAsInteger(std::int32_t v) override { value_ = v; }
  std::string AsString() const override { return std::to_string(value_); }
  void SetAsString(std::string text) override;
  std::int64_t GetAsPointer() const override { return value_; }
  void SetAsPointer(std::int64_t v) override { value_ = v; }
  TTypeElement* Clone() const override { return cloneNamed(new TPointerElement(value_)); }

 private:
  std::int64_t value_;
};

// Registers the value classes (TTypeElement to TPathElement).
void RegisterTypedValueClasses();

}  // namespace lhp

LHP_ENUM(lhp::TType, "_Boolean", "_Char", "_Byte", "_Float", "_String", "_Integer", "_Pointer", "_Other")
