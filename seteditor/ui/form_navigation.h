#pragma once
// The components of a Qt form as the navigation rules go to a cell in them:
// every child object in order, by object name; widgets are windowed
// controls, combo boxes drop their list down, and bound grids are made
// known by the caller (the grid lives with the editor's forms).

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seteditor/navigation_rules.h"

namespace lhp::seteditor {

// A widget, a combo box, or another object of the form.
class WidgetNavigationControl : public NavigationControl {
 public:
  explicit WidgetNavigationControl(QObject* object) : object_(object) {}
  std::string Name() const override { return object_->objectName().toStdString(); }
  ControlKind Kind() const override;
  void Activate() override;
  void DropDown() override;

 private:
  QObject* object_;
};

// Answers the control of a bound grid, or nullptr for any other object.
using GridControlFactory = std::function<std::unique_ptr<NavigationControl>(QObject*)>;

// The form's children in order (findChildren), each as its control.
std::vector<std::unique_ptr<NavigationControl>> FormControls(QWidget& form, const GridControlFactory& grids = {});

// NastavPolicko over the form's children.
void NastavPolicko(QWidget& form, std::string_view target, bool dropDown, const GridControlFactory& grids = {});

}  // namespace lhp::seteditor
