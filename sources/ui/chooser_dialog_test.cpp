// Offscreen tests of the chooser dialog's answers.
#include "sources/ui/chooser_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;

// One application per test, gone before the program ends.
std::unique_ptr<QApplication> app() {
  // QApplication keeps referring to argc and argv for as long as it lives, so they must outlast
  // this call.
  static int argc = 1;
  static char name[] = "chooser_test";
  static char* argv[] = {name, nullptr};
  // With an application already there the caller gets null and owns nothing, since Qt allows only
  // one at a time.
  if (QApplication::instance()) return nullptr;
  return std::make_unique<QApplication>(argc, argv);
}

struct Dir {
  // The process id keeps test programs running at the same time out of each other's directories.
  fs::path path = fs::temp_directory_path() / ("lhp-chooser-" + std::to_string(::getpid()));
  Dir() {
    fs::create_directories(path / "DATA");
    std::ofstream(path / "DATA" / "ETAZ.DB") << "x";
    // Does not match "*.DB", so a list of exactly one file proves that the mask works.
    std::ofstream(path / "DATA" / "poznamka.txt") << "x";
  }
  ~Dir() { fs::remove_all(path); }
};

TEST(ChooserDialog, AnswersByTheButtonThatClosedIt) {
  // Declared before the dialogs and so destroyed after them, as widgets need a living application.
  auto application = app();
  Dir d;
  const std::string data = (d.path / "DATA").string();
  struct Case {
    const char* button;  // "Vybrat", "Opustit", "ALIAS", "VZQ" or "" for the close box
    bool selectFile;
    std::string answer;
  };
  // Two rows select a file first: the edit line then shows the file, but the answer is still the
  // directory or "VZQ".
  for (const Case& c : {Case{"Vybrat", false, data}, Case{"Vybrat", true, data}, Case{"Opustit", false, "NicSeNavybralo"},
                        Case{"", false, "NicSeNavybralo"}, Case{"ALIAS", false, "ALIAS"},
                        Case{"VZQ", true, "VZQ"}}) {
    TS_VyhlSoub1 dialog;
    dialog.SetFileMask("*.DB");
    dialog.SetAliasButtonShown(true);
    dialog.SetEnterpriseButtonShown(true);
    dialog.SetDirectory(data);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.Edit1->text().toStdString(), data);
    ASSERT_EQ(dialog.FileListBox1->count(), 1);
    EXPECT_EQ(dialog.FileListBox1->item(0)->text(), QStringLiteral("ETAZ.DB"));
    if (c.selectFile) {
      dialog.FileListBox1->setCurrentRow(0);
      EXPECT_EQ(dialog.Edit1->text().toStdString(), (d.path / "DATA" / "ETAZ.DB").string());
    }
    std::string button = c.button;
    // Closing sets no flag, so the answer is the same as for "Opustit".
    if (button.empty()) dialog.close();
    else if (button == "Vybrat") QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    else if (button == "Opustit") QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    else if (button == "ALIAS") QTest::mouseClick(dialog.ButAlias, Qt::LeftButton);
    else QTest::mouseClick(dialog.ButVZQ, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Answer(), c.answer) << c.button;
  }
}

TEST(ChooserDialog, TheAliasButtonIsHiddenUnlessShownAndTheFlagsClearOnShowing) {
  auto application = app();
  Dir d;
  TS_VyhlSoub1 dialog;
  dialog.SetDirectory(d.path.string());
  dialog.show();
  EXPECT_FALSE(dialog.ButAlias->isVisible());
  EXPECT_FALSE(dialog.ButVZQ->isVisible());
  QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
  EXPECT_EQ(dialog.Answer(), d.path.string());
  // The click above left the dialog chosen. Showing it again must clear that, or the old directory
  // would be returned without a new choice.
  dialog.show();
  EXPECT_EQ(dialog.Answer(), "NicSeNavybralo");
  dialog.close();
  EXPECT_GE(dialog.DriveComboBox1->count(), 1);
}

}  // namespace
}  // namespace lhp::sources
