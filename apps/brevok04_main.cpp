// Brevok04, the plan-data checker: makes its forms in the order they depend
// on each other, runs the event loop and ends when the main form closes.
#include <QCoreApplication>

#include <filesystem>

#include "checker/ui/brevok_program.h"
#include "framework/ui/world_application.h"
#include "sources/settings.h"
#include "sources/ui/program_services.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace lhp;
  WorldApplication app(argc, argv);
  sources::ProgramServices services(app, "Brevok04");

  const fs::path programDir = QCoreApplication::applicationDirPath().toStdString();
  const sources::ZrkSettings zrk = sources::ZrkSettings::ForProgram(programDir);
  int rc = 1;
  {
    checker::BrevokProgram program(zrk.file(), programDir);
    if (program.Start()) rc = app.exec();
  }
  return rc;
}
