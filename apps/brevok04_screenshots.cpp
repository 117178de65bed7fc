// Takes the README's pictures of Brevok04: the main form and the error list
// after a run over a copy of the sample plan in which two sub-compartments
// share one key, so that the list has a structural anomaly to show.
//
//   brevok04_screenshots <sample98 dir> <output dir>
//
// Writes brevok04_running.png (the main form during the run, with its
// progress), brevok04_main.png (after it, with the number of findings) and
// brevok04_errors.png into the output directory.
#include <QCoreApplication>
#include <QPixmap>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/sample_copy.h"
#include "checker/check_run.h"
#include "checker/ui/brevok_program.h"
#include "checker/ui/check_forms.h"
#include "checker/ui/error_list_form.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/ui/world_application.h"

namespace {

namespace fs = std::filesystem;

// A copy of the sample with its zrk.ini pointing at the copy.

// A second sub-compartment "a" in the sample's compartment 2.
void addDuplicateSubCompartment(const fs::path& planDir) {
  lhp::engine::Session session;
  lhp::engine::Table t(&session);
  t.setDatabaseName(planDir.string());
  t.setTableName("DILEC.DB");
  t.open();
  t.append();
  t.setValue("Id", lhp::engine::Value(std::int32_t{21}));
  t.setValue("Vazba", lhp::engine::Value(std::int32_t{10}));
  t.setValue("DIL", lhp::engine::Value(std::string("a")));
  t.post();
  t.flushBuffers();
  t.close();
}

bool save(QWidget& w, const fs::path& file) {
  QCoreApplication::processEvents();
  if (w.grab().save(QString::fromStdString(file.string()), "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lhp;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <sample98 dir> <output dir>\n", argv[0]);
    return 2;
  }
  WorldApplication app(argc, argv);
  InstallQtTranslations(app);
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  RegisterFrameworkClasses();
  RegisterForestClasses();

  const fs::path root = apps::CopySample(argv[1], "brevok04-shots-");
  const fs::path out = argv[2];
  fs::create_directories(out);
  const fs::path programDir = root / "program";
  fs::create_directories(programDir);
  addDuplicateSubCompartment(root / "target" / "DATA");

  int rc = 0;
  {
    checker::BrevokProgram program(root / "zrk.ini", programDir);
    if (!program.Start()) return 1;
    checker::TSPX_Kont& mainForm = *program.Main();
    mainForm.OnStatus = [&](const std::string& text) {
      if (text == checker::kStatusChecking + std::string("2") && !save(mainForm, out / "brevok04_running.png")) rc = 1;
    };
    mainForm.ButVseClick();
    mainForm.OnStatus = nullptr;
    for (const std::string& m : ui.ui.messages) std::fprintf(stderr, "%s\n", m.c_str());
    if (!save(mainForm, out / "brevok04_main.png")) rc = 1;
    checker::TSpx_Chyby& errors = *program.Errors();
    errors.show();
    if (!save(errors, out / "brevok04_errors.png")) rc = 1;
    errors.hide();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
