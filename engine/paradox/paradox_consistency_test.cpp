// Tests of what a Paradox table keeps whole under other programs: a file renamed over a held table, a header that
// counts lost records, a killed remove read by a peer, and the permissions of rewritten files.
#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "engine/session.h"
#include "engine/table.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::pxlibRecords;
using lhp::engine::testing::readFile;
using lhp::engine::testing::TempDir;
using lhp::engine::testing::writeFile;

std::vector<FieldDef> twoFields() { return {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 12}}; }
std::vector<Value> row(std::int64_t id, const char* name) { return {Value{id}, Value{std::string(name)}}; }

// A keyed table of the given ids, made and closed.
void makeTable(const fs::path& db, std::initializer_list<std::int64_t> ids, int blockKb = 4) {
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = blockKb;
  ParadoxTable::create(db, twoFields(), o);
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  for (std::int64_t id : ids) t->insert(row(id, "záznam"));
}

std::vector<std::int64_t> idsOf(const fs::path& db) {
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  std::vector<std::int64_t> out;
  for (std::int64_t i = 0; i < t->recordCount(); ++i) out.push_back(std::get<std::int64_t>(t->readField(i, 0)));
  return out;
}

// Another program's save: a new table written beside and renamed over the old one.
void renameNewTableOver(const fs::path& db, std::initializer_list<std::int64_t> ids) {
  const fs::path fresh = db.parent_path() / "fresh" / db.filename();
  fs::create_directories(fresh.parent_path());
  makeTable(fresh, ids);
  const fs::path px = fs::path(db).replace_extension(".PX");
  fs::rename(fs::path(fresh).replace_extension(".PX"), px);
  fs::rename(fresh, db);
  fs::remove_all(fresh.parent_path());
}

std::string failureOf(const std::function<void()>& write) {
  try {
    write();
  } catch (const EngineError& e) {
    return e.message();
  }
  return "no failure";
}

std::uint32_t headerCount(const fs::path& db) {
  const std::string h = readFile(db);
  std::uint32_t n = 0;
  std::memcpy(&n, h.data() + 6, 4);
  return n;
}

void setHeaderCount(const fs::path& db, std::uint32_t n) {
  std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(6);
  f.write(reinterpret_cast<const char*>(&n), 4);
}

TEST(ParadoxReplaced, AWriteToATableRenamedOverIsRefusedAndTheNewFileKeptWhole) {
  struct Case {
    const char* what;
    std::function<void(ParadoxTable&)> write;
  };
  const std::vector<Case> cases = {
      {"insert", [](ParadoxTable& t) { t.insert(row(50, "nový")); }},
      {"update", [](ParadoxTable& t) { t.update(0, row(1, "změněný")); }},
      {"remove", [](ParadoxTable& t) { t.remove(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path db = dir / "TB_CHYBY.DB";
    makeTable(db, {1, 2, 3});
    auto held = ParadoxTable::open(db, OpenMode::ReadWrite);
    ASSERT_EQ(held->recordCount(), 3);
    renameNewTableOver(db, {7});

    EXPECT_EQ(failureOf([&] { c.write(*held); }), kRecordChangedByAnotherUser);
    EXPECT_EQ(idsOf(db), std::vector<std::int64_t>{7}) << "nothing written to either file";
    // The holder now reads the new file, and writes made against it count.
    ASSERT_EQ(held->recordCount(), 1);
    held->insert(row(8, "další"));
    EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{7, 8}));
  }
}

TEST(ParadoxReplaced, AReaderFindsTheFileRenamedOverAtItsRefresh) {
  TempDir dir;
  const fs::path db = dir / "T.DB";
  makeTable(db, {1, 2, 3});
  auto held = ParadoxTable::open(db, OpenMode::ReadOnly);
  renameNewTableOver(db, {7});
  held->refresh();
  ASSERT_EQ(held->recordCount(), 1);
  EXPECT_EQ(std::get<std::int64_t>(held->readField(0, 0)), 7);
}

TEST(ParadoxReplaced, TheCursorsPostAndBulkPostAreRefusedOnceThenGoToTheNewFile) {
  TempDir dir;
  const fs::path db = dir / "TB_CHYBY.DB";
  makeTable(db, {1, 2, 3});
  Session session;
  Database& base = session.addDatabase("PLAN");
  base.setParams({"PATH=" + dir.path().string()});
  base.open();
  Table t(&session);
  t.setDatabaseName("PLAN");
  t.setTableName("TB_CHYBY.DB");
  t.open();
  renameNewTableOver(db, {7});
  t.append();
  t.setValue(0, Value{std::int64_t{50}});
  EXPECT_EQ(failureOf([&] { t.post(); }), kRecordChangedByAnotherUser);
  EXPECT_EQ(idsOf(db), std::vector<std::int64_t>{7});
  t.post();
  EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{7, 50}));

  renameNewTableOver(db, {8});
  EXPECT_EQ(failureOf([&] { t.appendRows({row(60, "a")}); }), kRecordChangedByAnotherUser);
  EXPECT_EQ(idsOf(db), std::vector<std::int64_t>{8});
  t.appendRows({row(60, "a")});
  EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{8, 60}));
}

// Called directly, without a lock held from before the record was read, a
// position names the record it named when the table was read: after another
// program's change the write is refused instead of hitting another record.
TEST(ParadoxDirectWrites, AWriteByPositionAfterAnotherProgramsChangeIsRefused) {
  TempDir dir;
  const fs::path db = dir / "T.DB";
  makeTable(db, {10, 20, 30});
  auto first = ParadoxTable::open(db, OpenMode::ReadWrite);
  ASSERT_EQ(std::get<std::int64_t>(first->readField(0, 0)), 10);
  ParadoxTable::open(db, OpenMode::ReadWrite)->insert(row(5, "před"));
  EXPECT_EQ(failureOf([&] { first->remove(0); }), kRecordChangedByAnotherUser);
  EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{5, 10, 20, 30}));

  ASSERT_EQ(std::get<std::int64_t>(first->readField(0, 0)), 5);
  ParadoxTable::open(db, OpenMode::ReadWrite)->insert(row(1, "ještě před"));
  EXPECT_EQ(failureOf([&] { first->update(0, row(5, "jiný")); }), kRecordChangedByAnotherUser);
  EXPECT_EQ(std::get<std::string>(ParadoxTable::open(db, OpenMode::ReadOnly)->readField(0, 1)), "ještě před");
  first->remove(0);  // the table as the refusal re-read it
  EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{5, 10, 20, 30}));
  // Under a lock held from before the read, the position is the table's as it now is.
  {
    ParadoxTable::WriteLock lock(*first);
    ASSERT_EQ(std::get<std::int64_t>(first->readField(1, 0)), 10);
    first->remove(1);
  }
  EXPECT_EQ(idsOf(db), (std::vector<std::int64_t>{5, 20, 30}));
}

// The header may lead or trail the blocks by the one change a killed writer
// left; a lead of more is damage, reported and left as it is.
TEST(ParadoxHeaderCount, ALeadOfMoreThanOneIsDamageAndTheFileStaysAsItIs) {
  struct Case {
    std::uint32_t header;
    bool damaged;
  };
  for (const Case c : {Case{4, false}, Case{2, false}, Case{5, true}, Case{40, true}}) {
    SCOPED_TRACE(c.header);
    TempDir dir;
    const fs::path db = dir / "ODDELENI.DB";
    makeTable(db, {1, 2, 3});
    setHeaderCount(db, c.header);
    const std::string before = readFile(db);
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      std::string failure;
      try {
        ParadoxTable::open(db, mode).reset();
      } catch (const EngineError& e) {
        failure = e.message();
        EXPECT_EQ(e.table(), "ODDELENI.DB");
      }
      if (c.damaged) {
        EXPECT_NE(failure.find("damaged table: the header counts " + std::to_string(c.header) + " records, the blocks hold 3"),
                  std::string::npos)
            << failure;
        EXPECT_NE(failure.find("file ODDELENI.DB, offset 0x6"), std::string::npos) << failure;
        EXPECT_TRUE(readFile(db) == before) << "a damaged table was changed";
      } else {
        EXPECT_EQ(failure, "");
      }
    }
    if (!c.damaged) {
      EXPECT_EQ(headerCount(db), 3u) << "the writer's open and close put the count right";
    }
  }
}

// A remove killed at any of its header writes leaves a table a peer reads
// whole: the header never counts a record the blocks no longer hold.
TEST(ParadoxCrash, AKilledRemoveLeavesAHeaderThatAPeerCanRead) {
  struct Case {
    const char* what;
    std::int64_t index;
  };
  // 1 KiB blocks of 16-byte records: 63 a block, 64 records in two or more blocks.
  for (const Case c : {Case{"the first", 0}, Case{"one in the middle", 30}, Case{"the last", 63}}) {
    SCOPED_TRACE(c.what);
    int headers = 0;
    {
      TempDir clean;
      const fs::path db = clean / "NAVRH.DB";
      makeTable(db, {}, 1);
      {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
        ParadoxTable::WriteLock lock(*t);
        for (std::int64_t id = 0; id < 64; ++id) t->insert(row(id, "záznam"));
      }
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      testing::setRewriteStepHook([&](std::string_view step) { headers += step == "header"; });
      t->remove(c.index);
      testing::setRewriteStepHook({});
    }
    ASSERT_GE(headers, 1);
    for (int killAt = 1; killAt <= headers; ++killAt) {
      SCOPED_TRACE(killAt);
      TempDir dir;
      const fs::path db = dir / "NAVRH.DB";
      makeTable(db, {}, 1);
      {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
        ParadoxTable::WriteLock lock(*t);
        for (std::int64_t id = 0; id < 64; ++id) t->insert(row(id, "záznam"));
      }
      pid_t pid = ::fork();
      if (pid == 0) {
        auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
        int seen = 0;
        testing::setRewriteStepHook([&](std::string_view step) {
          if (step == "header" && ++seen == killAt) ::_exit(0);
        });
        t->remove(c.index);
        ::_exit(1);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      const std::int64_t blocks = ParadoxTable::open(db, OpenMode::ReadOnly)->recordCount();
      EXPECT_LE(headerCount(db), static_cast<std::uint32_t>(blocks)) << "the header counts a removed record";
      EXPECT_EQ(pxlibRecords(db), "records " + std::to_string(headerCount(db)));
    }
  }
}

// Files written in place of others keep their permissions; new ones follow the umask.
class ParadoxFileModes : public ::testing::TestWithParam<mode_t> {
 protected:
  void SetUp() override { oldMask_ = ::umask(002); }
  void TearDown() override { ::umask(oldMask_); }
  mode_t oldMask_ = 0;
};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST_P(ParadoxFileModes, EveryRewrittenFileKeepsTheModeOfTheFileItReplaces) {
  const mode_t mode = GetParam();
  TempDir dir;
  const fs::path db = dir / "POROST.DB";
  CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 12}, {"POZN", FieldType::Memo, 10}}, o);
  ParadoxTable::createIndex(db, "NAZEV", {1});
  const std::vector<fs::path> files = {db, dir / "POROST.MB", dir / "POROST.PX", dir / "POROST.X02", dir / "POROST.Y02"};
  for (const fs::path& f : files) EXPECT_EQ(modeOf(f), 0664u) << f << ": a new file follows the umask";
  for (const fs::path& f : files) fs::permissions(f, static_cast<fs::perms>(mode));

  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"a writer's close", [&] { ParadoxTable::open(db, OpenMode::ReadWrite)->insert({Value{std::int64_t{1}}, Value{std::string("a")}, Value{std::string("dlouhá poznámka")}}); }},
      {"restructure", [&] { ParadoxTable::restructure(db, {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 12}, {"POZN", FieldType::Memo, 20}}, {0, 1, 2}); }},
      {"empty", [&] { ParadoxTable::empty(db); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    write();
    for (const fs::path& f : files) EXPECT_EQ(modeOf(f), mode) << f;
  }
}

INSTANTIATE_TEST_SUITE_P(GroupSharedAndOwnerOnly, ParadoxFileModes, ::testing::Values(mode_t{0660}, mode_t{0600}));

}  // namespace
}  // namespace lhp::engine::paradox
