// The components of a Qt form for the navigation rules.
#include "seteditor/ui/form_navigation.h"

namespace lhp::seteditor {

// Wraps each child object of a form as a navigation control, so that the navigation rules can find
// and enter a cell without knowing Qt. NastavPolicko gathers these wrappers in child order and
// hands them to the rules.
ControlKind WidgetNavigationControl::Kind() const {
  if (qobject_cast<QComboBox*>(object_)) return ControlKind::ComboBox;
  return object_->isWidgetType() ? ControlKind::Windowed : ControlKind::NotWindowed;
}

void WidgetNavigationControl::Activate() {
  if (auto* w = qobject_cast<QWidget*>(object_)) {
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

void WidgetNavigationControl::DropDown() {
  if (auto* c = qobject_cast<QComboBox*>(object_)) c->showPopup();
}

std::vector<std::unique_ptr<NavigationControl>> FormControls(QWidget& form, const GridControlFactory& grids) {
  std::vector<std::unique_ptr<NavigationControl>> out;
  for (QObject* o : form.findChildren<QObject*>()) {
    std::unique_ptr<NavigationControl> grid = grids ? grids(o) : nullptr;
    // The factory goes first: a grid is a widget too and would otherwise pass for a plain windowed
    // control.
    out.push_back(grid ? std::move(grid) : std::make_unique<WidgetNavigationControl>(o));
  }
  return out;
}

void NastavPolicko(QWidget& form, std::string_view target, bool dropDown, const GridControlFactory& grids) {
  // owned keeps the wrappers alive while the rules use bare pointers.
  const auto owned = FormControls(form, grids);
  std::vector<NavigationControl*> controls;
  for (const auto& c : owned) controls.push_back(c.get());
  NastavPolicko(controls, target, dropDown);
}

}  // namespace lhp::seteditor
