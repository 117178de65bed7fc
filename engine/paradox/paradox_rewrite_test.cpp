// Recovery from a restructure killed while it wrote the new table's primary index.
#include "engine/paradox/paradox_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::TempDir;

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Invariant 7: the leftovers of a rewrite killed before its journal are removed by the next open.
TEST(ParadoxRewriteRecovery, AHalfWrittenIndexOfTheNewTableIsRemoved) {
  TempDir dir;
  const fs::path db = dir / "PORAST.DB";
  CreateOptions o;
  o.keyFieldCount = 1;
  ParadoxTable::create(db, {{"ID", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 20}}, o);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 1; i <= 50; ++i) t->insert({std::int64_t{i}, "porost " + std::to_string(i)});
  }
  const auto files = filesIn(dir.path());

  pid_t pid = ::fork();
  if (pid == 0) {
    // Killed while the new table's .PX is written: beside the new .DB lies
    // the part of the index written so far, under its temporary name.
    testing::setRewriteStepHook([&](std::string_view step) {
      if (step != "index") return;
      std::ofstream(dir / "PORAST~new.PX.new~", std::ios::binary) << std::string(700, '\x01');
      ::_exit(0);
    });
    try {
      ParadoxTable::restructure(db, {{"ID", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 40}}, {0, 1});
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(dir / "PORAST~new.DB"));

  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  EXPECT_EQ(t->recordCount(), 50);
  EXPECT_EQ(t->fields()[1].size, 20);
  EXPECT_EQ(filesIn(dir.path()), files);
}

}  // namespace
}  // namespace lhp::engine::paradox
