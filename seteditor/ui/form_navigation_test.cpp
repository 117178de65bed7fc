// Going to a cell of a Qt form: by object name ignoring case, past objects
// that are no widgets, and a combo box dropped down.
#include "seteditor/ui/form_navigation.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "framework/core/ui_services.h"

namespace lhp::seteditor {
namespace {

// Builds one small form and goes to its controls by name, checking the focus, the reported message
// and the combo box's list.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(FormNavigation, FocusesTheNamedWidget) {
  std::unique_ptr<QApplication> app;
  // app is declared before the form, so the widgets are gone before the application is.
  if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
  ScopedRecordingUi ui;
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* timer = new QObject(&form);
  // Shares its name with the line edit below and is created earlier, so the search meets this
  // object, which is no widget, first.
  timer->setObjectName("EdJmeno");
  auto* first = new QLineEdit(&form);
  first->setObjectName("EdPrvni");
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("EdJmeno");
  auto* combo = new QComboBox(&form);
  combo->setObjectName("CbDrevina");
  combo->addItems({"SM", "BK"});
  layout->addWidget(first);
  layout->addWidget(edit);
  layout->addWidget(combo);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  first->setFocus();

  NastavPolicko(form, "edjmeno#Text", false);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  // The plain object is reported, yet the search goes on and focuses the edit of the same name.
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Nastavovaná kontrola \"EDJMENO\" neni typu TWinControl"});

  NastavPolicko(form, "CbDrevina", false);
  EXPECT_EQ(QApplication::focusWidget(), combo);
  EXPECT_FALSE(combo->view()->isVisible());
  // Same target, but the flag now opens the list as well.
  NastavPolicko(form, "cbdrevina", true);
  EXPECT_TRUE(combo->view()->isVisible());
  combo->hidePopup();
}

}  // namespace
}  // namespace lhp::seteditor
