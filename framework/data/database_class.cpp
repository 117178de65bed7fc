// TDatabaseClass: the rows of a table or query as child elements addressed by key.
#include "framework/data/database_class.h"

#include <exception>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Presents the rows of one lazily opened data set as child elements. Row operations first go
// through OpenSource, which uses the cursor already held or asks the process-wide opener for one.
// GetElement and FindElementByName place the shared cursor on a row, and handOut turns that row
// into an element with a name and an address. The element later reads fields through
// ReadFieldByAddress, which searches for the row again once the cursor has moved on. lastRow_
// remembers where GetElement left the cursor, so the other methods here reset it before they move
// the cursor.
DataSourceOpener& opener() {
  static DataSourceOpener o;
  return o;
}

const char* typeName(TDSType t) {
  switch (t) {
    case TDSType::dstTable: return "tabulka";
    case TDSType::dstSQL:
    case TDSType::dstSQLdef: return "dotaz";
    case TDSType::dstQBE: return "dotaz QBE";
    case TDSType::dstText: return "textová tabulka";
  }
  return "";
}

}  // namespace

// Entities with an open data set keep their cursor; the new opener is asked at the next open.
DataSourceOpener SetDataSourceOpener(DataSourceOpener o) {
  DataSourceOpener previous = std::move(opener());
  opener() = std::move(o);
  return previous;
}

// For "A;B;" and k = 3 the loop passes both separators, start becomes 4, the length of the text,
// and the result is empty. For "A;B" and k = 3 the second find fails, with the same result.
std::string NthSemicolonField(std::string_view text, int k) {
  if (k < 1) return {};
  std::size_t start = 0;
  for (int i = 1; i < k; ++i) {
    std::size_t at = text.find(';', start);
    if (at == std::string_view::npos) return {};
    start = at + 1;
  }
  std::size_t end = text.find(';', start);
  return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// ---- TVirtualElement ----------------------------------------------------------

LHP_DEFINE_CLASS(TVirtualElement, [](ClassBuilder<TVirtualElement>& b) {
  b.prop("ElementAdress", &TVirtualElement::ElementAdress, &TVirtualElement::SetElementAdress);
  b.readOnly("PropertyCount", &TVirtualElement::PropertyCount).neverStored();
})

TVirtualElement::TVirtualElement(TDatabaseClass* source) : source_(source) {}

std::int32_t TVirtualElement::PropertyCount() const {
  TDatabaseClass* s = source_.get();
  return s ? s->PropertyCount() : 0;
}

std::int32_t TVirtualElement::Size() const {
  TDatabaseClass* s = source_.get();
  return s ? s->RecordSize() : 0;
}

std::string TVirtualElement::ReadPropertyAsText(std::string_view name) const {
  TDatabaseClass* s = source_.get();
  if (!s) return {};
  // A field of the data set hides a published property of the same name. HasField also answers
  // false when the source cannot be opened, and the element's own properties are still readable
  // then.
  if (s->HasField(name)) return s->ReadFieldByAddress(name, address_);
  return TOwnerElement::ReadPropertyAsText(name);
}

// ---- TDatabaseClass -------------------------------------------------------------

LHP_DEFINE_CLASS(TDatabaseClass, [](ClassBuilder<TDatabaseClass>& b) {
  b.prop("DataSourcePath", &TDatabaseClass::DataSourcePath, &TDatabaseClass::SetDataSourcePath);
  b.prop("DataSourceType", &TDatabaseClass::DataSourceType, &TDatabaseClass::SetDataSourceType);
  b.prop("DataSource", &TDatabaseClass::DataSource, &TDatabaseClass::SetDataSource);
  b.field("AdressField", &TDatabaseClass::AdressField);
  b.field("NameField", &TDatabaseClass::NameField);
  b.readOnly("PropertyCount", &TDatabaseClass::PropertyCount).neverStored();
  b.readOnly("RecordSize", &TDatabaseClass::RecordSize).neverStored();
})

TDatabaseClass::~TDatabaseClass() {
  // An element that has owners is theirs to free, so only an untaken one is deleted here.
  TVirtualElement* row = row_.get();
  if (row && row->OwnersCount() == 0) delete row;
}

void TDatabaseClass::resetFailure() {
  failed_ = false;
  error_.clear();
}

// The open data set is not reopened by new settings; a failed one is retried.
void TDatabaseClass::SetDataSourcePath(std::string path) {
  // Returning here also keeps a remembered failure, so an empty path causes no new attempt to
  // open.
  if (path.empty()) return;
  dataSourcePath_ = std::move(path);
  resetFailure();
}

void TDatabaseClass::SetDataSource(std::string table) {
  dataSource_ = std::move(table);
  resetFailure();
}

void TDatabaseClass::SetDataSourceType(TDSType type) {
  type_ = type;
  resetFailure();
}

void TDatabaseClass::SetCursor(std::unique_ptr<DataCursor> cursor) {
  cursor_ = std::move(cursor);
  // The remembered row belonged to the old cursor; GetElement would otherwise step on from a place
  // the new one never reached.
  lastRow_ = -1;
  resetFailure();
}

void TDatabaseClass::CloseSource() {
  cursor_.reset();
  lastRow_ = -1;
  resetFailure();
}

// The QBE kind is refused before the cursor is looked at, so even a cursor given to SetCursor
// stays unused and no failure is recorded. IndexName and SQL are plain fields: changing them after
// a failed open brings no retry until a setter or CloseSource clears failed_.
bool TDatabaseClass::OpenSource() const {
  if (type_ == TDSType::dstQBE) return false;
  if (cursor_) return true;
  if (failed_) return false;
  try {
    if (!opener()) throw Exception("není nastaven přístup k databázi");
    DataSourceRequest r;
    r.type = type_;
    r.databaseName = dataSourcePath_;
    r.tableName = dataSource_;
    r.indexName = IndexName;
    r.sql = SQL;
    r.entityName = Name();
    std::unique_ptr<DataCursor> c = opener()(r);
    if (!c) throw Exception("zdroj nelze otevřít");
    cursor_ = std::move(c);
    lastRow_ = -1;
    return true;
  } catch (const std::exception& e) {
    // Set before the message is shown: should pending events call back in here meanwhile, they
    // find failed_ and get false instead of a second message.
    failed_ = true;
    error_ = e.what();
    Ui().Beep();
    ShowMessage(std::string("Zdroj dat (") + typeName(type_) + ") " + dataSource_ +
                (dataSourcePath_.empty() ? std::string() : " v " + dataSourcePath_) +
                " nelze otevřít: " + error_);
    return false;
  }
}

std::int32_t TDatabaseClass::PropertyCount() const {
  return OpenSource() ? cursor_->FieldCount() : 0;
}

std::int32_t TDatabaseClass::RecordSize() const {
  if (!OpenSource()) return 0;
  std::int32_t size = 0;
  for (int i = 0; i < cursor_->FieldCount(); ++i) size += cursor_->FieldDataSize(i);
  return size;
}

std::int32_t TDatabaseClass::Count() const {
  return OpenSource() ? static_cast<std::int32_t>(cursor_->RecordCount()) : 0;
}

bool TDatabaseClass::IsEmpty() const { return Count() < 1; }

std::int32_t TDatabaseClass::CalcWholeSize() {
  MarkVisitedInCurrentWalk();
  // Computed without visiting rows: 3 records of 34 bytes give 102.
  return Count() * RecordSize();
}

int TDatabaseClass::KeyFieldCount() const {
  if (AdressField.empty()) return 0;
  // With a closing separator the separators equal the names: "KOD;TYP" becomes "KOD;TYP;" and
  // counts 2, while "KOD;" stays as it is and counts 1.
  std::string list = AdressField;
  if (list.back() != ';') list += ';';
  int n = 0;
  for (char c : list) n += c == ';';
  return n;
}

bool TDatabaseClass::HasField(std::string_view name) const {
  return OpenSource() && cursor_->FieldIndex(name) >= 0;
}

std::string TDatabaseClass::keyField(int k) const { return NthSemicolonField(AdressField + ";", k); }

// Uses cursor_ unchecked, so OpenSource must have succeeded first. A wrong name in AdressField or
// NameField raises to the caller instead of passing for a missing row.
int TDatabaseClass::fieldOrRaise(const std::string& name) const {
  int f = cursor_->FieldIndex(name);
  if (f < 0) throw Exception("Field '" + name + "' not found");
  return f;
}

// The values follow the order of AdressField, not that of the table: with "TYP;KOD", a row with
// KOD 1 and TYP B gives "B;1;".
std::string TDatabaseClass::addressOfCurrent() const {
  std::string address;
  for (int k = 1; k <= KeyFieldCount(); ++k) address += cursor_->FieldText(fieldOrRaise(keyField(k))) + ";";
  return address;
}

TVirtualElement* TDatabaseClass::handOut() const {
  // Both texts are read before the element is touched, since either lookup may raise; the element
  // then still describes its former row.
  std::string address = addressOfCurrent();
  std::string name = NameField.empty() ? std::string() : cursor_->FieldText(fieldOrRaise(NameField));
  TVirtualElement* row = row_.get();
  if (!row || row->OwnersCount() > 0) {
    // The old one (if any) belongs to its owners now.
    row = new TVirtualElement(const_cast<TDatabaseClass*>(this));
    row_ = row;
  }
  row->SetName(name);
  row->SetElementAdress(address);
  return row;
}

TElement* TDatabaseClass::GetElement(int index) const {
  if (!OpenSource()) return nullptr;
  DataCursor& c = *cursor_;
  if (index < 0 || index >= c.RecordCount()) return nullptr;
  {
    ControlsOff off(c);
    // Reading in order costs one move a row: after row 4, row 5 takes a single Next, whereas row
    // 2, or row 4 again, starts over from the first record.
    if (lastRow_ >= 0 && index == lastRow_ + 1 && !c.Eof()) {
      c.Next();
    } else {
      c.First();
      for (int i = 0; i < index && !c.Eof(); ++i) c.Next();
    }
  }
  // Cleared before handOut, which may raise, and set again only once the row is out; after an
  // exception the next call starts from the first record.
  lastRow_ = -1;
  if (c.Eof()) return nullptr;
  TVirtualElement* row = handOut();
  lastRow_ = index;
  return row;
}

TElement* TDatabaseClass::FindElementByName(std::string_view name) const {
  if (!OpenSource() || cursor_->RecordCount() < 1) return nullptr;
  DataCursor& c = *cursor_;
  lastRow_ = -1;
  const int keys = KeyFieldCount();
  // Without key fields each row's key would be empty, and an empty name would match the first row.
  if (keys == 0) return nullptr;
  std::vector<int> fields;
  for (int k = 1; k <= keys; ++k) fields.push_back(fieldOrRaise(keyField(k)));
  const std::string wanted = UpperCaseCz(name);
  bool found = false;
  {
    ControlsOff off(c);
    for (c.First(); !c.Eof(); c.Next()) {
      std::string key;
      // Joined without the closing separator an address has: the row with address "A;2;" is found
      // as "a;2".
      for (std::size_t i = 0; i < fields.size(); ++i) key += (i ? ";" : "") + c.FieldText(fields[i]);
      if (UpperCaseCz(key) == wanted) {
        found = true;
        // handOut reads the current record, so the walk must stop here without another Next.
        break;
      }
    }
  }
  return found ? handOut() : nullptr;
}

std::string TDatabaseClass::ReadFieldByAddress(std::string_view fieldName, std::string_view address) const {
  if (!OpenSource()) return {};
  DataCursor& c = *cursor_;
  int target = c.FieldIndex(fieldName);
  if (target < 0) return {};
  std::vector<int> fields;
  std::vector<std::string> values;
  for (int k = 1; k <= KeyFieldCount(); ++k) {
    fields.push_back(fieldOrRaise(keyField(k)));
    values.push_back(NthSemicolonField(address, k));
  }
  // Reading the fields of the row just handed out moves nothing.
  bool current = !c.Eof();
  // Past the end texts are empty and would equal empty key values, hence the start from Eof. When
  // several rows share the key, the current one is read, not the first.
  for (std::size_t k = 0; k < fields.size() && current; ++k) current = c.FieldText(fields[k]) == values[k];
  if (current) return c.FieldText(target);
  // Reset only when a search is needed. A loop that reads fields of each row just handed out keeps
  // lastRow_, and so its single steps.
  lastRow_ = -1;
  ControlsOff off(c);
  return c.FindByFields(fields, values) ? c.FieldText(target) : std::string();
}

int TDatabaseClass::IndexOf(const TElement* e) const {
  const auto* row = As<TVirtualElement>(e);
  if (!row || !OpenSource()) return -1;
  DataCursor& c = *cursor_;
  lastRow_ = -1;
  ControlsOff off(c);
  int i = 0;
  for (c.First(); !c.Eof(); c.Next(), ++i) {
    // Only the address is compared, to the letter, so an element without an entity is found too,
    // and among equal keys the first row counts.
    if (addressOfCurrent() == row->ElementAdress()) return i;
  }
  return -1;
}

void RegisterDatabaseClassClasses() { RegisterElementClass(TDatabaseClass::staticClass()); }

}  // namespace lhp
