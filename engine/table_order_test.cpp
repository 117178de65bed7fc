// Cursors ordered by index fields other than the primary key: the order, ranges, key searches and
// master-detail links over tables written in and out of that order, with and without stored
// secondary indexes, after writes of another cursor and of another program.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "engine/test_support.h"
#include "engine/value_util.h"
#ifdef LHP_ENGINE_PARADOX
#include "engine/paradox/paradox_table.h"
#endif

namespace lhp::engine {
namespace {

using testing::TempDir;

enum class Backend { Memory, Paradox, ParadoxIndexed, ParadoxSmallCache };

const std::vector<FieldDef> kFields{{"ID", FieldType::Long, 0},   {"Vazba", FieldType::Long, 0},
                                    {"Kind", FieldType::Short, 0}, {"Name", FieldType::Alpha, 20},
                                    {"Amount", FieldType::Number, 0}, {"When", FieldType::Date, 0}};

// More rows than eight 4 KiB blocks hold, so that a table with the smallest
// cache reads its blocks as reads reach them.
constexpr int kRows = 1200;

// Texts that agree in their first eight bytes or differ only in case or a
// Czech letter; numbers around zero; dates and blanks.
const std::vector<Value> kNames{Value{std::string("Smrk ztepilý A")}, Value{std::string("Smrk ztepilý")},
                                Value{std::string("Smrk ztepilýB")},  Value{std::string("Šeřík")},
                                Value{},                              Value{std::string("Borovice")},
                                Value{std::string("smrk")},           Value{std::string("Smrk ztepil")}};
const std::vector<Value> kAmounts{Value{-2.5}, Value{-0.0}, Value{0.0}, Value{1e-9}, Value{3.0}, Value{}, Value{1e12}, Value{-1e12}};
const std::vector<Value> kDates{Value{Date{2001, 5, 3}}, Value{}, Value{Date{1999, 12, 31}}, Value{Date{2001, 5, 2}},
                                Value{Date{2001, 4, 30}}};

std::vector<Value> makeRow(std::int64_t id, bool inLinkOrder) {
  const std::int64_t vazba = inLinkOrder ? id / 7 : (id * 37) % 50;
  const std::size_t k = static_cast<std::size_t>(id * 13 % 101);
  return {Value{id},
          Value{vazba},
          Value{static_cast<std::int64_t>(k % 5)},
          kNames[k % kNames.size()],
          kAmounts[(k / 3) % kAmounts.size()],
          kDates[(k / 2) % kDates.size()]};
}

// What the table holds, by primary key (the table's own order).
using Model = std::map<std::int64_t, std::vector<Value>>;

std::vector<int> fieldsOf(const std::string& spec) {
  std::vector<int> out;
  for (const std::string& n : splitFieldList(spec))
    for (std::size_t i = 0; i < kFields.size(); ++i)
      if (equalsIgnoreCase(kFields[i].name, n)) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<Value> keyOf(const std::vector<Value>& row, const std::vector<int>& fields) {
  std::vector<Value> k;
  for (int f : fields) k.push_back(row[static_cast<std::size_t>(f)]);
  return k;
}

// The identifiers in the order the cursor must give: by the index fields,
// ties in primary key order; only those whose key prefix lies in [lo, hi].
std::vector<std::int64_t> expected(const Model& m, const std::string& spec, const std::vector<Value>& lo = {},
                                   const std::vector<Value>& hi = {}) {
  const std::vector<int> fields = fieldsOf(spec);
  std::vector<std::pair<std::vector<Value>, std::int64_t>> rows;  // (key, ID), each key made once
  for (const auto& [id, row] : m) {
    std::vector<Value> k = keyOf(row, fields);
    if (!lo.empty() && compareKeys(k, lo, lo.size()) < 0) continue;
    if (!hi.empty() && compareKeys(k, hi, hi.size()) > 0) continue;
    rows.emplace_back(std::move(k), id);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return compareKeys(a.first, b.first, fields.size()) < 0; });
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.second);
  return ids;
}

std::vector<std::int64_t> walk(Table& t) {
  std::vector<std::int64_t> ids;
  for (t.first(); !t.eof(); t.next()) ids.push_back(t.asInteger("ID"));
  return ids;
}

std::vector<std::int64_t> walkBack(Table& t) {
  std::vector<std::int64_t> ids;
  for (t.last(); !t.bof(); t.prior()) ids.push_back(t.asInteger("ID"));
  std::reverse(ids.begin(), ids.end());
  return ids;
}

const char* const kSpecs[] = {"Vazba", "Vazba;Kind;ID", "Name", "Amount;ID", "When", "Kind;Name", "Name;Amount;When"};

class TableOrder : public ::testing::TestWithParam<Backend> {
 protected:
  bool paradox() const { return GetParam() != Backend::Memory; }

  void SetUp() override {
#ifdef LHP_ENGINE_PARADOX
    savedCache_ = paradox::ParadoxTable::defaultCacheBytes();
    if (GetParam() == Backend::ParadoxSmallCache) paradox::ParadoxTable::setDefaultCacheBytes(0);
#endif
    if (paradox()) {
      db_ = &session_.addDatabase("DB");
      db_->setParams({"PATH=" + dir_.path().string()});
      db_->open();
    }
  }
  void TearDown() override {
#ifdef LHP_ENGINE_PARADOX
    paradox::ParadoxTable::setDefaultCacheBytes(savedCache_);
#endif
  }

  // The table of `rows` records; with oneLongRun, Kind is 0 but in every
  // tenth record (1), so that nine in ten records share their first field.
  void make(bool inLinkOrder, int rows = kRows, bool oneLongRun = false) {
    model_.clear();
    for (std::int64_t id = 1; id <= rows; ++id) {
      model_[id] = makeRow(id, inLinkOrder);
      if (oneLongRun) model_[id][2] = Value{std::int64_t{id % 10 == 0 ? 1 : 0}};
    }
    if (!paradox()) {
      auto t = std::make_unique<MemoryTable>("T.DB", kFields, 1);
      for (const auto& [id, row] : model_) t->insert(row);
      memory_ = std::make_shared<SharedTable>(std::move(t));
      return;
    }
    db_->createTable("T.DB", kFields, 1);
    {
      auto t = openTableFile(dir_ / "T.DB", false, {});
      for (const auto& [id, row] : model_) t->insert(row);
      t->sync();
    }
#ifdef LHP_ENGINE_PARADOX
    if (GetParam() == Backend::ParadoxIndexed) {
      paradox::ParadoxTable::createIndex(dir_ / "T.DB", "Vazba", {1});
      paradox::ParadoxTable::createIndex(dir_ / "T.DB", "Vazba;Kind;ID", {1, 2, 0});
    }
#endif
  }

  void open(Table& t, const std::string& spec) {
    t.setIndexFieldNames(spec);
    if (!paradox()) {
      t.open(memory_);
      return;
    }
    t.setSession(&session_);
    t.setDatabaseName("DB");
    t.setTableName("T.DB");
    t.open();
  }

  TempDir dir_;
  Session session_;
  Database* db_ = nullptr;
  std::shared_ptr<SharedTable> memory_;
  Model model_;
  std::size_t savedCache_ = 0;
};

TEST_P(TableOrder, EveryOrderIsTheStableOrderOfItsKeys) {
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder);
    for (const char* spec : kSpecs) {
      SCOPED_TRACE(std::string(spec) + (inLinkOrder ? " (table in link order)" : " (table out of order)"));
      Table t;
      open(t, spec);
      const std::vector<std::int64_t> want = expected(model_, spec);
      EXPECT_EQ(walk(t), want);
      EXPECT_EQ(walkBack(t), want);
      EXPECT_EQ(t.recordCount(), static_cast<std::int64_t>(want.size()));
      // The position of a record found by key counts in the order.
      t.last();
      EXPECT_EQ(t.recNo(), static_cast<std::int64_t>(want.size()));
    }
  }
}

// Thousands of records sharing their first index field (a field of few
// values leading the order): a run of 18,000 records, longer than the keys
// an order sort holds in memory (16,384), is sorted reading its keys as it
// compares them; the run of 2,000 beside it with its keys held.
TEST_P(TableOrder, LongRunsOfOneFirstValue) {
  make(false, 20000, true);
  for (const char* spec : {"Kind;Name;Amount"}) {
    SCOPED_TRACE(spec);
    Table t;
    open(t, spec);
    EXPECT_EQ(walk(t), expected(model_, spec));
  }
}

// Searches in the table's own order with integer keys (compared where the
// driver holds them) find what comparing the values finds: blanks before
// every number, negative numbers, a prefix of the key, a number field.
TEST_P(TableOrder, IntegerKeysFindWhatComparingTheValuesFinds) {
  const std::vector<FieldDef> fields{{"K", FieldType::Long, 0}, {"S", FieldType::Short, 0}, {"A", FieldType::Number, 0}};
  const std::vector<std::vector<Value>> all{
      {Value{std::int64_t{1}}, Value{}, Value{0.0}},           {Value{std::int64_t{1}}, Value{std::int64_t{-3}}, Value{-2.5}},
      {Value{std::int64_t{1}}, Value{std::int64_t{0}}, Value{3.0}}, {Value{std::int64_t{1}}, Value{std::int64_t{7}}, Value{1e12}},
      {Value{std::int64_t{2}}, Value{}, Value{-7.0}},          {Value{std::int64_t{3}}, Value{std::int64_t{5}}, Value{}},
      {Value{std::int64_t{-4}}, Value{std::int64_t{2}}, Value{4.0}}};
  for (const int keys : {2, 3}) {  // (K, S); (K, S, A)
    SCOPED_TRACE(keys);
    const std::string name = "K" + std::to_string(keys) + ".DB";
    // Blank key fields: Paradox keeps them, the in-memory table refuses them.
    std::vector<std::vector<Value>> rows;
    for (const auto& r : all)
      if (paradox() || std::none_of(r.begin(), r.begin() + keys, [](const Value& v) { return isNull(v); })) rows.push_back(r);
    std::shared_ptr<SharedTable> memory;
    if (!paradox()) {
      auto m = std::make_unique<MemoryTable>(name, fields, keys);
      for (const auto& r : rows) m->insert(r);
      memory = std::make_shared<SharedTable>(std::move(m));
    } else {
      db_->createTable(name, fields, keys);
      auto t = openTableFile(dir_ / name, false, {});
      for (const auto& r : rows) t->insert(r);
      t->sync();
    }
    Table t;
    if (memory) {
      t.open(memory);
    } else {
      t.setSession(&session_);
      t.setDatabaseName("DB");
      t.setTableName(name);
      t.open();
    }
    std::vector<std::vector<Value>> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return compareKeys(a, b, 3) < 0; });
    for (std::int64_t k = -5; k <= 4; ++k) {
      for (int s = -4; s <= 8; s += 2) {
        for (const std::vector<Value>& probe : {std::vector<Value>{Value{k}}, std::vector<Value>{Value{k}, Value{std::int64_t{s}}}}) {
          SCOPED_TRACE(std::to_string(k) + (probe.size() == 1 ? std::string() : ", " + std::to_string(s)));
          const auto first = std::find_if(sorted.begin(), sorted.end(), [&](const auto& r) { return compareKeys(r, probe, probe.size()) >= 0; });
          const bool found = first != sorted.end() && compareKeys(*first, probe, probe.size()) == 0;
          EXPECT_EQ(t.findKey(probe), found);
          if (found) {
            EXPECT_EQ(t.record(), *first);
          }
          t.findNearest(probe);
          EXPECT_EQ(t.record(), first != sorted.end() ? *first : sorted.back());
        }
      }
    }
  }
}

// A key search finds the same record wherever the cursor stood before it:
// keys one after another up and down the order (a search next to the one
// before), keys far apart, keys before the first and past the last, in the
// table's own order and in orders by other fields, within a range too.
TEST_P(TableOrder, KeySearchesFindTheSameFromAnywhere) {
  make(false);
  for (const char* spec : {"", "Vazba", "Vazba;Kind;ID", "Name"}) {
    SCOPED_TRACE(*spec ? spec : "own order");
    Table t;
    open(t, spec);
    const std::vector<int> fields = fieldsOf(*spec ? spec : "ID");
    const std::vector<std::int64_t> order = expected(model_, *spec ? spec : "ID");
    std::vector<std::vector<Value>> keys;  // the first field of each record's key, in order
    for (std::int64_t id : order) keys.push_back({model_[id][static_cast<std::size_t>(fields[0])]});
    // Probes: every 37th key up, every 53rd down, far jumps both ways, the ends and beyond.
    std::vector<std::vector<Value>> probes;
    for (std::size_t i = 0; i < keys.size(); i += 37) probes.push_back(keys[i]);
    for (std::size_t i = keys.size(); i-- > 0;)
      if (i % 53 == 0) probes.push_back(keys[i]);
    for (std::size_t i = 0; i < 40; ++i) probes.push_back(keys[(i * 7919) % keys.size()]);
    if (std::holds_alternative<std::int64_t>(keys.front()[0])) {
      probes.push_back({Value{std::int64_t{-1000}}});
      probes.push_back({Value{std::int64_t{1000000}}});
      for (std::int64_t k = 0; k < 60; k += 3) probes.push_back({Value{k}});
    }
    for (const bool ranged : {false, true}) {
      if (ranged) t.setRange({keys[keys.size() / 4]}, {keys[keys.size() / 2]});
      for (const auto& probe : probes) {
        const auto first = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return compareKeys(k, probe, 1) >= 0; });
        const bool found = first != keys.end() && compareKeys(*first, probe, 1) == 0;
        std::size_t at = static_cast<std::size_t>(first - keys.begin());
        const std::size_t lo = ranged ? static_cast<std::size_t>(std::find_if(keys.begin(), keys.end(), [&](const auto& k) {
                                                            return compareKeys(k, keys[keys.size() / 4], 1) >= 0;
                                                          }) - keys.begin())
                                      : 0;
        const std::size_t hi = ranged ? static_cast<std::size_t>(std::find_if(keys.begin(), keys.end(), [&](const auto& k) {
                                                            return compareKeys(k, keys[keys.size() / 2], 1) > 0;
                                                          }) - keys.begin())
                                      : keys.size();
        at = std::clamp(at, lo, hi - 1);
        const std::int64_t before = t.recNo();
        const std::size_t index = static_cast<std::size_t>(first - keys.begin());
        const bool inRange = found && index >= lo && index < hi;
        EXPECT_EQ(t.findKey(probe), inRange) << valueToText(probe[0], FieldType::Alpha);
        if (!inRange) {
          EXPECT_EQ(t.recNo(), before);
        }
        t.findNearest(probe);
        EXPECT_EQ(t.asInteger("ID"), order[at]) << valueToText(probe[0], FieldType::Alpha);
      }
    }
  }
}

TEST_P(TableOrder, RangesAndKeySearches) {
  struct Case {
    std::vector<Value> lo, hi;
  };
  const std::vector<Case> cases{
      {{Value{std::int64_t{3}}}, {Value{std::int64_t{3}}}},
      {{Value{std::int64_t{10}}}, {Value{std::int64_t{20}}}},
      {{Value{std::int64_t{10}}, Value{std::int64_t{2}}}, {Value{std::int64_t{10}}, Value{std::int64_t{3}}}},
      {{Value{std::int64_t{-5}}}, {Value{std::int64_t{0}}}},
      {{Value{std::int64_t{49}}}, {Value{std::int64_t{1000}}}},
      {{Value{std::int64_t{30}}}, {Value{std::int64_t{29}}}},  // empty
      {{Value{std::int64_t{5000}}}, {Value{std::int64_t{6000}}}},  // beyond the last
  };
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder);
    Table t;
    open(t, "Vazba;Kind;ID");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(std::get<std::int64_t>(c.lo[0])) + ".." + std::to_string(std::get<std::int64_t>(c.hi[0])) +
                   (inLinkOrder ? " in link order" : " out of order"));
      t.setRange(c.lo, c.hi);
      EXPECT_EQ(walk(t), expected(model_, "Vazba;Kind;ID", c.lo, c.hi));
      t.cancelRange();
    }
    EXPECT_EQ(walk(t), expected(model_, "Vazba;Kind;ID"));

    // findKey stands on the first record of the key; findNearest on the
    // first not below it.
    const std::vector<std::int64_t> with12 = expected(model_, "Vazba;Kind;ID", {Value{std::int64_t{12}}}, {Value{std::int64_t{12}}});
    ASSERT_FALSE(with12.empty());
    ASSERT_TRUE(t.findKey({Value{std::int64_t{12}}}));
    EXPECT_EQ(t.asInteger("ID"), with12.front());
    EXPECT_FALSE(t.findKey({Value{std::int64_t{12}}, Value{std::int64_t{7}}}));
    EXPECT_EQ(t.asInteger("ID"), with12.front());  // stays
    t.findNearest({Value{std::int64_t{12}}, Value{std::int64_t{7}}});
    const std::vector<std::int64_t> above = expected(model_, "Vazba;Kind;ID", {Value{std::int64_t{13}}});
    EXPECT_EQ(t.asInteger("ID"), above.front());
  }
}

TEST_P(TableOrder, DetailFollowsItsMasterInEitherDirection) {
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder);
    auto masterRows = std::make_unique<MemoryTable>("ODD.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
    for (std::int64_t id = -1; id <= 52; ++id) masterRows->insert({Value{id}});
    Table master;
    master.open(std::make_shared<SharedTable>(std::move(masterRows)));
    Table detail;
    detail.setMasterSource(&master);
    detail.setMasterFields("ID");
    open(detail, "Vazba;Kind;ID");
    std::vector<std::vector<std::int64_t>> forward;
    for (master.first(); !master.eof(); master.next()) {
      const Value v = master.value("ID");
      SCOPED_TRACE("master " + std::to_string(std::get<std::int64_t>(v)) + (inLinkOrder ? " in link order" : " out of order"));
      forward.push_back(walk(detail));
      EXPECT_EQ(forward.back(), expected(model_, "Vazba;Kind;ID", {v}, {v}));
    }
    std::vector<std::vector<std::int64_t>> backward;
    for (master.last(); !master.bof(); master.prior()) backward.push_back(walk(detail));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
  }
}

// Another cursor of the session writes: single writes and several between
// two looks of the ordered cursor, which keeps its current record.
TEST_P(TableOrder, FollowsWritesOfAnotherCursor) {
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder, 300);
    std::int64_t next = 1000;
    for (const char* spec : {"Vazba", "Name;Amount;When", "Vazba;Kind;ID"}) {
      SCOPED_TRACE(std::string(spec) + (inLinkOrder ? " in link order" : " out of order"));
      Table reader, writer;
      open(reader, spec);
      open(writer, "");
      ASSERT_TRUE(reader.locate("ID", {Value{std::int64_t{150}}}));
      for (int step = 0; step < 24; ++step) {
        const int batch = step % 3 == 2 ? 3 : 1;
        for (int b = 0; b < batch; ++b) {
          const int what = (step + b) % 4;
          if (what == 0) {  // a new record with a key before, among or after the others
            std::vector<Value> row = makeRow(next, false);
            row[0] = Value{next};
            row[1] = Value{std::int64_t{(next * 7) % 60 - 5}};
            writer.append();
            for (std::size_t f = 0; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
            writer.post();
            model_[next++] = row;
          } else {
            const std::int64_t id = 1 + (step * 41 + b * 17) % 299;
            if (id == 150 || !model_.count(id)) continue;
            ASSERT_TRUE(writer.findKey({Value{id}}));
            if (what == 3) {
              writer.remove();
              model_.erase(id);
            } else {  // the key fields change
              std::vector<Value> row = makeRow(id * 3 + step, what == 1);
              row[0] = Value{id};
              writer.edit();
              for (std::size_t f = 1; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
              writer.post();
              model_[id] = row;
            }
          }
        }
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(reader.asInteger("ID"), 150);  // the current record stays
        const std::vector<std::int64_t> want = expected(model_, spec);
        EXPECT_EQ(reader.recNo(), std::find(want.begin(), want.end(), 150) - want.begin() + 1);
        EXPECT_EQ(walk(reader), want);
        ASSERT_TRUE(reader.locate("ID", {Value{std::int64_t{150}}}));
      }
    }
  }
}

// One record at a time written through another cursor, between two looks of
// cursors whose rows are bounded (by a range, by a master's key, by both):
// before the bounds, at either end, among their rows and after them; empty
// bounds too. Each cursor shows its rows as the table now holds them and
// stays on its record.
TEST_P(TableOrder, BoundsFollowSingleInsertsOfAnotherCursor) {
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder, 300);
    auto masterRows = std::make_unique<MemoryTable>("ODD.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
    masterRows->insert({Value{std::int64_t{6}}});
    Table master;
    master.open(std::make_shared<SharedTable>(std::move(masterRows)));
    master.first();
    const Value six{std::int64_t{6}};
    struct Bounded {
      const char* what;
      const char* spec;
      bool detail;
      std::vector<Value> lo, hi;  // a range, when not empty
      std::vector<Value> wantLo, wantHi;
    };
    const auto I = [](std::int64_t v) { return Value{v}; };
    const auto ids = [](std::int64_t from, std::int64_t to) {
      std::vector<std::int64_t> out;
      for (std::int64_t id = from; id < to; ++id) out.push_back(id);
      return out;
    };
    const auto remove = [&](Table& writer, std::int64_t id) {
      ASSERT_TRUE(writer.findKey({Value{id}}));
      writer.remove();
      model_.erase(id);
    };
    const std::vector<Bounded> cases{
        {"range", "Vazba;Kind;ID", false, {I(4)}, {I(9)}, {I(4)}, {I(9)}},
        {"range on one field", "Vazba", false, {I(4)}, {I(9)}, {I(4)}, {I(9)}},
        {"range on two fields", "Vazba;Kind;ID", false, {I(6), I(1)}, {I(6), I(3)}, {I(6), I(1)}, {I(6), I(3)}},
        {"range ends crossed", "Vazba;Kind;ID", false, {I(9)}, {I(4)}, {I(9)}, {I(4)}},
        {"detail", "Vazba;Kind;ID", true, {}, {}, {six}, {six}},
        {"detail with a range", "Vazba;Kind;ID", true, {six, I(1)}, {six, I(3)}, {six, I(1)}, {six, I(3)}},
        {"detail out of its range", "Vazba;Kind;ID", true, {I(7)}, {I(8)}, {I(1)}, {I(0)}},
    };
    for (const Bounded& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (inLinkOrder ? " in link order" : " out of order"));
      Table reader, writer;
      if (c.detail) {
        reader.setMasterSource(&master);
        reader.setMasterFields("ID");
      }
      open(reader, c.spec);
      open(writer, "");
      if (!c.lo.empty()) reader.setRange(c.lo, c.hi);
      const std::vector<std::int64_t> before = walk(reader);
      ASSERT_EQ(before, expected(model_, c.spec, c.wantLo, c.wantHi));
      const std::int64_t stay = before.empty() ? -1 : before[before.size() / 2];
      std::int64_t high = 5000, low = 0;
      for (std::int64_t vazba : {3, 4, 6, 9, 10, -100, 1000, 6, 4, 9}) {
        for (std::int64_t kind : {0, 1, 2, 3, 4}) {
          const std::int64_t id = kind % 2 ? low-- : high++;  // at the table's end or its start
          if (stay >= 0) {
            ASSERT_TRUE(reader.locate("ID", {Value{stay}}));
          }
          std::vector<Value> row = makeRow(id + 7000, false);
          row[0] = Value{id};
          row[1] = Value{vazba};
          row[2] = Value{kind};
          writer.append();
          for (std::size_t f = 0; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
          writer.post();
          model_[id] = row;
          SCOPED_TRACE("Vazba " + std::to_string(vazba) + " Kind " + std::to_string(kind));
          const std::vector<std::int64_t> want = expected(model_, c.spec, c.wantLo, c.wantHi);
          if (stay >= 0) {
            EXPECT_EQ(reader.asInteger("ID"), stay);
            EXPECT_EQ(reader.recNo(), std::find(want.begin(), want.end(), stay) - want.begin() + 1);
          }
          EXPECT_EQ(walk(reader), want);
          EXPECT_EQ(walkBack(reader), want);
        }
      }
      for (std::int64_t id : ids(low + 1, 1)) remove(writer, id);
      for (std::int64_t id : ids(5000, high)) remove(writer, id);
    }
  }
}

// Batches of new records written through another cursor before the reader
// looks again (the rows of a detail posted one after the other): they land at
// the start, among and after the others in the table, in link order or not.
TEST_P(TableOrder, FollowsSeveralInsertsOfAnotherCursor) {
  for (bool inLinkOrder : {true, false}) {
    for (const char* spec : {"Vazba", "Name;Amount;When", "Vazba;Kind;ID"}) {
      SCOPED_TRACE(std::string(spec) + (inLinkOrder ? " in link order" : " out of order"));
      make(inLinkOrder, 300);
      Table reader, writer;
      open(reader, spec);
      open(writer, "");
      ASSERT_TRUE(reader.locate("ID", {Value{std::int64_t{150}}}));
      for (std::int64_t id = 100; id < 112; ++id) {  // a gap among the table's positions
        ASSERT_TRUE(writer.findKey({Value{id}}));
        writer.remove();
        model_.erase(id);
      }
      EXPECT_EQ(walk(reader), expected(model_, spec));
      ASSERT_TRUE(reader.locate("ID", {Value{std::int64_t{150}}}));
      std::int64_t low = 0, middle = 100, high = 1000;
      for (int step = 0; step < 8; ++step) {
        const int batch = 2 + step % 4;
        for (int b = 0; b < batch; ++b) {
          const int where = (step + b) % 3;
          const std::int64_t id = where == 0 ? low-- : where == 1 ? middle++ : high++;
          std::vector<Value> row = makeRow(id + 3000, inLinkOrder && where == 2);
          row[0] = Value{id};
          if (inLinkOrder && where == 2) row[1] = Value{std::int64_t{1000} + id};  // the link order goes on
          writer.append();
          for (std::size_t f = 0; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
          writer.post();
          model_[id] = row;
        }
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(reader.asInteger("ID"), 150);  // the current record stays
        const std::vector<std::int64_t> want = expected(model_, spec);
        EXPECT_EQ(reader.recNo(), std::find(want.begin(), want.end(), 150) - want.begin() + 1);
        EXPECT_EQ(walk(reader), want);
        EXPECT_EQ(walkBack(reader), want);
        ASSERT_TRUE(reader.locate("ID", {Value{std::int64_t{150}}}));
      }
    }
  }
}

// Cursors ordered by the same fields hold one order between them: one that
// looks after every write, one on a range of it, one that looks only now and
// then (the others followed some of the writes since it last looked) and one
// opened amid the writes. Each shows the table as it now holds it, in its
// order, and stays on its record; a cursor ordered otherwise is not disturbed.
TEST_P(TableOrder, CursorsOrderedAlikeShareOneOrderAndEachFollowsWrites) {
  for (bool inLinkOrder : {true, false}) {
    for (const char* spec : {"Vazba;Kind;ID", "Name;Amount;When"}) {
      SCOPED_TRACE(std::string(spec) + (inLinkOrder ? " in link order" : " out of order"));
      make(inLinkOrder, 300);
      const std::vector<Value> lo{Value{std::int64_t{5}}}, hi{Value{std::int64_t{30}}};
      const bool ranged = std::string(spec) == "Vazba;Kind;ID";
      Table each, onRange, seldom, other, writer, plain;
      open(each, spec);
      open(onRange, spec);
      if (ranged) onRange.setRange(lo, hi);
      open(seldom, spec);
      open(other, "Amount;ID");
      open(writer, spec);
      open(plain, "");
      ASSERT_TRUE(each.locate("ID", {Value{std::int64_t{150}}}));
      ASSERT_TRUE(seldom.locate("ID", {Value{std::int64_t{150}}}));
      auto appendThrough = [&](Table& t, std::int64_t id) {
        std::vector<Value> row = makeRow(id, false);
        row[0] = Value{id};
        row[1] = Value{std::int64_t{(id * 7) % 40 - 3}};
        t.append();
        for (std::size_t f = 0; f < row.size(); ++f) t.setValue(static_cast<int>(f), row[f]);
        t.post();
        model_[id] = row;
      };
      std::unique_ptr<Table> late;
      std::int64_t next = 1000;
      for (int step = 0; step < 18; ++step) {
        const int what = step % 4;
        if (what == 0 || what == 2) {  // added, through a cursor ordered alike
          appendThrough(writer, next++);
        } else {
          const std::int64_t id = 1 + (step * 41) % 299;
          if (id == 150 || !model_.count(id)) continue;
          ASSERT_TRUE(writer.locate("ID", {Value{id}}));
          if (what == 3) {
            writer.remove();
            model_.erase(id);
          } else {  // the key fields change
            std::vector<Value> row = makeRow(id * 3 + step, true);
            row[0] = Value{id};
            writer.edit();
            for (std::size_t f = 1; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
            writer.post();
            model_[id] = row;
          }
        }
        if (step == 7) {
          late = std::make_unique<Table>();
          open(*late, spec);
        }
        SCOPED_TRACE("step " + std::to_string(step));
        const std::vector<std::int64_t> want = expected(model_, spec);
        EXPECT_EQ(each.asInteger("ID"), 150);
        EXPECT_EQ(each.recNo(), std::find(want.begin(), want.end(), 150) - want.begin() + 1);
        EXPECT_EQ(walk(each), want);
        ASSERT_TRUE(each.locate("ID", {Value{std::int64_t{150}}}));
        EXPECT_EQ(walk(onRange), ranged ? expected(model_, spec, lo, hi) : want);
        if (late) {
          EXPECT_EQ(walk(*late), want);
        }
        if (step % 3 == 0) {
          EXPECT_EQ(walk(other), expected(model_, "Amount;ID"));
        }
        if (step % 5 == 4) {
          // One more through a cursor with no order: the others followed
          // the changes up to the one before, `seldom` follows from there on.
          appendThrough(plain, next++);
          EXPECT_EQ(seldom.asInteger("ID"), 150);
          EXPECT_EQ(walkBack(seldom), expected(model_, spec));
          ASSERT_TRUE(seldom.locate("ID", {Value{std::int64_t{150}}}));
        }
      }
      EXPECT_EQ(walk(seldom), expected(model_, spec));
      EXPECT_EQ(walk(writer), expected(model_, spec));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, TableOrder, ::testing::Values(Backend::Memory));
#ifdef LHP_ENGINE_PARADOX
INSTANTIATE_TEST_SUITE_P(Paradox, TableOrder,
                         ::testing::Values(Backend::Paradox, Backend::ParadoxIndexed, Backend::ParadoxSmallCache),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return p.param == Backend::Paradox          ? std::string("NoStoredIndex")
                                  : p.param == Backend::ParadoxIndexed ? std::string("StoredIndexes")
                                                                       : std::string("SmallCache");
                         });

// Another program (another session, its own driver of the file) writes the
// table; the cursor's order after refresh() is that of the table as written.
class TableOrderOtherWriter : public TableOrder {};

TEST_P(TableOrderOtherWriter, OrderAfterAnotherProgramWrote) {
  for (bool inLinkOrder : {true, false}) {
    make(inLinkOrder);
    Session other;
    Database& odb = other.addDatabase("DB");
    odb.setParams({"PATH=" + dir_.path().string()});
    odb.open();
    Table writer(&other);
    writer.setDatabaseName("DB");
    writer.setTableName("T.DB");
    writer.open();
    std::int64_t round = 0;
    for (const char* spec : {"Vazba", "Vazba;Kind;ID", "Name"}) {
      SCOPED_TRACE(std::string(spec) + (inLinkOrder ? " in link order" : " out of order"));
      Table reader;
      open(reader, spec);
      ASSERT_EQ(walk(reader), expected(model_, spec));
      ++round;
      for (int step = 0; step < 6; ++step) {
        const std::int64_t id = round * 3 + step * 97;
        ASSERT_TRUE(writer.findKey({Value{id}}));
        if (step % 3 == 0) {
          writer.remove();
          model_.erase(id);
        } else {
          writer.edit();
          writer.setValue("Vazba", Value{std::int64_t{step % 2 ? -1 : 70}});
          writer.setValue("Name", Value{std::string(step % 2 ? "Smrk ztepilý AA" : "A")});
          writer.post();
          model_[id][1] = Value{std::int64_t{step % 2 ? -1 : 70}};
          model_[id][3] = Value{std::string(step % 2 ? "Smrk ztepilý AA" : "A")};
        }
        const std::int64_t added = 5000 + round * 10 + step;
        std::vector<Value> row = makeRow(added, false);
        row[0] = Value{added};
        writer.append();
        for (std::size_t f = 0; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
        writer.post();
        model_[added] = row;
        writer.flushBuffers();
        reader.refresh();
        EXPECT_EQ(walk(reader), expected(model_, spec));
        if (std::string(spec).starts_with("Vazba")) {
          reader.setRange({Value{std::int64_t{-1}}}, {Value{std::int64_t{3}}});
          EXPECT_EQ(walk(reader), expected(model_, spec, {Value{std::int64_t{-1}}}, {Value{std::int64_t{3}}})) << "range";
          reader.cancelRange();
        }
      }
    }
  }
}

// A range set again with the same ends shows the rows written into it
// since, by another cursor of ours or by another program.
TEST_P(TableOrderOtherWriter, SameRangeAgainShowsRowsWrittenSince) {
  make(false);
  Session other;
  Database& odb = other.addDatabase("DB");
  odb.setParams({"PATH=" + dir_.path().string()});
  odb.open();
  Table theirs(&other), ours;
  theirs.setDatabaseName("DB");
  theirs.setTableName("T.DB");
  theirs.open();
  open(ours, "");
  Table reader;
  open(reader, "Vazba;Kind;ID");
  const std::vector<Value> lo{Value{std::int64_t{4}}}, hi{Value{std::int64_t{9}}};
  reader.setRange(lo, hi);
  ASSERT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID", lo, hi));
  std::int64_t id = 7000;
  for (Table* writer : {&ours, &theirs, &ours}) {
    for (std::int64_t vazba : {4, 9, 6, 10}) {  // at both ends, among, just past
      std::vector<Value> row = makeRow(id, false);
      row[0] = Value{id};
      row[1] = Value{vazba};
      writer->append();
      for (std::size_t f = 0; f < row.size(); ++f) writer->setValue(static_cast<int>(f), row[f]);
      writer->post();
      model_[id++] = row;
    }
    if (writer == &theirs) {
      theirs.flushBuffers();
      reader.refresh();
    }
    reader.setRange(lo, hi);
    EXPECT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID", lo, hi)) << "after " << id;
    reader.setRange(lo, hi);  // nothing written in between
    EXPECT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID", lo, hi)) << "again after " << id;
  }
}

// A table larger than its cache is read as reads reach its blocks; a read
// after another program's write re-reads the table, and the cursor's order,
// range and positions follow the table as it then is.
class TableOrderReadReload : public TableOrder {};

TEST_P(TableOrderReadReload, OrderFollowsAReReadThatAReadCaused) {
  for (bool inLinkOrder : {true, false}) {
    SCOPED_TRACE(inLinkOrder ? "in link order" : "out of order");
    make(inLinkOrder);
    Table reader;
    open(reader, "Vazba;Kind;ID");
    reader.setRange({Value{std::int64_t{4}}}, {Value{std::int64_t{9}}});
    ASSERT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID", {Value{std::int64_t{4}}}, {Value{std::int64_t{9}}}));
    {
      Session other;
      Database& odb = other.addDatabase("DB");
      odb.setParams({"PATH=" + dir_.path().string()});
      odb.open();
      Table writer(&other);
      writer.setDatabaseName("DB");
      writer.setTableName("T.DB");
      writer.open();
      for (std::int64_t id : {3, 200, 999}) {  // into the range, out of it, gone
        ASSERT_TRUE(writer.findKey({Value{id}}));
        if (id == 999) {
          writer.remove();
          model_.erase(id);
          continue;
        }
        writer.edit();
        writer.setValue("Vazba", Value{id == 3 ? std::int64_t{5} : std::int64_t{40}});
        writer.post();
        model_[id][1] = Value{id == 3 ? std::int64_t{5} : std::int64_t{40}};
      }
      for (std::int64_t id = 2000; id < 2300; ++id) {  // records before and among those of the range
        std::vector<Value> row = makeRow(id, false);
        row[1] = Value{id % 7};
        writer.append();
        for (std::size_t f = 0; f < row.size(); ++f) writer.setValue(static_cast<int>(f), row[f]);
        writer.post();
        model_[id] = row;
      }
      writer.flushBuffers();
    }
    // A pass over the whole table reads blocks the cache no longer holds:
    // the table is re-read under it. From then on the cursor shows the
    // table as it is.
    reader.cancelRange();
    walk(reader);
    EXPECT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID"));
    reader.setRange({Value{std::int64_t{4}}}, {Value{std::int64_t{9}}});
    EXPECT_EQ(walk(reader), expected(model_, "Vazba;Kind;ID", {Value{std::int64_t{4}}}, {Value{std::int64_t{9}}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Paradox, TableOrderReadReload, ::testing::Values(Backend::ParadoxSmallCache),
                         [](const ::testing::TestParamInfo<Backend>&) { return std::string("SmallCache"); });

INSTANTIATE_TEST_SUITE_P(Paradox, TableOrderOtherWriter,
                         ::testing::Values(Backend::Paradox, Backend::ParadoxIndexed, Backend::ParadoxSmallCache),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return p.param == Backend::Paradox          ? std::string("NoStoredIndex")
                                  : p.param == Backend::ParadoxIndexed ? std::string("StoredIndexes")
                                                                       : std::string("SmallCache");
                         });
#endif

}  // namespace
}  // namespace lhp::engine
