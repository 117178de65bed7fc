// Tests of the status line over an edit control.
#include "framework/ui/status_line_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "framework/core/ui_services.h"

namespace lhp {
namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(LineEditStatus, StatusTextGoesToTheEditAndOutlivesIt) {
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  ScopedRecordingUi ui;
  auto* edit = new QLineEdit;
  LineEditStatus status(edit);
  EXPECT_FALSE(status.IsShowing());
  edit->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
  ShowStatusInEdit("Načítám oddělení 12", &status);
  EXPECT_EQ(edit->text(), QString::fromUtf8("Načítám oddělení 12"));
  EXPECT_TRUE(status.IsShowing());
  EXPECT_EQ(ui.ui.eventRounds, 1);
  delete edit;  // the form went away; the loader writes on
  ShowStatusInEdit("Hotovo", &status);
  EXPECT_FALSE(status.IsShowing());
}

}  // namespace
}  // namespace lhp
