// The own generator page: the signal of the analyser's own generator, its parameters and the
// level and frequency sweeps.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "controls/nvqxc_spin_edit.h"
#include "controls/vcl.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {
namespace {

// UTF-8 text, to be turned into a QString with fromUtf8 before it is shown or joined with a
// suffix.
const char kLevelCaption[] = "Автомат уровня";
const char kFreqCaption[] = "Автомат частоты";

// A sweep law drawn small: law 1 runs back and forth, law 2 is a sawtooth; rising or falling.
QPixmap LawPicture(int law, bool rising) {
  QPixmap pm(30, 16);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(Qt::blue, 1.5));
  // y grows downwards in a pixmap, so the low end of the sweep has the larger number. A rising law
  // 2 goes from 13 up to 3, drops back to 13 at x = 14 and climbs again.
  const int lo = 13, hi = 3;
  const int a = rising ? lo : hi, b = rising ? hi : lo;
  if (law == 1) {
    const QPointF pts[] = {{1, double(a)}, {10, double(b)}, {19, double(a)}, {28, double(b)}};
    p.drawPolyline(pts, 4);
  } else {
    const QPointF pts[] = {{1, double(a)}, {14, double(b)}, {14, double(a)}, {28, double(b)}};
    p.drawPolyline(pts, 4);
  }
  p.setPen(Qt::gray);
  p.drawLine(0, 15, 29, 15);
  return pm;
}

}  // namespace

void TForm_SetDevice::BuildOwnGeneratorPage() {
  Ui::OwnGeneratorPage::setupUi(TabSheet1);
  FitPage(TabSheet1);
  // The panels without a frequency edit keep its column, so that the sweep boxes line up.
  for (QGridLayout* g : {mttsPanelLayout, o131PanelLayout, o42PanelLayout, impedansPanelLayout})
    g->setColumnMinimumWidth(2, SIN_FREQ_Edit->width());
  // Images 1 to 4 belong to the level sweep and 5 to 8 to the frequency sweep. The rising column
  // must agree with ShowLevelLaw and ShowFreqLaw, which pick the visible images by number.
  const struct {
    QLabel* image;
    int law;
    bool rising;
  } pictures[] = {{Image1, 1, true}, {Image2, 1, false}, {Image3, 2, false}, {Image4, 2, true},
                  {Image5, 1, true}, {Image6, 1, false}, {Image7, 2, false}, {Image8, 2, true}};
  for (const auto& p : pictures) p.image->setPixmap(LawPicture(p.law, p.rising));
  // The end value comes first in both calls, so both sweeps start out drawn as rising.
  ShowFreqLaw(3400, 300);
  ShowLevelLaw(0, -30);
}

// Each control passes itself as the sender. The click handlers compare it with their own button to
// tell a press, which selects the mode, from a rerun after an edit, which repeats the mode already
// selected.
void TForm_SetDevice::ConnectOwnGenerator() {
  OnButtonClick(SIN, [this] { SINClick(SIN); });
  OnButtonClick(MTTS, [this] { MTTSClick(MTTS); });
  OnButtonClick(O131, [this] { O131Click(O131); });
  OnButtonClick(O42, [this] { O42Click(O42); });
  OnButtonClick(Imped, [this] { ImpedClick(Imped); });
  OnButtonClick(O81_Button, [this] { O81_ButtonClick(O81_Button); });
  OnButtonClick(ECHO_Button, [this] { ECHO_ButtonClick(ECHO_Button); });
  OnButtonClick(Block_Gen_Button, [this] { Block_Gen_ButtonClick(Block_Gen_Button); });
  OnCheckBoxClick(SINLEVCheckBox, [this] { SINLEVCheckBoxClick(SINLEVCheckBox); });
  OnCheckBoxClick(SINFREQCheckBox, [this] { SINFREQCheckBoxClick(SINFREQCheckBox); });
  OnCheckBoxClick(O131CheckBox, [this] { O131CheckBoxClick(O131CheckBox); });
  OnCheckBoxClick(O42CheckBox, [this] { O42CheckBoxClick(O42CheckBox); });
  OnRadioClick(FreqLAW1, [this] { FreqLAW1Click(FreqLAW1); });
  OnRadioClick(FreqLAW2, [this] { FreqLAW2Click(FreqLAW2); });
  OnRadioClick(LevelLAW1, [this] { LevelLAW1Click(LevelLAW1); });
  OnRadioClick(LevelLAW2, [this] { LevelLAW2Click(LevelLAW2); });

  // Parameter edits: the value is stored; while its generator is the mode, the mode goes out
  // again, deferred.
  struct Param {
    TNvQXCSpinEdit* edit;
    float DeviceSettings::*field;
    std::uint32_t mode;
    void (TForm_SetDevice::*rerun)(QObject*);
  };
  // The mode in each row must be the one its rerun handler serves, since the handler is called
  // only while that mode is current.
  const Param params[] = {
      {SIN_LEV_Edit, &DeviceSettings::SIN_LEV, kGenSine, &TForm_SetDevice::SINClick},
      {SIN_FREQ_Edit, &DeviceSettings::SIN_FREQ, kGenSine, &TForm_SetDevice::SINClick},
      {MTTS_Edit, &DeviceSettings::MTTS, kGenMultiTone, &TForm_SetDevice::MTTSClick},
      {O131_Edit, &DeviceSettings::O131, kGenO131, &TForm_SetDevice::O131Click},
      {O42_Edit, &DeviceSettings::O42, kGenO42, &TForm_SetDevice::O42Click},
      {Impedans_Edit, &DeviceSettings::Impedans, kGenImpedance, &TForm_SetDevice::ImpedClick},
      {ECHO_LEV_Edit, &DeviceSettings::ECHO_LEV, kGenEcho, &TForm_SetDevice::ECHO_ButtonClick},
      {ECHO_FREQ_Edit, &DeviceSettings::ECHO_FREQ, kGenEcho, &TForm_SetDevice::ECHO_ButtonClick},
      {ECHO_T1_Edit, &DeviceSettings::ECHO_T1, kGenEcho, &TForm_SetDevice::ECHO_ButtonClick},
      {ECHO_T2_Edit, &DeviceSettings::ECHO_T2, kGenEcho, &TForm_SetDevice::ECHO_ButtonClick},
      {ECHO_T_Edit, &DeviceSettings::ECHO_T, kGenEcho, &TForm_SetDevice::ECHO_ButtonClick},
      {O81_LEV_Edit, &DeviceSettings::O81_LEV, kGenO81, &TForm_SetDevice::O81_ButtonClick},
      {O81_FREQ_Edit, &DeviceSettings::O81_FREQ, kGenO81, &TForm_SetDevice::O81_ButtonClick},
      {O81_F1_Edit, &DeviceSettings::O81_F1, kGenO81, &TForm_SetDevice::O81_ButtonClick},
      {O81_F2_Edit, &DeviceSettings::O81_F2, kGenO81, &TForm_SetDevice::O81_ButtonClick},
      {O81_FT_Edit, &DeviceSettings::O81_FT, kGenO81, &TForm_SetDevice::O81_ButtonClick},
  };
  for (const Param& p : params) {
    // The edit is passed on as the sender, so the handler takes the deferred path and a quick
    // series of changes is not sent at once step by step.
    connect(p.edit, &TNvQXCSpinEdit::Change, this, [this, p] {
      const float v = static_cast<float>(p.edit->GetValue());
      Store([&](DeviceSettings& s) { s.*(p.field) = v; });
      if (OwnGenMode == p.mode) (this->*p.rerun)(p.edit);
    });
  }
  // The sine's frequency sweep.
  struct FreqParam {
    TNvQXCSpinEdit* edit;
    float DeviceSettings::*field;
    bool law;
  };
  // The last column marks the two ends of the sweep, as they alone decide whether it rises or
  // falls.
  const FreqParam freqs[] = {{Auto_F1_Edit, &DeviceSettings::AUTO_F1, true},
                             {AUTO_F2_Edit, &DeviceSettings::AUTO_F2, true},
                             {AUTO_DF_Edit, &DeviceSettings::AUTO_DF, false},
                             {AUTO_DT1_Edit, &DeviceSettings::AUTO_DT1, false}};
  for (const FreqParam& p : freqs) {
    connect(p.edit, &TNvQXCSpinEdit::Change, this, [this, p] {
      const float v = static_cast<float>(p.edit->GetValue());
      Store([&](DeviceSettings& s) { s.*(p.field) = v; });
      // With the frequency sweep off the value is just stored, and the running sine is left alone.
      if (OwnGenMode == kGenSine && SINFREQCheckBox->isChecked()) SINClick(p.edit);
      if (p.law) {
        // Read again after the Store, so the new end is compared with the other end as the record
        // holds it.
        const DeviceSettings s = Settings();
        ShowFreqLaw(s.AUTO_F2, s.AUTO_F1);
      }
    });
  }
  TNvQXCSpinEdit* const levels[] = {AUTO_L1_Edit, AUTO_L2_Edit, AUTO_DL_Edit, AUTO_DT2_Edit};
  // The index is also the place of the field in the tables of LevelEditChange, so both must keep
  // the order L1, L2, DL, DT2.
  for (int i = 0; i < 4; ++i) {
    TNvQXCSpinEdit* e = levels[i];
    connect(e, &TNvQXCSpinEdit::Change, this, [this, e, i] { LevelEditChange(e, i); });
  }
}

// The four level sweep edits serve three generators in turn. SweepOwner says whose fields a change
// belongs to: 1 the sine, 2 O.131, 3 O.42.
void TForm_SetDevice::LevelEditChange(TNvQXCSpinEdit* edit, int index) {
  using F = float DeviceSettings::*;
  static const F sine[] = {&DeviceSettings::SIN_AUTO_L1, &DeviceSettings::SIN_AUTO_L2,
                           &DeviceSettings::SIN_AUTO_DL, &DeviceSettings::SIN_AUTO_DT2};
  static const F o131[] = {&DeviceSettings::O131_AUTO_L1, &DeviceSettings::O131_AUTO_L2,
                           &DeviceSettings::O131_AUTO_DL, &DeviceSettings::O131_AUTO_DT2};
  static const F o42[] = {&DeviceSettings::O42_AUTO_L1, &DeviceSettings::O42_AUTO_L2,
                          &DeviceSettings::O42_AUTO_DL, &DeviceSettings::O42_AUTO_DT2};
  const float v = static_cast<float>(edit->GetValue());
  const int owner = SweepOwner;
  Store([&](DeviceSettings& s) {
    if (owner == 1) {
      s.*sine[index] = v;
    } else if (owner == 2) {
      s.*o131[index] = v;
    } else if (owner == 3) {
      s.*o42[index] = v;
    } else {
      // With no owner the value goes to all three, so whichever sweep is ticked next loads it from
      // the record.
      s.*sine[index] = v;
      s.*o131[index] = v;
      s.*o42[index] = v;
    }
  });
  // The sweep is sent again only if its owner is also the running generator and its box is ticked;
  // otherwise the stored value waits for the next start.
  if (owner == 1 && OwnGenMode == kGenSine && SINLEVCheckBox->isChecked())
    SINClick(edit);
  else if (owner == 2 && OwnGenMode == kGenO131 && O131CheckBox->isChecked())
    O131Click(edit);
  else if (owner == 3 && OwnGenMode == kGenO42 && O42CheckBox->isChecked())
    O42Click(edit);
  // Indexes 0 and 1 are the two ends. While LoadLevelGroup fills the edits the picture may briefly
  // compare a new L1 with an old L2; setting L2 to a new value corrects it.
  if (index < 2) ShowLevelLaw(AUTO_L2_Edit->GetValue(), AUTO_L1_Edit->GetValue());
}

// Raises the command bits of a mode and sends them: through Edit when a button was pressed,
// deferred when a parameter changed. The level and frequency values are already in the record by
// then.
void TForm_SetDevice::SendMode(QObject* sender, bool atOnce, std::uint16_t bits, bool clearSweep) {
  (void)sender;
  auto mark = [bits, clearSweep](DeviceSettings& s) {
    s.CommandFlags |= bits;
    // A sweep mark still standing is dropped, so that a plain signal does not go out as a sweep.
    // The cast is needed because ~ widens the 16-bit mask to int.
    if (clearSweep) s.CommandFlags &= static_cast<std::uint16_t>(~kCmdSweep);
  };
  if (atOnce) {
    Edit(mark);
  } else {
    Store(mark);
    SendDeferred();
  }
}

void TForm_SetDevice::SINClick(QObject* sender) {
  if (sender == SIN) OwnGenMode = kGenSine;
  // Without a sweep this is the plain sine. This branch must not call the box handlers, as they
  // call SINClick when both boxes are off and the two would go round without end.
  if (!SINLEVCheckBox->isChecked() && !SINFREQCheckBox->isChecked()) {
    SendMode(sender, sender == SIN, kCmdOwnGenerator | kCmdSine, true);
    HighlightGeneratorPanel(Sin_Panel, Qt::yellow);
    return;
  }
  // A press of the button loads both groups afresh from the record; a rerun from an edit keeps
  // what is on the screen.
  if (sender == SIN) {
    LevelRangeLoaded = false;
    FreqRangeLoaded = false;
  }
  // Both handlers run even if one box is off: that one clears its own bit, then sees the other box
  // ticked and keeps the sweep going.
  SINFREQCheckBoxClick(sender);
  SINLEVCheckBoxClick(sender);
}

// The mode is set without a look at the sender, since an edit reruns this handler only while the
// multi-tone is already the mode.
void TForm_SetDevice::MTTSClick(QObject* sender) {
  OwnGenMode = kGenMultiTone;
  HighlightGeneratorPanel(MTTS_Panel, Qt::yellow);
  SendMode(sender, sender == MTTS, kCmdOwnGenerator | kCmdMultiTone, false);
}

void TForm_SetDevice::O131Click(QObject* sender) {
  if (sender == O131) OwnGenMode = kGenO131;
  // With the sweep on, the box handler starts it and does not call back. With the sweep off, that
  // handler may call here, and this branch is then skipped, so the calls always end.
  if (O131CheckBox->isChecked()) {
    if (sender == O131) LevelRangeLoaded = false;
    O131CheckBoxClick(sender);
    return;
  }
  // Unticking the sweep box counts as a press too, so the steady signal replaces the sweep at
  // once.
  SendMode(sender, sender == O131 || sender == O131CheckBox, kCmdOwnGenerator | kCmdO131, true);
  HighlightGeneratorPanel(O131_Panel, Qt::yellow);
}

void TForm_SetDevice::O42Click(QObject* sender) {
  if (sender == O42) OwnGenMode = kGenO42;
  if (O42CheckBox->isChecked()) {
    if (sender == O42) LevelRangeLoaded = false;
    O42CheckBoxClick(sender);
    return;
  }
  // Same rule as for O.131: the button and the box send at once, the parameter edit is deferred.
  SendMode(sender, sender == O42 || sender == O42CheckBox, kCmdOwnGenerator | kCmdO42, true);
  HighlightGeneratorPanel(O42_Panel, Qt::yellow);
}

void TForm_SetDevice::ImpedClick(QObject* sender) {
  OwnGenMode = kGenImpedance;
  HighlightGeneratorPanel(Impedans_Panel, Qt::yellow);
  SendMode(sender, sender == Imped, kCmdOwnGenerator | kCmdImpedance, false);
}

void TForm_SetDevice::O81_ButtonClick(QObject* sender) {
  if (sender == O81_Button) OwnGenMode = kGenO81;
  HighlightGeneratorPanel(O81_Panel, Qt::yellow);
  SendMode(sender, sender == O81_Button, kCmdOwnGenerator | kCmdO81, false);
  // The analyser measures O.81 on its own range.
  if (Meter_CheckBox->isChecked()) Meter_CheckBox->setChecked(false);
}

void TForm_SetDevice::ECHO_ButtonClick(QObject* sender) {
  if (sender == ECHO_Button) OwnGenMode = kGenEcho;
  HighlightGeneratorPanel(ECHO_Panel, Qt::yellow);
  SendMode(sender, sender == ECHO_Button, kCmdOwnGenerator | kCmdEcho, false);
  // Unticking runs Meter_CheckBoxClick, which stores the manual limits again. A rerun from an edit
  // finds the box already off and leaves the range alone.
  if (Meter_CheckBox->isChecked()) Meter_CheckBox->setChecked(false);
}

void TForm_SetDevice::Block_Gen_ButtonClick(QObject* sender) {
  (void)sender;
  // With this mode set, later changes of a parameter are stored but start no generator.
  OwnGenMode = kGenBlocked;
  HighlightGeneratorPanel(Block_Gen_Button, Qt::yellow);
  Edit([](DeviceSettings& s) { s.CommandFlags |= kCmdGeneratorOff; });
}

void TForm_SetDevice::LoadLevelGroup(int owner) {
  // A new owner always takes the group over with its own limits and values, so nothing of
  // the previous owner's sweep is stored for it by the next edit.
  if (LevelRangeLoaded && levelGroupOwner_ == owner) return;
  LevelRangeLoaded = true;
  levelGroupOwner_ = owner;
  // owner must be 1, 2 or 3, as it also indexes values below. The two ends of a sweep take the
  // limits of the owner's own level edit.
  TNvQXCSpinEdit* limits = owner == 1 ? SIN_LEV_Edit : owner == 2 ? O131_Edit : O42_Edit;
  // A copy taken before the edits are touched. Setting them runs LevelEditChange, which writes to
  // the record, and the values loaded must not depend on that.
  const DeviceSettings s = Settings();
  const float values[3][4] = {{s.SIN_AUTO_L1, s.SIN_AUTO_L2, s.SIN_AUTO_DL, s.SIN_AUTO_DT2},
                              {s.O131_AUTO_L1, s.O131_AUTO_L2, s.O131_AUTO_DL, s.O131_AUTO_DT2},
                              {s.O42_AUTO_L1, s.O42_AUTO_L2, s.O42_AUTO_DL, s.O42_AUTO_DT2}};
  for (TNvQXCSpinEdit* e : {AUTO_L1_Edit, AUTO_L2_Edit}) {
    // The limits go in before the values, so that each value is set under the range of its new
    // owner.
    e->SetMinValue(limits->GetMinValue());
    e->SetMaxValue(limits->GetMaxValue());
  }
  const float* v = values[owner - 1];
  AUTO_L1_Edit->SetValue(v[0]);
  AUTO_L2_Edit->SetValue(v[1]);
  AUTO_DL_Edit->SetValue(v[2]);
  AUTO_DT2_Edit->SetValue(v[3]);
}

// The sine's level and frequency sweeps share this; either box keeps the sine sweeping while
// the other is on.
void TForm_SetDevice::SinSweepBoxClick(QObject* sender, QCheckBox* box, QGroupBox* group,
                                       const char* captionText, TNvQXCSpinEdit* edit,
                                       std::uint8_t bit, bool& rangeLoaded,
                                       void (TForm_SetDevice::*loadRange)()) {
  const QString caption = QString::fromUtf8(captionText);
  // Set by SwitchSweepsOff while it unticks the sine's boxes: the group is reset, but no steady
  // sine is started in place of the sweep.
  if (SweepOwner == 4) {
    group->setTitle(caption);
    edit->setEnabled(true);
    Store([bit](DeviceSettings& s) { s.SinSweepBits &= static_cast<std::uint8_t>(~bit); });
    return;
  }
  if (box->isChecked()) {
    // The owner must be set before the group is loaded, since the level edits' handler stores by
    // owner and would otherwise write the sine's values to another generator.
    SweepOwner = 1;
    edit->setEnabled(false);
    group->setTitle(caption + ":SIN");
    (this->*loadRange)();
    // Level is bit 2 and frequency bit 1, so SinSweepBits is 3 when both run together.
    Store([bit](DeviceSettings& s) { s.SinSweepBits |= bit; });
    if (OwnGenMode == kGenSine) {
      StartSweep(sender);
      HighlightGeneratorPanel(Sin_Panel, Qt::yellow);
    }
  } else {
    group->setTitle(caption);
    edit->setEnabled(true);
    Store([bit](DeviceSettings& s) { s.SinSweepBits &= static_cast<std::uint8_t>(~bit); });
    // The next tick then loads the group from the record again.
    rangeLoaded = false;
  }
  // With both boxes off the owner is released and a running sine goes back to a steady signal. If
  // one is still on, the sweep is started again with the bits that remain.
  if (!SINLEVCheckBox->isChecked() && !SINFREQCheckBox->isChecked()) {
    SweepOwner = 0;
    Store([](DeviceSettings& s) { s.SweepOwner = 0; });
    if (OwnGenMode == kGenSine) SINClick(sender);
  } else {
    SweepOwner = 1;
    if (OwnGenMode == kGenSine) {
      HighlightGeneratorPanel(Sin_Panel, Qt::yellow);
      StartSweep(sender);
    }
  }
}

// Gives the level group the form without arguments that SinSweepBoxClick calls through loadRange.
void TForm_SetDevice::LoadSinLevelGroup() {
  LoadLevelGroup(1);
}

void TForm_SetDevice::LoadFreqGroup() {
  // The handlers of the edits set below can lead back here through SINClick; the flag ends that
  // second pass.
  if (FreqRangeLoaded) return;
  FreqRangeLoaded = true;  // first, as loading runs the edits' handlers
  const DeviceSettings s = Settings();
  Auto_F1_Edit->SetValue(s.AUTO_F1);
  AUTO_F2_Edit->SetValue(s.AUTO_F2);
  AUTO_DF_Edit->SetValue(s.AUTO_DF);
  AUTO_DT1_Edit->SetValue(s.AUTO_DT1);
}

void TForm_SetDevice::SINLEVCheckBoxClick(QObject* sender) {
  SinSweepBoxClick(sender, SINLEVCheckBox, AutoLevelGroupBox, kLevelCaption, SIN_LEV_Edit, 2,
                   LevelRangeLoaded, &TForm_SetDevice::LoadSinLevelGroup);
}

void TForm_SetDevice::SINFREQCheckBoxClick(QObject* sender) {
  SinSweepBoxClick(sender, SINFREQCheckBox, AutoFreqGroupBox, kFreqCaption, SIN_FREQ_Edit, 1,
                   FreqRangeLoaded, &TForm_SetDevice::LoadFreqGroup);
}

// Ends all sweeps without starting a steady signal. Each box has its own mark, 4 for the sine and
// the owner plus 3 for the others, and must be unticked while its mark is set: under another mark
// its handler would take the change for a user's click.
void TForm_SetDevice::SwitchSweepsOff() {
  // While the owner holds 4, 5 or 6 the handler of the box being unticked only resets its group
  // and sends nothing.
  auto untick = [](QCheckBox* box) {
    if (box->isChecked()) box->setChecked(false);
  };
  auto owner = [this](std::uint8_t value) {
    SweepOwner = static_cast<std::int8_t>(value);
    Store([value](DeviceSettings& s) { s.SweepOwner = value; });
  };
  owner(4);
  // Cleared here as well, because a box that is already off runs no handler and would leave its
  // bit as it was.
  Store([](DeviceSettings& s) { s.SinSweepBits = 0; });
  untick(SINLEVCheckBox);
  untick(SINFREQCheckBox);
  owner(5);
  untick(O131CheckBox);
  owner(6);
  untick(O42CheckBox);
  owner(0);
}

// The O.131 and O.42 level sweeps share this.
void TForm_SetDevice::LevelSweepBoxClick(QObject* sender, QCheckBox* box, TNvQXCSpinEdit* edit,
                                         int owner, const char* suffix, std::uint32_t mode,
                                         QFrame* panel, void (TForm_SetDevice::*click)(QObject*)) {
  const QString caption = QString::fromUtf8(kLevelCaption);
  // The edit for the fixed level is usable only while the sweep is off. The title of the shared
  // group names the owner while the sweep is on.
  if (!box->isChecked()) {
    LevelRangeLoaded = false;
    AutoLevelGroupBox->setTitle(caption);
    edit->setEnabled(true);
    if (SweepOwner == owner + 3) return;  // being switched off
    SweepOwner = 0;
    Store([](DeviceSettings& s) { s.SweepOwner = 0; });
    if (OwnGenMode == mode) (this->*click)(sender);
    return;
  }
  edit->setEnabled(false);
  // Set before LoadLevelGroup, so that values stored by the edits during loading go to this
  // generator.
  SweepOwner = static_cast<std::int8_t>(owner);
  AutoLevelGroupBox->setTitle(caption + QString::fromUtf8(suffix));
  LoadLevelGroup(owner);
  // If another generator is running, the sweep is only prepared in the dialog. StartSweep writes
  // the owner to the record later, when this generator's button is pressed.
  if (OwnGenMode == mode) {
    StartSweep(sender);
    HighlightGeneratorPanel(panel, Qt::yellow);
  }
}

void TForm_SetDevice::O131CheckBoxClick(QObject* sender) {
  LevelSweepBoxClick(sender, O131CheckBox, O131_Edit, 2, ":O.131", kGenO131, O131_Panel,
                     &TForm_SetDevice::O131Click);
}

void TForm_SetDevice::O42CheckBoxClick(QObject* sender) {
  // The suffix's first letter is a Cyrillic О.
  LevelSweepBoxClick(sender, O42CheckBox, O42_Edit, 3, ":О.42", kGenO42, O42_Panel,
                     &TForm_SetDevice::O42Click);
}

// The law is kept whatever the mode is. The radio button is neither SIN nor a check box, so a
// running sine gets it by the deferred path.
void TForm_SetDevice::FreqLAW1Click(QObject* sender) {
  Store([](DeviceSettings& s) { s.FreqLaw = 1; });
  if (OwnGenMode == kGenSine) SINClick(sender);
}

void TForm_SetDevice::FreqLAW2Click(QObject* sender) {
  Store([](DeviceSettings& s) { s.FreqLaw = 2; });
  if (OwnGenMode == kGenSine) SINClick(sender);
}

void TForm_SetDevice::LevelLawClick(QObject* sender, std::uint8_t law) {
  // The level laws are shared like the level edits, but with no owner the choice is stored for
  // none of them.
  switch (SweepOwner) {
    case 1:
      Store([law](DeviceSettings& s) { s.SinLevelLaw = law; });
      if (OwnGenMode == kGenSine) SINClick(sender);
      break;
    case 2:
      Store([law](DeviceSettings& s) { s.O131LevelLaw = law; });
      if (OwnGenMode == kGenO131) O131Click(sender);
      break;
    case 3:
      Store([law](DeviceSettings& s) { s.O42LevelLaw = law; });
      if (OwnGenMode == kGenO42) O42Click(sender);
      break;
    default:
      break;
  }
}

void TForm_SetDevice::LevelLAW1Click(QObject* sender) {
  LevelLawClick(sender, 1);
}

void TForm_SetDevice::LevelLAW2Click(QObject* sender) {
  LevelLawClick(sender, 2);
}

void TForm_SetDevice::StartSweep(QObject* sender) {
  // Copied first, so the record gets the owner as it stood at the call.
  const std::uint8_t owner = static_cast<std::uint8_t>(SweepOwner);
  Store([owner](DeviceSettings& s) {
    s.CommandFlags |= kCmdOwnGenerator | kCmdSweep;
    s.SweepOwner = owner;
  });
  SendDeferred();
  // A click on a sweep box is sent without waiting. Edits, radio buttons and the generator buttons
  // fail the cast and stay with the deferred send.
  if (qobject_cast<QCheckBox*>(sender)) SendAtOnce();
}

// Every panel is set back first, so at most one stays marked; a null control just clears the
// marking. The block button has no panel and shows its state by the colour of its text.
void TForm_SetDevice::HighlightGeneratorPanel(QWidget* control, const QColor& colour) {
  for (QWidget* p : std::initializer_list<QWidget*>{Sin_Panel, O131_Panel, MTTS_Panel, O42_Panel,
                                                    Impedans_Panel, O81_Panel, ECHO_Panel})
    SetControlColor(p, ButtonFace());
  SetFontColor(Block_Gen_Button, Qt::black);
  if (!control) return;
  if (control == Block_Gen_Button)
    SetFontColor(Block_Gen_Button, colour);
  else
    SetControlColor(control, colour);
}

QWidget* TForm_SetDevice::PanelOf(GeneratorPanel panel) const {
  switch (panel) {
    case GeneratorPanel::Sine:
      return Sin_Panel;
    case GeneratorPanel::O131:
      return O131_Panel;
    case GeneratorPanel::MultiTone:
      return MTTS_Panel;
    case GeneratorPanel::O42:
      return O42_Panel;
    case GeneratorPanel::Impedance:
      return Impedans_Panel;
    case GeneratorPanel::Echo:
      return ECHO_Panel;
    case GeneratorPanel::Block:
      return Block_Gen_Button;
    case GeneratorPanel::O81:
      return O81_Panel;
  }
  // A value outside the enumeration gives null, which HighlightGeneratorPanel accepts as no panel.
  return nullptr;
}

// The buttons fall into two groups because LineTypeApplied allows the second on some lines where
// the first is barred.
void TForm_SetDevice::EnableGeneratorButtons(bool first, bool second) {
  for (QPushButton* b : {SIN, MTTS, O131, O42}) b->setEnabled(first);
  for (QPushButton* b : {Imped, O81_Button, ECHO_Button}) b->setEnabled(second);
}

void TForm_SetDevice::LineTypeApplied(int lineType, int generatorType, int remoteReply) {
  // The remote generator: off the line, one that has executed a command is blocked first.
  if (lineType == 10) {
    // Blocked before its buttons are disabled. The form itself is passed as the sender, so the
    // call is not taken for a button press.
    if (remoteReply >= 1 && remoteReply <= 89) BLOCK_REMOTE_ButtonClick(this);
    EnableRemoteButtons(false);
  } else {
    EnableRemoteButtons(true);
  }
  if (lineType == 1 || lineType == 2 || lineType == 4 || lineType == 5) {
    // Two-wire lines on which the analyser only measures.
    EnableGeneratorButtons(false, true);
    // A generator from the barred group must not keep running once its button is disabled. On line
    // type 1, generator type 2 is blocked while 5 goes on.
    if (generatorType < 4 || generatorType == 7) Block_Gen_ButtonClick(this);
  } else if (lineType == 10) {
    EnableGeneratorButtons(false, false);
  } else {
    EnableGeneratorButtons(true, true);
  }
}

void TForm_SetDevice::ShowLevelLaw(double endLevel, double startLevel) {
  // Equal ends count as falling. From -30 to 0 the sweep rises, and images 1 and 4 show one
  // picture for each law.
  const bool rising = startLevel < endLevel;
  Image1->setVisible(rising);
  Image4->setVisible(rising);
  Image2->setVisible(!rising);
  Image3->setVisible(!rising);
}

void TForm_SetDevice::ShowFreqLaw(double endFreq, double startFreq) {
  // From 300 to 3400 images 5 and 8 are shown; with the ends swapped or equal, 6 and 7.
  const bool rising = startFreq < endFreq;
  Image5->setVisible(rising);
  Image8->setVisible(rising);
  Image6->setVisible(!rising);
  Image7->setVisible(!rising);
}

}  // namespace vrk
