#pragma once

// TFormNum: the dialog in which the operator types a new name for a commutator channel. Shown
// modally; the caller reads Edit1 and then frees it.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

class TFormNum : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNum(QWidget* owner = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
};

}  // namespace vrk
