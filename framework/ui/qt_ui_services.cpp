// The framework's user-interface services over Qt Widgets.
#include "framework/ui/qt_ui_services.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

namespace lhp {

// Passes the framework's requests on to Qt's application-wide functions; the window title is the
// only state kept here. The message box is modal, so the call returns only after the user has
// dismissed it.
void QtUiServices::ShowMessage(const std::string& text) {
  QMessageBox::information(QApplication::activeWindow(), QString::fromStdString(title_),
                           QString::fromStdString(text));
}

void QtUiServices::Beep() { QApplication::beep(); }

void QtUiServices::SetBusyCursor(bool busy) {
  if (busy) {
    // Qt stacks override cursors: each true needs its own false.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void QtUiServices::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace lhp
