// Stress runs over one Paradox table: a posting process killed at random, three writer processes and a
// reader through the cursor API and local SQL, restructures racing a writer. Every run checks what each
// program was told against the table, through our reader, pxlib and the secondary index.
// LHP_STRESS_SCALE=n multiplies the rounds (default 1, the CI run).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"

namespace lhp::engine {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::pxlibPeer;
using lhp::engine::testing::pxlibRecords;
using testing::TempDir;
using paradox::OpenMode;
using paradox::ParadoxTable;

int scale() {
  const char* s = std::getenv("LHP_STRESS_SCALE");
  const int n = s ? std::atoi(s) : 1;
  return n > 0 ? n : 1;
}

const std::vector<FieldDef> kFields = {{"ID", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 20}};

// T.DB keyed by ID with a maintained index on NAME (T.X02).
fs::path makeTable(const TempDir& dir) {
  const fs::path db = dir / "T.DB";
  paradox::CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;  // many blocks: splits and new blocks often
  ParadoxTable::create(db, kFields, o);
  ParadoxTable::createIndex(db, "NAME", {1});
  return db;
}

std::map<std::int64_t, std::string> rowsOf(const fs::path& db) {
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  std::map<std::int64_t, std::string> out;
  for (std::int64_t i = 0; i < t->recordCount(); ++i) {
    auto r = t->readRecord(i);
    out[std::get<std::int64_t>(r.at(0))] = std::get<std::string>(r.at(1));
  }
  return out;
}

// The table as our reader, pxlib (with the .PX) and pxlib over the secondary
// index see it, after a writer opened and closed it (which repairs what a
// killed writer left).
void expectWholeThroughEveryReader(const fs::path& db, std::size_t records) {
  ParadoxTable::open(db, OpenMode::ReadWrite).reset();
  const std::string want = "records " + std::to_string(records);
  EXPECT_EQ(pxlibRecords(db, fs::path(db).replace_extension(".PX")), want);
  EXPECT_EQ(pxlibRecords(fs::path(db).replace_extension(".X02")), want);
}

// Runs poster in a child process that acknowledges each of its posts
// through the given pipe end, kills it once acksBeforeKill acknowledgements
// came and answers all it sent, those the kill overtook too; nothing when
// the poster ended by itself.
std::optional<std::vector<std::int64_t>> acksOfKilledPoster(int acksBeforeKill, const std::function<void(int)>& poster) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe for the poster";
    return std::nullopt;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    try {
      poster(fds[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "poster: %s\n", e.what());
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<std::int64_t> acks;
  std::int64_t v;
  while (static_cast<int>(acks.size()) < acksBeforeKill && ::read(fds[0], &v, sizeof v) == sizeof v) acks.push_back(v);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  while (::read(fds[0], &v, sizeof v) == sizeof v) acks.push_back(v);
  ::close(fds[0]);
  if (!WIFSIGNALED(status)) return std::nullopt;
  return acks;
}

void openCursor(Table& t, const fs::path& db) {
  t.setDatabaseName(db.parent_path().string());
  t.setTableName(db.filename().string());
  t.open();
}

// One acknowledgement through a pipe: id >= 0 inserted with its name's
// number, -id - 1 removed.
void ack(int fd, std::int64_t v) {
  if (::write(fd, &v, sizeof v) != sizeof v) ::_exit(3);
}

TEST(ConcurrentStress, APostingProcessKilledAtRandomKeepsEveryAcknowledgedPost) {
  ASSERT_FALSE(pxlibPeer().empty());
  TempDir dir;
  const fs::path db = makeTable(dir);
  std::mt19937 rng(12345);
  std::map<std::int64_t, std::string> expected;  // acknowledged state
  std::int64_t next = 0;
  const int rounds = 25 * scale();
  for (int round = 0; round < rounds; ++round) {
    const std::int64_t first = next;
    const int acksBeforeKill = std::uniform_int_distribution<int>(1, 40)(rng);
    const auto killed = acksOfKilledPoster(acksBeforeKill, [&](int fd) {
      Session s;
      Table t(&s);
      openCursor(t, db);
      for (std::int64_t i = first;; ++i) {
        const std::int64_t id = (i * 7919) % 1000003;  // keys all over the table
        t.insert();
        t.setInteger("ID", id);
        t.setValue("NAME", Value{"n" + std::to_string(i % 997)});
        t.post();
        ack(fd, id);
        if (i % 5 == 4 && t.locate("ID", {Value{(first * 7919) % 1000003}})) {
          t.remove();
          ack(fd, -((first * 7919) % 1000003) - 1);
        }
      }
    });
    ASSERT_TRUE(killed) << "the poster ended by itself in round " << round;
    const std::vector<std::int64_t>& acks = *killed;
    std::int64_t i = first;
    for (std::int64_t a : acks) {
      if (a >= 0) {
        expected[a] = "n" + std::to_string(i % 997);
        ++i;
      } else {
        expected.erase(-a - 1);
      }
    }
    // The post the kill interrupted may be there or not; nothing else differs.
    const std::int64_t interrupted = (i * 7919) % 1000003;
    next = i + 1;
    auto rows = rowsOf(db);
    if (rows.count(interrupted) && !expected.count(interrupted)) expected[interrupted] = "n" + std::to_string(i % 997);
    const std::int64_t firstId = (first * 7919) % 1000003;
    if (!rows.count(firstId)) expected.erase(firstId);  // a remove the kill interrupted
    ASSERT_EQ(rows, expected) << "round " << round;
    expectWholeThroughEveryReader(db, expected.size());
  }
}

// The same table filled by bulk posts through the cursor (Table::appendRows),
// each of a few hundred rows at keys all over the table, by a process killed
// at random: every acknowledged post is there whole, the interrupted one
// wholly or not at all, and pxlib reads the table through the .PX and the
// secondary index once a writer opened it.
TEST(ConcurrentStress, ABulkPostingProcessKilledAtRandomKeepsEveryAcknowledgedPost) {
  ASSERT_FALSE(pxlibPeer().empty());
  TempDir dir;
  const fs::path db = makeTable(dir);
  std::mt19937 rng(4321);
  std::map<std::int64_t, std::string> expected;
  std::int64_t next = 0;  // the first post of the next round
  constexpr std::int64_t kRows = 300;
  auto rowsOfPost = [](std::int64_t post) {
    std::vector<std::vector<Value>> rows;
    for (std::int64_t k = 0; k < kRows; ++k)
      rows.push_back({Value{((post * kRows + k) * 7919) % 1000003}, Value{"b" + std::to_string(post % 997)}});
    return rows;
  };
  const int rounds = 15 * scale();
  for (int round = 0; round < rounds; ++round) {
    const std::int64_t first = next;
    const int acksBeforeKill = std::uniform_int_distribution<int>(0, 6)(rng);
    const auto killed = acksOfKilledPoster(acksBeforeKill, [&](int fd) {
      Session s;
      Table t(&s);
      openCursor(t, db);
      for (std::int64_t post = first;; ++post) {
        t.appendRows(rowsOfPost(post));
        ack(fd, post);
      }
    });
    ASSERT_TRUE(killed) << "the poster ended by itself in round " << round;
    std::int64_t posts = static_cast<std::int64_t>(killed->size());
    for (std::int64_t post = first; post < first + posts; ++post)
      for (const auto& r : rowsOfPost(post)) expected[std::get<std::int64_t>(r[0])] = std::get<std::string>(r[1]);
    auto rows = rowsOf(db);
    const auto interrupted = rowsOfPost(first + posts);
    if (rows.count(std::get<std::int64_t>(interrupted.front()[0]))) {
      for (const auto& r : interrupted) expected[std::get<std::int64_t>(r[0])] = std::get<std::string>(r[1]);
      ++posts;
    }
    next = first + posts + 1;
    ASSERT_EQ(rows, expected) << "round " << round;
    expectWholeThroughEveryReader(db, expected.size());
  }
}

// Three writer processes (two through cursors, one through local SQL) and a
// reader on one table; each writer inserts, renames and removes records of
// its own ID range and the table ends with exactly what each of them did.
TEST(ConcurrentStress, ThreeWritersAndAReaderThroughCursorsAndLocalSql) {
  ASSERT_FALSE(pxlibPeer().empty());
  const int ops = 40 * scale();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const fs::path db = makeTable(dir);
    auto writer = [&](int w) {
      try {
        Session s;
        Database& data = s.addDatabase("DATA");
        data.setParams({"PATH=" + dir.path().string()});
        data.open();
        Table t(&s);
        openCursor(t, db);
        for (int i = 0; i < ops; ++i) {
          const std::int64_t id = w * 100000 + i * 3 + round;  // interleaved with the other writers' keys
          const std::int64_t old = w * 100000 + (i / 2) * 3 + round;
          if (w == 2) {
            runLocalSql(s, data, "INSERT INTO T (ID, NAME) VALUES (:id, :name)", {{"id", Value{id}}, {"name", Value{std::string("w2")}}});
            if (i % 3 == 2) runLocalSql(s, data, "UPDATE T SET NAME = 'u2' WHERE ID = :id", {{"id", Value{old}}});
            if (i % 4 == 3) runLocalSql(s, data, "DELETE FROM T WHERE ID = :id", {{"id", Value{old}}});
          } else {
            t.insert();
            t.setInteger("ID", id);
            t.setValue("NAME", Value{"w" + std::to_string(w)});
            t.post();
            if (i % 3 == 2 && t.locate("ID", {Value{old}})) {
              t.edit();
              t.setValue("NAME", Value{"u" + std::to_string(w)});
              t.post();
            }
            if (i % 4 == 3 && t.locate("ID", {Value{old}})) t.remove();
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "writer %d: %s\n", w, e.what());
        ::_exit(2);
      }
      ::_exit(0);
    };
    std::vector<pid_t> writers;
    for (int w = 0; w < 3; ++w) {
      pid_t pid = ::fork();
      if (pid == 0) writer(w);
      writers.push_back(pid);
    }
    pid_t reader = ::fork();
    if (reader == 0) {
      try {
        Session s;
        Table t(&s);
        openCursor(t, db);
        for (int k = 0; k < ops; ++k) {
          t.refresh();
          for (t.first(); !t.eof(); t.next()) {
            const std::string name = t.asString("NAME");
            if (name.size() != 2 || (name[0] != 'w' && name[0] != 'u')) ::_exit(4);  // a torn or foreign record
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "reader: %s\n", e.what());
        ::_exit(2);
      }
      ::_exit(0);
    }
    writers.push_back(reader);
    for (pid_t pid : writers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << pid << " status " << status;
    }
    // What each writer did, replayed alone.
    std::map<std::int64_t, std::string> expected;
    for (int w = 0; w < 3; ++w) {
      for (int i = 0; i < ops; ++i) {
        const std::int64_t id = w * 100000 + i * 3 + round;
        const std::int64_t old = w * 100000 + (i / 2) * 3 + round;
        expected[id] = "w" + std::to_string(w);
        if (i % 3 == 2 && expected.count(old)) expected[old] = "u" + std::to_string(w);
        if (i % 4 == 3) expected.erase(old);
      }
    }
    EXPECT_EQ(rowsOf(db), expected);
    expectWholeThroughEveryReader(db, expected.size());
  }
}

// Restructures (the name field widened and narrowed again) replace the table
// while a writer process posts through a cursor: a post made against a table
// that was replaced since is refused ("record changed by another user") and
// posted again, and every post lands in the table that has the name.
TEST(ConcurrentStress, RestructuresRacingAWriterLoseNoPost) {
  TempDir dir;
  const fs::path db = dir / "T.DB";
  paradox::CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(db, kFields, o);
  const int posts = 300 * scale();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    try {
      Session s;
      Table t(&s);
      openCursor(t, db);
      for (std::int64_t i = 0; i < posts; ++i) {
        t.insert();
        t.setInteger("ID", i);
        t.setValue("NAME", Value{"p" + std::to_string(i)});
        for (int refused = 0;; ++refused) {
          try {
            t.post();
            break;
          } catch (const EngineError& e) {
            // (once a restructure: the next may replace the table before the retry)
            if (e.message() != kRecordChangedByAnotherUser || refused > 1000) throw;
          }
        }
        ack(fds[1], i);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer: %s\n", e.what());
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // A restructure after every few acknowledged posts, until the writer is done.
  std::int64_t v;
  int acks = 0, restructures = 0;
  while (::read(fds[0], &v, sizeof v) == sizeof v) {
    if (++acks % 7 != 0) continue;
    std::vector<FieldDef> f = kFields;
    f[1].size = restructures % 2 ? 20 : 30;
    ParadoxTable::restructure(db, f, {0, 1});
    ++restructures;
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  EXPECT_EQ(acks, posts);
  EXPECT_GT(restructures, 0);
  auto rows = rowsOf(db);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(posts));
  for (std::int64_t i = 0; i < posts; ++i) EXPECT_EQ(rows[i], "p" + std::to_string(i));
}

}  // namespace
}  // namespace lhp::engine
