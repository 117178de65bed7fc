// Brevok04, the plan-data checker: makes its forms in the order they depend
// on each other, runs the event loop and ends when the main form closes.
#include <QCoreApplication>

#include <filesystem>
#include <memory>

#include "checker/ui/check_forms.h"
#include "checker/ui/error_list_form.h"
#include "checker/ui/error_report.h"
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
#include "sources/ovr98.h"
#include "sources/settings.h"
#include "sources/ui/chooser_dialog.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace lhp;
  WorldApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Brevok04"));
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
  int rc = 0;
  {
    // The main form first: it makes the world object.
    checker::TSPX_Kont mainForm(checker::CheckFormsOptions{zrk.file(), programDir});
    // The shared data form asks for the plan directory; leaving the
    // question ends the program (the form has said so).
    sources::Ovr98Options options;
    options.programDirectory = programDir;
    options.zrkIni = zrk.file();
    options.program = sources::Ovr98Program::CheckerOrTransfer;
    auto data = std::make_unique<sources::TOvr98>(options);
    if (data->Status() == sources::Ovr98Status::Cancelled) {
      rc = 1;
    } else {
      mainForm.SetOvr98(data.get());
      checker::TSpx_Chyby errors(&mainForm);
      mainForm.SetChybyForm(&errors);
      // The enterprise form applies the saved selection to both forms.
      checker::TSPXKoVZQ enterprise(mainForm);
      checker::TQuickReport1 report;
      mainForm.SetReport(&report);
      mainForm.show();
      rc = app.exec();
      mainForm.SetOvr98(nullptr);
    }
  }
  SetMessageQueue(nullptr);
  sources::SetChooser(nullptr);
  SetQuestions(nullptr);
  SetUi(nullptr);
  return rc;
}
