// The cursor over a Paradox table that can be read but not written: asked for read-write, it opens read-only.
#include "engine/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/test_support.h"

#if LHP_ENGINE_PARADOX
#include "engine/paradox/paradox_table.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::TempDir;

TEST(TableReadOnlyFallback, AMaintainedIndexTheDriverCannotRebuildGivesAReadOnlyTableWithAWarning) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  paradox::CreateOptions o;
  o.keyFieldCount = 1;
  paradox::ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"Popis", FieldType::Alpha, 20}}, o);
  {
    auto t = paradox::ParadoxTable::open(db, paradox::OpenMode::ReadWrite);
    t->insert({std::int64_t{1}, std::string("prvni")});
  }
  paradox::ParadoxTable::createIndex(db, "Popis", {1});
  // The index orders its text by a national sort order: not ours to rebuild.
  const fs::path x = dir / "NAVRH.X02";
  std::string bytes;
  {
    std::ifstream in(x, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  const std::size_t so = bytes.find(std::string("ascii\0", 6));
  ASSERT_NE(so, std::string::npos);
  bytes.replace(so, 5, std::string("czech", 5));
  std::ofstream(x, std::ios::binary | std::ios::trunc) << bytes;

  Session s;
  s.addDatabase("DATA").setParams({"PATH=" + dir.path().string()});
  Table t(&s);
  t.setDatabaseName("DATA");
  t.setTableName("NAVRH.DB");
  t.open();
  EXPECT_EQ(t.openWarning(),
            "NAVRH.DB: maintained secondary index NAVRH.X02 cannot be kept up to date (it orders text by the sort order "
            "czech, not by bytes); the table can only be opened read-only");
  t.first();
  EXPECT_EQ(t.asString("Popis"), "prvni");
  try {
    t.edit();
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.message(), "Table is read only");
  }
  t.close();

  // Asked for read-only, there is nothing to warn about.
  Table r(&s);
  r.setDatabaseName("DATA");
  r.setTableName("NAVRH.DB");
  r.setReadOnly(true);
  r.open();
  EXPECT_EQ(r.openWarning(), "");
}

}  // namespace
}  // namespace lhp::engine
#endif
