// Edit and combo controls on which Enter moves the focus on.
#include "framework/ui/enter_as_tab.h"

#include <QKeyEvent>

namespace lhp {

bool IsEnterKey(const QKeyEvent* e) {
  return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
         (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

#define LHP_ENTER_AS_TAB(Class, Base)        \
  void Class::keyPressEvent(QKeyEvent* e) {  \
    if (IsEnterKey(e)) {                     \
      focusNextChild();                      \
      e->accept();                           \
      return;                                \
    }                                        \
    Base::keyPressEvent(e);                  \
  }

LHP_ENTER_AS_TAB(TKEdit, QLineEdit)
LHP_ENTER_AS_TAB(TKMaskEdit, QLineEdit)
LHP_ENTER_AS_TAB(TKDBEdit, QLineEdit)
LHP_ENTER_AS_TAB(TKComboBox, QComboBox)
LHP_ENTER_AS_TAB(TKDBComboBox, QComboBox)

#undef LHP_ENTER_AS_TAB

}  // namespace lhp
