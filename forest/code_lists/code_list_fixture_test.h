#pragma once
// Small Paradox code-list tables for the forest tests, written with the
// engine into a temporary directory.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"

namespace lhp::forest_test {

// Values as texts, converted to the field types by the engine; an empty text
// leaves the field blank.
using Row = std::vector<std::string>;

// Creates dir/name with the fields and rows (the first keyFields fields form
// the primary key).
inline void WriteTable(engine::Session& session, const std::filesystem::path& dir, const std::string& name,
                       const std::vector<engine::FieldDef>& fields, const std::vector<Row>& rows,
                       int keyFields = 0) {
  engine::Table t(&session);
  t.setDatabaseName(dir.string());
  t.setTableName(name);
  t.createTable(fields, keyFields);
  t.open();
  for (const Row& r : rows) {
    t.append();
    for (std::size_t i = 0; i < r.size(); ++i)
      if (!r[i].empty()) t.setValue(static_cast<int>(i), engine::Value{r[i]});
    t.post();
  }
  t.flushBuffers();
  t.close();
}

}  // namespace lhp::forest_test
