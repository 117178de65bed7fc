#pragma once
// The application object of a program with a world: an error that escapes
// from an event handler is not allowed to end the program; it goes to the
// world's ShowError ("World Level Error :" + the message), or to a plain
// message box in a program without a world, and the event loop goes on.

#include <QApplication>

class QTranslator;

namespace lhp {

// Loads Qt's own Czech texts (dialog buttons, file dialogs, the print
// preview) into the application: the programs speak Czech whatever the
// system's locale. The translator is owned by the application. False when
// Qt's translations are not installed (the texts stay English).
bool InstallQtTranslations(QCoreApplication& app);

class WorldApplication : public QApplication {
 public:
  WorldApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lhp
