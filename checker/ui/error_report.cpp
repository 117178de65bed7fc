// The printed list of findings: page layout, painting and the preview.
#include "checker/ui/error_report.h"

#include <QAction>
#include <QFileDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QTextOption>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "framework/core/ui_services.h"

namespace lhp::checker {

namespace {

// Paints report lines onto a QPrinter, page by page, in millimetres converted to device pixels.
// Painting, preview and PDF output all go through Print, which builds a new Painter and runs it
// once. Inside the Painter each band draws at the shared position y_ and moves it down by its own
// height. The detail band also ends a full page, so it has to draw the footer before it asks for
// the next one.
constexpr double kMarginMm = 15.0;
// Column widths in millimetres, left to right; the remark takes the rest of
// the 180 mm between the margins.
constexpr std::array<double, 7> kColumnMm = {12.0, 10.0, 10.0, 26.0, 12.0, 25.0, 85.0};
// Strip kept free for the page number: on A4 with 15 mm margins the area is 297 - 30 = 267 mm
// high, so a row may end at 259 mm at the latest.
constexpr double kFooterMm = 8.0;
// Taken off each cell's width so that neighbouring texts stay apart (the 85 mm remark wraps at 84
// mm), and added to the row heights.
constexpr double kCellPadMm = 1.0;
constexpr double kTitleGapMm = 4.0;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A sans-serif face with the Czech letters; PDF output embeds it.
QFont reportFont(double points, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

class Painter {
 public:
  explicit Painter(QPrinter& printer) : printer_(printer), p_(&printer) {
    // Dots per inch to dots per millimetre: 1200 dpi gives about 47.2, so an 8 mm strip is about
    // 378 pixels.
    dotsPerMm_ = printer.resolution() / 25.4;
    QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    width_ = page.width();
    height_ = page.height();
  }

  bool active() const { return p_.isActive(); }

  // Usable once, because it ends the painter, which also completes the output. An empty list still
  // gets the title, the headers and a footer, hence one page.
  int run(const std::vector<ReportLine>& lines) {
    title();
    headers();
    for (const ReportLine& line : lines) detail(line);
    footer();
    p_.end();
    return pages_;
  }

  // The remark wraps at blanks; only a word longer than the column is cut.
  static QTextOption remarkOption() {
    QTextOption o(Qt::AlignLeft | Qt::AlignTop);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
  }

 private:
  double mm(double v) const { return v * dotsPerMm_; }

  // "Strana n" at the foot of the page.
  void footer() {
    QFont f = reportFont(8, false);
    p_.setFont(f);
    // Measured against the printer, so the height is in its pixels and not in those of the screen.
    const double h = QFontMetricsF(f, &printer_).height();
    p_.drawText(QRectF(0, height_ - h, width_, h), Qt::AlignRight | Qt::AlignBottom,
                QStringLiteral("Strana %1").arg(pages_));
  }

  void title() {
    QFont f = reportFont(14, true);
    p_.setFont(f);
    double h = QFontMetricsF(f, &printer_).height();
    p_.drawText(QRectF(0, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter, q(TQuickReport1::kTitle));
    y_ += h + mm(kTitleGapMm);
  }

  void headers() {
    QFont f = reportFont(9, true);
    p_.setFont(f);
    double h = QFontMetricsF(f, &printer_).height() + mm(kCellPadMm);
    double x = 0;
    const auto& names = TQuickReport1::ColumnHeaders();
    for (std::size_t c = 0; c < names.size(); ++c) {
      p_.drawText(QRectF(x, y_, mm(kColumnMm[c]) - mm(kCellPadMm), h), Qt::AlignLeft | Qt::AlignVCenter,
                  q(names[c]));
      x += mm(kColumnMm[c]);
    }
    y_ += h;
    p_.drawLine(QPointF(0, y_), QPointF(width_, y_));
    y_ += mm(kCellPadMm);
  }

  void detail(const ReportLine& line) {
    QFont f = reportFont(9, false);
    QFontMetricsF fm(f, &printer_);
    const double last = mm(kColumnMm.back()) - mm(kCellPadMm);
    // The remark wraps at word boundaries inside its column; the other
    // fields are short codes on one line.
    p_.setFont(f);
    // The height limit is practically endless, so the whole wrapped remark is measured. Width and
    // wrap options must match those of the drawing below, or the row height would not fit the
    // text.
    QRectF remark = p_.boundingRect(QRectF(0, 0, last, 1e9), q(line[6]), remarkOption());
    double h = std::max(fm.height(), remark.height()) + mm(kCellPadMm);
    // The row's full height is tested before anything is drawn, so a wrapped remark moves to the
    // next page together with its other fields.
    if (y_ + h > height_ - mm(kFooterMm) && y_ > 0) {
      // The footer belongs to the page being left, so it comes before newPage and before the count
      // goes up.
      footer();
      printer_.newPage();
      ++pages_;
      y_ = 0;
      headers();
    }
    // After a page break the painter still holds the bold header font.
    p_.setFont(f);
    double x = 0;
    for (std::size_t c = 0; c < line.size(); ++c) {
      double w = mm(kColumnMm[c]) - mm(kCellPadMm);
      if (c + 1 == line.size()) p_.drawText(QRectF(x, y_, w, h), q(line[c]), remarkOption());
      else p_.drawText(QRectF(x, y_, w, h), Qt::AlignLeft | Qt::AlignTop, q(line[c]));
      x += mm(kColumnMm[c]);
    }
    y_ += h;
  }

  QPrinter& printer_;
  QPainter p_;
  double dotsPerMm_ = 1;
  double width_ = 0;
  double height_ = 0;
  double y_ = 0;
  // Starts at 1 because the first page is open as soon as painting begins.
  int pages_ = 1;
};

}  // namespace

const std::array<const char*, 7>& TQuickReport1::ColumnHeaders() {
  static const std::array<const char*, 7> names = {"Odd.", "Díl.", "Por.", "Por.skupina", "Etáž", "Číslo chyby",
                                                   "Poznámka :"};
  return names;
}

void TQuickReport1::SetupPrinter(QPrinter& printer) {
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

// Answers 0 only when painting could not begin, for example on a file that cannot be opened;
// ExportPdf relies on this to tell failure.
int TQuickReport1::Print(QPrinter& printer) const {
  Painter painter(printer);
  if (!painter.active()) return 0;
  return painter.run(lines_);
}

bool TQuickReport1::ExportPdf(const std::string& file) const {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(q(file));
  printer.setDocName(q(kTitle).trimmed());
  SetupPrinter(printer);
  return Print(printer) > 0;
}

void TQuickReport1::Preview(QWidget* parent) const {
  QPrinter printer(QPrinter::HighResolution);
  SetupPrinter(printer);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(q(kTitle).trimmed());
  // The dialog asks for painting again whenever it needs the pages anew, and each request gets its
  // own Painter on the printer it passes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* p) { Print(*p); });
  if (auto* bar = dialog.findChild<QToolBar*>()) {
    QAction* pdf = bar->addAction(QStringLiteral("PDF"));
    pdf->setToolTip(QStringLiteral("Uložit sestavu do souboru PDF"));
    QObject::connect(pdf, &QAction::triggered, &dialog, [this, &dialog] {
      QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Uložit sestavu"), QString(),
                                                  QStringLiteral("PDF (*.pdf)"));
      if (file.isEmpty()) return;
      // "seznam" becomes "seznam.pdf", while "seznam.PDF" stays as it is.
      if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
      // The export sets up a printer of its own, so page settings changed in the preview do not
      // reach the file.
      if (!ExportPdf(file.toStdString())) ShowMessage("Nelze zapsat soubor \"" + file.toStdString() + "\".");
    });
  }
  dialog.exec();
}

}  // namespace lhp::checker
