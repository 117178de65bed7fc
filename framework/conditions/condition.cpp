// The condition parser and the TCondition and TExpression elements.
#include "framework/conditions/condition.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "framework/core/class_registry.h"
#include "base/codepage.h"

namespace lhp {

namespace {

using namespace syntax_msg;

// The number of characters in the first `bytes` bytes of a UTF-8 text.
int charactersIn(std::string_view text, int bytes) {
  int chars = 0;
  int limit = std::min(bytes, static_cast<int>(text.size()));
  for (int i = 0; i < limit; ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts each character
    // once, so the 3 bytes of "č=" give 2.
    if ((static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) ++chars;
  }
  // Bytes asked for beyond the end count one each, so a position past the text keeps its distance
  // from the end.
  return chars + std::max(0, bytes - static_cast<int>(text.size()));
}

// The constant of a number text, negated for a minus sign; false when the
// text is no number.
bool numberConstant(const std::string& digits, bool negative, CondValue& out) {
  double v = 0;
  const char* first = digits.data();
  const char* last = first + digits.size();
  auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
  // from_chars stops at the second point of 1.2.3; the comparison with last then refuses the whole
  // text instead of accepting 1.2.
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
  // The sign is applied before the range test: 2147483648 with a minus still fits an Integer,
  // without it the constant becomes a Float.
  if (negative) v = -v;
  double t = std::trunc(v);
  // Whole numbers beyond the 32-bit range stay Float constants.
  if (t == v && t >= -2147483648.0 && t <= 2147483647.0) {
    out = CondValue::integer(static_cast<std::int32_t>(t));
  } else {
    out = CondValue::floating(v);
  }
  return true;
}

// Errors are raised at byte positions of the text being parsed; each level
// turns them into character positions of its own text on the way out, so
// that a sub-text's error (a function argument, the rest of a NOT) counts
// characters too.
class Parser {
 public:
  OperatorPtr parse(std::string_view text, int depth) {
    try {
      return parseBytes(text, depth);
    } catch (SyntaxExcept& e) {
      // Positions start at 1, so Position - 1 bytes precede the error. The innermost level
      // converts against its own text; the flag then stops the outer levels, whose texts differ,
      // from converting the number again.
      if (!inCharacters_ && e.Position > 0) e.Position = charactersIn(text, e.Position - 1) + 1;
      inCharacters_ = true;
      throw;
    }
  }

 private:
  bool inCharacters_ = false;  // the error in flight has its character position

  // Moves the position of an error raised by the sub-text that starts
  // `offset` bytes into `text`.
  template <class F>
  auto withOffset(std::string_view text, int offset, F&& parse) {
    try {
      return parse();
    } catch (SyntaxExcept& e) {
      // The inner parse has already made the position a character count, so the offset must be
      // added in characters too: 4 bytes holding one two-byte letter add 3.
      e.Position += charactersIn(text, offset);
      throw;
    }
  }

  OperatorPtr parseBytes(std::string_view text, int depth) {
    // Each nested parse passes depth + 1, so this test bounds the recursion and with it the stack
    // used by a deeply nested text.
    if (depth > kMaxConditionDepth) throw SyntaxExcept(kTooDeep, 1);
    const int L = static_cast<int>(text.size());
    if (IsRestBlank(text, 1)) throw SyntaxExcept(kExpectExpression, 1);

    SplitPoint split;
    if (FindSplitOperator(text, split)) {
      // Tested before the start, so an operator standing alone reports L + 1 and not 1.
      if (split.next == 0) throw SyntaxExcept(kExpectExpression, L + 1);
      if (split.start == 1) throw SyntaxExcept(kExpectExpression, 1);
      // NewBinaryOperator answers null outside keywords 21 to 31, so the token of a split has to
      // be one of those for the cast and the calls below.
      auto node = NewBinaryOperator(FindKeyword(split.token));
      auto* two = static_cast<TTwoPtrOperator*>(node.get());
      // The left side starts where the text starts and needs no shift. For "a=b" start is 2 and
      // next is 3: the sides are "a" and "b", and an error at 1 in the right one is reported at 3.
      two->SetOperand1(parse(text.substr(0, static_cast<std::size_t>(split.start - 1)), depth + 1));
      std::string_view right = text.substr(static_cast<std::size_t>(split.next - 1));
      two->SetOperand2(withOffset(text, split.next - 1, [&] { return parse(right, depth + 1); }));
      return node;
    }

    int p = 1;
    SkipBlanks(text, p);
    const char c = text[static_cast<std::size_t>(p - 1)];
    if (c == '\'') {
      int pos = p;
      std::string literal;
      ReadQuoted(text, pos, literal);
      if (!IsRestBlank(text, pos)) throw SyntaxExcept(kSyntax, pos);
      return std::make_unique<TConstOperator>(CondValue::string(std::move(literal)));
    }
    if (c == '(') {
      int pos = p;
      std::string inner;
      ReadParenthesised(text, pos, inner);
      // The inside is parsed before the tail is checked, so an error in the group is reported
      // ahead of text following it.
      auto node = withOffset(text, 1, [&] { return parse(inner, depth + 1); });
      if (!IsRestBlank(text, pos)) throw SyntaxExcept(kSyntax, pos);
      return node;
    }
    if (c == '+' || c == '-') {
      int q = p + 1;
      SkipBlanks(text, q);
      if (q == 0) throw SyntaxExcept(kExpectExpression, L + 1);
      const char next = text[static_cast<std::size_t>(q - 1)];
      if (next == '\'') throw SyntaxExcept(kMeaningless, q);
      if (c == '+') {
        return withOffset(text, p, [&] { return parse(text.substr(static_cast<std::size_t>(p)), depth + 1); });
      }
      // Blanks after the sign are already skipped, so "- 5" also becomes the constant -5 and not a
      // unary minus over 5.
      if (next >= '0' && next <= '9') return number(text, q, true);
      auto node = std::make_unique<TUnMinusOperator>();
      node->SetOperand1(
          withOffset(text, q - 1, [&] { return parse(text.substr(static_cast<std::size_t>(q - 1)), depth + 1); }));
      return node;
    }
    if (c >= '0' && c <= '9') return number(text, p, false);
    if (IsAsciiLetter(c) || c == '_') return word(text, p, depth);
    throw SyntaxExcept(kBadChar, p);
  }

  OperatorPtr number(std::string_view text, int p, bool negative) {
    int pos = p;
    std::string digits;
    ReadNumberText(text, pos, digits);
    if (!IsRestBlank(text, pos)) throw SyntaxExcept(kSyntaxAfterNumber, pos);
    CondValue v;
    // The error points at the first digit, not at the sign or at the place where reading stopped.
    if (!numberConstant(digits, negative, v)) throw SyntaxExcept(kBadValue, p);
    return std::make_unique<TConstOperator>(std::move(v));
  }

  OperatorPtr word(std::string_view text, int p, int depth) {
    const int L = static_cast<int>(text.size());
    int pos = p;
    std::string w;
    ReadWord(text, pos, w);
    std::string up = UpperCaseAscii(w);
    int k = FindKeyword(up);
    bool classTest = k >= 5 && k <= 7;
    // These numbers must agree with the cases of NewFunctionOperator: a number accepted here but
    // unknown there would give a null node below.
    bool function = (k >= 8 && k <= 17) || k == 19 || (k >= 32 && k <= 37);
    if (classTest || function) {
      if (pos == 0) throw SyntaxExcept(kExpectOpen, L + 1);
      if (text[static_cast<std::size_t>(pos - 1)] != '(') throw SyntaxExcept(kExpectOpen, pos);
      std::string inner;
      ReadParenthesised(text, pos, inner);
      // Unlike a plain group, the tail is checked first, so text after the closing parenthesis is
      // reported ahead of an error inside.
      if (!IsRestBlank(text, pos)) throw SyntaxExcept(kSyntax, pos);
      if (classTest) {
        auto kind = k == 5   ? TClassTestOperator::Kind::ClassIs
                    : k == 6 ? TClassTestOperator::Kind::IsAncestor
                             : TClassTestOperator::Kind::PropExists;
        auto node = std::make_unique<TClassTestOperator>(kind);
        node->SetOperand1(parse("'" + inner + "'", depth + 1));
        return node;
      }
      auto node = NewFunctionOperator(k);
      // Parsed without withOffset, so positions count from the start of the argument: the bad
      // number in ROUND(1.2.3) is reported at 1, not 7.
      static_cast<TOnePtrOperator*>(node.get())->SetOperand1(parse(inner, depth + 1));
      return node;
    }
    if (k == 20) {
      if (pos == 0) throw SyntaxExcept(kExpectExpression, L + 1);
      auto node = std::make_unique<TNotOperator>();
      // Binary operators are split off before a word is looked at, so the rest holds just the
      // operand of this NOT. Error positions count from the text after the word.
      node->SetOperand1(parse(text.substr(static_cast<std::size_t>(pos - 1)), depth + 1));
      return node;
    }
    if (!IsRestBlank(text, pos)) throw SyntaxExcept(kSyntaxAfterWord, pos);
    return std::make_unique<TReadPropOperator>(up);
  }
};

}  // namespace

OperatorPtr ParseExpression(std::string_view text) {
  // A new Parser serves each call because inCharacters_ is not reset once an error has set it.
  return Parser().parse(text, 0);
}

// ---- TExpression and TCondition -----------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TExpression)
LHP_DEFINE_CLASS_NOPROPS(TCondition)

void TExpression::SetContextElement(int position, TElement* e) {
  if (position < 0) return;
  auto p = static_cast<std::size_t>(position);
  // On an empty list, position 2 fills 0, 1 and 2 with e; within the list just the one slot
  // changes.
  if (ctx_.elements.size() <= p) ctx_.elements.resize(p + 1, e);
  ctx_.elements[p] = e;
}

CondValue TExpression::Evaluate() {
  if (!root_) return CondValue::none();
  // Faults of earlier evaluations stay in ctx_ and add up until ClearFaults is called.
  return root_->Evaluate(ctx_);
}

TCondition::TCondition() { SetName("Condition"); }

bool TCondition::IsTrue() {
  CondValue v = Evaluate();
  // No conversion is made: an Integer 1 or the text 'TRUE' as the final value counts as false.
  return v.type == CondType::Boolean && v.b;
}

std::unique_ptr<TCondition> CreateCondition(std::string_view text) {
  auto c = std::make_unique<TCondition>();
  c->SetText(std::string(text));
  // Text made of blanks is not empty, so it reaches the parser and raises the error for a missing
  // expression.
  if (!text.empty()) c->SetRoot(ParseExpression(text));
  return c;
}

std::unique_ptr<TExpression> CreateExpression(std::string_view text) {
  if (text.empty()) return nullptr;
  auto e = std::make_unique<TExpression>();
  e->SetText(std::string(text));
  e->SetRoot(ParseExpression(text));
  return e;
}

bool EvaluateCondition(TElement* element, TCondition* condition) {
  if (!condition) return true;
  // The element stays in position 0 after the call, and any higher positions keep what was set
  // earlier.
  condition->SetContextElement(0, element);
  return condition->IsTrue();
}

}  // namespace lhp
