#pragma once
// TF_gaugeForm, the modeless progress window of long loads: a progress bar
// from 0 to MaxValue and the busy cursor while it is shown. Closing it by
// the user only hides it and sets DoCloseQuery: the caller owns the window
// and destroys it when the work has ended, so a loader that keeps writing
// Progress meanwhile writes to a live object.

#include <QWidget>

#include "framework/core/progress_window.h"

class QProgressBar;

namespace lhp {

class TF_gaugeForm : public QWidget, public ProgressWindow {
  Q_OBJECT
 public:
  explicit TF_gaugeForm(QWidget* parent = nullptr);
  ~TF_gaugeForm() override;

  QProgressBar* ProgressBar;

  void SetMaxValue(std::int32_t max) override;
  std::int32_t MaxValue() const override;
  void SetProgress(std::int32_t value) override;
  std::int32_t Progress() const override;
  void Show() override { show(); }
  void Close() override { close(); }
  bool IsShown() const override { return isVisible(); }
  bool DoCloseQuery() const override { return doCloseQuery_; }
  void RequestClose() override { close(); }

 signals:
  // The user (or a caller) asked the window to close.
  void closeRequested();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void setBusy(bool busy);
  bool doCloseQuery_ = false;
  bool busy_ = false;
};

// Makes NewProgressWindow() give TF_gaugeForm windows.
void InstallGaugeFormFactory();

}  // namespace lhp
