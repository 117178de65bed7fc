// The cursor over the in-memory driver: order, ranges, links, searches,
// bookmarks and editing.

#include "engine/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/kept_values.h"
#include "engine/memory_table.h"
#include "engine/value_util.h"

namespace lhp::engine {
namespace {

std::shared_ptr<SharedTable> navrhTable() {
  // ID, Vazba, N_Druh_vykonu, N_Zkratka_Dreviny; keyed by ID
  auto t = std::make_unique<MemoryTable>("NAVRH.DB",
                                         std::vector<FieldDef>{{"ID", FieldType::Long, 0},
                                                               {"Vazba", FieldType::Long, 0},
                                                               {"N_Druh_vykonu", FieldType::Short, 0},
                                                               {"N_Zkratka_Dreviny", FieldType::Alpha, 3}},
                                         1);
  struct R {
    int id, vazba, kind;
    const char* dr;
  };
  for (R r : {R{1, 7, 10, "SM"}, R{2, 7, 11, "SM"}, R{3, 7, 10, "BK"}, R{4, 8, 10, "SM"}, R{5, 7, 3, "DB"},
              R{6, 7, 12, "SM"}, R{7, 7, 0, "JD"}, R{8, 7, 7, "LP"}, R{9, 7, 8, "XX"}, R{10, 6, 10, "SM"}}) {
    t->insert({std::int64_t{r.id}, std::int64_t{r.vazba}, std::int64_t{r.kind}, std::string(r.dr)});
  }
  return std::make_shared<SharedTable>(std::move(t));
}

std::vector<std::int64_t> ids(Table& t) {
  std::vector<std::int64_t> r;
  for (t.first(); !t.eof(); t.next()) r.push_back(t.asInteger("ID"));
  return r;
}

TEST(TableTest, NavigationOverAnEmptyTable) {
  Table t;
  t.open(std::make_shared<SharedTable>(std::make_unique<MemoryTable>("E", std::vector<FieldDef>{{"A", FieldType::Long, 0}})));
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  EXPECT_TRUE(t.isEmpty());
  t.next();
  t.prior();
  t.last();
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(isNull(t.value("a")));
  EXPECT_EQ(t.recNo(), 0);
  EXPECT_THROW(t.remove(), EngineError);
}

// Rows appended in one bulk post: in the keyed order, coerced like single
// posts, seen by another cursor of the same table; a row of the wrong width
// is refused before anything is written.
TEST(TableTest, AppendRowsPostsThemAllAndOtherCursorsSeeThem) {
  auto shared = navrhTable();
  Table t;
  t.open(shared);
  Table other;
  other.open(shared);
  other.last();
  t.appendRows({{std::int64_t{12}, std::int64_t{9}, std::int64_t{10}, std::string("BKX")},
                {std::int64_t{11}, std::int64_t{9}, std::int64_t{11}, std::string("DB")}});
  EXPECT_EQ(ids(other), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(t.findKey({Value{std::int64_t{12}}}));
  EXPECT_EQ(t.asString("N_Zkratka_Dreviny"), "BKX");
  EXPECT_THROW(t.appendRows({{std::int64_t{13}}}), EngineError);
  EXPECT_EQ(ids(t).size(), 12u);
  t.appendRows({});
  EXPECT_EQ(ids(t).size(), 12u);
}

TEST(TableTest, FirstNextEndAndBack) {
  Table t;
  t.open(navrhTable());
  EXPECT_EQ(ids(t), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  t.last();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.asInteger("ID"), 10);
  t.prior();
  EXPECT_EQ(t.asInteger("id"), 9);
  EXPECT_EQ(t.recNo(), 9);
  t.first();
  t.prior();
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.asInteger("ID"), 1);
}

TEST(TableTest, FieldsByNameIgnoreCaseAndUnknownNamesFailNamingTheTable) {
  Table t;
  t.open(navrhTable());
  EXPECT_EQ(t.fieldIndex("vazba"), t.fieldIndex("VAZBA"));
  EXPECT_EQ(t.fieldDef("n_druh_VYKONU").type, FieldType::Short);
  try {
    t.value("NEEXISTUJE");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "NAVRH.DB");
    EXPECT_NE(e.message().find("NEEXISTUJE"), std::string::npos);
  }
}

TEST(TableTest, RangeOverCompositeIndexIsInclusiveOnBothEnds) {
  Table t;
  t.setIndexFieldNames("Vazba;N_Druh_vykonu;ID");
  t.open(navrhTable());
  struct Case {
    std::vector<Value> from, to;
    std::vector<std::int64_t> want;
  };
  std::vector<Case> cases = {
      {{std::int64_t{7}, std::int64_t{10}, std::int64_t{0}}, {std::int64_t{7}, std::int64_t{10}, std::int64_t{900000}}, {1, 3}},
      {{std::int64_t{7}, std::int64_t{0}, std::int64_t{0}}, {std::int64_t{7}, std::int64_t{7}, std::int64_t{900000}}, {7, 5, 8}},
      {{std::int64_t{7}, std::int64_t{12}, std::int64_t{0}}, {std::int64_t{7}, std::int64_t{12}, std::int64_t{900000}}, {6}},
      {{std::int64_t{9}, std::int64_t{10}, std::int64_t{0}}, {std::int64_t{9}, std::int64_t{10}, std::int64_t{900000}}, {}},
      // key values given as text are converted to the field types
      {{std::string("8"), std::string("10"), std::string("0")}, {std::string("8"), std::string("10"), std::string("900000")}, {4}},
  };
  for (const auto& c : cases) {
    t.setRange(c.from, c.to);
    EXPECT_EQ(ids(t), c.want);
    EXPECT_EQ(t.recordCount(), static_cast<std::int64_t>(c.want.size()));
  }
  t.cancelRange();
  EXPECT_EQ(t.recordCount(), 10);
}

// A position inside the range goes to that record of the range; one
// outside it fails and leaves the cursor where it was.
TEST(TableTest, SetRecNoMovesInsideTheRange) {
  Table t;
  t.setIndexFieldNames("Vazba;N_Druh_vykonu;ID");
  t.open(navrhTable());
  t.setRange({std::int64_t{7}, std::int64_t{0}, std::int64_t{0}}, {std::int64_t{7}, std::int64_t{7}, std::int64_t{900000}});
  struct Case {
    std::int64_t recNo, id;
  };
  for (Case c : {Case{3, 8}, Case{1, 7}, Case{2, 5}}) {
    t.setRecNo(c.recNo);
    EXPECT_EQ(t.asInteger("ID"), c.id) << c.recNo;
    EXPECT_EQ(t.recNo(), c.recNo);
    EXPECT_FALSE(t.eof());
  }
  t.next();
  EXPECT_EQ(t.asInteger("ID"), 8);
  for (std::int64_t outside : {0, 4, -1}) {
    EXPECT_THROW(t.setRecNo(outside), EngineError) << outside;
    EXPECT_EQ(t.asInteger("ID"), 8);
  }
  t.setRange({std::int64_t{9}}, {std::int64_t{9}});
  EXPECT_THROW(t.setRecNo(1), EngineError);
}

TEST(TableTest, RangeWithoutIndexFails) {
  Table t;
  t.open(std::make_shared<SharedTable>(std::make_unique<MemoryTable>("X.DB", std::vector<FieldDef>{{"A", FieldType::Long, 0}})));
  EXPECT_THROW(t.setRange({std::int64_t{1}}, {std::int64_t{2}}), EngineError);
}

TEST(TableTest, FindKeyAndFindNearest) {
  Table t;
  t.setIndexFieldNames("N_Zkratka_Dreviny;ID");
  t.open(navrhTable());
  EXPECT_TRUE(t.findKey({std::string("SM")}));
  EXPECT_EQ(t.asInteger("ID"), 1);
  EXPECT_FALSE(t.findKey({std::string("ZZ")}));
  EXPECT_EQ(t.asInteger("ID"), 1);  // stays
  t.findNearest({std::string("C")});
  EXPECT_EQ(t.asString("N_Zkratka_Dreviny"), "DB");
  t.findNearest({std::string("ZZ")});
  EXPECT_EQ(t.asString("N_Zkratka_Dreviny"), "XX");  // past every key: the last record
}

TEST(TableTest, DetailFollowsMasterAndAppendSetsNothing) {
  auto etaz = std::make_unique<MemoryTable>("ETAZ.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"ETAZ", FieldType::Alpha, 2}}, 1);
  for (int i = 1; i <= 3; ++i) etaz->insert({std::int64_t{100 + i}, std::to_string(i)});
  auto dr = std::make_unique<MemoryTable>(
      "DREVINA.DB", std::vector<FieldDef>{{"Id", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"DR_ZKR", FieldType::Alpha, 3}}, 1);
  int id = 1;
  for (auto [v, z] : std::vector<std::pair<int, const char*>>{{101, "SM"}, {102, "BK"}, {102, "JD"}, {103, "DB"}, {102, "MD"}})
    dr->insert({std::int64_t{id++}, std::int64_t{v}, std::string(z)});
  Table master, detail;
  master.open(std::make_shared<SharedTable>(std::move(etaz)));
  detail.setIndexFieldNames("VAZBA");
  detail.setMasterSource(&master);
  detail.setMasterFields("ID");
  detail.open(std::make_shared<SharedTable>(std::move(dr)));

  auto species = [&] {
    std::vector<std::string> r;
    for (detail.first(); !detail.eof(); detail.next()) r.push_back(detail.asString("DR_ZKR"));
    return r;
  };
  EXPECT_EQ(species(), (std::vector<std::string>{"SM"}));
  master.next();  // layer 2
  EXPECT_EQ(species(), (std::vector<std::string>{"BK", "JD", "MD"}));
  for (detail.first(); !detail.eof(); detail.next()) EXPECT_EQ(detail.asInteger("Vazba"), master.asInteger("ID"));

  // appending while linked fills in nothing: the caller sets Vazba
  detail.append();
  EXPECT_TRUE(detail.isNull("VAZBA"));
  detail.setInteger("Id", 50);
  detail.setString("DR_ZKR", "LP");
  detail.post();
  EXPECT_EQ(species(), (std::vector<std::string>{"BK", "JD", "MD"}));
  detail.append();
  detail.setInteger("Id", 51);
  detail.setInteger("Vazba", master.asInteger("ID"));
  detail.setString("DR_ZKR", "HB");
  detail.post();
  EXPECT_EQ(species(), (std::vector<std::string>{"BK", "JD", "MD", "HB"}));
  master.next();
  EXPECT_EQ(species(), (std::vector<std::string>{"DB"}));
  master.last();
  master.next();  // past the end: still on layer 3
  EXPECT_EQ(species(), (std::vector<std::string>{"DB"}));
  master.close();
  EXPECT_TRUE(detail.isEmpty());
}

// Look-ups by name are remembered by where the name lies: a buffer that
// holds another name the next time, or the same name over another table,
// must still find the field of the name it holds.
TEST(TableTest, FieldLookupsFollowTheNameNotWhereItLies) {
  Table t;
  t.open(navrhTable());
  char buffer[32];
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"ID", 0},    {"XX", -1}, {"id", 0},  {"Vazba", 1}, {"VAZBA", 1},
               {"Vazbx", -1}, {"N_Druh_vykonu", 2}, {"N_Zkratka_Dreviny", 3}, {"N_DRUH_VYKONU", 2}};
  for (const Case& c : cases) {
    std::snprintf(buffer, sizeof buffer, "%s", c.name);
    EXPECT_EQ(t.fieldIndex(std::string_view(buffer)), c.index) << c.name;
  }
  for (const Case& c : cases) EXPECT_EQ(t.fieldIndex(c.name), c.index) << c.name;

  // More names than slots, asked over and over: each still finds its own.
  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back(i % 3 == 0 ? "vazba" : i % 3 == 1 ? "ID" : "X" + std::to_string(i));
  for (int round = 0; round < 3; ++round) {
    for (const std::string& n : many) EXPECT_EQ(t.fieldIndex(n), n == "vazba" ? 1 : n == "ID" ? 0 : -1) << n;
  }

  // The same cursor over a table whose fields lie in another order.
  t.close();
  t.open(std::make_shared<SharedTable>(std::make_unique<MemoryTable>(
      "OTHER.DB", std::vector<FieldDef>{{"N_Zkratka_Dreviny", FieldType::Alpha, 3}, {"ID", FieldType::Long, 0}})));
  const int expected[] = {1, -1, 1, -1, -1, -1, -1, 0, -1};
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(t.fieldIndex(cases[i].name), expected[i]) << cases[i].name;
}

// A name found through the hash of the field names gives what a walk of
// the fields would: the first field of that name whatever the letter case,
// over a table with many fields, names too long for a slot, names with
// letters outside ASCII (compared as they are) and names it does not have.
TEST(TableTest, FieldLookupsFindTheFirstFieldOfTheName) {
  std::vector<FieldDef> defs;
  for (int i = 0; i < 70; ++i) defs.push_back({"F" + std::to_string(i), FieldType::Long, 0});
  for (const char* n : {"Dup", "DUP", "dup", "A_VERY_LONG_FIELD_NAME_THAT_NO_SLOT_HOLDS", "Plocha_\xc4\x8d", ""}) defs.push_back({n, FieldType::Long, 0});
  Table t;
  t.open(std::make_shared<SharedTable>(std::make_unique<MemoryTable>("WIDE.DB", defs)));
  auto walk = [&](std::string_view name) {
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (equalsIgnoreCase(defs[i].name, name)) return static_cast<int>(i);
    return -1;
  };
  const std::vector<std::string> names = {"F0", "f0", "F69", "f69", "F70", "F7", "F700", "dUp", "DUP",
                                          "a_very_long_field_name_that_no_slot_holds", "A_VERY_LONG_FIELD_NAME_THAT_NO_SLOT_HOLDX",
                                          "PLOCHA_\xc4\x8d", "Plocha_\xc4\x8c", "Plocha_", "", "X"};
  for (int round = 0; round < 2; ++round)
    for (const std::string& n : names) EXPECT_EQ(t.fieldIndex(n), walk(n)) << n;
  EXPECT_EQ(t.fieldIndex("dup"), 70);
  EXPECT_EQ(t.fieldIndex("A_VERY_LONG_FIELD_NAME_THAT_NO_SLOT_HOLDS"), 73);
}

// A detail two levels below a master follows the master's move made by a
// write to the shared table (as a bulk post or a write group makes it, with
// no cursor moving) and one through another cursor, asked first of all the
// three.
TEST(TableTest, DetailChainFollowsAWriteToTheTopTable) {
  auto odd = std::make_unique<MemoryTable>("ODDELENI.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
  for (int i = 1; i <= 3; ++i) odd->insert({std::int64_t{i}});
  auto dl = std::make_unique<MemoryTable>(
      "DILEC.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, 1);
  for (int i = 1; i <= 3; ++i) dl->insert({std::int64_t{10 + i}, std::int64_t{i}});
  auto por = std::make_unique<MemoryTable>(
      "POROST.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, 1);
  for (int i = 1; i <= 3; ++i) {
    por->insert({std::int64_t{100 + 2 * i}, std::int64_t{10 + i}});
    por->insert({std::int64_t{101 + 2 * i}, std::int64_t{10 + i}});
  }
  auto oddShared = std::make_shared<SharedTable>(std::move(odd));
  auto dlShared = std::make_shared<SharedTable>(std::move(dl));
  Table top, middle, bottom, middleWriter;
  top.open(oddShared);
  middle.setIndexFieldNames("VAZBA");
  middle.setMasterSource(&top);
  middle.setMasterFields("ID");
  middle.open(dlShared);
  bottom.setIndexFieldNames("VAZBA");
  bottom.setMasterSource(&middle);
  bottom.setMasterFields("ID");
  bottom.open(std::make_shared<SharedTable>(std::move(por)));
  middleWriter.open(dlShared);

  EXPECT_EQ(ids(bottom), (std::vector<std::int64_t>{102, 103}));
  // The top row goes: the top moves to the next.
  oddShared->remove(0, oddShared->driver().readRecord(0));
  EXPECT_EQ(bottom.asInteger("ID"), 104);
  EXPECT_EQ(ids(bottom), (std::vector<std::int64_t>{104, 105}));
  EXPECT_EQ(top.asInteger("ID"), 2);
  // The middle row is re-linked to another top row: the bottom has none.
  middleWriter.findKey({std::int64_t{12}});
  middleWriter.edit();
  middleWriter.setInteger("VAZBA", 3);
  middleWriter.post();
  EXPECT_TRUE(bottom.isEmpty());
  top.next();
  EXPECT_EQ(ids(bottom), (std::vector<std::int64_t>{104, 105}));
  middle.next();
  EXPECT_EQ(ids(bottom), (std::vector<std::int64_t>{106, 107}));
}

// The detail goes to its first row whenever its master moves, also to a
// master row of the same key (whose rows it keeps); rows written to the
// detail's table meanwhile, by this cursor or another, are among them; a
// cursor moving over another view of the detail's table leaves it alone.
TEST(TableTest, DetailFollowsMasterRowsOfOneKeyAndWritesBetweenThem) {
  auto master = std::make_unique<MemoryTable>(
      "ETAZ.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"Etaz", FieldType::Alpha, 2}});
  master->insert({std::int64_t{5}, std::string("1")});
  master->insert({std::int64_t{5}, std::string("2")});
  master->insert({std::int64_t{6}, std::string("3")});
  auto rows = std::make_unique<MemoryTable>(
      "DREVINA.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, 1);
  for (std::int64_t i = 1; i <= 4; ++i) rows->insert({i, std::int64_t{i <= 2 ? 5 : 6}});
  auto shared = std::make_shared<SharedTable>(std::move(rows));
  Table m, d, other;
  m.open(std::make_shared<SharedTable>(std::move(master)));
  d.setIndexFieldNames("VAZBA");
  d.setMasterSource(&m);
  d.setMasterFields("ID");
  d.open(shared);
  other.setIndexFieldNames("VAZBA");
  other.open(shared);

  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2}));
  d.first();
  d.next();
  EXPECT_EQ(d.asInteger("ID"), 2);
  other.last();  // another cursor moving: the detail stays
  EXPECT_EQ(d.asInteger("ID"), 2);
  m.next();  // the same key: the same rows, from the first
  EXPECT_EQ(m.asString("Etaz"), "2");
  EXPECT_EQ(d.asInteger("ID"), 1);
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2}));
  // A row another cursor adds to the key's rows, the master not moving.
  other.append();
  other.setInteger("ID", 7);
  other.setInteger("VAZBA", 5);
  other.post();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2, 7}));
  m.prior();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2, 7}));
  m.last();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{3, 4}));
  // A row of the first key added while the master is on another: there
  // when it comes back.
  other.append();
  other.setInteger("ID", 8);
  other.setInteger("VAZBA", 5);
  other.post();
  m.first();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2, 7, 8}));
  m.next();
  d.last();
  d.remove();  // through the detail itself
  m.prior();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{1, 2, 7}));
  // A row in front of the key's rows goes, then the master moves on: the
  // next key's rows begin one place earlier.
  ASSERT_TRUE(other.locate("ID", {std::int64_t{1}}));
  other.remove();
  m.last();
  EXPECT_EQ(ids(d), (std::vector<std::int64_t>{3, 4}));
}

// A chain of details, each asked for only after the top moved: the middle
// follows the top on the bottom's first use, and a bottom asked before the
// middle has its own rows at once.
TEST(TableTest, DetailChainFollowsTheTopsMovesAskedFromTheBottom) {
  auto top = std::make_unique<MemoryTable>("ODDELENI.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
  for (std::int64_t i = 1; i <= 3; ++i) top->insert({i});
  auto middle = std::make_unique<MemoryTable>(
      "DILEC.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, 1);
  for (std::int64_t i = 1; i <= 6; ++i) middle->insert({10 + i, (i + 1) / 2});  // two a top row
  auto bottom = std::make_unique<MemoryTable>(
      "POROST.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}}, 1);
  for (std::int64_t i = 1; i <= 6; ++i) bottom->insert({100 + i, 10 + (7 - i)});  // one a middle row, backwards
  Table t, m, b;
  t.open(std::make_shared<SharedTable>(std::move(top)));
  m.setIndexFieldNames("VAZBA");
  m.setMasterSource(&t);
  m.setMasterFields("ID");
  m.open(std::make_shared<SharedTable>(std::move(middle)));
  b.setIndexFieldNames("VAZBA");
  b.setMasterSource(&m);
  b.setMasterFields("ID");
  b.open(std::make_shared<SharedTable>(std::move(bottom)));

  struct Step {
    int topMoves;   // next() calls on the top (-1: first())
    int midMoves;   // then next() calls on the middle
    std::vector<std::int64_t> bottomIds;
  } steps[] = {{0, 0, {106}}, {1, 0, {104}}, {0, 1, {103}}, {1, 0, {102}}, {0, 1, {101}}, {-1, 1, {105}}, {1, 1, {103}}};
  for (const Step& s : steps) {
    if (s.topMoves < 0) t.first();
    for (int i = 0; i < s.topMoves; ++i) t.next();
    for (int i = 0; i < s.midMoves; ++i) m.next();
    EXPECT_EQ(ids(b), s.bottomIds) << (&s - steps);
  }
  t.next();  // asked from the bottom first, then from the middle
  EXPECT_EQ(b.asInteger("ID"), 102);
  EXPECT_EQ(m.asInteger("ID"), 15);
  EXPECT_EQ(ids(b), (std::vector<std::int64_t>{102}));
}

// A detail's rows found from where its last rows were, for master rows
// visited in any order (forward, back, repeated, without details), with and
// without a range inside them or outside them: always the rows a filter of
// the whole table gives.
TEST(TableTest, DetailRowsAndRangesWhateverOrderTheMasterMovesIn) {
  auto master = std::make_unique<MemoryTable>("ETAZ.DB", std::vector<FieldDef>{{"ID", FieldType::Long, 0}}, 1);
  for (int i = 0; i <= 12; ++i) master->insert({std::int64_t{i}});
  struct Row {
    std::int64_t id, vazba, kind;
  };
  std::vector<Row> rows;
  auto detail = std::make_unique<MemoryTable>(
      "NAVRH.DB",
      std::vector<FieldDef>{{"ID", FieldType::Long, 0}, {"VAZBA", FieldType::Long, 0}, {"KIND", FieldType::Long, 0}}, 1);
  for (int i = 0; i < 60; ++i) {
    rows.push_back({i + 1, (i * 7) % 11, i % 4});
    detail->insert({rows.back().id, rows.back().vazba, rows.back().kind});
  }
  Table m, d;
  m.open(std::make_shared<SharedTable>(std::move(master)));
  d.setIndexFieldNames("VAZBA;KIND");
  d.setMasterSource(&m);
  d.setMasterFields("ID");
  d.open(std::make_shared<SharedTable>(std::move(detail)));

  auto expected = [&](std::int64_t vazba, std::int64_t fromKind, std::int64_t toKind) {
    std::vector<std::pair<std::int64_t, std::int64_t>> keyed;  // (kind, id) in table order
    for (const Row& r : rows)
      if (r.vazba == vazba && r.kind >= fromKind && r.kind <= toKind) keyed.push_back({r.kind, r.id});
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::int64_t> out;
    for (auto& k : keyed) out.push_back(k.second);
    return out;
  };
  // Ranges over the index fields as the master key sees them: (start,
  // end) tuples relative to the key, and the kinds of the key's rows they
  // keep.
  struct RangeCase {
    std::vector<std::int64_t> start, end;  // -1 in front: the key - 1, +1: the key + 1, 0: the key
    std::int64_t fromKind, toKind;         // toKind < fromKind: none
  };
  const RangeCase ranges[] = {
      {{0, 1}, {0, 2}, 1, 2},   {{0}, {0}, 0, 3},        {{-1}, {0, 1}, 0, 1}, {{0, 2}, {+1}, 2, 3},
      {{-1, 9}, {+1, 0}, 0, 3}, {{0, 3}, {0, 1}, 1, 0},  {{+1}, {+1}, 1, 0},   {{-1}, {-1}, 1, 0},
      {{}, {0, 0}, 0, 0},       {{0, 1}, {}, 1, 3},
  };
  auto tuple = [](std::int64_t key, const std::vector<std::int64_t>& t) {
    std::vector<Value> v(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) v[i] = i == 0 ? key + t[0] : t[i];
    return v;
  };
  for (std::int64_t key : {0, 1, 2, 3, 10, 11, 12, 9, 9, 4, 0, 5, 12, 1, 6, 10, 2}) {
    ASSERT_TRUE(m.findKey({key}));
    EXPECT_EQ(ids(d), expected(key, 0, 3)) << key;
    d.setRange({Value{key}, Value{std::int64_t{1}}}, {Value{key}, Value{std::int64_t{2}}});
    EXPECT_EQ(ids(d), expected(key, 1, 2)) << key;
    const std::int64_t other = (key + 3) % 11;
    d.setRange({Value{other}}, {Value{other}});
    EXPECT_TRUE(d.isEmpty()) << key;
    for (const RangeCase& r : ranges) {
      d.setRange(tuple(key, r.start), tuple(key, r.end));
      EXPECT_EQ(ids(d), expected(key, r.fromKind, r.toKind)) << key << " range " << (&r - ranges);
    }
    d.cancelRange();
  }
  // A range set for one master row is kept on the next: the rows are those
  // of the range inside the new row's rows.
  d.setRange({Value{std::int64_t{0}}, Value{std::int64_t{1}}}, {Value{std::int64_t{20}}, Value{std::int64_t{2}}});
  for (std::int64_t key : {3, 4, 4, 7, 0}) {
    ASSERT_TRUE(m.findKey({key}));
    EXPECT_EQ(ids(d), key == 0 ? expected(0, 1, 3) : expected(key, 0, 3)) << key;
  }
  d.cancelRange();
  m.last();
  m.next();
  EXPECT_EQ(ids(d), expected(12, 0, 3));
}

TEST(TableTest, EditPostCancelAndStates) {
  Table t;
  t.setIndexFieldNames("N_Zkratka_Dreviny;ID");
  t.open(navrhTable());
  EXPECT_EQ(t.state(), TableState::Browse);
  EXPECT_THROW(t.setString("N_Zkratka_Dreviny", "AA"), EngineError);
  t.findKey({std::string("BK")});
  t.edit();
  EXPECT_EQ(t.state(), TableState::Edit);
  t.setString("N_Zkratka_Dreviny", "ZZ");
  t.cancel();
  EXPECT_EQ(t.asString("N_Zkratka_Dreviny"), "BK");
  t.edit();
  t.setString("N_Zkratka_Dreviny", "ZZ");
  t.post();
  // the posted record is current, at its new place in the order
  EXPECT_EQ(t.asInteger("ID"), 3);
  EXPECT_EQ(t.recNo(), 10);
  EXPECT_THROW(t.setInteger("N_Druh_vykonu", 99999), EngineError);  // not in edit mode
  t.edit();
  EXPECT_THROW(t.setInteger("N_Druh_vykonu", 99999), EngineError);  // out of range for a short
  EXPECT_THROW(t.setString("ID", "abc"), EngineError);
  t.cancel();
  // moving with a changed buffer posts it
  t.first();
  t.edit();
  t.setString("N_Zkratka_Dreviny", "AB");
  t.next();
  t.first();
  EXPECT_EQ(t.asString("N_Zkratka_Dreviny"), "AB");
}

TEST(TableTest, DuplicateKeyOnPostKeepsTheBufferAndNamesTheTable) {
  Table t;
  t.open(navrhTable());
  t.append();
  t.setInteger("ID", 3);
  try {
    t.post();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "NAVRH.DB");
  }
  EXPECT_EQ(t.state(), TableState::Insert);
  t.cancel();
  EXPECT_EQ(t.recordCount(), 10);
}

TEST(TableTest, DeleteMovesToTheNextRecord) {
  Table t;
  t.open(navrhTable());
  t.findKey({std::int64_t{4}});
  t.remove();
  EXPECT_EQ(t.asInteger("ID"), 5);
  t.last();
  t.remove();
  EXPECT_EQ(t.asInteger("ID"), 9);
  EXPECT_EQ(t.recordCount(), 8);
}

TEST(TableTest, BookmarksSurviveWritesAroundTheRecord) {
  auto shared = navrhTable();
  Table t, other;
  t.setIndexFieldNames("Vazba;N_Druh_vykonu;ID");
  t.open(shared);
  other.open(shared);
  t.findKey({std::int64_t{7}, std::int64_t{11}});
  Bookmark b = t.bookmark();
  EXPECT_EQ(t.asInteger("ID"), 2);
  other.first();
  other.remove();  // ID 1 goes: positions shift under the bookmark
  other.append();
  other.setInteger("ID", 0);
  other.setInteger("Vazba", 1);
  other.post();
  t.first();
  EXPECT_TRUE(t.bookmarkValid(b));
  t.gotoBookmark(b);
  EXPECT_EQ(t.asInteger("ID"), 2);
  other.findKey({std::int64_t{2}});
  other.remove();
  EXPECT_FALSE(t.bookmarkValid(b));
  EXPECT_THROW(t.gotoBookmark(b), EngineError);
}

TEST(TableTest, CursorsOnOneTableSeeEachOthersWrites) {
  auto shared = navrhTable();
  Table a, b;
  a.setIndexFieldNames("N_Zkratka_Dreviny;ID");
  a.open(shared);
  b.open(shared);
  a.findKey({std::string("LP")});
  // many writes through b, more than the journal holds
  for (int i = 0; i < 300; ++i) {
    b.append();
    b.setInteger("ID", 1000 + i);
    b.setString("N_Zkratka_Dreviny", i % 2 ? "AA" : "ZZ");
    b.post();
  }
  EXPECT_EQ(a.asString("N_Zkratka_Dreviny"), "LP");
  EXPECT_EQ(a.recordCount(), 310);
  b.findKey({std::int64_t{8}});
  b.edit();
  b.setString("N_Zkratka_Dreviny", "LQ");
  b.post();
  EXPECT_EQ(a.asInteger("ID"), 8);
  EXPECT_EQ(a.asString("N_Zkratka_Dreviny"), "LQ");
  a.next();
  EXPECT_EQ(a.asString("N_Zkratka_Dreviny"), "SM");
}

TEST(TableTest, LocateByValues) {
  Table t;
  t.open(navrhTable());
  EXPECT_TRUE(t.locate("Vazba;N_ZKRATKA_DREVINY", {std::int64_t{7}, std::string("bk")}, {true, false}));
  EXPECT_EQ(t.asInteger("ID"), 3);
  EXPECT_FALSE(t.locate("N_Zkratka_Dreviny", {std::string("bk")}));
  EXPECT_TRUE(t.locate("N_Zkratka_Dreviny", {std::string("X")}, {false, true}));
  EXPECT_EQ(t.asInteger("ID"), 9);
}

TEST(TableTest, LocateIgnoresTheCaseOfCzechLetters) {
  auto m = std::make_unique<MemoryTable>("OBCE", std::vector<FieldDef>{{"NAZEV", FieldType::Alpha, 30}});
  for (const char* n : {"Český Krumlov", "Žďár nad Sázavou", "Ústí nad Orlicí"}) m->insert({std::string(n)});
  Table t;
  t.open(std::make_shared<SharedTable>(std::move(m)));
  EXPECT_TRUE(t.locate("NAZEV", {std::string("ŽĎÁR NAD SÁZAVOU")}, {true, false}));
  EXPECT_EQ(t.recNo(), 2);
  EXPECT_TRUE(t.locate("NAZEV", {std::string("ústí")}, {true, true}));
  EXPECT_EQ(t.recNo(), 3);
  EXPECT_FALSE(t.locate("NAZEV", {std::string("český krumlov")}, {false, false}));
}

TEST(TableTest, TextFormsOfValues) {
  auto m = std::make_unique<MemoryTable>("V", std::vector<FieldDef>{{"N", FieldType::Number, 0},
                                                                    {"D", FieldType::Date, 0},
                                                                    {"L", FieldType::Logical, 0},
                                                                    {"I", FieldType::Long, 0}});
  m->insert({2.5, Date{2007, 3, 9}, false, std::int64_t{-4}});
  m->insert({7.0, Value{}, Value{}, Value{}});
  Table t;
  t.open(std::make_shared<SharedTable>(std::move(m)));
  EXPECT_EQ(t.asString("N"), "2,5");
  EXPECT_EQ(t.asString("D"), "9.3.2007");
  EXPECT_EQ(t.asString("L"), "False");
  EXPECT_EQ(t.asString("I"), "-4");
  EXPECT_EQ(t.asInteger("N"), 2);  // halves to even
  t.next();
  EXPECT_EQ(t.asString("N"), "7");
  EXPECT_EQ(t.asString("D"), "");
  EXPECT_EQ(t.asInteger("I"), 0);
}

// Converting in place gives what coerceValue gives, or fails as it does,
// for each kind of value in each type of field (the values at the edges
// of the integer ranges among them).
TEST(TableTest, CoerceInPlaceAgreesWithCoerceValue) {
  const std::vector<Value> values{Value{},
                                  true,
                                  std::int64_t{0},
                                  std::int64_t{32767},
                                  std::int64_t{32768},
                                  std::int64_t{-32768},
                                  std::int64_t{-32767},
                                  std::int64_t{2147483647},
                                  std::int64_t{2147483648},
                                  std::int64_t{-2147483647},
                                  std::int64_t{-2147483648},
                                  2.5,
                                  std::string("12"),
                                  std::string("1,5"),
                                  std::string(" "),
                                  std::string("ANO"),
                                  std::string("9.3.2007"),
                                  Date{2007, 3, 9},
                                  Bytes{1, 2}};
  for (int t = static_cast<int>(FieldType::Alpha); t <= static_cast<int>(FieldType::Ole); ++t) {
    const FieldDef def{"F", static_cast<FieldType>(t), 8};
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::string general, inPlace;
      Value expected, v = values[i];
      try {
        expected = coerceValue(values[i], def);
      } catch (const EngineError& e) {
        general = e.message();
      }
      try {
        coerceInPlace(v, def);
      } catch (const EngineError& e) {
        inPlace = e.message();
      }
      EXPECT_EQ(inPlace, general) << t << " " << i;
      if (general.empty()) {
        EXPECT_EQ(v, expected) << t << " " << i;
      }
      // What a column keeps without the call, coerceValue gives back as it is.
      if (KeptValues(def.type).keeps(values[i])) {
        EXPECT_EQ(general, "") << t << " " << i;
        EXPECT_EQ(expected, values[i]) << t << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace lhp::engine
