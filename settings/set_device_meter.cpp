// The meter page: counter thresholds and dead times, registration and averaging times, the
// input range and its automatic switching, the counter reset and the meter restart.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <cstdio>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/vcl.h"
#include "platform/number_text.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {
namespace {

// Floors rather than truncates, so a negative limit goes down: -19.5 is shown as -20, the value
// AutoRange works with.
QString Whole(float v) {
  return QString::fromStdString(FloatToStr(std::floor(v)));
}

// Characters from (1-based) to the length given, as a whole number; not a number counts as 0.
int Part(const QString& text, int from, int length) {
  // mid counts from 0, hence from - 1. Text cut short, blanks and negative numbers all give 0, so
  // the callers can pass a half-typed time.
  bool ok = false;
  const int v = text.mid(from - 1, length).trimmed().toInt(&ok);
  return ok && v > 0 ? v : 0;
}

}  // namespace

void TForm_SetDevice::BuildMeterPage() {
  // The automatic range starts off, its set point and read-outs disabled.
  Ui::MeterPage::setupUi(TabSheet3);
  FitPage(TabSheet3);
}

void TForm_SetDevice::ConnectMeter() {
  struct MeterParam {
    TNvQXCSpinEdit* edit;
    std::uint16_t bit;
    float DeviceSettings::*field;
  };
  // Edits that share a bit are marked as one group: changing Fi_tm raises the same kMeterDeadTimes
  // as changing P_tm, though just the edited field is written.
  const MeterParam params[] = {
      {Fi_tm, kMeterDeadTimes, &DeviceSettings::Fi_tm},
      {Fi_Porog, kMeterThresholds, &DeviceSettings::Fi_Porog},
      {Am_tm, kMeterDeadTimes, &DeviceSettings::Am_tm},
      {Am_Porog, kMeterThresholds, &DeviceSettings::Am_Porog},
      {I_tm, kMeterDeadTimes, &DeviceSettings::I_tm},
      {I_Porog, kMeterThresholds, &DeviceSettings::I_Porog},
      {P_tm, kMeterDeadTimes, &DeviceSettings::P_tm},
      {P_Porog, kMeterThresholds, &DeviceSettings::P_Porog},
      {Minsignoise, kMeterMinSignalNoise, &DeviceSettings::Minsignoise},
      {StateGVP, kMeterGroupDelayRef, &DeviceSettings::StateGVP},
      {StateAPC, kMeterResponseRef, &DeviceSettings::StateAPC},
  };
  for (const MeterParam& p : params) {
    // p is captured by value because params ends with this function, while the connection lives
    // on.
    connect(p.edit, &TNvQXCSpinEdit::Change, this, [this, p] {
      const float v = static_cast<float>(p.edit->GetValue());
      MeterEdit(p.bit, false, [&](DeviceSettings& s) { s.*(p.field) = v; });
    });
  }
  connect(Maxsig, &TNvQXCSpinEdit::Change, this, [this] { MaxsigChange(); });
  connect(Minsig, &TNvQXCSpinEdit::Change, this, [this] { MinsigChange(); });
  connect(Rand_T, &QScrollBar::valueChanged, this, [this] { Rand_TChange(); });
  connect(Rand_T_Edit, &TMaskEdit::Change, this, [this] { Rand_T_EditChange(); });
  connect(Aver_T, &TNvQXCSpinEdit::Change, this, [this] { Aver_TChange(); });
  connect(Aver_T_Edit, &TMaskEdit::Change, this, [this] { Aver_T_EditChange(); });
  OnButtonClick(Zero_Button, [this] { Zero_ButtonClick(); });
  OnButtonClick(Restart_Button, [this] { Restart_ButtonClick(); });
  OnCheckBoxClick(Meter_CheckBox, [this] { Meter_CheckBoxClick(Meter_CheckBox); });
}

void TForm_SetDevice::MeterEdit(std::uint16_t meterBit, bool range,
                                const std::function<void(DeviceSettings&)>& store) {
  // Set for the two input limits; TakeRangeChanged hands it on and clears it.
  if (range) RangeChanged = true;
  // The value and its marks go in with one Store. The bits are added with OR, so marks still
  // standing from earlier edits are kept.
  Store([&](DeviceSettings& s) {
    s.CommandFlags |= kCmdMeter;
    s.MeterFlags |= meterBit;
    store(s);
  });
  SendDeferred();
}

namespace {

// The record always keeps Maxsig - 80 <= Minsig <= Maxsig.
void KeepRange(DeviceSettings& s) {
  // Minsig is the one that gives way, whichever limit was edited; Maxsig is left as it is.
  if (s.Maxsig - 80 > s.Minsig) s.Minsig = std::floor(s.Maxsig - 80);
  if (s.Minsig > s.Maxsig) s.Minsig = s.Maxsig;
}

}  // namespace

void TForm_SetDevice::MaxsigChange() {
  const double v = Maxsig->GetValue();
  // The top is held within -20 to 20 before KeepRange runs. Raising it from 0 to 20 with Minsig at
  // -80 moves Minsig to -60.
  MeterEdit(kMeterInputRange, true, [v](DeviceSettings& s) {
    s.Maxsig = static_cast<float>(v < -20 ? -20 : v > 20 ? 20 : v);
    KeepRange(s);
  });
  session_.Window().ShowInputRangeMax(QString::fromStdString(FloatToStr(v)));
}

void TForm_SetDevice::MinsigChange() {
  const double v = Minsig->GetValue();
  // With Maxsig at 10, an entry of -90 is stored as -70 and an entry of 15 as 10.
  MeterEdit(kMeterInputRange, true, [v](DeviceSettings& s) {
    s.Minsig = static_cast<float>(v);
    KeepRange(s);
  });
  session_.Window().ShowInputRangeMin(QString::fromStdString(FloatToStr(v)));
}

void TForm_SetDevice::Rand_TChange() {
  const int t = Rand_T->value();
  MeterEdit(kMeterRegistrationTime, false, [t](DeviceSettings& s) { s.Rand_T = t; });
  char text[32];
  // Whole seconds split into hours, minutes and seconds: 3725 becomes 001:02:05.
  std::snprintf(text, sizeof text, " %03d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  Rand_T_Edit->SetText(text);
}

void TForm_SetDevice::Rand_T_EditChange() {
  const QString t = Rand_T_Edit->Text();
  // Read by position as hhh:mm:ss. Minutes and seconds above 59 are cut, not carried: 001:75:10
  // counts as 1:59:10, or 7150 s.
  const int h = Part(t, 1, 3), m = std::min(Part(t, 5, 2), 59), s = std::min(Part(t, 8, 2), 59);
  Rand_T->setValue(h * 3600 + m * 60 + s);
  // The scroll bar signals nothing when its value stays the same, so this call makes sure the time
  // is stored and its text rewritten in full form.
  Rand_TChange();
}

void TForm_SetDevice::Aver_TChange() {
  const int t = static_cast<int>(Aver_T->GetValue());
  MeterEdit(kMeterAverageTime, false, [t](DeviceSettings& s) { s.Aver_T = t; });
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  Aver_T_Edit->SetText(text);
}

void TForm_SetDevice::Aver_T_EditChange() {
  const QString t = Aver_T_Edit->Text();
  // The hours take two digits here, not three as in the registration time, so minutes start at 4
  // and seconds at 7.
  const int h = Part(t, 1, 2), m = std::min(Part(t, 4, 2), 59), s = std::min(Part(t, 7, 2), 59);
  Aver_T->SetValue(h * 3600 + m * 60 + s);
  Aver_TChange();
}

void TForm_SetDevice::Zero_ButtonClick() {
  // A command without a parameter: no meter bit is marked, and it takes the Edit path that
  // SendMode uses for sending at once.
  Edit([](DeviceSettings& s) { s.CommandFlags |= kCmdResetEvents; });
}

void TForm_SetDevice::Restart_ButtonClick() {
  Edit([](DeviceSettings& s) { s.CommandFlags |= kCmdRestartMeter; });
}

void TForm_SetDevice::Meter_CheckBoxClick(QObject* sender) {
  (void)sender;
  const bool on = Meter_CheckBox->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{Maxsig_Edit, Minsig_Edit, Meter_SetSignal, Label1})
    w->setEnabled(on);
  // The manual limits are locked while the automatic range is on, so the two do not set the range
  // against each other.
  Maxsig->setEnabled(!on);
  Minsig->setEnabled(!on);
  // AutoRange shows its results in the read-outs and leaves the spin edits alone, so these still
  // hold the manual limits for the two handlers to store.
  if (!on) {
    // The manual range goes back to the meter.
    MaxsigChange();
    MinsigChange();
  }
}

void TForm_SetDevice::AutoRangeBySignal() {
  const TResultsBlock& r = Link().ResultsBlock;
  // The signal type picks both the level to follow and the allowance added above it. Types not
  // listed leave the range as it is.
  const int type = r.SignalType;
  if (type > 0)
    AutoRange(3, r.SineMain.SignalLevel);
  else if (type == 0)
    AutoRange(12, r.NoiseMain.Noise);
  else if (type == -1)
    AutoRange(8, r.McsMain.Signal);
  else if (type == -2)
    AutoRange(11, r.O131.Signal);
  else if (type == -3)
    AutoRange(10, r.O42.Signal);
  else if (type == -7)
    AutoRange(8, Settings().Impedans);
  else if ((type == -6 || type == -9) && Meter_CheckBox->isChecked())
    Meter_CheckBox->setChecked(false);  // runs Meter_CheckBoxClick
}

void TForm_SetDevice::AutoRange(float allowance, float level) {
  if (!Meter_CheckBox->isChecked()) return;
  const float margin = static_cast<float>(Meter_SetSignal->GetValue());
  bool changed = false;
  float maxsig = 0, minsig = 0;
  auto step = [&](DeviceSettings& s) {
    // Floor, not truncation: the link reports the lowest range as -19.5, which must hold at -20.
    s.Maxsig = std::floor(s.Maxsig);
    // The top of the range must hold the level plus the allowance for its signal type plus the
    // margin set by the user.
    const float need = level + allowance + margin;
    // One step of 20 per call. Going down needs 26 of room, so at least 6 stays free after the
    // step and the next call does not go straight back up. With a need of -10 and the top at 20,
    // -6 > -10 gives 0 and -80; the next call finds -26 and stays.
    if (s.Maxsig - 26 > need && s.Maxsig != -20) {
      s.Maxsig = std::max(s.Maxsig - 20, -20.0f);
      s.Minsig = std::max(s.Maxsig - 80, -100.0f);
      changed = true;
    } else if (need > s.Maxsig && s.Maxsig != 20) {
      s.Maxsig = std::min(s.Maxsig + 20, 20.0f);
      s.Minsig = s.Maxsig - 80;
      changed = true;
    }
    if (changed) {
      s.CommandFlags |= kCmdMeter;
      s.MeterFlags |= kMeterInputRange;
    }
    maxsig = s.Maxsig;
    minsig = s.Minsig;
  };
  // Store has to run step before it returns, as changed and the two limits are read right after
  // it.
  Store(step);
  if (changed) {
    SendAtOnce();
    RangeChanged = true;
  }
  ShowRange(maxsig, minsig, false);
}

void TForm_SetDevice::ShowRange(float maxsig, float minsig, bool toEdits) {
  const QString top = Whole(maxsig), bottom = Whole(minsig);
  // The manual spin edits or the automatic read-outs take the values; the main window takes them
  // either way.
  if (toEdits) {
    SetSpinValue(Maxsig, std::floor(maxsig));
    SetSpinValue(Minsig, std::floor(minsig));
  } else {
    Maxsig_Edit->setText(top);
    Minsig_Edit->setText(bottom);
  }
  session_.Window().ShowInputRangeMax(top);
  session_.Window().ShowInputRangeMin(bottom);
}

bool TForm_SetDevice::TakeRangeChanged() {
  // Reading clears the flag, so one change is reported once.
  const bool was = RangeChanged;
  RangeChanged = false;
  return was;
}

}  // namespace vrk
