// The main window's commutator channel list and the analyser's identification in the settings
// dialog.

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolBar>
#include <cerrno>

#include "controls/dialogs.h"
#include "controls/help_service.h"
#include "controls/string_table.h"
#include "mainwin/commutator_names.h"
#include "mainwin/globals.h"
#include "mainwin/main_form.h"
#include "mainwin/rename_num_form.h"
#include "platform/small_file.h"
#include "session/session_state.h"

namespace vrk {

const char TMainForm::kCommutatorTooLargeText[] =
    "Файл имён каналов '%1' не прочитан: %2. Каналы коммутатора названы по умолчанию.";

void TMainForm::SetupCommutator(int channelCount) {
  const bool replay = SessionState.ReplayMode;
  if (channelCount <= 0 && !replay) {
    commutLabelAction_->setVisible(false);
    commutatorAction_->setVisible(false);
    return;
  }
  commutLabelAction_->setVisible(true);
  commutatorAction_->setVisible(true);
  if (SessionState.CfgChannelCount > 0 && !replay) {
    Commutator->setCurrentIndex(SessionState.CfgChannel);
    CommutatorChange();
    SessionState.CfgChannelCount = 0;
    return;
  }
  Commutator->clear();
  Commutator->addItem(" " + LoadStr(155));
  if (!replay) {
    SessionState.CommutatorPresent = 1;
    const QString file = ProgramDir + "commutat.vrk";
    int error = 0;
    const QStringList names = ReadCommutatorNames(file, channelCount, &error);
    if (error == EFBIG)
      CurrentDialogs().MessageBox(
          this,
          QString::fromUtf8(kCommutatorTooLargeText)
              .arg(file, QString::fromStdString(
                             TooLargeFileText(QFileInfo(file).size(), kCommutatorFileLimit))),
          LoadStr(7), MsgButtons::Ok, MsgIcon::Warning);
    for (const QString& name : names) Commutator->addItem(name);
    for (int j = static_cast<int>(names.size()) + 1; j <= channelCount; ++j)
      Commutator->addItem(QString::number(j - 1) + " " + LoadStr(348));
  }
  Commutator->setCurrentIndex(0);
}

void TMainForm::CommutatorChange() {
  if (SessionState.ReplayMode) return;
  SessionState.ContentFlags |= 0x0004;
  const int channel = Commutator->currentIndex();
  EditUiSettings(Link(), [channel](DeviceSettings& s) {
    s.CommandFlags |= kCmdMeter;
    s.MeterFlags |= kMeterCommutator;
    s.CommutatorChannel = static_cast<std::int16_t>(channel);
  });
  if (Device) Device->NoteEdit(false);
}

void TMainForm::Commut_LabelDblClick() {
  const int index = Commutator->currentIndex();
  if (index <= 0) return;
  FormNum = new TFormNum(this);
  HelpService::SetHelpContext(FormNum, 53);
  FormNum->Edit1->setText(Commutator->itemText(index));
  if (FormNum->exec() == QDialog::Accepted) {
    Commutator->setItemText(index, FormNum->Edit1->text());
    Commutator->setCurrentIndex(index);
    CommutatorChange();
  }
  delete FormNum.data();
  FormNum = nullptr;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Commut_Label && event->type() == QEvent::MouseButtonDblClick) {
    Commut_LabelDblClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowInstrumentInfo(const std::array<std::int16_t, 25>& c) {
  if (!Forms.SetDeviceDialog) return;
  auto label = [this](const char* name) { return Forms.SetDeviceDialog->findChild<QLabel*>(name); };
  const char* const dataLabels[] = {"SoftVer_Label", "SerNum_Label", "TypeDevice_Label",
                                    "TypeMod_Label", "DatVer_Label", "DatCalibr_Label"};
  bool uncalibrated = true;
  for (int item : {11, 12, 13, 14, 15, 16, 8, 9, 10, 7}) uncalibrated &= c[item] == 1;
  if (QLabel* state = label("State_Label")) {
    state->setEnabled(true);
    state->setText(LoadStr(uncalibrated ? 156 : 157));
  }
  for (const char* name : dataLabels)
    if (QLabel* l = label(name)) l->setEnabled(!uncalibrated);
  auto set = [&](const char* name, const QString& text) {
    if (QLabel* l = label(name)) l->setText(text);
  };
  set("SoftVer_Label", QString::number(c[10]));
  set("SerNum_Label", QString::number(c[9]));
  set("TypeDevice_Label", QString::number(c[7]));
  set("TypeMod_Label", QString::number(c[8]));
  set("DatVer_Label", QString("%1.%2.%3").arg(c[13]).arg(c[12]).arg(c[11]));
  set("DatCalibr_Label", QString("%1.%2.%3").arg(c[16]).arg(c[15]).arg(c[14]));
  const std::pair<const char*, int> functions[] = {
      {"FW1_Label", 0x02},  {"FW2_Label", 0x04}, {"FW3_Label", 0x08},
      {"FW4_Label", 0x100}, {"FW5_Label", 0x10}, {"FW6_Label", 0x01},
      {"FW7_Label", 0x20},  {"FW8_Label", 0x40}, {"FW9_Label", 0x80}};
  for (const auto& [name, bit] : functions)
    if (QLabel* l = label(name)) l->setEnabled(c[17] & bit);
  const std::pair<const char*, int> modes[] = {
      {"TypeF1_Label", 0x01}, {"TypeF2_Label", 0x02}, {"TypeF3_Label", 0x04}};
  for (const auto& [name, bit] : modes)
    if (QLabel* l = label(name)) l->setEnabled(c[19] & bit);
}

}  // namespace vrk
