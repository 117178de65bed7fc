// Dulmar05, the management-set editor: one main form over the plan named by
// the program's settings; the program ends when the form closes.
#include <QCoreApplication>

#include <filesystem>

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
#include "seteditor/navigation_rules.h"
#include "seteditor/ui/management_set_form.h"
#include "sources/chooser.h"
#include "sources/settings.h"
#include "sources/ui/chooser_dialog.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace lhp;
  WorldApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Dulmar05"));
  QtUiServices ui("Dulmar05");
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
  seteditor::RegisterNavigationRuleClasses();

  const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
  int rc = 0;
  {
    seteditor::EditorOptions options;
    options.programDirectory = programDir;
    options.sourceDirectory = [programDir] {
      const sources::ZrkSettings zrk = sources::ZrkSettings::ForProgram(programDir);
      return sources::DirectoryOfPathValue(zrk.PlanPathValue(false));
    };
    seteditor::TFSp_RSLW form(options);
    form.show();
    rc = app.exec();
  }
  SetMessageQueue(nullptr);
  sources::SetChooser(nullptr);
  SetQuestions(nullptr);
  SetUi(nullptr);
  return rc;
}
