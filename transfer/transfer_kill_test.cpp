// The transfer killed at any write, and another program writing the target meanwhile.
#include <poll.h>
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
  // The child would write what this process still holds of its output into the pipe.
  std::fflush(stdout);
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

// Another program, a process of its own: for each compartment number read
// from `requests` it posts a compartment into the target, numbered from the
// target's counter, and answers "ID ODD" on `answers`. Its writes wait for
// the locks of the transfer's unit as any other program's do.
[[noreturn]] void OtherWriter(const fs::path& data, int requests, int answers) {
  try {
    ScopedRecordingUi ui;
    engine::Session other;
    auto open = [&](const char* name) {
      auto t = std::make_unique<engine::Table>(&other);
      t->setDatabaseName(data.string());
      t->setTableName(name);
      t->open();
      return t;
    };
    auto ids = open("ID.DB");
    auto compartments = open("ODDELENI.DB");
    int odd = 0;
    while (::read(requests, &odd, sizeof odd) == static_cast<ssize_t>(sizeof odd)) {
      const std::int64_t id = sources::DalsiID(*ids, "ODDELENI");
      compartments->append();
      compartments->setInteger("ID", id);
      compartments->setInteger("VAZBA", 1);
      compartments->setInteger("ODD", odd);
      compartments->post();
      compartments->flushBuffers();
      const std::string line = std::to_string(id) + " " + std::to_string(odd) + "\n";
      if (::write(answers, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(2);
    }
  } catch (...) {
    ::_exit(1);
  }
  ::_exit(0);
}

// The other writer's end of the test: requests and their answers.
class OtherProgram {
 public:
  explicit OtherProgram(const fs::path& data) {
    int req[2], ans[2];
    if (::pipe(req) != 0 || ::pipe(ans) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(req[1]);
      ::close(ans[0]);
      OtherWriter(data, req[0], ans[1]);
    }
    ::close(req[0]);
    ::close(ans[1]);
    requests_ = req[1];
    answers_ = ans[0];
  }
  ~OtherProgram() {
    if (requests_ >= 0) finish();
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void post(int odd) {
    if (::write(requests_, &odd, sizeof odd) != static_cast<ssize_t>(sizeof odd)) std::abort();
  }
  // The next answer, waited for at most `seconds`; empty when none came.
  std::string answer(int seconds) {
    std::string line;
    for (;;) {
      if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
        line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      pollfd p{answers_, POLLIN, 0};
      if (::poll(&p, 1, seconds * 1000) <= 0) return {};
      char buf[256];
      const ssize_t n = ::read(answers_, buf, sizeof buf);
      if (n <= 0) return {};
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Every answer still to come, once the other program has done its posts;
  // its exit status.
  int finish(std::vector<std::string>* rest = nullptr) {
    ::close(requests_);
    requests_ = -1;
    for (std::string line; !(line = answer(60)).empty();) {
      if (rest) rest->push_back(line);
    }
    ::close(answers_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return status;
  }

 private:
  pid_t pid_ = -1;
  int requests_ = -1, answers_ = -1;
  std::string pending_;
};

// A dialog during which the other program's post must get through: the
// transfer holds no lock behind it.
class DialogWhileOtherWrites : public ScriptedDialog {
 public:
  explicit DialogWhileOtherWrites(OtherProgram& other) : other_(other) {}
  bool Ask(const ConflictQuestion& question) override {
    other_.post(900 + static_cast<int>(++asks));
    answered.push_back(other_.answer(20));
    return ScriptedDialog::Ask(question);
  }
  std::size_t asks = 0;
  std::vector<std::string> answered;

 private:
  OtherProgram& other_;
};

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
    OtherProgram other(sample.targetData());
    ScopedRecordingUi ui;
    Forms forms(sample);
    DialogWhileOtherWrites dialog(other);
    dialog.script = {{"N", ""}};
    TransferEngine engine(*forms.source, *forms.target, dialog);
    std::map<std::string, std::string> theirs;  // ID -> ODD
    auto note = [&](const std::string& line) {
      const auto space = line.find(' ');
      ASSERT_NE(space, std::string::npos) << line;
      theirs[line.substr(0, space)] = line.substr(space + 1);
    };
    int writes = 0;
    TransferEngine::SetWriteHook([&] {
      ++writes;
      if (c.failAt && writes == c.failAt) throw Exception("disk full");
      if (writes % 3 == 0) other.post(100 + writes);
    });
    try {
      engine.KopirujVse();
      EXPECT_EQ(c.failAt, 0) << c.what;
    } catch (const Exception&) {
      EXPECT_NE(c.failAt, 0) << c.what;
    }
    TransferEngine::SetWriteHook(nullptr);
    // Posted while the dialog was shown, in the middle of the transfer.
    if (!c.failAt) {
      EXPECT_GT(dialog.asks, 0u) << c.what;
    }
    for (const std::string& line : dialog.answered) {
      ASSERT_FALSE(line.empty()) << c.what << ": the other program waited through a dialog";
      note(line);
    }
    std::vector<std::string> rest;
    EXPECT_EQ(other.finish(&rest), 0) << c.what;
    for (const std::string& line : rest) note(line);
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
