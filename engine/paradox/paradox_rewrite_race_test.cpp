// A writer that waits for a table's lock while rewrites replace the table ends on the table's current file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>

#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::TempDir;

const std::vector<FieldDef> kFields = {{"ID", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 10}};

ino_t inodeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether some flock request on the file with this inode waits (/proc/locks
// shows a waiter as "N: -> FLOCK ... maj:min:inode ...").
bool lockWaiterOn(ino_t ino) {
  std::ifstream in("/proc/locks");
  const std::string needle = ":" + std::to_string(ino) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos && line.find(needle) != std::string::npos)
      return true;
  return false;
}

TEST(ParadoxRewriteRace, AWriterWaitingThroughTwoRewritesEndsOnTheTablesCurrentFile) {
  TempDir dir;
  const fs::path path = dir / "T.DB";
  ParadoxTable::create(path, kFields);
  {
    auto t = ParadoxTable::open(path, OpenMode::ReadWrite);
    t->insert({Value{std::int64_t{1}}, Value{std::string("a")}});
    t->insert({Value{std::int64_t{2}}, Value{std::string("b")}});
  }
  auto waiting = ParadoxTable::open(path, OpenMode::ReadWrite);  // holds the first file
  ParadoxTable::restructure(path, kFields, {0, 1});              // the first rewrite
  // The second rewrite (empty) holds the lock of the first replacement; the
  // waiting program's insert finds the first replacement and waits for it.
  std::thread writer;
  bool started = false, blocked = false;
  std::string refused;
  lhp::engine::paradox::testing::setRewriteStepHook([&](std::string_view step) {
    if (step != "write" || started) return;
    started = true;
    const ino_t firstReplacement = inodeOf(path);
    writer = std::thread([&] {
      try {
        waiting->insert({Value{std::int64_t{3}}, Value{std::string("c")}});
      } catch (const EngineError& e) {
        refused = e.message();
      }
    });
    for (int i = 0; i < 20000 && !blocked; ++i) {
      blocked = lockWaiterOn(firstReplacement);
      if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  ParadoxTable::empty(path);
  lhp::engine::paradox::testing::setRewriteStepHook({});
  ASSERT_TRUE(started);
  writer.join();
  ASSERT_TRUE(blocked) << "the writer never waited for the first replacement's lock";
  // The row was meant for the file the writer had read: refused, and the
  // writer holds the current file, where its next insert goes.
  EXPECT_EQ(refused, kRecordChangedByAnotherUser);
  EXPECT_EQ(waiting->recordCount(), 0);
  waiting->insert({Value{std::int64_t{3}}, Value{std::string("c")}});
  auto onDisk = ParadoxTable::open(path, OpenMode::ReadOnly);
  EXPECT_EQ(waiting->recordCount(), 1);
  ASSERT_EQ(onDisk->recordCount(), 1);
  EXPECT_EQ(onDisk->readRecord(0)[0], Value{std::int64_t{3}});
}

}  // namespace
}  // namespace lhp::engine::paradox
