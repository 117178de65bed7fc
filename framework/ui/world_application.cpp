// The application object of a program with a world.
#include "framework/ui/world_application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

#include "framework/core/ui_services.h"
#include "framework/tools/world.h"

namespace lhp {

bool InstallQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // qt_cs gathers the catalogues of Qt's modules (qtbase_cs and the others).
  if (!translator->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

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
