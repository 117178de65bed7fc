// The application object of a program with a world.
#include "framework/ui/world_application.h"

#include <exception>

#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {

bool WorldApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (TWorld* world = World()) {
      world->ShowError(nullptr, e);
    } else {
      ShowMessage(e.what());
    }
  } catch (...) {
    if (TWorld* world = World()) {
      world->ShowError(nullptr, Exception("?"));
    } else {
      ShowMessage("?");
    }
  }
  return false;
}

}  // namespace lhp
