// Offscreen tests of the window "Seznam LHC": login through its dialog, the choice, a server down, a wrong password.
#include "sources/ui/plan_database_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>

#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"
#include "sources/plan_database_test_support.h"
#include "sources/ui/login_dialog.h"

namespace lhp::sources {
namespace {

using testing_plandb::Backend;
using testing_plandb::BackendTest;

// Drives the plan list window against database backends with nobody at the screen. While exec()
// holds the test in a nested event loop, the timer of User looks up the active modal widget, then
// fills in a login dialog or picks a row and closes the list. The fixture stores two units, drops
// its own connection and hands out aliases through a resolver, so the window logs in by itself.
// The tests then compare the chosen key, the recorded status texts and the collected messages. The
// script has to be started before a window opens, because the modal loops wait for it.
QApplication& app() {
  // QApplication holds on to argc and argv for as long as it lives, so they are static and not
  // locals.
  static int argc = 1;
  static char name[] = "plandb_window_test";
  static char* argv[] = {name, nullptr};
  // An application made elsewhere in the process is reused, as Qt allows one instance at a time.
  static QApplication* a = qobject_cast<QApplication*>(QApplication::instance());
  if (!a) a = new QApplication(argc, argv);
  return *a;
}

class RecordingStatus : public StatusLine {
 public:
  // Texts are appended in order of arrival, so a test can ask for the last one or search for one
  // in the middle.
  void SetText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Plays the user: answers each login dialog from a script (Storno once it
// is used up) and, in the list window, makes a row current and closes it.
class User {
 public:
  struct Login {
    std::string alias, user, password;
  };
  // Taken from the front, one entry for each dialog shown, so a test that expects a retry lists
  // two entries.
  std::deque<Login> logins;
  // Zero-based; a number past the last row leaves the window's own current row alone.
  int rowToPick = 0;
  // Counts cancelled dialogs too: one scripted login followed by Storno gives 2.
  int loginsShown = 0;
  // Read before the script types anything, so it shows what the dialog itself put into the
  // password field.
  std::vector<QString> passwordAtStart;
  std::vector<int> rowsSeen;
  std::vector<std::vector<QString>> buttonCaptions;

  // Replaces the timer and nothing else. Counters and recorded lists go on growing, which is why
  // two rounds in one test end with rowsSeen {2, 2}.
  void Start() {
    timer_ = std::make_unique<QTimer>();
    // The timer repeats because one script may have to answer several modal windows in turn; a
    // tick that finds neither kind does nothing.
    timer_->setInterval(5);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { step(); });
    timer_->start();
  }
  void Stop() { timer_.reset(); }

 private:
  void step() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* dlg = qobject_cast<TFVybBase*>(w)) {
      ++loginsShown;
      passwordAtStart.push_back(dlg->EdPassword->text());
      // With the script used up, Storno ends the retry loop that would otherwise keep the test
      // waiting.
      if (logins.empty()) {
        dlg->CancelBtn->click();
        return;
      }
      dlg->EdAlias->setText(QString::fromStdString(logins.front().alias));
      dlg->EdUser->setText(QString::fromStdString(logins.front().user));
      dlg->EdPassword->setText(QString::fromStdString(logins.front().password));
      // Removed before the click, so whatever the click sets off finds the next login at the
      // front.
      logins.pop_front();
      dlg->OKBtn->click();
    } else if (auto* list = qobject_cast<TFU_DTB_LESForm*>(w)) {
      rowsSeen.push_back(list->GridLHC->rowCount());
      std::vector<QString> captions;
      for (QPushButton* b : {list->ZobrazBtn, list->ZrusBtn, list->PrecislujBtn, list->KopirujBtn, list->VyberyBtn,
                             list->VybCarkaBtn, list->OprCarkaBtn})
        captions.push_back(b->text());
      buttonCaptions.push_back(captions);
      if (rowToPick < list->GridLHC->rowCount()) list->GridLHC->setCurrentCell(rowToPick, 0);
      // Closing ends the window's exec() and gives control back to the test.
      list->close();
    }
  }
  std::unique_ptr<QTimer> timer_;
};

class WindowTest : public BackendTest {
 protected:
  void SetUp() override {
    // The application must exist before any widget is made.
    app();
    BackendTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so the state is
    // tested here before conn_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterForestClasses();
    CreatePlanDatabase(*conn_);
    // Unit 2 is stored before unit 1, so a list in storage order would fail: the tests expect id 1
    // in row 0 and id 2 in row 1.
    for (int id : {2, 1})
      conn_->execute("INSERT INTO LHC (LHC_KOD, LHC_KOD_ID, LHC_NAZ, ETAT_TO, ETAT_TC) VALUES (123456, :i, 'Křtiny', 100, 300)",
                     {{"i", std::int64_t{id}}});
    // One stand in compartment 7 of unit 2, which the test of the forest unit looks for after
    // loading.
    conn_->execute("INSERT INTO POROST (LHC_KOD, LHC_KOD_ID, ODD, ODD_ID, DIL, POR) VALUES (123456, 2, 7, 1, 'a', '1')");
    conn_.reset();
  }
  // The resolver captures the fixture, so it must not be used after the test ends. A name other
  // than the two known ones gives no alias.
  AliasResolver aliases() {
    return [this](const std::string& name) -> std::optional<PlanAlias> {
      if (name == "LHP") return alias();
      // Nothing listens on this port.
      if (name == "DOWN") return PlanAlias{"DOWN", "postgresql", "host=127.0.0.1 port=9 dbname=lhp connect_timeout=2"};
      return std::nullopt;
    };
  }
  ScopedRecordingUi ui_;
  User user_;
};

using ServerWindowTest = WindowTest;

// Round 0 picks row 1 and expects id 2, round 1 picks row 0 and expects id 1, so a choice left
// over from the first round would show.
TEST_P(WindowTest, OpenedTwiceInOneSessionEachTimeLogsInListsAndAnswersTheCurrentRow) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Filled again in each round because the script consumes its entries.
    user_.logins = {{"LHP", loginUser(), loginPassword()}};
    user_.rowToPick = round == 0 ? 1 : 0;
    RecordingStatus progress;
    std::optional<LHCKey> chosen;
    user_.Start();
    {
      TFU_DTB_LESForm window(aliases(), nullptr, &progress);
      window.exec();
      // Copied out while the window lives; the comparison comes after it is destroyed.
      chosen = window.Vybrana();
      EXPECT_EQ(window.StatusEdit->text().toStdString(), "Tabulka LHC nastavena.");
    }
    user_.Stop();
    EXPECT_EQ(chosen, (LHCKey{123456, round == 0 ? 2 : 1}));
    // Closing shows the closing texts on the caller's line.
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.back(), "Tabulky zavřeny");
  }
  EXPECT_EQ(user_.loginsShown, 2);
  for (const QString& p : user_.passwordAtStart) EXPECT_TRUE(p.isEmpty());
  EXPECT_EQ(user_.rowsSeen, (std::vector<int>{2, 2}));
  ASSERT_FALSE(user_.buttonCaptions.empty());
  EXPECT_EQ(user_.buttonCaptions[0],
            (std::vector<QString>{"Zobraz jen LHC", "Zrus LHC", QString::fromUtf8("Přečísluj  LHC "),
                                  QString::fromUtf8("Kopíruj LHC"), QString::fromUtf8("LHC výběry"),
                                  QString::fromUtf8("VybČárka"), QString::fromUtf8("OprČarka")}));
  EXPECT_TRUE(ui_.ui.messages.empty());
}

// The first dialog is answered with an alias that resolves but cannot connect, the second with
// Storno because the script is empty. That gives two dialogs and three messages in a fixed order:
// the engine's, the retry text and the text for a list left closed.
TEST_P(WindowTest, ServerDownRetriesThenStornoLeavesTheListClosed) {
  user_.logins = {{"DOWN", "LHP", "x"}};
  std::optional<LHCKey> chosen;
  user_.Start();
  {
    TFU_DTB_LESForm window(aliases());
    window.exec();
    chosen = window.Vybrana();
    EXPECT_EQ(window.GridLHC->rowCount(), 0);
    EXPECT_FALSE(window.Seznam().LHP_DATABASE().Connected());
  }
  user_.Stop();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(user_.loginsShown, 2);
  const auto& m = ui_.ui.messages;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_FALSE(m[0].empty());  // the engine's own message
  EXPECT_EQ(m[1], kLoginRetryMessage);
  EXPECT_EQ(m[2], kNotOpenedMessage);
}

TEST_P(WindowTest, ButtonsRunTheirActionsOnTheWindowAndStayOffWithout) {
  user_.logins = {{"LHP", loginUser(), loginPassword()}};
  user_.Start();
  TFU_DTB_LESForm window(aliases());
  std::vector<std::string> ran;
  AkceSeznamuLHC akce;
  // ZrusLHC is the one action set, so its button is enabled while KopirujBtn stays off.
  akce.ZrusLHC = [&](TFU_DTB_LESForm& w) {
    ran.push_back("zrus " + std::to_string(w.Vybrana()->id));
    w.Zapis("smazáno");
    w.Seznam().NastavNaLHC(123456, 2);
  };
  window.SetAkce(akce);
  window.show();
  // The login has to be finished when show() returns, since the script stops here and the next
  // check expects an open list.
  user_.Stop();
  ASSERT_TRUE(window.Seznam().Open());
  EXPECT_TRUE(window.ZrusBtn->isEnabled());
  EXPECT_FALSE(window.KopirujBtn->isEnabled());
  window.ZrusBtn->click();
  // The action saw row 0, unit 1, and then moved the list to unit 2, so the checks below expect
  // row 1.
  EXPECT_EQ(ran, (std::vector<std::string>{"zrus 1"}));
  // The grid follows the list the action moved.
  EXPECT_EQ(window.GridLHC->currentRow(), 1);
  EXPECT_EQ(window.Vybrana(), (LHCKey{123456, 2}));
  EXPECT_TRUE(window.Log->toPlainText().contains(QString::fromUtf8("smazáno")));
  window.close();
}

// Source kind 5 through the window: the unit picked in the list is loaded
// after a second login, as the forest unit asks for it.
TEST_P(WindowTest, ForestUnitLoadsTheUnitPickedInTheWindow) {
  // The first login serves the list window, the second the loading of the chosen unit.
  user_.logins = {{"LHP", loginUser(), loginPassword()}, {"LHP", loginUser(), loginPassword()}};
  user_.rowToPick = 1;
  RecordingStatus progress;
  TLesniCelek unit;
  // The status line, the aliases and the source kind are set before NactiLesniCelek, which runs
  // both logins.
  unit.SetProgressEdit(&progress);
  NastavDatabaziLHP(unit, nullptr, aliases());
  unit.SetOwnDruhZdroje(kSourceOraclePlan);
  user_.Start();
  unit.NactiLesniCelek();
  user_.Stop();
  EXPECT_EQ(user_.loginsShown, 2);
  EXPECT_EQ(unit.LHC()->ReadPropertyAsInteger("LHC_KOD_ID"), 2);
  // The unit was stored with ETAT_TO 100 and ETAT_TC 300 and without ETAT_TV; 200 is their
  // difference.
  EXPECT_EQ(unit.LHC()->ReadPropertyAsInteger("ETAT_TV"), 200);
  ASSERT_TRUE(unit.LHC()->Oddeleni());
  EXPECT_EQ(unit.LHC()->Oddeleni()->ReadPropertyAsInteger("ODD"), 7);
  EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), "Z morviku 98 načteno oddělení 7"), progress.texts.end());
}

// A wrong password on the server: the engine's message, the retry text, the
// dialog again with an empty password field; the right one then opens the list.
TEST_P(ServerWindowTest, WrongPasswordAsksAgainAndNeverShowsThePassword) {
  // The prefix "wrong-" doubles as a marker: the checks below search for it in the messages and
  // status texts, so a password that leaked into either would be found.
  user_.logins = {{"LHP", loginUser(), "wrong-" + loginPassword()}, {"LHP", loginUser(), loginPassword()}};
  RecordingStatus progress;
  std::optional<LHCKey> chosen;
  user_.Start();
  {
    TFU_DTB_LESForm window(aliases(), nullptr, &progress);
    window.exec();
    chosen = window.Vybrana();
  }
  user_.Stop();
  // rowToPick keeps its default 0, hence the unit with id 1.
  EXPECT_EQ(chosen, (LHCKey{123456, 1}));
  EXPECT_EQ(user_.loginsShown, 2);
  for (const QString& p : user_.passwordAtStart) EXPECT_TRUE(p.isEmpty());
  const auto& m = ui_.ui.messages;
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1], kLoginRetryMessage);
  for (const std::string& s : m) EXPECT_EQ(s.find("wrong-"), std::string::npos) << s;
  for (const std::string& s : progress.texts) EXPECT_EQ(s.find("wrong-"), std::string::npos) << s;
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowTest, testing_plandb::Backends(), testing_plandb::BackendName);
// ServerWindowTest is the same fixture under a second suite name, which lets the wrong password
// test run on the server backend alone.
INSTANTIATE_TEST_SUITE_P(Server, ServerWindowTest, ::testing::Values(Backend{"postgresql"}), testing_plandb::BackendName);

}  // namespace
}  // namespace lhp::sources
