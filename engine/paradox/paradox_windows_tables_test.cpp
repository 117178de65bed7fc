// Tables laid out as the Windows engine writes them: memo fields without a leader, BCD values with unset
// low digits, a last block cut short, empty blocks in the chain, code pages told by the sort order,
// double-byte code pages.
#include "engine/paradox/paradox_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::writeFile;
using lhp::engine::testing::TempDir;

// Reads a little-endian number. The casts to unsigned char matter: where char is signed, a byte of
// 80 or more would otherwise spread its sign over the upper bits.
unsigned get16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8;
}

void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

CreateOptions unkeyed(int blockKb = 4) {
  CreateOptions o;
  o.blockSizeKb = blockKb;
  return o;
}

// Where record `r` of the first block starts.
std::size_t firstBlockRecord(const std::string& db, int r) {
  // The bytes used are the record size at 0, the header size at 2, the block size in KiB at 5 and
  // the number of the first block at 0x0E. Blocks are numbered from 1 and begin with a 6-byte
  // header.
  const std::size_t headerSize = get16(db, 2), blockSize = static_cast<std::size_t>(db[5]) * 1024;
  return headerSize + (get16(db, 0x0E) - 1) * blockSize + 6 + static_cast<std::size_t>(r) * get16(db, 0);
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The table is created with leaders of 1 byte and its header then changed to have none. That works
// only because there are no records yet whose layout would have to change as well.
TEST(ParadoxWindowsTables, MemoKindsDeclaredWithoutLeaderOpenAndKeepTheirValues) {
  TempDir dir;
  const fs::path db = dir / "BEZ.DB";
  ParadoxTable::create(db,
                       {{"ID", FieldType::Long, 0},
                        {"F", FieldType::FormattedMemo, 1},
                        {"B", FieldType::Blob, 1},
                        {"G", FieldType::Graphic, 1},
                        {"O", FieldType::Ole, 1}},
                       unkeyed());
  // The Windows engine declares these fields with size 0: the record holds the reference only.
  std::string s = readFile(db);
  // Each field has two bytes from 0x78 on, its type and its width. The odd byte is set to 10, the
  // size of the bare reference.
  for (int i = 1; i <= 4; ++i) s[0x78 + 2 * i + 1] = 10;
  // The record size has to follow the widths: 4 bytes of ID and four references make 44.
  put16(s, 0, 4 + 4 * 10);
  writeFile(db, s);

  // Without a leader even the single byte "b" has to go through the memo file, as the long text
  // does.
  const Bytes formatted = bytesOf("{\\rtf1 " + std::string(300, 'f') + "}");
  const Bytes blob = bytesOf("b");
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    EXPECT_EQ(t->fields()[1].size, 0);
    EXPECT_EQ(t->fields()[3].size, 0);
    t->insert({std::int64_t{1}, formatted, blob, Value{}, Value{}});
    t->insert({std::int64_t{2}, Value{}, Value{}, Value{}, Value{}});
  }
  // The table is opened anew so that the values come from the files and not from the object that
  // wrote them.
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 2);
  EXPECT_EQ(t->readField(0, 1), Value{formatted});
  EXPECT_EQ(t->readField(0, 2), Value{blob});
  EXPECT_EQ(t->readField(0, 3), Value{});
  EXPECT_EQ(t->readField(1, 1), Value{});
}

TEST(ParadoxWindowsTables, PlainMemoStillNeedsALeader) {
  TempDir dir;
  const fs::path db = dir / "MEMO.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"M", FieldType::Memo, 1}}, unkeyed());
  std::string s = readFile(db);
  // 0x7B is the width byte of the second field, and it is the offset that the expected message
  // names. A width of 10 would leave the memo no leader.
  s[0x78 + 3] = 10;
  put16(s, 0, 14);
  writeFile(db, s);
  try {
    ParadoxTable::open(db, OpenMode::ReadOnly);
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.message(), "damaged table: impossible size 10 of field 2 (file MEMO.DB, offset 0x7B)");
  }
}

TEST(ParadoxWindowsTables, BcdDigitsBeyondTheStoredPrecisionAreNotRead) {
  TempDir dir;
  const fs::path db = dir / "BCD.DB";
  ParadoxTable::create(db,
                       {{"ID", FieldType::Long, 0},
                        {"A", FieldType::Bcd, 4},
                        {"B", FieldType::Bcd, 2},
                        {"C", FieldType::Bcd, 4},
                        {"D", FieldType::Bcd, 3}},
                       unkeyed());
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    t->insert({std::int64_t{1}, 1.23, 1.0, 0.123, -1.5});
  }
  // The last byte of each value holds its two lowest decimals: unset (0xF
  // nibbles, 0x0 in a negative value, whose nibbles are inverted).
  std::string s = readFile(db);
  const std::size_t rec = firstBlockRecord(s, 0);
  struct Case {
    int field;
    unsigned char lastByte;
    double expected;
  };
  // The bytes follow from the digits. 0.123 with 4 decimals ends in the digits 3 and 0, so 30
  // becomes 3F with only the last one unset. The zeros of -1.5 are stored as FF, and 00 there
  // reads as two digits of 15.
  const Case cases[] = {{1, 0xFF, 1.23}, {2, 0xFF, 1.0}, {3, 0x3F, 0.123}, {4, 0x00, -1.5}};
  // The values begin after the 4 bytes of ID and take 17 bytes each, so 16 is the last byte of
  // one.
  for (const Case& c : cases) s[rec + 4 + 17 * static_cast<std::size_t>(c.field - 1) + 16] = static_cast<char>(c.lastByte);
  writeFile(db, s);
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  for (const Case& c : cases) EXPECT_EQ(t->readField(0, c.field), Value{c.expected}) << "field " << c.field;

  // A digit above 9 before the decimals is no value at all.
  s[rec + 4 + 8] = static_cast<char>(0xAB);
  writeFile(db, s);
  auto bad = ParadoxTable::open(db, OpenMode::ReadOnly);
  // The damage stays with its field: byte 8 of A lies among the digits before the point, which
  // start the decimals only at byte 15, and B in the same record still reads.
  EXPECT_EQ(bad->readField(0, 2), Value{1.0});
  try {
    bad->readField(0, 1);
    FAIL() << "no error";
  } catch (const EngineError& e) {
    // rfind() with position 0 tests only how the message begins, so the offset at its end is left
    // open.
    EXPECT_EQ(e.message().rfind("damaged table: invalid BCD value in field A (file BCD.DB, block 1", 0), 0u) << e.message();
  }
}

TEST(ParadoxWindowsTables, ALastBlockCutShortAfterItsRecordsIsReadAndMadeWholeByAWrite) {
  TempDir dir;
  const fs::path db = dir / "KRATKY.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, unkeyed(1));
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 0; i < 25; ++i) t->insert({std::int64_t{i}, "radek " + std::to_string(i)});
  }
  const std::string whole = readFile(db);
  const std::size_t headerSize = get16(whole, 2);
  // A record takes 4 + 40 bytes, and 23 of them fit in the 1018 bytes that a 1 KiB block has after
  // its header.
  ASSERT_EQ(whole.size(), headerSize + 2 * 1024);  // 23 records, then 2
  const fs::path cutDb = dir / "CUT.DB";
  struct Case {
    std::size_t keep;     // bytes of the last block left in the file
    const char* error;    // empty: readable
  };
  // In turn, the file ends 10 bytes after the second record, right at its end, 10 bytes into it,
  // and inside the 6-byte block header. The 60 bytes in the message are 6 + 44 + 10.
  const Case cases[] = {
      {6 + 2 * 44 + 10, ""},
      {6 + 2 * 44, ""},
      {6 + 44 + 10, "damaged table: records of the block run past the end of the file (60 of 1024 bytes in the file) "
                    "(file CUT.DB, block 2, offset 0xC00)"},
      {4, "damaged table: block cut short by the end of the file (4 bytes) (file CUT.DB, block 2, offset 0xC00)"},
  };
  for (const Case& c : cases) {
    writeFile(cutDb, whole.substr(0, headerSize + 1024 + c.keep));
    if (*c.error) {
      try {
        ParadoxTable::open(cutDb, OpenMode::ReadOnly);
        ADD_FAILURE() << "no error keeping " << c.keep;
      } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), c.error);
      }
      continue;
    }
    {
      auto t = ParadoxTable::open(cutDb, OpenMode::ReadOnly);
      ASSERT_EQ(t->recordCount(), 25) << c.keep;
      EXPECT_EQ(t->readField(24, 1), Value{std::string("radek 24")});
    }
    // Opening a table for reading must not fill up the short block on disk.
    EXPECT_EQ(readFile(cutDb).size(), headerSize + 1024 + c.keep) << "reading changed the file";
    {
      auto t = ParadoxTable::open(cutDb, OpenMode::ReadWrite);
      // The third record still goes into block 2, so the file grows back to its whole size and not
      // by another block.
      t->insert({std::int64_t{25}, std::string("radek 25")});
    }
    EXPECT_EQ(readFile(cutDb).size(), headerSize + 2 * 1024);
    auto t = ParadoxTable::open(cutDb, OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 26);
    EXPECT_EQ(t->readField(24, 1), Value{std::string("radek 24")});
    EXPECT_EQ(t->readField(25, 1), Value{std::string("radek 25")});
  }
}

// The Windows engine may leave blocks without records in the chain of a
// keyed table: a key search passes over them, whether it looks at one first
// or last, and an insert lands in key order beside them.
TEST(ParadoxWindowsTables, EmptyBlocksInTheChainAreSearchedPast) {
  TempDir dir;
  const fs::path db = dir / "LESY.DB";
  CreateOptions o = unkeyed(1);
  o.keyFieldCount = 1;
  ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, o);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    // Only even keys are used, which leaves odd ones free for the searches that must fail and the
    // inserts further down.
    for (std::int64_t k = 0; k < 200; ++k) t->insert({k * 2, std::string("t")});
  }
  // Ascending inserts fill blocks 1, 2, ... in chain order, 23 records each.
  std::string s = readFile(db);
  const std::size_t headerSize = get16(s, 2), recordSize = get16(s, 0);
  ASSERT_EQ(recordSize, 44u);
  std::vector<std::int64_t> kept;
  // These are the first block, two neighbours in the middle and the last block, which holds only
  // 16 records as 8 * 23 = 184 of the 200 come before it.
  const std::vector<int> emptied = {1, 4, 5, 9};
  for (int b = 1; b <= 9; ++b) {
    const bool empty = std::find(emptied.begin(), emptied.end(), b) != emptied.end();
    // The number at offset 4 of a block is the position of its last record relative to the first.
    // Minus one record size, here 0x10000 - 44, therefore means that there is none.
    if (empty) put16(s, headerSize + static_cast<std::size_t>(b - 1) * 1024 + 4, static_cast<unsigned>(0x10000 - recordSize));
    for (int r = 0; !empty && r < 23 && (b - 1) * 23 + r < 200; ++r) kept.push_back(((b - 1) * 23 + r) * 2);
  }
  // The header counts the records the blocks hold, as the Windows engine keeps it.
  put16(s, 6, static_cast<unsigned>(kept.size()));
  // The upper half of the record count, which is zero since only 115 records are left.
  put16(s, 8, 0);
  writeFile(db, s);
  // The index still describes the blocks as they were before they were emptied.
  fs::remove(dir / "LESY.PX");
  auto check = [&](const ParadoxTable& t) {
    ASSERT_EQ(t.recordCount(), static_cast<std::int64_t>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(t.readField(static_cast<std::int64_t>(i), 0), Value{kept[i]});
      EXPECT_EQ(t.findKey({kept[i], Value{}}), static_cast<std::int64_t>(i)) << kept[i];
    }
    // Keys of the emptied blocks and keys that never were.
    for (std::int64_t k : {0, 40, 150, 390, -1, 3, 1000}) EXPECT_EQ(t.findKey({k, Value{}}), -1) << k;
  };
  check(*ParadoxTable::open(db, OpenMode::ReadOnly));
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    // -3 and 401 go before and after all the keys, 1 goes where block 1 was emptied, and 151 and
    // 215 fall in the gap left by blocks 4 and 5.
    for (std::int64_t k : {std::int64_t{1}, std::int64_t{151}, std::int64_t{401}, std::int64_t{-3}, std::int64_t{215}}) {
      kept.insert(std::lower_bound(kept.begin(), kept.end(), k), k);
      // kept already holds the new key, so lower_bound() finds the key itself and its index is the
      // record number that insert() has to return.
      EXPECT_EQ(t->insert({k, std::string("n")}), std::lower_bound(kept.begin(), kept.end(), k) - kept.begin()) << k;
    }
    check(*t);
  }
  check(*ParadoxTable::open(db, OpenMode::ReadOnly));
}

TEST(ParadoxWindowsTables, TheSortOrderTellsTheCodePageOfAHeaderWithoutOne) {
  struct Case {
    const char* sortOrder;  // replaces "ascii" (5 bytes and its NUL)
    int codePage;
    const char* text;       // byte 0x9C read in that code page
  };
  const Case cases[] = {{"czech", 852, "ť"}, {"intl", 437, "£"}, {"ascii", 1250, "ś"}, {"ANSI", 1250, "ś"}};
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path db = dir / "KOD.DB";
    ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"T", FieldType::Alpha, 8}}, unkeyed());
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      // In code page 1250, which the table is created with, this letter is the single byte 9C that
      // each case then reads in its own way.
      t->insert({std::int64_t{1}, std::string("ś")});
    }
    std::string s = readFile(db);
    // Zero in the header's code page field leaves the sort order as the only hint.
    put16(s, 0x6A, 0);
    const std::size_t at = s.find(std::string("ascii\0", 6));
    ASSERT_NE(at, std::string::npos);
    // All six bytes are cleared first, so that a shorter name such as "intl" ends in a NUL and
    // keeps no letter of the old one.
    std::memset(&s[at], 0, 6);
    std::memcpy(&s[at], c.sortOrder, std::strlen(c.sortOrder));
    writeFile(db, s);
    auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
    EXPECT_EQ(t->codePage(), c.codePage) << c.sortOrder;
    EXPECT_EQ(t->readField(0, 1), Value{std::string(c.text)}) << c.sortOrder;
  }
}

TEST(ParadoxWindowsTables, AnUnknownCodePageIsReportedWithTheTable) {
  TempDir dir;
  const fs::path db = dir / "KOD.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}}, unkeyed());
  std::string s = readFile(db);
  put16(s, 0x6A, 1024);
  writeFile(db, s);
  try {
    ParadoxTable::open(db, OpenMode::ReadOnly);
    FAIL() << "no error";
  } catch (const EngineError& e) {
    // The error carries the table's name apart from its message, so both are checked.
    EXPECT_EQ(e.table(), "KOD.DB");
    EXPECT_EQ(e.message(), "unknown code page 1024");
  }
}

TEST(ParadoxWindowsTables, ATableInADoubleByteCodePageOpensForReadingOnly) {
  TempDir dir;
  const fs::path db = dir / "CJK.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"T", FieldType::Alpha, 8}, {"M", FieldType::Memo, 4}},
                       unkeyed());
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    t->insert({std::int64_t{1}, std::string("abc"), Value{}});
  }
  std::string s = readFile(db);
  // Only the number in the header changes. The stored text is plain ASCII, which has the same
  // bytes in code page 936, so it must read as before.
  put16(s, 0x6A, 936);
  writeFile(db, s);
  try {
    ParadoxTable::open(db, OpenMode::ReadWrite);
    FAIL() << "opened for writing";
  } catch (const EngineError& e) {
    // The kind lets a caller tell this refusal from damage and open the table for reading instead.
    EXPECT_EQ(e.kind(), EngineErrorKind::ReadableOnly);
    EXPECT_EQ(e.message(), "its code page 936 is not one we write texts in; the table can only be opened read-only");
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->codePage(), 936);
  EXPECT_EQ(t->readField(0, 1), Value{std::string("abc")});
  // Neither the refused opening nor the reading may change the file. EXPECT_TRUE keeps a failure
  // from printing the whole binary content.
  EXPECT_TRUE(readFile(db) == s);
}

}  // namespace
}  // namespace lhp::engine::paradox
