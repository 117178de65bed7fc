#pragma once
// TQuickReport1, the printed list of findings: A4 portrait, laid out in
// millimetres, printed also when there is nothing to list. The title
// "Seznam chyb " opens the first page, the column headers open every page,
// and each row of the error table is one detail line whose remark wraps
// inside the widest column. It prints on any QPrinter: a printer chosen in
// the print dialog, the preview, or a PDF file.

#include <array>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace lhp::checker {

// One detail line as printed: Odd, Dil, Por, Skup, Etaz, CisKont, Poznamka.
using ReportLine = std::array<std::string, 7>;

class TQuickReport1 {
 public:
  // The texts of the three bands.
  static constexpr const char* kTitle = "Seznam chyb ";
  static const std::array<const char*, 7>& ColumnHeaders();

  void SetLines(std::vector<ReportLine> lines) { lines_ = std::move(lines); }
  const std::vector<ReportLine>& Lines() const { return lines_; }

  // Sets the printer to A4 portrait with the report's margins.
  static void SetupPrinter(QPrinter& printer);
  // Paints every page on the printer (already set up); answers the page count.
  int Print(QPrinter& printer) const;
  // Writes the report as a PDF file; false when the file cannot be written.
  bool ExportPdf(const std::string& file) const;
  // The modal preview, with printing (through the print dialog) and saving
  // as PDF; returns when it is closed.
  void Preview(QWidget* parent) const;

 private:
  std::vector<ReportLine> lines_;
};

}  // namespace lhp::checker
