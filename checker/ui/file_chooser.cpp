// The file chooser of the checker's selection commands.
#include "checker/ui/file_chooser.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>

#include "sources/chooser.h"
#include "sources/ui/chooser_dialog.h"

namespace lhp::checker {

// Prepares the chooser from the start path, runs it modally and turns its final state into a
// string. Leaving the dialog does not clear the edit line, so Answer() has to be checked before
// that text is taken as the choice.
std::string VyhledejSoubor(const std::string& startPath, const std::string& caption, const std::string& mask) {
  namespace fs = std::filesystem;
  sources::TS_VyhlSoub1 dialog;
  dialog.setWindowTitle(QString::fromStdString(caption));
  dialog.SetAliasButtonShown(false);
  dialog.SetFileMask(mask);
  std::error_code ec;
  fs::path start(startPath);
  // With the error code a failing lookup does not throw; the path then ends up at the home
  // directory.
  if (!startPath.empty() && fs::is_regular_file(start, ec)) {
    dialog.SetDirectory(start.parent_path().string());
    const QString name = QString::fromStdString(start.filename().string());
    for (int i = 0; i < dialog.FileListBox1->count(); ++i) {
      if (dialog.FileListBox1->item(i)->text() == name) dialog.FileListBox1->setCurrentRow(i);
    }
    // Set even if the mask keeps the file out of the list.
    dialog.Edit1->setText(QString::fromStdString(start.string()));
  } else if (!startPath.empty() && fs::is_directory(start, ec)) {
    dialog.SetDirectory(start.string());
  } else {
    dialog.SetDirectory(QDir::homePath().toStdString());
  }
  dialog.exec();
  if (dialog.Answer() == sources::kNicSeNavybralo) return std::string(sources::kNicSeNavybralo);
  return dialog.Edit1->text().toStdString();
}

}  // namespace lhp::checker
