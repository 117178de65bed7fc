// Tests of the question dialogs.
#include "framework/ui/question_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace lhp {
namespace {

// Drives both dialogs with simulated keys and clicks, first directly and then through
// QtQuestionService. Directly shown dialogs are not modal, so the test acts on them after show();
// the service calls block, so their answers are queued beforehand with whenShown and run inside
// the dialog's event loop.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

// A new fixture is made for each test, so an application created here lives for that test only,
// and the dialogs local to the test body are gone before it.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
  }
  std::unique_ptr<QApplication> app_;
};

// Runs act on the first visible top-level widget of type T once the event
// loop of a modal dialog runs.
template <class T>
void whenShown(std::function<void(T*)> act) {
  // Fires once and acts on one widget at most. If no visible T is found, nothing answers the
  // dialog and the blocking call keeps waiting.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
        act(d);
        return;
      }
    }
  });
}

TEST_F(DialogTest, EachWayOfAnsweringGivesItsResult) {
  struct Case {
    const char* action;
    bool odpoved;
    bool proVsechny;
  } cases[] = {
      {"Esc", false, false},     {"close box", false, false}, {"Ano", true, false},
      {"Ne", false, false},      {"Ano všem", true, true},    {"Ne všem", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    TdotazF1 d;
    // The dialog is not shown yet, so this only lifts the explicit hide; the buttons appear
    // together with it.
    d.ButAnoVsem->show();
    d.ButNeVsem->show();
    d.Odpoved = !c.odpoved;  // showing resets both
    d.ProVsechny = !c.proVsechny;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_FALSE(d.Odpoved);
    EXPECT_FALSE(d.ProVsechny);
    // Starts from the opposite of the expected answer, so a button must write both fields: "Ne
    // všem" begins at true, false and has to end at false, true.
    d.Odpoved = !c.odpoved;
    d.ProVsechny = !c.proVsechny;
    std::string a = c.action;
    if (a == "Esc") {
      d.Odpoved = d.ProVsechny = false;  // Esc itself sets nothing
      QTest::keyClick(&d, Qt::Key_Escape);
    } else if (a == "close box") {
      // Closing a QDialog goes through reject(), not answer(), so the fields keep what they hold
      // here.
      d.Odpoved = d.ProVsechny = false;
      d.close();
    } else if (a == "Ano") {
      QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    } else if (a == "Ne") {
      QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
    } else if (a == "Ano všem") {
      QTest::mouseClick(d.ButAnoVsem, Qt::LeftButton);
    } else {
      QTest::mouseClick(d.ButNeVsem, Qt::LeftButton);
    }
    // Accepting and rejecting both hide the dialog.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Odpoved, c.odpoved);
    EXPECT_EQ(d.ProVsechny, c.proVsechny);
  }
}

TEST_F(DialogTest, TextsDefaultsAndFocus) {
  TdotazF1 d;
  EXPECT_EQ(d.OKBtn->text(), QString::fromUtf8("Ano"));
  EXPECT_EQ(d.CancelBtn->text(), QString::fromUtf8("Ne"));
  EXPECT_EQ(d.ButAnoVsem->text(), QString::fromUtf8("Ano všem"));
  EXPECT_EQ(d.ButNeVsem->text(), QString::fromUtf8("Ne všem"));
  EXPECT_EQ(d.Label1->text(), "Label1");
  EXPECT_EQ(d.Label3->text(), "       ");
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_FALSE(d.ButAnoVsem->isVisible());
  // Nobody called SetYesFocused, so the focus goes to "Ne" although "Ano" is the default button.
  EXPECT_EQ(QApplication::focusWidget(), d.CancelBtn);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // presses the focused "Ne"
  EXPECT_FALSE(d.isVisible());

  TdotazF1 yes;
  // Both flags are true: the for-all buttons are offered and "Ano" gets the focus, so the Return
  // below answers yes.
  yes.SetQuestion({"Přepsat", "Porost 1a existuje.", "Přepsat?", "", true, true});
  yes.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&yes));
  EXPECT_EQ(yes.windowTitle(), "Přepsat");
  EXPECT_TRUE(yes.ButNeVsem->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), yes.OKBtn);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(yes.Odpoved);
}

TEST_F(DialogTest, ServiceShowsTheQuestionModally) {
  QtQuestionService service;
  // Must come before Ask, which does not return until the dialog is answered.
  whenShown<TdotazF1>([](TdotazF1* d) {
    EXPECT_EQ(d->Label2->text(), QString::fromUtf8("Přepsat?"));
    QTest::mouseClick(d->ButNeVsem, Qt::LeftButton);
  });
  Answer a = service.Ask({"T", "a", "Přepsat?", "", true, false});
  // No for this question and for all further ones: the click on "Ne všem" passes through
  // answer(false, true) into the returned Answer.
  EXPECT_EQ(a, (Answer{false, true}));
}

TEST_F(DialogTest, AskYesNoShowsTheMessageOnTheSecondLine) {
  QtQuestionService service;
  QString memo;
  whenShown<TAnoNeDialog>([&memo](TAnoNeDialog* d) {
    memo = d->Memo->toPlainText();
    EXPECT_EQ(d->windowTitle(), "Dialog");
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
  });
  EXPECT_TRUE(service.AskYesNo("X"));
  // The memo's empty first line comes before the message.
  EXPECT_EQ(memo, "\nX");
  // Each whenShown serves a single dialog, so every further question needs a new one.
  whenShown<TAnoNeDialog>([](TAnoNeDialog* d) { QTest::mouseClick(d->BitBtn2, Qt::LeftButton); });
  EXPECT_FALSE(service.AskYesNo("X"));
  // Esc rejects just as "&Ne" does, so the service again returns false.
  whenShown<TAnoNeDialog>([](TAnoNeDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_FALSE(service.AskYesNo("X"));
}

}  // namespace
}  // namespace lhp
