// Tests of the Enter-as-Tab controls.
#include "framework/ui/enter_as_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace lhp {
namespace {

// Builds a form of five Enter-as-Tab controls and a plain line edit, then presses Return and Enter
// in turn and checks that the focus moves one control down the chain each time. Typing letters
// afterwards shows that other keys still reach the edit. QApplication keeps a reference to argc,
// so argc and argv live at namespace scope and outlast it.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(EnterAsTab, EnterMovesTheFocusToTheNextControl) {
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* edit = new TKEdit(&form);
  auto* mask = new TKMaskEdit(&form);
  mask->setInputMask("99.99.9999");
  auto* dbEdit = new TKDBEdit(&form);
  auto* combo = new TKComboBox(&form);
  combo->addItems({"a", "b"});
  auto* dbCombo = new TKDBComboBox(&form);
  dbCombo->setEditable(true);
  auto* last = new QLineEdit(&form);
  QWidget* chain[] = {edit, mask, dbEdit, combo, dbCombo, last};
  for (QWidget* w : chain) layout->addWidget(w);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  edit->setFocus();
  for (int i = 0; i + 1 < 6; ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The focus may also sit in a direct child of the control, so the parent is accepted too.
    EXPECT_TRUE(focused == chain[i] || focused->parentWidget() == chain[i]) << i;
    // Both key codes get their turn: i = 0, 2, 4 send Return, i = 1, 3 send Enter.
    QTest::keyClick(focused, i % 2 ? Qt::Key_Enter : Qt::Key_Return);
  }
  QWidget* focused = QApplication::focusWidget();
  EXPECT_EQ(focused, last);
  // Other keys work as usual.
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->text(), "ab");
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

}  // namespace
}  // namespace lhp
