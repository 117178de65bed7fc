#pragma once
// The status line of ShowStatusInEdit over an edit control of a form.

#include <QPointer>
#include <QLineEdit>

#include "framework/tools/general_helpers.h"

namespace lhp {

class LineEditStatus : public StatusLine {
 public:
  explicit LineEditStatus(QLineEdit* edit) : edit_(edit) {}
  void SetText(const std::string& text) override;
  bool IsShowing() const override;
  void Repaint() override;

 private:
  QPointer<QLineEdit> edit_;  // the form may go away first
};

}  // namespace lhp
