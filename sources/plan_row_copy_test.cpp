// Tests of the row copy between plan tables: commits, typed values, named columns, retries, refusals, savepoints.
#include "sources/plan_row_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/plan_admin_test_support.h"

namespace lhp::sources {
namespace {

using testing_plandb::AdminTest;
using testing_plandb::RowCount;

// Records the status texts and runs a check when one of them shows.
struct WatchedStatus : StatusLine {
  void SetText(const std::string& t) override {
    texts.push_back(t);
    // The text is stored before the callback runs, and the callback runs inside the copy itself,
    // so it sees the database as it stands at that moment of the copy.
    if (onText) onText(t);
  }
  std::vector<std::string> texts;
  std::function<void(const std::string&)> onText;
};

class RowCopyTest : public AdminTest {};

TEST_P(RowCopyTest, CommittingModeCommitsEveryHundredRowsAndLogsIt) {
  // 250 rows make two full hundreds and a rest of 50, so the closing commit has work of its own.
  // PSK takes n as text, which keeps the rows distinct.
  for (int n = 0; n < 250; ++n) {
    conn_->execute("INSERT INTO DREVINA (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, ETAZ, DR_ZKR, ZAST) VALUES "
                   "(100001, 0, 1, 1, 'A', '1', :p, '1', 'SM', 5)",
                   {{"p", std::to_string(n)}});
  }
  nova.Attach(connectSecond());
  // Uncommitted rows of another connection stay invisible here, so the counts show where the
  // commits fall, not how many inserts have run.
  auto reader = connectSecond(false);
  WatchedStatus status;
  std::vector<std::int64_t> seenBeforeRow;
  status.onText = [&](const std::string& t) {
    // Texts are compared whole. The text for row 101 comes after the commit of rows 1 to 100, the
    // one for row 201 after the next commit, and the closing text after the last 50 are committed:
    // 100, 200, 250.
    for (const char* at : {"Kopiruju tabulku DREVINA 101", "Kopiruju tabulku DREVINA 201", "zavírám tabulku DREVINA"})
      if (t == at) seenBeforeRow.push_back(RowCount(*reader, "DREVINA", 300000, 0));
  };
  LinesLog log;
  const CopyReport r = zkopirujCeleQuery("DREVINA", CopyModeKind::Committing, &log, {300000, 0, std::nullopt}, db,
                                         RowCondition{{{"LHC_KOD", std::int64_t{100001}}, {"LHC_KOD_ID", std::int64_t{0}}}},
                                         nova, &status);
  EXPECT_EQ(r.copied, 250);
  EXPECT_EQ(r.failed, 0);
  // The last 50 rows get no commit line with a count; the closing line stands for them.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"V tabulce DREVINA začínám kopírovat.", "V tabulce DREVINA 100 proveden commit",
                                                 "V tabulce DREVINA 200 proveden commit",
                                                 "V tabulce DREVINA jsem všechno zkopíroval."}));
  EXPECT_EQ(seenBeforeRow, (std::vector<std::int64_t>{100, 200, 250}));
  EXPECT_FALSE(nova.InTransaction());
}

TEST_P(RowCopyTest, ValuesArriveTypedIntoNamedColumnsWhateverTheirOrder) {
  // The quote would end the literal if the text were pasted into the insert, and the null must not
  // arrive as zero or blank.
  conn_->execute("INSERT INTO POROST_SKUP (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR, PSK, PSK_P, PSK_TEXT, KVAL_P) "
                 "VALUES (100001, 0, 5, 2, 'A', '1', '1', 1234567.125, 'O''Brien', NULL)");
  // The destination orders its columns otherwise.
  auto second = connectSecond(false);
  // The text comes first here and the keys last, so an insert that went by position would put
  // values into the wrong columns.
  second->execute("CREATE TABLE POROST_SKUP (PSK_TEXT VARCHAR(250), PSK_P DOUBLE PRECISION, KVAL_P INTEGER, "
                  "LES_URAD INTEGER, SLT VARCHAR(4), TER_TYP VARCHAR(4), PSK_P0 DOUBLE PRECISION, PSK_V DOUBLE PRECISION, "
                  "LT VARCHAR(4), PRIB_VZD INTEGER, PSK VARCHAR(5) NOT NULL, POR VARCHAR(3) NOT NULL, DIL VARCHAR(3) NOT NULL, "
                  "ODD_ID INTEGER NOT NULL, ODD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, LHC_KOD INTEGER NOT NULL)");
  nova.Attach(second);
  struct Case {
    std::optional<std::int64_t> oddId;
    std::int64_t expectOddId;
  };
  // Without a new identifier the row keeps its ODD_ID 2; with 7 given, 7 replaces it. LHC_KOD and
  // LHC_KOD_ID change in both cases.
  for (const Case& c : {Case{std::nullopt, 2}, Case{7, 7}}) {
    second->execute("DELETE FROM POROST_SKUP");
    const CopyReport r = zkopirujCeleQuery("POROST_SKUP", CopyModeKind::Committing, nullptr, {300000, 1, c.oddId}, db,
                                           RowCondition{{{"LHC_KOD", std::int64_t{100001}}}}, nova, nullptr);
    ASSERT_EQ(r.copied, 1);
    Rows got(second->query("SELECT * FROM POROST_SKUP"));
    ASSERT_EQ(got.count(), 1);
    EXPECT_EQ(got.integer(0, "LHC_KOD"), 300000);
    EXPECT_EQ(got.integer(0, "LHC_KOD_ID"), 1);
    EXPECT_EQ(got.integer(0, "ODD"), 5);
    EXPECT_EQ(got.integer(0, "ODD_ID"), c.expectOddId);
    EXPECT_EQ(got.text(0, "PSK_TEXT"), "O'Brien");
    // Exact comparison works because .125 is one eighth, which a binary double holds without
    // rounding.
    EXPECT_EQ(got.number(0, "PSK_P"), 1234567.125);
    EXPECT_TRUE(engine::isNull(got.value(0, "KVAL_P")));
    EXPECT_TRUE(engine::isNull(got.value(0, "PSK_V")));
    EXPECT_EQ(got.text(0, "DIL"), "A");
  }
}

// The destination refuses a second stand of one key.
void uniqueStands(engine::ServerConnection& c) {
  // ODD_ID is part of the key, so a stand that collides under its own identifier can still fit
  // under -1.
  c.execute("CREATE UNIQUE INDEX POROST_KEY ON POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR)");
}

TEST_P(RowCopyTest, AKeyConflictIsRetriedWithMinusOneOnlyWithConsent) {
  uniqueStands(*conn_);
  conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (100001, 0, 5, 1, 'A', '1')");
  conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (100001, 0, 5, 1, 'A', '2')");
  conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (200000, 0, 5, 1, 'A', '1')");
  struct Case {
    const char* what;
    bool consent;
    std::optional<std::int64_t> oddId;
    std::int64_t copied, failed, retried;
    int asked;
    std::vector<std::string> log;
  };
  const std::string shown = "Nelze provést 'INSERT INTO POROST (";
  // Stand 1 collides in the first two cases: with consent it goes in under -1 beside stand 2 (2
  // copied, 1 retried), without consent it fails (1 copied, 1 failed). In the third case the copy
  // already writes -1, so stand 2 meets the row added below, and asking would be pointless: 0
  // questions.
  for (const Case& c : {Case{"consent", true, std::nullopt, 2, 0, 1, 1, {shown, "Zkusím to nahrát s ODD_ID=-1"}},
                        Case{"no consent", false, std::nullopt, 1, 1, 0, 1, {shown}},
                        Case{"already -1", true, -1, 1, 1, 0, 0, {shown}}}) {
    SCOPED_TRACE(c.what);
    conn_->execute("DELETE FROM POROST WHERE LHC_KOD=200000 AND ODD_ID <> 1");
    if (c.oddId) conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (200000, 0, 5, -1, 'A', '2')");
    ScopedRecordingUi ui;
    LinesLog log;
    int asked = 0;
    const CopyReport r = zkopirujCeleQuery(
        "POROST", CopyModeKind::InTransaction, &log, {200000, 0, c.oddId}, db,
        RowCondition{{{"LHC_KOD", std::int64_t{100001}}, {"LHC_KOD_ID", std::int64_t{0}}}}, db, nullptr,
        [&](const std::string& t) {
          ++asked;
          EXPECT_EQ(t, "POROST");
          return c.consent;
        });
    EXPECT_EQ(r.copied, c.copied);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_EQ(r.retried, c.retried);
    ASSERT_EQ(log.lines.size(), c.log.size());
    // The logged statement runs on past the expected text, so the beginnings alone are compared.
    for (std::size_t i = 0; i < c.log.size(); ++i) EXPECT_EQ(log.lines[i].substr(0, c.log[i].size()), c.log[i]);
    // A row saved by the retry counts as no failure and gives no beep.
    EXPECT_EQ(ui.ui.beeps, c.failed);
    EXPECT_EQ(asked, c.asked);
    // Mode 1 leaves the rows in the caller's transaction.
    EXPECT_TRUE(db.InTransaction());
    // Stand 2 was copied under ODD_ID 1 in the first two cases, and the delete at the top of the
    // loop spares that identifier. Without this rollback it would remain and collide in the next
    // case.
    db.Rollback();
  }
}

TEST_P(RowCopyTest, AFailedRowKeepsTheEarlierRowsOfTheTransaction) {
  uniqueStands(*conn_);
  for (const char* por : {"1", "2", "3"})
    conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (100001, 0, 5, 1, 'A', :p)",
                   {{"p", std::string(por)}});
  // Uncommitted work of the caller before the copy.
  db.Execute("INSERT INTO MAJETEK (LHC_KOD, LHC_KOD_ID, MAJ_KOD) VALUES (200000, 0, 9)");
  // This stand takes the key that the second of the three source rows will need, so the failure
  // falls between two rows that succeed.
  db.Execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (200000, 0, 5, 1, 'A', '2')");
  ScopedRecordingUi ui;
  const CopyReport r = zkopirujCeleQuery("POROST", CopyModeKind::InTransaction, nullptr, {200000, 0, std::nullopt}, db,
                                         RowCondition{{{"LHC_KOD", std::int64_t{100001}}}}, db, nullptr);
  EXPECT_EQ(r.copied, 2);
  EXPECT_EQ(r.failed, 1);
  ASSERT_TRUE(db.InTransaction());
  db.Commit();
  // Two copied stands and the caller's own make 3. The count would be lower if the failed insert
  // had undone earlier work or stopped the copy.
  EXPECT_EQ(RowCount(*conn_, "POROST", 200000, 0), 3);
  EXPECT_EQ(RowCount(*conn_, "MAJETEK", 200000, 0), 1);
}

TEST_P(RowCopyTest, AnUnsupportedColumnIsReportedOnceAndNothingIsCopied) {
  auto second = connectSecond(false);
  struct Case {
    const char* type;
    int number;
  };
  // The table is rebuilt for each column type; the number is what the message must show after the
  // equals sign.
  for (const Case& c : {Case{pg() ? "BYTEA" : "BLOB", 15}, Case{"BOOLEAN", 5}}) {
  SCOPED_TRACE(c.type);
  second->execute("DROP TABLE IF EXISTS PARC_PL_JP");
  second->execute(std::string("CREATE TABLE PARC_PL_JP (LHC_KOD INTEGER NOT NULL, LHC_KOD_ID INTEGER NOT NULL, OBR ") +
                  c.type + ")");
  // All values are null, so the refusal must come from the column's type and not from its content.
  for (int i = 0; i < 3; ++i) second->execute("INSERT INTO PARC_PL_JP (LHC_KOD, LHC_KOD_ID, OBR) VALUES (100001, 0, NULL)");
  nova.Attach(second);
  ScopedRecordingUi ui;
  const CopyReport r = zkopirujCeleQuery("PARC_PL_JP", CopyModeKind::Committing, nullptr, {300000, 0, std::nullopt}, nova,
                                         RowCondition{}, db, nullptr);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.copied, 0);
  // The three source rows count as failed although no insert was tried, so a refused table cannot
  // pass for an empty one.
  EXPECT_EQ(r.failed, 3);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  // PostgreSQL folds unquoted column names to lower case, hence the two spellings.
  EXPECT_EQ(ui.ui.messages[0], "Bacha,Bacha fieldName \"" + std::string(pg() ? "obr" : "OBR") + "\"=" + std::to_string(c.number));
  EXPECT_EQ(RowCount(*conn_, "PARC_PL_JP", 300000, 0), 0);
  }
}

TEST_P(RowCopyTest, NamesOutsideTheFixedListsAreRefused) {
  EXPECT_THROW(zkopirujCeleQuery("LHC; DROP TABLE LHC", CopyModeKind::Committing, nullptr, {}, db, {}, db, nullptr),
               std::invalid_argument);
  // The table is a valid one here, so the exception must come from the column name in the
  // condition.
  EXPECT_THROW(zkopirujCeleQuery("POROST", CopyModeKind::Committing, nullptr, {}, db,
                                 RowCondition{{{"1=1 OR LHC_KOD", std::int64_t{1}}}}, db, nullptr),
               std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Backends, RowCopyTest, testing_plandb::Backends(), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
