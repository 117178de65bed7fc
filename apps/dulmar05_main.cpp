// Dulmar05, the management-set editor: one main form over the plan the user
// points at in the general source search; the program ends when the form closes.
#include <QCoreApplication>

#include <filesystem>

#include "framework/ui/world_application.h"
#include "seteditor/navigation_rules.h"
#include "seteditor/ui/management_set_form.h"
#include "sources/forest_unit.h"
#include "sources/plan_database.h"
#include "sources/settings.h"
#include "sources/ui/plan_database_window.h"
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
    // The user points at the plan in the general source search; what was
    // recognised is remembered in the program's zrk.ini.
    options.zrkIni = sources::ZrkSettings::ForProgram(programDir).file();
    options.prepareUnit = [programDir](sources::TLesniCelek& unit) {
      sources::NastavDatabaziLHP(unit, nullptr, [programDir](const std::string& name) {
        return sources::AliasZNastaveni(programDir, name);
      });
      sources::NastavDatabaziVZQ(unit, nullptr);
    };
    seteditor::TFSp_RSLW form(options);
    form.show();
    rc = app.exec();
  }
  return rc;
}
