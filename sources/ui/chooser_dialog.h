#pragma once
// TS_VyhlSoub1, the directory and file chooser "Vyhledávání souboru": a
// drive box (the mounted file systems), a directory tree, the files of the
// current directory under a mask, an edit line with the current directory
// or the file last selected, and the buttons "Vybrat", "Opustit" and, when
// the caller shows them, "ALIAS" and "VZQ" (the enterprise database). QtChooser installs it as the data sources'
// chooser.

#include <QDialog>
#include <string>

#include "sources/chooser.h"

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace lhp::sources {

class TS_VyhlSoub1 : public QDialog {
  Q_OBJECT
 public:
  explicit TS_VyhlSoub1(QWidget* parent = nullptr);

  void SetFileMask(const std::string& mask);
  void SetAliasButtonShown(bool shown);
  void SetEnterpriseButtonShown(bool shown);
  // Moves the tree to the directory: the drive box follows (without moving
  // the tree again), the file list shows its files, the edit line its path.
  void SetDirectory(const std::string& dir);
  const std::string& Directory() const { return directory_; }

  // "NicSeNavybralo" unless "Vybrat", "ALIAS" or "VZQ" closed the dialog;
  // "ALIAS" for the alias button, "VZQ" for the enterprise one; otherwise the directory (never the file selected).
  std::string Answer() const;

  QComboBox* DriveComboBox1 = nullptr;
  QTreeView* DirectoryListBox1 = nullptr;
  QListWidget* FileListBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* ButAlias = nullptr;
  QPushButton* ButVZQ = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fillFiles();
  void driveChosen(int index);

  QFileSystemModel* dirs_ = nullptr;
  std::string directory_;
  std::string mask_ = "*.db";
  bool chosen_ = false;
  bool alias_ = false;
  bool enterprise_ = false;
  bool syncingDrive_ = false;
};

// The dialog as the chooser of the data sources, shown modally.
class QtChooser : public DirectoryChooser {
 public:
  std::string Choose(const ChooserRequest& request) override;
};

}  // namespace lhp::sources
