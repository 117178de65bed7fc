// Dates of the proleptic Gregorian calendar as day numbers. Every stored
// date goes through these: the day numbers of Paradox tables and engine
// values (1.1.0001 is day 1), TDateTime (30.12.1899 is day 0) and file
// times (1.1.1970 is day 0).
#pragma once

#include <cstdint>

namespace lhp {

struct CivilDate {
  int year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The count starts at 1.1.1970 (day 0). The other counts are offsets from
// it: a day number of epoch E is DaysFromCivil(...) + E.
inline constexpr std::int64_t kDayNumberOf1970 = 719163;  // 1.1.0001 is day 1
inline constexpr std::int64_t kDateTimeOf1970 = 25569;    // 30.12.1899 is day 0

// Days since 1.1.1970 (negative before it). Months outside 1..12 and days
// outside the month are not checked: they count on from the year's start
// as the formula gives.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
// The date of a day since 1.1.1970. Years that do not fit an int are cut.
CivilDate CivilFromDays(std::int64_t days);

bool IsLeapYear(std::int64_t year);
// 28..31; 0 for a month outside 1..12.
int DaysInMonth(std::int64_t year, int month);
// A day of a month of the years 1..9999 (the range the stored formats hold).
bool IsValidCivilDate(int year, int month, int day);

}  // namespace lhp
