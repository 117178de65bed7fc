// Offscreen tests of the administration dialogs and of the selection window with its check window.
#include "sources/ui/unit_selection_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "framework/core/ui_services.h"
#include "sources/plan_admin_test_support.h"
#include "sources/ui/plan_admin_dialogs.h"

namespace lhp::sources {
namespace {

// Exercises the administration dialogs and the selection window on a temporary SQLite file. A
// modal dialog blocks the call that opens it, so its answer is queued beforehand with onDialog and
// runs inside the dialog's own event loop. Each test keeps the result of app() in its first local,
// so the application outlives the prompts and windows made after it; the result is null when an
// application already exists.
std::unique_ptr<QApplication> app() {
  static int argc = 1;
  static char name[] = "selection_window_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

// Runs `step` on the modal dialog of type D once it shows.
template <class D>
void onDialog(std::function<void(D&)> step) {
  // A zero timer fires once an event loop runs, here the one of the dialog opened next. The step
  // is copied into the timer, but variables it captured by reference must still exist then.
  QTimer::singleShot(0, [step] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    step(*d);
  });
}

// "12a" is refused with a message and the dialog stays open; " 12 " and " 3" are accepted despite
// the blanks and give 12-3. Storno gives no key.
TEST(AdminDialogs, KeyDialogAcceptsOnlyTwoIntegers) {
  auto a = app();
  ScopedRecordingUi ui;
  QtKeyPrompt prompt;
  bool stayedOpen = false;
  onDialog<TFVybLHCID>([&](TFVybLHCID& d) {
    EXPECT_EQ(d.EdKod->text(), QStringLiteral("100001"));
    d.EdKod->setText(QStringLiteral("12a"));
    d.OKBtn->click();
    stayedOpen = d.isVisible();
    d.EdKod->setText(QStringLiteral(" 12 "));
    d.EdKodId->setText(QStringLiteral(" 3"));
    d.OKBtn->click();
  });
  EXPECT_EQ(prompt.AskKey({100001, 0}), (LHCKey{12, 3}));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Zadání není v pořádku."});
  onDialog<TFVybLHCID>([](TFVybLHCID& d) { d.CancelBtn->click(); });
  EXPECT_EQ(prompt.AskKey({1, 0}), std::nullopt);
}

TEST(AdminDialogs, EndOfTransactionIsYesOnlyThroughAno) {
  auto a = app();
  QtSelectionPrompts prompts;
  struct Case {
    int how;  // 0 ANO, 1 NE, 2 closed
    bool commit;
  };
  // Closing the dialog counts as NE, so nothing is committed without an explicit ANO.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
    onDialog<TFUkonTrans>([&](TFUkonTrans& d) {
      EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Ukončení transakce"));
      if (c.how == 0) d.AnoBtn->click();
      else if (c.how == 1) d.NeBtn->click();
      else d.reject();
    });
    EXPECT_EQ(prompts.AskCommit(), c.commit);
  }
}

TEST(AdminDialogs, OddIdDialogOffersTheFoundValuesAndTakesAnInteger) {
  auto a = app();
  ScopedRecordingUi ui;
  QtSelectionPrompts prompts;
  // The field starts with the first found value. "sedm" is refused, while 7 is taken although it
  // is not among the offered 1 and 2.
  onDialog<TFVyODDID>([](TFVyODDID& d) {
    EXPECT_EQ(d.LOdd->text(), QStringLiteral("5"));
    ASSERT_EQ(d.Grid->count(), 2);
    EXPECT_EQ(d.Grid->item(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(d.EdOddId->text(), QStringLiteral("1"));
    d.EdOddId->setText(QStringLiteral("sedm"));
    d.OKBtn->click();
    d.EdOddId->setText(QStringLiteral("7"));
    d.OKBtn->click();
  });
  EXPECT_EQ(prompts.AskOddId(5, {1, 2}), 7);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Zadání není v pořádku."});
}

// Walks one window through its life: open, refused second open, selection, check window,
// uncommitted copy, rollback, close and reopen.
TEST(SelectionWindow, ListsTheUnitOpensTheCheckWindowAndGuardsTheUnit) {
  auto a = app();
  ScopedRecordingUi ui;
  testing_plandb::TempDirectory dir;
  const std::string file = (dir / "lhp.sqlite").string();
  {
    // The connection that fills the file is closed with this block, before the window opens its
    // own session.
    engine::ServerConnection c("sqlite3", file, "LHP_ORAC");
    CreatePlanDatabase(c);
    testing_plandb::FillUnit(c, 100001, 0, 5, "Zdroj");
    testing_plandb::FillUnit(c, 100002, 0, 0, "Cil");
  }
  auto connect = testing_plandb::SessionsOf([file] { return std::make_shared<engine::ServerConnection>("sqlite3", file, "LHP"); });
  // QPointer lets the test see later that closing really deleted the window.
  QPointer<TFDtbVyb> w = TFDtbVyb::Open(connect, {100001, 0}, "Zdroj");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Výběry 100001-0 Zdroj"));
  EXPECT_EQ(w->Grid->rowCount(), 5);
  EXPECT_TRUE(w->LMazano->isHidden());
  // The first window still holds the unit's name in this program, so a second one is refused with
  // a message.
  EXPECT_EQ(TFDtbVyb::Open(connect, {100001, 0}, "Zdroj"), nullptr);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{kSecondWindowMessage});

  w->ButPOR->click();
  EXPECT_EQ(w->Grid->rowCount(), 10);
  EXPECT_EQ(w->Grid->columnCount(), 4);

  // EdKodId is left alone: the dialog starts from the window's own key 100001-0, so the answer is
  // 100002-0.
  onDialog<TFVybLHCID>([](TFVybLHCID& d) {
    d.EdKod->setText(QStringLiteral("100002"));
    d.OKBtn->click();
  });
  w->ButKontrola->click();
  TFDtbVyb* check = w->CheckWindow();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->windowTitle(), QString::fromUtf8("Kontrola 100002-0 Cil"));
  EXPECT_EQ(w->LLHC_KODcopy->text(), QStringLiteral("100002"));
  for (QPushButton* b : {check->ButUkonci, check->ButPresun, check->ButKopiruj, check->ButKontrola, check->ButSmaz,
                         check->ButSmazPorPudu})
    EXPECT_TRUE(b->isHidden());
  EXPECT_FALSE(check->ButPOR->isHidden());
  EXPECT_EQ(check->Grid->rowCount(), 0);

  // A copy shows in the check window before it is committed.
  w->Grid->setCurrentCell(0, 0);
  // The destination is known and has no compartments, so neither the key nor an ODD_ID is asked
  // for. The check window reads over the same session and therefore sees the uncommitted stand.
  w->ButKopiruj->click();
  check->ButODD->click();
  EXPECT_EQ(check->Grid->rowCount(), 1);

  // Ending the transaction (NE) closes the check window.
  onDialog<TFUkonTrans>([](TFUkonTrans& d) { d.NeBtn->click(); });
  w->ButUkonci->click();
  EXPECT_EQ(w->CheckWindow(), nullptr);
  EXPECT_EQ(w->InfoEdit->text(), QString::fromUtf8(kRolledBackStatus));

  w->close();
  QApplication::processEvents();
  // Outside a running event loop processEvents does not carry out deferred deletes, so they are
  // sent explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  // Opening again shows that closing gave the unit's name back.
  QPointer<TFDtbVyb> again = TFDtbVyb::Open(connect, {100001, 0}, "Zdroj");
  ASSERT_NE(again, nullptr);
  delete again.data();
}

}  // namespace
}  // namespace lhp::sources
