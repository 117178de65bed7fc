// Two check runs on one plan at once, each in a process of its own: each
// ends with the whole error table or is told the table is busy.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/ini_file.h"
#include "base/sanitizer_test.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "engine/engine_error.h"
#include "forest/base/forest_messages.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

// Rows a run writes for each compartment: enough that a second run's
// re-creation of the table would fall among the first one's writes.
constexpr int kRowsPerCompartment = 400;

std::unique_ptr<sources::TOvr98> openForm(const sources::testing::SampleCopy& sample) {
  sources::Ovr98Options o;
  o.zrkIni = sample.zrkIni();
  o.programDirectory = sample.root() / "program";
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  return std::make_unique<sources::TOvr98>(o);
}

// One run: "done <rows the run counted>", "busy" or "error <message>".
std::string runOnce(sources::TOvr98& form) {
  try {
    CheckTable t;
    t[72] = [](CheckContext& c) {
      if (c.level() != CheckLevel::Compartment) return;
      for (int i = 0; i < kRowsPerCompartment; ++i) c.ZapisChybu(72, "nález " + std::to_string(i), 0);
    };
    CheckEngine engine(t);
    sources::TLesniCelek unit;
    engine::Table errors;
    const CheckRunResult r = ProvedKontroly(unit, form, errors, TMnozinaKontrol::All(), engine);
    return "done " + std::to_string(r.findings);
  } catch (const engine::EngineError& e) {
    if (std::string(e.what()).find("Table is busy") != std::string::npos) return "busy";
    return std::string("error ") + e.what();
  } catch (const std::exception& e) {
    return std::string("error ") + e.what();
  }
}

// A run in a child process: it opens its form, says it is ready, waits for
// the start and writes its outcome to `out`.
pid_t startRun(const sources::testing::SampleCopy& sample, int ready, int go, int out) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::string outcome;
  try {
    auto form = openForm(sample);
    char c = 1;
    if (::write(ready, &c, 1) != 1 || ::read(go, &c, 1) != 1) ::_exit(3);
    outcome = runOnce(*form);
  } catch (const std::exception& e) {
    outcome = std::string("error ") + e.what();
  }
  const bool written = ::write(out, outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
  ::_exit(written ? 0 : 4);
}

std::string readAll(int fd) {
  std::string s;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

TEST(CheckRunsAtOnce, EachEndsWithTheWholeTableOrIsToldTheTableIsBusy) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ScopedForestMessages messages;
  sources::testing::SampleCopy sample;
  {
    IniFile zrk(sample.zrkIni());
    zrk.WriteString("DATABASE", "DATA", "PATH=" + sample.sourceData().string());
    zrk.Save();
  }
  sources::NeptatSeNaAdresar = true;
  struct AskAgain {
    ~AskAgain() { sources::NeptatSeNaAdresar = false; }
  } askAgain;
  std::string alone;
  std::filesystem::path plan;
  {
    auto form = openForm(sample);
    ASSERT_EQ(form->Status(), sources::Ovr98Status::Open);
    plan = form->PlanDirectory();
    alone = runOnce(*form);
  }
  ASSERT_EQ(alone.rfind("done ", 0), 0u) << alone;
  const std::size_t rows = std::stoul(alone.substr(5));
  ASSERT_GT(rows, 2u * kRowsPerCompartment);

  // Without the claim, runs at once lost rows or failed in nearly half the
  // rounds: ten rounds under the sanitizers still show it.
  const int rounds = static_cast<int>(lhp::test_support::FullOrUnderSanitizers(40, 10));
  int busy = 0;
  for (int round = 0; round < rounds; ++round) {
    int ready[2], go[2], out[2][2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(out[0]), 0);
    ASSERT_EQ(::pipe(out[1]), 0);
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) pids[i] = startRun(sample, ready[1], go[0], out[i][1]);
    ::close(ready[1]);
    ::close(go[0]);
    ::close(out[0][1]);
    ::close(out[1][1]);
    char c = 1;
    int readyRuns = 0;
    while (readyRuns < 2 && ::read(ready[0], &c, 1) == 1) ++readyRuns;
    EXPECT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    ::close(ready[0]);
    std::string outcome[2];
    for (int i = 0; i < 2; ++i) {
      outcome[i] = readAll(out[i][0]);
      ::close(out[i][0]);
      int status = 0;
      ::waitpid(pids[i], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", run " << i;
    }
    ASSERT_EQ(readyRuns, 2) << "round " << round << ": a run could not open its form";
    int done = 0;
    for (const std::string& o : outcome) {
      if (o == "busy") {
        ++busy;
        continue;
      }
      EXPECT_EQ(o, "done " + std::to_string(rows)) << "round " << round;
      ++done;
    }
    EXPECT_GE(done, 1) << "round " << round << ": " << outcome[0] << " / " << outcome[1];
    // The table as the runs left it: readable, every row of one run.
    EXPECT_EQ(readErrorTable(plan).size(), rows) << "round " << round;
  }
  // The rounds do run at once: some second run is turned away.
  EXPECT_GT(busy, 0);
}

}  // namespace
}  // namespace lhp::checker
