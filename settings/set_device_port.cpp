// The general page: the port and speed of the next session, and the analyser's identity and
// capabilities as the last session reported them.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/drop_down_combo.h"
#include "controls/help_service.h"
#include "controls/vcl.h"
#include "platform/serial_port.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {

void TForm_SetDevice::BuildGeneralPage() {
  PortProber = [this](int n) { return ProbeSerialDevice(ComPortPath(n, PortRoots)); };
  auto* page = new QVBoxLayout(TabSheet4);
  page->setContentsMargins(3, 3, 3, 3);
  page->setSpacing(3);

  auto* group =
      new QGroupBox(QString::fromUtf8("Параметры последовательного порта (COM-порт)"), TabSheet4);
  group->setObjectName("Port_GroupBox1");
  auto* port = new TDropDownCombo(group);
  Port = port;
  Port->setObjectName("Port");
  Port->addItem("1");
  Port->setCurrentIndex(0);
  Speed = new QComboBox(group);
  Speed->setObjectName("Speed");
  Speed->addItems({"19200", "38400", "57600", "115200"});
  Speed->setCurrentIndex(3);
  {
    auto* g = TightGrid(group, 4);
    g->addWidget(new QLabel(QString::fromUtf8("Номер порта"), group), 0, 0);
    g->addWidget(Port, 0, 1);
    g->addWidget(new QLabel(QString::fromUtf8("Скорость обмена"), group), 0, 2);
    g->addWidget(Speed, 0, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
  }
  OnComboChange(Port, [this] { PortChange(); });
  connect(port, &TDropDownCombo::DropDown, this, [this] { PortDropDown(); });
  page->addWidget(group);

  PageControl2 = new QTabWidget(TabSheet4);
  PageControl2->setObjectName("PageControl2");
  HelpService::SetHelpContext(PageControl2, 51);
  QFont small = font();
  small.setPixelSize(13);
  TabSheet7 = new QWidget(PageControl2);
  TabSheet7->setObjectName("TabSheet7");
  {
    struct Pair {
      const char* captionName;
      const char* caption;
      const char* valueName;
      const char* start;
    };
    const Pair pairs[] = {
        {"Port_Label7", "Состояние", "State_Label", "Нет данных"},
        {"Port_Label13", "Код типа устройства", "TypeDevice_Label", "000000"},
        {"Port_Label5", "Код модификации устройства", "TypeMod_Label", "000000"},
        {"Port_Label4", "Серийный номер устройства", "SerNum_Label", "000000"},
        {"Port_Label2", "Код версии встроенного ПО", "SoftVer_Label", "000000"},
        {"Port_Label1", "Дата версии встроенного ПО", "DatVer_Label", "00.00.0000"},
        {"Port_Label8", "Дата калибровки", "DatCalibr_Label", "000000"},
        {"Port_Label3", "Код версии управляющего ПО ", "MyVer_Label", "0000"},
        {"Port_Label9", "Дата версии управляющего ПО", "DateVerSW", "00.00.0000"},
    };
    auto* g = TightGrid(TabSheet7, 4);
    g->setVerticalSpacing(1);
    int row = 0;
    for (const Pair& p : pairs) {
      auto* caption = new QLabel(QString::fromUtf8(p.caption), TabSheet7);
      caption->setObjectName(p.captionName);
      auto* value = new QLabel(QString::fromUtf8(p.start), TabSheet7);
      value->setObjectName(p.valueName);
      caption->setFont(small);
      value->setFont(small);
      // The program's own version shows from the start; the analyser's values with a session.
      const bool own = std::string_view(p.valueName) == "MyVer_Label" ||
                       std::string_view(p.valueName) == "DateVerSW";
      value->setEnabled(own);
      g->addWidget(caption, row, 0);
      g->addWidget(value, row++, 1);
    }
    g->setColumnStretch(1, 1);
    g->setRowStretch(row, 1);
  }
  TabSheet8 = new QWidget(PageControl2);
  TabSheet8->setObjectName("TabSheet8");
  {
    auto* v = new QVBoxLayout(TabSheet8);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(2);
    auto* functions = new QGroupBox(TabSheet8);
    functions->setObjectName("GroupBox1");
    auto* modes = new QGroupBox(QString::fromUtf8("Режимы функционирования прибора"), TabSheet8);
    modes->setObjectName("Port_GroupBox4");
    modes->setFont(small);
    struct Item {
      const char* name;
      const char* caption;
    };
    const Item items[] = {{"FW1_Label", "1.Анализ гармонического сигнала"},
                          {"FW7_Label", "2.Нелинейн.искажения по О.42"},
                          {"FW3_Label", "3.Измерение АЧХ и ГВП по МЧС"},
                          {"FW4_Label", "4.Измерение АЧХ и ГВП по О.81"},
                          {"FW5_Label", "5.Измерение сиг/шум по О.131"},
                          {"FW6_Label", "6.Анализ случайных событий"},
                          {"FW2_Label", "7.Анализ шума"},
                          {"FW8_Label", "8.Измерение эхо-сигнала"},
                          {"FW9_Label", "9.Измерение импеданса"},
                          {"TypeF1_Label", "Исследовательский интерфейс"},
                          {"TypeF2_Label", "Работа в составе ЗЕЛК"},
                          {"TypeF3_Label", "Ведение базы данных  ЗЕЛК"}};
    auto* fg = TightGrid(functions, 3);
    fg->setVerticalSpacing(0);
    auto* mg = TightGrid(modes, 3);
    mg->setVerticalSpacing(0);
    for (int i = 0; i < 12; ++i) {
      QWidget* parent = i < 9 ? functions : modes;
      auto* l = new QLabel(QString::fromUtf8(items[i].caption), parent);
      l->setObjectName(items[i].name);
      l->setFont(small);
      l->setEnabled(false);  // until the analyser reports the capability
      if (i < 9)
        fg->addWidget(l, i % 5, i / 5);
      else
        mg->addWidget(l, i - 9, 0);
    }
    v->addWidget(functions);
    v->addWidget(modes);
    v->addStretch(1);
  }
  PageControl2->addTab(TabSheet7, QString::fromUtf8("О приборе"));
  PageControl2->addTab(TabSheet8, QString::fromUtf8("Функциональные возможности"));
  PageControl2->setCurrentWidget(TabSheet8);
  page->addWidget(PageControl2, 1);
}

void TForm_SetDevice::FillPortList() {
  // A running session holds its port: the list keeps what it had at the start.
  if (!main_->Start_Button->isEnabled()) return;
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
