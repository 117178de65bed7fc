#pragma once
// Lexical rules of the condition language.
//
// Texts are read byte by byte; positions are 1-based and 0 means "past the
// end of the text".
//   blank        only the space (32); tabs and line breaks are not blanks
//   word char    A-Z, a-z, 0-9 and "_" (ASCII only)
//   word         a letter or "_" followed by word chars; keywords compare in capitals
//   number       a digit followed by digits and points ("." only; no sign, no exponent)
//   literal      from a quote to the next quote, no escape; an unclosed
//                literal runs to the end of the text
//   group        "(" to its matching ")", found by counting parentheses;
//                quotes inside are not taken into account while counting
//
// Binary operators are found by FindSplitOperator, loosest level first; at the
// first level that has one at top level the LAST occurrence wins, so every
// operator is left-associative:
//   1  AND OR    in any case; no letter A-Z/a-z right before or after
//                (digits and "_" do not protect a word operator)
//   2  < > =     single characters; there are no <=, >=, <>
//   3  MOD DIV   as level 1
//   4  + -       binary only after an operand: a literal, a group or any
//                non-blank character other than + - * / sets the flag;
//                * and / clear it; a + or - met with the flag clear is a sign
//   5  * /       single characters

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/reflection.h"

namespace lhp {

// The parser's error: the message and the 1-based position of the fault. The
// position is not part of the message.
class SyntaxExcept : public Exception {
 public:
  SyntaxExcept(const std::string& message, int position) : Exception(message), Position(position) {}
  int Position;
};

// Messages of the parser, spelt as the stored rules' users know them.
namespace syntax_msg {
inline constexpr const char* kExpectExpression = "Ocekavam vyraz";
inline constexpr const char* kMeaningless = "Vyraz nema smysl";
inline constexpr const char* kSyntax = "Chyba v syntaxi";
inline constexpr const char* kSyntaxAfterNumber = "Chyba v sytaxi";
inline constexpr const char* kSyntaxAfterWord = "Chyba v systaxi";
inline constexpr const char* kBadValue = "Chybna hodnota";
inline constexpr const char* kExpectOpen = "Ocekavam: (";
inline constexpr const char* kExpectClose = "Ocekavam: )";
inline constexpr const char* kBadChar = "Nesmyslny znak";
inline constexpr const char* kTooDeep = "Vyraz je prilis slozity";
}  // namespace syntax_msg

// Position (1 to 37) of a word in the keyword table, compared in capitals; 0 when absent.
int FindKeyword(std::string_view word);
// The keyword at a table position; empty outside 1..37.
std::string_view KeywordAt(int position);

bool IsWordChar(char c);
bool IsAsciiLetter(char c);

void SkipBlanks(std::string_view text, int& position);
void ReadWord(std::string_view text, int& position, std::string& word);
void ReadNumberText(std::string_view text, int& position, std::string& digits);
void ReadQuoted(std::string_view text, int& position, std::string& literal);
bool IsRestBlank(std::string_view text, int position);
// Raises SyntaxExcept "Ocekavam: (" or "Ocekavam: )".
void ReadParenthesised(std::string_view text, int& position, std::string& inner);

// A binary operator at top level, loosest level first and its last occurrence.
struct SplitPoint {
  int start = 0;      // position of its first character
  int next = 0;       // position just after its last character; 0 when it ends the text
  std::string token;  // as written
};
bool FindSplitOperator(std::string_view text, SplitPoint& split);

}  // namespace lhp
