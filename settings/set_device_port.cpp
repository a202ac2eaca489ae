// The general page: the port and speed of the next session, and the analyser's identity and
// capabilities as the last session reported them.
#include <QToolButton>

#include "controls/drop_down_combo.h"
#include "controls/help_service.h"
#include "controls/vcl.h"
#include "platform/serial_port.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {

void TForm_SetDevice::BuildGeneralPage() {
  PortProber = [this](int n) { return ProbeSerialDevice(ComPortPath(n, PortRoots)); };
  // The program's own version shows from the start; the analyser's values and capabilities
  // with a session.
  Ui::GeneralPage::setupUi(TabSheet4);
  FitPage(TabSheet4);
  OnComboChange(Port, [this] { PortChange(); });
  connect(Port, &TDropDownCombo::DropDown, this, [this] { PortDropDown(); });
  HelpService::SetHelpContext(PageControl2, 51);
}

void TForm_SetDevice::FillPortList() {
  // A running session holds its port: the list keeps what it had at the start.
  if (!session_.Window().StartEnabled()) return;
  Port->clear();
  if (PortNumber == 0) PortNumber = 1;
  // A number outside the sixteen probed ports (a configuration may hold any) counts as missing.
  bool missing = PortNumber < 1 || PortNumber > 16;
  for (int n = 1; n <= 16; ++n) {
    if (PortProber && PortProber(n))
      // The device beside its number: "3 (/dev/ttyUSB0)".
      Port->addItem(
          QString("%1 (%2)").arg(n).arg(QString::fromStdString(ComPortPath(n, PortRoots))), n);
    else if (n == PortNumber)
      missing = true;
  }
  if (missing) {
    // With no port free the operator's port stays chosen: the start then names it, its device
    // and why it does not open.
    if (Port->count() == 0) return;
    Port->setCurrentIndex(0);
    PortNumber = Port->currentData().toInt();
    return;
  }
  const int index = Port->findData(PortNumber);
  if (index >= 0) Port->setCurrentIndex(index);
}

void TForm_SetDevice::PortChange() {
  // The number that starts the item's text; the device path follows it.
  PortNumber = static_cast<std::int32_t>(Port->currentText().section(' ', 0, 0).toDouble());
}

void TForm_SetDevice::PortDropDown() {
  FillPortList();
}

void TForm_SetDevice::FormActivate() {
  FillPortList();
}

void TForm_SetDevice::SessionPort(std::int16_t& port, std::int32_t& baud) {
  // What the command line set on the main window since the last start comes into the page.
  if (port != seenStartPort_) PortNumber = port;
  if (baud != seenStartBaud_) {
    const int index = Speed->findText(QString::number(baud));
    if (index >= 0) Speed->setCurrentIndex(index);
  }
  FillPortList();
  port = static_cast<std::int16_t>(PortNumber);
  baud = Speed->currentText().toInt();
  seenStartPort_ = port;
  seenStartBaud_ = baud;
}

}  // namespace vrk
