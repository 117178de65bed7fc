// Kill tests of the unit administration: a program killed at a random moment leaves every unit before or after the operation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <random>
#include <thread>

#include "framework/core/ui_services.h"
#include "sources/plan_admin_test_support.h"
#include "sources/plan_unit_admin.h"
#include "sources/unit_selection.h"

namespace lhp::sources {
namespace {

using testing_plandb::AdminTest;
using testing_plandb::FillUnit;
using testing_plandb::PictureOf;
using testing_plandb::UnitPicture;

// `KNew` has no rows after a reset; renumbering and copying create it. No operation here is aimed
// at `KC`, so its picture shows whether a neighbouring unit was harmed.
constexpr LHCKey KA{100001, 0}, KB{100002, 0}, KC{100003, 0}, KNew{200000, 1};
constexpr int kCompartments = 12;

// Fixed answers, since nobody can be asked in the child process. `AskOddId` takes the first number
// offered and so needs a list that is not empty.
struct KillPrompts : SelectionPrompts {
  std::optional<LHCKey> AskKey(const LHCKey&) override { return KB; }
  bool AskCommit() override { return true; }
  std::int64_t AskOddId(std::int64_t, const std::vector<std::int64_t>& f) override { return f.front(); }
};

class AdminKillTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    // A skip in the base class does not end this method, so it must return itself before it uses a
    // connection.
    if (IsSkipped()) return;
    nova.Attach(connectSecond());
    reset();
  }
  // Every table of both databases back to units A, B and C.
  void reset() {
    // Emptying both databases also removes what an earlier copy left in the second one; only the
    // first is filled again.
    for (engine::ServerConnection* c : {conn_.get(), &nova.connection()}) {
      c->startTransaction();
      for (const std::string& t : PlanTableNames()) c->execute("DELETE FROM " + t);
      c->commit();
    }
    conn_->startTransaction();
    FillUnit(*conn_, KA.kod, KA.id, kCompartments, "A");
    FillUnit(*conn_, KB.kod, KB.id, kCompartments, "B");
    FillUnit(*conn_, KC.kod, KC.id, 2, "C");
    conn_->commit();
    // Runs at every reset, so each kill starts from the same changed world, and after the commit,
    // so outside the filling transaction.
    if (adjust) adjust();
  }
  std::function<void()> adjust;  // what a test changes in the fresh world
  struct World {
    // `fresh` is the new unit in the first database and `copy` the same key in the second. The
    // defaulted comparison covers all five, so a trace in either database counts.
    UnitPicture a, b, c, fresh, copy;
    friend bool operator==(const World&, const World&) = default;
  };
  World world() {
    return {PictureOf(*conn_, KA.kod, KA.id), PictureOf(*conn_, KB.kod, KB.id), PictureOf(*conn_, KC.kod, KC.id),
            PictureOf(*conn_, KNew.kod, KNew.id), PictureOf(nova.connection(), KNew.kod, KNew.id)};
  }
  // Runs `work` in a child process and answers how long it took.
  std::chrono::microseconds runChild(const std::function<void()>& work, std::optional<std::chrono::microseconds> killAfter) {
    const auto start = std::chrono::steady_clock::now();
    // The child inherits the parent's open connections but must not use them, so each `work` opens
    // its own.
    const pid_t child = ::fork();
    if (child == 0) {
      ScopedRecordingUi ui;
      try {
        work();
      } catch (...) {
        // `_exit` skips destructors and exit handlers, which would otherwise close the inherited
        // connections under the parent. Code 2 tells the parent that the work threw.
        _exit(2);
      }
      _exit(0);
    }
    if (killAfter) {
      std::this_thread::sleep_for(*killAfter);
      ::kill(child, SIGKILL);
    }
    int st = 0;
    ::waitpid(child, &st, 0);
    if (pg()) awaitServerSessionsGone();
    if (!killAfter) {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // Includes starting the child and, on a server, waiting for its session to end. Delays drawn
    // from this time can therefore fall after the work is done.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  }
  std::int64_t clientSessions() {
    Rows r(conn_->query("SELECT COUNT(*) AS N FROM pg_stat_activity WHERE backend_type = 'client backend' "
                        "AND datname = current_database()"));
    return r.integer(0, "N");
  }
  // The server finishes the dead program's session (a COMMIT it got, or
  // the rollback) before the test looks.
  void awaitServerSessionsGone() {
    // Waits at most 500 times 10 ms, about five seconds, then goes on without failing by itself.
    for (int i = 0; i < 500 && clientSessions() > baseSessions_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::int64_t baseSessions_ = 0;
  // Kills the operation `kills` times at random moments of its run; every
  // time the databases hold the world before it or the world after it.
  void killLoop(const char* what, const std::function<void()>& work) {
    SCOPED_TRACE(what);
    const int kills = pg() ? 30 : 100;
    // Counted before any child runs, so it holds the fixture's own sessions and anything above it
    // belongs to a child.
    if (pg()) baseSessions_ = clientSessions();
    const World before = world();
    const auto took = runChild(work, std::nullopt);
    const World after = world();
    // If the operation changed nothing, both outcomes would look alike and the kills would prove
    // nothing.
    ASSERT_NE(before, after);
    reset();
    // The fixed seed repeats the same fractions of the run, though the moments shift with the
    // measured time.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<long long> at(0, took.count());
    int sawBefore = 0, sawAfter = 0;
    for (int i = 0; i < kills; ++i) {
      runChild(work, std::chrono::microseconds(at(rng)));
      const World now = world();
      if (now == before) {
        ++sawBefore;
      } else if (now == after) {
        ++sawAfter;
        // A finished operation must be undone before the next kill. After an outcome equal to
        // `before` the world is already right.
        reset();
      } else {
        ADD_FAILURE() << "kill " << i << " left a half operation";
        reset();
      }
    }
    // Shows how the kills were spread; the split is reported but not checked, as it depends on
    // timing.
    std::printf("[ kills    ] %s on %s: %d kills, %d left it before, %d after (run %lld us)\n", what,
                GetParam().name.c_str(), kills, sawBefore, sawAfter, static_cast<long long>(took.count()));
  }
};

TEST_P(AdminKillTest, UnitDeleteRenumberAndCopyAreAllOrNothing) {
  killLoop("delete", [this] {
    PlanDatabase d("LHP_ORAC");
    d.Attach(connect());
    SmazLHC(d, KB, "B", nullptr);
  });
  killLoop("renumber", [this] {
    PlanDatabase d("LHP_ORAC");
    d.Attach(connect());
    PrecislujLHC(d, KB, KNew, nullptr);
  });
  killLoop("copy", [this] {
    PlanDatabase d("LHP_ORAC"), n("LHP_NOVA");
    d.Attach(connect());
    n.Attach(connectSecond(false));
    // An uncommitted copy reports through its result, so it is turned into an exception that makes
    // the uninterrupted run fail.
    if (!ZkopirujLHC(d, n, KA, KNew, nullptr, nullptr).committed) throw std::runtime_error("not committed");
  });
}

TEST_P(AdminKillTest, SelectionWindowCopyAndMoveAreAllOrNothing) {
  KillPrompts prompts;
  auto windowWork = [&](bool move) {
    UnitSelection w(testing_plandb::SessionsOf([this] { return connect(); }), KA, "A", prompts, nullptr, nullptr);
    if (!w.OtestujPripojeni()) throw std::runtime_error("not opened");
    w.Show();
    if (!w.VyberCilovyLHC()) throw std::runtime_error("no destination");
    w.Vyber(SelectionKind::Stand);
    // Makes stand 1 of compartment 3 the current row, as the copy works from the current one.
    for (int r = 0; r < w.Selection()->count(); ++r) {
      w.SetCurrent(r);
      if (w.Selection()->integer(r, "ODD") == 3 && w.Selection()->text(r, "POR") == "1") break;
    }
    if (!(move ? w.Presun() : w.Kopiruj())) throw std::runtime_error("not copied");
    w.UkonciTransakci();
  };
  // The destination B must not have the stand: compartment 3 goes out of B.
  adjust = [this] {
    for (const std::string& t : PlanTableNames())
      if (t != "LHC" && t != "MAJETEK" && t != "PARC_PL_JP")
        conn_->execute("DELETE FROM " + t + " WHERE LHC_KOD=:k AND ODD=3", {{"k", KB.kod}});
  };
  // The reset in `SetUp` ran before `adjust` was set, so the world has to be built once more.
  reset();
  killLoop("window copy", [&] { windowWork(false); });
  killLoop("window move", [&] { windowWork(true); });
}

INSTANTIATE_TEST_SUITE_P(Backends, AdminKillTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
