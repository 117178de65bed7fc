#pragma once
// The application object of a program with a world: an error that escapes
// from an event handler is not allowed to end the program; it goes to the
// world's ShowError ("World Level Error :" + the message), or to a plain
// message box in a program without a world, and the event loop goes on.

#include <QApplication>

namespace lhp {

class WorldApplication : public QApplication {
 public:
  WorldApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lhp
