// Tests of the unit administration: delete, renumber and copy as whole transactions, the key checks, the apostrophe search.
#include "sources/plan_unit_admin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_admin_test_support.h"

namespace lhp::sources {
namespace {

using testing_plandb::AdminTest;
using testing_plandb::FillUnit;
using testing_plandb::PictureOf;
using testing_plandb::RowCount;
using testing_plandb::UnitRowCount;

// Runs the unit administration against real test databases, with scripted answers in place of the
// dialogs. The fixture fills three units, A, B and C, opens the unit list on them and builds the
// LhcAdministration under test. Tests press its buttons or call the free functions directly, then
// compare pictures of the units' rows taken before and after, along with messages, status texts
// and log lines. The parameterized tests run once for each backend; the parsing test at the end
// needs no database.
constexpr LHCKey A{100001, 0}, B{100002, 0}, C{100003, 0};

// Hands out the queued answers in order and records the key each dialog opened with. An empty
// queue answers like "Storno", which also ends the retry loop of askFreeKey when the script runs
// out.
struct ScriptedKeys : KeyPrompt {
  std::optional<LHCKey> AskKey(const LHCKey& initial) override {
    shown.push_back(initial);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<std::optional<LHCKey>> answers;
  std::vector<LHCKey> shown;
};

// Accepts every login; `aliasName` decides which database it leads to. Left at "LHP", the
// destination of a copy is the list's own database.
struct AdminLogin : LoginPrompt {
  std::string aliasName = "LHP", user, password;
  bool Ask(std::string& alias, std::string& u, std::string& p) override {
    alias = aliasName;
    u = user;
    p = password;
    return true;
  }
};

struct AdminStatus : StatusLine {
  void SetText(const std::string& t) override { texts.push_back(t); }
  std::vector<std::string> texts;
};

class UnitAdminTest : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    // A skip in the base SetUp leaves only that function, so it has to be asked for here before
    // the connection is used.
    if (IsSkipped()) return;
    for (const LHCKey& k : {A, B, C}) FillUnit(*conn_, k.kod, k.id, 2, "Les " + std::to_string(k.kod));
    login.user = loginUser();
    login.password = loginPassword();
    // The lookup knows two aliases and answers none for other names. The list gets pointers to
    // `login` and `status`, so a test can still change the login later.
    list = std::make_unique<TFU_DTB_LES>(
        [this](const std::string& n) -> std::optional<PlanAlias> {
          if (n == "LHP") return alias();
          if (n == "LHP_NOVA") return secondAlias();
          return std::nullopt;
        },
        &login, &status);
    list->ObnovSeznamLHC();
    ASSERT_TRUE(list->Open());
    admin = std::make_unique<LhcAdministration>(*list, keys, &status, &log);
  }
  // Goes against the order of creation: `admin` refers to the list, so it is destroyed first, and
  // the list goes before the base class tears down. After a skipped SetUp both pointers are null
  // and reset does nothing.
  void TearDown() override {
    admin.reset();
    list.reset();
    AdminTest::TearDown();
  }
  // A key that is not in the list leaves the current position as it was.
  void standOn(const LHCKey& k) {
    for (std::size_t i = 0; i < list->Seznam().size(); ++i)
      if (list->Seznam()[i] == k) list->SetCurrent(static_cast<int>(i));
  }

  // The objects that `list` and `admin` refer to are declared before them and so outlive them.
  AdminLogin login;
  AdminStatus status;
  LinesLog log;
  ScriptedKeys keys;
  std::unique_ptr<TFU_DTB_LES> list;
  std::unique_ptr<LhcAdministration> admin;
};

// The cases build on each other. C is last in the list, so the list falls back to B; then A is
// first of the remaining two, and the list moves on to B.
TEST_P(UnitAdminTest, DeleteRemovesEveryRowOfTheUnitAndStandsOnItsNeighbour) {
  struct Case {
    LHCKey gone, standsOn;
  };
  for (const Case& c : {Case{C, B}, Case{A, B}}) {
    const auto before = std::map<std::int64_t, testing_plandb::UnitPicture>{
        {A.kod, PictureOf(*conn_, A.kod, A.id)}, {B.kod, PictureOf(*conn_, B.kod, B.id)}, {C.kod, PictureOf(*conn_, C.kod, C.id)}};
    standOn(c.gone);
    ScopedScriptedQuestions q;
    q.script.answers.push_back({true, false});
    ASSERT_TRUE(admin->ZrusLHC());
    ASSERT_EQ(q.script.asked.size(), 1u);
    EXPECT_EQ(q.script.asked[0].line1, "LHC_KOD:" + std::to_string(c.gone.kod) + " ID:0  Les " + std::to_string(c.gone.kod));
    EXPECT_EQ(q.script.asked[0].line2, kDeleteQuestionLine2);
    EXPECT_EQ(UnitRowCount(*conn_, c.gone.kod, c.gone.id), 0);
    // The other units must be untouched. The row count skips a unit deleted in an earlier round,
    // as C is in the second.
    for (const auto& [kod, pic] : before)
      if (kod != c.gone.kod && UnitRowCount(*conn_, kod, 0) > 0) {
        EXPECT_EQ(PictureOf(*conn_, kod, 0), pic);
      }
    EXPECT_EQ(list->CurrentKey(), c.standsOn);
    EXPECT_EQ(status.texts.back(), "LHC smazáno");
    EXPECT_FALSE(list->LHP_DATABASE().InTransaction());
  }
  // "Ne" deletes nothing.
  ScopedScriptedQuestions q;
  // Only B is left by now, and the refusal must keep its rows.
  q.script.answers.push_back({false, false});
  EXPECT_FALSE(admin->ZrusLHC());
  EXPECT_GT(UnitRowCount(*conn_, B.kod, B.id), 0);
}

// Three refused keys lead to three messages, and the fourth answer is free, so the dialog is shown
// four times.
TEST_P(UnitAdminTest, RenumberRefusesATakenKeyThenMovesEveryTable) {
  // Orphan rows without an LHC row make a key taken too.
  conn_->execute("INSERT INTO PARC_PL_JP (LHC_KOD, LHC_KOD_ID, KU_KOD) VALUES (200000, 2, 1)");
  const auto picture = PictureOf(*conn_, B.kod, B.id);
  standOn(B);
  ScopedRecordingUi ui;
  // In turn: the key of another unit, a key held only by the orphan row, the unit's own key, and a
  // free one that differs from the orphan's only in its id.
  keys.answers = {A, LHCKey{200000, 2}, B, LHCKey{200000, 1}};
  ASSERT_TRUE(admin->PrecislujLHC());
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{"Nelze přejmenovat. LHC_KOD \"100001\", LHC_KOD_ID \"0\" již existuje. Zadej znovu.",
                                      "Nelze přejmenovat. LHC_KOD \"200000\", LHC_KOD_ID \"2\" již existuje. Zadej znovu.",
                                      "Nelze přejmenovat. LHC_KOD \"100002\", LHC_KOD_ID \"0\" již existuje. Zadej znovu."}));
  EXPECT_EQ(keys.shown.size(), 4u);
  EXPECT_EQ(UnitRowCount(*conn_, B.kod, B.id), 0);
  EXPECT_EQ(PictureOf(*conn_, 200000, 1), picture);
  // Exactly one row under the new key; the orphan with id 2 must not have been drawn in.
  EXPECT_EQ(RowCount(*conn_, "PARC_PL_JP", 200000, 1), 1);
  EXPECT_EQ(list->CurrentKey(), (LHCKey{200000, 1}));
  EXPECT_EQ(status.texts.back(), "Přečíslování LHC provedeno ");
}

TEST_P(UnitAdminTest, AFailurePartWayLeavesTheUnitWhole) {
  // The last table of the order is missing: everything before it must come back.
  const auto picture = PictureOf(*conn_, B.kod, B.id);
  // The rows are saved first, so that the table can be put back for the comparison.
  conn_->execute("CREATE TABLE LHC_SAVED AS SELECT * FROM LHC");
  conn_->execute("DROP TABLE LHC");
  PlanDatabase& db2 = list->LHP_DATABASE();
  // LHC is last in the delete order, so the other tables have already been emptied when this
  // fails; only the rollback brings their rows back.
  EXPECT_THROW(SmazLHC(db2, B, "Les", nullptr), engine::EngineError);
  EXPECT_THROW(sources::PrecislujLHC(db2, B, LHCKey{200000, 1}, nullptr), engine::EngineError);
  EXPECT_FALSE(db2.InTransaction());
  // Rebuilt before the comparison, so that the unit has its LHC row again.
  conn_->execute("CREATE TABLE LHC AS SELECT * FROM LHC_SAVED");
  EXPECT_EQ(PictureOf(*conn_, B.kod, B.id), picture);
  EXPECT_EQ(UnitRowCount(*conn_, 200000, 1), 0);
}

TEST_P(UnitAdminTest, CopyIntoTheSecondDatabaseGivesAnEqualUnitOnce) {
  connectSecond();
  // Sends the next login to the second database; the list is already open on the first.
  login.aliasName = "LHP_NOVA";
  standOn(A);
  PlanDatabase novaDb("LHP_NOVA");
  ScopedRecordingUi ui;
  keys.answers = {LHCKey{300000, 0}};
  ASSERT_TRUE(admin->KopirujLHC(novaDb));
  // The copy is read over a connection other than that of `novaDb`, so it has to be committed to
  // be seen.
  auto second = connectSecond(false);
  EXPECT_EQ(PictureOf(*second, 300000, 0), PictureOf(*conn_, A.kod, A.id));
  EXPECT_EQ(UnitRowCount(*second, A.kod, A.id), 0);
  EXPECT_FALSE(novaDb.InTransaction());
  EXPECT_NE(std::find(status.texts.begin(), status.texts.end(), "Hotovo - zkopírováno LHC"), status.texts.end());
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "V tabulce DREVINA začínám kopírovat."), log.lines.end());
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "V tabulce PARC_PL_JP jsem všechno zkopíroval."), log.lines.end());
  // rfind with position 0 tests for a prefix, as the rest of the line holds the row count.
  EXPECT_EQ(log.lines.back().rfind("Proveden commit", 0), 0u);
  // The list stays on LHP_ORAC and on A.
  EXPECT_EQ(list->CurrentKey(), A);

  // The key is now taken in the destination. After the message the script is empty, which counts
  // as a cancel, so the button answers false.
  keys.answers = {LHCKey{300000, 0}};
  EXPECT_FALSE(admin->KopirujLHC(novaDb));
  EXPECT_EQ(ui.ui.messages.back(), "Nelze zkopírovat. LHC_KOD \"300000\", LHC_KOD_ID \"0\" již existuje. Zadej znovu.");
}

// The login alias stays "LHP", so `novaDb` is a second connection to the list's own database. The
// copy therefore appears in the list, which must stand on it.
TEST_P(UnitAdminTest, CopyIntoTheSameDatabaseStandsOnTheCopy) {
  standOn(A);
  PlanDatabase novaDb("LHP_NOVA");
  keys.answers = {LHCKey{300000, 0}};
  ASSERT_TRUE(admin->KopirujLHC(novaDb));
  EXPECT_EQ(PictureOf(*conn_, 300000, 0), PictureOf(*conn_, A.kod, A.id));
  EXPECT_EQ(list->CurrentKey(), (LHCKey{300000, 0}));
}

TEST_P(UnitAdminTest, ACopyWithFailedRowsIsRolledBackUnlessTheUserKeepsIt) {
  auto second = connectSecond();
  // The destination refuses every species row.
  second->execute("DROP TABLE DREVINA");
  // The check lets in only negative LHC_KOD values, so each row copied under 300000 fails.
  second->execute("CREATE TABLE DREVINA (LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, CHECK (LHC_KOD < 0))");
  nova.Attach(second);
  struct Case {
    bool keep;
    bool committed;
  };
  // The order matters: the refused copy is rolled back and leaves 300000 free for the second
  // round. The other way round, the key would already be taken.
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    ScopedScriptedQuestions q;
    q.script.yesNoAnswers.push_back(c.keep);
    LinesLog copyLog;
    const UnitCopyResult r = ZkopirujLHC(db, nova, A, LHCKey{300000, 0}, &copyLog, nullptr);
    EXPECT_EQ(r.committed, c.committed);
    // The unit has four DREVINA rows; all of them fail, and the rows of the other tables do not.
    EXPECT_EQ(r.report.failed, 4);
    ASSERT_EQ(q.script.yesNoAsked.size(), 1u);
    EXPECT_NE(q.script.yesNoAsked[0].find("4 z "), std::string::npos);
    EXPECT_EQ(UnitRowCount(*second, 300000, 0) > 0, c.committed);
  }
}

// Calls the free functions without the dialog loop, as if the key had been taken after it. The
// check inside the transaction has to refuse on its own, and all three units stay as they were.
TEST_P(UnitAdminTest, AKeyTakenAfterTheDialogIsStillRefused) {
  PlanDatabase& listDb = list->LHP_DATABASE();
  const auto a = PictureOf(*conn_, A.kod, A.id), b = PictureOf(*conn_, B.kod, B.id), c = PictureOf(*conn_, C.kod, C.id);
  EXPECT_THROW(sources::PrecislujLHC(listDb, B, A, nullptr), engine::EngineError);
  EXPECT_THROW(ZkopirujLHC(listDb, listDb, B, C, nullptr, nullptr), engine::EngineError);
  EXPECT_EQ(PictureOf(*conn_, A.kod, A.id), a);
  EXPECT_EQ(PictureOf(*conn_, B.kod, B.id), b);
  EXPECT_EQ(PictureOf(*conn_, C.kod, C.id), c);
}

TEST_P(UnitAdminTest, AUnitHeldByAnotherConnectionReportsALockTimeout) {
  auto other = connect();
  other->startTransaction();
  other->execute("UPDATE POROST SET POR_TEXT = 'zmena' WHERE LHC_KOD = :k", {{"k", B.kod}});
  PlanDatabase& listDb = list->LHP_DATABASE();
  // Waits 200 ms instead of the default 5000, to keep the test short.
  EXPECT_THROW(SmazLHC(listDb, B, "Les", nullptr, 200), UnitLockedError);
  other->rollback();
  EXPECT_GT(UnitRowCount(*conn_, B.kod, B.id), 0);
  // The same call succeeds once the other connection lets go, which also shows that the failed
  // attempt left the database object usable.
  SmazLHC(listDb, B, "Les", nullptr, 200);
  EXPECT_EQ(UnitRowCount(*conn_, B.kod, B.id), 0);
}

TEST_P(UnitAdminTest, ApostropheSearchRunsOneQueryAndWritesConditions) {
  // Done before the unit with id 1 is filled, so only rows of A match. The doubled apostrophe is
  // SQL quoting; the stored text is d'Arc.
  conn_->execute("UPDATE POROST_SKUP SET PSK_TEXT = 'd''Arc' WHERE LHC_KOD = 100001 AND ODD = 2 AND PSK = '1'");
  FillUnit(*conn_, 100001, 1, 1);
  FillUnit(*conn_, 99999, 0, 1);
  FillUnit(*conn_, 1000100, 0, 1);
  // Gives apostrophes to units just outside the search: 99999 is below the lower bound, 1000100 is
  // the excluded upper bound, and the third has id 1 instead of 0. Only the key conditions can
  // keep them out.
  conn_->execute("UPDATE POROST_SKUP SET PSK_TEXT = 'O''Brien' WHERE LHC_KOD IN (99999, 1000100) OR LHC_KOD_ID = 1");
  // The difference of the counter shows that the search costs a single statement.
  const std::int64_t before = list->LHP_DATABASE().StatementCount();
  EXPECT_EQ(admin->VybCarka(), 1u);
  EXPECT_EQ(list->LHP_DATABASE().StatementCount() - before, 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"or( LHC_KOD=100001 and ODD=2 and DIL='A' and POR='1' and PSK='1' )"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, UnitAdminTest, testing_plandb::Backends(), testing_plandb::BackendName);

TEST(UnitKeyInput, OnlyTwoIntegersMakeAKey) {
  struct Case {
    const char *kod, *id;
    std::optional<LHCKey> key;
  };
  // A letter, a decimal comma or an empty field spoils the whole key; surrounding blanks are
  // dropped and a negative id is accepted.
  for (const Case& c : {Case{"12a", "0", std::nullopt}, Case{" 100001 ", " 0 ", LHCKey{100001, 0}}, Case{"", "0", std::nullopt},
                        Case{"5", "-1", LHCKey{5, -1}}, Case{"1,5", "0", std::nullopt}, Case{"1", "", std::nullopt}}) {
    // Names the failing pair, since all cases share one assertion.
    SCOPED_TRACE(std::string(c.kod) + "/" + c.id);
    EXPECT_EQ(ParseUnitKey(c.kod, c.id), c.key);
  }
}

}  // namespace
}  // namespace lhp::sources
