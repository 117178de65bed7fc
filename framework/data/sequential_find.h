#pragma once
// TKSekvenFind: finds, record by record, the record of a data set whose
// field equals a value, from the top, from the current or from the next
// record, and counts such records. It moves the cursor it is given; with
// ToBack a successful search returns to where it started.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/data/data_cursor.h"

namespace lhp {

enum class TFindStyle { FromCurrent, FromTop, FromNext };

class TKSekvenFind {
 public:
  // The cursor searched (not owned; nil means none).
  DataCursor* DataSource = nullptr;
  // The name of the field compared (case of the name ignored).
  std::string DataField;
  TFindStyle FindStyle = TFindStyle::FromCurrent;
  // Return to the starting record after a successful search.
  bool ToBack = false;

  // Moves to the first record from the start position (by FindStyle: the
  // first record; the current one; the next one, or the current one when the
  // cursor is at its beginning and the previous search did not find it) whose
  // field text equals the value (in capitals by the Czech rules unless
  // caseSensitive). Without a match the cursor ends on the record where the
  // search started (after positioning), or with ToBack where it was before
  // the call. False without a cursor, a field name or such a field.
  bool FindValue(const std::string& value, bool caseSensitive);
  // The number of records whose field text equals the value exactly; the
  // cursor ends where it was. 0 without a cursor or field.
  std::int32_t CountValue(const std::string& value);
  // Like FindValue, comparing the field read as a number (a decimal point
  // or comma) with the number: a field holding 7.0 matches 7. Fields that
  // are not numbers never match.
  bool NajdiCislo(double number);

 private:
  int field() const;
  // The search of FindValue and NajdiCislo: from the start position FindStyle
  // gives, to the first record whose field text matches.
  bool findWhere(const std::function<bool(const std::string&)>& matches);
  // The last search found the first record without moving off it, so the
  // cursor still reads as at the beginning; a search from the next record
  // must move on all the same.
  bool foundOnFirst_ = false;
};

}  // namespace lhp
