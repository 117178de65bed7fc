// Paradox headers naming what the driver cannot keep: another key sort order, an unknown code page.

#include "engine/paradox/paradox_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/engine_error.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::writeFile;

using lhp::engine::testing::TempDir;

// The size is stored low byte first at offsets 2 and 3, so bytes 00 08 give 0x0800 = 2048. The
// casts to unsigned char keep a byte of 0x80 or more from being sign-extended.
std::size_t headerSize(const std::string& file) {
  return static_cast<unsigned char>(file[2]) | static_cast<std::size_t>(static_cast<unsigned char>(file[3])) << 8;
}

// A keyed table of ours with two records whose header names `order` (as
// long as "ascii") for its sort order.
fs::path tableWithSortOrder(const fs::path& dir, const std::vector<FieldDef>& fields, const std::string& order) {
  const fs::path path = dir / "RAZENI.DB";
  CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(path, fields, o);
  {
    auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
    // The keys go in ascending, as 1 and 2 or, for a text key, as "b" and "c"; the other fields
    // keep a default Value.
    for (std::int64_t i = 1; i <= 2; ++i) {
      std::vector<Value> row(fields.size());
      if (fields[0].type == FieldType::Alpha)
        row[0] = std::string(1, static_cast<char>('a' + i));
      else
        row[0] = i;
      t->insert(row);
    }
  }
  std::string bytes = readFile(path);
  // The explicit length 6 takes the terminating NUL into the search, so only a name ending in
  // "ascii" matches.
  const std::size_t at = bytes.find(std::string("ascii\0", 6));
  // A name that is not found gives npos, which fails this check too.
  EXPECT_LT(at, headerSize(bytes));
  // Replacing five bytes by five keeps every later offset and the old terminator in place.
  bytes.replace(at, order.size(), order);
  writeFile(path, bytes);
  return path;
}

TEST(ParadoxSortOrderTest, TextKeyInAnotherOrderOpensOnlyForReading) {
  struct Case {
    std::vector<FieldDef> fields;
    std::string order;
    bool writable;
  };
  const std::vector<FieldDef> textKey = {{"KOD", FieldType::Alpha, 4}, {"POCET", FieldType::Long, 0}};
  const std::vector<FieldDef> textSecond = {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 10}};
  // "ASCII" stays writable because open compares the name in upper case; the last case does
  // because its only key field is a Long, and the order matters only for text keys.
  for (const Case& c : {Case{textKey, std::string("intl\0", 5), false}, Case{textKey, "czech", false},
                        Case{textKey, "ASCII", true}, Case{textSecond, std::string("intl\0", 5), true}}) {
    SCOPED_TRACE(c.order.c_str());
    TempDir dir;
    const fs::path path = tableWithSortOrder(dir.path(), c.fields, c.order);
    const std::string before = readFile(path);
    if (c.writable) {
      EXPECT_NO_THROW(ParadoxTable::open(path, OpenMode::ReadWrite));
    } else {
      try {
        ParadoxTable::open(path, OpenMode::ReadWrite);
        ADD_FAILURE() << "opened for writing";
      } catch (const EngineError& e) {
        EXPECT_EQ(e.table(), "RAZENI.DB");
        // c_str() cuts the padding NUL off "intl", which the message does not contain.
        EXPECT_NE(e.message().find("sort order " + std::string(c.order.c_str())), std::string::npos) << e.what();
        EXPECT_NE(e.message().find("read-only"), std::string::npos) << e.what();
      }
      // A refused open must leave the file's bytes as they were.
      EXPECT_EQ(readFile(path), before);
    }
    auto t = ParadoxTable::open(path, OpenMode::ReadOnly);
    EXPECT_EQ(t->recordCount(), 2);
  }
}

TEST(ParadoxSortOrderTest, UnknownCodePageNamesTheTable) {
  TempDir dir;
  const fs::path path = dir / "STRANKA.DB";
  ParadoxTable::create(path, {{"ID", FieldType::Long, 0}});
  std::string bytes = readFile(path);
  // Low byte first: 0x00 + 0x04 * 256 = 1024.
  bytes[0x6A] = 0x00;  // code page 1024, which no system knows
  bytes[0x6B] = 0x04;
  writeFile(path, bytes);
  // Both modes fail alike, since the load comes before the checks made only for writing.
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    try {
      ParadoxTable::open(path, mode);
      ADD_FAILURE() << "opened";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.table(), "STRANKA.DB");
      EXPECT_NE(e.message().find("1024"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace lhp::engine::paradox
