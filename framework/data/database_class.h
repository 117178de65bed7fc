#pragma once
// TDatabaseClass: the rows of a table (or of a query) as the children of an
// entity, so that counting, indexing, finding a child by name, path
// expressions and reading properties by name work on a code-list table
// without loading it. A row is handed out as a TVirtualElement that carries
// the row's key values as its address ("123;" for one key field, "1;A;" for
// two); reading a property of it reads the field of that name from the row
// with that address, wherever the shared cursor stands.
//
// The data set is reached through a DataCursor (data_cursor.h) that the
// installed opener makes from the entity's settings; programs install an
// opener over the database engine (table_cursor.h), tests may hand the
// entity a cursor directly. A data set that cannot be opened is reported
// once (a beep and a message naming the table and the reason) and the
// entity then answers as empty; OpenFailed() tells callers that the list is
// unavailable, as opposed to a code that is not in it.
//
// Row elements: the entity keeps one transient row element and re-addresses
// it for the next row while nobody has taken it; once an entity owns it,
// the next access makes a new one. Whoever keeps a row element beyond the
// next access adds it to an entity. The entity frees its untaken row
// element when it dies.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/data_cursor.h"
#include "framework/core/element.h"

namespace lhp {

enum class TDSType { dstTable, dstSQL, dstSQLdef, dstQBE, dstText };

}  // namespace lhp

LHP_ENUM(lhp::TDSType, "dstTable", "dstSQL", "dstSQLdef", "dstQBE", "dstText")

namespace lhp {

class TDatabaseClass;

// What an opener is asked to open.
struct DataSourceRequest {
  TDSType type = TDSType::dstTable;
  std::string databaseName;  // DataSourcePath: an alias or a directory
  std::string tableName;     // DataSource
  std::string indexName;     // empty: the primary index
  std::vector<std::string> sql;  // the statement of the query kinds
  std::string entityName;
};

// Opens a data set; raises (any std::exception) when it cannot.
using DataSourceOpener = std::function<std::unique_ptr<DataCursor>(const DataSourceRequest&)>;
// Installs the opener of all entities (empty: none); answers the previous one.
DataSourceOpener SetDataSourceOpener(DataSourceOpener opener);

class TVirtualElement : public TOwnerElement {
  LHP_CLASS(TVirtualElement, TOwnerElement)
 public:
  TVirtualElement() = default;
  explicit TVirtualElement(TDatabaseClass* source);

  // The key values of the row, each followed by ";".
  std::string ElementAdress() const { return address_; }
  void SetElementAdress(std::string address) { address_ = std::move(address); }
  // The entity's PropertyCount; 0 without an entity.
  std::int32_t PropertyCount() const;
  TDatabaseClass* Source() const { return source_.get(); }

  // The entity's RecordSize; 0 without an entity.
  std::int32_t Size() const override;
  // A field of the row when the data set has one of that name, else the
  // element's own published property; "" without an entity.
  std::string ReadPropertyAsText(std::string_view name) const override;

 private:
  WeakRef<TDatabaseClass> source_;
  std::string address_;
};

class TDatabaseClass : public TOwnerEntity {
  LHP_CLASS(TDatabaseClass, TOwnerEntity)
 public:
  TDatabaseClass() = default;
  ~TDatabaseClass() override;

  // ---- published ----
  std::string DataSourcePath() const { return dataSourcePath_; }
  // An empty text stores nothing.
  void SetDataSourcePath(std::string path);
  TDSType DataSourceType() const { return type_; }
  void SetDataSourceType(TDSType type);
  std::string DataSource() const { return dataSource_; }
  void SetDataSource(std::string table);
  std::string AdressField;  // the key field, or several separated by ";"
  std::string NameField;    // the field whose value names a row element
  // Field definitions of the data set; 0 when it cannot be opened.
  std::int32_t PropertyCount() const;
  // Sum of the fields' data sizes; 0 when it cannot be opened.
  std::int32_t RecordSize() const;

  // ---- not published ----
  std::string IndexName;          // index to open the table with; empty: primary
  std::vector<std::string> SQL;   // the statement of the query sources

  // ---- entity operations over rows ----
  std::int32_t Count() const override;
  bool IsEmpty() const override;
  std::int32_t CalcWholeSize() override;
  // Row i from 0; nil when the source is not usable or i is outside the rows.
  TElement* GetElement(int index) const override;
  // The position from 0 of the row whose key values equal the row element's
  // address; -1 for none (and for elements that are no row elements).
  int IndexOf(const TElement* e) const override;
  // Rows are never freed through the entity.
  void FreeAll() override {}
  // The first row whose key equals the name ignoring case (with several key
  // fields the name is compared with the key values joined by ";"); nil
  // when none or the source is not usable.
  TElement* FindElementByName(std::string_view name) const override;

  // The number of key fields: the ";"-separated names of AdressField.
  int KeyFieldCount() const;
  // Opens the data set when needed; true when it is usable.
  bool OpenSource() const;
  // Closes the data set; the next access opens it anew (also after a failure).
  void CloseSource();
  bool HasField(std::string_view name) const;
  // The field's text in the row with that address, the key values matched
  // to the key fields by name; "" when no row has it, the field does not
  // exist or the source is not usable.
  std::string ReadFieldByAddress(std::string_view fieldName, std::string_view address) const;

  // Whether opening failed, and why (reported once to the user).
  bool OpenFailed() const { return failed_; }
  const std::string& OpenError() const { return error_; }

  // Uses the given cursor as the open data set (tests, programs that opened it).
  void SetCursor(std::unique_ptr<DataCursor> cursor);
  DataCursor* Cursor() const { return cursor_.get(); }

 private:
  std::string keyField(int k) const;
  int fieldOrRaise(const std::string& name) const;
  std::string addressOfCurrent() const;
  TVirtualElement* handOut() const;
  void resetFailure();

  std::string dataSourcePath_;
  std::string dataSource_;
  TDSType type_ = TDSType::dstTable;
  mutable std::unique_ptr<DataCursor> cursor_;
  mutable bool failed_ = false;
  mutable std::string error_;
  mutable WeakRef<TVirtualElement> row_;
  mutable int lastRow_ = -1;  // row made current by the last GetElement; -1 after any other move
};

// The k-th field (from 1) of a ";"-separated text; "" when it has fewer.
std::string NthSemicolonField(std::string_view text, int k);

// Registers TDatabaseClass.
void RegisterDatabaseClassClasses();

}  // namespace lhp
