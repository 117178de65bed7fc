// The conflict dialog: how each way of leaving it sets the answer, the
// designation box and the merge button.
#include "transfer/ui/conflict_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace lhp::transfer {
namespace {

// Opens a real TFNahraj in its own modal loop and checks what each way out leaves in Odpoved, in
// the designation box and in the result of Ask. The act handed to ask() runs inside that loop, so
// it has to end the dialog itself or the test would hang in exec. Tests that ask more than once
// reuse one dialog, because the shown box and a rejected "ZD" carry over from one question to the
// next.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

class ConflictDialogTest : public ::testing::Test {
 protected:
  ConflictDialogTest() {
    // QApplication keeps references to argc and argv, so these live at file scope, longer than any
    // fixture. A process may hold one application object, hence the check for an existing one.
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  }

  // Asks with the dialog and acts on it once it is shown.
  bool ask(TFNahraj& dialog, const std::function<void(TFNahraj&)>& act, bool merge = true) {
    // The zero timer fires in the first turn of exec's loop, after showEvent has set Odpoved; an
    // act therefore sees the starting answer of this question.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return dialog.Ask({" Porost \"1Aa\" již existuje.", "", "", merge});
  }

  std::unique_ptr<QApplication> app;
};

void closeWindow(TFNahraj& d) { d.close(); }

TEST_F(ConflictDialogTest, EachWayOutLeavesItsAnswer) {
  struct Case {
    const char* name;
    std::function<void(TFNahraj&)> act;
    bool decided;
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      {"keep", [](TFNahraj& d) { QTest::mouseClick(d.Button3, Qt::LeftButton); }, true, "N", ""},
      {"replace", [](TFNahraj& d) { QTest::mouseClick(d.ButPrehrat, Qt::LeftButton); }, true, "P", ""},
      {"merge", [](TFNahraj& d) { QTest::mouseClick(d.ButtonS, Qt::LeftButton); }, true, "S", ""},
      {"further, typed, Enter",
       [](TFNahraj& d) {
         QTest::mouseClick(d.Button1, Qt::LeftButton);
         QTest::keyClicks(d.EditOzn, "B");
         QTest::keyClick(d.EditOzn, Qt::Key_Return);
       },
       true, "D", "B"},
      {"window closed undecided", closeWindow, false, "Z", ""},
      {"Escape undecided", [](TFNahraj& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, "Z", ""},
      {"further chosen, then window closed",
       [](TFNahraj& d) {
         // Button1 sets "D" without closing. The later close() rejects the dialog but leaves
         // Odpoved alone, so Ask still returns true and the designation is "C".
         QTest::mouseClick(d.Button1, Qt::LeftButton);
         QTest::keyClicks(d.EditOzn, "C");
         d.close();
       },
       true, "D", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFNahraj dialog;
    dialog.Odpoved = "N";  // a previous answer never carries into a new question
    EXPECT_EQ(ask(dialog, c.act), c.decided);
    EXPECT_EQ(dialog.Odpoved, c.answer);
    EXPECT_EQ(dialog.Designation(), c.text);
    EXPECT_EQ(dialog.Label1->text().toStdString(), " Porost \"1Aa\" již existuje.");
  }
}

TEST_F(ConflictDialogTest, RejectedDesignationIsValidatedAgainOnClose) {
  TFNahraj dialog;
  ask(dialog, [](TFNahraj& d) {
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QTest::keyClicks(d.EditOzn, "B");
    QTest::keyClick(d.EditOzn, Qt::Key_Return);
  });
  dialog.Odpoved = "ZD";  // the engine found "B" taken
  bool shownWithBox = false;
  std::string answerOnShow;
  // The act only closes the window. Ask is true all the same, because showEvent turned "ZD" into
  // "D" and nothing has replaced it since.
  EXPECT_TRUE(ask(dialog, [&](TFNahraj& d) {
    shownWithBox = d.EditOzn->isVisible() && d.LabelOzn->isVisible();
    answerOnShow = d.Odpoved;
    closeWindow(d);
  }));
  EXPECT_TRUE(shownWithBox);
  EXPECT_EQ(answerOnShow, "D");
  EXPECT_EQ(dialog.Odpoved, "D");
  EXPECT_EQ(dialog.Designation(), "B");
}

TEST_F(ConflictDialogTest, BoxStaysShownAndDoesNotDecideAlone) {
  TFNahraj dialog;
  bool boxBefore = true;
  ask(dialog, [&](TFNahraj& d) {
    boxBefore = d.EditOzn->isVisible();
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QTest::keyClick(d.EditOzn, Qt::Key_Return);
  });
  EXPECT_FALSE(boxBefore);
  // At the next conflict the box is still there, but holding it shown does
  // not choose "D": closing the window still cancels.
  bool boxAfter = false;
  EXPECT_FALSE(ask(dialog, [&](TFNahraj& d) {
    boxAfter = d.EditOzn->isVisible();
    closeWindow(d);
  }));
  EXPECT_TRUE(boxAfter);
  EXPECT_EQ(dialog.Odpoved, "Z");
  // Typing into it does.
  EXPECT_TRUE(ask(dialog, [](TFNahraj& d) {
    // clear() emits no textEdited and chooses nothing; the key press that follows sets "D".
    d.EditOzn->clear();
    QTest::keyClicks(d.EditOzn, "7");
    closeWindow(d);
  }));
  EXPECT_EQ(dialog.Odpoved, "D");
  EXPECT_EQ(dialog.Designation(), "7");
}

TEST_F(ConflictDialogTest, MergeOfferedOnlyWhereTheEngineSaysSo) {
  TFNahraj dialog;
  for (bool merge : {false, true, false}) {
    // Starts as the opposite of the expected value, so the check fails if the act never ran.
    bool shown = !merge;
    ask(
        dialog,
        [&](TFNahraj& d) {
          shown = d.ButtonS->isVisible();
          QTest::mouseClick(d.Button3, Qt::LeftButton);
        },
        merge);
    EXPECT_EQ(shown, merge);
  }
}

}  // namespace
}  // namespace lhp::transfer
