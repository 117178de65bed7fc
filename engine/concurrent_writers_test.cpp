// Writes of a cursor and of local SQL while another program changes the same table: each write finds
// its record again under the lock and never lands on another record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/paradox_driver.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

using testing::TempDir;

// Checks cursor and local SQL writes against a Paradox file that a second driver changes in
// between, then compares the whole file with the rows expected. A scenario builds five records,
// places a cursor on ID 40, lets the other driver write, and then runs the write under test. The
// result is read through a newly opened read-only driver, so it shows what the file holds and not
// what the session remembers.
const std::vector<FieldDef> kFields = {{"ID", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 20}};

// T.DB with IDs 10, 20, 30, 40, 50 named "n10".., keyed by ID or not.
std::filesystem::path makeTable(const TempDir& dir, bool keyed) {
  const auto path = dir / "T.DB";
  createParadoxFile(path, kFields, keyed ? 1 : 0, "");
  auto d = openParadoxDriver(path, false, {});
  // Steps of 10 from 10 put ID 40 at position 3 and leave room below, so that a test can insert 5
  // or 7 in front of it.
  for (std::int64_t id = 10; id <= 50; id += 10) d->insert({Value{id}, Value{"n" + std::to_string(id)}});
  return path;
}

// ID -> NAME of every record, in file order.
std::vector<std::pair<std::int64_t, std::string>> rowsOf(const std::filesystem::path& path) {
  auto d = openParadoxDriver(path, true, {});
  std::vector<std::pair<std::int64_t, std::string>> out;
  for (std::int64_t i = 0; i < d->recordCount(); ++i) {
    auto r = d->readRecord(i);
    // std::get throws when a field is null or of another type, so a damaged record ends the test
    // instead of passing as a row.
    out.emplace_back(std::get<std::int64_t>(r[0]), std::get<std::string>(r[1]));
  }
  return out;
}

using Rows = std::vector<std::pair<std::int64_t, std::string>>;

class ConcurrentWritersTest : public ::testing::Test {
 protected:
  // Leaves the cursor on ID 40 at position 3, between 30 and 50, so a write that lands one record
  // off shows up in either neighbour.
  void openCursor(bool keyed) {
    path_ = makeTable(dir_, keyed);
    cursor_.setDatabaseName(dir_.path().string());
    cursor_.setTableName("T.DB");
    cursor_.open();
    ASSERT_TRUE(cursor_.locate("ID", {Value{std::int64_t{40}}}));
  }
  // Another program: a driver of its own on the same file.
  void otherProgram(const std::function<void(TableDriver&)>& write) {
    // The driver lives only for this call; it is closed before the cursor goes on to write.
    auto d = openParadoxDriver(path_, false, {});
    write(*d);
  }
  // Members are destroyed in reverse order: the cursor goes before the session it points to, and
  // both before the directory object.
  TempDir dir_;
  Session session_;
  Table cursor_{&session_};
  std::filesystem::path path_;
};

TEST_F(ConcurrentWritersTest, KeyedRemoveDeletesTheRecordTheCursorStandsOn) {
  openCursor(true);
  // ID 5 sorts to the front, so 40 moves from position 3 to 4 and position 3 now holds 30. A
  // delete by the remembered position would take 30.
  otherProgram([](TableDriver& d) { d.insert({Value{std::int64_t{5}}, Value{std::string("n5")}}); });
  cursor_.remove();
  EXPECT_EQ(rowsOf(path_), (Rows{{5, "n5"}, {10, "n10"}, {20, "n20"}, {30, "n30"}, {50, "n50"}}));
}

TEST_F(ConcurrentWritersTest, KeyedEditChangesTheRecordTheCursorStandsOn) {
  openCursor(true);
  // The edit starts before the other program writes and is posted after, so the position known at
  // edit() is out of date by then.
  cursor_.edit();
  cursor_.setValue("NAME", Value{std::string("edited")});
  // The two inserts push ID 40 from position 3 to 5, and the remove brings it back to 4. Position
  // 3 then holds 30, which must keep its name.
  otherProgram([](TableDriver& d) {
    d.insert({Value{std::int64_t{5}}, Value{std::string("n5")}});
    d.insert({Value{std::int64_t{7}}, Value{std::string("n7")}});
    d.remove(2);  // ID 10
  });
  cursor_.post();
  EXPECT_EQ(rowsOf(path_), (Rows{{5, "n5"}, {7, "n7"}, {20, "n20"}, {30, "n30"}, {40, "edited"}, {50, "n50"}}));
  // The cursor must still stand on the record it wrote, although that record now has another
  // position.
  EXPECT_EQ(cursor_.asInteger("ID"), 40);
}

TEST_F(ConcurrentWritersTest, KeyedWriteOfARecordAnotherProgramRemovedFails) {
  openCursor(true);
  // ID 50 moves up to position 3, where the cursor stood, so a remove by position would delete it.
  otherProgram([](TableDriver& d) { d.remove(3); });  // ID 40
  try {
    cursor_.remove();
    FAIL() << "removed a record another program had removed";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.message(), kRecordChangedByAnotherUser);
    EXPECT_EQ(e.table(), "T.DB");
  }
  // The failed remove must leave the file as the other program left it, with ID 50 still there.
  EXPECT_EQ(rowsOf(path_), (Rows{{10, "n10"}, {20, "n20"}, {30, "n30"}, {50, "n50"}}));
}

// Unkeyed: a record is known only by what it holds. Another program's
// change before it (the record moved) or of it fails the write; an append
// after it does not.
TEST_F(ConcurrentWritersTest, UnkeyedWritesNeverLandOnAnotherRecord) {
  struct Case {
    const char* what;
    std::function<void(TableDriver&)> other;
    bool remove;  // the cursor removes (else edits NAME)
    bool fails;
    Rows after;
  };
  // After remove(0) position 3 holds 50, so both writes fail and 40 stays as it was. After
  // update(3) the position is right but NAME is "other", and that value must survive. An appended
  // 60 goes to position 5 and leaves 40 at position 3, so the write goes through.
  const std::vector<Case> cases = {
      {"edit after a remove before it", [](TableDriver& d) { d.remove(0); }, false, true,
       {{20, "n20"}, {30, "n30"}, {40, "n40"}, {50, "n50"}}},
      {"remove after a remove before it", [](TableDriver& d) { d.remove(0); }, true, true,
       {{20, "n20"}, {30, "n30"}, {40, "n40"}, {50, "n50"}}},
      {"edit after a change of it", [](TableDriver& d) { d.update(3, {Value{std::int64_t{40}}, Value{std::string("other")}}); },
       false, true, {{10, "n10"}, {20, "n20"}, {30, "n30"}, {40, "other"}, {50, "n50"}}},
      {"edit after an append", [](TableDriver& d) { d.insert({Value{std::int64_t{60}}, Value{std::string("n60")}}); }, false,
       false, {{10, "n10"}, {20, "n20"}, {30, "n30"}, {40, "edited"}, {50, "n50"}, {60, "n60"}}},
      {"remove after an append", [](TableDriver& d) { d.insert({Value{std::int64_t{60}}, Value{std::string("n60")}}); }, true,
       false, {{10, "n10"}, {20, "n20"}, {30, "n30"}, {50, "n50"}, {60, "n60"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a directory, session and table of its own, so no change carries over from the
    // case before.
    TempDir dir;
    const auto path = makeTable(dir, false);
    Session session;
    Table t(&session);
    t.setDatabaseName(dir.path().string());
    t.setTableName("T.DB");
    t.open();
    ASSERT_TRUE(t.locate("ID", {Value{std::int64_t{40}}}));
    if (!c.remove) {
      t.edit();
      t.setValue("NAME", Value{std::string("edited")});
    }
    {
      auto d = openParadoxDriver(path, false, {});
      c.other(*d);
    }
    bool failed = false;
    try {
      if (c.remove)
        t.remove();
      else
        t.post();
    } catch (const EngineError& e) {
      failed = true;
      EXPECT_EQ(e.message(), kRecordChangedByAnotherUser);
    }
    EXPECT_EQ(failed, c.fails);
    // Compared for failing cases too: an error alone does not prove that nothing was written.
    EXPECT_EQ(rowsOf(path), c.after);
  }
}

TEST_F(ConcurrentWritersTest, SqlDeleteAndUpdateFindTheirRowsAfterAnotherProgramsInsert) {
  openCursor(true);  // the session holds the table: its rows are as read before the insert
  Database& db = session_.addDatabase("PLAN");
  db.setParams({"PATH=" + dir_.path().string()});
  db.open();
  otherProgram([](TableDriver& d) { d.insert({Value{std::int64_t{5}}, Value{std::string("n5")}}); });
  // The insert of 5 moved ID 40 from position 3 to 4 after the session read its rows, so the
  // delete has to find the row anew.
  runLocalSql(session_, db, "DELETE FROM T WHERE ID = 40", {});
  EXPECT_EQ(rowsOf(path_), (Rows{{5, "n5"}, {10, "n10"}, {20, "n20"}, {30, "n30"}, {50, "n50"}}));
  // With 40 gone, ID 30 is at position 3; inserting 1 moves it to 4, and position 3 then holds 20,
  // which the update must not touch.
  otherProgram([](TableDriver& d) { d.insert({Value{std::int64_t{1}}, Value{std::string("n1")}}); });
  runLocalSql(session_, db, "UPDATE T SET NAME = 'changed' WHERE ID = 30", {});
  EXPECT_EQ(rowsOf(path_), (Rows{{1, "n1"}, {5, "n5"}, {10, "n10"}, {20, "n20"}, {30, "changed"}, {50, "n50"}}));
}

}  // namespace
}  // namespace lhp::engine
