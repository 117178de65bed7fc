// Offscreen tests of the unit list window's administration buttons.
#include "sources/ui/plan_admin_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/plan_admin_test_support.h"
#include "sources/ui/plan_admin_dialogs.h"
#include "sources/ui/unit_selection_window.h"

namespace lhp::sources {
namespace {

// Walks the unit list window through delete, renumber, apostrophe search and selection window, on
// a temporary SQLite file with three units. The steps build on each other and must keep their
// order: deleting 100003 leaves 100002 current, renumbering turns that into 200000/1, and the
// selection window is then opened for that key. Modal dialogs are answered by a timer queued
// before the click that opens them.
std::unique_ptr<QApplication> app() {
  static int argc = 1;
  static char name[] = "admin_actions_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

// Accepts every login without a dialog, leaving alias and user as they were passed in.
struct SqliteLogin : LoginPrompt {
  bool Ask(std::string&, std::string&, std::string& password) override {
    ++asked;
    password.clear();
    return true;
  }
  // Compared before and after a step to tell whether that step logged in again.
  int asked = 0;
};

TEST(AdminActions, ListButtonsDeleteRenumberAndOpenTheSelectionWindow) {
  auto a = app();
  ScopedRecordingUi ui;
  testing_plandb::TempDirectory dir;
  const std::string file = (dir / "lhp.sqlite").string();
  {
    // This connection goes out of scope before the window opens the same file.
    engine::ServerConnection c("sqlite3", file, "LHP_ORAC");
    CreatePlanDatabase(c);
    for (std::int64_t k : {100001, 100002, 100003}) testing_plandb::FillUnit(c, k, 0, 1, "Les");
  }
  SqliteLogin login;
  // The resolver ignores the alias name, so the list and the selection window's own session reach
  // the same file.
  TFU_DTB_LESForm form([file](const std::string&) { return PlanAlias{"LHP", "sqlite3", file}; }, &login);
  form.SetAkce(AdministraceSeznamuLHC());
  // show() delivers the show event, which logs in and fills the grid, so the rows can be counted
  // right after it.
  form.show();
  ASSERT_EQ(form.GridLHC->rowCount(), 3);
  EXPECT_FALSE(form.OprCarkaBtn->isEnabled());

  {
    ScopedScriptedQuestions q;
    // The answer is queued first because click() runs the whole action before it returns.
    q.script.answers.push_back({true, false});
    // Rows are in key order, so row 2 is 100003. The cell change also makes it the list's current
    // unit.
    form.GridLHC->setCurrentCell(2, 0);
    form.ZrusBtn->click();
    EXPECT_EQ(form.GridLHC->rowCount(), 2);
    EXPECT_EQ(form.Vybrana(), (LHCKey{100002, 0}));
  }

  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TFVybLHCID*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->EdKod->setText(QStringLiteral("200000"));
    d->EdKodId->setText(QStringLiteral("1"));
    d->OKBtn->click();
  });
  form.PrecislujBtn->click();
  EXPECT_EQ(form.Vybrana(), (LHCKey{200000, 1}));

  // VybČárka lists the stand groups with an apostrophe; pressed again, the list returns.
  {
    engine::ServerConnection c("sqlite3", file, "LHP_ORAC");
    // The doubled quote is SQL escaping; the stored text is d'Arc, with one apostrophe.
    c.execute("UPDATE POROST_SKUP SET PSK_TEXT = 'd''Arc' WHERE PSK = '2'");
  }
  form.VybCarkaBtn->click();
  EXPECT_FALSE(form.PomocnaMrizka->isHidden());
  EXPECT_TRUE(form.GridLHC->isHidden());
  ASSERT_EQ(form.PomocnaMrizka->rowCount(), 1);  // unit 200000/1 lies outside the searched keys
  EXPECT_EQ(form.PomocnaMrizka->item(0, 6)->text(), QStringLiteral("d'Arc"));
  EXPECT_EQ(form.Log->toPlainText(), QStringLiteral("or( LHC_KOD=100001 and ODD=1 and DIL='A' and POR='1' and PSK='2' )"));
  form.VybCarkaBtn->click();
  EXPECT_TRUE(form.PomocnaMrizka->isHidden());
  EXPECT_FALSE(form.GridLHC->isHidden());

  const int loginsBefore = login.asked;
  form.VyberyBtn->click();
  auto* w = form.findChild<TFDtbVyb*>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(login.asked, loginsBefore + 1);  // its own session
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Výběry 200000-1 Les"));
  EXPECT_EQ(w->Grid->rowCount(), 1);
  w->close();
}

}  // namespace
}  // namespace lhp::sources
