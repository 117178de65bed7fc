#pragma once
// Edit and combo controls on which the Enter key moves the focus to the
// next control, as Tab does; every other key is handled as usual.

#include <QComboBox>
#include <QLineEdit>

namespace lhp {

class TKEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// A masked edit: an edit with an input mask.
class TKMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// The edit of a data form's field (the form binds it).
class TKDBEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class TKComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// The combo box of a data form's field (the form binds it).
class TKDBComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// True for the Enter keys (Return and the keypad's Enter) without modifiers
// other than the keypad's.
bool IsEnterKey(const QKeyEvent* e);

}  // namespace lhp
