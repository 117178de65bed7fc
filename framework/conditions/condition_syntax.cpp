// The tokenizer of the condition language and its precedence search.
#include "framework/conditions/condition_syntax.h"

#include "base/codepage.h"

namespace lhp {

namespace {

// The order is a contract: a keyword's position is its index plus one, and NewBinaryOperator and
// NewFunctionOperator choose nodes by that number. AND stands at 21 and "/" at 31, so an entry
// inserted earlier would shift every later position.
constexpr std::string_view kKeywords[37] = {
    "FIND",      "FINDFIRST", "FINDABSFIRST", "FINDTOLEVEL", "CLASS",  "ANCESTOR",  "EXISTSPROP",
    "ROUND",     "TRUNC",     "COS",          "SIN",         "ARCTAN", "EXP",       "FRAC",
    "LN",        "SQR",       "SQRT",         "ODD",         "ABS",    "NOT",       "AND",
    "OR",        "MOD",       "DIV",          "<",           ">",      "=",         "+",
    "-",         "*",         "/",            "TOBOOLEAN",   "TOCHAR", "TOBYTE",    "TOFLOAT",
    "TOSTRING",  "TOINTEGER"};

int length(std::string_view text) { return static_cast<int>(text.size()); }
// The caller keeps position within 1..length(text); position 0 would wrap to a huge index.
char at(std::string_view text, int position) { return text[static_cast<std::size_t>(position - 1)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The word operator `op` (capitals) at 0-based index i, bounded by non-letters.
bool wordOperatorAt(std::string_view text, std::size_t i, std::string_view op) {
  if (i + op.size() > text.size()) return false;
  for (std::size_t k = 0; k < op.size(); ++k) {
    if (UpperCaseAscii(text[i + k]) != op[k]) return false;
  }
  // Letters on either side disqualify the match, so LAND holds no AND, while "1AND2" does and
  // DR_OR matches at its OR.
  if (i > 0 && IsAsciiLetter(text[i - 1])) return false;
  std::size_t after = i + op.size();
  return after == text.size() || !IsAsciiLetter(text[after]);
}

// 0-based index after a literal that starts at i (its closing quote, or the end).
std::size_t skipLiteral(std::string_view text, std::size_t i) {
  std::size_t j = text.find('\'', i + 1);
  // For an unclosed literal the returned size ends the caller's scan.
  return j == std::string_view::npos ? text.size() : j + 1;
}

// 0-based index after a group that starts at i (its matching ")", or the end).
std::size_t skipGroup(std::string_view text, std::size_t i) {
  // The opening parenthesis at i is already counted. For "(a(b)c)d" from index 0 the depth goes 1,
  // 2, 1, 0 and the result is 7, the index of d.
  int depth = 1;
  std::size_t j = i + 1;
  while (j < text.size() && depth > 0) {
    if (text[j] == '(') ++depth;
    else if (text[j] == ')') --depth;
    ++j;
  }
  return j;
}

// The last top-level occurrence at one level; found.first is the 0-based start.
bool scanLevel(std::string_view text, int level, std::size_t& start, std::size_t& len) {
  // A hit does not stop the scan; later hits overwrite start and len, which is how the last
  // occurrence wins.
  bool found = false;
  bool operand = false;  // level 4: an operand was seen since the last operator
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Literals and groups are jumped over before any operator test, so the signs inside them stay
    // invisible at this level.
    if (c == '\'') {
      i = skipLiteral(text, i);
      operand = true;
      continue;
    }
    if (c == '(') {
      i = skipGroup(text, i);
      operand = true;
      continue;
    }
    switch (level) {
      case 1:
      case 3: {
        std::string_view a = level == 1 ? "AND" : "MOD";
        std::string_view b = level == 1 ? "OR" : "DIV";
        if (wordOperatorAt(text, i, a)) {
          found = true, start = i, len = a.size();
          // Step over the whole word; the continue bypasses the ++i below, which would skip one
          // character too many.
          i += a.size();
          continue;
        }
        if (wordOperatorAt(text, i, b)) {
          found = true, start = i, len = b.size();
          i += b.size();
          continue;
        }
        break;
      }
      case 2:
        if (c == '<' || c == '>' || c == '=') found = true, start = i, len = 1;
        break;
      case 4:
        if (c == '+' || c == '-') {
          // In "a - -1" the first minus follows an operand and becomes the split, clearing the
          // flag; the second is then passed over as the sign of 1.
          if (operand) {
            found = true, start = i, len = 1;
            operand = false;
          }
        } else if (c == '*' || c == '/') {
          operand = false;
        } else if (c != ' ') {
          // Letters of a word operator set the flag too: in "NOT -1" the T makes the minus binary,
          // and the text splits there.
          operand = true;
        }
        break;
      default:
        if (c == '*' || c == '/') found = true, start = i, len = 1;
        break;
    }
    ++i;
  }
  return found;
}

}  // namespace

int FindKeyword(std::string_view word) {
  // Operator signs pass through the capitals unchanged, so "/" is found like any word.
  std::string up = UpperCaseAscii(word);
  for (int i = 0; i < 37; ++i) {
    if (kKeywords[i] == up) return i + 1;
  }
  return 0;
}

std::string_view KeywordAt(int position) {
  return position >= 1 && position <= 37 ? kKeywords[position - 1] : std::string_view();
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Wider than the letter test that bounds word operators: ReadWord takes DR_OR as one word, yet
// FindSplitOperator cuts it at OR.
bool IsWordChar(char c) { return IsAsciiLetter(c) || isDigit(c) || c == '_'; }

void SkipBlanks(std::string_view text, int& position) {
  // A position already at 0 stays 0, so readers can be called one after another without a check
  // between them.
  if (position <= 0 || position > length(text)) {
    position = 0;
    return;
  }
  while (position <= length(text) && at(text, position) == ' ') ++position;
  if (position > length(text)) position = 0;
}

namespace {
// Skips blanks, then takes the longest run that satisfies pred. If the first non-blank character
// fails, out is empty and position rests on that character.
template <class Pred>
void readRun(std::string_view text, int& position, std::string& out, Pred pred) {
  out.clear();
  SkipBlanks(text, position);
  if (position == 0) return;
  int start = position;
  while (position <= length(text) && pred(at(text, position))) ++position;
  out.assign(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(position - start)));
  if (position > length(text)) position = 0;
}
}  // namespace

void ReadWord(std::string_view text, int& position, std::string& word) {
  // A leading digit is accepted here as well; a caller that needs a letter first has to look at
  // the character itself.
  readRun(text, position, word, IsWordChar);
}

void ReadNumberText(std::string_view text, int& position, std::string& digits) {
  // Points are not counted, so "1.2.3" comes back whole and judging it is left to the caller.
  readRun(text, position, digits, [](char c) { return isDigit(c) || c == '.'; });
}

void ReadQuoted(std::string_view text, int& position, std::string& literal) {
  literal.clear();
  SkipBlanks(text, position);
  if (position == 0) return;
  // The character at position is taken as the opening quote without a test, so the caller must
  // have seen the quote there.
  int start = position + 1;  // after the opening quote
  int close = start;
  while (close <= length(text) && at(text, close) != '\'') ++close;
  if (start <= length(text)) {
    literal.assign(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(close - start)));
  }
  // Without a closing quote, close is already past the end, so position becomes 0 just as when the
  // literal closes on the last character.
  position = close + 1;
  if (position > length(text)) position = 0;
}

bool IsRestBlank(std::string_view text, int position) {
  if (position <= 0) return true;
  for (int p = position; p <= length(text); ++p) {
    if (at(text, p) != ' ') return false;
  }
  return true;
}

void ReadParenthesised(std::string_view text, int& position, std::string& inner) {
  inner.clear();
  // SkipBlanks may zero the position, so the original is kept for the error. After "CLASS" it is
  // already 0, and the error is placed at 6, one past the end.
  int given = position;
  SkipBlanks(text, position);
  if (position == 0) {
    throw SyntaxExcept(syntax_msg::kExpectOpen, given == 0 ? length(text) + 1 : given);
  }
  if (at(text, position) != '(') throw SyntaxExcept(syntax_msg::kExpectOpen, position);
  int depth = 1;
  int p = position + 1;
  while (p <= length(text)) {
    char c = at(text, p);
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) break;
    ++p;
  }
  if (p > length(text)) throw SyntaxExcept(syntax_msg::kExpectClose, length(text) + 1);
  // The 1-based position of "(" equals the 0-based index just after it. For "(ab)" position is 1
  // and p is 4, giving two characters from index 1.
  inner.assign(text.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(p - position - 1)));
  position = p + 1;
  if (position > length(text)) position = 0;
}

bool FindSplitOperator(std::string_view text, SplitPoint& split) {
  // The first level with a hit decides: "2 + 3 MOD 4 = 1" splits at "=" with start 13 and next 14,
  // although MOD and + occur too. When no level matches, split is left untouched.
  for (int level = 1; level <= 5; ++level) {
    std::size_t start = 0;
    std::size_t len = 0;
    if (scanLevel(text, level, start, len)) {
      split.start = static_cast<int>(start) + 1;
      split.token.assign(text.substr(start, len));
      std::size_t next = start + len;
      split.next = next >= text.size() ? 0 : static_cast<int>(next) + 1;
      return true;
    }
  }
  return false;
}

}  // namespace lhp
