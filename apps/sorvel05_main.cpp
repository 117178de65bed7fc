// Sorvel05, the plan-data transfer: the selection form over the target and
// source plans that the program's settings name, with the conflict dialog
// for the program's life; the program ends when the form closes.
#include <QCoreApplication>

#include <filesystem>

#include "framework/ui/world_application.h"
#include "sources/ui/program_services.h"
#include "transfer/ui/selection_form.h"

int main(int argc, char** argv) {
  using namespace lhp;
  WorldApplication app(argc, argv);
  sources::ProgramServices services(app, "Sorvel05");
  QGuiApplication::setApplicationDisplayName("Sorvel 2003");

  int rc = 0;
  {
    transfer::SelectionOptions options;
    options.programDirectory = QCoreApplication::applicationDirPath().toStdString();
    transfer::TFVyber form(options);
    form.show();
    rc = app.exec();
  }
  return rc;
}
