// The general page: the port list probed between sessions, the speed and the instrument labels.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <set>

#include "controls/help_service.h"
#include "controls/string_table.h"
#include "platform/pty.h"
#include "set_device_fixture.h"
#include "tests/platform/fake_devices.h"

namespace vrk {
namespace {

class SetDevicePortTest : public ::testing::Test, public SetDeviceFixture {
 protected:
  SetDevicePortTest() { dialog->PortRoots = devices.Roots(); }
  // The item of COM n with the device it maps to in the empty tree.
  QString Item(int n) const {
    return QString("%1 (%2)").arg(n).arg(QString::fromStdString(devices.Path("ttyS")) +
                                         QString::number(n - 1));
  }
  QStringList ItemsOf(std::initializer_list<int> ports) const {
    QStringList items;
    for (int n : ports) items << Item(n);
    return items;
  }
  void Free(std::set<int> ports) {
    dialog->PortProber = [ports](int n) { return ports.count(n) > 0; };
  }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < dialog->Port->count(); ++i) items << dialog->Port->itemText(i);
    return items;
  }

  test::FakeDevices devices;
};

TEST_F(SetDevicePortTest, TheListHoldsThePortsThatOpenAndAMissingOneGivesWayToTheFirst) {
  struct Case {
    std::set<int> free;
    int number;
    int selected;  // 0: none
    int numberAfter;
  };
  const Case cases[] = {
      {{1, 3}, 3, 3, 3},      // free
      {{1, 3}, 2, 1, 1},      // missing: the first
      {{1, 3}, 0, 1, 1},      // none chosen yet: 1
      {{2, 16}, 40, 2, 2},    // outside the sixteen: missing
      {{12, 16}, 1, 12, 12},  // a number of two digits
      {{}, 3, 0, 3},          // none free: the chosen port stays, for the start to name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Free(c.free);
    dialog->PortNumber = c.number;
    dialog->FillPortList();
    QStringList items;
    for (int n : c.free) items << Item(n);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(dialog->Port->currentText(), c.selected ? Item(c.selected) : QString());
    EXPECT_EQ(dialog->PortNumber, c.numberAfter);
  }
  // The operator's choice.
  Free({1, 3, 5});
  dialog->FillPortList();
  dialog->Port->setCurrentIndex(2);
  emit dialog->Port->activated(2);
  EXPECT_EQ(dialog->PortNumber, 5);
  // While a session holds its port the list is left alone.
  form->Start_Button->setEnabled(false);
  Free({7});
  dialog->FillPortList();
  EXPECT_EQ(Items(), ItemsOf({1, 3, 5}));
  EXPECT_EQ(dialog->PortNumber, 5);
}

// Without [Ports] or VRK_COMn the list holds the adaptors that exist, each with its device; a
// ttyS without a UART behind it is none.
TEST_F(SetDevicePortTest, AdaptorsAreListedWithTheirDevicesWithoutConfiguration) {
  PtyPair serial, usb, acm;
  ASSERT_TRUE(serial.Open(devices.Path("ttyS0")));
  ASSERT_TRUE(usb.Open(devices.Path("ttyUSB0")));
  ASSERT_TRUE(acm.Open(devices.Path("ttyACM0")));
  devices.Uart(0, 0);
  // The dialog probes with what start-up gave it; only the device tree is the test's.
  dialog->PortNumber = 1;
  dialog->FormActivate();
  const QString dev = QString::fromStdString(devices.Roots().dev);
  EXPECT_EQ(Items(), QStringList({"1 (" + dev + "/ttyUSB0)", "2 (" + dev + "/ttyACM0)"}));
  EXPECT_EQ(dialog->PortNumber, 1);
  dialog->Port->setCurrentIndex(1);
  emit dialog->Port->activated(1);
  EXPECT_EQ(dialog->PortNumber, 2);
  // An adaptor in use by a session, or by another program, is left out.
  auto held = OpenSerialDevice(devices.Path("ttyACM0"));
  ASSERT_TRUE(held);
  dialog->FormActivate();
  EXPECT_EQ(Items(), QStringList({"1 (" + dev + "/ttyUSB0)"}));
  EXPECT_EQ(dialog->PortNumber, 1);
}

TEST_F(SetDevicePortTest, StartTakesThePortAndTheSpeedText) {
  Free({1, 3});
  dialog->PortNumber = 3;
  dialog->Speed->setCurrentIndex(2);
  std::int16_t port = form->StartPort;
  std::int32_t baud = form->StartBaud;
  dialog->SessionPort(port, baud);
  EXPECT_EQ(port, 3);
  EXPECT_EQ(baud, 57600);
  // A port and speed the command line gave the main window win at the next start.
  port = 1, baud = 19200;
  dialog->SessionPort(port, baud);
  EXPECT_EQ(port, 1);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(dialog->Speed->currentText(), "19200");
  EXPECT_EQ(dialog->PortNumber, 1);
}

TEST_F(SetDevicePortTest, TheGeneralPageStartsWithItsTextsAndDisabledCapabilities) {
  EXPECT_EQ(dialog->Speed->currentText(), "115200");
  EXPECT_EQ(dialog->Speed->count(), 4);
  EXPECT_EQ(HelpService::HelpContextOf(dialog->PageControl2), 51);
  EXPECT_EQ(dialog->PageControl2->currentWidget(), dialog->TabSheet8);
  EXPECT_EQ(dialog->PageControl2->tabText(0), U("О приборе"));
  EXPECT_EQ(dialog->PageControl2->tabText(1), U("Функциональные возможности"));
  auto label = [&](const char* name) { return dialog->findChild<QLabel*>(name); };
  const std::pair<const char*, const char*> starts[] = {{"State_Label", "Нет данных"},
                                                        {"TypeDevice_Label", "000000"},
                                                        {"DatVer_Label", "00.00.0000"},
                                                        {"DatCalibr_Label", "000000"}};
  for (const auto& [name, text] : starts) {
    ASSERT_TRUE(label(name)) << name;
    EXPECT_EQ(label(name)->text(), U(text)) << name;
    EXPECT_FALSE(label(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(label("MyVer_Label")->isEnabled());
  for (const char* name : {"FW1_Label", "FW9_Label", "TypeF1_Label", "TypeF3_Label"})
    EXPECT_FALSE(label(name)->isEnabled()) << name;
  EXPECT_EQ(label("FW7_Label")->text(), U("2.Нелинейн.искажения по О.42"));
  // The main window fills them through the dialog.
  std::array<std::int16_t, 25> c{};
  c[9] = 1234;
  c[17] = 0x02;
  form->ShowInstrumentInfo(c);
  EXPECT_EQ(label("SerNum_Label")->text(), "1234");
  EXPECT_TRUE(label("FW1_Label")->isEnabled());
}

TEST_F(SetDevicePortTest, InstrumentInformationFillsTheGeneralPageLabels) {
  std::array<std::int16_t, 25> c{};
  c[7] = 5;
  c[8] = 2;
  c[9] = 1234;
  c[10] = 61;
  c[11] = 2005, c[12] = 3, c[13] = 7;
  c[14] = 2005, c[15] = 8, c[16] = 23;
  c[17] = 0x02 | 0x100;
  c[19] = 0x02;
  form->ShowInstrumentInfo(c);
  EXPECT_EQ(dialog->State_Label->text(), LoadStr(157));
  EXPECT_EQ(dialog->SerNum_Label->text(), "1234");
  EXPECT_EQ(dialog->DatVer_Label->text(), "7.3.2005");
  EXPECT_EQ(dialog->DatCalibr_Label->text(), "23.8.2005");
  EXPECT_TRUE(dialog->FW1_Label->isEnabled());
  EXPECT_TRUE(dialog->FW4_Label->isEnabled());
  EXPECT_FALSE(dialog->FW6_Label->isEnabled());
  EXPECT_TRUE(dialog->TypeF2_Label->isEnabled());
  EXPECT_TRUE(dialog->SerNum_Label->isEnabled());

  for (int i = 7; i <= 16; ++i) c[i] = 1;  // never calibrated
  form->ShowInstrumentInfo(c);
  EXPECT_EQ(dialog->State_Label->text(), LoadStr(156));
  EXPECT_FALSE(dialog->SerNum_Label->isEnabled());
  EXPECT_FALSE(dialog->DatCalibr_Label->isEnabled());
}

}  // namespace
}  // namespace vrk
