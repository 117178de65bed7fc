// Number texts as stored plans and settings write them, independent of the C and C++ locale.
#include "base/number_format.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace lhp {

namespace {

std::atomic<char> g_decimal_separator{','};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }


// The texts of the values that have no digits; empty for a finite value.
std::string NonFiniteText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  return {};
}

}  // namespace

char DecimalSeparator() { return g_decimal_separator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char c) { g_decimal_separator.store(c, std::memory_order_relaxed); }

std::string FloatToStr(double v) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";

  // 15 significant digits, correctly rounded from the exact binary value:
  // "d.dddddddddddddde[+-]xx".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

  bool negative = false;
  if (!sci.empty() && sci.front() == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (IsDigit(c)) digits += c;
  }
  int exponent = 0;  // of the first digit: value = d.ddd * 10^exponent
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = DecimalSeparator();
  std::string out;
  if (negative) out += '-';
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
  } else if (exponent >= 0) {
    const std::size_t int_len = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
    } else {
      out.append(digits, 0, int_len);
      out += sep;
      out.append(digits, int_len);
    }
  } else {
    out += '0';
    out += sep;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

namespace {

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

__extension__ using Wide = unsigned __int128;

struct WidePowersOfTen {
  Wide p[23];
  constexpr WidePowersOfTen() : p() {
    p[0] = 1;
    for (int i = 1; i < 23; ++i) p[i] = p[i - 1] * 10;
  }
};
constexpr WidePowersOfTen kWidePowersOfTen;

// The magnitude rounded to 15 significant digits, as the double nearest to
// those digits, in integers: the digits are the quotient of the magnitude
// scaled by 10^k and the remainder rounds them. Scales whose power of ten is
// no exact double, and exact ties (which the text rounds), answer false.
bool roundedTo15Digits(double magnitude, double& out) {
  // A normal double (the caller's range holds only those).
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>(bits >> 52) - 1075;  // magnitude = mantissa * 2^e
  // floor(log10(magnitude)) or one off: a wrong guess shows in the digits' count.
  int e10 = ((e + 52) * 1233) >> 12;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = 14 - e10;
    if (k < -22 || k > 22 || e > 70 || e < -90) return false;
    Wide a = mantissa;
    Wide b = 1;
    if (k >= 0) {
      a *= kWidePowersOfTen.p[k];
    } else {
      b = kWidePowersOfTen.p[-k];
    }
    if (e >= 0) {
      a <<= e;
    } else {
      b <<= -e;
    }
    // A divisor that is a power of two (magnitudes below 10^15) is a shift.
    const Wide q = k >= 0 && e < 0 ? a >> -e : a / b;
    const Wide twiceRest = (k >= 0 && e < 0 ? a - (q << -e) : a - q * b) << 1;
    if (q < 100000000000000u) {
      --e10;
      continue;
    }
    if (q >= 1000000000000000u) {
      ++e10;
      continue;
    }
    if (twiceRest == b) return false;
    const auto digits = static_cast<double>(static_cast<std::uint64_t>(q) + (twiceRest > b ? 1 : 0));
    out = k >= 0 ? digits / kExactPowersOfTen[k] : digits * kExactPowersOfTen[-k];
    return true;
  }
  return false;
}

}  // namespace

double FloatToStrValue(double v) {
  if (v == 0) return 0.0;  // "0", -0 as well
  const double magnitude = std::fabs(v);
  // Sums over many rows read their values this way: rounded in integers
  // where that is exact, through the digits' text elsewhere.
  if (double rounded = 0; magnitude >= 1e-8 && magnitude < 1e37 && roundedTo15Digits(magnitude, rounded)) {
    return v < 0 ? -rounded : rounded;
  }
  // Far from the ends of the double range the rounded decimal reads back
  // as the double nearest to it, which from_chars gives as well.
  if (magnitude >= 1e-300 && magnitude <= 1e300) {
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double out = 0;
    const auto read = std::from_chars(buf, written.ptr, out, std::chars_format::scientific);
    if (written.ec == std::errc() && read.ec == std::errc()) return out;
  }
  double out = 0;
  return TryStrToFloat(FloatToStr(v), out) ? out : 0.0;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SkipBlanksAndSign(std::string_view s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) return s[i++] == '-';
  return false;
}

bool SkipHexPrefix(std::string_view s, std::size_t& i) {
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    ++i;
    return true;
  }
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    return true;
  }
  return false;
}

bool TryStrToFloat(std::string_view s, double& out) {
  const char sep = DecimalSeparator();
  std::size_t i = 0;
  const std::size_t n = s.size();
  const bool negative = SkipBlanksAndSign(s, i);
  std::string int_digits;
  std::string frac_digits;
  while (i < n && IsDigit(s[i])) int_digits += s[i++];
  if (i < n && s[i] == sep) {
    ++i;
    while (i < n && IsDigit(s[i])) frac_digits += s[i++];
  }
  if (int_digits.empty() && frac_digits.empty()) return false;

  long exponent = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i] == '-';
      ++i;
    }
    if (i >= n || !IsDigit(s[i])) return false;
    while (i < n && IsDigit(s[i])) {
      // Far beyond any double; keeps the arithmetic bounded.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (exp_negative) exponent = -exponent;
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return false;

  // The canonical form for the locale-free reader: [-]ddd[.ddd]e[-]n.
  std::string canon;
  if (negative) canon += '-';
  canon += int_digits.empty() ? std::string("0") : int_digits;
  if (!frac_digits.empty()) {
    canon += '.';
    canon += frac_digits;
  }
  canon += 'e';
  canon += std::to_string(exponent);

  double value = 0;
  auto res = std::from_chars(canon.data(), canon.data() + canon.size(), value,
                             std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: the order of magnitude of the first non-zero
    // digit tells which. All-zero digits never land here.
    std::string all = int_digits + frac_digits;
    std::size_t first = all.find_first_not_of('0');
    long order = static_cast<long>(int_digits.size()) - static_cast<long>(first) + exponent;
    if (order > 0) return false;
    out = negative ? -0.0 : 0.0;
    return true;
  }
  if (res.ec != std::errc() || res.ptr != canon.data() + canon.size()) return false;
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

bool TryStrToInt(std::string_view s, std::int32_t& out) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  const bool negative = SkipBlanksAndSign(s, i);
  const bool hex = SkipHexPrefix(s, i);
  if (i >= n) return false;

  std::uint64_t magnitude = 0;
  if (hex) {
    for (; i < n; ++i) {
      int d = HexDigitValue(s[i]);
      if (d < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(d);
      if (magnitude > 0xFFFFFFFFull) return false;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    out = static_cast<std::int32_t>(bits);
    return true;
  }
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (; i < n; ++i) {
    if (!IsDigit(s[i])) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (magnitude > limit) return false;
  }
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                 : static_cast<std::int32_t>(magnitude);
  return true;
}

std::string FormatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (decimals < 0) decimals = 0;
  if (decimals > 400) decimals = 400;
  // 309 integer digits, the point, the decimals and a sign at most.
  std::string buf(720, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                           decimals);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  bool nonzero = false;
  for (char& c : buf) {
    if (c == '.') {
      c = DecimalSeparator();
    } else if (c >= '1' && c <= '9') {
      nonzero = true;
    }
  }
  if (!nonzero && !buf.empty() && buf.front() == '-') buf.erase(0, 1);
  return buf;
}

std::string FloatToStrFFixed(double v, int precision, int digits) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  precision = std::clamp(precision, 1, 15);
  digits = std::clamp(digits, 0, 18);
  if (v == 0) return FormatFixed(0.0, digits);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision - 1);
  const std::string text(buf, res.ptr);
  const double rounded = std::strtod(text.c_str(), nullptr);
  const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
  if (exponent + 1 <= precision) return FormatFixed(rounded, digits);
  // The general form with `precision` digits: "1,23457E6".
  std::string mantissa = text.substr(0, text.find('e'));
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  for (char& c : mantissa) {
    if (c == '.') c = DecimalSeparator();
  }
  return mantissa + "E" + std::to_string(exponent);
}

}  // namespace lhp
