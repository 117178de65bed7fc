// TF_gaugeForm, the modeless progress window of long loads.
#include "framework/ui/gauge_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lhp {

// Shows a progress bar and ties the busy cursor to the window's visibility: the show event turns
// it on, while the hide event or the destructor turns it off, whichever comes first. The bar
// starts at 0 of 100, and the setters pass straight through to it. A close request only records
// itself, emits the signal and hides the window.
TF_gaugeForm::TF_gaugeForm(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("F_gaugeForm"));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setMinimumSize(453, 16);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 1);
  layout->addWidget(ProgressBar);
}

TF_gaugeForm::~TF_gaugeForm() { setBusy(false); }

void TF_gaugeForm::SetMaxValue(std::int32_t max) { ProgressBar->setMaximum(max); }
std::int32_t TF_gaugeForm::MaxValue() const { return ProgressBar->maximum(); }
void TF_gaugeForm::SetProgress(std::int32_t value) { ProgressBar->setValue(value); }
std::int32_t TF_gaugeForm::Progress() const { return ProgressBar->value(); }

void TF_gaugeForm::setBusy(bool busy) {
  // Qt stacks override cursors, so this guard keeps one restore for each set, even when hiding is
  // followed by destruction.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void TF_gaugeForm::showEvent(QShowEvent* e) {
  setBusy(true);
  QWidget::showEvent(e);
}

void TF_gaugeForm::closeEvent(QCloseEvent* e) {
  // Set before the signal, so a connected slot already reads DoCloseQuery() as true.
  doCloseQuery_ = true;
  emit closeRequested();
  e->accept();  // hides; never frees itself
}

void TF_gaugeForm::hideEvent(QHideEvent* e) {
  setBusy(false);
  QWidget::hideEvent(e);
}

void InstallGaugeFormFactory() {
  SetProgressWindowFactory([] { return std::make_unique<TF_gaugeForm>(QApplication::activeWindow()); });
}

}  // namespace lhp
