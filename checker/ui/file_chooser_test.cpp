// Offscreen tests of the selection commands' file chooser.
#include "checker/ui/file_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "checker/ui/ui_test_support.h"
#include "sources/ui/chooser_dialog.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;

// Runs the modal chooser once per case and operates it from a timer callback, which notes what the
// dialog opened with, types a path if the case has one and clicks a button. The noted text and the
// returned answer are then compared with the case.
TEST(FileChooser, AnswersThePathInItsEditLineOrNothingWhenLeft) {
  auto application = testing::app();
  testing::TempDir dir;
  const fs::path sel = dir / "brevok.vbk";
  std::ofstream(sel, std::ios::binary) << std::string(15, '\0');
  struct Case {
    std::string start;
    std::string typed;    // typed into the edit line before confirming; empty: nothing typed
    bool confirm;         // "Vybrat", else "Opustit"
    std::string opensOn;  // the edit line's text when the dialog opens
    std::string answer;
  };
  // This file is never created: a typed path is answered as it stands.
  const std::string other = (dir / "jine.VBK").string();
  for (const Case& c : {Case{sel.string(), "", true, sel.string(), sel.string()},
                        Case{dir.path().string(), other, true, dir.path().string(), other},
                        Case{(dir / "missing" / "x.VBK").string(), "", true, QDir::homePath().toStdString(),
                             QDir::homePath().toStdString()},
                        Case{sel.string(), "", false, sel.string(), "NicSeNavybralo"}}) {
    std::string opened;
    // Starts as true so that the check below fails if the callback never reached the dialog.
    bool aliasShown = true;
    // Has to be armed before the call, which blocks until a button is clicked.
    QTimer::singleShot(100, [&] {
      auto* d = qobject_cast<sources::TS_VyhlSoub1*>(QApplication::activeModalWidget());
      if (!d) return;
      opened = d->Edit1->text().toStdString();
      aliasShown = d->ButAlias->isVisible();
      if (!c.typed.empty()) d->Edit1->setText(QString::fromStdString(c.typed));
      QTest::mouseClick(c.confirm ? d->OKBtn : d->CancelBtn, Qt::LeftButton);
    });
    EXPECT_EQ(VyhledejSoubor(c.start, "Adresář a soubor", "*.VBK"), c.answer) << c.start;
    EXPECT_EQ(opened, c.opensOn) << c.start;
    EXPECT_FALSE(aliasShown);
  }
}

}  // namespace
}  // namespace lhp::checker
