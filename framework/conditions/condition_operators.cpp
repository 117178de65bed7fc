// Operator nodes of parsed conditions and their typed evaluation.
#include "framework/conditions/condition_operators.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/assert.h"
#include "base/codepage.h"
#include "framework/core/element.h"
#include "base/string_helpers.h"

namespace lhp {

namespace {

// Held in 64 bits so that results are compared with the limits before they are narrowed.
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

bool fitsInteger(std::int64_t v) { return v >= kIntMin && v <= kIntMax; }

// An Integer result, or no value with an overflow fault.
CondValue checkedInteger(std::int64_t v, EvalContext& ctx) {
  if (!fitsInteger(v)) {
    ctx.fault(std::string(kFaultOverflow));
    return CondValue::none();
  }
  return CondValue::integer(static_cast<std::int32_t>(v));
}

// A Float result, or no value with an overflow fault when it is not finite.
CondValue checkedFloat(double v, EvalContext& ctx) {
  // This catches NaN as well as both infinities.
  if (!std::isfinite(v)) {
    ctx.fault(std::string(kFaultOverflow));
    return CondValue::none();
  }
  return CondValue::floating(v);
}

bool hasNonAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

// Texts compare by their bytes in code page 1250, as they are stored.
int compareTexts(const std::string& a, const std::string& b) {
  // ASCII characters have the same bytes in both encodings, so the conversion is needed only when
  // either text goes beyond them. Both are then converted, to compare in one encoding. The order
  // can differ: "š" comes after "á" in UTF-8 but before it in code page 1250 (0x9A against 0xE1).
  if (hasNonAscii(a) || hasNonAscii(b)) {
    std::string x = Utf8ToCp1250(a);
    std::string y = Utf8ToCp1250(b);
    return x.compare(y);
  }
  return a.compare(b);
}

std::string charText(std::int64_t code) {
  // Just the low byte is used, read as a code page 1250 character: 232 gives "č".
  return Cp1250ToUtf8(std::string(1, static_cast<char>(code & 0xFF)));
}

std::string describeValue(const CondValue& v) {
  switch (v.type) {
    case CondType::None: return "NONE";
    case CondType::Boolean: return v.b ? "BOOL true" : "BOOL false";
    case CondType::Char: return "CHAR " + std::to_string(v.i);
    case CondType::Byte: return "BYTE " + std::to_string(v.i);
    case CondType::Integer: return "INT " + std::to_string(v.i);
    case CondType::Pointer: return "PTR " + std::to_string(v.i);
    case CondType::Float: {
      char buf[40];
      // Seventeen significant digits are enough to tell any two different doubles apart in the
      // description.
      std::snprintf(buf, sizeof buf, "%.17g", v.f);
      return std::string("FLOAT ") + buf;
    }
    case CondType::String: return "STR '" + v.s + "'";
    case CondType::Other: return "OTHER";
  }
  return "?";
}

}  // namespace

const char* CondTypeName(CondType t) {
  switch (t) {
    case CondType::None: return "none";
    case CondType::Boolean: return "_Boolean";
    case CondType::Char: return "_Char";
    case CondType::Byte: return "_Byte";
    case CondType::Float: return "_Float";
    case CondType::String: return "_String";
    case CondType::Integer: return "_Integer";
    case CondType::Pointer: return "_Pointer";
    case CondType::Other: return "_Other";
  }
  return "?";
}

// The loose reading of a value as a truth, used for the right operand of AND and OR and for
// TOBOOLEAN. The left operand of AND and OR and the final value of a condition do not pass through
// it and must be real Booleans.
bool BooleanReading(const CondValue& v) {
  switch (v.type) {
    case CondType::Boolean: return v.b;
    case CondType::Byte:
    case CondType::Integer: return v.i != 0;
    case CondType::String:
      // A numeric text goes by its value, so '0' is false and '0.5' true; other texts are true
      // only as TRUE or ANO in any letter case.
      if (IsFloat(v.s)) return StrToFloatAny(v.s) != 0;
      {
        std::string up = UpperCaseAscii(v.s);
        return up == "TRUE" || up == "ANO";
      }
    case CondType::None:
    case CondType::Char:
    // A Float reads as false even when it is not zero, unlike an Integer or a numeric text.
    case CondType::Float:
    case CondType::Pointer:
    case CondType::Other: return false;
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

std::string DefaultFloatText(double v) {
  // NaN and the infinities are answered first because their printed form has no exponent to take
  // apart below.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  // The magnitude alone is printed and the sign added at the end, so a negative zero gets the
  // blank.
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(v));
  // buf is d.ddddddddddddddE(+|-)nn[n]: widen the exponent to four digits.
  std::string s(buf);
  std::size_t e = s.find('E');
  std::string mantissa = s.substr(0, e);
  char sign = s[e + 1];
  std::string digits = s.substr(e + 2);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return std::string(v < 0 ? "-" : " ") + mantissa + "E" + sign + digits;
}

std::string TextReading(const CondValue& v) {
  switch (v.type) {
    case CondType::Boolean: return v.b ? "true" : "false";
    // A Char turns into its character while a Byte stays a number: code 65 reads as "A" from the
    // first and "65" from the second.
    case CondType::Char: return charText(v.i);
    case CondType::Byte:
    case CondType::Integer:
    case CondType::Pointer: return std::to_string(v.i);
    case CondType::Float: return DefaultFloatText(v.f);
    case CondType::String: return v.s;
    case CondType::None:
    case CondType::Other: return std::string();
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

// Rounds to the nearest whole number and a tie to the even neighbour: 2.5 gives 2, 3.5 gives 4.
double RoundHalfEven(double v) {
  // floor keeps diff from being negative for negative input too: -2.5 gives r = -3 and diff = 0.5,
  // and as -3 is odd the result is -2.
  double r = std::floor(v);
  double diff = v - r;
  if (diff > 0.5) return r + 1;
  if (diff < 0.5) return r;
  // NaN and the infinities fail both comparisons above and come out of this line still not finite,
  // so callers have to test the range before narrowing to an integer.
  return std::fmod(r, 2.0) == 0 ? r : r + 1;
}

TElement* EvalContext::element(int position) const {
  // An unset position raises an exception, while a set position may still hold null, which the
  // operators test for themselves.
  if (position < 0 || static_cast<std::size_t>(position) >= elements.size()) {
    throw EListError("List index out of bounds (" + std::to_string(position) + ")");
  }
  return elements[static_cast<std::size_t>(position)];
}

// ---- constants and property reads ---------------------------------------------------

std::string TConstOperator::Describe() const { return describeValue(value_); }

void TReadPropOperator::AssignPropName(std::string name) {
  name_ = std::move(name);
  // The cached entries were found under the old name and would answer for the wrong property.
  cache_.clear();
}

// Finds the property of a class by name and remembers the answer under the address of its
// ClassInfo. The cache changes inside a const method, so one tree must not be evaluated on two
// threads at once without a lock.
const PropInfo* TReadPropOperator::resolve(const ClassInfo& cls) const {
  for (const Resolved& r : cache_) {
    if (r.cls == &cls) return r.prop;
  }
  const PropInfo* p = name_.empty() ? nullptr : cls.find(name_);
  // Misses are stored as null too, which saves repeating a failed search. After 16 classes nothing
  // more is added and further ones are searched each time.
  if (cache_.size() < 16) cache_.push_back({&cls, p});
  return p;
}

// Reads the property through its typed getter when the class has it; otherwise asks the element
// for a text and derives the type from that. A null element gives no value, but a context position
// that was not set raises EListError.
CondValue TReadPropOperator::Evaluate(EvalContext& ctx) const {
  TElement* e = ctx.element(ContextIndex());
  if (!e) return CondValue::none();
  if (const PropInfo* p = resolve(e->classInfo())) {
    switch (p->kind) {
      case TypeKind::Integer:
        if (!p->getOrd) return CondValue::none();
        // An unsigned byte property keeps the Byte type, which matters later: TOCHAR accepts a
        // Byte but not an Integer.
        if (p->ordType == OrdType::UByte) return CondValue::byte(static_cast<std::uint8_t>(p->getOrd(*e)));
        return CondValue::integer(static_cast<std::int32_t>(p->getOrd(*e)));
      case TypeKind::Char:
        if (!p->getOrd) return CondValue::none();
        return CondValue::character(static_cast<std::uint8_t>(p->getOrd(*e)));
      case TypeKind::Enumeration:
        // Of the enumerations only the Boolean one can be read; the others give no value rather
        // than their ordinal.
        if (!p->getOrd || p->enumType != &BooleanType()) return CondValue::none();
        return CondValue::boolean(p->getOrd(*e) != 0);
      case TypeKind::Float:
        if (!p->getFloat) return CondValue::none();
        return CondValue::floating(p->getFloat(*e));
      case TypeKind::String:
      case TypeKind::LString:
        if (!p->getStr) return CondValue::none();
        return CondValue::string(p->getStr(*e));
      case TypeKind::Unknown:
      case TypeKind::Set:
      case TypeKind::Class:
      case TypeKind::Method:
      case TypeKind::WChar:
      case TypeKind::WString:
      case TypeKind::Variant:
      case TypeKind::Array:
      case TypeKind::Record:
      case TypeKind::Interface:
      case TypeKind::Int64:
      // A property found with one of these kinds ends here without a value; the text read below is
      // not tried for it.
      case TypeKind::DynArray: return CondValue::none();
    }
  }
  // Reached when the class has no property of this name.
  std::string text = e->ReadPropertyAsText(name_);
  // An empty text counts as no value, so comparing such a property with '' gives no value either,
  // not true.
  if (text.empty()) return CondValue::none();
  if (IsFloat(text)) {
    double v = StrToFloatAny(text);
    double r = RoundHalfEven(v);
    // A number without a fraction inside the 32-bit range becomes an Integer, so "12.0" gives 12;
    // "12.5" and "3000000000" stay Floats.
    if (r == v && r >= static_cast<double>(kIntMin) && r <= static_cast<double>(kIntMax)) {
      return CondValue::integer(static_cast<std::int32_t>(r));
    }
    return CondValue::floating(v);
  }
  return CondValue::string(std::move(text));
}

// ---- CLASS, ANCESTOR, EXISTSPROP ----------------------------------------------------

std::string TClassTestOperator::OperatorClassName() const {
  switch (kind_) {
    case Kind::ClassIs: return "TClassIsOperator";
    case Kind::IsAncestor: return "TIsAncestorOperator";
    case Kind::PropExists: return "TPropExistsOperator";
  }
  return "";
}

std::string TClassTestOperator::Describe() const {
  switch (kind_) {
    case Kind::ClassIs: return describe1("CLASS");
    case Kind::IsAncestor: return describe1("ANCESTOR");
    case Kind::PropExists: return describe1("EXISTSPROP");
  }
  return "";
}

CondValue TClassTestOperator::Evaluate(EvalContext& ctx) const {
  CondValue v = evaluate1(ctx);
  if (v.type != CondType::String) return CondValue::none();
  TElement* e = ctx.element(ContextIndex());
  if (kind_ == Kind::PropExists) {
    // An empty name is answered with false before the element is looked at, so this holds for a
    // null element too.
    if (v.s.empty()) return CondValue::boolean(false);
    if (!e) return CondValue::none();
    // The name goes to indexOf as written, while the class names below are put into capitals on
    // both sides.
    return CondValue::boolean(e->classInfo().indexOf(v.s) >= 0);
  }
  if (!e) return CondValue::none();
  std::string wanted = UpperCaseAscii(v.s);
  if (kind_ == Kind::ClassIs) return CondValue::boolean(UpperCaseAscii(e->ClassName()) == wanted);
  // The walk starts at the class of the element itself, so ANCESTOR is also true for the element's
  // own class, where CLASS accepts nothing else.
  for (const ClassInfo* c = &e->classInfo(); c; c = c->parent()) {
    if (UpperCaseAscii(c->name()) == wanted) return CondValue::boolean(true);
  }
  return CondValue::boolean(wanted == "TOBJECT");  // the root of every class
}

// ---- functions and conversions ------------------------------------------------------

std::string TFunctionOperator::OperatorClassName() const {
  // Indexed by the enumerator, so the order must follow FunctionKind; the words in Describe depend
  // on the same order.
  static const char* const names[] = {
      "TRoundOperator", "TTruncOperator", "TCosOperator", "TSinOperator", "TArcTanOperator",
      "TExpOperator", "TFracOperator", "TLnOperator", "TSqrOperator", "TSqrtOperator",
      "TAbsValOperator", "TNaBooleanOperator", "TNaCharOperator", "TNaByteOperator",
      "TNaFloatOperator", "TNaStringOperator", "TNaIntegerOperator"};
  return names[static_cast<int>(kind_)];
}

std::string TFunctionOperator::Describe() const {
  static const char* const words[] = {"ROUND", "TRUNC", "COS", "SIN", "ARCTAN", "EXP",
                                      "FRAC", "LN", "SQR", "SQRT", "ABS", "TOBOOLEAN",
                                      "TOCHAR", "TOBYTE", "TOFLOAT", "TOSTRING", "TOINTEGER"};
  return describe1(words[static_cast<int>(kind_)]);
}

CondValue TFunctionOperator::Evaluate(EvalContext& ctx) const {
  CondValue v = evaluate1(ctx);
  // A missing operand passes straight through, so the cases below can count on having a value.
  if (!v.has()) return v;
  switch (kind_) {
    case FunctionKind::Abs:
      if (v.type == CondType::Float) return CondValue::floating(std::fabs(v.f));
      if (v.type == CondType::Byte) return v;
      // The negation is checked because the absolute value of -2147483648 is one more than an
      // Integer can hold; that gives a fault and no value.
      if (v.type == CondType::Integer) return checkedInteger(v.i < 0 ? -v.i : v.i, ctx);
      return CondValue::none();
    case FunctionKind::Round:
    case FunctionKind::Trunc:
      if (v.whole()) return v;  // a Byte stays a Byte, an Integer an Integer
      if (v.type == CondType::Float) {
        double r = kind_ == FunctionKind::Round ? RoundHalfEven(v.f) : std::trunc(v.f);
        // The test is written as a negation so that NaN, which fails each comparison, is refused
        // too. It looks at the rounded value: 2147483647.4 still fits under ROUND, 2147483647.5
        // rounds up to 2147483648 and faults.
        if (!(r >= static_cast<double>(kIntMin) && r <= static_cast<double>(kIntMax))) {
          ctx.fault(std::string(kFaultOverflow));
          return CondValue::none();
        }
        return CondValue::integer(static_cast<std::int32_t>(r));
      }
      return CondValue::none();
    case FunctionKind::Cos:
    case FunctionKind::Sin:
    case FunctionKind::ArcTan:
    case FunctionKind::Exp:
    case FunctionKind::Frac:
    case FunctionKind::Sqr:
    case FunctionKind::Ln:
    case FunctionKind::Sqrt: {
      if (!v.numeric()) return CondValue::none();
      double x = v.asFloat();
      switch (kind_) {
        case FunctionKind::Cos: return checkedFloat(std::cos(x), ctx);
        case FunctionKind::Sin: return checkedFloat(std::sin(x), ctx);
        case FunctionKind::ArcTan: return checkedFloat(std::atan(x), ctx);
        case FunctionKind::Exp: return checkedFloat(std::exp(x), ctx);
        case FunctionKind::Frac: return checkedFloat(x - std::trunc(x), ctx);
        case FunctionKind::Sqr: return checkedFloat(x * x, ctx);
        case FunctionKind::Ln:
          // Arguments outside the domain of LN and SQRT give no value and record no fault, whereas
          // a result too large, such as EXP(1000), records an overflow.
          if (!(x > 0)) return CondValue::none();
          return checkedFloat(std::log(x), ctx);
        case FunctionKind::Sqrt:
          if (!(x >= 0)) return CondValue::none();
          return checkedFloat(std::sqrt(x), ctx);
        case FunctionKind::Round:
        case FunctionKind::Trunc:
        case FunctionKind::Abs:
        case FunctionKind::ToBoolean:
        case FunctionKind::ToChar:
        case FunctionKind::ToByte:
        case FunctionKind::ToFloat:
        case FunctionKind::ToString:
        case FunctionKind::ToInteger: break;
      }
      LHP_UNREACHABLE("the outer case holds only the functions of a float");
    }
    case FunctionKind::ToBoolean:
      // Narrower than BooleanReading: a String gives no value here, though the same text would be
      // read as a truth to the right of AND.
      if (v.type == CondType::Boolean || v.whole()) return CondValue::boolean(BooleanReading(v));
      return CondValue::none();
    case FunctionKind::ToChar:
      // Number constants are Integers, so TOCHAR(65) gives no value, while TOCHAR(TOBYTE(65))
      // gives "A".
      if (v.type == CondType::Char || v.type == CondType::Byte) {
        return CondValue::character(static_cast<std::uint8_t>(v.i));
      }
      return CondValue::none();
    case FunctionKind::ToByte:
      switch (v.type) {
        case CondType::Boolean: return CondValue::byte(v.b ? 1 : 0);
        case CondType::Char:
        case CondType::Byte: return CondValue::byte(static_cast<std::uint8_t>(v.i));
        // An Integer outside 0 to 255 becomes 0 instead of losing its high bits: 257 gives 0, not
        // 1. No fault is recorded.
        case CondType::Integer: return CondValue::byte(v.i >= 0 && v.i <= 255 ? static_cast<std::uint8_t>(v.i) : 0);
        case CondType::None:
        case CondType::Float:
        case CondType::String:
        case CondType::Pointer:
        case CondType::Other: return CondValue::none();
      }
      LHP_UNREACHABLE("every enumerator is answered above");
    case FunctionKind::ToInteger:
      switch (v.type) {
        case CondType::Char:
        case CondType::Byte:
        case CondType::Integer: return CondValue::integer(static_cast<std::int32_t>(v.i));
        case CondType::Float: {
          double t = std::trunc(v.f);
          if (!(t >= static_cast<double>(kIntMin) && t <= static_cast<double>(kIntMax))) {
            // Out of range or NaN gives 0 without a fault, where TRUNC of the same value gives no
            // value and an overflow fault.
            return CondValue::integer(0);
          }
          return CondValue::integer(static_cast<std::int32_t>(t));
        }
        case CondType::None:
        case CondType::Boolean:
        case CondType::String:
        case CondType::Pointer:
        case CondType::Other: return CondValue::none();
      }
      LHP_UNREACHABLE("every enumerator is answered above");
    case FunctionKind::ToFloat:
      if (v.numeric()) return CondValue::floating(v.asFloat());
      return CondValue::none();
    case FunctionKind::ToString:
      if (v.type == CondType::Pointer || v.type == CondType::Other) return CondValue::none();
      // A Float comes out in the long exponent form of DefaultFloatText, so TOSTRING(0.5) does not
      // equal '0.5'.
      return CondValue::string(TextReading(v));
  }
  return CondValue::none();
}

CondValue TUnMinusOperator::Evaluate(EvalContext& ctx) const {
  CondValue v = evaluate1(ctx);
  // Negating a Byte gives an Integer, so 200 becomes -200; -2147483648 overflows and faults.
  if (v.whole()) return checkedInteger(-v.i, ctx);
  if (v.type == CondType::Float) return CondValue::floating(-v.f);
  return CondValue::none();
}

CondValue TNotOperator::Evaluate(EvalContext& ctx) const {
  CondValue v = evaluate1(ctx);
  // Only a real Boolean is negated; NOT 1 gives no value.
  if (v.type != CondType::Boolean) return CondValue::none();
  return CondValue::boolean(!v.b);
}

// ---- binary operators ---------------------------------------------------------------

std::string TTwoPtrOperator::OperatorClassName() const {
  // Both this list and the words in Describe are indexed by the enumerator and must keep the order
  // of BinaryKind.
  static const char* const names[] = {"TAndOperator", "TOrOperator", "TModOperator",
                                      "TDivOperator", "TMensiOperator", "TVetsiOperator",
                                      "TRovnoOperator", "TPlusOperator", "TMinusOperator",
                                      "TKratOperator", "TDelenoOperator"};
  return names[static_cast<int>(kind_)];
}

std::string TTwoPtrOperator::Describe() const {
  // The tree is written in prefix form: 1 + 2 gives "+(INT 1,INT 2)".
  static const char* const words[] = {"AND", "OR", "MOD", "DIV", "<", ">", "=", "+", "-", "*", "/"};
  const TOperator* a = GetOperand1();
  return std::string(words[static_cast<int>(kind_)]) + "(" + (a ? a->Describe() : "nil") + "," +
         (operand2_ ? operand2_->Describe() : "nil") + ")";
}

// The return value tells whether the two values can be compared at all; result is written only
// when it is true. The caller turns false into no value, which is different from an unequal pair.
bool CompareValues(const CondValue& a, const CondValue& b, BinaryKind op, bool& result) {
  if (!a.has() || !b.has()) return false;
  // Values of different types compare only when both are numeric, so a Byte, an Integer and a
  // Float can meet; no text is converted to a number here.
  if (a.type != b.type && !(a.numeric() && b.numeric())) return false;
  int order = 0;
  switch (a.type) {
    case CondType::Boolean:
      // Booleans can be equal or not but have no order, so < and > on them give no value.
      if (op != BinaryKind::Equal) return false;
      result = a.b == b.b;
      return true;
    case CondType::Char:
    case CondType::Pointer: order = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0); break;
    case CondType::String:
      if (op == BinaryKind::Equal) {
        // Equality needs no conversion to the code page and respects letter case; only < and > go
        // by the stored byte order.
        result = a.s == b.s;
        return true;
      }
      order = compareTexts(a.s, b.s);
      break;
    case CondType::Byte:
    case CondType::Float:
    case CondType::Integer: {
      double x = a.asFloat();
      double y = b.asFloat();
      if (op == BinaryKind::Equal) {
        // The tolerance absorbs rounding in computed Floats: 0.1 + 0.2 differs from 0.3 by about
        // 5.6E-17 and counts as equal. It is absolute, and < and > below do not use it.
        result = std::fabs(x - y) < 1E-13;
        return true;
      }
      result = op == BinaryKind::Less ? x < y : x > y;
      return true;
    }
    case CondType::None:
    case CondType::Other: return false;
  }
  // Char, Pointer and ordered String comparisons arrive here with order set; the numeric, Boolean
  // and equal-text cases have returned already.
  switch (op) {
    case BinaryKind::Less: result = order < 0; break;
    case BinaryKind::Greater: result = order > 0; break;
    case BinaryKind::And:
    case BinaryKind::Or:
    case BinaryKind::Mod:
    case BinaryKind::Div:
    case BinaryKind::Equal:
    case BinaryKind::Plus:
    case BinaryKind::Minus:
    case BinaryKind::Times:
    case BinaryKind::Divide: result = order == 0; break;
  }
  return true;
}

// Evaluates the left operand first and the right one only when it is needed. A missing value on
// either side normally makes the whole result missing; the exception is AND or OR already decided
// by its left operand.
CondValue TTwoPtrOperator::Evaluate(EvalContext& ctx) const {
  CondValue a = evaluate1(ctx);
  if (kind_ == BinaryKind::And || kind_ == BinaryKind::Or) {
    // The left operand must be a Boolean, while the right one goes through BooleanReading, so
    // swapping the operands can change the result.
    if (a.type != CondType::Boolean) return CondValue::none();
    // The skipped right operand can neither record a fault nor turn the result into no value.
    if (kind_ == BinaryKind::And && !a.b) return CondValue::boolean(false);
    if (kind_ == BinaryKind::Or && a.b) return CondValue::boolean(true);
    CondValue b = evaluate2(ctx);
    // A missing right operand must not pass as false, so it is returned before BooleanReading
    // would read it that way.
    if (!b.has()) return b;
    return CondValue::boolean(BooleanReading(b));
  }
  if (!a.has()) return a;  // the right operand is not evaluated
  CondValue b = evaluate2(ctx);
  if (!b.has()) return b;
  switch (kind_) {
    case BinaryKind::Less:
    case BinaryKind::Greater:
    case BinaryKind::Equal: {
      bool r = false;
      if (!CompareValues(a, b, kind_, r)) return CondValue::none();
      return CondValue::boolean(r);
    }
    case BinaryKind::Plus:
      // Two texts or characters are joined, and even two Chars give a String. Other pairs fall
      // through to the arithmetic shared with minus.
      if ((a.type == CondType::Char || a.type == CondType::String) &&
          (b.type == CondType::Char || b.type == CondType::String)) {
        std::string s = a.type == CondType::Char ? charText(a.i) : std::move(a.s);
        s += b.type == CondType::Char ? charText(b.i) : b.s;
        return CondValue::string(std::move(s));
      }
      [[fallthrough]];
    case BinaryKind::Minus:
      // Whole operands stay whole: 2147483647 + 1 is an overflow fault and does not turn into a
      // Float as a large product does.
      if (a.whole() && b.whole()) return checkedInteger(kind_ == BinaryKind::Plus ? a.i + b.i : a.i - b.i, ctx);
      if (a.numeric() && b.numeric()) {
        double x = a.asFloat();
        double y = b.asFloat();
        return checkedFloat(kind_ == BinaryKind::Plus ? x + y : x - y, ctx);
      }
      return CondValue::none();
    case BinaryKind::Times: {
      if (!a.numeric() || !b.numeric()) return CondValue::none();
      // The product is formed as a double first to choose the result type: 1000 * 1000 gives an
      // Integer, 100000 * 100000 the Float 1E10.
      double p = a.asFloat() * b.asFloat();
      if (a.type == CondType::Float || b.type == CondType::Float) return checkedFloat(p, ctx);
      // The bound is the same on both sides, so a product of exactly -2147483648, such as -65536 *
      // 32768, becomes a Float as well.
      if (std::fabs(p) <= 2147483647.0) return CondValue::integer(static_cast<std::int32_t>(a.i * b.i));
      return checkedFloat(p, ctx);
    }
    case BinaryKind::Divide: {
      if (!a.numeric() || !b.numeric()) return CondValue::none();
      double y = b.asFloat();
      // Tested before dividing so that the fault names the division by zero; the quotient would
      // otherwise show up as an overflow in checkedFloat.
      if (y == 0) {
        ctx.fault(std::string(kFaultDivisionByZero));
        return CondValue::none();
      }
      // The slash gives a Float even for whole operands: 6 / 3 is the Float 2. DIV is the one that
      // stays whole.
      return checkedFloat(a.asFloat() / y, ctx);
    }
    case BinaryKind::Mod:
    case BinaryKind::Div:
      // A zero divisor gives no value without a fault here, unlike the slash. Both operators
      // follow C++ and cut toward zero: -7 DIV 2 is -3 and -7 MOD 2 is -1.
      if (!a.whole() || !b.whole() || b.i == 0) return CondValue::none();
      // Computed in 64 bits: -2147483648 DIV -1 overflows, MOD does not.
      if (kind_ == BinaryKind::Mod) return CondValue::integer(static_cast<std::int32_t>(a.i % b.i));
      return checkedInteger(a.i / b.i, ctx);
    case BinaryKind::And:
    case BinaryKind::Or: return CondValue::none();
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

OperatorPtr NewBinaryOperator(int keyword) {
  // The table below covers exactly these eleven keywords in order, so 25 picks index 4, Less.
  // Callers must expect null for any other number.
  if (keyword < 21 || keyword > 31) return nullptr;
  static const BinaryKind kinds[] = {BinaryKind::And, BinaryKind::Or, BinaryKind::Mod,
                                     BinaryKind::Div, BinaryKind::Less, BinaryKind::Greater,
                                     BinaryKind::Equal, BinaryKind::Plus, BinaryKind::Minus,
                                     BinaryKind::Times, BinaryKind::Divide};
  return std::make_unique<TTwoPtrOperator>(kinds[keyword - 21]);
}

OperatorPtr NewFunctionOperator(int keyword) {
  FunctionKind k;
  switch (keyword) {
    case 8: k = FunctionKind::Round; break;
    case 9: k = FunctionKind::Trunc; break;
    case 10: k = FunctionKind::Cos; break;
    case 11: k = FunctionKind::Sin; break;
    case 12: k = FunctionKind::ArcTan; break;
    case 13: k = FunctionKind::Exp; break;
    case 14: k = FunctionKind::Frac; break;
    case 15: k = FunctionKind::Ln; break;
    case 16: k = FunctionKind::Sqr; break;
    case 17: k = FunctionKind::Sqrt; break;
    case 19: k = FunctionKind::Abs; break;
    case 32: k = FunctionKind::ToBoolean; break;
    case 33: k = FunctionKind::ToChar; break;
    case 34: k = FunctionKind::ToByte; break;
    case 35: k = FunctionKind::ToFloat; break;
    case 36: k = FunctionKind::ToString; break;
    case 37: k = FunctionKind::ToInteger; break;
    // Number 18 lies between the function keywords but is none of them, so it ends here with null
    // like any other unknown number.
    default: return nullptr;
  }
  return std::make_unique<TFunctionOperator>(k);
}

}  // namespace lhp
