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
#include "settings/set_device_form.h"

namespace vrk {

// SetupCommutator puts the file path in for %1 and the reason, with the sizes, for %2.
const char TMainForm::kCommutatorTooLargeText[] =
    "Файл имён каналов '%1' не прочитан: %2. Каналы коммутатора названы по умолчанию.";

// Shows or hides the channel list and fills it. With no channels it is hidden, except in replay,
// where it stays visible with its first item alone.
void TMainForm::SetupCommutator(int channelCount) {
  const bool replay = SessionState.ReplayMode;
  if (channelCount <= 0 && !replay) {
    commutLabelAction_->setVisible(false);
    commutatorAction_->setVisible(false);
    return;
  }
  commutLabelAction_->setVisible(true);
  commutatorAction_->setVisible(true);
  // A channel from a configuration is selected in the list as it stands. CommutatorChange is
  // called outright, so the channel is passed on even if the index did not change; zeroing the
  // count makes the next call refill the list.
  if (SessionState.CfgChannelCount > 0 && !replay) {
    Commutator->setCurrentIndex(SessionState.CfgChannel);
    CommutatorChange();
    SessionState.CfgChannelCount = 0;
    return;
  }
  Commutator->clear();
  // Index 0 is this fixed item, so the first name from the file stands at index 1.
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
    // Channels without a name get a numbered item: with 2 names and 4 channels j runs over 3 and
    // 4, and the items read 2 and 3, because the number shown is j - 1.
    for (int j = static_cast<int>(names.size()) + 1; j <= channelCount; ++j)
      Commutator->addItem(QString::number(j - 1) + " " + LoadStr(348));
  }
  Commutator->setCurrentIndex(0);
}

// Puts the list index into the settings as the channel number, together with the flags that mark a
// meter command for the commutator. In replay nothing is changed.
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
  // Covers both the empty list (-1) and the fixed first item (0), which cannot be renamed.
  if (index <= 0) return;
  FormNum = new TFormNum(this);
  HelpService::SetHelpContext(FormNum, 53);
  FormNum->Edit1->setText(Commutator->itemText(index));
  if (FormNum->exec() == QDialog::Accepted) {
    // The new name goes into the list item alone; nothing here writes it to the names file, so
    // refilling the list drops it.
    Commutator->setItemText(index, FormNum->Edit1->text());
    Commutator->setCurrentIndex(index);
    CommutatorChange();
  }
  delete FormNum.data();
  FormNum = nullptr;
}

// A QLabel has no double-click signal, so the constructor installs the form as the label's event
// filter. Returning true ends the event's handling here.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Commut_Label && event->type() == QEvent::MouseButtonDblClick) {
    Commut_LabelDblClick();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowInstrumentInfo(const std::array<std::int16_t, 25>& c) {
  if (Forms.Form_SetDevice) Forms.Form_SetDevice->ShowInstrumentInfo(c);
}

}  // namespace vrk
