// Offscreen tests of the printed list of findings, read back from PDF with pdftotext.
#include "checker/ui/error_report.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "checker/ui/ui_test_support.h"

namespace lhp::checker {
namespace {

using testing::pdfPages;

// Exports reports to PDF files in a temporary directory and checks the text read back from each
// page; the preview is checked through its live dialog instead. Each test creates the application
// first and holds it to the end, since fonts, printers and dialogs need it. If pdftotext yields
// nothing, the page list is empty and the page count assertions fail.
TEST(ErrorReport, AnEmptyTableGivesOnePageWithTheTitleAndTheHeaders) {
  auto application = testing::app();
  testing::TempDir dir;
  TQuickReport1 report;
  const std::string pdf = (dir / "empty.pdf").string();
  ASSERT_TRUE(report.ExportPdf(pdf));
  std::vector<std::string> pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Seznam chyb"), std::string::npos);
  for (const char* header : TQuickReport1::ColumnHeaders()) {
    EXPECT_NE(pages[0].find(header), std::string::npos) << header;
  }
}

TEST(ErrorReport, ManyRowsRunOverPagesWithTheHeadersOnEveryPageAndTheTitleOnTheFirst) {
  auto application = testing::app();
  testing::TempDir dir;
  std::vector<ReportLine> lines;
  for (int i = 1; i <= 120; ++i) {
    lines.push_back({"2", "a", "1", "1", "1", std::to_string(100 + i), "Žluťoučký kůň číslo " + std::to_string(i)});
  }
  // A remark longer than its column wraps instead of being cut.
  lines[5][6] = std::string(60, 'x') + " konec poznámky dlouhé " + std::string(60, 'y') + " ÚPLNÝ KONEC";
  TQuickReport1 report;
  report.SetLines(lines);
  const std::string pdf = (dir / "many.pdf").string();
  ASSERT_TRUE(report.ExportPdf(pdf));
  std::vector<std::string> pages = pdfPages(pdf);
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // One comparison covers both directions: the title must be on the first page and must be
    // absent from each later one.
    EXPECT_EQ(pages[p].find("Seznam chyb") != std::string::npos, p == 0) << "page " << p + 1;
    EXPECT_NE(pages[p].find("Poznámka :"), std::string::npos) << "page " << p + 1;
    EXPECT_NE(pages[p].find("Číslo chyby"), std::string::npos) << "page " << p + 1;
    all += pages[p];
  }
  for (int i = 1; i <= 120; ++i) {
    // Index 5 holds row 6, whose remark was overwritten above.
    if (i == 6) continue;  // its remark was replaced
    // The line end keeps "číslo 1" from matching inside "číslo 12"; it can be expected because the
    // remark is the last column.
    EXPECT_NE(all.find("Žluťoučký kůň číslo " + std::to_string(i) + "\n"), std::string::npos) << i;
  }
  // These words close the long remark, so finding them shows that its end was printed too.
  EXPECT_NE(all.find("ÚPLNÝ KONEC"), std::string::npos);
  // Every page is numbered.
  for (std::size_t p = 0; p < pages.size(); ++p)
    EXPECT_NE(pages[p].find("Strana " + std::to_string(p + 1)), std::string::npos) << "page " << p + 1;
}

TEST(ErrorReport, ARemarkWrapsAtBlanksNotInsideItsWords) {
  auto application = testing::app();
  testing::TempDir dir;
  std::string remark;
  // Twelve numbered words, 0 to 11, are too long together for one line of the column, and the
  // numbers let each be looked for separately.
  for (int i = 0; i < 12; ++i) remark += "Nejdelšíslovo" + std::to_string(i) + " ";
  TQuickReport1 report;
  report.SetLines({{"2", "a", "1", "1", "1", "72", remark}});
  const std::string pdf = (dir / "wrap.pdf").string();
  ASSERT_TRUE(report.ExportPdf(pdf));
  const std::vector<std::string> pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Strana 1"), std::string::npos);
  // The remark took more than one line and every word stayed whole.
  EXPECT_EQ(pages[0].find("Nejdelšíslovo0 Nejdelšíslovo1 Nejdelšíslovo2 Nejdelšíslovo3 Nejdelšíslovo4 "
                          "Nejdelšíslovo5 Nejdelšíslovo6 Nejdelšíslovo7 Nejdelšíslovo8 Nejdelšíslovo9"),
            std::string::npos);
  for (int i = 0; i < 12; ++i)
    EXPECT_NE(pages[0].find("Nejdelšíslovo" + std::to_string(i)), std::string::npos) << i;
}

TEST(ErrorReport, ThePreviewPaintsTheReportAndReturnsWhenClosed) {
  auto application = testing::app();
  TQuickReport1 report;
  report.SetLines({{"2", "a", "", "", "", "999", "Dílec \"a\" dvakrát"}});
  bool seen = false;
  // Armed before Preview, which blocks until the dialog closes; the callback runs inside the
  // dialog's own event loop. Closing the dialog there is what lets Preview return.
  QTimer::singleShot(300, [&] {
    QWidget* w = QApplication::activeModalWidget();
    // Stays false when no modal window came up, so the final check fails in that case too.
    seen = w != nullptr && w->findChild<QAction*>() != nullptr;
    if (w) w->close();
  });
  report.Preview(nullptr);
  EXPECT_TRUE(seen);
}

TEST(ErrorReport, AFileThatCannotBeWrittenIsReportedAsAFailure) {
  auto application = testing::app();
  testing::TempDir dir;
  TQuickReport1 report;
  // The parent directories do not exist, so painting cannot begin, Print answers 0 and the export
  // answers false.
  EXPECT_FALSE(report.ExportPdf((dir / "no" / "such" / "dir" / "r.pdf").string()));
}

}  // namespace
}  // namespace lhp::checker
