// Number texts as stored plans and settings write them, whatever the C or
// C++ locale of the process: one process-wide decimal separator (the user's
// "regional" separator, a comma by default), FloatToStr's general format with
// 15 significant digits, and strict reading of integers and floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lhp {

// The decimal separator used for formatting and for strict reading; ',' until
// a program sets another (for instance from the system locale at start).
char DecimalSeparator();
void SetDecimalSeparator(char c);

// General format with 15 significant digits (halves of the exact decimal
// expansion go to the even digit). Fixed notation when the rounded value has
// at most 15 digits before the separator and is at least 0.0001; otherwise
// "d[,ddd]E[-]n" without '+' and without leading zeros ("1E20", "1,5E-6").
// Trailing zeros and a bare separator are dropped; -0 prints as "0".
// Infinities print as "INF" and "-INF", a NaN as "NAN".
std::string FloatToStr(double v);

// The value TryStrToFloat reads from FloatToStr's text of v (v rounded to 15
// significant digits; NAN and the infinities, which that text cannot give
// back, read as 0), made without the text: sums over properties read as text
// add these values.
double FloatToStrValue(double v);

// The start of every number text the readers take: skips the blanks
// (spaces) from i and one sign after them; true when the sign was "-".
bool SkipBlanksAndSign(std::string_view s, std::size_t& i);
// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for another character.
int HexDigitValue(char c);
// A hexadecimal prefix at i ("$", "x", "X", "0x" or "0X"), skipped; false,
// i kept, when there is none.
bool SkipHexPrefix(std::string_view s, std::size_t& i);

// Strict float reading with DecimalSeparator(): blanks (spaces) before and
// after, an optional sign, digits with at most one separator (at least one
// digit in all), an optional exponent "E"/"e" with optional sign and at least
// one digit. No thousands separators, no "INF"/"NAN". A value beyond the
// double range fails; one below it reads as 0. out is set only on success.
bool TryStrToFloat(std::string_view s, double& out);

// Strict 32-bit integer reading as Val does it: leading spaces, an optional
// sign, then decimal digits or a hexadecimal number after "$", "x", "X", "0x"
// or "0X". Nothing may follow (not even a blank). Decimal values must fit
// the signed 32-bit range; hexadecimal ones may use all 32 bits and are taken
// as the two's complement ("$FFFFFFFF" is -1). out is set only on success.
bool TryStrToInt(std::string_view s, std::int32_t& out);

// Fixed notation with exactly `decimals` digits after DecimalSeparator()
// (negative counts as 0), halves of the exact expansion to the even digit,
// no thousands separators; a value that rounds to zero has no minus sign.
// Infinities and NaN as in FloatToStr.
std::string FormatFixed(double v, int decimals);

// FloatToStrF in fixed format: the value rounded to `precision` significant
// digits (1..15), then written as FormatFixed with `digits` decimals (0..18).
// A value with more than `precision` digits before the separator is written
// in the general form with `precision` digits instead ("1,23457E6").
std::string FloatToStrFFixed(double v, int precision, int digits);

}  // namespace lhp
