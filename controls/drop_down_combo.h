#pragma once

// A combo box that reports the opening of its list before the list shows (the list's drop-down
// event), so the items can be rebuilt first.

#include <QComboBox>

namespace vrk {

class TDropDownCombo : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 signals:
  void DropDown();
};

}  // namespace vrk
