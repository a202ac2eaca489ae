// The send rule, the copies between the controls and the shared settings, and the dialog's
// block of a configuration file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <cmath>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/vcl.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "session/session_state.h"
#include "settings/set_device_impl.h"

namespace vrk {

// The whole struct is copied under the lock, so a caller gets one consistent set of values and
// touches the controls with the lock free.
DeviceSettings TForm_SetDevice::Settings() const {
  std::lock_guard<std::mutex> lock(Link().SettingsLock);
  return Link().UiSettings;
}

void TForm_SetDevice::SendAtOnce() {
  RequestSettingsSend(Link());
}

void TForm_SetDevice::SendDeferred() {
  // The tick goes first: the display thread reads the flag, then the tick.
  LastEditTick_.store(GetClock().TickCount(), std::memory_order_release);
  // Pairs with the acquire load in DeferredSendDue: a thread that sees the flag also sees this
  // tick or a later one, so it does not measure the wait from an older edit.
  SendPending.store(true, std::memory_order_release);
}

// Without sendPending only the tick moves: no send is asked for, but one already waiting starts
// its wait again.
void TForm_SetDevice::NoteEdit(bool sendPending) {
  if (sendPending)
    SendDeferred();
  else
    LastEditTick_.store(GetClock().TickCount(), std::memory_order_release);
}

bool TForm_SetDevice::DeferredSendDue() const {
  if (!SendPending.load(std::memory_order_acquire)) return false;
  // The difference is read as signed 32 bits, so a wrap of the tick counter does no harm: an edit
  // at 0xFFFFFF00 and a clock at 0x00000900 give 2560, which is due. An edit newer than the clock
  // reading gives a negative number, which is not, and exactly 2000 still waits.
  const auto since = static_cast<std::int32_t>(GetClock().TickCount() -
                                               LastEditTick_.load(std::memory_order_acquire));
  return since > 2000;
}

bool TForm_SetDevice::CheckDeferredSend() {
  if (!DeferredSendDue()) return false;
  // Cleared before the send: an edit from now on sets the flag again and is released later.
  bool expected = true;
  // The exchange lets one caller through for a flag found set; if it was cleared since the check
  // above, nothing is sent here.
  if (!SendPending.compare_exchange_strong(expected, false)) return false;
  SendAtOnce();
  return true;
}

bool TForm_SetDevice::SetSpinValue(TNvQXCSpinEdit* edit, double value) {
  // Over 1.00, a value of 1.005 is dropped and 1.02 is written. The text below is made from the
  // value read back, so it shows what the edit holds and not what was asked for.
  if (std::fabs(value - edit->GetValue()) > 0.01) edit->SetValue(value);
  QString text = QString::fromStdString(FloatToStr(edit->GetValue()));
  if (edit->MaxLength > 0 && text.size() > edit->MaxLength) text.truncate(edit->MaxLength);
  if (text != edit->text()) SetEditText(edit, text);
  return true;
}

void TForm_SetDevice::DialogToSettings() {
  auto v = [](TNvQXCSpinEdit* e) { return static_cast<float>(e->GetValue()); };
  // Read before the lock is taken, so the call into the main window does not run under it.
  const float freqSpectr = v(session_.Window().SpectrumFrequency());
  std::lock_guard<std::mutex> lock(Link().SettingsLock);
  DeviceSettings& s = Link().UiSettings;
  s.SIN_LEV = v(SIN_LEV_Edit);
  s.SIN_FREQ = v(SIN_FREQ_Edit);
  s.MTTS = v(MTTS_Edit);
  s.O131 = v(O131_Edit);
  s.O42 = v(O42_Edit);
  s.Impedans = v(Impedans_Edit);
  s.ECHO_T1 = v(ECHO_T1_Edit);
  s.ECHO_LEV = v(ECHO_LEV_Edit);
  s.ECHO_FREQ = v(ECHO_FREQ_Edit);
  s.ECHO_T2 = v(ECHO_T2_Edit);
  s.ECHO_T = v(ECHO_T_Edit);
  s.O81_LEV = v(O81_LEV_Edit);
  s.O81_FREQ = v(O81_FREQ_Edit);
  s.O81_F1 = v(O81_F1_Edit);
  s.O81_F2 = v(O81_F2_Edit);
  s.O81_FT = v(O81_FT_Edit);
  s.Minsignoise = v(Minsignoise);
  s.Maxsig = v(Maxsig);
  s.Minsig = v(Minsig);
  s.P_Porog = v(P_Porog);
  s.I_Porog = v(I_Porog);
  s.Am_Porog = v(Am_Porog);
  s.Fi_Porog = v(Fi_Porog);
  s.P_tm = v(P_tm);
  s.I_tm = v(I_tm);
  s.Am_tm = v(Am_tm);
  s.Fi_tm = v(Fi_tm);
  s.StateGVP = v(StateGVP);
  s.StateAPC = v(StateAPC);
  s.Freq_Spectr = freqSpectr;
  const float levels[4] = {v(AUTO_L1_Edit), v(AUTO_L2_Edit), v(AUTO_DL_Edit), v(AUTO_DT2_Edit)};
  // The four level edits serve three sweeps, so the owner in the shared settings decides which
  // fields they go to. With an owner outside 1 to 3 no sweep field is written.
  switch (s.SweepOwner) {
    case 1:
      s.AUTO_F1 = v(Auto_F1_Edit);
      s.AUTO_F2 = v(AUTO_F2_Edit);
      s.AUTO_DF = v(AUTO_DF_Edit);
      s.AUTO_DT1 = v(AUTO_DT1_Edit);
      s.SIN_AUTO_L1 = levels[0], s.SIN_AUTO_L2 = levels[1];
      s.SIN_AUTO_DL = levels[2], s.SIN_AUTO_DT2 = levels[3];
      // Value 1 sweeps the frequency, 2 the level, 3 both. What is swept starts at the group's
      // first value, the other stays at the generator's fixed one: bits 1, AUTO_F1 300 and SIN_LEV
      // -10 start the sweep at 300 and -10.
      if (s.SinSweepBits == 1) {
        s.SweepFreq = s.AUTO_F1, s.SweepLevel = s.SIN_LEV;
      } else if (s.SinSweepBits == 2) {
        s.SweepFreq = s.SIN_FREQ, s.SweepLevel = s.SIN_AUTO_L1;
      } else if (s.SinSweepBits == 3) {
        s.SweepFreq = s.AUTO_F1, s.SweepLevel = s.SIN_AUTO_L1;
      }
      break;
    case 2:
      s.O131_AUTO_L1 = levels[0], s.O131_AUTO_L2 = levels[1];
      s.O131_AUTO_DL = levels[2], s.O131_AUTO_DT2 = levels[3];
      s.SweepLevel = s.O131_AUTO_L1;
      break;
    case 3:
      s.O42_AUTO_L1 = levels[0], s.O42_AUTO_L2 = levels[1];
      s.O42_AUTO_DL = levels[2], s.O42_AUTO_DT2 = levels[3];
      s.SweepLevel = s.O42_AUTO_L1;
      break;
    default:
      break;
  }
  s.Rand_T = Rand_T->value();
  s.Aver_T = static_cast<std::int32_t>(Aver_T->GetValue());
  s.AUTO_REMOTE = static_cast<float>(AUTO_REMOTE_Edit->value());
  s.SIN_REMOTE_LEV = v(SIN_REMOTE_LEV_Edit);
  s.SIN_REMOTE_FREQ = v(SIN_REMOTE_FREQ_Edit);
  s.O131_REMOTE = v(O131_REMOTE_Edit);
  s.MTTS_REMOTE = v(MTTS_REMOTE_Edit);
  s.O42_REMOTE = v(O42_REMOTE_Edit);
  s.ECHO_REMOTE_LEV = v(ECHO_REMOTE_LEV_Edit);
  s.ECHO_REMOTE_FREQ = v(ECHO_REMOTE_FREQ_Edit);
  s.ECHO_REMOTE_T1 = v(ECHO_REMOTE_T1_Edit);
  s.ECHO_REMOTE_T2 = v(ECHO_REMOTE_T2_Edit);
  s.LEVEL_COMMAND_REMOTE = v(LEVEL_COMMAND_REMOTE_Edit);
  // Counted under the same lock as the values, so a reader holding it sees the new values and the
  // new count together.
  ++Link().SettingsEdits;
}

void TForm_SetDevice::SettingsToDialog() {
  // The lock is not held past this copy: the boxes below run their handlers, and ownerOff writes
  // through Store, which takes the same lock. The copy also keeps the values as they were on
  // entry, whatever the handlers store.
  const DeviceSettings s = Settings();
  // 1. The own generator and the minimum signal-to-noise ratio.
  const std::pair<TNvQXCSpinEdit*, float> own[] = {
      {SIN_LEV_Edit, s.SIN_LEV},   {SIN_FREQ_Edit, s.SIN_FREQ}, {MTTS_Edit, s.MTTS},
      {O131_Edit, s.O131},         {O42_Edit, s.O42},           {Impedans_Edit, s.Impedans},
      {ECHO_T1_Edit, s.ECHO_T1},   {ECHO_LEV_Edit, s.ECHO_LEV}, {ECHO_FREQ_Edit, s.ECHO_FREQ},
      {ECHO_T2_Edit, s.ECHO_T2},   {ECHO_T_Edit, s.ECHO_T},     {O81_LEV_Edit, s.O81_LEV},
      {O81_FREQ_Edit, s.O81_FREQ}, {O81_F1_Edit, s.O81_F1},     {O81_F2_Edit, s.O81_F2},
      {O81_FT_Edit, s.O81_FT},     {Minsignoise, s.Minsignoise}};
  for (const auto& [edit, value] : own) SetSpinValue(edit, value);
  // 2. The input range.
  ShowRange(s.Maxsig, s.Minsig, !Meter_CheckBox->isChecked());
  // 3. Counters, reference frequencies and the main window's spectrum step.
  const std::pair<TNvQXCSpinEdit*, float> meter[] = {
      {P_Porog, s.P_Porog},
      {I_Porog, s.I_Porog},
      {Am_Porog, s.Am_Porog},
      {Fi_Porog, s.Fi_Porog},
      {P_tm, s.P_tm},
      {I_tm, s.I_tm},
      {Am_tm, s.Am_tm},
      {Fi_tm, s.Fi_tm},
      {StateGVP, s.StateGVP},
      {StateAPC, s.StateAPC},
      {session_.Window().SpectrumFrequency(), s.Freq_Spectr}};
  for (const auto& [edit, value] : meter) SetSpinValue(edit, value);
  // 4. The sweep: the boxes follow the owner, which runs their handlers.
  SweepOwner = static_cast<std::int8_t>(s.SweepOwner);
  auto untick = [](QCheckBox* box) {
    if (box->isChecked()) box->setChecked(false);
  };
  auto setBox = [](QCheckBox* box, bool on) {
    if (box->isChecked() != on) box->setChecked(on);
  };
  // Called after the boxes are unticked, so 0 is the owner that stays, whatever their handlers
  // set.
  auto ownerOff = [this] {
    SweepOwner = 0;
    Store([](DeviceSettings& d) { d.SweepOwner = 0; });
  };
  switch (s.SweepOwner) {
    case 0:
      // Without a sweep the boxes are cleared only in replay; otherwise a ticked box stays ticked.
      if (session_.SessionState.ReplayMode)
        for (QCheckBox* b : {SINLEVCheckBox, SINFREQCheckBox, O131CheckBox, O42CheckBox}) untick(b);
      break;
    case 1:
      // The boxes go before the edits, so the stored values replace anything a handler puts there.
      setBox(SINLEVCheckBox, s.SinSweepBits & 2);
      setBox(SINFREQCheckBox, s.SinSweepBits & 1);
      SetSpinValue(Auto_F1_Edit, s.AUTO_F1);
      SetSpinValue(AUTO_F2_Edit, s.AUTO_F2);
      SetSpinValue(AUTO_DF_Edit, s.AUTO_DF);
      SetSpinValue(AUTO_L1_Edit, s.SIN_AUTO_L1);
      SetSpinValue(AUTO_L2_Edit, s.SIN_AUTO_L2);
      SetSpinValue(AUTO_DL_Edit, s.SIN_AUTO_DL);
      SetSpinValue(AUTO_DT2_Edit, s.SIN_AUTO_DT2);
      SetSpinValue(AUTO_DT1_Edit, s.AUTO_DT1);
      SetRadioChecked(s.FreqLaw == 1 ? FreqLAW1 : FreqLAW2, true);
      SetRadioChecked(s.SinLevelLaw == 1 ? LevelLAW1 : LevelLAW2, true);
      break;
    case 2:
    case 3: {
      const bool o131 = s.SweepOwner == 2;
      setBox(o131 ? O131CheckBox : O42CheckBox, true);
      SetSpinValue(AUTO_L1_Edit, o131 ? s.O131_AUTO_L1 : s.O42_AUTO_L1);
      SetSpinValue(AUTO_L2_Edit, o131 ? s.O131_AUTO_L2 : s.O42_AUTO_L2);
      SetSpinValue(AUTO_DL_Edit, o131 ? s.O131_AUTO_DL : s.O42_AUTO_DL);
      SetSpinValue(AUTO_DT2_Edit, o131 ? s.O131_AUTO_DT2 : s.O42_AUTO_DT2);
      const int law = o131 ? s.O131LevelLaw : s.O42LevelLaw;
      SetRadioChecked(law == 1 ? LevelLAW1 : LevelLAW2, true);
      break;
    }
    // Owners 4, 5 and 6 untick the boxes that 1, 2 and 3 tick, and the owner then falls back to 0.
    case 4:
      untick(SINLEVCheckBox);
      untick(SINFREQCheckBox);
      ownerOff();
      break;
    case 5:
      untick(O131CheckBox);
      ownerOff();
      break;
    case 6:
      untick(O42CheckBox);
      ownerOff();
      break;
    default:
      break;
  }
  // 5. Registration and averaging times.
  if (Rand_T->value() != s.Rand_T) Rand_T->setValue(s.Rand_T);
  {
    // Read back from the control, which keeps the value within its own range, so the text matches
    // the control. 3725 seconds show as " 001:02:05".
    const int t = Rand_T->value();
    char text[32];
    std::snprintf(text, sizeof text, " %03d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    Rand_T_Edit->SetText(text);
  }
  SetSpinValue(Aver_T, s.Aver_T);
  {
    const int t = static_cast<int>(Aver_T->GetValue());
    char text[32];
    std::snprintf(text, sizeof text, " %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    Aver_T_Edit->SetText(text);
  }
  // 6. The remote generator's values.
  if (AUTO_REMOTE_Edit->value() != static_cast<int>(s.AUTO_REMOTE))
    AUTO_REMOTE_Edit->setValue(static_cast<int>(s.AUTO_REMOTE));
  const std::pair<TNvQXCSpinEdit*, float> remote[] = {
      {SIN_REMOTE_LEV_Edit, s.SIN_REMOTE_LEV},
      {SIN_REMOTE_FREQ_Edit, s.SIN_REMOTE_FREQ},
      {O131_REMOTE_Edit, s.O131_REMOTE},
      {MTTS_REMOTE_Edit, s.MTTS_REMOTE},
      {O42_REMOTE_Edit, s.O42_REMOTE},
      {ECHO_REMOTE_LEV_Edit, s.ECHO_REMOTE_LEV},
      {ECHO_REMOTE_FREQ_Edit, s.ECHO_REMOTE_FREQ},
      {ECHO_REMOTE_T1_Edit, s.ECHO_REMOTE_T1},
      {ECHO_REMOTE_T2_Edit, s.ECHO_REMOTE_T2},
      {LEVEL_COMMAND_REMOTE_Edit, s.LEVEL_COMMAND_REMOTE}};
  for (const auto& [edit, value] : remote) SetSpinValue(edit, value);
  // 7. The line type the analyser reports, in the main window's combo (no handler runs).
  const int reported = static_cast<std::int8_t>(Link().ResultsBlock.LineType);
  if (reported != s.LineType && reported >= 0 && reported <= 10)
    session_.Window().ShowLineType(reported);
}

namespace {

bool WriteByte(std::FILE* f, std::uint8_t b) {
  return std::fwrite(&b, 1, 1, f) == 1;
}

bool WriteFloat(std::FILE* f, float v) {
  std::uint8_t b[4];
  le::PutF32(b, v);
  return std::fwrite(b, 1, 4, f) == 4;
}

bool ReadByte(std::FILE* f, std::uint8_t& b) {
  return std::fread(&b, 1, 1, f) == 1;
}

// v is set only once all four bytes are in; a short read leaves it as it was.
bool ReadFloat(std::FILE* f, float& v) {
  std::uint8_t b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  v = le::GetF32(b);
  return true;
}

}  // namespace

// Three flag bytes and four floats, 3 + 4 * 4 = 19 bytes, in the order ReadCharBuildSettings takes
// them, so the two must change together. After a failed write the bytes already written stay in
// the file.
bool TForm_SetDevice::WriteCharBuildSettings(std::FILE* f) {
  if (!f) return false;
  for (QCheckBox* box : {SIN_ACHCheckBox, O131_ACHCheckBox, O42_ACHCheckBox})
    if (!WriteByte(f, box->isChecked() ? 1 : 0)) return false;
  for (TNvQXCSpinEdit* edit : {SIN_ACH, O131_ACH, O42_ACH, DELLEV_ACH})
    if (!WriteFloat(f, static_cast<float>(edit->GetValue()))) return false;
  return true;
}

// Returns 1 for a whole block, 0 for a null file or a short one. Each control is set as soon as
// its value is read, so after a 0 the earlier ones may already hold new values.
int TForm_SetDevice::ReadCharBuildSettings(std::FILE* f) {
  if (!f) return 0;
  for (QCheckBox* box : {SIN_ACHCheckBox, O131_ACHCheckBox, O42_ACHCheckBox}) {
    std::uint8_t b;
    if (!ReadByte(f, b)) return 0;
    box->setChecked(b == 1);
  }
  for (TNvQXCSpinEdit* edit : {SIN_ACH, O131_ACH, O42_ACH, DELLEV_ACH}) {
    float v;
    if (!ReadFloat(f, v)) return 0;
    if (!std::isfinite(v)) v = static_cast<float>(edit->GetMinValue());  // the limits hold it
    edit->SetValue(v);
  }
  return 1;
}

}  // namespace vrk
