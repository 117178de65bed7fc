// Dulmar05, the management-set editor: one main form over the plan named by
// the program's settings; the program ends when the form closes.
#include <QCoreApplication>

#include <filesystem>

#include "framework/ui/world_application.h"
#include "seteditor/navigation_rules.h"
#include "seteditor/ui/management_set_form.h"
#include "sources/settings.h"
#include "sources/ui/program_services.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace lhp;
  WorldApplication app(argc, argv);
  sources::ProgramServices services(app, "Dulmar05");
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
  return rc;
}
