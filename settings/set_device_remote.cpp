// The remote generator page: commands to the generator at the far end of the line, sent by the
// analyser as tone commands. Its edits only store; the values go out with their panel's command.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "controls/nvqxc_spin_edit.h"
#include "controls/vcl.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {

void TForm_SetDevice::BuildRemotePage() {
  // The signal and loop commands start disabled; the analyser's report of the line type enables
  // them.
  Ui::RemoteGeneratorPage::setupUi(TabSheet2);
  FitPage(TabSheet2);
}

// Two local tables drive the wiring: one pairs a button with its click member, the other an edit
// with the field it stores and the panel it belongs to. Call it after BuildRemotePage, which makes
// the widgets, and once, since a second call would connect the edits again and store a change
// twice.
void TForm_SetDevice::ConnectRemote() {
  struct Command {
    QPushButton* button;
    void (TForm_SetDevice::*click)(QObject*);
  };
  const Command commands[] = {{AUTO_REMOTE_Button, &TForm_SetDevice::AUTO_REMOTE_ButtonClick},
                              {SIN_REMOTE_Button, &TForm_SetDevice::SIN_REMOTE_ButtonClick},
                              {O131_REMOTE_Button, &TForm_SetDevice::O131_REMOTE_ButtonClick},
                              {MTTS_REMOTE_Button, &TForm_SetDevice::MTTS_REMOTE_ButtonClick},
                              {O42_REMOTE_Button, &TForm_SetDevice::O42_REMOTE_ButtonClick},
                              {ECHO_REMOTE_Button, &TForm_SetDevice::ECHO_REMOTE_ButtonClick},
                              {BAND_0DB_Button, &TForm_SetDevice::BAND_0DB_ButtonClick},
                              {BAND_17DB_Button, &TForm_SetDevice::BAND_17DB_ButtonClick},
                              {BLOCK_REMOTE_Button, &TForm_SetDevice::BLOCK_REMOTE_ButtonClick},
                              {FREE_LINE_Button, &TForm_SetDevice::FREE_LINE_ButtonClick}};
  // The row is captured by value because the table is a local array, gone by the time a click
  // arrives.
  for (const Command& c : commands)
    OnButtonClick(c.button, [this, c] { (this->*c.click)(c.button); });

  // Stored only; a panel shown as ordered turns aqua, as its command no longer matches.
  struct Param {
    TNvQXCSpinEdit* edit;
    float DeviceSettings::*field;
    // Null for an edit that belongs to no command panel; its change stores the value and touches
    // no colour.
    QWidget* panel;
  };
  const Param params[] = {
      {SIN_REMOTE_LEV_Edit, &DeviceSettings::SIN_REMOTE_LEV, SIN_REMOTE_Panel},
      {SIN_REMOTE_FREQ_Edit, &DeviceSettings::SIN_REMOTE_FREQ, SIN_REMOTE_Panel},
      {O131_REMOTE_Edit, &DeviceSettings::O131_REMOTE, O131_REMOTE_Panel},
      {MTTS_REMOTE_Edit, &DeviceSettings::MTTS_REMOTE, MTTS_REMOTE_Panel},
      {O42_REMOTE_Edit, &DeviceSettings::O42_REMOTE, O42_REMOTE_Panel},
      {ECHO_REMOTE_LEV_Edit, &DeviceSettings::ECHO_REMOTE_LEV, ECHO_REMOTE_Panel},
      {ECHO_REMOTE_FREQ_Edit, &DeviceSettings::ECHO_REMOTE_FREQ, ECHO_REMOTE_Panel},
      {ECHO_REMOTE_T1_Edit, &DeviceSettings::ECHO_REMOTE_T1, ECHO_REMOTE_Panel},
      {ECHO_REMOTE_T2_Edit, &DeviceSettings::ECHO_REMOTE_T2, ECHO_REMOTE_Panel},
      {LEVEL_COMMAND_REMOTE_Edit, &DeviceSettings::LEVEL_COMMAND_REMOTE, nullptr},
  };
  for (const Param& p : params) {
    connect(p.edit, &TNvQXCSpinEdit::Change, this, [this, p] {
      const float v = static_cast<float>(p.edit->GetValue());
      // The inner lambda borrows v and p, so it is good only while this handler runs.
      Store([&](DeviceSettings& s) { s.*(p.field) = v; });
      // After a sine command, for example, a new frequency turns the yellow sine panel aqua, while
      // a new echo level leaves it yellow.
      if (p.panel && LastRemotePanel == p.panel) HighlightRemotePanel(p.panel, Qt::cyan);
    });
  }
  // Wired apart from the table because this edit is a plain QSpinBox with an int signal. The
  // signal also comes when code changes the value, not just on typing.
  connect(AUTO_REMOTE_Edit, &QSpinBox::valueChanged, this, [this](int value) {
    Store([value](DeviceSettings& s) { s.AUTO_REMOTE = static_cast<float>(value); });
    if (LastRemotePanel == AUTO_REMOTE_Panel) HighlightRemotePanel(AUTO_REMOTE_Panel, Qt::cyan);
  });
}

// The common path of the ten commands. It blocks the analyser's own generator, adds the command's
// bit to the settings and marks the control yellow as ordered.
void TForm_SetDevice::RemoteButton(std::uint16_t bit, QWidget* control) {
  OwnGenMode = kGenBlocked;
  // Both flags go into one Edit, so the own generator's switch-off and the remote command are part
  // of the same change. The bits are ORed in, which leaves bits set earlier in place.
  Edit([bit](DeviceSettings& s) {
    s.CommandFlags |= kCmdGeneratorOff;
    s.RemoteFlags |= bit;
  });
  HighlightRemotePanel(control, Qt::yellow);
}

void TForm_SetDevice::AUTO_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteAutoProgram, AUTO_REMOTE_Panel);
}
void TForm_SetDevice::SIN_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteSine, SIN_REMOTE_Panel);
}
void TForm_SetDevice::O131_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteO131, O131_REMOTE_Panel);
}
void TForm_SetDevice::MTTS_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteMultiTone, MTTS_REMOTE_Panel);
}
void TForm_SetDevice::O42_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteO42, O42_REMOTE_Panel);
}
void TForm_SetDevice::ECHO_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteEcho, ECHO_REMOTE_Panel);
  // As with the own echo, the meter keeps its manual range for the pulses.
  if (Meter_CheckBox->isChecked()) Meter_CheckBox->setChecked(false);
}
// The loop, block and free line commands have no panel, so they pass the button itself as the
// control to mark.
void TForm_SetDevice::BAND_0DB_ButtonClick(QObject*) {
  RemoteButton(kRemoteLoop0dB, BAND_0DB_Button);
}
void TForm_SetDevice::BAND_17DB_ButtonClick(QObject*) {
  RemoteButton(kRemoteLoop17dB, BAND_17DB_Button);
}
void TForm_SetDevice::BLOCK_REMOTE_ButtonClick(QObject*) {
  RemoteButton(kRemoteBlock, BLOCK_REMOTE_Button);
}
void TForm_SetDevice::FREE_LINE_ButtonClick(QObject*) {
  RemoteButton(kRemoteFreeLine, FREE_LINE_Button);
}

// Shows one control as marked by first putting the six panels and four buttons back to their plain
// colours. Null stops after that reset, and LastRemotePanel then keeps its earlier value.
void TForm_SetDevice::HighlightRemotePanel(QWidget* control, const QColor& colour) {
  for (QWidget* p :
       std::initializer_list<QWidget*>{AUTO_REMOTE_Panel, SIN_REMOTE_Panel, O131_REMOTE_Panel,
                                       MTTS_REMOTE_Panel, O42_REMOTE_Panel, ECHO_REMOTE_Panel})
    SetControlColor(p, ButtonFace());
  const std::initializer_list<QWidget*> buttons = {BAND_0DB_Button, BAND_17DB_Button,
                                                   BLOCK_REMOTE_Button, FREE_LINE_Button};
  for (QWidget* b : buttons) SetFontColor(b, Qt::black);
  if (!control) return;
  // A control from the button list is marked by its text colour, a panel by its background.
  if (std::find(buttons.begin(), buttons.end(), control) != buttons.end())
    SetFontColor(control, colour);
  else
    SetControlColor(control, colour);
  // The edits' handlers compare their panel with this to tell whether the change concerns the
  // command last marked.
  LastRemotePanel = control;
}

// Gives the control that HighlightRemotePanel expects for a command: a panel for the six signal
// commands, the button itself for the other four.
QWidget* TForm_SetDevice::PanelOf(RemotePanel panel) const {
  switch (panel) {
    case RemotePanel::AutoProgram:
      return AUTO_REMOTE_Panel;
    case RemotePanel::Sine:
      return SIN_REMOTE_Panel;
    case RemotePanel::O131:
      return O131_REMOTE_Panel;
    case RemotePanel::MultiTone:
      return MTTS_REMOTE_Panel;
    case RemotePanel::O42:
      return O42_REMOTE_Panel;
    case RemotePanel::Echo:
      return ECHO_REMOTE_Panel;
    case RemotePanel::Loop0dB:
      return BAND_0DB_Button;
    case RemotePanel::Loop17dB:
      return BAND_17DB_Button;
    case RemotePanel::Block:
      return BLOCK_REMOTE_Button;
    case RemotePanel::FreeLine:
      return FREE_LINE_Button;
  }
  // Reached for a value outside the enumerators; HighlightRemotePanel takes null as a plain reset.
  return nullptr;
}

// The block and free line buttons are left out of the list, so their state does not change here.
void TForm_SetDevice::EnableRemoteButtons(bool on) {
  for (QPushButton* b :
       {AUTO_REMOTE_Button, SIN_REMOTE_Button, O131_REMOTE_Button, O42_REMOTE_Button,
        ECHO_REMOTE_Button, MTTS_REMOTE_Button, BAND_0DB_Button, BAND_17DB_Button})
    b->setEnabled(on);
}

}  // namespace vrk
