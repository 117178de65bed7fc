// Small text helpers: tolerant number reading, Boolean words, trimming, splitting and tokenizing, fixed-width floats.
#include "base/string_helpers.h"

#include "base/number_format.h"

namespace lhp {

namespace {

// Reads numbers, flags, name/value parts and tokens out of loosely formatted text, and answers a
// partial value, zero or an empty part where the text does not fit. Number readers try the strict
// parsers of base/number_format.h first and only then a more forgiving reading. Both public
// splitters go through one helper that trims its results, and the tokenizer is driven by feeding
// each answered position into the next call. Nothing is stored here between calls.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }


// Must accept the same characters as the test inside TrimBlanksView, which decides whether
// TrimBlanksEnds runs at all.
bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

// Leaves out every byte of a multi-byte UTF-8 letter, so a match cannot cut one. The cast gives
// the same answer whether char is signed or not.
bool IsSought(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 32 && u <= 127;
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Both outputs are cleared before text is read, so text must not be a view into either of them.
bool SplitAt(std::string_view text, char sep, std::string& first, std::string& second) {
  first.clear();
  second.clear();
  std::size_t pos = text.find(sep);
  if (pos == std::string_view::npos) {
    first = TrimBlanks(text);
    return false;
  }
  first = TrimBlanks(text.substr(0, pos));
  // With the separator last, pos + 1 equals the size, which substr allows: "a=" gives an empty
  // second part.
  second = TrimBlanks(text.substr(pos + 1));
  return true;
}

}  // namespace

std::int32_t StrToIntLenient(std::string_view text) {
  std::int32_t whole = 0;
  if (TryStrToInt(text, whole)) return whole;

  // The number at the start of the text.
  std::size_t i = 0;
  const std::size_t n = text.size();
  const bool negative = SkipBlanksAndSign(text, i);
  std::uint64_t magnitude = 0;
  const bool hex = SkipHexPrefix(text, i);
  if (hex) {
    for (int d; i < n && (d = HexDigitValue(text[i])) >= 0; ++i) {
      std::uint64_t next = magnitude * 16 + static_cast<std::uint64_t>(d);
      // Stopping here keeps magnitude within 32 bits, so the next multiplication by 16 cannot
      // overflow 64 bits.
      if (next > 0xFFFFFFFFull) break;
      magnitude = next;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps: "-0x10 px" turns 16 into 0xFFFFFFF0, which is -16 as a signed
    // value.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  // The negative range reaches one further. For "99999999999" the tenth digit would exceed the
  // limit, so 999999999 remains.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (; i < n && IsDigit(text[i]); ++i) {
    std::uint64_t next = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (next > limit) break;
    magnitude = next;
  }
  // Negated in 64 bits because 2147483648 has no positive 32-bit form.
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

namespace {

bool ReadFloatAny(std::string_view text, double& out) {
  if (TryStrToFloat(text, out)) return true;
  std::string swapped(text);
  SwapFirstChar(swapped, '.', ',');
  // Without a separator to swap, a second reading would only fail again.
  if (swapped == text) return false;
  return TryStrToFloat(swapped, out);
}

}  // namespace

bool IsFloat(std::string_view text) {
  double v = 0;
  return ReadFloatAny(text, v);
}

double StrToFloatAny(std::string_view text) {
  double v = 0;
  return ReadFloatAny(text, v) ? v : 0.0;
}

std::string BoolToStrTF(bool b) { return b ? "TRUE" : "FALSE"; }

bool StrToBoolT(std::string_view text) {
  return !text.empty() && (text.front() == 'T' || text.front() == 't');
}

std::string WithTPrefix(std::string& s) {
  if (!s.empty() && s.front() != 'T' && s.front() != 't') s.insert(s.begin(), 'T');
  return s;
}

void SwapFirstChar(std::string& s, char a, char b) {
  const bool seek_a = IsSought(a);
  const bool seek_b = IsSought(b);
  for (char& c : s) {
    if (seek_a && c == a) {
      c = b;
      return;
    }
    if (seek_b && c == b) {
      c = a;
      return;
    }
  }
}

std::string WithTrailingBackslash(std::string& dir) {
  if (dir.empty()) return "/";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
  auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // Checked before the loop, so text[i + k] stays inside the text.
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

std::string_view TrimBlanksEnds(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrNul(text[begin])) ++begin;
  while (end > begin && IsBlankOrNul(text[end - 1])) --end;
  // For a text of blanks only, begin has reached end and the view is empty. The view points into
  // the caller's text.
  return text.substr(begin, end - begin);
}

std::string TrimBlanks(std::string_view text) { return std::string(TrimBlanksView(text)); }

std::string FormatFloatWidth(int width, int decimals, double v) {
  std::string s = FormatFixed(v, decimals);
  // The sign is tested before the cast, since a negative width would become a huge size.
  if (width > 0 && s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  }
  return s;
}

bool SplitNameValue(std::string_view text, std::string& name, std::string& value) {
  return SplitAt(text, '=', name, value);
}

bool SplitAtChar(std::string_view text, char sep, std::string& before, std::string& after) {
  return SplitAt(text, sep, before, after);
}

Token NextToken(std::string_view text, std::string_view delimiters, int position) {
  Token t;
  if (text.empty()) {
    t.next = position;
    return t;
  }
  const int start = position < 1 ? 1 : position;

  // Byte offset of the character at `start`.
  std::size_t i = 0;
  // The 1-based number of the character at byte i; the two advance together.
  int chars = 1;
  while (i < text.size() && chars < start) {
    ++i;
    while (i < text.size() && IsUtf8Continuation(text[i])) ++i;
    ++chars;
  }
  if (i >= text.size()) {
    // At or beyond the end: nothing to read.
    t.next = position + 1;
    return t;
  }
  const std::size_t token_begin = i;
  int pos = chars;
  while (i < text.size()) {
    char c = text[i];
    // In "A( b ).C" from position 3, the ")" is character 6, so next is 7.
    if (IsSought(c) && delimiters.find(c) != std::string_view::npos) {
      t.text.assign(text.substr(token_begin, i - token_begin));
      t.delimiter = c;
      t.next = pos + 1;
      return t;
    }
    ++i;
    while (i < text.size() && IsUtf8Continuation(text[i])) ++i;
    ++pos;
  }
  // The text ended: pos is its length + 1.
  t.text.assign(text.substr(token_begin));
  // One more than after a closing delimiter: "x;" gives 3 after the ";", with an empty token still
  // to read, while "x" gives 3 for its length of 1 plus 2.
  t.next = pos + 1;
  return t;
}

Token NextTokenTrimmed(std::string_view text, std::string_view delimiters, int position) {
  Token t = NextToken(text, delimiters, position);
  // Trimming comes after the scan, so next still counts the blanks removed.
  t.text = TrimBlanks(t.text);
  return t;
}

}  // namespace lhp
