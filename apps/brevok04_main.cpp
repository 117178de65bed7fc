// Brevok04, the plan-data checker: makes its forms in the order they depend
// on each other, runs the event loop and ends when the main form closes.
#include <QCoreApplication>

#include <filesystem>

#include "checker/ui/brevok_program.h"
#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"
#include "framework/core/message_queue.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/ui/gauge_form.h"
#include "framework/ui/qt_message_queue.h"
#include "framework/ui/qt_ui_services.h"
#include "framework/ui/question_dialogs.h"
#include "framework/ui/world_application.h"
#include "sources/chooser.h"
#include "sources/settings.h"
#include "sources/ui/chooser_dialog.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace lhp;
  WorldApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Brevok04"));
  InstallQtTranslations(app);
  QtUiServices ui("Brevok04");
  SetUi(&ui);
  QtQuestionService questions;
  SetQuestions(&questions);
  sources::QtChooser chooser;
  sources::SetChooser(&chooser);
  QtMessageQueue queue;
  SetMessageQueue(&queue);
  InstallGaugeFormFactory();
  RegisterFrameworkClasses();
  RegisterForestClasses();

  const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
  const sources::ZrkSettings zrk = sources::ZrkSettings::ForProgram(programDir);
  int rc = 1;
  {
    checker::BrevokProgram program(zrk.file(), programDir);
    if (program.Start()) rc = app.exec();
  }
  SetMessageQueue(nullptr);
  sources::SetChooser(nullptr);
  SetQuestions(nullptr);
  SetUi(nullptr);
  return rc;
}
