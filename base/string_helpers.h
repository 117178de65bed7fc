// Small text helpers of the framework and the forest model: tolerant number
// reading that accepts either decimal separator, the framework's Boolean
// words, trimming, splitting at "=" or another character, a tokenizer over a
// set of delimiter characters, fixed-width float formatting and directory
// texts. Texts are UTF-8; every character these functions look for (blanks,
// separators, delimiters) is ASCII, so multi-byte letters pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lhp {

// The number the text begins with: leading blanks, an optional sign, then
// decimal digits or a hexadecimal number after "$" or "0x" (see TryStrToInt).
// A text that is a whole number gives its value; otherwise reading stops at
// the first character that does not belong (or at a digit that would leave
// the 32-bit range) and the digits read so far give the value, with its sign
// ("-5x" gives -5). No digits give 0.
std::int32_t StrToIntLenient(std::string_view text);

// The whole text read as a float with DecimalSeparator(); when that fails,
// read once more after turning the first '.' into ',' or the first ',' into
// '.', whichever comes first. So "1.5" and "1,5" read under either setting.
bool IsFloat(std::string_view text);
// The number IsFloat reads; 0 when neither reading succeeds.
double StrToFloatAny(std::string_view text);

// "TRUE" or "FALSE".
std::string BoolToStrTF(bool b);
// True when the first character is 'T' or 't'; false for the empty text.
bool StrToBoolT(std::string_view text);

// Puts "T" in front of a non-empty text whose first letter is not 'T' or 't'
// ("Porost" -> "TPorost"); changes s and answers its new value.
std::string WithTPrefix(std::string& s);

// Replaces the first character of s that is a or b by the other one of the
// two. Only characters 32 to 127 are sought; a or b outside that range is
// never found.
void SwapFirstChar(std::string& s, char a, char b);

// Appends the directory separator '/' to a directory text that does not end
// with one, changes dir and answers its new value. For the empty text the
// answer is "/" and dir stays empty. (The name is kept from the Windows
// programs, whose separator was a backslash; Windows paths from old settings
// are converted where the settings are read.)
std::string WithTrailingBackslash(std::string& dir);

// The text without blanks and NUL characters at either end (tabs stay).
std::string TrimBlanks(std::string_view text);
// TrimBlanksView of a text with a blank or NUL at an end.
std::string_view TrimBlanksEnds(std::string_view text);
// The same part of the text, without a copy; the usual text, with no blank
// or NUL at either end, is its own trimmed form.
inline std::string_view TrimBlanksView(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  if (!text.empty() && !blank(text.front()) && !blank(text.back())) return text;
  return TrimBlanksEnds(text);
}
// The length in bytes of the UTF-8 character at text[i] (i < size); a byte
// that starts no valid sequence stands alone (1).
std::size_t Utf8CharLength(std::string_view text, std::size_t i);

// FormatFixed(v, decimals) padded on the left with blanks to at least width
// characters ("%*.*f" with DecimalSeparator()).
std::string FormatFloatWidth(int width, int decimals, double v);

// Splits at the first separator of the whole text: before and after it, each
// trimmed by TrimBlanks, and true. Without a separator: the whole text
// trimmed, an empty second part and false. Both outputs are always replaced.
bool SplitNameValue(std::string_view text, std::string& name, std::string& value);  // at '='
bool SplitAtChar(std::string_view text, char sep, std::string& before, std::string& after);

// One token of a text. Positions count UTF-8 characters from 1 (for ASCII
// texts, bytes and characters agree), so that positions shown to users are
// the ones they see.
struct Token {
  std::string text;        // the token (trimmed for NextTokenTrimmed)
  int next = 0;            // position after the delimiter; length + 2 at the end
  char delimiter = '\0';   // the delimiter found; NUL when the text ended
};

// Scans from `position` to the first character that is in `delimiters`
// (characters 32 to 127 only; others never end a token) or to the end. The
// empty text gives an empty token, NUL and `position`; a start beyond the
// end gives an empty token, NUL and position + 1. A position below 1 starts
// at 1.
Token NextToken(std::string_view text, std::string_view delimiters, int position);
// NextToken with the token trimmed by TrimBlanks.
Token NextTokenTrimmed(std::string_view text, std::string_view delimiters, int position);

}  // namespace lhp
