// Tests of the selection window's model: one window per unit, its transaction, the check window, copy, move and delete.
#include "sources/unit_selection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_admin_test_support.h"
#include "sources/plan_unit_admin.h"

namespace lhp::sources {
namespace {

using testing_plandb::AdminTest;
using testing_plandb::FillUnit;
using testing_plandb::PictureOf;
using testing_plandb::RowCount;
using testing_plandb::UnitRowCount;

// The tests drive one window over the source unit, with a filled source and a destination that
// starts without stands. Dialog answers come from queues loaded beforehand, and status texts and
// questions are recorded for checking afterwards. What the window has changed but not committed is
// read through the window's own database; what other sessions see is read through separate
// connections. Copying needs a chosen destination and a current row first, so the tests run in the
// order open, chooseDestination, select, then the operation, and end the transaction where its
// outcome matters.
constexpr LHCKey Src{100001, 0}, Dst{100002, 0};

// Each dialog takes the next queued answer. An empty queue stands for the cautious choice: no key
// means the dialog was cancelled, and no commit answer means rollback, so a window destroyed with
// pending changes at the end of a test does not write them.
struct ScriptedSelectionPrompts : SelectionPrompts {
  std::optional<LHCKey> AskKey(const LHCKey& initial) override {
    keysShown.push_back(initial);
    if (keys.empty()) return std::nullopt;
    auto k = keys.front();
    keys.pop_front();
    return k;
  }
  bool AskCommit() override {
    ++commitAsked;
    if (commits.empty()) return false;
    bool c = commits.front();
    commits.pop_front();
    return c;
  }
  std::int64_t AskOddId(std::int64_t odd, const std::vector<std::int64_t>& found) override {
    oddAsked.emplace_back(odd, found);
    // Accepts the first offered ODD_ID, as if the user left the field alone; this needs a
    // non-empty `found`.
    if (oddIds.empty()) return found.front();
    auto v = oddIds.front();
    oddIds.pop_front();
    return v;
  }
  std::deque<std::optional<LHCKey>> keys;
  std::deque<bool> commits;
  std::deque<std::int64_t> oddIds;
  std::vector<LHCKey> keysShown;
  int commitAsked = 0;
  std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> oddAsked;
};

// Keeps the whole history, because a text a test looks for may already have been followed by
// others; `texts.back()` checks the latest one.
struct SelStatus : StatusLine {
  void SetText(const std::string& t) override { texts.push_back(t); }
  bool saw(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
  std::vector<std::string> texts;
};

// Runs on each backend. The prompts, status and log are fixture members, so they outlive the
// windows held in the test bodies, whose destructors may still ask the commit question.
class UnitSelectionTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    // A skip inside the base SetUp returns only from that function, so it has to be checked here
    // before the connection is used.
    if (IsSkipped()) return;
    // With 5 the unit gets ten stands, two in each compartment; with 0 the destination gets none,
    // only its own three unit rows.
    FillUnit(*conn_, Src.kod, Src.id, 5, "Zdroj");
    FillUnit(*conn_, Dst.kod, Dst.id, 0, "Cil");
  }
  // Takes the unit before showing the window, since Show already queries. Null means the unit was
  // refused; the refused window is destroyed on return while the window that holds the unit stays
  // open.
  std::unique_ptr<UnitSelection> open(const LHCKey& k = Src) {
    auto w = std::make_unique<UnitSelection>(testing_plandb::SessionsOf([this] { return connect(); }), k, "Zdroj", prompts, &status,
                                             &log);
    if (!w->OtestujPripojeni()) return nullptr;
    w->Show();
    return w;
  }
  // Stands the selection of `kind` on the row whose first columns are `values`.
  void select(UnitSelection& w, SelectionKind kind, const std::vector<std::string>& values) {
    w.Vyber(kind);
    const Rows* r = w.Selection();
    ASSERT_NE(r, nullptr);
    // `values` is matched as a prefix of this key: {"5", "1"} compares ODD and ODD_ID only, while
    // {"1", "1", "A", "1", "2"} goes as far as PSK. At most six values fit, and the chosen kind's
    // selection must have the columns compared.
    const char* cols[] = {"ODD", "ODD_ID", "DIL", "POR", "PSK", "BZL"};
    for (std::int64_t i = 0; i < r->count(); ++i) {
      bool all = true;
      for (std::size_t c = 0; c < values.size(); ++c) all = all && r->text(i, cols[c]) == values[c];
      if (all) {
        w.SetCurrent(static_cast<int>(i));
        return;
      }
    }
    FAIL() << "no such row";
  }
  void chooseDestination(UnitSelection& w) {
    // Queued immediately before the call, so this key is the one the destination dialog returns.
    prompts.keys.push_back(Dst);
    ASSERT_TRUE(w.VyberCilovyLHC());
  }

  ScriptedSelectionPrompts prompts;
  SelStatus status;
  LinesLog log;
};

TEST_P(UnitSelectionTest, OneWindowPerUnitUntilItCloses) {
  ScopedRecordingUi ui;
  auto first = open();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Caption(), "Výběry 100001-0 Zdroj");
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{kSecondWindowMessage});
  auto other = open(Dst);
  EXPECT_NE(other, nullptr);
  // Close alone must free the unit: `first` still exists when the next open succeeds.
  first->Close();
  EXPECT_NE(open(), nullptr);
}

TEST_P(UnitSelectionTest, ASecondProgramIsRefusedWhereTheServerLocksRows) {
  // The second program starts before the first opens the unit, so nothing
  // of the first one's window is in its memory.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // The child inherits memory as it is at this moment, so the in-process check by connection name
  // cannot refuse it later; only a lock on the server can.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(go[1]);
    char byte = 0;
    // Blocks until the parent has the unit open. If the pipe ends without a byte, the child leaves
    // with 3, which matches neither expected result.
    if (::read(go[0], &byte, 1) != 1) _exit(3);
    ScopedRecordingUi ui;
    UnitSelection w(testing_plandb::SessionsOf([this] { return connect(); }), Src, "Zdroj", prompts, nullptr, nullptr);
    // Exit code 0 means the unit was taken, 1 that it was refused. _exit skips destructors and the
    // test framework's shutdown, which belong to the parent's copies of the inherited objects.
    _exit(w.OtestujPripojeni() ? 0 : 1);
  }
  ::close(go[0]);
  auto first = open();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  int st = 0;
  // `first` is still open while the parent waits here, so its row lock is held throughout the
  // child's attempt.
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st));
  // SQLite locks files, not rows: there a second program waits at its first write instead.
  EXPECT_EQ(WEXITSTATUS(st), pg() ? 1 : 0);
}

TEST_P(UnitSelectionTest, EndOfTransactionCommitsOrRollsBackTheCopies) {
  struct Case {
    bool ano;
    const char* status;
  };
  // Rollback goes first because it leaves the destination empty. After a commit the same stand
  // would already exist there and the second round's copy would be refused.
  for (const Case& c : {Case{false, kRolledBackStatus}, Case{true, kCommittedStatus}}) {
    SCOPED_TRACE(c.ano);
    auto w = open();
    ASSERT_NE(w, nullptr);
    chooseDestination(*w);
    select(*w, SelectionKind::Stand, {"3", "1", "A", "1"});
    ASSERT_TRUE(w->Kopiruj());
    EXPECT_TRUE(status.saw("Hotovo - Kopírování porostu proběhlo."));
    // A separate session shows only committed rows, so the count of 0 proves the copy is still
    // pending.
    auto independent = connect();
    EXPECT_EQ(RowCount(*independent, "POROST", Dst.kod, Dst.id), 0);
    prompts.commits.push_back(c.ano);
    w->UkonciTransakci();
    EXPECT_EQ(prompts.commitAsked, 1);
    // Reset so that the count after browsing, and the next round's count, start from zero.
    prompts.commitAsked = 0;
    EXPECT_EQ(status.texts.back(), c.status);
    // The copied stand is one POROST row with two DREVINA rows below it: 1 and 2 after a commit, 0
    // and 0 after a rollback.
    EXPECT_EQ(RowCount(*independent, "POROST", Dst.kod, Dst.id), c.ano ? 1 : 0);
    EXPECT_EQ(RowCount(*independent, "DREVINA", Dst.kod, Dst.id), c.ano ? 2 : 0);
    // Ending the transaction forgets the destination but keeps the kind of selection on display.
    EXPECT_FALSE(w->Destination());
    EXPECT_EQ(w->DruhVyberu(), SelectionKind::Stand);
    // Only browsing afterwards: no question.
    w->Vyber(SelectionKind::StandGroup);
    w->UkonciTransakci();
    EXPECT_EQ(prompts.commitAsked, 0);
  }
}

TEST_P(UnitSelectionTest, TheCheckWindowSeesUncommittedCopiesAndDeletesNothing) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Compartment, {"2", "1"});
  ASSERT_TRUE(w->Kopiruj());
  UnitSelection* check = w->MakeCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Caption(), "Kontrola 100002-0 Cil");
  // The destination had no compartments, so this single row can only be the uncommitted copy.
  // MakeCheck has already filled the selection; no Show is needed.
  ASSERT_EQ(check->Selection()->count(), 1);
  EXPECT_EQ(check->Selection()->integer(0, "ODD"), 2);
  // Both windows use the same database object, which is why the check window sees uncommitted
  // rows.
  EXPECT_EQ(&check->Database(), &w->Database());
  EXPECT_FALSE(check->SmazVyber(true));
  EXPECT_FALSE(check->Kopiruj());
  prompts.commits.push_back(false);
  w->UkonciTransakci();
  // Ending the transaction destroys the check window, so `check` must not be used from here on.
  EXPECT_EQ(w->Check(), nullptr);
}

TEST_P(UnitSelectionTest, RefreshFindsTheRememberedRowOrFallsBackToTheFirst) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  select(*w, SelectionKind::Stand, {"4", "1", "A", "2"});
  ScopedScriptedQuestions q;
  ASSERT_TRUE(w->SmazVyber(true));
  EXPECT_TRUE(w->Mazano());
  // One of the ten stands is gone, so nine remain.
  EXPECT_EQ(w->Selection()->count(), 9);
  EXPECT_EQ(w->Current(), 0);  // the deleted row is gone: first row
  select(*w, SelectionKind::Stand, {"5", "1", "A", "1"});
  prompts.commits.push_back(false);
  w->UkonciTransakci();
  // The rollback brings the deleted stand back, so row numbers may shift. The row is therefore
  // checked by its key, not by its index.
  ASSERT_EQ(w->Selection()->count(), 10);
  EXPECT_EQ(w->Selection()->text(w->Current(), "ODD"), "5");
  EXPECT_EQ(w->Selection()->text(w->Current(), "POR"), "1");
}

TEST_P(UnitSelectionTest, ACompartmentNumberTheDestinationHasAsksForTheOddId) {
  // Puts compartment 5 into the destination under ODD_ID 1 and 2 before the window opens, so the
  // number is already there when the copy starts.
  for (const char* id : {"1", "2"})
    conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (100002, 0, 5, :o, 'B', '1')",
                   {{"o", std::int64_t{std::stoi(id)}}});
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Compartment, {"5", "1"});
  // 7 is neither of the existing ids, so rows found under it below can only come from the copy.
  prompts.oddIds = {7};
  ASSERT_TRUE(w->Kopiruj());
  ASSERT_EQ(prompts.oddAsked.size(), 1u);
  EXPECT_EQ(prompts.oddAsked[0].first, 5);
  EXPECT_EQ(prompts.oddAsked[0].second, (std::vector<std::int64_t>{1, 2}));
  // The new ODD_ID has to reach every dependent table, not just POROST; otherwise the copied rows
  // would no longer belong to their stand.
  for (const char* t : {"POROST", "BEZLESI", "JINE_POZ", "PREKRYV", "POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA",
                        "SKODY"}) {
    SCOPED_TRACE(t);
    Rows r = w->Database().Query(std::string("SELECT COUNT(*) AS N FROM ") + t +
                                 " WHERE LHC_KOD=100002 AND ODD=5 AND ODD_ID=7");
    EXPECT_GT(r.integer(0, "N"), 0);
  }
  // Copying the same compartment again is refused, not merged.
  ScopedRecordingUi ui;
  EXPECT_FALSE(w->Kopiruj());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nelze kopírovat, oddělení už existuje."});
}

TEST_P(UnitSelectionTest, ACompartmentTheDestinationLacksKeepsItsOddId) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Compartment, {"5", "1"});
  ASSERT_TRUE(w->Kopiruj());
  EXPECT_TRUE(prompts.oddAsked.empty());
  EXPECT_EQ(status.texts.back(), "Hotovo - Kopírování oddělění proběhlo.");
  // DISTINCT returning a single row shows that all copied stands of the compartment kept the same
  // id, 1.
  Rows r = w->Database().Query("SELECT DISTINCT ODD_ID FROM POROST WHERE LHC_KOD=100002 AND ODD=5");
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.integer(0, "ODD_ID"), 1);
}

TEST_P(UnitSelectionTest, AStandGroupBringsItsStandRowButNotTheStandsLands) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::StandGroup, {"1", "1", "A", "1", "2"});
  ASSERT_TRUE(w->Kopiruj());
  PlanDatabase& db2 = w->Database();
  // Reads through the window's connection because the copy is uncommitted. Filtering by LHC_KOD
  // alone is enough, as the destination started without such rows.
  auto n = [&](const char* t) {
    return db2.Query(std::string("SELECT COUNT(*) AS N FROM ") + t + " WHERE LHC_KOD=100002").integer(0, "N");
  };
  EXPECT_EQ(n("POROST"), 1);
  EXPECT_EQ(n("POROST_SKUP"), 1);
  EXPECT_EQ(n("DREVINA"), 1);
  EXPECT_EQ(n("PREKRYV"), 0);
  EXPECT_EQ(n("BEZLESI"), 0);
  EXPECT_EQ(n("JINE_POZ"), 0);
  // The group again: refused before anything is copied.
  ScopedRecordingUi ui;
  EXPECT_FALSE(w->Kopiruj());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nelze kopírovat, PSK už existuje."});
  EXPECT_EQ(n("POROST"), 1);
}

TEST_P(UnitSelectionTest, DeletingStockedLandOffersTheEmptyStand) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  select(*w, SelectionKind::Stand, {"1", "1", "A", "1"});
  ScopedScriptedQuestions q;
  // The only question expected is the offer to delete the emptied stand. It is accepted, which is
  // why POROST and PREKRYV are among the empty tables below.
  q.script.answers.push_back({true, false});
  ASSERT_TRUE(w->SmazVyber(false));
  ASSERT_EQ(q.script.asked.size(), 1u);
  EXPECT_EQ(q.script.asked[0].line1, "Porost  1A1  neobsahuje žádnou POROST_SKUP,BEZLESI ani JINY_POZ.");
  EXPECT_EQ(q.script.asked[0].line2, "Mám jej smazat ?");
  PlanDatabase& db2 = w->Database();
  // The POR='1' filter leaves out the compartment's other stand, which must survive and is counted
  // separately.
  auto n = [&](const char* t) {
    return db2.Query(std::string("SELECT COUNT(*) AS N FROM ") + t + " WHERE LHC_KOD=100001 AND ODD=1 AND POR='1'")
        .integer(0, "N");
  };
  for (const char* t : {"POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA", "SKODY", "POROST", "PREKRYV"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(n(t), 0);
  }
  // The other stand of the compartment, with bare land, is untouched.
  EXPECT_EQ(db2.Query("SELECT COUNT(*) AS N FROM POROST WHERE LHC_KOD=100001 AND ODD=1").integer(0, "N"), 1);
  // Bare land is no stocked land.
  ScopedRecordingUi ui;
  select(*w, SelectionKind::BareLand, {"2", "1", "A", "2"});
  EXPECT_FALSE(w->SmazVyber(false));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Bezlesí není porostní půda."});
}

TEST_P(UnitSelectionTest, AMoveDeletesOnlyWhatItCopiedAndRollsBackWhole) {
  // Taken before the window opens, to compare the whole source unit after the rollback.
  const auto before = PictureOf(*conn_, Src.kod, Src.id);
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Stand, {"3", "1", "A", "1"});
  ASSERT_TRUE(w->Presun());
  // Counts the whole compartment: the other stand holds bare land and no stand groups, so 0 is
  // right once this stand has moved.
  EXPECT_EQ(w->Database().Query("SELECT COUNT(*) AS N FROM POROST_SKUP WHERE LHC_KOD=100001 AND ODD=3").integer(0, "N"), 0);
  // The same stand moved back in is refused: nothing is deleted.
  select(*w, SelectionKind::Stand, {"3", "1", "A", "2"});
  // Copying first makes the stand exist in the destination, so the move's copy step fails and its
  // delete step must not run.
  ASSERT_TRUE(w->Kopiruj());
  ScopedRecordingUi ui;
  EXPECT_FALSE(w->Presun());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nelze kopírovat, porost už existuje."});
  EXPECT_EQ(w->Database().Query("SELECT COUNT(*) AS N FROM BEZLESI WHERE LHC_KOD=100001 AND ODD=3").integer(0, "N"), 1);
  prompts.commits.push_back(false);
  w->UkonciTransakci();
  EXPECT_EQ(PictureOf(*conn_, Src.kod, Src.id), before);
  EXPECT_EQ(UnitRowCount(*conn_, Dst.kod, Dst.id), 3);  // its own LHC, MAJETEK, PARC_PL_JP rows
}

TEST_P(UnitSelectionTest, AFailedStatementKeepsTheWindowsEarlierChanges) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Stand, {"3", "1", "A", "1"});
  ASSERT_TRUE(w->Kopiruj());
  // On PostgreSQL a failed statement blocks the rest of a transaction until a rollback to a
  // savepoint. The copy after this line works only because the guard does that.
  EXPECT_THROW(ExecuteGuarded(w->Database(), "DELETE FROM NO_SUCH_TABLE"), engine::EngineError);
  select(*w, SelectionKind::Stand, {"4", "1", "A", "1"});
  ASSERT_TRUE(w->Kopiruj());
  prompts.commits.push_back(true);
  w->UkonciTransakci();
  // Two stands: one copied before the failure and one after it.
  EXPECT_EQ(RowCount(*conn_, "POROST", Dst.kod, Dst.id), 2);
}

TEST_P(UnitSelectionTest, AListDeleteWhileTheWindowHoldsChangesRunsOutOfTime) {
  auto w = open();
  ASSERT_NE(w, nullptr);
  chooseDestination(*w);
  select(*w, SelectionKind::Stand, {"3", "1", "A", "1"});
  ASSERT_TRUE(w->Kopiruj());
  // A separate session, as the unit list would have, so the window's pending changes stand in its
  // way.
  PlanDatabase listDb("LHP_ORAC");
  listDb.Attach(connect());
  EXPECT_THROW(SmazLHC(listDb, Src, "Zdroj", nullptr, 300), UnitLockedError);
  // Equal counts from two connections, and a count above zero, show that the failed delete left
  // the unit's rows in place.
  EXPECT_EQ(UnitRowCount(*conn_, Src.kod, Src.id), UnitRowCount(*connect(), Src.kod, Src.id));
  EXPECT_GT(UnitRowCount(*conn_, Src.kod, Src.id), 0);
  prompts.commits.push_back(true);
  // Closing asks the question and commits, which ends the transaction that blocked the delete; the
  // same call then succeeds.
  w->Close();
  SmazLHC(listDb, Src, "Zdroj", nullptr, 300);
  EXPECT_EQ(UnitRowCount(*conn_, Src.kod, Src.id), 0);
}

// Runs each test once per backend; where the outcome differs, the test asks pg().
INSTANTIATE_TEST_SUITE_P(Backends, UnitSelectionTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
