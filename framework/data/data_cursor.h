#pragma once
// The cursor over a data set that the framework reads rows through: the
// table-backed entity (database_class.h) and the sequential finder
// (sequential_find.h). The database engine's tables implement it through an
// adapter that lives beside the engine, so the framework itself does not
// depend on the engine; tests use MemoryCursor.
//
// A cursor has a current record that every move changes. Field texts are
// UTF-8, as the engine hands them out.

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lhp {

class DataCursor {
 public:
  virtual ~DataCursor() = default;

  virtual int FieldCount() const = 0;
  virtual std::string FieldName(int i) const = 0;
  // Bytes the field takes in a record (as the engine counts its data size).
  virtual int FieldDataSize(int i) const = 0;
  // The field of that name ignoring case; -1 when none.
  virtual int FieldIndex(std::string_view name) const;

  virtual std::int64_t RecordCount() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  // Past the last record (also for an empty data set).
  virtual bool Eof() = 0;
  // On the first record having just moved there (or just opened).
  virtual bool Bof() = 0;
  // The field's value of the current record as text; "" without a record.
  virtual std::string FieldText(int field) = 0;

  // A place to return to; valid while its record exists.
  virtual std::any GetBookmark() = 0;
  virtual void GotoBookmark(const std::any& mark) = 0;

  // Screen controls bound to the data set are not refreshed between these.
  virtual void DisableControls() {}
  virtual void EnableControls() {}

  // Makes current the first record (in cursor order) whose named fields have
  // exactly the given texts; the cursor stays where it was when there is
  // none. The default scans from the first record; engine cursors use their
  // index where one fits.
  virtual bool FindByFields(const std::vector<int>& fields, const std::vector<std::string>& texts);
};

// A cursor over rows of texts held in memory: query results that are
// already texts, and the test double of engine cursors.
class MemoryCursor : public DataCursor {
 public:
  struct Field {
    std::string name;
    int size = 0;
  };
  MemoryCursor(std::vector<Field> fields, std::vector<std::vector<std::string>> rows);

  int FieldCount() const override { return static_cast<int>(fields_.size()); }
  std::string FieldName(int i) const override { return fields_.at(static_cast<std::size_t>(i)).name; }
  int FieldDataSize(int i) const override { return fields_.at(static_cast<std::size_t>(i)).size; }
  std::int64_t RecordCount() override { return static_cast<std::int64_t>(rows_.size()); }
  void First() override;
  void Next() override;
  bool Eof() override { return pos_ >= rows_.size(); }
  bool Bof() override { return bof_; }
  std::string FieldText(int field) override;
  std::any GetBookmark() override { return pos_; }
  void GotoBookmark(const std::any& mark) override;
  void DisableControls() override { ++disableDepth; }
  void EnableControls() override { --disableDepth; }

  // The current record from 0 (the record count when past the end).
  std::size_t Position() const { return pos_; }
  void MoveTo(std::size_t pos);
  // Counts moves, so tests see how a search walked.
  int moves = 0;
  int disableDepth = 0;

 private:
  std::vector<Field> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t pos_ = 0;
  bool bof_ = true;
};

// Keeps the controls bound to a data set still while it is alive, so that a
// search or a read-through does not repaint them at every move.
class ControlsOff {
 public:
  explicit ControlsOff(DataCursor& c) : c_(c) { c_.DisableControls(); }
  ~ControlsOff() { c_.EnableControls(); }
  ControlsOff(const ControlsOff&) = delete;
  ControlsOff& operator=(const ControlsOff&) = delete;

 private:
  DataCursor& c_;
};

}  // namespace lhp
