#pragma once
// dBASE tables (.dbf) through shapelib: the GIS area tables are read, and
// the local SQL may write them. Text is converted from the table's code
// page (its language driver byte or .cpg file; CP1250 when none is given)
// to UTF-8 on reading and back on writing; widths are bytes in that code
// page. Records marked deleted are skipped. dBASE tables have no primary
// key: records keep their file order, new ones are appended. Every write
// takes the table's write lock (a flock of the .dbf; nested in one held by
// holdWriteLock), first takes in the records other programs appended, and
// stores the header at once, never later.

#include <filesystem>
#include <memory>

#include "engine/table_driver.h"

namespace lhp::engine {

class DbaseTable : public TableDriver {
 public:
  ~DbaseTable() override;
  // Throws EngineError naming the file when it is missing or not a dBASE table.
  static std::unique_ptr<DbaseTable> open(const std::filesystem::path& path, bool readOnly);
  // Creates (or replaces) a table; types map to C (Alpha), N (Short, Long,
  // AutoInc, Number, Currency, Bcd), D (Date) and L (Logical).
  static void create(const std::filesystem::path& path, const std::vector<FieldDef>& fields);
  static void empty(const std::filesystem::path& path);
  // Writes the new structure into a new file and renames it over the old one.
  static void restructure(const std::filesystem::path& path, const std::vector<FieldDef>& newFields,
                          const std::vector<int>& sourceIndex);

  const std::string& tableName() const override { return name_; }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  int keyFieldCount() const override { return 0; }
  std::int64_t recordCount() const override { return static_cast<std::int64_t>(live_.size()); }
  std::vector<Value> readRecord(std::int64_t index) const override;
  Value readField(std::int64_t index, int field) const override;
  std::int64_t insert(const std::vector<Value>& row) override;
  std::int64_t update(std::int64_t index, const std::vector<Value>& row) override;
  void remove(std::int64_t index) override;
  void sync() override;
  bool isReadOnly() const override { return readOnly_; }
  bool reload() override;
  bool locksItself() const override { return true; }
  std::shared_ptr<void> holdWriteLock() override;

 private:
  class WriteLock;
  DbaseTable() = default;
  void writeRow(int record, const std::vector<Value>& row);
  int recordAt(std::int64_t index) const;
  int recordCountOnDisk() const;  // the header's count as the file holds it now
  void catchUp();                 // takes in the records other programs appended

  struct Handle;
  std::unique_ptr<Handle> h_;
  std::filesystem::path path_;
  std::string name_;
  std::string codePage_;
  bool readOnly_ = true;
  std::vector<FieldDef> fields_;
  std::vector<int> decimals_;
  std::vector<char> nativeTypes_;
  std::vector<int> live_;  // file record numbers of the records not marked deleted
  int lockFd_ = -1;        // the descriptor whose flock is the write lock, while held
  int lockDepth_ = 0;
};

}  // namespace lhp::engine
