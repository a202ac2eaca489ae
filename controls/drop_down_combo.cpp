#include "controls/drop_down_combo.h"

namespace vrk {

void TDropDownCombo::showPopup() {
  emit DropDown();
  QComboBox::showPopup();
}

}  // namespace vrk
