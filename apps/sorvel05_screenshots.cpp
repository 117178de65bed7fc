// Takes the README's pictures of Sorvel05: the selection form over a copy
// of the sample at the sub-compartment and stand-group levels, and the
// conflict dialog with its designation box.
//
//   sorvel05_screenshots <sample98 dir> <output dir>
//
// Writes sorvel05_dilce.png, sorvel05_skupiny.png and sorvel05_nahraj.png.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPixmap>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/sample_copy.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/ui/world_application.h"
#include "transfer/ui/conflict_dialog.h"
#include "transfer/ui/selection_form.h"

namespace fs = std::filesystem;

namespace {

bool save(QWidget& w, const fs::path& file) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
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
  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;

  const fs::path root = apps::CopySample(argv[1], "sorvel05-shots-");
  const fs::path out = argv[2];
  fs::create_directories(out);
  const fs::path programDir = root / "program";
  fs::create_directories(programDir);

  int rc = 0;
  {
    transfer::SelectionOptions options;
    options.zrkIni = root / "zrk.ini";
    options.programDirectory = programDir;
    transfer::TFVyber form(options);
    form.resize(720, 440);
    form.show();
    form.ShowLevel(transfer::TFVyber::Level::Dilce);
    form.SetSourceRow(2);
    if (!save(form, out / "sorvel05_dilce.png")) rc = 1;
    form.ShowLevel(transfer::TFVyber::Level::Skupiny);
    form.SetSourceRow(3);
    if (!save(form, out / "sorvel05_skupiny.png")) rc = 1;
    for (const std::string& m : ui.ui.messages) std::fprintf(stderr, "%s\n", m.c_str());

    transfer::TFNahraj& dialog = *form.ConflictForm();
    // The controls by name, as a script drives them.
    auto control = [&dialog](const char* name) { return dialog.findChild<QObject*>(name); };
    control("Label1")->setProperty("text", " Porost \"2Aa\" již existuje.");
    QMetaObject::invokeMethod(control("Button1"), "click");
    control("EditOzn")->setProperty("text", "b");
    dialog.show();
    if (!save(dialog, out / "sorvel05_nahraj.png")) rc = 1;
    dialog.hide();
    form.hide();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
