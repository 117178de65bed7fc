// Tests of the Paradox driver: every field type, keyed tables, passwords and crash safety.
#include "engine/paradox/paradox_table.h"
#include "engine/paradox/paradox_test_support.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>

#include "engine/paradox/find_file.h"
#include "engine/paradox/paradox_codepage.h"
#include "engine/paradox/paradox_crypt.h"
#include "engine/value_util.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::pxlibPeer;
using lhp::engine::testing::pxlibRecords;

using lhp::engine::testing::TempDir;
using testing::allRows;
using testing::filesIn;
using testing::options;

// The fields of a table with every type we write.
std::vector<FieldDef> allTypes() {
  return {{"KOD", FieldType::Long, 0},         {"NAZEV", FieldType::Alpha, 20},     {"POCET", FieldType::Short, 0},
          {"PLOCHA", FieldType::Number, 0},    {"CENA", FieldType::Currency, 0},    {"DATUM", FieldType::Date, 0},
          {"CAS", FieldType::Time, 0},         {"OKAMZIK", FieldType::Timestamp, 0}, {"PLATNY", FieldType::Logical, 0},
          {"PORADI", FieldType::AutoInc, 0},   {"PRESNE", FieldType::Bcd, 2},       {"DATA", FieldType::Bytes, 6},
          {"POZNAMKA", FieldType::Memo, 12},   {"OBSAH", FieldType::Blob, 8}};
}

std::vector<Value> sampleRow(std::int64_t i) {
  std::string memo = i % 3 == 0 ? std::string("krátká") : "Dlouhá poznámka č. " + std::to_string(i) + std::string(300 + static_cast<std::size_t>(i) * 7, 'x') + " – žluťoučký kůň";
  Bytes blob;
  for (int k = 0; k < 5000 + i; ++k) blob.push_back(static_cast<std::uint8_t>(k * 7 + i));
  return {i * 10 - 30,
          std::string(i % 4 == 1 ? "" : "Příliš žluťoučký " + std::to_string(i)),
          i % 5 == 2 ? Value{} : Value{static_cast<std::int64_t>(i * 111 % 32000 - 16000)},
          static_cast<double>(i) * 0.1 - 2.5,
          1234.5 + static_cast<double>(i),
          Date{1998 + static_cast<int>(i % 30), 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
          static_cast<std::int64_t>((i * 3600123) % 86400000),
          static_cast<std::int64_t>(63000000000000LL + i * 86400000LL + 123),
          i % 2 == 0,
          Value{},
          static_cast<double>(i) * 1.25 - 7.75,
          Bytes{1, 2, 3, static_cast<std::uint8_t>(i), 0, 9},
          i % 7 == 6 ? Value{} : Value{memo},
          i % 2 ? Value{blob} : Value{}};
}

Value expectedRead(const Value& v, std::size_t field, std::int64_t i) {
  if (field == 1 && std::get<std::string>(v).empty()) return Value{};  // an empty text is a blank field
  if (field == 9) return static_cast<std::int64_t>(i + 1);            // AutoInc given by the table
  return v;
}

struct Variant {
  std::string name;
  int keys;
  std::string password;
};

class RoundTrip : public ::testing::TestWithParam<Variant> {};

TEST_P(RoundTrip, EveryTypeSurvivesWriteAndReopen) {
  TempDir dir;
  const fs::path db = dir / "TABULKA.DB";
  CreateOptions o;
  o.keyFieldCount = GetParam().keys;
  o.password = GetParam().password;
  ParadoxTable::create(db, allTypes(), o);
  const int n = 40;
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {"jine", GetParam().password});
    EXPECT_EQ(t->isEncrypted(), !GetParam().password.empty());
    for (int i = n - 1; i >= 0; --i) t->insert(sampleRow(i));  // keyed: reverse order in, key order out
    t->sync();
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly, {GetParam().password});
  ASSERT_EQ(t->recordCount(), n);
  EXPECT_EQ(t->codePage(), 1250);
  EXPECT_EQ(t->keyFieldCount(), GetParam().keys);
  ASSERT_EQ(t->fields().size(), allTypes().size());
  EXPECT_EQ(t->fields()[1].name, "NAZEV");
  EXPECT_EQ(t->fields()[1].size, 20);
  EXPECT_EQ(t->fields()[12].size, 12);
  for (int r = 0; r < n; ++r) {
    // Keyed: ascending key = ascending i. Unkeyed: insertion order = descending i.
    const std::int64_t i = GetParam().keys ? r : n - 1 - r;
    auto row = t->readRecord(r);
    auto want = sampleRow(i);
    for (std::size_t f = 0; f < want.size(); ++f) {
      if (f == 9) continue;  // AutoInc order depends on insertion order
      EXPECT_EQ(row[f], expectedRead(want[f], f, i)) << "record " << r << " field " << f;
    }
  }
  EXPECT_EQ(t->nextAutoIncrement(), n + 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, RoundTrip,
                         ::testing::Values(Variant{"Unkeyed", 0, ""}, Variant{"Keyed", 1, ""},
                                           Variant{"UnkeyedEncrypted", 0, "Heslo1"}, Variant{"KeyedEncrypted", 1, "Heslo1"}),
                         [](const auto& info) { return info.param.name; });

// A record read into the list of an earlier one (its texts' room kept, its
// values of other kinds or blank where this one's are not, a list of
// another length) reads as a record read afresh.
TEST(ParadoxTable, ARecordReadIntoAnEarlierListReadsAsAFreshOne) {
  TempDir dir;
  const fs::path db = dir / "TABULKA.DB";
  ParadoxTable::create(db, allTypes(), options(0));
  const int n = 14;
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 0; i < n; ++i) {
      std::vector<Value> row = sampleRow(i);
      // Plain ASCII texts too, short and long, beside the accented ones.
      if (i % 3 != 1) row[1] = std::string(i % 2 ? "kratky " : "delsi text bez ha ") + std::to_string(i);
      t->insert(row);
    }
    t->sync();
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  const std::vector<std::vector<Value>> before = {
      {},
      std::vector<Value>(allTypes().size(), Value{std::string(40, 'y')}),
      std::vector<Value>(allTypes().size(), Value{std::int64_t{7}}),
      std::vector<Value>(3, Value{1.5}),
  };
  for (const std::vector<Value>& start : before) {
    std::vector<Value> out = start;
    // Every record after every other, in both directions.
    for (int r = 0; r < n; ++r) {
      t->readRecordInto(r, out);
      ASSERT_EQ(out, t->readRecord(r)) << "record " << r << " after a list of " << start.size();
      t->readRecordInto(n - 1 - r, out);
      ASSERT_EQ(out, t->readRecord(n - 1 - r)) << "record " << n - 1 - r;
    }
  }
  // A record read afresh holds what its fields read one by one.
  for (int r = 0; r < n; ++r) {
    std::vector<Value> fields;
    for (int f = 0; f < static_cast<int>(allTypes().size()); ++f) fields.push_back(t->readField(r, f));
    ASSERT_EQ(t->readRecord(r), fields) << "record " << r;
  }
}

// A search compares records with keys where they lie: it must order them
// as the values read from the records order, for every kind of field and
// key (blanks, numbers of the other kind, texts, dates) and over several
// fields.
TEST(ParadoxTable, CompareFieldsOrdersAsTheValuesRead) {
  TempDir dir;
  const fs::path db = dir / "TABULKA.DB";
  ParadoxTable::create(db, allTypes(), options(0));
  const int n = 12;
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 0; i < n; ++i) t->insert(sampleRow(i));
    t->sync();
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  std::vector<Value> keys = {Value{}, std::int64_t{0}, std::int64_t{-30}, std::int64_t{40}, std::int64_t{-16000},
                             std::int64_t{1} << 40, -2.25, 0.0, 1239.5, std::string("Příliš žluťoučký 3"),
                             std::string(), Date{2001, 4, 4}, true, false, Bytes{1, 2, 3}};
  for (int r = 0; r < n; ++r) keys.push_back(t->readRecord(r)[static_cast<std::size_t>(r) % 12]);
  auto sign = [](std::strong_ordering c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (int r = 0; r < n; ++r) {
    const std::vector<Value> row = t->readRecord(r);
    for (int f = 0; f < 12; ++f) {  // the memo kinds are never index fields
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const int fields[] = {f};
        EXPECT_EQ(sign(t->compareFields(r, fields, &keys[k], 1)),
                  sign(compareValues(row[static_cast<std::size_t>(f)], keys[k])))
            << "record " << r << " field " << f << " key " << k;
      }
      // Two fields: the second decides where the first is equal.
      const int pair[] = {f, 0};
      for (const Value& k : keys) {
        const Value key[] = {row[static_cast<std::size_t>(f)], k};
        EXPECT_EQ(sign(t->compareFields(r, pair, key, 2)), sign(compareValues(row[0], k)))
            << "record " << r << " field " << f;
      }
    }
  }
}

TEST(ParadoxTable, KeyedTableKeepsKeyOrderAndRefusesDuplicates) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  ParadoxTable::create(db, {{"Vazba", FieldType::Long, 0}, {"N_Druh_vykonu", FieldType::Short, 0}, {"ID", FieldType::Long, 0}, {"TEXT", FieldType::Alpha, 10}},
                       options(3));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  std::mt19937 rng(7);
  std::vector<std::array<int, 3>> keys;
  for (int v = 1; v <= 30; ++v)
    for (int k = 0; k <= 12; ++k) keys.push_back({v, k, v * 100 + k});
  std::shuffle(keys.begin(), keys.end(), rng);
  for (auto& k : keys) t->insert({std::int64_t{k[0]}, std::int64_t{k[1]}, std::int64_t{k[2]}, std::string("x")});
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(t->recordCount(), static_cast<std::int64_t>(keys.size()));
  for (std::size_t r = 0; r < keys.size(); ++r) EXPECT_EQ(t->readField(static_cast<std::int64_t>(r), 2), Value{std::int64_t{keys[r][2]}});
  try {
    t->insert({std::int64_t{5}, std::int64_t{3}, std::int64_t{503}, std::string("y")});
    FAIL() << "duplicate accepted";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "NAVRH.DB");
    EXPECT_NE(std::string(e.what()).find("key violation"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t->recordCount(), static_cast<std::int64_t>(keys.size()));
  // Negative keys sort before positive ones.
  EXPECT_EQ(t->insert({std::int64_t{-5}, std::int64_t{0}, std::int64_t{1}, Value{}}), 0);
}

// Inserts near the end of a keyed table, where an insert whose key sorts
// after every record finds its place without a search: a key above the
// last, equal to it (refused), below it, and keys that differ from the
// last only after their first eight bytes; through block boundaries and
// held or not.
TEST(ParadoxTable, InsertsAtTheEndOfTheKeyOrderFindTheirPlaces) {
  struct Case {
    const char* name;
    int width;                      // of the key field
    std::vector<std::string> keys;  // in insert order; a key again is refused
  };
  const std::vector<Case> cases{
      {"short ascending", 4, {"A", "B", "C", "D", "E", "F"}},
      {"short with the last again", 4, {"A", "C", "C", "B", "D", "D", "E"}},
      {"long with the last again", 20, {"A", "C", "C", "B", "D", "D", "E"}},
      {"long ties in eight bytes", 20, {"ABCDEFGH1", "ABCDEFGH3", "ABCDEFGH2", "ABCDEFGH3", "ABCDEFGH4", "ABCDEFGH", "ABCDEFGI"}},
      {"long ascending past blocks", 20, {}},
  };
  for (const Case& base : cases) {
    for (const bool hold : {false, true}) {
      SCOPED_TRACE(std::string(base.name) + (hold ? " held" : ""));
      Case c = base;
      if (c.keys.empty())
        for (int i = 0; i < 300; ++i) c.keys.push_back("KEY-PREFIX-" + std::to_string(1000 + i * 3));
      TempDir dir;
      const fs::path db = dir / "K.DB";
      ParadoxTable::create(db, {{"K", FieldType::Alpha, c.width}, {"N", FieldType::Long, 0}}, options(1));
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      std::vector<std::string> expected;
      int refused = 0, expectRefused = 0;
      {
        ParadoxTable::WriteLock lock(*t);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
          const std::string& k = c.keys[i];
          const bool again = std::find(expected.begin(), expected.end(), k) != expected.end();
          expectRefused += again ? 1 : 0;
          try {
            const std::int64_t at = t->insert({k, std::int64_t{static_cast<std::int64_t>(i)}}, hold);
            if (!again) expected.insert(std::lower_bound(expected.begin(), expected.end(), k), k);
            EXPECT_EQ(at, std::lower_bound(expected.begin(), expected.end(), k) - expected.begin()) << k;
          } catch (const EngineError& e) {
            ++refused;
            EXPECT_NE(std::string(e.what()).find("key violation"), std::string::npos) << e.what();
          }
        }
        t->writeHeld();
      }
      EXPECT_EQ(refused, expectRefused);
      auto reopened = ParadoxTable::open(db, OpenMode::ReadOnly);
      ASSERT_EQ(reopened->recordCount(), static_cast<std::int64_t>(expected.size()));
      for (std::size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(reopened->readField(static_cast<std::int64_t>(r), 0), Value{expected[r]});
    }
  }
}

TEST(ParadoxTable, UpdateMovesARecordWhoseKeyChangedAndRemoveDeletes) {
  TempDir dir;
  const fs::path db = dir / "ID.DB";
  ParadoxTable::create(db, {{"TABULKA", FieldType::Alpha, 8}, {"ID", FieldType::Number, 0}}, options(1));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  t->insert({std::string("NAVRH"), 41.0});
  t->insert({std::string("DILEC"), 7.0});
  t->insert({std::string("ODDELENI"), 3.0});
  // DILEC, NAVRH, ODDELENI
  EXPECT_EQ(t->update(1, {std::string("NAVRH"), 42.0}), 1);
  EXPECT_EQ(t->readField(1, 1), Value{42.0});
  EXPECT_EQ(t->update(0, {std::string("PREKRYV"), 7.0}), 2);  // DILEC -> PREKRYV moves to the end
  EXPECT_EQ(t->readField(0, 0), Value{std::string("NAVRH")});
  EXPECT_EQ(t->readField(2, 0), Value{std::string("PREKRYV")});
  EXPECT_THROW(t->update(2, {std::string("NAVRH"), 1.0}), EngineError);
  t->remove(0);
  ASSERT_EQ(t->recordCount(), 2);
  EXPECT_EQ(t->readField(0, 0), Value{std::string("ODDELENI")});
  t->sync();
  auto again = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(again->recordCount(), 2);
  EXPECT_EQ(again->readField(1, 0), Value{std::string("PREKRYV")});
}

TEST(ParadoxTable, ManyKeyedInsertsAndDeletesKeepOrderAcrossBlocks) {
  TempDir dir;
  const fs::path db = dir / "VELKA.DB";
  ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, options(1, 1250, "", 1));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  std::vector<int> keys(5000);
  for (int i = 0; i < 5000; ++i) keys[static_cast<std::size_t>(i)] = i * 3;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(1));
  for (int k : keys) t->insert({std::int64_t{k}, std::string("hodnota ") + std::to_string(k)});
  for (int k = 0; k < 15000; k += 6) t->remove(t->recordCount() > k / 3 ? k / 6 : 0);  // thin out
  t->sync();
  auto r = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(r->recordCount(), 2500);
  std::int64_t prev = -1;
  for (std::int64_t i = 0; i < r->recordCount(); ++i) {
    auto k = std::get<std::int64_t>(r->readField(i, 0));
    EXPECT_GT(k, prev);
    EXPECT_EQ(r->readField(i, 1), Value{std::string("hodnota ") + std::to_string(k)});
    prev = k;
  }
}

// The blocks of a new table of 4 KiB blocks or more start on a page of the
// file, so that an insert into a 4 KiB block that is not full is one write
// in place: the block keeps its number and the file does not grow. Smaller
// blocks keep the smallest header (they lie in one page each anyway).
TEST(ParadoxTable, BlocksOfAPageOrMoreStartOnAPage) {
  struct Case {
    int blockKb;
    std::size_t headerSize;
  };
  for (const Case& c : {Case{1, 0x800}, Case{2, 0x800}, Case{4, 0x1000}, Case{8, 0x1000}, Case{16, 0x1000}, Case{32, 0x1000}}) {
    SCOPED_TRACE(std::to_string(c.blockKb) + " KiB");
    TempDir dir;
    const fs::path db = dir / "STRANKA.DB";
    CreateOptions o = options(1, 1250, "", c.blockKb);
    if (c.blockKb >= 16) o.formatLevel = 7;
    ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, o);
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    // Even keys in order fill the first block to a few records short of full.
    const int perBlock = (c.blockKb * 1024 - 6) / 44;
    for (int k = 0; k < perBlock - 3; ++k) t->insert({std::int64_t{2 * k}, std::string("porost")});
    const std::string before = readFile(db);
    auto get16 = [](const std::string& f, std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8);
    };
    EXPECT_EQ(get16(before, 2), c.headerSize);
    // Odd keys between them: the records after each move, in the block.
    for (int k : {1, 7, 2 * (perBlock - 5) + 1}) t->insert({std::int64_t{k}, std::string("vlozeny")});
    const std::string after = readFile(db);
    if (c.blockKb == 4) {
      EXPECT_EQ(after.size(), before.size());
      EXPECT_EQ(get16(after, 0x0E), get16(before, 0x0E));  // the first block stays where it was
    }
    t.reset();
    auto r = ParadoxTable::open(db, OpenMode::ReadOnly);
    ASSERT_EQ(r->recordCount(), perBlock);
    std::int64_t prev = -1;
    for (std::int64_t i = 0; i < r->recordCount(); ++i) {
      const auto k = std::get<std::int64_t>(r->readField(i, 0));
      EXPECT_GT(k, prev);
      prev = k;
    }
  }
}

// Inserts, removes and updates (same key and moved key) at random places of
// a keyed table of many small blocks, checked against a model after every
// step in the same table object (the index each write answers, random reads,
// findKey), then in a reopened object and by pxlib: the blocks' starts follow
// every split, in-place replacement and unlinked block, also of bulk posts
// (kept or ended without finish) between the single writes. The key is a number,
// or a text whose first 8 bytes are those of every other key.
class ChainChanges : public ::testing::TestWithParam<bool> {};

TEST_P(ChainChanges, RecordIndexesFollowEveryChangeOfTheChain) {
  const bool textKey = GetParam();
  TempDir dir;
  const fs::path db = dir / "MODEL.DB";
  ParadoxTable::create(db, {textKey ? FieldDef{"K", FieldType::Alpha, 12} : FieldDef{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}},
                       options(1, 1250, "", 1));
  auto key = [&](std::int64_t k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "porost 0%04d", static_cast<int>(k));
    return textKey ? Value{std::string(buf)} : Value{k};
  };
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  std::map<std::int64_t, std::string> model;
  std::mt19937 rng(7);
  auto indexOf = [&](std::int64_t k) { return static_cast<std::int64_t>(std::distance(model.begin(), model.find(k))); };
  auto check = [&](const ParadoxTable& table, int probes) {
    ASSERT_EQ(table.recordCount(), static_cast<std::int64_t>(model.size()));
    std::vector<std::pair<std::int64_t, std::string>> rows(model.begin(), model.end());
    for (int i = 0; i < probes && !rows.empty(); ++i) {
      const std::size_t at = rng() % rows.size();
      ASSERT_EQ(table.readField(static_cast<std::int64_t>(at), 0), key(rows[at].first)) << at;
      ASSERT_EQ(table.readField(static_cast<std::int64_t>(at), 1), Value{rows[at].second}) << at;
      ASSERT_EQ(table.findKey({key(rows[at].first), Value{}}), static_cast<std::int64_t>(at));
    }
    EXPECT_EQ(table.findKey({key(9999), Value{}}), -1);
  };
  for (int step = 0; step < 6000; ++step) {
    const unsigned op = rng() % 11;
    const std::int64_t k = static_cast<std::int64_t>(rng() % 4000);
    const std::string text = "v" + std::to_string(step);
    if (op == 10) {
      // A bulk post of a few rows at random keys (a key violation skips its
      // row), every fifth one ended without finish: none of its rows.
      const bool kept = step % 5 != 0;
      std::map<std::int64_t, std::string> after = model;
      {
        ParadoxTable::BulkInsert bulk(*t);
        for (int n = static_cast<int>(rng() % 200); n > 0; --n) {
          const std::int64_t bk = static_cast<std::int64_t>(rng() % 4000);
          if (after.count(bk)) {
            EXPECT_THROW(bulk.add({key(bk), text}), EngineError);
            continue;
          }
          bulk.add({key(bk), text});
          after[bk] = text;
        }
        if (kept) bulk.finish();
      }
      if (kept) model = std::move(after);
      check(*t, 5);
      continue;
    }
    if (op < 6 || model.empty()) {  // insert, or a key violation
      if (model.count(k)) {
        EXPECT_THROW(t->insert({key(k), text}), EngineError);
        continue;
      }
      model[k] = text;
      ASSERT_EQ(t->insert({key(k), text}), indexOf(k)) << step;
    } else if (op < 8) {
      const std::int64_t i = static_cast<std::int64_t>(rng() % model.size());
      t->remove(i);
      model.erase(std::next(model.begin(), i));
    } else {
      const std::int64_t i = static_cast<std::int64_t>(rng() % model.size());
      auto it = std::next(model.begin(), i);
      const std::int64_t newKey = op == 8 ? it->first : k;
      if (newKey != it->first && model.count(newKey)) {
        EXPECT_THROW(t->update(i, {key(newKey), text}), EngineError);
        continue;
      }
      model.erase(it);
      model[newKey] = text;
      ASSERT_EQ(t->update(i, {key(newKey), text}), indexOf(newKey)) << step;
    }
    check(*t, 3);
  }
  // Keys above all others: appended to the last block, then new last blocks.
  for (std::int64_t k = 5000; k < 5300; ++k) {
    model[k] = "a";
    ASSERT_EQ(t->insert({key(k), std::string("a")}), indexOf(k));
    check(*t, 3);
  }
  // A scan that runs through every block, then one from the end to the start.
  std::int64_t i = 0;
  for (const auto& [k, text] : model) {
    ASSERT_EQ(t->readField(i, 0), key(k));
    ASSERT_EQ(t->readField(i++, 1), Value{text});
  }
  i = static_cast<std::int64_t>(model.size());
  for (auto it = model.rbegin(); it != model.rend(); ++it) ASSERT_EQ(t->readField(--i, 0), key(it->first));
  t->sync();
  auto r = ParadoxTable::open(db, OpenMode::ReadOnly);
  check(*r, 500);
  EXPECT_EQ(pxlibRecords(db, dir / "MODEL.PX"), "records " + std::to_string(model.size()));
}
INSTANTIATE_TEST_SUITE_P(ParadoxTable, ChainChanges, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("TextKey") : std::string("NumberKey"); });

TEST(ParadoxTable, TextIsConvertedToTheHeaderCodePageAndWidthsAreBytes) {
  TempDir dir;
  for (int cp : {1250, 852}) {
    const fs::path db = dir / ("CP" + std::to_string(cp) + ".DB");
    ParadoxTable::create(db, {{"Název", FieldType::Alpha, 9}}, options(0, cp));
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    EXPECT_EQ(t->codePage(), cp);
    EXPECT_EQ(t->fields()[0].name, "Název");
    t->insert({std::string("žluťoučký")});  // 9 letters, 9 bytes in either code page
    try {
      t->insert({std::string("žluťoučkýx")});
      FAIL() << "a value too wide was accepted";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
    EXPECT_THROW(t->insert({std::string("日本")}), EngineError);
    t.reset();
    std::string bytes = readFile(db);
    std::string expected;
    ASSERT_TRUE(CodePage::get(cp).fromUtf8("žluťoučký", expected));
    EXPECT_NE(bytes.find(expected), std::string::npos) << "code page " << cp;
    EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->readField(0, 0), Value{std::string("žluťoučký")});
  }
}

// Plain ASCII goes into the record as it is; whatever else, or too long, or
// with a NUL, takes the code page's conversion and its checks.
TEST(ParadoxTable, AsciiTextIsStoredAsOtherTextIsWithTheSameChecks) {
  TempDir dir;
  const fs::path db = dir / "ASCII.DB";
  ParadoxTable::create(db, {{"T", FieldType::Alpha, 5}}, options(0, 1250));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  struct Case {
    std::string text;
    const char* error;  // nullptr: stored
  };
  const std::vector<Case> cases = {
      {"abcde", nullptr},
      {"a b~", nullptr},
      {"Žďár", nullptr},
      {"abcdef", "text of 6 bytes too long for field T (5)"},
      {"Žďárek", "text of 6 bytes too long for field T (5)"},
      {std::string("ab\0c", 4), "text for field T contains a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      const std::int64_t at = t->insert({c.text});
      EXPECT_EQ(c.error, nullptr);
      EXPECT_EQ(t->readField(at, 0), Value{c.text});
    } catch (const EngineError& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_EQ(e.message(), c.error);
    }
  }
  t.reset();
  EXPECT_NE(readFile(db).find("abcde"), std::string::npos);
  EXPECT_NE(readFile(db).find("\x8E\xEF\xE1r"), std::string::npos);
}

TEST(ParadoxTable, PasswordIsRequiredForEncryptedTables) {
  TempDir dir;
  const fs::path db = dir / "TAJNA.DB";
  ParadoxTable::create(db, {{"A", FieldType::Alpha, 10}}, options(0, 1250, "tajne"));
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {"tajne"});
    t->insert({std::string("viditelne")});
  }
  EXPECT_EQ(readFile(db).find("viditelne"), std::string::npos) << "the record is stored in the clear";
  auto message = [&](const std::vector<std::string>& pw) {
    try {
      ParadoxTable::open(db, OpenMode::ReadOnly, pw);
    } catch (const EngineError& e) {
      EXPECT_EQ(e.table(), "TAJNA.DB");
      return std::string(e.message());
    }
    return std::string("opened");
  };
  EXPECT_EQ(message({}), "table is password-protected and no password was given");
  EXPECT_EQ(message({"spatne"}), "wrong password for the password-protected table");
  EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly, {"spatne", "tajne"})->readField(0, 0), Value{std::string("viditelne")});
}

TEST(ParadoxTable, BadValuesAreRefusedAndNothingIsWritten) {
  TempDir dir;
  const fs::path db = dir / "T.DB";
  ParadoxTable::create(db, {{"S", FieldType::Short, 0}, {"D", FieldType::Date, 0}, {"T", FieldType::Time, 0}});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  const std::string before = readFile(db);
  const std::vector<std::vector<Value>> bad = {
      {std::int64_t{40000}, Value{}, Value{}},
      {std::int64_t{-32768}, Value{}, Value{}},
      {std::string("1"), Value{}, Value{}},
      {Value{}, Date{1999, 2, 29}, Value{}},
      {Value{}, Value{}, std::int64_t{86400000}},
      {Value{}, Value{}},
  };
  for (const auto& row : bad) EXPECT_THROW(t->insert(row), EngineError);
  EXPECT_EQ(readFile(db), before);
  EXPECT_EQ(t->recordCount(), 0);
}

TEST(ParadoxTable, AutoIncrementCountsOnFromTheHighestValue) {
  TempDir dir;
  const fs::path db = dir / "A.DB";
  ParadoxTable::create(db, {{"N", FieldType::AutoInc, 0}, {"X", FieldType::Alpha, 3}});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  EXPECT_EQ(t->nextAutoIncrement(), 1);
  t->insert({Value{}, std::string("a")});
  t->insert({std::int64_t{10}, std::string("b")});
  t->insert({Value{}, std::string("c")});
  EXPECT_EQ(t->readField(2, 0), Value{std::int64_t{11}});
  t.reset();
  EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->nextAutoIncrement(), 12);
}

TEST(ParadoxTable, FilesAreFoundWhateverTheirCase) {
  TempDir dir;
  ParadoxTable::create(dir / "Navrh.DB", {{"K", FieldType::Long, 0}, {"M", FieldType::Memo, 5}}, options(1));
  fs::rename(dir / "Navrh.DB", dir / "NAVRH.DB");
  fs::rename(dir / "Navrh.MB", dir / "navrh.mb");
  auto found = findFileNoCase(dir.path(), "navrh.db");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "NAVRH.DB");
  EXPECT_FALSE(findFileNoCase(dir.path(), "navrh2.db"));
  EXPECT_EQ(companionFile(*found, ".MB").filename(), "navrh.mb");
  EXPECT_EQ(companionFile(*found, ".PX").filename(), "Navrh.PX");
  {
    auto t = ParadoxTable::open(*found, OpenMode::ReadWrite);
    t->insert({std::int64_t{1}, std::string(100, 'm')});
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"NAVRH.DB", "Navrh.PX", "navrh.mb"}));
  EXPECT_EQ(ParadoxTable::open(*found, OpenMode::ReadOnly)->readField(0, 1), Value{std::string(100, 'm')});
}

// An open lists the directory once; the next open sees the files as they are then.
TEST(ParadoxTable, EachOpenFindsTheFilesAsTheDirectoryHoldsThemThen) {
  TempDir dir;
  ParadoxTable::create(dir / "Navrh.DB", {{"K", FieldType::Long, 0}, {"M", FieldType::Memo, 5}}, options(1));
  ParadoxTable::open(dir / "Navrh.DB", OpenMode::ReadWrite)->insert({std::int64_t{1}, std::string(100, 'm')});
  std::string was = "Navrh.MB";
  for (const char* memo : {"navrh.mb", "NaVrH.Mb", "NAVRH.MB"}) {
    fs::rename(dir / was, dir / memo);
    was = memo;
    auto t = ParadoxTable::open(dir / "Navrh.DB", OpenMode::ReadWrite);
    EXPECT_EQ(t->readField(0, 1), Value{std::string(100, 'm')}) << memo;
    t->insert({std::int64_t{2}, std::string(200, 'n')});
    t->remove(1);
  }
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"NAVRH.MB", "Navrh.DB", "Navrh.PX"}));
}

TEST(FindFile, AListingScopeStillFindsWhatOthersAdd) {
  TempDir dir;
  std::ofstream(dir / "a.DB") << "x";
  DirectoryListing listing(dir.path());
  EXPECT_EQ(findFileNoCase(dir.path(), "A.db")->filename(), "a.DB");
  std::ofstream(dir / "b.DB") << "x";
  // A name that exists as asked for is found without the listing.
  EXPECT_EQ(findFileNoCase(dir.path(), "b.DB")->filename(), "b.DB");
  fs::remove(dir / "a.DB");
  DirectoryListing::forget();
  EXPECT_FALSE(findFileNoCase(dir.path(), "A.db"));
  EXPECT_EQ(findFileNoCase(dir.path(), "B.db")->filename(), "b.DB");
  {
    // Another directory is listed as it is.
    TempDir other;
    std::ofstream(other / "c.db") << "x";
    EXPECT_EQ(findFileNoCase(other.path(), "C.DB")->filename(), "c.db");
  }
}

TEST(ParadoxTable, EmptyKeepsTheStructure) {
  TempDir dir;
  const fs::path db = dir / "E.DB";
  ParadoxTable::create(db, allTypes(), options(1, 1250, "p"));
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {"p"});
    for (int i = 0; i < 30; ++i) t->insert(sampleRow(i));
  }
  ParadoxTable::empty(db, {"p"});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {"p"});
  EXPECT_EQ(t->recordCount(), 0);
  EXPECT_EQ(t->fields().size(), allTypes().size());
  EXPECT_EQ(t->keyFieldCount(), 1);
  EXPECT_TRUE(t->isEncrypted());
  t->insert(sampleRow(3));
  EXPECT_EQ(t->readField(0, 12), sampleRow(3)[12]);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"E.DB", "E.MB", "E.PX"}));
}

// ---- crashes and other writers ------------------------------------------------

// The records of a Paradox file in chain order (an index keeps its entries
// in blocks of any order and fill).
std::vector<std::string> chainRecords(const fs::path& file) {
  const std::string s = readFile(file);
  auto get16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8); };
  const std::size_t recordSize = get16(0), headerSize = get16(2), blockSize = static_cast<std::size_t>(s[5]) * 1024;
  std::vector<std::string> out;
  for (unsigned b = get16(0x0E), guard = 0; b != 0 && guard < 65536; b = get16(headerSize + (b - 1) * blockSize), ++guard) {
    const std::size_t at = headerSize + (b - 1) * blockSize;
    const int count = (static_cast<std::int16_t>(get16(at + 4)) + static_cast<int>(recordSize)) / static_cast<int>(recordSize);
    for (int i = 0; i < count; ++i) out.push_back(s.substr(at + 6 + static_cast<std::size_t>(i) * recordSize, recordSize));
  }
  return out;
}

// Whether every block of the chain links back to the block before it.
bool previousLinksRight(const fs::path& db) {
  const std::string s = readFile(db);
  auto get16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8); };
  const std::size_t headerSize = get16(2), blockSize = static_cast<std::size_t>(s[5]) * 1024;
  unsigned prev = 0;
  for (unsigned b = get16(0x0E); b != 0; prev = b, b = get16(headerSize + (b - 1) * blockSize)) {
    if (get16(headerSize + (b - 1) * blockSize + 2) != prev) return false;
  }
  return true;
}

// Invariants 1 to 5 of the writer (paradox_format.h): a writer killed at any
// moment leaves every posted insert, update and remove, each record whole, at
// most the interrupted one half done, and a table that takes writes again.
// So does one that holds the write lock across its writes, as a bulk
// operation does.
TEST(ParadoxCrash, AKilledWriterLosesNothingPosted) {
  TempDir dir;
  const fs::path db = dir / "ZAPIS.DB";
  for (auto [keys, bulk] : {std::pair{0, false}, std::pair{1, false}, std::pair{1, true}}) {
    SCOPED_TRACE(bulk ? "bulk" : "single writes");
    ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 30}, {"M", FieldType::Memo, 4}}, options(keys));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      std::optional<ParadoxTable::WriteLock> lock;
      if (bulk) lock.emplace(*t);
      for (std::int64_t i = 0;; ++i) {
        std::int64_t k = keys ? (i * 7919) % 1000003 : i;
        std::int64_t at = t->insert({k, std::string("záznam ") + std::to_string(k), std::string(static_cast<std::size_t>(k % 50), 'm')});
        t->update(at, {k, std::string("upraveno ") + std::to_string(k), std::string(static_cast<std::size_t>(k % 70), 'u')});
        if (i % 4 == 3) t->remove(at);  // posted as removed
        std::int64_t ack = i % 4 == 3 ? -k - 1 : k;
        if (::write(fds[1], &ack, sizeof ack) != sizeof ack) ::_exit(1);
      }
    }
    ::close(fds[1]);
    std::vector<std::int64_t> posted;
    std::int64_t k;
    while (posted.size() < 3000 && ::read(fds[0], &k, sizeof k) == sizeof k) posted.push_back(k);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    while (::read(fds[0], &k, sizeof k) == sizeof k) posted.push_back(k);
    ::close(fds[0]);
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    std::map<std::int64_t, bool> present;
    int unposted = 0;
    std::map<std::int64_t, bool> kept, removed;
    for (auto p : posted) (p >= 0 ? kept : removed)[p >= 0 ? p : -p - 1] = true;
    for (std::int64_t i = 0; i < t->recordCount(); ++i) {
      auto row = t->readRecord(i);
      ASSERT_TRUE(std::holds_alternative<std::int64_t>(row[0])) << "damaged record " << i;
      auto key = std::get<std::int64_t>(row[0]);
      EXPECT_FALSE(removed.count(key)) << "removed record " << key << " is back";
      if (kept.count(key)) {
        EXPECT_EQ(row[1], Value{std::string("upraveno ") + std::to_string(key)});
        EXPECT_EQ(row[2], static_cast<std::size_t>(key % 70) ? Value{std::string(static_cast<std::size_t>(key % 70), 'u')} : Value{});
      } else {
        ++unposted;  // the post the kill interrupted, in either state
        EXPECT_TRUE(row[1] == Value{std::string("upraveno ") + std::to_string(key)} || row[1] == Value{std::string("záznam ") + std::to_string(key)});
      }
      present[key] = true;
    }
    EXPECT_LE(unposted, 1);
    for (auto& [k, _] : kept) EXPECT_TRUE(present.count(k)) << "lost record " << k;
    t->insert({std::int64_t{-1}, std::string("po havárii"), Value{}});  // the table takes writes again
    EXPECT_TRUE(previousLinksRight(db));
  }
}

// A bulk writer writes the previous-block links of the blocks it replaced
// when its lock goes; one that ends before leaves them stale (every record
// still there and read), and the next write puts them right.
TEST(ParadoxCrash, PreviousLinksABulkWriterLeftStaleArePutRightByTheNextWrite) {
  TempDir dir;
  const fs::path db = dir / "PREDEK.DB";
  ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, options(1, 1250, "", 1));
  std::vector<std::int64_t> keys(2000);
  std::iota(keys.begin(), keys.end(), 0);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  pid_t pid = ::fork();
  if (pid == 0) {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    ParadoxTable::WriteLock lock(*t);
    for (std::int64_t k : keys) t->insert({k, std::string("r")});
    ::_exit(0);  // ends as a killed process does, the lock still held
  }
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(previousLinksRight(db));
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  ASSERT_EQ(t->recordCount(), 2000);
  for (std::int64_t i = 0; i < 2000; ++i) ASSERT_EQ(t->readField(i, 0), Value{i});
  t->insert({std::int64_t{5000}, std::string("po")});
  EXPECT_TRUE(previousLinksRight(db));
  t->sync();
  EXPECT_EQ(pxlibRecords(db, dir / "PREDEK.PX"), "records 2001");
}

// A bulk write (the write lock held across many inserts in random key order,
// which replace blocks all over the chain) leaves every previous-block link
// right once the lock goes, on plain and encrypted tables, and pxlib reads
// the table whole.
TEST(ParadoxTable, ABulkWriteLeavesThePreviousLinksRight) {
  for (const std::string password : {"", "heslo"}) {
    TempDir dir;
    const fs::path db = dir / "HROMADNE.DB";
    ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 40}}, options(1, 1250, password, 1));
    std::vector<std::int64_t> keys(3000);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite, {password});
    {
      ParadoxTable::WriteLock lock(*t);
      for (std::int64_t k : keys) t->insert({k, std::string("r")});
      for (std::int64_t i = 0; i < 1000; ++i) t->remove(i);
    }
    auto r = ParadoxTable::open(db, OpenMode::ReadOnly, {password});
    ASSERT_EQ(r->recordCount(), 2000);
    // The removes took the even keys below 2000.
    for (std::int64_t i = 0; i < 2000; ++i) ASSERT_EQ(r->readField(i, 0), Value{i < 1000 ? 2 * i + 1 : i + 1000});
    if (password.empty()) {
      EXPECT_TRUE(previousLinksRight(db));
      t->sync();
      EXPECT_EQ(pxlibRecords(db, dir / "HROMADNE.PX"), "records 2000");
    }
  }
}

// Invariants 1, 3 and 8 (paradox_format.h): a writer
// killed right after the block write that commits a change, before the
// header that follows it, leaves the flag set and a header count not behind
// the blocks; the next writer rebuilds the indexes and puts the count right,
// and pxlib then reads the table, its .PX and its secondary index whole.
std::uint32_t headerCount(const fs::path& db) {
  const std::string h = readFile(db);
  return static_cast<std::uint8_t>(h[6]) | static_cast<std::uint8_t>(h[7]) << 8 | static_cast<std::uint8_t>(h[8]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(h[9])) << 24;
}

TEST(ParadoxCrash, AWriterKilledAfterItsCommitLeavesTheFlagAndCountForTheNextWriter) {
  ASSERT_FALSE(pxlibPeer().empty());
  struct Case {
    const char* what;
    std::function<void(ParadoxTable&)> write;
    std::int64_t records;  // after the write
  };
  auto row = [](std::int64_t id, const char* name) { return std::vector<Value>{Value{id}, Value{std::string(name)}}; };
  const std::vector<Case> cases = {
      {"append", [&](ParadoxTable& t) { t.insert(row(1000, "nový")); }, 41},
      {"insert in a full block", [&](ParadoxTable& t) { t.insert(row(15, "mezi")); }, 41},
      {"remove", [](ParadoxTable& t) { t.remove(3); }, 39},
      {"key change", [&](ParadoxTable& t) { t.update(0, row(999, "přesunutý")); }, 40},
      {"name change", [&](ParadoxTable& t) { t.update(5, row(60, "jiný")); }, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, clean;
    for (const TempDir* d : {&dir, &clean}) {
      const fs::path db = *d / "NAVRH.DB";
      CreateOptions o = options(1);
      o.blockSizeKb = 1;  // 40 records of 16 bytes fill several blocks
      ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 12}}, o);
      {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
        for (std::int64_t id = 10; id <= 400; id += 10) t->insert(row(id, "záznam"));
      }
      ParadoxTable::createIndex(db, "NAZEV", {1});
    }
    // The header writes of the change, counted on the clean copy: the kill
    // comes at the last one, after the commit.
    int headers = 0;
    {
      auto t = ParadoxTable::open(clean / "NAVRH.DB", OpenMode::ReadWrite);
      testing::setRewriteStepHook([&](std::string_view step) { headers += step == "header"; });
      c.write(*t);
      testing::setRewriteStepHook({});
    }
    ASSERT_GE(headers, 1);
    const fs::path db = dir / "NAVRH.DB";
    pid_t pid = ::fork();
    if (pid == 0) {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      int seen = 0;
      testing::setRewriteStepHook([&](std::string_view step) {
        if (step == "header" && ++seen == headers) ::_exit(0);
      });
      c.write(*t);
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
      auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
      EXPECT_EQ(reader->recordCount(), c.records);  // invariant 3: the blocks count
      EXPECT_EQ(readFile(db)[0x4F], 1) << "the flag did not reach the file before the commit";
      EXPECT_GE(headerCount(db), static_cast<std::uint32_t>(c.records)) << "header count behind the blocks";
    }
    ParadoxTable::open(db, OpenMode::ReadWrite).reset();  // the next writer opens and closes
    EXPECT_EQ(readFile(db)[0x4F], 0);
    EXPECT_EQ(headerCount(db), static_cast<std::uint32_t>(c.records));
    const std::string want = "records " + std::to_string(c.records);
    EXPECT_EQ(pxlibRecords(db, dir / "NAVRH.PX"), want);
    EXPECT_EQ(pxlibRecords(dir / "NAVRH.X02"), want);
    EXPECT_TRUE(chainRecords(dir / "NAVRH.X02") == chainRecords(clean / "NAVRH.X02"))
        << "the secondary index's records differ from a clean run's";
  }
}

// Invariant 6: a key change killed half-way leaves the record under its old
// key or its new one (at most one record under both), never under neither.
TEST(ParadoxCrash, AKilledKeyChangeLeavesTheRecordUnderOneOfItsKeys) {
  TempDir dir;
  const fs::path db = dir / "KLIC.DB";
  constexpr std::int64_t kRecords = 2000;
  for (int round = 0; round < 6; ++round) {  // kills at several moments
    ParadoxTable::create(db, {{"K", FieldType::Long, 0}, {"T", FieldType::Alpha, 20}}, options(1));
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      ParadoxTable::WriteLock lock(*t);
      for (std::int64_t k = 0; k < kRecords; ++k) t->insert({k, std::string("r") + std::to_string(k)});
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      // The first record moves to the end of the key order: from the first block to the last.
      for (std::int64_t next = kRecords;; ++next) {
        t->update(0, {next, t->readField(0, 1)});
        const char done = 1;
        if (::write(fds[1], &done, 1) != 1) ::_exit(1);
      }
    }
    ::close(fds[1]);
    char c;
    for (int moved = 0; moved < 500 + 500 * round && ::read(fds[0], &c, 1) == 1; ++moved) {
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    std::map<std::string, int> seen;
    std::int64_t previous = -1;
    for (std::int64_t i = 0; i < t->recordCount(); ++i) {
      auto row = t->readRecord(i);
      ASSERT_TRUE(std::holds_alternative<std::int64_t>(row[0]) && std::holds_alternative<std::string>(row[1])) << "damaged record " << i;
      EXPECT_GT(std::get<std::int64_t>(row[0]), previous) << "key order broken at record " << i;
      previous = std::get<std::int64_t>(row[0]);
      ++seen[std::get<std::string>(row[1])];
    }
    int twice = 0;
    for (std::int64_t k = 0; k < kRecords; ++k) {
      const int n = seen[std::string("r") + std::to_string(k)];
      EXPECT_GE(n, 1) << "record r" << k << " lost";
      EXPECT_LE(n, 2);
      twice += n == 2;
    }
    EXPECT_LE(twice, 1);
    EXPECT_EQ(t->recordCount(), kRecords + twice);
    t->insert({std::int64_t{-1}, std::string("po havárii")});  // the table takes writes again
  }
}

TEST(ParadoxConcurrency, TwoProcessesWritingOneTableLoseNothing) {
  TempDir dir;
  const fs::path db = dir / "SPOLU.DB";
  ParadoxTable::create(db, {{"P", FieldType::Short, 0}, {"I", FieldType::Long, 0}});
  std::vector<pid_t> kids;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      for (int i = 0; i < 400; ++i) t->insert({std::int64_t{p}, std::int64_t{i}});
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    ::waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 800);
  std::array<int, 2> next{0, 0};
  for (std::int64_t i = 0; i < 800; ++i) {
    auto p = std::get<std::int64_t>(t->readField(i, 0));
    EXPECT_EQ(t->readField(i, 1), Value{std::int64_t{next[static_cast<std::size_t>(p)]++}});
  }
}

TEST(ParadoxConcurrency, AnOpenTableFollowsARestructureByAnotherProgram) {
  TempDir dir;
  const fs::path db = dir / "OST_POZ.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"OST_VYUZ", FieldType::Alpha, 50}});
  auto held = ParadoxTable::open(db, OpenMode::ReadWrite);
  held->insert({std::int64_t{1}, std::string("cesta")});
  pid_t pid = ::fork();
  if (pid == 0) {
    ParadoxTable::restructure(db, {{"ID", FieldType::Long, 0}, {"OST_VYUZ", FieldType::Alpha, 70}}, {0, 1});
    ::_exit(0);
  }
  ::waitpid(pid, nullptr, 0);
  held->refresh();
  EXPECT_EQ(held->fields()[1].size, 70);
  held->insert({std::int64_t{2}, std::string(60, 'v')});  // fits only the widened field
  held.reset();
  auto rows = allRows(db);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], Value{std::string("cesta")});
  EXPECT_EQ(rows[1][1], Value{std::string(60, 'v')});
}

TEST(ParadoxConcurrency, ATableHeldOpenSurvivesItsRecreation) {
  // The error table is created anew at every check run while a grid may hold it.
  TempDir dir;
  const fs::path db = dir / "TB_CHYBY.DB";
  ParadoxTable::create(db, {{"CISLO", FieldType::Short, 0}, {"TEXT", FieldType::Alpha, 40}});
  auto held = ParadoxTable::open(db, OpenMode::ReadWrite);
  for (int i = 0; i < 500; ++i) held->insert({std::int64_t{i}, std::string("nález")});
  ParadoxTable::create(db, {{"CISLO", FieldType::Short, 0}, {"TEXT", FieldType::Alpha, 40}});
  held->insert({std::int64_t{1}, std::string("po znovuvytvoření")});
  held.reset();
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->recordCount(), 1);
  EXPECT_EQ(t->readField(0, 1), Value{std::string("po znovuvytvoření")});
}

TEST(ParadoxConcurrency, AReaderSeesAnotherWritersPostsAfterRefresh) {
  TempDir dir;
  const fs::path db = dir / "ETAZ.DB";
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, options(1));
  auto reader = ParadoxTable::open(db, OpenMode::ReadOnly);
  auto writer = ParadoxTable::open(db, OpenMode::ReadWrite);
  writer->insert({std::int64_t{2}, std::int64_t{1}});
  writer->insert({std::int64_t{1}, std::int64_t{1}});
  EXPECT_EQ(reader->recordCount(), 0);
  reader->refresh();
  ASSERT_EQ(reader->recordCount(), 2);
  EXPECT_EQ(reader->readField(0, 0), Value{std::int64_t{1}});
  // A second writer's insert lands after the first one's, not over it.
  auto second = ParadoxTable::open(db, OpenMode::ReadWrite);
  writer->insert({std::int64_t{3}, std::int64_t{1}});
  second->insert({std::int64_t{4}, std::int64_t{1}});
  EXPECT_THROW(second->insert({std::int64_t{3}, std::int64_t{9}}), EngineError);  // it sees the first one's record
  reader->refresh();
  EXPECT_EQ(reader->recordCount(), 4);
}

TEST(ParadoxCrypt, ChecksumAndBlockCipherRoundTrip) {
  EXPECT_EQ(passwordChecksum(""), 0u);
  EXPECT_NE(passwordChecksum("a"), passwordChecksum("b"));
  std::vector<std::uint8_t> plain(1024), data;
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 5);
  data = plain;
  encryptDataBlock(data.data(), data.size(), passwordChecksum("x"), 3);
  EXPECT_NE(data, plain);
  decryptDataBlock(data.data(), data.size(), passwordChecksum("x"), 3);
  EXPECT_EQ(data, plain);
}

}  // namespace
}  // namespace lhp::engine::paradox
