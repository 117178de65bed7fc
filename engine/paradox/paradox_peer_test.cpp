// Peer tests: pxlib, in a process of its own (tools/pxlib_peer.c), reads
// every kind of table we write, and we read what pxlib writes.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "base/assert.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;

using engine::testing::PeerRun;
using engine::testing::peerDayNumber;
using engine::testing::peerHex;

// Checks the table format against pxlib from both sides. In one direction ParadoxTable writes a
// table, the peer process dumps it as lines of tab-separated cells, and peerText() turns the
// values we read back into the same notation for comparison. In the other the peer creates tables
// from fixed formulas, which the tests repeat to get the expected values. Rows come from
// peerRow(), whose cells follow the order of peerFields(). Tests are skipped when the peer program
// isn't built.
std::string peerProgram() { return engine::testing::pxlibPeer(); }
PeerRun runPeer(const std::string& args) { return engine::testing::runPxlibPeer(args); }

// Splits at tabs and keeps empty cells, so the number of cells can be compared with the number of
// fields: two tabs in a row give an empty string between them, and an empty line gives one empty
// cell.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = s.find('\t', start);
    out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

// Seventeen significant digits are enough to tell any two doubles apart, so equal text means equal
// numbers.
std::string g17(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// How the peer prints one of our values.
std::string peerText(const Value& v, const FieldDef& f, int codePage) {
  if (isNull(v)) return "\\N";
  // Our strings are UTF-8 while the peer prints the stored bytes in hex, so text is converted to
  // the code page of the table first.
  const CodePage& cp = CodePage::get(codePage);
  switch (f.type) {
    case FieldType::Alpha:
    case FieldType::Memo: {
      std::string bytes;
      EXPECT_TRUE(cp.fromUtf8(std::get<std::string>(v), bytes));
      return peerHex(bytes);
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Time: return std::to_string(std::get<std::int64_t>(v));
    case FieldType::Number:
    case FieldType::Currency: return g17(std::get<double>(v));
    // The peer's number is one day, 86400000 ms, ahead of ours.
    case FieldType::Timestamp: return g17(static_cast<double>(std::get<std::int64_t>(v) + 86400000));
    case FieldType::Date: return std::to_string(peerDayNumber(std::get<Date>(v)));
    case FieldType::Logical: return std::get<bool>(v) ? "1" : "0";
    case FieldType::Bcd: {
      char buf[64];
      // Fixed notation with as many decimals as the field has: with a size of 2, -30.5 becomes
      // -30.50.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(v), std::chars_format::fixed, f.size);
      return std::string(buf, end);
    }
    case FieldType::Bytes:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole: {
      const Bytes& b = std::get<Bytes>(v);
      std::string s(b.begin(), b.end());
      // A field of this type has a fixed width, and the peer prints all of it, so a shorter value
      // is filled up with zeros.
      if (f.type == FieldType::Bytes) s.resize(static_cast<std::size_t>(f.size), '\0');
      return peerHex(s);
    }
  }
  LHP_UNREACHABLE("every field type is answered above");
}

using lhp::engine::testing::TempDir;

// One field of each type that peerText() knows except Graphic and Ole. peerRow() gives its values
// in this order, so a field added here needs a value there.
std::vector<FieldDef> peerFields() {
  return {{"KOD", FieldType::Long, 0},      {"NAZEV", FieldType::Alpha, 24},       {"POCET", FieldType::Short, 0},
          {"PLOCHA", FieldType::Number, 0}, {"CENA", FieldType::Currency, 0},      {"DATUM", FieldType::Date, 0},
          {"CAS", FieldType::Time, 0},      {"OKAMZIK", FieldType::Timestamp, 0},  {"PLATNY", FieldType::Logical, 0},
          {"PORADI", FieldType::AutoInc, 0}, {"PRESNE", FieldType::Bcd, 2},        {"DATA", FieldType::Bytes, 4},
          {"POZNAMKA", FieldType::Memo, 16}, {"OBSAH", FieldType::Blob, 10},       {"FORMAT", FieldType::FormattedMemo, 10}};
}

// Builds row i from i alone, so a row can be made again at any time. The remainders spread nulls
// over the columns independently, which puts null and filled cells side by side in many
// combinations.
std::vector<Value> peerRow(std::int64_t i) {
  Value memo = i % 5 == 0 ? Value{} : Value{std::string(i % 2 ? "krátká" : "") + "Poznámka k porostu " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 9) * 40, '.')};
  if (i % 5 != 0 && std::get<std::string>(memo).empty()) memo = Value{};
  // Lengths go 0, 3000, 6000: no value, one .MB block and a run of two.
  Bytes blob(static_cast<std::size_t>(i % 3) * 3000);
  for (std::size_t k = 0; k < blob.size(); ++k) blob[k] = static_cast<std::uint8_t>(k + static_cast<std::size_t>(i));
  // The first value is the key in keyed tables. It is different for each i and grows with it, from
  // -100 for row 0, so rows never collide and key order is the order of i.
  return {i * 3 - 100,
          std::string("Šťovík kořenný ") + std::to_string(i),
          i % 4 ? Value{static_cast<std::int64_t>(i % 700 - 350)} : Value{},
          static_cast<double>(i) / 3.0 - 50.0,
          static_cast<double>(i) * 0.01,
          Date{1900 + static_cast<int>(i % 200), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
          static_cast<std::int64_t>(i * 1000 % 86400000),
          static_cast<std::int64_t>(62000000000000LL + i * 12345678LL),
          i % 3 == 0,
          Value{},
          static_cast<double>(i) * 0.25 - 30.5,
          i % 2 ? Value{Bytes{0xDE, 0xAD, static_cast<std::uint8_t>(i), 1}} : Value{},
          memo,
          blob.empty() ? Value{} : Value{blob},
          i % 4 == 1 ? Value{Bytes(300, 0x41)} : Value{}};
}

// One combination of table settings for the comparison; count is the number of rows inserted
// before the changes that follow.
struct PeerCase {
  std::string name;
  int keys;
  std::string password;
  int codePage;
  int count;
  int blockKb;
  bool bulk = false;  // most rows in one bulk post
};

class PxlibReadsOurTables : public ::testing::TestWithParam<PeerCase> {};

// Writes a table, changes it, closes it and reads it twice, by pxlib and by us. Both must agree on
// every cell, which also shows that our reader doesn't merely undo a mistake of our writer.
TEST_P(PxlibReadsOurTables, WithEqualValuesAndRecordCount) {
  if (peerProgram().empty()) GTEST_SKIP() << "pxlib peer not built";
  const PeerCase& c = GetParam();
  TempDir dir;
  const fs::path db = dir / "PEER.DB";
  CreateOptions o;
  o.keyFieldCount = c.keys;
  o.password = c.password;
  o.codePage = c.codePage;
  o.blockSizeKb = c.blockKb;
  ParadoxTable::create(db, peerFields(), o);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {c.password});
    if (c.bulk) {
      // A few rows first, the rest in one bulk post that goes between them.
      for (int i = 0; i < c.count; i += 97) t->insert(peerRow(i));
      ParadoxTable::BulkInsert bulk(*t);
      // Multiplying by 7919, a prime that divides none of the counts, visits each row once in
      // scattered order: with 300 rows, i = 1 gives 119. Multiples of 97 are left out because they
      // went in one by one before.
      for (int i = 0; i < c.count; ++i)
        if (const int k = (i * 7919) % c.count; k % 97 != 0) bulk.add(peerRow(k));
      bulk.finish();
    } else {
      // The same scattered order without bulk insert, so in a keyed table new rows keep landing
      // between existing ones.
      for (int i = 0; i < c.count; ++i) t->insert(peerRow((i * 7919) % c.count));
    }
    // Some changes after the first writes: updates, a moved key, deletes.
    t->update(3, peerRow(c.count + 5));
    t->remove(0);
    // The count is taken after the first removal: 300 rows are 299 by now, so record 149 goes and
    // 298 remain.
    t->remove(t->recordCount() / 2);
    t->sync();
  }
  // Opened again only after the writer is closed, so our side too reads what is in the files.
  auto ours = ParadoxTable::open(db, OpenMode::ReadOnly, {c.password});
  const std::string px = c.keys ? (dir / "PEER.PX").string() : std::string();
  PeerRun run = runPeer("dump '" + db.string() + "' '" + (dir / "PEER.MB").string() + "' '" + px + "'");
  ASSERT_EQ(run.status, 0) << "pxlib reported errors";
  std::size_t line = 0;
  // A keyed table has one more line at the top, the peer's verdict on the index. Counting with
  // line keeps the checks below the same for both kinds.
  if (c.keys) {
    ASSERT_GT(run.lines.size(), 0u);
    EXPECT_EQ(run.lines[line++], "index ok");
  }
  // Makes sure that the two lines read next exist, since indexing past the end would be undefined.
  ASSERT_GT(run.lines.size(), line + 1);
  EXPECT_EQ(run.lines[line++], "records " + std::to_string(ours->recordCount()));
  EXPECT_EQ(run.lines[line++], "fields " + std::to_string(peerFields().size()));
  // The peer prints a line for each field, which is passed over here; the records follow.
  line += peerFields().size();
  ASSERT_EQ(run.lines.size(), line + static_cast<std::size_t>(ours->recordCount()));
  for (std::int64_t r = 0; r < ours->recordCount(); ++r) {
    auto cells = split(run.lines[line + static_cast<std::size_t>(r)]);
    auto row = ours->readRecord(r);
    ASSERT_EQ(cells.size(), row.size()) << "record " << r;
    for (std::size_t f = 0; f < row.size(); ++f)
      EXPECT_EQ(cells[f], peerText(row[f], peerFields()[f], c.codePage)) << "record " << r << " field " << peerFields()[f].name;
  }
}

// Covers keyed and unkeyed, plain and encrypted, single and bulk inserts, two code pages and
// blocks of 1, 2 and 4 KB. The name becomes part of the test name, so it must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, PxlibReadsOurTables,
                         ::testing::Values(PeerCase{"Unkeyed", 0, "", 1250, 300, 4},
                                           PeerCase{"Keyed", 1, "", 1250, 300, 4},
                                           PeerCase{"KeyedTwoIndexLevels", 1, "", 852, 3000, 1},
                                           PeerCase{"UnkeyedEncrypted", 0, "Heslo", 1250, 200, 2},
                                           PeerCase{"KeyedEncrypted", 1, "Heslo", 1250, 400, 4},
                                           PeerCase{"UnkeyedBulk", 0, "", 1250, 300, 4, true},
                                           PeerCase{"KeyedBulk", 1, "", 852, 3000, 1, true},
                                           PeerCase{"KeyedEncryptedBulk", 1, "Heslo", 1250, 400, 2, true}),
                         [](const auto& info) { return info.param.name; });

// The writer goes out of scope with no call of sync(), so closing alone has to bring the .PX file
// up to date.
TEST(PxlibPeer, TheIndexIsCurrentAfterCloseWithoutSync) {
  if (peerProgram().empty()) GTEST_SKIP() << "pxlib peer not built";
  TempDir dir;
  const fs::path db = dir / "KLIC.DB";
  CreateOptions o;
  o.keyFieldCount = 2;
  o.blockSizeKb = 1;
  ParadoxTable::create(db, {{"A", FieldType::Alpha, 6}, {"B", FieldType::Long, 0}, {"C", FieldType::Number, 0}}, o);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    // Only 37 different values of A occur, so B makes the keys unique. Successive rows fall into
    // different groups of A, which makes the inserts jump about the table instead of appending.
    for (int i = 0; i < 2000; ++i) t->insert({std::string("k") + std::to_string(i % 37), std::int64_t{i}, i * 0.5});
  }
  PeerRun run = runPeer("dump '" + db.string() + "' '' '" + (dir / "KLIC.PX").string() + "'");
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], "index ok");
  EXPECT_EQ(run.lines[1], "records 2000");
}

// Reads values that pxlib stored, then appends one of ours to the same .MB file and lets pxlib
// read it back.
TEST(PxlibPeer, WeReadMemosPxlibWritesInSharedAndOwnBlocks) {
  if (peerProgram().empty()) GTEST_SKIP() << "pxlib peer not built";
  TempDir dir;
  const fs::path db = dir / "MEMO.DB";
  ASSERT_EQ(runPeer("create-memo '" + db.string() + "' '" + (dir / "MEMO.MB").string() + "' 300").status, 0);
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 300);
  EXPECT_EQ(t->fields()[1].type, FieldType::Memo);
  EXPECT_EQ(t->fields()[1].size, 10);
  for (int i = 0; i < 300; ++i) {
    // These formulas have to match the ones the peer writes by. Memos run up to 1499 bytes and
    // blobs up to 8999, so sizes differ widely from record to record: i = 41 gives a memo of 1517
    // % 1500 = 17. Only record 0 has length zero, which reads as null.
    const int memoLength = (i * 37) % 1500, blobLength = (i * 101) % 9000;
    std::string text;
    for (int k = 0; k < memoLength; ++k) text += static_cast<char>('a' + (i + k) % 26);
    Bytes blob;
    for (int k = 0; k < blobLength; ++k) blob.push_back(static_cast<std::uint8_t>(k * 7 + i));
    auto row = t->readRecord(i);
    EXPECT_EQ(row[1], memoLength ? Value{text} : Value{}) << "record " << i;
    EXPECT_EQ(row[2], blobLength ? Value{blob} : Value{}) << "record " << i;
  }
  // Our values go after pxlib's last, unpadded block, and pxlib reads them.
  t.reset();
  auto w = ParadoxTable::open(db, OpenMode::ReadWrite);
  // 5000 bytes need blocks of their own, while Bytes(3, 7) is three bytes of value 7.
  w->insert({std::int64_t{301}, std::string(5000, 'z'), Bytes(3, 7)});
  EXPECT_EQ(w->readField(300, 1), Value{std::string(5000, 'z')});
  // pxlib's last blob must read the same through the writer and through a fresh reader, so the new
  // value has not overwritten its end.
  EXPECT_EQ(w->readField(299, 2), ParadoxTable::open(db, OpenMode::ReadOnly)->readField(299, 2));
  w.reset();
  PeerRun run = runPeer("dump '" + db.string() + "' '" + (dir / "MEMO.MB").string() + "'");
  ASSERT_EQ(run.status, 0);
  // Two lines of counts, three fields and 301 records. No .PX path is passed, so there is no line
  // about the index.
  ASSERT_EQ(run.lines.size(), 2u + 3u + 301u);
  EXPECT_EQ(split(run.lines.back())[1], peerHex(std::string(5000, 'z')));
}

// Checks plain field types of a table made by pxlib, then adds a record to it and has pxlib count
// again.
TEST(PxlibPeer, WeReadTablesPxlibWrites) {
  if (peerProgram().empty()) GTEST_SKIP() << "pxlib peer not built";
  TempDir dir;
  const fs::path db = dir / "pxlib.db";
  ASSERT_EQ(runPeer("create '" + db.string() + "' 700").status, 0);
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 700);
  EXPECT_EQ(t->codePage(), 1250);
  ASSERT_EQ(t->fields().size(), 6u);
  EXPECT_EQ(t->fields()[1].name, "NAME");
  EXPECT_EQ(t->fields()[1].size, 20);
  // The names hold accented letters, so they come out equal only if the code page is recognised
  // and converted to UTF-8.
  static const char* names[] = {"Dub letní", "Smrk ztepilý", "Buk lesní", "Borovice lesní", "Jedle bělokorá"};
  for (std::int64_t i = 0; i < 700; ++i) {
    auto row = t->readRecord(i);
    EXPECT_EQ(row[0], Value{i + 1});
    EXPECT_EQ(row[1], Value{std::string(names[i % 5])});
    // Every seventh record, from i = 3 on, has a null here; the others run from -500 to 199.
    EXPECT_EQ(row[2], i % 7 == 3 ? Value{} : Value{std::int64_t{i % 1000 - 500}});
    EXPECT_EQ(row[3], Value{static_cast<double>(i) * 1.25 - 3.5});
    EXPECT_EQ(row[4], (Value{Date{1998, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)}}));
    EXPECT_EQ(row[5], Value{i % 2 == 1});
  }
  // And we can go on writing into it.
  auto w = ParadoxTable::open(db, OpenMode::ReadWrite);
  w->insert({std::int64_t{701}, std::string("Modřín opadavý"), Value{}, 1.0, Value{}, Value{true}});
  // Closes the table before the peer process opens the file.
  w.reset();
  PeerRun run = runPeer("dump '" + db.string() + "'");
  ASSERT_EQ(run.status, 0);
  ASSERT_GT(run.lines.size(), 0u);
  EXPECT_EQ(run.lines[0], "records 701");
}

}  // namespace
}  // namespace lhp::engine::paradox
