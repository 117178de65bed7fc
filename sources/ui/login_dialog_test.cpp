// Offscreen tests of the plan database's login dialog.
#include "sources/ui/login_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace lhp::sources {
namespace {

// Drives the modal login prompt without a user. answerDialog queues a zero-delay timer before the
// blocking Ask call; it fires inside the dialog's own event loop, notes how the password field
// started, types a password and clicks a button. app() supplies the QApplication that widgets
// need, or null when one already exists.
std::unique_ptr<QApplication> app() {
  // QApplication keeps referring to argc and argv for its whole life, so they must not be locals
  // of this function.
  static int argc = 1;
  static char name[] = "login_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

// Fills the open dialog once it shows and closes it with OK or Storno.
void answerDialog(bool ok, const QString& password, QString* passwordAtStart, bool* masked) {
  QTimer::singleShot(0, [=] {
    auto* dlg = qobject_cast<TFVybBase*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    *passwordAtStart = dlg->EdPassword->text();
    *masked = dlg->EdPassword->echoMode() == QLineEdit::Password;
    dlg->EdPassword->setText(password);
    (ok ? dlg->OKBtn : dlg->CancelBtn)->click();
  });
}

TEST(LoginDialog, OkAnswersTheFieldsAndStornoAnswersNo) {
  auto a = app();
  QtLoginPrompt prompt;
  // The non-empty password shows that Ask does not pass the incoming value on to the field.
  std::string alias = "LHP", user = "LHP", password = "stale";
  QString atStart;
  bool masked = false;
  answerDialog(true, QStringLiteral("tajné"), &atStart, &masked);
  ASSERT_TRUE(prompt.Ask(alias, user, password));
  EXPECT_EQ(atStart, QString());  // never pre-filled
  EXPECT_TRUE(masked);
  EXPECT_EQ(alias, "LHP");
  EXPECT_EQ(user, "LHP");
  EXPECT_EQ(password, "tajné");

  answerDialog(false, QStringLiteral("x"), &atStart, &masked);
  EXPECT_FALSE(prompt.Ask(alias, user, password));
}

}  // namespace
}  // namespace lhp::sources
