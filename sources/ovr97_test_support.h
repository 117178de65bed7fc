#pragma once
// Helpers of the 1997 data set's tests (header only, not part of the
// library): a private copy of the generated 1997 sample with its zrk.ini
// pointing at the copy, and another program reading what reached the files.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "base/string_helpers.h"
#include "base/temp_dir_test.h"
#include "engine/session.h"
#include "engine/table.h"

namespace lhp::sources::testing {

// sample97 or sample97-pre-upgrade, copied.
class Sample97Copy {
 public:
  explicit Sample97Copy(const std::string& variant = "sample97") {
    std::filesystem::copy(std::filesystem::path(LHP_SAMPLE98_DIR) / variant, dir_.path(),
                          std::filesystem::copy_options::recursive);
    IniFile zrk(zrkIni());
    zrk.WriteString("DATABASE", "DATA", "PATH=" + data().string());
    zrk.WriteString("DATABASE", "CISELNIK", codeLists().string());
    zrk.Save();
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path zrkIni() const { return root() / "zrk.ini"; }
  std::filesystem::path data() const { return root() / "DATA"; }
  std::filesystem::path rsl() const { return root() / "RSL"; }
  std::filesystem::path codeLists() const { return root() / "CISELNIK"; }

 private:
  lhp::test_support::TempDir dir_;
};

// Another program on one directory: it opens a table afresh for each look.
class Reader97 {
 public:
  explicit Reader97(const std::filesystem::path& dir) {
    auto& db = session_.addDatabase("R");
    db.setParams({"PATH=" + dir.string()});
    db.open();
  }
  // The file's rows as trimmed texts of the named fields.
  std::vector<std::vector<std::string>> rows(const std::string& table, const std::vector<std::string>& fields) {
    engine::Table t(&session_);
    t.setDatabaseName("R");
    t.setTableName(table);
    t.setReadOnly(true);
    t.open();
    std::vector<std::vector<std::string>> out;
    for (t.first(); !t.eof(); t.next()) {
      auto& row = out.emplace_back();
      for (const std::string& f : fields) row.push_back(TrimBlanks(t.asString(f)));
    }
    return out;
  }
  // Rewrites the table without the column (an older or damaged layout).
  void dropColumn(const std::string& table, const std::string& column) {
    engine::Database& db = *session_.findDatabase("R");
    std::vector<engine::FieldDef> fields, kept;
    std::vector<int> from;
    fields = db.tableFields(table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (SameTextAscii(fields[i].name, column)) continue;
      kept.push_back(fields[i]);
      from.push_back(static_cast<int>(i));
    }
    db.restructureTable(table, kept, from);
  }
  // Rewrites the table with a blank column added at its end.
  void addColumn(const std::string& table, const engine::FieldDef& column) {
    engine::Database& db = *session_.findDatabase("R");
    std::vector<engine::FieldDef> fields = db.tableFields(table);
    std::vector<int> from;
    for (std::size_t i = 0; i < fields.size(); ++i) from.push_back(static_cast<int>(i));
    fields.push_back(column);
    from.push_back(-1);
    db.restructureTable(table, fields, from);
  }
  // Appends a row: the named fields with the values, the others blank.
  void append(const std::string& table, const std::vector<std::pair<std::string, engine::Value>>& values) {
    engine::Table t(&session_);
    t.setDatabaseName("R");
    t.setTableName(table);
    t.open();
    t.append();
    for (const auto& [field, value] : values) t.setValue(field, value);
    t.post();
  }
  // Sets the named fields of every row where the field key equals the value.
  void update(const std::string& table, const std::string& key, const engine::Value& keyValue,
              const std::vector<std::pair<std::string, engine::Value>>& values) {
    engine::Table t(&session_);
    t.setDatabaseName("R");
    t.setTableName(table);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
      if (t.value(key) != keyValue) continue;
      t.edit();
      for (const auto& [field, value] : values) t.setValue(field, value);
      t.post();
    }
  }
  engine::Session& session() { return session_; }

 private:
  engine::Session session_;
};

}  // namespace lhp::sources::testing
