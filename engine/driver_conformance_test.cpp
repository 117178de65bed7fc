// The behaviour every table driver shares, run on each of them.

#include <gtest/gtest.h>

#include <functional>

#include "engine/dbase_table.h"
#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/server_table.h"

#include <unistd.h>

#include <cstdlib>
#include "engine/table_files.h"
#include "engine/test_support.h"
#include "engine/value_util.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Runs one set of table tests against several drivers by describing each driver as a pair of
// factory functions. driverKinds builds the list, the three instantiations at the end feed it to
// the fixtures, and SetUp calls create with the shared plot layout, so a test body only sees a
// TableDriver. Keyed and unkeyed tables order records differently, so tests that depend on
// positions branch on keyFields. Create and reopen of one kind must name the same store, since
// reopen gets nothing but the temporary directory.
struct DriverKind {
  std::string name;
  int keyFields;  // 0: unkeyed
  // Creates the table in dir (file drivers) and opens it for writing.
  std::function<std::unique_ptr<TableDriver>(const TempDir&, const std::vector<FieldDef>&, int)> create;
  // Opens it again; empty for drivers without a store.
  std::function<std::unique_ptr<TableDriver>(const TempDir&)> reopen;
};

// The tests address these columns by number, so reordering or adding one means changing plot(),
// the literal rows and the expected field count of 5. With a key count of 1, ID is the key.
std::vector<FieldDef> plotFields() {
  return {{"ID", FieldType::Long, 0},
          {"NAZEV", FieldType::Alpha, 20},
          {"PLOCHA", FieldType::Number, 0},
          {"DATUM", FieldType::Date, 0},
          {"PLATNY", FieldType::Logical, 0}};
}

// The date and the flag are the same in every row; 29 February exists only in leap years, so the
// round trip also covers that day.
std::vector<Value> plot(std::int64_t id, std::string name, double area) {
  return {id, std::move(name), area, Date{2024, 2, 29}, true};
}

std::vector<DriverKind> driverKinds() {
  std::vector<DriverKind> k;
  k.push_back({"memory", 0,
               [](const TempDir&, const std::vector<FieldDef>& f, int key) { return std::make_unique<MemoryTable>("T", f, key); },
               nullptr});
  k.push_back({"memory_keyed", 1,
               [](const TempDir&, const std::vector<FieldDef>& f, int key) { return std::make_unique<MemoryTable>("T", f, key); },
               nullptr});
  k.push_back({"dbase", 0,
               [](const TempDir& d, const std::vector<FieldDef>& f, int key) {
                 createTableFile(d / "PLOTS.DBF", f, key);
                 return openTableFile(d / "PLOTS.DBF", false, {});
               },
               [](const TempDir& d) { return openTableFile(d / "PLOTS.DBF", false, {}); }});
  // The key count is ignored here, which is why this kind is listed with 0 key fields.
  k.push_back({"sqlite_server", 0,
               [](const TempDir& d, const std::vector<FieldDef>& f, int) {
                 auto c = std::make_shared<ServerConnection>("sqlite3", (d / "plots.sqlite").string(), "LHP");
                 ServerTable::create(*c, "PLOTS", f);
                 return std::unique_ptr<TableDriver>(ServerTable::open(c, "PLOTS", false));
               },
               [](const TempDir& d) {
                 // A new connection to the same file, so what the reopened table shows comes from
                 // the store and not from the first connection.
                 auto c = std::make_shared<ServerConnection>("sqlite3", (d / "plots.sqlite").string(), "LHP");
                 return std::unique_ptr<TableDriver>(ServerTable::open(c, "PLOTS", false));
               }});
  // Listed whether or not LHP_TEST_PG is set, so that the list of tests does
  // not depend on the environment they were listed in; without a server the
  // cases skip (and fail a run under LHP_NO_SKIPS=1).
  {
    // Static, so both lambdas can use the name without capturing it and every call of driverKinds
    // in this process gets the same one; the process id keeps parallel test processes off each
    // other's table.
    static const std::string table = "plots_" + std::to_string(::getpid());
    k.push_back({"postgresql_server", 0,
                 [](const TempDir&, const std::vector<FieldDef>& f, int) {
                   // SetUp skips before create is called when the variable is unset or empty, so
                   // getenv gives a usable string here.
                   auto c = std::make_shared<ServerConnection>("postgresql", std::getenv("LHP_TEST_PG"), "LHP");
                   // The server keeps the table from one test to the next, unlike the file
                   // drivers, whose directory belongs to the fixture object; without the drop a
                   // later test would meet an existing table.
                   c->execute("DROP TABLE IF EXISTS " + table);
                   ServerTable::create(*c, table, f);
                   return std::unique_ptr<TableDriver>(ServerTable::open(c, table, false));
                 },
                 [](const TempDir&) {
                   auto c = std::make_shared<ServerConnection>("postgresql", std::getenv("LHP_TEST_PG"), "LHP");
                   return std::unique_ptr<TableDriver>(ServerTable::open(c, table, false));
                 }});
  }
  if (paradoxAvailable()) {
    for (int key : {0, 1}) {
      k.push_back({key ? "paradox_keyed" : "paradox", key,
                   [](const TempDir& d, const std::vector<FieldDef>& f, int kf) {
                     createTableFile(d / "PLOTS.DB", f, kf);
                     return openTableFile(d / "PLOTS.DB", false, {});
                   },
                   [](const TempDir& d) { return openTableFile(d / "PLOTS.DB", false, {}); }});
    }
  }
  return k;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const DriverKind& k, std::ostream* os) { *os << k.name; }

class DriverConformance : public ::testing::TestWithParam<DriverKind> {
 protected:
  // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so t_ is never
  // used while null.
  void SetUp() override {
    const char* pg = std::getenv("LHP_TEST_PG");
    if (GetParam().name == "postgresql_server" && (!pg || !*pg))
      GTEST_SKIP() << "LHP_TEST_PG not set (scripts/start_services.sh starts a server)";
    t_ = GetParam().create(dir_, plotFields(), GetParam().keyFields);
  }
  std::vector<std::vector<Value>> all(const TableDriver& t) {
    std::vector<std::vector<Value>> r;
    for (std::int64_t i = 0; i < t.recordCount(); ++i) r.push_back(t.readRecord(i));
    return r;
  }
  // Declared before t_ so that it is destroyed after it: the driver closes its table while the
  // directory object still exists.
  TempDir dir_;
  std::unique_ptr<TableDriver> t_;
};

TEST_P(DriverConformance, FieldDefinitionsAsCreated) {
  ASSERT_EQ(t_->fields().size(), 5u);
  EXPECT_EQ(t_->fields()[1].name, "NAZEV");
  EXPECT_EQ(t_->fields()[1].type, FieldType::Alpha);
  EXPECT_EQ(t_->fields()[1].size, 20);
  EXPECT_EQ(t_->fields()[3].type, FieldType::Date);
  EXPECT_EQ(t_->keyFieldCount(), GetParam().keyFields);
}

TEST_P(DriverConformance, RecordsRoundTripWithCzechText) {
  // The ids go in as 3, 1, 2. A keyed table gives them back as 1, 2, 3, an unkeyed one as
  // inserted, so the Czech row is at position 2 or 0 and the blank one at 1 or 2.
  t_->insert(plot(3, "Žluťoučký kůň", 1.25));
  t_->insert(plot(1, "Šumava", 0.5));
  t_->insert({std::int64_t{2}, Value{}, Value{}, Value{}, Value{}});
  ASSERT_EQ(t_->recordCount(), 3);
  auto rows = all(*t_);
  if (GetParam().keyFields) {
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), 1);
    EXPECT_EQ(std::get<std::int64_t>(rows[2][0]), 3);
  } else {
    EXPECT_EQ(std::get<std::int64_t>(rows[0][0]), 3);
  }
  std::vector<Value> czech = GetParam().keyFields ? rows[2] : rows[0];
  EXPECT_EQ(std::get<std::string>(czech[1]), "Žluťoučký kůň");
  EXPECT_DOUBLE_EQ(std::get<double>(czech[2]), 1.25);
  // The extra parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(std::get<Date>(czech[3]), (Date{2024, 2, 29}));
  EXPECT_EQ(std::get<bool>(czech[4]), true);
  std::vector<Value> blank = GetParam().keyFields ? rows[1] : rows[2];
  EXPECT_EQ(std::get<std::int64_t>(blank[0]), 2);
  for (int f = 1; f < 5; ++f) EXPECT_TRUE(isNull(blank[static_cast<std::size_t>(f)])) << f;
  EXPECT_TRUE(valuesEqual(t_->readField(GetParam().keyFields ? 0 : 1, 1), Value{std::string("Šumava")}));
}

TEST_P(DriverConformance, UpdateAndRemoveShiftPositions) {
  t_->insert(plot(10, "a", 1));
  t_->insert(plot(20, "b", 2));
  t_->insert(plot(30, "c", 3));
  // Changing key 10 to 25 leaves 20, 25, 30 in a keyed table, so the record moves from position 0
  // to 1. Later calls must use the returned position, not the old one.
  std::int64_t at = t_->update(0, plot(25, "a2", 1.5));
  if (GetParam().keyFields) {
    EXPECT_EQ(at, 1);  // moved between 20 and 30
    EXPECT_EQ(std::get<std::int64_t>(t_->readField(0, 0)), 20);
  } else {
    EXPECT_EQ(at, 0);
  }
  EXPECT_EQ(std::get<std::string>(t_->readField(at, 1)), "a2");
  t_->remove(at);
  ASSERT_EQ(t_->recordCount(), 2);
  for (const auto& r : all(*t_)) EXPECT_NE(std::get<std::int64_t>(r[0]), 25);
}

// Drivers with a store, which a second handle can open.
class StoredDriverConformance : public DriverConformance {};

TEST_P(StoredDriverConformance, ReopenedTableHasThePostedRecords) {
  t_->insert(plot(7, "Křivoklát", 2.5));
  t_->insert(plot(8, "Ořech", 0.25));
  // Position 0 is id 7 in both orders, so 8 is the record left.
  t_->remove(0);
  t_->sync();
  // A second handle opened while the first is still open sees the writes.
  auto other = GetParam().reopen(dir_);
  ASSERT_EQ(other->recordCount(), 1);
  EXPECT_EQ(std::get<std::string>(other->readField(0, 1)), "Ořech");
  other.reset();
  // With both handles closed, the third one can only find what was really stored.
  t_.reset();
  auto again = GetParam().reopen(dir_);
  ASSERT_EQ(again->recordCount(), 1);
  EXPECT_EQ(std::get<std::int64_t>(again->readField(0, 0)), 8);
}

TEST_P(DriverConformance, BadValuesAreRefusedWithoutWriting) {
  t_->insert(plot(1, "a", 1));
  struct Case {
    std::vector<Value> row;
  };
  std::vector<Case> cases = {
      {{std::int64_t{2}, std::string(21, 'x'), 1.0, Value{}, Value{}}},          // too wide
      {{std::string("dva"), std::string("b"), 1.0, Value{}, Value{}}},           // not an integer
      {{std::int64_t{2}, std::string("b"), std::string("x"), Value{}, Value{}}},  // not a number
      {{std::int64_t{2}, std::string("b")}},                                       // field count
  };
  // A try block instead of EXPECT_THROW, because the exception must also name its table. An
  // exception of another type leaves the loop and fails the test.
  for (const auto& c : cases) {
    try {
      t_->insert(c.row);
      ADD_FAILURE() << "accepted a bad row";
    } catch (const EngineError& e) {
      EXPECT_FALSE(e.table().empty());
    }
  }
  EXPECT_EQ(t_->recordCount(), 1);
}

// Drivers of keyed tables.
class KeyedDriverConformance : public DriverConformance {};

TEST_P(KeyedDriverConformance, KeyedTableRefusesDuplicateKey) {
  t_->insert(plot(1, "a", 1));
  t_->insert(plot(2, "b", 1));
  EXPECT_THROW(t_->insert(plot(1, "c", 1)), EngineError);
  // Position 1 holds key 2; giving it key 1 collides with the record at position 0, and both must
  // stay as they were.
  EXPECT_THROW(t_->update(1, plot(1, "b", 1)), EngineError);
  ASSERT_EQ(t_->recordCount(), 2);
  EXPECT_EQ(std::get<std::string>(t_->readField(0, 1)), "a");
  EXPECT_EQ(std::get<std::string>(t_->readField(1, 1)), "b");
}

// Each case runs on the drivers it applies to, so none of them skips.
std::vector<DriverKind> driverKindsWhere(bool (*applies)(const DriverKind&)) {
  std::vector<DriverKind> k;
  for (auto& d : driverKinds()) {
    if (applies(d)) k.push_back(std::move(d));
  }
  return k;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the names given in driverKinds.
std::string driverName(const ::testing::TestParamInfo<DriverKind>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Drivers, DriverConformance, ::testing::ValuesIn(driverKinds()), driverName);
// A derived fixture is a suite of its own: it runs only the tests written for it, not those of
// DriverConformance again.
INSTANTIATE_TEST_SUITE_P(Drivers, StoredDriverConformance,
                         ::testing::ValuesIn(driverKindsWhere([](const DriverKind& d) { return bool(d.reopen); })),
                         driverName);
INSTANTIATE_TEST_SUITE_P(Drivers, KeyedDriverConformance,
                         ::testing::ValuesIn(driverKindsWhere([](const DriverKind& d) { return d.keyFields > 0; })),
                         driverName);

}  // namespace
}  // namespace lhp::engine
