// The sample tables of tests/data/paradox: good samples that must read, and
// corrupt/ samples, one defect each, that must give their one exact error.
// The samples are files in the repository; DISABLED_WriteSamples made them
// (run it with --gtest_also_run_disabled_tests to make them again).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::writeFile;

// Builds the Paradox sample tables, then reads the stored samples back and compares values and
// error texts exactly. The disabled writer creates good tables through ParadoxTable and patches
// copies of their bytes at fixed header and block offsets, one damaged file per defect. The two
// reading tests work on the files already in this directory and do not run the writer, so sample
// rows, patches and expected texts have to change together. The put and get helpers use the
// little-endian order of the header, block headers and memo references, not the big-endian order
// of field values.
fs::path dataDir() { return fs::path(LHP_SOURCE_DIR) / "tests" / "data" / "paradox"; }

// The range is not checked: at + 1 must lie inside s. 0xF000 is stored as the bytes 00 F0.
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Byte i takes bits 8 * i and up, so 0x001234FF is stored as FF 34 12 00.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The casts keep a byte of 0x80 or more from being sign-extended where char is signed, which would
// spoil the upper bits of the result.
unsigned get16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// Each table is written in a scope of its own, so its table object is destroyed before the files
// are read back as raw bytes for the framed and corrupt samples.
TEST(ParadoxCorpus, DISABLED_WriteSamples) {
  const fs::path dir = dataDir();
  fs::create_directories(dir / "corrupt");
  // Good samples.
  {
    CreateOptions o;
    // The key makes this a keyed data file. In an unkeyed one the header parser ignores the key
    // field count, and too-many-key-fields.db would not give its error.
    o.keyFieldCount = 1;
    // A record takes 2 + 30 + 8 + 17 + 4 = 61 bytes, so a 1 KiB block holds (1024 - 6) / 61 = 16
    // and the 90 rows fill 6 blocks. The loop sample needs at least two blocks, and the patches
    // below use 1024 as a literal.
    o.blockSizeKb = 1;
    ParadoxTable::create(dir / "DRUHY.DB", {{"KOD", FieldType::Short, 0}, {"POPIS", FieldType::Alpha, 30}, {"PLOCHA", FieldType::Number, 0},
                                           {"PRESNE", FieldType::Bcd, 2}, {"DATUM", FieldType::Date, 0}},
                         o);
    auto t = ParadoxTable::open(dir / "DRUHY.DB", OpenMode::ReadWrite);
    static const char* names[] = {"smrk ztepilý", "jedle bělokorá", "borovice lesní", "modřín opadavý", "dub zimní", "buk lesní"};
    // Month 1 + i % 12 and day 1 + i % 28 stay within 1..12 and 1..28, so each date exists. Row i
    // = 1 takes names[1], which GoodSamplesRead expects in record 0.
    for (int i = 1; i <= 90; ++i)
      t->insert({std::int64_t{i}, std::string(names[i % 6]), i * 0.5, i * 1.25, Date{1998, 1 + i % 12, 1 + i % 28}});
  }
  {
    CreateOptions o;
    o.codePage = 852;
    ParadoxTable::create(dir / "Poznamky.db", {{"ID", FieldType::Long, 0}, {"TEXT", FieldType::Memo, 8}, {"OK", FieldType::Logical, 0}}, o);
    auto t = ParadoxTable::open(dir / "Poznamky.db", OpenMode::ReadWrite);
    // The texts are 29 to 129 characters long, more than the 8-byte leader, so each value needs a
    // place in the .MB file.
    for (int i = 1; i <= 6; ++i)
      t->insert({std::int64_t{i}, std::string("Poznámka ") + std::string(static_cast<std::size_t>(i) * 20, 'x'), Value{i % 2 == 0}});
  }
  {
    CreateOptions o;
    o.password = "Heslo";
    ParadoxTable::create(dir / "TAJNA.DB", {{"ID", FieldType::AutoInc, 0}, {"NAZEV", FieldType::Alpha, 12}, {"CAS", FieldType::Timestamp, 0}}, o);
    auto t = ParadoxTable::open(dir / "TAJNA.DB", OpenMode::ReadWrite, {"Heslo"});
    for (int i = 1; i <= 5; ++i) t->insert({Value{}, std::string("tajné ") + std::to_string(i), std::int64_t{63000000000000LL + i}});
  }
  // The framed sample for the fuzzer: "MB!" + length + .DB + .MB.
  {
    std::string db = readFile(dir / "Poznamky.db"), mb = readFile(dir / "Poznamky.mb");
    // The four spaces hold the place of the length, which put32 writes over them at offset 3; the
    // .DB bytes therefore start at offset 7.
    std::string framed = "MB!    " + db + mb;
    put32(framed, 3, static_cast<std::uint32_t>(db.size()));
    writeFile(dir / "poznamky.fuzz", framed);
  }
  // Corrupt samples, one defect each, made from the good ones.
  const std::string druhy = readFile(dir / "DRUHY.DB");
  const std::size_t headerSize = get16(druhy, 2);
  // Works on a copy of base, so one defect cannot leak into the next sample.
  auto mutate = [&](const std::string& name, auto&& change, const std::string& base) {
    std::string bytes = base;
    change(bytes);
    writeFile(dir / "corrupt" / name, bytes);
  };
  mutate("truncated-header.db", [](std::string& s) { s.resize(0x40); }, druhy);
  // 9 lies above the highest known file type, 8, and so gives the "not a data file" text; type 3
  // in the next sample is a known index type with a text of its own.
  mutate("unknown-file-type.db", [](std::string& s) { s[4] = 9; }, druhy);
  mutate("secondary-index.db", [](std::string& s) { s[4] = 3; }, druhy);
  mutate("impossible-block-size.db", [](std::string& s) { s[5] = 5; }, druhy);
  mutate("unknown-version.db", [](std::string& s) { s[0x39] = 2; }, druhy);
  mutate("zero-record-size.db", [](std::string& s) { put16(s, 0, 0); }, druhy);
  // 62 still fits a block, so the range check lets it pass and only the sum of the field widths,
  // 61, exposes it.
  mutate("record-size-mismatch.db", [](std::string& s) { put16(s, 0, get16(s, 0) + 1); }, druhy);
  mutate("no-fields.db", [](std::string& s) { put16(s, 0x21, 0); }, druhy);
  mutate("header-beyond-file.db", [](std::string& s) { put16(s, 2, 0xF000); }, druhy);
  mutate("unknown-field-type.db", [](std::string& s) { s[0x78] = 0x30; }, druhy);
  // Descriptors are pairs of type code and size byte from 0x78 on, so this is the size byte of
  // field 2, an alpha field, at 0x7B.
  mutate("impossible-field-size.db", [](std::string& s) { s[0x79 + 2] = 0; }, druhy);
  mutate("too-many-key-fields.db", [](std::string& s) { put16(s, 0x23, 9); }, druhy);
  mutate("unterminated-field-name.db", [&](std::string& s) {
    // The start skips 5 descriptors, the table name pointer, 5 field name pointers and the 79-byte
    // table name: 120 + 10 + 4 + 20 + 79 = 233 = 0xE9. Filling up to the end of the header leaves
    // no NUL for the first name to end at.
    for (std::size_t i = 0x78 + 5 * 2 + 4 + 5 * 4 + 79; i < headerSize; ++i) s[i] = 'A';
  }, druhy);
  mutate("link-beyond-end.db", [](std::string& s) { put16(s, 0x0E, 999); }, druhy);
  mutate("block-loop.db", [&](std::string& s) {
    // The second block of the chain points back to the first.
    const std::size_t first = get16(s, 0x0E);
    // Blocks are numbered from 1, hence first - 1. The first two bytes of a block are the link to
    // the next one.
    const std::size_t off1 = headerSize + (first - 1) * 1024;
    const std::size_t second = get16(s, off1);
    put16(s, headerSize + (second - 1) * 1024, static_cast<unsigned>(first));
  }, druhy);
  mutate("impossible-record-count.db", [&](std::string& s) {
    const std::size_t first = get16(s, 0x0E);
    // Bytes 4 and 5 of a block hold (records - 1) * 61, and 7 is no multiple of 61.
    put16(s, headerSize + (first - 1) * 1024 + 4, 7);
  }, druhy);
  // Block 6 holds the last 10 rows and needs 6 + 610 bytes; the cut leaves 1024 - 700 = 324.
  mutate("truncated-block.db", [&](std::string& s) { s.resize(s.size() - 700); }, druhy);
  mutate("bad-bcd.db", [&](std::string& s) {
    const std::size_t first = get16(s, 0x0E);
    const std::size_t rec = headerSize + (first - 1) * 1024 + 6;
    // The BCD field starts at byte 40 of the record with its sign byte. Byte 5 of it holds digits
    // before the decimal point, since values above 9 can be tolerated among the low decimals.
    s[rec + 2 + 30 + 8 + 5] = static_cast<char>(0xAB);  // a nibble of 0xA in the BCD digits
  }, druhy);
  const std::string pozn = readFile(dir / "Poznamky.db");
  const std::size_t ph = get16(pozn, 2);
  // Record 6 (the last) has a memo in the .MB file; its reference sits after ID (4) and 8 leader bytes.
  const std::size_t ref = ph + 6 + 5 * get16(pozn, 0) + 4 + 8;
  // The low byte 0xFF marks a value with a block of its own; the rest is the offset, and 0x123400
  // / 4096 gives the block 291 named in the expected text.
  mutate("memo-outside-file.db", [&](std::string& s) { put32(s, ref, 0x00123400u | 0xFF); }, pozn);
  // The length follows the 4-byte offset. The stored text has 9 + 6 * 20 = 129 characters, one
  // byte each in code page 852.
  mutate("memo-length-mismatch.db", [&](std::string& s) { put32(s, ref + 4, 17); }, pozn);
  // Each damaged .db needs a memo file of the same name beside it. Without overwrite_existing a
  // second run would fail on the files already there.
  fs::copy_file(dir / "Poznamky.mb", dir / "corrupt" / "memo-outside-file.mb", fs::copy_options::overwrite_existing);
  fs::copy_file(dir / "Poznamky.mb", dir / "corrupt" / "memo-length-mismatch.mb", fs::copy_options::overwrite_existing);
}

TEST(ParadoxCorpus, GoodSamplesRead) {
  auto druhy = ParadoxTable::open(dataDir() / "DRUHY.DB", OpenMode::ReadOnly);
  ASSERT_EQ(druhy->recordCount(), 90);
  EXPECT_EQ(druhy->readField(0, 1), Value{std::string("jedle bělokorá")});
  // Records and fields count from 0, so this is PRESNE of row i = 90, which is 112.5.
  EXPECT_EQ(druhy->readField(89, 3), Value{90 * 1.25});
  auto pozn = ParadoxTable::open(dataDir() / "Poznamky.db", OpenMode::ReadOnly);
  EXPECT_EQ(pozn->codePage(), 852);
  EXPECT_EQ(pozn->readField(5, 1), Value{std::string("Poznámka ") + std::string(120, 'x')});
  auto tajna = ParadoxTable::open(dataDir() / "TAJNA.DB", OpenMode::ReadOnly, {"Heslo"});
  EXPECT_EQ(tajna->readField(4, 1), Value{std::string("tajné 5")});
  // Written by pxlib (lhp_pxlib_peer create-memo PXMEMO.DB PXMEMO.MB 15):
  // memo values in the record, in shared blocks and in blocks of their own.
  auto pxmemo = ParadoxTable::open(dataDir() / "PXMEMO.DB", OpenMode::ReadOnly);
  // Stops the test on a wrong count, because the loop below reads records 0 to 14.
  ASSERT_EQ(pxmemo->recordCount(), 15);
  for (int i = 0; i < 15; ++i) {
    std::string text;
    // Text and blob are computed again from the record number. Record 0 gets length 0 for both,
    // which must read as null and not as an empty value; record 14 gets 518 characters and 1414
    // bytes.
    for (int k = 0; k < (i * 37) % 1500; ++k) text += static_cast<char>('a' + (i + k) % 26);
    Bytes blob;
    for (int k = 0; k < (i * 101) % 9000; ++k) blob.push_back(static_cast<std::uint8_t>(k * 7 + i));
    EXPECT_EQ(pxmemo->readField(i, 1), text.empty() ? Value{} : Value{text}) << i;
    EXPECT_EQ(pxmemo->readField(i, 2), blob.empty() ? Value{} : Value{blob}) << i;
  }
}

TEST(ParadoxCorpus, EachCorruptSampleGivesItsOneClearError) {
  struct Case {
    const char* file;
    const char* message;
  };
  // Blocks and offsets in the texts follow from the sample layout: block 6 starts at 0x800 + 5 *
  // 1024 = 0x1C00. A change of header size, block size or fields moves them.
  const Case cases[] = {
      {"truncated-header.db", "damaged table: file shorter than a table header (file truncated-header.db, offset 0x0)"},
      {"unknown-file-type.db", "damaged table: not a data file (file type 9) (file unknown-file-type.db, offset 0x4)"},
      {"secondary-index.db", "damaged table: a secondary index, not a data file (file secondary-index.db, offset 0x4)"},
      {"impossible-block-size.db", "damaged table: impossible block size 5 KiB (file impossible-block-size.db, offset 0x5)"},
      {"unknown-version.db", "damaged table: unknown file version 2 (file unknown-version.db, offset 0x39)"},
      {"zero-record-size.db", "damaged table: impossible record size 0 (file zero-record-size.db, offset 0x0)"},
      {"record-size-mismatch.db", "damaged table: field widths add up to 61, not the record size 62 (file record-size-mismatch.db, offset 0x0)"},
      {"no-fields.db", "damaged table: impossible field count 0 (file no-fields.db, offset 0x21)"},
      {"header-beyond-file.db", "damaged table: impossible header size 61440 (file header-beyond-file.db, offset 0x2)"},
      {"unknown-field-type.db", "damaged table: unknown type code 0x30 of field 1 (file unknown-field-type.db, offset 0x78)"},
      {"impossible-field-size.db", "damaged table: impossible size 0 of field 2 (file impossible-field-size.db, offset 0x7B)"},
      {"too-many-key-fields.db", "damaged table: more key fields than fields (file too-many-key-fields.db, offset 0x23)"},
      {"unterminated-field-name.db", "damaged table: field name 1 not terminated (file unterminated-field-name.db, offset 0xE9)"},
      {"link-beyond-end.db", "damaged table: link to block 999 beyond the end of the file (6 blocks) (file link-beyond-end.db, offset 0xE)"},
      {"block-loop.db", "damaged table: loop in the block chain at block 1 (file block-loop.db, block 2, offset 0xC00)"},
      {"impossible-record-count.db", "damaged table: impossible record count in block header (7) (file impossible-record-count.db, block 1, offset 0x804)"},
      {"truncated-block.db", "damaged table: records of the block run past the end of the file (324 of 1024 bytes in the file) (file truncated-block.db, block 6, offset 0x1C00)"},
      {"bad-bcd.db", "damaged table: invalid BCD value in field PRESNE (file bad-bcd.db, block 1, offset 0x82E)"},
      {"memo-outside-file.db", "damaged table: memo reference 0x123400 outside the memo file (file memo-outside-file.mb, block 291, offset 0x123400)"},
      {"memo-length-mismatch.db", "damaged table: memo block length 129 does not match the record's 17 (file memo-length-mismatch.mb, block 6, offset 0x6000)"},
  };
  for (const Case& c : cases) {
    const fs::path file = dataDir() / "corrupt" / c.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string before = readFile(file);
    // Stays in place when nothing throws, so a sample that reads without complaint fails the
    // comparison below.
    std::string got = "no error";
    try {
      auto t = ParadoxTable::open(file, OpenMode::ReadOnly);
      // Some defects, such as the bad BCD digit, lie in field values, so opening is not enough and
      // every record is read.
      for (std::int64_t r = 0; r < t->recordCount(); ++r) t->readRecord(r);
    } catch (const EngineError& e) {
      got = e.message();
      EXPECT_EQ(e.table(), c.file);
    }
    EXPECT_EQ(got, c.message) << c.file;
    // The table object lived inside the try block and is gone by now, so this also covers anything
    // written on closing.
    EXPECT_EQ(readFile(file), before) << "reading changed " << c.file;
  }
}

}  // namespace
}  // namespace lhp::engine::paradox
