// The general page: the port and speed of the next session, and the analyser's identity and
// capabilities as the last session reported them.
#include <QToolButton>

#include "controls/drop_down_combo.h"
#include "controls/help_service.h"
#include "controls/string_table.h"
#include "controls/vcl.h"
#include "platform/serial_port.h"
#include "session/session_window.h"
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

void TForm_SetDevice::ShowPortSpeed(int baud) {
  const int bauds[] = {19200, 38400, 57600, 115200};
  for (int i = 0; i < 4; ++i)
    if (baud == bauds[i]) Speed->setCurrentIndex(i);
}

void TForm_SetDevice::ShowInstrumentInfo(const std::array<std::int16_t, 25>& c) {
  bool uncalibrated = true;
  for (int item : {11, 12, 13, 14, 15, 16, 8, 9, 10, 7}) uncalibrated &= c[item] == 1;
  State_Label->setEnabled(true);
  State_Label->setText(LoadStr(uncalibrated ? 156 : 157));
  for (QLabel* l : {SoftVer_Label, SerNum_Label, TypeDevice_Label, TypeMod_Label, DatVer_Label,
                    DatCalibr_Label})
    l->setEnabled(!uncalibrated);
  SoftVer_Label->setText(QString::number(c[10]));
  SerNum_Label->setText(QString::number(c[9]));
  TypeDevice_Label->setText(QString::number(c[7]));
  TypeMod_Label->setText(QString::number(c[8]));
  DatVer_Label->setText(QString("%1.%2.%3").arg(c[13]).arg(c[12]).arg(c[11]));
  DatCalibr_Label->setText(QString("%1.%2.%3").arg(c[16]).arg(c[15]).arg(c[14]));
  const std::pair<QLabel*, int> functions[] = {
      {FW1_Label, 0x02},  {FW2_Label, 0x04}, {FW3_Label, 0x08},
      {FW4_Label, 0x100}, {FW5_Label, 0x10}, {FW6_Label, 0x01},
      {FW7_Label, 0x20},  {FW8_Label, 0x40}, {FW9_Label, 0x80}};
  for (const auto& [label, bit] : functions) label->setEnabled(c[17] & bit);
  const std::pair<QLabel*, int> modes[] = {
      {TypeF1_Label, 0x01}, {TypeF2_Label, 0x02}, {TypeF3_Label, 0x04}};
  for (const auto& [label, bit] : modes) label->setEnabled(c[19] & bit);
}

void TForm_SetDevice::ShowProgramVersion(const QString& version, const QString& date) {
  MyVer_Label->setText(version);
  DateVerSW->setText(date);
}

void TForm_SetDevice::DimInstrumentInfo() {
  for (QLabel* l : {State_Label, SoftVer_Label, SerNum_Label, TypeDevice_Label, TypeMod_Label,
                    DatVer_Label, DatCalibr_Label})
    l->setEnabled(false);
}

void TForm_SetDevice::EnableSessionControls(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           TabSheet1, TabSheet2, TabSheet4, Meter_GroupBox11, Meter_GroupBox12, Meter_GroupBox13,
           Meter_GroupBox14, Zero_Button, Restart_Button, Meter_Panel1, Meter_Panel2, Maxsig,
           Minsig, Minsignoise, StateGVP, StateAPC})
    if (w) w->setEnabled(enabled);
}

void TForm_SetDevice::RestorePageCaptions() {
  SetDataCaption(TabSheet2, LoadStr(121));
  SetDataCaption(TabSheet1, LoadStr(122));
  SetDataCaption(TabSheet3, LoadStr(123));
}

}  // namespace vrk
