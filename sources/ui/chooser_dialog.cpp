// The directory and file chooser dialog.
#include "sources/ui/chooser_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace lhp::sources {

namespace {
// Builds the search dialog and turns its final state into the one string that the data sources
// expect. Tree clicks, drive changes and the caller all go through SetDirectory, which sets
// directory_ and brings the tree, drive box, file list and edit line into line with it. The
// buttons only set flags and close the dialog. Showing it clears those flags, so Answer has to be
// read after closing and before the next showing. QtChooser makes a new dialog for each request,
// so nothing carries over between searches.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TS_VyhlSoub1::TS_VyhlSoub1(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Vyhledávání souboru"));
  DriveComboBox1 = new QComboBox(this);
  // The root path is stored as item data too, because SetDirectory finds the drive by it.
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (v.isValid() && v.isReady()) DriveComboBox1->addItem(v.rootPath(), v.rootPath());
  }
  dirs_ = new QFileSystemModel(this);
  dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  dirs_->setRootPath(QStringLiteral("/"));
  DirectoryListBox1 = new QTreeView(this);
  DirectoryListBox1->setModel(dirs_);
  for (int c = 1; c < dirs_->columnCount(); ++c) DirectoryListBox1->hideColumn(c);
  DirectoryListBox1->header()->hide();
  FileListBox1 = new QListWidget(this);
  Edit1 = new QLineEdit(this);
  OKBtn = new QPushButton(QStringLiteral("Vybrat"), this);
  CancelBtn = new QPushButton(QStringLiteral("Opustit"), this);
  ButAlias = new QPushButton(QStringLiteral("ALIAS"), this);
  // Hidden explicitly, since showing the dialog would otherwise show this child as well.
  ButAlias->hide();
  ButVZQ = new QPushButton(QStringLiteral("VZQ"), this);
  ButVZQ->setToolTip(QStringLiteral("Podniková databáze VZQ"));
  ButVZQ->hide();
  OKBtn->setDefault(true);

  auto* lists = new QHBoxLayout;
  lists->addWidget(DirectoryListBox1, 1);
  lists->addWidget(FileListBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButAlias);
  buttons->addWidget(ButVZQ);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DriveComboBox1);
  layout->addLayout(lists, 1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  resize(560, 420);

  connect(OKBtn, &QPushButton::clicked, this, [this] {
    chosen_ = true;
    accept();
  });
  // The close box does not come through here; it gives the same answer because chosen_ is still
  // false from showing.
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    chosen_ = false;
    reject();
  });
  // chosen_ has to be set as well, because Answer tests it before the alias flag.
  connect(ButAlias, &QPushButton::clicked, this, [this] {
    chosen_ = true;
    alias_ = true;
    accept();
  });
  connect(ButVZQ, &QPushButton::clicked, this, [this] {
    chosen_ = true;
    enterprise_ = true;
    accept();
  });
  // Connected only after the box is filled: the first item added becomes current and would already
  // call driveChosen.
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TS_VyhlSoub1::driveChosen);
  connect(DirectoryListBox1, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { SetDirectory(dirs_->filePath(index).toStdString()); });
  connect(FileListBox1, &QListWidget::currentTextChanged, this, [this](const QString& file) {
    // The text is empty when no file is current, and the edit line then keeps what it shows.
    if (!file.isEmpty()) Edit1->setText(QDir(q(directory_)).filePath(file));
  });
}

void TS_VyhlSoub1::showEvent(QShowEvent* event) {
  // Both flags are cleared on activation.
  chosen_ = false;
  alias_ = false;
  enterprise_ = false;
  QDialog::showEvent(event);
}

void TS_VyhlSoub1::SetFileMask(const std::string& mask) {
  mask_ = mask;
  fillFiles();
}

void TS_VyhlSoub1::SetAliasButtonShown(bool shown) { ButAlias->setVisible(shown); }

void TS_VyhlSoub1::SetEnterpriseButtonShown(bool shown) { ButVZQ->setVisible(shown); }

void TS_VyhlSoub1::SetDirectory(const std::string& dir) {
  directory_ = dir;
  // A path the model does not know leaves the tree where it was, but directory_ is already set and
  // would be the answer.
  QModelIndex index = dirs_->index(q(dir));
  if (index.isValid()) {
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
  }
  // The drive box follows: the volume holding the directory, without moving the tree.
  QString root = QStorageInfo(q(dir)).rootPath();
  int drive = DriveComboBox1->findData(root);
  if (drive >= 0 && drive != DriveComboBox1->currentIndex()) {
    // Changing the index calls driveChosen at once. Without the flag, "/data/plany" on a volume
    // mounted at "/data" would be replaced by "/data".
    syncingDrive_ = true;
    DriveComboBox1->setCurrentIndex(drive);
    syncingDrive_ = false;
  }
  fillFiles();
  // Replaces the path of a file selected in the previous directory.
  Edit1->setText(q(dir));
}

void TS_VyhlSoub1::driveChosen(int index) {
  if (syncingDrive_ || index < 0) return;
  SetDirectory(DriveComboBox1->itemData(index).toString().toStdString());
}

void TS_VyhlSoub1::fillFiles() {
  // Cleared before the test for an empty directory, so no old names remain. SetFileMask may
  // therefore run before any directory is set.
  FileListBox1->clear();
  if (directory_.empty()) return;
  QDir dir(q(directory_));
  // Masks match whatever the letter case, as on the data's home system.
  dir.setNameFilters({q(mask_)});
  dir.setFilter(QDir::Files);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  FileListBox1->addItems(dir.entryList());
}

std::string TS_VyhlSoub1::Answer() const {
  if (!chosen_) return std::string(kNicSeNavybralo);
  if (alias_) return std::string(kAliasAnswer);
  if (enterprise_) return std::string(kEnterpriseAnswer);
  return directory_;
}

std::string QtChooser::Choose(const ChooserRequest& request) {
  TS_VyhlSoub1 dialog;
  dialog.setWindowTitle(q(request.caption));
  dialog.SetFileMask(request.fileMask);
  dialog.SetAliasButtonShown(request.aliasButton);
  dialog.SetEnterpriseButtonShown(request.enterpriseButton);
  // Set after the mask, so the files are listed once, under the right mask.
  dialog.SetDirectory(request.startDirectory);
  dialog.exec();
  return dialog.Answer();
}

}  // namespace lhp::sources
