// The transfer killed at any write, and another program writing the target meanwhile.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "engine/session.h"
#include "engine/test_support.h"
#include "sources/id_counter.h"
#include "transfer/transfer_engine.h"
#include "transfer/transfer_journal.h"
#include "transfer/transfer_test_support.h"

namespace lhp::transfer {
namespace {

using namespace testing;
using L = PlanLevel;
namespace fs = std::filesystem;

// "Všechna data"; the existing sub-compartment 2A of the sample is replaced,
// so a kill can also fall between the new unit and the old one's deletion.
void RunAll(const fs::path& zrkDir, int killAt) {
  ScopedRecordingUi ui;
  struct Layout {
    fs::path r;
    const fs::path& root() const { return r; }
    fs::path zrkIni() const { return r / "zrk.ini"; }
  } layout{zrkDir};
  Forms forms(layout);
  ScriptedDialog dialog;
  for (int i = 0; i < 8; ++i) dialog.script.push_back({"P", ""});
  TransferEngine engine(*forms.source, *forms.target, dialog);
  int writes = 0;
  TransferEngine::SetWriteHook([&] {
    if (++writes == killAt) ::kill(::getpid(), SIGKILL);
  });
  engine.KopirujVse();
  TransferEngine::SetWriteHook(nullptr);
  if (killAt < 0) std::printf("writes %d\n", writes);
}

// The run with no kill, in a child as the killed ones: its number of writes.
template <class Copy>
int CountWrites(const Copy& copy) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFd[1], STDOUT_FILENO);
    RunAll(copy.root(), -1);
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  char buf[64] = {};
  const ssize_t n = ::read(pipeFd[0], buf, sizeof buf - 1);
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  int writes = -1;
  if (n > 0) std::sscanf(buf, "writes %d", &writes);
  return writes;
}

// The number of kills of a run: a tenth under AddressSanitizer, where every
// form opened in every child costs many times as much.
int Kills(int full) {
#if defined(__SANITIZE_ADDRESS__)
  return full / 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return full / 10;
#else
  return full;
#endif
#else
  return full;
#endif
}

// A kill loses the process, never the page cache, so the copies may live in
// memory: the runs then do not wait on the disk's syncs.
class CopiesInMemory {
 public:
  CopiesInMemory() {
    if (const char* t = std::getenv("TMPDIR")) old_ = t;
    if (fs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  ~CopiesInMemory() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

template <class Copy>
void KillAndCheck(const std::function<std::unique_ptr<Copy>()>& make, int kills, unsigned seed, bool peer) {
  CopiesInMemory memory;
  // What every unit is before and after a whole run.
  std::map<std::string, std::string> before, after;
  int total = 0;
  {
    auto copy = make();
    {
      Forms f(*copy);
      before = DumpPlan(*f.target);
    }
    total = CountWrites(*copy);
    ASSERT_GT(total, 10);
    Forms f(*copy);
    after = DumpPlan(*f.target);
    ASSERT_NE(before, after);
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> at(1, total);
  for (int k = 0; k < kills; ++k) {
    const int killAt = at(random);
    auto copy = make();
    const auto sourceBytes = sources::testing::treeBytes(copy->sourceData());
    const pid_t pid = ::fork();
    if (pid == 0) {
      RunAll(copy->root(), killAt);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "kill at " << killAt;
    // The next transfer finishes what the killed one left.
    ScopedRecordingUi ui;
    Forms f(*copy);
    ASSERT_EQ(f.target->Status(), sources::Ovr98Status::Open) << killAt;
    ScriptedDialog dialog;
    TransferEngine engine(*f.source, *f.target, dialog);
    EXPECT_FALSE(fs::exists(TransferJournal::FileIn(copy->targetData()))) << killAt;
    const auto plan = DumpPlan(*f.target);
    for (const auto& [odd, unit] : plan) {
      const bool asBefore = before.count(odd) && before.at(odd) == unit;
      const bool whole = after.count(odd) && after.at(odd) == unit;
      EXPECT_TRUE(asBefore || whole) << "compartment " << odd << ", kill at write " << killAt;
    }
    for (const auto& [odd, unit] : before) EXPECT_TRUE(plan.count(odd)) << "compartment " << odd << " lost";
    EXPECT_TRUE(DuplicateIds(*f.target).empty()) << killAt;
    EXPECT_TRUE(Orphans(*f.target).empty()) << killAt;
    EXPECT_EQ(sources::testing::treeBytes(copy->sourceData()), sourceBytes) << killAt;
    // pxlib reads every table after every fifth kill.
    if (peer && k % 5 == 0) {
      for (const auto& e : fs::directory_iterator(copy->targetData())) {
        if (!SameTextAscii(e.path().extension().string(), ".DB")) continue;
        EXPECT_EQ(engine::testing::pxlibRecords(e.path()).rfind("records", 0), 0u)
            << e.path().filename() << " after a kill at " << killAt;
      }
    }
  }
}

TEST(TransferKill, EveryUnitIsAsBeforeOrWholeAfterAKillAtAnyWrite) {
  KillAndCheck<SampleCopy>([] { return std::make_unique<SampleCopy>(); }, Kills(40), 45, true);
}

TEST(TransferKill, AGeneratedPlanKilledAnywhereKeepsItsUnitsWhole) {
  // Made once, copied for each run.
  CopiesInMemory memory;
  static GeneratedPair pristine(2);
  struct Copy {
    sources::testing::TempDir dir;
    Copy() { fs::copy(pristine.root(), dir.path(), fs::copy_options::recursive); rebind(); }
    void rebind() const {
      std::ofstream(zrkIni()) << "[DATABASE]\nDATA=PATH=" << targetData().string() << "\nDataNacist=PATH="
                              << sourceData().string() << "\nSORVEL=NE\nCISELNIK=" << (root() / "CISELNIK").string()
                              << "\n";
    }
    const fs::path& root() const { return dir.path(); }
    fs::path zrkIni() const { return root() / "zrk.ini"; }
    fs::path targetData() const { return root() / "target" / "DATA"; }
    fs::path sourceData() const { return root() / "source" / "DATA"; }
  };
  KillAndCheck<Copy>([] { return std::make_unique<Copy>(); }, Kills(30), 7, true);
}

// Another program posts compartments of its own into the target while the
// transfer writes, numbered from the same counter: none of them is lost or
// changed, whether the transfer's unit is kept or taken back.
TEST(TransferConcurrency, AnotherWritersRowsSurviveTheTransferAndItsRollback) {
  struct Case {
    std::string what;
    int failAt;  // the write at which the transfer fails; 0 none
  };
  for (const Case& c : {Case{"whole", 0}, Case{"taken back", 9}}) {
    SampleCopy sample;
    ScopedRecordingUi ui;
    Forms forms(sample);
    ScriptedDialog dialog;
    dialog.script = {{"N", ""}};
    TransferEngine engine(*forms.source, *forms.target, dialog);
    engine::Session other;
    auto open = [&](const char* name) {
      auto t = std::make_unique<engine::Table>(&other);
      t->setDatabaseName(sample.targetData().string());
      t->setTableName(name);
      t->open();
      return t;
    };
    auto ids = open("ID.DB");
    auto compartments = open("ODDELENI.DB");
    std::map<std::string, std::string> theirs;  // ID -> ODD
    int writes = 0;
    TransferEngine::SetWriteHook([&] {
      ++writes;
      if (c.failAt && writes == c.failAt) throw Exception("disk full");
      if (writes % 3 != 0) return;
      const std::int64_t id = sources::DalsiID(*ids, "ODDELENI");
      compartments->append();
      compartments->setInteger("ID", id);
      compartments->setInteger("VAZBA", 1);
      compartments->setInteger("ODD", 100 + writes);
      compartments->post();
      compartments->flushBuffers();
      theirs[std::to_string(id)] = std::to_string(100 + writes);
    });
    try {
      engine.KopirujVse();
      EXPECT_EQ(c.failAt, 0) << c.what;
    } catch (const Exception&) {
      EXPECT_NE(c.failAt, 0) << c.what;
    }
    TransferEngine::SetWriteHook(nullptr);
    ASSERT_FALSE(theirs.empty());
    std::map<std::string, std::string> found;
    for (const Row& r : Rows(*forms.target, L::Oddeleni)) found[r.at("ID")] = r.at("ODD");
    for (const auto& [id, odd] : theirs) {
      ASSERT_TRUE(found.count(id)) << c.what << ": their compartment " << odd << " lost";
      EXPECT_EQ(found.at(id), odd) << c.what;
    }
    EXPECT_TRUE(DuplicateIds(*forms.target).empty()) << c.what;
    EXPECT_TRUE(Orphans(*forms.target).empty()) << c.what;
    const auto plan = DumpPlan(*forms.target);
    EXPECT_EQ(plan.count("1"), c.failAt ? 0u : 1u) << c.what;
  }
}

}  // namespace
}  // namespace lhp::transfer
