// Tests of the progress window.
#include "framework/ui/gauge_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QTest>

#include <memory>

namespace lhp {
namespace {

// Plays a load of 1000 rows against a window made by the installed factory and closes it halfway.
// It checks that the window is hidden and the busy cursor gone, yet progress can still be written
// and read until the caller releases the object.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(GaugeForm, ShowsProgressWithTheBusyCursorAndSurvivesTheUserClosingIt) {
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  InstallGaugeFormFactory();
  std::unique_ptr<ProgressWindow> w = NewProgressWindow();
  // The window already exists, so the factory is cleared at once and does not stay installed for
  // later tests.
  SetProgressWindowFactory({});
  auto* form = dynamic_cast<TF_gaugeForm*>(w.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ProgressBar->minimum(), 0);
  w->SetMaxValue(1000);
  w->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  bool asked = false;
  QObject::connect(form, &TF_gaugeForm::closeRequested, [&] { asked = true; });
  // Rows run 0, 50, ..., 950; after the close at 500, nine more writes reach the hidden window.
  for (int row = 0; row < 1000; row += 50) {
    w->SetProgress(row);
    if (row == 500) form->close();  // the user closes the window mid-load
    QApplication::processEvents();  // the loaders pump events
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(w->DoCloseQuery());
  EXPECT_FALSE(w->IsShown());
  EXPECT_EQ(w->Progress(), 950);  // still a live window
  EXPECT_EQ(w->MaxValue(), 1000);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  w.reset();  // the caller ends its life
}

}  // namespace
}  // namespace lhp
