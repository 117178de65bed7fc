// Tests of the identifier counters of ID.DB, within one process and across two.
#include "sources/id_counter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "engine/session.h"
#include "engine/table.h"
#include "framework/core/ui_services.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using testing::TempDir;
namespace fs = std::filesystem;

// A fresh data set in a temporary directory for each test. The directory is declared before the
// session, so it is destroyed after it. Tables made from the set keep a pointer to its session, so
// a test declares them after the set and they go first.
struct CounterSet {
  TempDir dir;
  engine::Session session;
  CounterSet() {
    auto& db = session.addDatabase("DB_QK98");
    db.setParams({"PATH=" + dir.path().string()});
    db.open();
    db.createTable("ID.DB", {{"TABULKA", FieldType::Alpha, 8}, {"ID", FieldType::Number, 0}}, 1);
    db.createTable("NAVRH.DB", {{"ID", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0}, {"N_Druh_vykonu", FieldType::Short, 0}});
  }
  // The table is handed out closed: a draw opens the counter table by itself, while the tests open
  // the data table before appending.
  std::unique_ptr<Table> table(const char* name) {
    auto t = std::make_unique<Table>(&session);
    t->setDatabaseName("DB_QK98");
    t->setTableName(name);
    return t;
  }
};

// Reads through a table of its own, so it sees what was posted, and the range a draw leaves on the
// counter table does not hide other names.
double counterValue(CounterSet& s, const std::string& name) {
  auto t = s.table("ID.DB");
  t->open();
  EXPECT_TRUE(t->locate("TABULKA", {engine::Value{name}}));
  return t->asFloat("ID");
}

TEST(IdCounter, AMissingRowStartsAtZeroAndEachDrawGivesTheNext) {
  CounterSet s;
  auto counter = s.table("ID.DB");
  auto navrh = s.table("NAVRH.DB");
  navrh->open();
  navrh->append();
  navrh->setInteger("Vazba", 7);
  navrh->setInteger("N_Druh_vykonu", 1);
  // The row is not posted before it has its identifier: one post, with ID 1.
  EXPECT_EQ(PridelDalsiID(*counter, *navrh, "NAVRH", "TB_ZAL"), 1);
  // The row was posted with its identifier and then reopened for editing, hence the separate post
  // below.
  EXPECT_EQ(navrh->state(), engine::TableState::Edit);
  EXPECT_EQ(navrh->asInteger("ID"), 1);
  navrh->post();
  EXPECT_EQ(navrh->recordCount(), 1);
  EXPECT_EQ(counterValue(s, "NAVRH"), 1.0);

  // Moves the counter through a second table while the first stays open. The next draw refreshes
  // under the lock, so it reads 41 and answers 42 instead of going on from its own earlier 1.
  auto edit = s.table("ID.DB");
  edit->open();
  ASSERT_TRUE(edit->locate("TABULKA", {engine::Value{std::string("NAVRH")}}));
  edit->edit();
  edit->setFloat("ID", 41);
  edit->post();
  edit->close();
  navrh->append();
  navrh->setInteger("Vazba", 8);
  EXPECT_EQ(PridelDalsiID(*counter, *navrh, "NAVRH", "TB_ZAL"), 42);
  navrh->post();
  EXPECT_EQ(counterValue(s, "NAVRH"), 42.0);
  EXPECT_EQ(navrh->recordCount(), 2);
}

TEST(IdCounter, ADrawOfSeveralAdvancesTheCounterByTheirCount) {
  CounterSet s;
  auto counter = s.table("ID.DB");
  EXPECT_EQ(DalsiIDy(*counter, "DILEC", 5), 1);  // 1..5
  EXPECT_EQ(counterValue(s, "DILEC"), 5.0);
  EXPECT_EQ(DalsiID(*counter, "DILEC"), 6);
  EXPECT_EQ(DalsiIDy(*counter, "DILEC", 1), 7);
  // Another program's counter, read after our draws, goes on from them.
  engine::Session other;
  // This session has no database added to it, so the directory path stands in as the database
  // name.
  Table theirs(&other);
  theirs.setDatabaseName(s.dir.path().string());
  theirs.setTableName("ID.DB");
  // The counter stands at 7: the draw writes 10 and answers 8, the first of 8, 9 and 10. The next
  // single draw is therefore 11.
  EXPECT_EQ(DalsiIDy(theirs, "DILEC", 3), 8);
  EXPECT_EQ(DalsiID(*counter, "DILEC"), 11);
  EXPECT_THROW(DalsiIDy(*counter, "DILEC", 0), Exception);
  EXPECT_EQ(counterValue(s, "DILEC"), 11.0);
}

TEST(IdCounter, SeveralDrawsUnderOneLockGiveWhatDrawsOneByOneWould) {
  CounterSet s;
  auto counter = s.table("ID.DB");
  EXPECT_EQ(DalsiIDy(*counter, "PS", 4), 1);
  // PS goes on from 4, DILEC and POROST start at 0.
  EXPECT_EQ(DalsiIDyVice(*counter, {{"DILEC", 3}, {"PS", 2}, {"POROST", 1}}), (std::vector<std::int64_t>{1, 5, 1}));
  EXPECT_EQ(counterValue(s, "DILEC"), 3.0);
  EXPECT_EQ(counterValue(s, "PS"), 6.0);
  EXPECT_EQ(counterValue(s, "POROST"), 1.0);
  EXPECT_TRUE(DalsiIDyVice(*counter, {}).empty());
  // A count below one refuses the whole draw before anything moves.
  EXPECT_THROW(DalsiIDyVice(*counter, {{"DILEC", 2}, {"PS", 0}}), Exception);
  // DILEC comes first with a valid count, yet it stays at 3 and does not become 5, because all
  // counts are checked before the first draw.
  EXPECT_EQ(counterValue(s, "DILEC"), 3.0);
  // Another program reads what the draws left.
  engine::Session other;
  Table theirs(&other);
  theirs.setDatabaseName(s.dir.path().string());
  theirs.setTableName("ID.DB");
  EXPECT_EQ(DalsiID(theirs, "PS"), 7);
}

TEST(IdCounter, ARowOutsideTheRestrictionAfterItsPostIsReported) {
  CounterSet s;
  ScopedRecordingUi ui;
  auto counter = s.table("ID.DB");
  auto navrh = s.table("NAVRH.DB");
  navrh->setIndexFieldNames("ID");
  navrh->open();
  // The range admits only ID 0. The posted row gets ID 1 and drops out of it, so the table looks
  // empty and the message is shown in place of the return to edit mode.
  navrh->setRange({engine::Value{std::int64_t{0}}}, {engine::Value{std::int64_t{0}}});
  navrh->append();
  PridelDalsiID(*counter, *navrh, "NAVRH", "TB_ZAL");
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Po přidání ID nejsou v tabulce \"TB_ZAL žádné řádky.");
}

TEST(IdCounter, PostingWhenEditedLeavesOtherStatesAlone) {
  CounterSet s;
  auto navrh = s.table("NAVRH.DB");
  PostujKdyzSeEdituje(*navrh);  // closed
  navrh->open();
  PostujKdyzSeEdituje(*navrh);  // browsing, empty
  EXPECT_EQ(navrh->recordCount(), 0);
  navrh->append();
  navrh->setInteger("ID", 5);
  PostujKdyzSeEdituje(*navrh);
  EXPECT_EQ(navrh->state(), engine::TableState::Browse);
  EXPECT_EQ(navrh->recordCount(), 1);
}

TEST(IdCounter, TwoSessionsDrawingAlternatelyGetDistinctIdentifiers) {
  CounterSet s;
  engine::Session other;
  auto& db = other.addDatabase("DB_QK98");
  db.setParams({"PATH=" + s.dir.path().string()});
  db.open();
  auto a = s.table("ID.DB");
  Table b(&other);
  b.setDatabaseName("DB_QK98");
  b.setTableName("ID.DB");
  std::set<std::int64_t> seen;
  for (int i = 0; i < 50; ++i) {
    // The insertion reports false for a value already seen, so a session drawing from a stale copy
    // of the counter fails here at once.
    EXPECT_TRUE(seen.insert(DalsiID(*a, "ODDELENI")).second);
    EXPECT_TRUE(seen.insert(DalsiID(b, "ODDELENI")).second);
  }
  // A hundred distinct values with 100 as the largest also show that no number was skipped.
  EXPECT_EQ(*seen.rbegin(), 100);
}

TEST(IdCounter, TwoProcessesDrawingAThousandEachGetTwoThousandDistinctValues) {
  CounterSet s;
  const fs::path dir = s.dir.path();
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child reports only through its exit status. Leaving by _exit skips the destructors of
      // the inherited set, which would otherwise remove the directory still in use.
      int status = 0;
      try {
        // Opened after the fork, so each process draws through a session of its own.
        engine::Session session;
        auto& db = session.addDatabase("DB_QK98");
        db.setParams({"PATH=" + dir.string()});
        db.open();
        Table counter(&session);
        counter.setDatabaseName("DB_QK98");
        counter.setTableName("ID.DB");
        // The stream closes at the end of the try block, which writes out its buffer; _exit would
        // not do that.
        std::ofstream out(dir / ("ids" + std::to_string(child) + ".txt"));
        for (int i = 0; i < 1000; ++i) out << DalsiID(counter, "NAVRH") << "\n";
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        status = 1;
      }
      ::_exit(status);
    }
    // Waiting starts only after both children are launched, so their draws can overlap.
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::int64_t> ids;
  for (int child = 0; child < 2; ++child) {
    std::ifstream in(dir / ("ids" + std::to_string(child) + ".txt"));
    std::int64_t v;
    int count = 0;
    while (in >> v) {
      ids.insert(v);
      // Lines are counted apart from the set, which would swallow duplicates: a short file and a
      // repeated value fail different checks.
      ++count;
    }
    EXPECT_EQ(count, 1000);
  }
  EXPECT_EQ(ids.size(), 2000u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 2000);
  EXPECT_EQ(counterValue(s, "NAVRH"), 2000.0);
}

}  // namespace
}  // namespace lhp::sources
