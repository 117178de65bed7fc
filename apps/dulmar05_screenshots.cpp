// Takes the README's pictures of Dulmar05: each of the five pages of the
// main form over a copy of the sample plan.
//
//   dulmar05_screenshots <sample98 dir> <output dir>
//
// Writes dulmar05_page1.png .. dulmar05_page5.png into the output directory.
#include <QCoreApplication>
#include <QPixmap>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/sample_copy.h"
#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/ui/world_application.h"
#include "seteditor/navigation_rules.h"
#include "seteditor/ui/management_set_form.h"
#include "sources/ovr98.h"

namespace fs = std::filesystem;

// Builds one editor form over a throwaway copy of the sample, turns through its tabs and saves a
// picture of each. Messages go to the recorder and are printed to stderr, so the run needs nobody
// at the screen. It exits with 0 when every picture was written, 1 when one failed and 2 on a
// wrong argument count.
int main(int argc, char** argv) {
  using namespace lhp;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <sample98 dir> <output dir>\n", argv[0]);
    return 2;
  }
  WorldApplication app(argc, argv);
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  RegisterFrameworkClasses();
  RegisterForestClasses();
  seteditor::RegisterNavigationRuleClasses();

  const fs::path root = apps::CopySample(argv[1], "dulmar05-shots-");
  const fs::path out = argv[2];
  fs::create_directories(out);
  const fs::path programDir = root / "program";
  fs::create_directories(programDir);

  int rc = 0;
  {
    seteditor::EditorOptions options;
    options.programDirectory = programDir;
    // Both callbacks lead to the copy: the first gives the plan directory, the second builds the
    // object that reads the copy's zrk.ini.
    options.sourceDirectory = [root] { return (root / "target" / "DATA").string(); };
    options.ovr98Factory = [root, programDir] {
      sources::Ovr98Options o;
      o.zrkIni = root / "zrk.ini";
      o.programDirectory = programDir;
      return std::make_unique<sources::TOvr98>(o);
    };
    seteditor::TFSp_RSLW form(options);
    form.show();
    for (const std::string& m : ui.ui.messages) std::fprintf(stderr, "%s\n", m.c_str());
    for (int page = 0; page < form.pageContRSL->count(); ++page) {
      form.pageContRSL->setCurrentIndex(page);
      // Switching the tab only queues layout and paint events; several rounds let events posted by
      // earlier ones run before the grab.
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      const fs::path file = out / ("dulmar05_page" + std::to_string(page + 1) + ".png");
      // A failed picture sets the exit code, but the remaining pages are still taken.
      if (!form.grab().save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        rc = 1;
      }
    }
    form.hide();
  }
  std::error_code ec;
  // The form is gone by the end of the block above, so the copy is removed after its last user;
  // the error_code overload keeps a failed removal from throwing.
  fs::remove_all(root, ec);
  return rc;
}
