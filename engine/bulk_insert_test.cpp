// Bulk posts through the shared table of a session: the rows for every cursor once the post ends, and what a post
// ended without finish() leaves, by driver.

#include <gtest/gtest.h>

#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/shared_table.h"
#include "engine/table.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(BulkPost, RowsReachEveryCursorAndAnUnfinishedPostLeavesWhatItsDriverPromises) {
  struct Case {
    const char* table;
    bool groups;  // the driver has write groups: an unfinished post leaves none of its rows
  };
  for (const Case& c : {Case{"P0110.DBF", false}, Case{"LES.DB", true}}) {
    SCOPED_TRACE(c.table);
    TempDir dir;
    if (c.groups) {
      paradox::ParadoxTable::create(dir / c.table, {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 10}});
      paradox::ParadoxTable::open(dir / c.table, paradox::OpenMode::ReadWrite)->insert({std::int64_t{1}, std::string("prvni")});
    } else {
      fs::copy_file(fs::path(LHP_SOURCE_DIR) / "tests/data/dbase/P0110.DBF", dir / c.table);
    }
    Session session;
    Database& db = session.addDatabase("D");
    db.setParams({"PATH=" + dir.path().string()});
    db.open();
    Table cursor(&session);
    cursor.setDatabaseName("D");
    cursor.setTableName(c.table);
    cursor.open();
    const std::int64_t before = cursor.recordCount();
    cursor.last();
    const std::vector<Value> row = cursor.record();
    auto shared = session.openTable("D", c.table, false, false);
    {
      auto bulk = shared->beginBulkInsert();
      for (int i = 0; i < 100; ++i) bulk->add(row);
      bulk->finish();
    }
    EXPECT_EQ(cursor.recordCount(), before + 100);
    {
      auto bulk = shared->beginBulkInsert();
      for (int i = 0; i < 10; ++i) bulk->add(row);
    }
    EXPECT_EQ(cursor.recordCount(), before + 100 + (c.groups ? 0 : 10));
    cursor.last();
    EXPECT_EQ(cursor.record(), row);
  }
}

}  // namespace
}  // namespace lhp::engine
