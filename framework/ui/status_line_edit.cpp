// The status line written into an edit control of a form.
#include "framework/ui/status_line_edit.h"

namespace lhp {

void LineEditStatus::SetText(const std::string& text) {
  if (edit_) edit_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool LineEditStatus::IsShowing() const { return edit_ && edit_->isVisible(); }

void LineEditStatus::Repaint() {
  if (edit_) edit_->repaint();
}

}  // namespace lhp
