// TKSekvenFind: the record-by-record finder over a data cursor.
#include "framework/data/sequential_find.h"

#include "base/codepage.h"
#include "base/string_helpers.h"

namespace lhp {

int TKSekvenFind::field() const {
  if (!DataSource || DataField.empty()) return -1;
  return DataSource->FieldIndex(DataField);
}

bool TKSekvenFind::FindValue(const std::string& value, bool caseSensitive) {
  // The value is put in capitals once, before the scan; each field text is converted as it is
  // compared.
  const std::string wanted = caseSensitive ? value : UpperCaseCz(value);
  return findWhere([&](const std::string& text) { return (caseSensitive ? text : UpperCaseCz(text)) == wanted; });
}

bool TKSekvenFind::NajdiCislo(double number) {
  // IsFloat() comes first, so an empty field is passed over and does not count as 0. The
  // comparison is exact: "7,5" matches 7.5 and nothing near it.
  return findWhere([number](const std::string& text) { return IsFloat(text) && StrToFloatAny(text) == number; });
}

bool TKSekvenFind::findWhere(const std::function<bool(const std::string&)>& matches) {
  int f = field();
  if (f < 0) return false;
  DataCursor& c = *DataSource;
  std::any mark;
  // With ToBack the mark is taken before the cursor is positioned, without it afterwards; the
  // return after a failure below uses whichever was taken.
  if (ToBack) mark = c.GetBookmark();
  switch (FindStyle) {
    case TFindStyle::FromTop: c.First(); break;
    case TFindStyle::FromNext:
      // At the beginning the search starts with the current record, unless
      // that record is the one the previous search found there.
      if (!c.Bof() || foundOnFirst_) c.Next();
      break;
    case TFindStyle::FromCurrent: break;
  }
  // Cleared once the step above has used it, so a failed search, or one that goes back, leaves no
  // trace for the next FromNext.
  foundOnFirst_ = false;
  ControlsOff off(c);
  if (!ToBack) mark = c.GetBookmark();
  while (!c.Eof()) {
    if (matches(c.FieldText(f))) {
      if (ToBack) {
        c.GotoBookmark(mark);
      } else {
        foundOnFirst_ = c.Bof();
      }
      return true;
    }
    c.Next();
  }
  c.GotoBookmark(mark);
  return false;
}

std::int32_t TKSekvenFind::CountValue(const std::string& value) {
  int f = field();
  if (f < 0) return 0;
  DataCursor& c = *DataSource;
  std::any mark = c.GetBookmark();
  c.First();
  std::int32_t count = 0;
  {
    ControlsOff off(c);
    for (; !c.Eof(); c.Next()) {
      // No capitals here: among "ABC", "Abc" and "abc" the value "abc" counts 1.
      if (c.FieldText(f) == value) ++count;
    }
  }
  c.GotoBookmark(mark);
  return count;
}

}  // namespace lhp
