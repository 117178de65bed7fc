// Tests of the Qt user-interface services.
#include "framework/ui/qt_ui_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace lhp {
namespace {

// Answers a modal message box from a timer and checks its text, then checks that busy cursor calls
// nest.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(QtUiServices, MessageBoxShowsTheTextAndBusyCursorNests) {
  QApplication app(argc, argv);
  QtUiServices ui("Brevok04");
  QString shown;
  // Queued before ShowMessage, which blocks: the timer fires inside the box's own event loop,
  // copies the text and accepts the box so that the call can return.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        shown = box->text();
        box->accept();
      }
    }
  });
  ui.ShowMessage("Neregistrovaný element: TNic");
  EXPECT_EQ(shown, QString::fromUtf8("Neregistrovaný element: TNic"));
  ui.SetBusyCursor(true);
  ui.SetBusyCursor(true);
  // Two sets and one restore leave one wait cursor on the stack.
  ui.SetBusyCursor(false);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  ui.SetBusyCursor(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ui.ProcessEvents();
}

}  // namespace
}  // namespace lhp
