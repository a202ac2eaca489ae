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
  auto* page = TightGrid(TabSheet2, 3);
  page->setHorizontalSpacing(6);
  page->setVerticalSpacing(3);
  const QString dBm = QString::fromUtf8("дБм"), Hz = QString::fromUtf8("Гц");
  auto* left = new QWidget(TabSheet2);
  auto* lg = TightGrid(left, 0);
  lg->setVerticalSpacing(3);

  AUTO_REMOTE_Panel = MakePanel(left, "AUTO_REMOTE_Panel");
  AUTO_REMOTE_Button =
      MakeModeButton(AUTO_REMOTE_Panel, "AUTO_REMOTE_Button", QString::fromUtf8("Авто"), 52);
  AUTO_REMOTE_Edit = new QSpinBox(AUTO_REMOTE_Panel);
  AUTO_REMOTE_Edit->setObjectName("AUTO_REMOTE_Edit");
  AUTO_REMOTE_Edit->setRange(0, 15);
  AUTO_REMOTE_Edit->setValue(0);
  AUTO_REMOTE_Edit->setFixedHeight(22);
  {
    auto* g = TightGrid(AUTO_REMOTE_Panel);
    g->addWidget(AUTO_REMOTE_Button, 0, 0);
    g->addWidget(MakeLabel(AUTO_REMOTE_Panel, QString::fromUtf8("Номер программы")), 0, 1,
                 Qt::AlignRight);
    g->addWidget(AUTO_REMOTE_Edit, 0, 2);
    g->setColumnStretch(3, 1);
  }
  SIN_REMOTE_Panel = MakePanel(left, "SIN_REMOTE_Panel");
  SIN_REMOTE_Button = MakeModeButton(SIN_REMOTE_Panel, "SIN_REMOTE_Button", "SIN", 52);
  SIN_REMOTE_LEV_Edit = MakeSpin(SIN_REMOTE_Panel, "SIN_REMOTE_LEV_Edit", -60, 10, -23, 6, 1, dBm);
  SIN_REMOTE_FREQ_Edit =
      MakeSpin(SIN_REMOTE_Panel, "SIN_REMOTE_FREQ_Edit", 300, 3400, 1020, 6, 1, Hz);
  {
    auto* g = TightGrid(SIN_REMOTE_Panel);
    g->addWidget(SIN_REMOTE_Button, 0, 0);
    g->addWidget(SIN_REMOTE_LEV_Edit, 0, 1);
    g->addWidget(MakeLabel(SIN_REMOTE_Panel, dBm), 0, 2);
    g->addWidget(SIN_REMOTE_FREQ_Edit, 0, 3);
    g->addWidget(MakeLabel(SIN_REMOTE_Panel, Hz), 0, 4);
    g->setColumnStretch(5, 1);
  }
  auto levelPanel = [&](const char* panelName, const char* buttonName, const QString& caption,
                        const char* editName, double min, double max, QPushButton*& button,
                        TNvQXCSpinEdit*& edit) {
    QFrame* p = MakePanel(left, panelName);
    button = MakeModeButton(p, buttonName, caption, 52);
    edit = MakeSpin(p, editName, min, max, -23, 6, 1, dBm);
    auto* g = TightGrid(p);
    g->addWidget(button, 0, 0);
    g->addWidget(edit, 0, 1);
    g->addWidget(MakeLabel(p, dBm), 0, 2);
    g->setColumnStretch(3, 1);
    return p;
  };
  O131_REMOTE_Panel = levelPanel("O131_REMOTE_Panel", "O131_REMOTE_Button", "O.131",
                                 "O131_REMOTE_Edit", -70, 0, O131_REMOTE_Button, O131_REMOTE_Edit);
  MTTS_REMOTE_Panel =
      levelPanel("MTTS_REMOTE_Panel", "MTTS_REMOTE_Button", QString::fromUtf8("МЧС"),
                 "MTTS_REMOTE_Edit", -40, 0, MTTS_REMOTE_Button, MTTS_REMOTE_Edit);
  O42_REMOTE_Panel = levelPanel("O42_REMOTE_Panel", "O42_REMOTE_Button", "O.42", "O42_REMOTE_Edit",
                                -40, 0, O42_REMOTE_Button, O42_REMOTE_Edit);
  ECHO_REMOTE_Panel = MakePanel(left, "ECHO_REMOTE_Panel");
  ECHO_REMOTE_Button =
      MakeModeButton(ECHO_REMOTE_Panel, "ECHO_REMOTE_Button", QString::fromUtf8("ЭХО"), 52);
  ECHO_REMOTE_LEV_Edit = MakeSpin(ECHO_REMOTE_Panel, "ECHO_REMOTE_LEV_Edit", -200, 0, -13, 6, 1,
                                  QString::fromUtf8("Уровень импульса, дБм"));
  ECHO_REMOTE_FREQ_Edit = MakeSpin(ECHO_REMOTE_Panel, "ECHO_REMOTE_FREQ_Edit", 300, 3400, 1600, 6,
                                   1, QString::fromUtf8("Частота заполнения, Гц"));
  ECHO_REMOTE_T1_Edit = MakeSpin(ECHO_REMOTE_Panel, "ECHO_REMOTE_T1_Edit", 100, 10000, 2000, 6, 1,
                                 QString::fromUtf8("Длительность импульса, мс"));
  ECHO_REMOTE_T2_Edit = MakeSpin(ECHO_REMOTE_Panel, "ECHO_REMOTE_T2_Edit", 100, 10000, 2000, 6, 1,
                                 QString::fromUtf8("Длительность паузы, мс"));
  {
    auto* g = TightGrid(ECHO_REMOTE_Panel);
    g->addWidget(ECHO_REMOTE_Button, 0, 0);
    g->addWidget(ECHO_REMOTE_LEV_Edit, 0, 1);
    g->addWidget(MakeLabel(ECHO_REMOTE_Panel, dBm), 0, 2);
    g->addWidget(ECHO_REMOTE_FREQ_Edit, 0, 3);
    g->addWidget(MakeLabel(ECHO_REMOTE_Panel, Hz), 0, 4);
    g->addWidget(MakeLabel(ECHO_REMOTE_Panel, QString::fromUtf8("Tи,мс")), 1, 0, Qt::AlignRight);
    g->addWidget(ECHO_REMOTE_T1_Edit, 1, 1);
    g->addWidget(MakeLabel(ECHO_REMOTE_Panel, QString::fromUtf8("Tп,мс")), 1, 2, 1, 1,
                 Qt::AlignRight);
    g->addWidget(ECHO_REMOTE_T2_Edit, 1, 3);
    g->setColumnStretch(5, 1);
  }
  int row = 0;
  for (QFrame* p : {AUTO_REMOTE_Panel, SIN_REMOTE_Panel, O131_REMOTE_Panel, MTTS_REMOTE_Panel,
                    O42_REMOTE_Panel, ECHO_REMOTE_Panel})
    lg->addWidget(p, row++, 0);
  lg->setRowStretch(row, 1);

  // Right column: the commands without values and the level of the command tones.
  auto* right = new QWidget(TabSheet2);
  auto* rg = TightGrid(right, 0);
  rg->setVerticalSpacing(6);
  auto button = [right](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), right);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  BLOCK_REMOTE_Button = button("BLOCK_REMOTE_Button", "Блокировка генератора");
  BAND_0DB_Button = button("BAND_0DB_Button", "Шлейф 0 дБ");
  BAND_17DB_Button = button("BAND_17DB_Button", "Шлейф 17 дБ");
  FREE_LINE_Button = button("FREE_LINE_Button", "Освободить линию");
  auto* level = new QGroupBox(right);
  level->setObjectName("LevelCommand_GroupBox");
  LEVEL_COMMAND_REMOTE_Edit = MakeSpin(level, "LEVEL_COMMAND_REMOTE_Edit", -40, 7, -13, 6, 1, dBm);
  {
    auto* g = TightGrid(level, 4);
    auto* caption = MakeLabel(level, QString::fromUtf8("Уровень управляющих команд"));
    caption->setWordWrap(true);
    g->addWidget(caption, 0, 0, 1, 2);
    g->addWidget(LEVEL_COMMAND_REMOTE_Edit, 1, 0);
    g->addWidget(MakeLabel(level, dBm), 1, 1);
  }
  row = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{BLOCK_REMOTE_Button, BAND_0DB_Button,
                                                    BAND_17DB_Button, FREE_LINE_Button, level})
    rg->addWidget(w, row++, 0);
  rg->setRowStretch(row, 1);

  page->addWidget(left, 0, 0);
  page->addWidget(right, 0, 1);
  page->setColumnStretch(0, 1);
  // The analyser's report of the line type enables the signal and loop commands.
  EnableRemoteButtons(false);
}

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
  for (const Command& c : commands)
    OnButtonClick(c.button, [this, c] { (this->*c.click)(c.button); });

  // Stored only; a panel shown as ordered turns aqua, as its command no longer matches.
  struct Param {
    TNvQXCSpinEdit* edit;
    float DeviceSettings::*field;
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
      Store([&](DeviceSettings& s) { s.*(p.field) = v; });
      if (p.panel && LastRemotePanel == p.panel) HighlightRemotePanel(p.panel, Qt::cyan);
    });
  }
  connect(AUTO_REMOTE_Edit, &QSpinBox::valueChanged, this, [this](int value) {
    Store([value](DeviceSettings& s) { s.AUTO_REMOTE = static_cast<float>(value); });
    if (LastRemotePanel == AUTO_REMOTE_Panel) HighlightRemotePanel(AUTO_REMOTE_Panel, Qt::cyan);
  });
}

void TForm_SetDevice::RemoteButton(std::uint16_t bit, QWidget* control) {
  OwnGenMode = kGenBlocked;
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

void TForm_SetDevice::HighlightRemotePanel(QWidget* control, const QColor& colour) {
  for (QWidget* p :
       std::initializer_list<QWidget*>{AUTO_REMOTE_Panel, SIN_REMOTE_Panel, O131_REMOTE_Panel,
                                       MTTS_REMOTE_Panel, O42_REMOTE_Panel, ECHO_REMOTE_Panel})
    SetControlColor(p, ButtonFace());
  const std::initializer_list<QWidget*> buttons = {BAND_0DB_Button, BAND_17DB_Button,
                                                   BLOCK_REMOTE_Button, FREE_LINE_Button};
  for (QWidget* b : buttons) SetFontColor(b, Qt::black);
  if (!control) return;
  if (std::find(buttons.begin(), buttons.end(), control) != buttons.end())
    SetFontColor(control, colour);
  else
    SetControlColor(control, colour);
  LastRemotePanel = control;
}

void TForm_SetDevice::EnableRemoteButtons(bool on) {
  for (QPushButton* b :
       {AUTO_REMOTE_Button, SIN_REMOTE_Button, O131_REMOTE_Button, O42_REMOTE_Button,
        ECHO_REMOTE_Button, MTTS_REMOTE_Button, BAND_0DB_Button, BAND_17DB_Button})
    b->setEnabled(on);
}

}  // namespace vrk
