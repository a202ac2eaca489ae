// Settings application and generator control of the link thread.
#include <cmath>

#include "link/obr_thread.h"
#include "platform/clock.h"

namespace vrk {
namespace {
uint32_t Now() {
  return GetClock().TickCount();
}
// The signed difference stays right when the 32-bit tick count wraps: with due at 0xFFFFFFFB and
// now at 5, now - due is 10, so the time has come. It holds while the two lie less than 2^31 ticks
// apart.
bool Due(uint32_t now, uint32_t due) {
  return static_cast<int32_t>(now - due) >= 0;
}
}  // namespace

// An unknown code is ignored. LineType changes only after SetMode has accepted the mode word, so
// on a refusal the field still names the connection in use.
void TObrThread::SetLineType(int code) {
  if (code < 0 || code >= kLineTypeCount) return;
  if (!Cmd->SetMode(kLineTypes[code].word)) return;  // a special measurement holds the line
  LineType = static_cast<int8_t>(code);
  Cmd->SendCurrentMode();
}

// A level of -200 dBm serves as silence throughout this code. The acknowledgement time returns to
// 3000 ms here because ApplySettings may have raised it for a remote command.
void TObrThread::GeneratorOff() {
  Cmd->SetGenSine(-200, State.SIN_FREQ);
  AckTimeout = 3000;
  Cmd->SetMode(0);
  Cmd->SendCurrentMode();
}

// Puts the second echo pulse to silence in both State and LinkSettings, so the two copies agree
// when ClampSettings compares or limits them. Type 6 is the silent sine of NextGenerator; this
// method itself sends nothing through Cmd.
void TObrThread::InitGenerator() {
  State.ECHO_PHASE1 = State.ECHO_PHASE2 = 0;
  State.ECHO_LEV2 = -200;
  State.ECHO_FREQ2 = 1600;
  LinkSettings.ECHO_PHASE1 = LinkSettings.ECHO_PHASE2 = 0;
  LinkSettings.ECHO_LEV2 = -200;
  LinkSettings.ECHO_FREQ2 = 1600;
  GeneratorType = 6;
  LinkResults.GeneratorType = 6;
  ClampSettings(LinkSettings, State, true);
}

// The second pulse goes out at -200 dBm on the first one's frequency. GeneratorType becomes 5 only
// when the command returns a positive value, so a refused echo leaves the previous type standing.
void TObrThread::StartEcho() {
  State.ECHO_FREQ2 = State.ECHO_FREQ;
  if (Cmd->SetGenEcho(State.ECHO_T1, State.ECHO_LEV, State.ECHO_FREQ, 0, State.ECHO_T2, -200,
                      State.ECHO_FREQ, 0, State.ECHO_T) > 0)
    GeneratorType = 5;
}

// Sends the request, then decodes incoming frames until one yields -8. Returns 1 for the block, 0
// when the link is being stopped, the link's own error when it is below -1001, and -140000 after
// 30 s. Other results, kNothingNew among them, keep the wait going.
int TObrThread::RequestCalibration() {
  const uint16_t cmd[] = {kCmdReadCalibr};
  SendCommand(cmd, 2);
  const uint32_t start = Now();
  for (;;) {
    if (StopRequest || Terminated()) return 0;
    const int r = ReceiveFrame();
    if (r == -8) return 1;
    // One corrupt frame does not end the wait: the block may still come.
    if (r < -1001) return r;
    if (static_cast<uint32_t>(Now() - start) > 30000) return -140000;
  }
}

// Sends the sweep's starting point and loads the working copy that StepSweep advances. The copy is
// needed because a back-and-forth sweep flips the sign of its step, which must not reach the
// settings in State. An owner other than 1, 2 or 3 leaves Sweep as it was.
void TObrThread::SetupSweepGenerator() {
  const uint32_t now = Now();
  auto& s = State;
  switch (s.SweepOwner) {
    case 1:
      // Bit 1 sweeps the frequency and bit 2 the level. The value 1 therefore holds the level at
      // SIN_LEV, 2 holds the frequency at SIN_FREQ, and 3 moves both.
      if (s.SinSweepBits == 1) {
        s.SweepFreq = LinkSettings.AUTO_F1;
        s.SweepLevel = s.SIN_LEV;
      } else if (s.SinSweepBits == 2) {
        s.SweepFreq = s.SIN_FREQ;
        s.SweepLevel = LinkSettings.SIN_AUTO_L1;
      } else if (s.SinSweepBits == 3) {
        s.SweepFreq = LinkSettings.AUTO_F1;
        s.SweepLevel = LinkSettings.SIN_AUTO_L1;
      }
      Cmd->SetGenSine(s.SweepLevel, s.SweepFreq);
      Sweep = SweepState{s.AUTO_F1,     s.AUTO_F2,     s.AUTO_DF,     s.AUTO_DT1,
                         s.SIN_AUTO_L1, s.SIN_AUTO_L2, s.SIN_AUTO_DL, s.SIN_AUTO_DT2};
      break;
    case 2:
      s.SweepLevel = LinkSettings.O131_AUTO_L1;
      Cmd->SetGenO131(s.SweepLevel);
      // This generator has no frequency to sweep; the zero frequency step and dwell fill the
      // unused half.
      Sweep =
          SweepState{0, 0, 0, 0, s.O131_AUTO_L1, s.O131_AUTO_L2, s.O131_AUTO_DL, s.O131_AUTO_DT2};
      break;
    case 3:
      s.SweepLevel = LinkSettings.O42_AUTO_L1;
      Cmd->SetGenO42(s.SweepLevel);
      Sweep = SweepState{0, 0, 0, 0, s.O42_AUTO_L1, s.O42_AUTO_L2, s.O42_AUTO_DL, s.O42_AUTO_DT2};
      break;
    default:
      return;
  }
  // The first step falls one full dwell after the start, so the starting point lasts as long as
  // the others. Fractions of a millisecond are cut off.
  Sweep.NextFreqTick = now + static_cast<uint32_t>(Sweep.FDwell);
  Sweep.NextLevelTick = now + static_cast<uint32_t>(Sweep.LDwell);
}

namespace {
// One sweep step: law 1 runs back and forth, any other law is a sawtooth.
void SweepStep(float& value, float& step, float a, float b, uint8_t law) {
  // The ends may be given in either order; the sign of the step alone decides the direction.
  const float lo = a < b ? a : b, hi = a < b ? b : a;
  value += step;
  // An overshoot is pulled back to the end before the turn. From 300 to 1000 with step 300 the
  // values run 300, 600, 900, 1000, 700, 400, 300, so the way back may use other points than the
  // way up.
  if (law == 1) {
    if (value <= lo) {
      value = lo;
      step = -step;
    } else if (value >= hi) {
      value = hi;
      step = -step;
    }
  } else {
    // The comparison is strict, so an end that is hit exactly is still used. With 300 to 1000 and
    // step 300, the value after 900 would be 1200 and becomes 300; the overshoot is not carried
    // over.
    if (value < lo)
      value = hi;
    else if (value > hi)
      value = lo;
  }
}
}  // namespace

// Frequency and level each follow their own dwell, and a zero dwell or step holds that axis still.
// When both fall due in one call they share a single generator command.
void TObrThread::StepSweep() {
  auto& s = State;
  const uint32_t now = Now();
  bool stepped = false;
  if (s.SweepOwner == 1 && (s.SinSweepBits == 1 || s.SinSweepBits == 3) &&
      Due(now, Sweep.NextFreqTick) && Sweep.FDwell != 0 && Sweep.FStep != 0) {
    SweepStep(s.SweepFreq, Sweep.FStep, Sweep.F1, Sweep.F2, s.FreqLaw);
    // The next time counts from the planned tick and not from now, so a late call does not shift
    // the schedule. Due at 1000 with dwell 200 and called at 1450, the next time is 1200, and the
    // following call steps again at once.
    Sweep.NextFreqTick += static_cast<uint32_t>(Sweep.FDwell);
    stepped = true;
  }
  if (((s.SweepOwner == 1 && (s.SinSweepBits == 2 || s.SinSweepBits == 3)) || s.SweepOwner > 1) &&
      Due(now, Sweep.NextLevelTick) && Sweep.LDwell != 0 && Sweep.LStep != 0) {
    SweepStep(s.SweepLevel, Sweep.LStep, Sweep.L1, Sweep.L2, s.LevelLaw);
    Sweep.NextLevelTick += static_cast<uint32_t>(Sweep.LDwell);
    stepped = true;
  }
  if (!stepped) return;
  // Owners 4 to 6, which NextGenerator assigns to steady generators, match no branch, so no
  // command goes out for them.
  if (s.SweepOwner == 1)
    Cmd->SetGenSine(s.SweepLevel, s.SweepFreq);
  else if (s.SweepOwner == 2)
    Cmd->SetGenO131(s.SweepLevel);
  else if (s.SweepOwner == 3)
    Cmd->SetGenO42(s.SweepLevel);
}

// Moves through the types 0 to 8 and back to 0, starting each new generator with the values in
// State.
void TObrThread::NextGenerator() {
  GeneratorType = static_cast<int16_t>(GeneratorType >= 8 ? 0 : GeneratorType + 1);
  // On line type 10 only the type number advances; no command is sent.
  if (LineType == 10) return;
  // The cycle here is 4, 5, 6, 8 and back to 4: the 7 after 6 becomes 8, and the 0 after 8 becomes
  // 4.
  if (LineType == 1 || LineType == 2 || LineType == 4 || LineType == 5) {
    // Meter-only connections: no generator on the line but the special measurements.
    if (GeneratorType == 7)
      GeneratorType = 8;
    else if (GeneratorType < 4)
      GeneratorType = 4;
  }
  // State and LinkSettings must name the same owner, so both are written together.
  auto owner = [this](uint8_t o) { State.SweepOwner = LinkSettings.SweepOwner = o; };
  switch (GeneratorType) {
    case 0:
      owner(4);
      State.SinSweepBits = LinkSettings.SinSweepBits = 0;
      Cmd->SetGenSine(State.SIN_LEV, State.SIN_FREQ);
      break;
    case 1:
      owner(5), Cmd->SetGenO131(State.O131);
      break;
    case 2:
      Cmd->SetGenMultiTone(State.MTTS);
      break;
    case 3:
      owner(6), Cmd->SetGenO42(State.O42);
      break;
    case 4:
      Cmd->StartImpedance(State.Impedans);
      break;
    case 5: {
      SilentSine();
      const int16_t keep = GeneratorType;
      StartEcho();
      GeneratorType = keep;
      break;
    }
    case 6:
      Cmd->SetGenSine(-200, State.SIN_FREQ);
      break;
    case 7:
      owner(1);
      // Law 1 on both axes gives a back-and-forth run of frequency and level. The bits must be set
      // before SetupSweepGenerator, which picks the starting values by them.
      State.FreqLaw = LinkSettings.FreqLaw = 1;
      State.LevelLaw = LinkSettings.SinLevelLaw = 1;
      State.SinSweepBits = LinkSettings.SinSweepBits = 3;
      SetupSweepGenerator();
      break;
    case 8:
      Cmd->SetGenO81(State.O81_LEV, State.O81_F1, State.O81_F2, State.O81_FREQ, State.O81_FT);
      break;
    default:
      break;
  }
}

// Works in a fixed order: line type, meter, own generator, remote generator. LinkSettings holds
// the request and State the values the commands use; what the link settles on is written back to
// LinkSettings. VRK_TEST leaves between steps once the thread is to end.
void TObrThread::ApplySettings() {
  DeviceSettings& d = LinkSettings;
  LinkState& st = State;
#define VRK_TEST \
  if (Terminated()) return
  VRK_TEST;
  // The line type goes first because NextGenerator and the remote part below choose by LineType.
  if (d.CommandFlags & kCmdLineType) SetLineType(d.LineType);
  VRK_TEST;
  if (d.CommandFlags & kCmdRestartMeter) {
    Cmd->SendMeasureMode();
    Cmd->SetAverageTime(static_cast<float>(st.Aver_T));
  }
  VRK_TEST;
  if (d.CommandFlags & kCmdResetEvents) Cmd->ResetEventCounters();
  VRK_TEST;
  // The generator and meter commands below take most of their values from State, so the limits
  // must be applied before any of them.
  ClampSettings(d, st, false);
  // The width used comes back to the dialogs, as the other values the link settles on do.
  if (d.CommandFlags & kCmdBandWidth) d.Freq_Spectr = Cmd->SetBandWidth(st.Freq_Spectr);
  if (d.CommandFlags & kCmdMeter) {
    const uint16_t mf = d.MeterFlags;
    if (mf & kMeterInputRange) {
      // After a range change the measuring mode and the averaging time are sent again.
      st.Maxsig = Cmd->SetInputRange(st.Maxsig, st.Minsig);
      d.Maxsig = st.Maxsig;
      d.Minsig = st.Minsig;
      Cmd->SendMeasureMode();
      Cmd->SetAverageTime(static_cast<float>(st.Aver_T));
      VRK_TEST;
    }
    if (mf & kMeterMinSignalNoise) {
      d.Minsignoise = Cmd->SetMinSignalNoise(st.Minsignoise);
      VRK_TEST;
    }
    if (mf & kMeterThresholds) {
      // LinkSettings gets the thresholds back only when the command succeeds. The durations below
      // follow the same rule.
      if (Cmd->SetEventThresholds(st.P_Porog, st.I_Porog, st.Am_Porog, st.Fi_Porog)) {
        d.P_Porog = st.P_Porog, d.I_Porog = st.I_Porog;
        d.Am_Porog = st.Am_Porog, d.Fi_Porog = st.Fi_Porog;
      }
      VRK_TEST;
    }
    if (mf & kMeterDeadTimes) {
      if (Cmd->SetEventDurations(st.P_tm, st.I_tm, st.Am_tm, st.Fi_tm)) {
        d.P_tm = st.P_tm, d.I_tm = st.I_tm, d.Am_tm = st.Am_tm, d.Fi_tm = st.Fi_tm;
      }
      VRK_TEST;
    }
    // This flag sends no command; it only returns the State value, as do the two reference flags
    // below.
    if (mf & kMeterRegistrationTime) d.Rand_T = st.Rand_T;
    if (mf & kMeterAverageTime) {
      if (Cmd->SetAverageTime(static_cast<float>(st.Aver_T)) >= 0) d.Aver_T = st.Aver_T;
    }
    if (mf & kMeterGroupDelayRef) d.StateGVP = st.StateGVP;
    if (mf & kMeterResponseRef) d.StateAPC = st.StateAPC;
    // Channels count from 1 in the settings and from 0 in the command: 5 is sent as 4. Channel 0
    // is passed as 256.
    if (mf & kMeterCommutator)
      Cmd->SelectCommutatorChannel(
          d.CommutatorChannel == 0 ? 256 : static_cast<int16_t>(d.CommutatorChannel - 1));
  }
  VRK_TEST;
  if (d.CommandFlags & kCmdOwnGenerator) {
    // The flags are tested one by one, so with several set the last successful start decides
    // GeneratorType.
    const uint16_t cf = d.CommandFlags;
    if (cf & kCmdNextGenerator) NextGenerator();
    if (cf & kCmdSine) {
      // The returned frequency replaces the requested one; only a positive value reaches
      // LinkSettings and makes the sine the current type.
      const float f = Cmd->SetGenSine(st.SIN_LEV, st.SIN_FREQ);
      st.SIN_FREQ = f;
      if (f > 0) {
        d.SIN_FREQ = f;
        GeneratorType = 0;
      }
      VRK_TEST;
    }
    if (cf & kCmdMultiTone) {
      // Success is anything above -999, so even a returned level of -200 counts as started.
      if (Cmd->SetGenMultiTone(st.MTTS) > -999) GeneratorType = 2;
      VRK_TEST;
    }
    if (cf & kCmdO131) {
      if (Cmd->SetGenO131(st.O131) > -999) GeneratorType = 1;
      VRK_TEST;
    }
    if (cf & kCmdO42) {
      if (Cmd->SetGenO42(st.O42) > -999) GeneratorType = 3;
      VRK_TEST;
    }
    if (cf & kCmdImpedance) {
      // An echo or type 8 generator is silenced before the impedance measurement begins. Type 6 is
      // noted in between, so it stays if the start then fails.
      if ((GeneratorType == 5 || GeneratorType == 8) && Cmd->SetGenSine(-200, 1020) > 0)
        GeneratorType = 6;
      if (Cmd->StartImpedance(st.Impedans) > -999) GeneratorType = 4;
      VRK_TEST;
    }
    if (cf & kCmdEcho) {
      if ((GeneratorType == 4 || GeneratorType == 8) && Cmd->SetGenSine(-200, 1020) > 0)
        GeneratorType = 6;
      StartEcho();
      VRK_TEST;
    }
    if (cf & kCmdSweep) {
      SetupSweepGenerator();
      GeneratorType = 7;
      VRK_TEST;
    }
    if (cf & kCmdO81) {
      if ((GeneratorType == 4 || GeneratorType == 5) && Cmd->SetGenSine(-200, 1020) > 0)
        GeneratorType = 6;
      if (Cmd->SetGenO81(st.O81_LEV, st.O81_F1, st.O81_F2, st.O81_FREQ, st.O81_FT) > -999)
        GeneratorType = 8;
    }
  }
  if (d.CommandFlags & kCmdGeneratorOff) {
    if (Cmd->SetGenSine(-200, 1020) > 0) GeneratorType = 6;
  }
  VRK_TEST;
  const uint16_t rf = d.RemoteFlags;
  // Read as signed, a word with the top bit set is negative: 0x8001 gives -32767 and keeps the
  // short acknowledgement time.
  if (static_cast<int16_t>(rf) <= 0) {
    AckTimeout = 3000;
  } else {
    AckTimeout = 12500;
    // Type 0 becomes 1 and type 3 becomes 4. If SetLineType is refused, LinkSettings gets the type
    // that stayed in force.
    if (LineType == 0 || LineType == 3) {
      SetLineType(LineType + 1);  // the generator connection gives way to the meter's
      d.LineType = static_cast<uint16_t>(LineType);
    }
  }
  const float tone = d.LEVEL_COMMAND_REMOTE;
  if (rf & kRemoteCommandLevel) Cmd->SetRemoteCommandLevel(tone);
  struct Remote {
    uint16_t bit;
    int index;
  };
  // With several bits set the commands go out in this order, and RemoteCommandIndex keeps the last
  // one for RemoteReceipt.
  const Remote order[] = {{kRemoteLoop0dB, 0}, {kRemoteLoop17dB, 1}, {kRemoteAutoProgram, 2},
                          {kRemoteSine, 3},    {kRemoteO131, 4},     {kRemoteMultiTone, 5},
                          {kRemoteO42, 6},     {kRemoteEcho, 7},     {kRemoteBlock, 8},
                          {kRemoteFreeLine, 9}};
  for (const Remote& r : order) {
    if (!(rf & r.bit)) continue;
    RemoteCommandIndex = r.index;
    switch (r.index) {
      case 0:
        Cmd->RemoteGenLoop0dB(tone);
        break;
      case 1:
        Cmd->RemoteGenLoop17dB(tone);
        break;
      case 2:
        Cmd->RemoteGenAutoProgram(static_cast<uint16_t>(std::trunc(st.AUTO_REMOTE)), tone);
        break;
      case 3:
        RemoteSineFreq = Cmd->RemoteGenSine(st.SIN_REMOTE_LEV, st.SIN_REMOTE_FREQ, tone);
        st.SIN_REMOTE_FREQ = d.SIN_REMOTE_FREQ = RemoteSineFreq;
        break;
      case 4:
        Cmd->RemoteGenO131(st.O131_REMOTE, tone);
        break;
      case 5:
        Cmd->RemoteGenMultiTone(st.MTTS_REMOTE, tone);
        break;
      case 6:
        Cmd->RemoteGenO42(st.O42_REMOTE, tone);
        break;
      case 7:
        Cmd->RemoteGenEcho(st.ECHO_REMOTE_LEV, st.ECHO_REMOTE_FREQ, st.ECHO_REMOTE_T1,
                           st.ECHO_REMOTE_T2, tone);
        break;
      case 8:
        Cmd->RemoteGenBlock(tone);
        break;
      case 9:
        Cmd->RemoteGenFreeLine(tone);
        break;
    }
    if (Engine) Engine->RemoteReply = Cmd->RemoteReply;
    VRK_TEST;
  }
#undef VRK_TEST
  // Reached only when no VRK_TEST returned early; a request cut short keeps its flags.
  d.CommandFlags = d.RemoteFlags = d.MeterFlags = 0;
}

// With all false, the types 4, 5 and 8 are not restarted. GeneratorType itself is never changed
// here.
void TObrThread::StartCurrentGenerator(bool all) {
  auto& st = State;
  switch (GeneratorType) {
    case 0:
      Cmd->SetGenSine(st.SIN_LEV, st.SIN_FREQ);
      break;
    case 1:
      Cmd->SetGenO131(st.O131);
      break;
    case 2:
      Cmd->SetGenMultiTone(st.MTTS);
      break;
    case 3:
      Cmd->SetGenO42(st.O42);
      break;
    case 4:
      if (all) Cmd->StartImpedance(st.Impedans);
      break;
    case 5:
      if (all)
        Cmd->SetGenEcho(st.ECHO_T1, st.ECHO_LEV, st.ECHO_FREQ, 0, st.ECHO_T2, -200, st.ECHO_FREQ, 0,
                        st.ECHO_T);
      break;
    case 7:
      SetupSweepGenerator();
      break;
    case 8:
      if (all) Cmd->SetGenO81(st.O81_LEV, st.O81_F1, st.O81_F2, st.O81_FREQ, st.O81_FT);
      break;
    default:
      break;
  }
}

// Engine must be set. A reply of 1 or 2 is turned into a code for the outcome; any other value
// passes through unchanged.
void TObrThread::RemoteReceipt() {
  RemoteEvent = true;
  int16_t& reply = Engine->RemoteReply;
  if (reply == 1) {
    if ((RemoteCommandIndex == 0 || RemoteCommandIndex == 1) && (LineType == 6 || LineType == 7)) {
      StartCurrentGenerator(false);
    } else if (RemoteCommandIndex == 7) {
      // The own echo generator takes over the remote echo's timing with a silent pulse.
      auto& st = State;
      // These values replace the own echo settings in State, so a later restart of type 5 uses
      // them too, silent level included.
      st.ECHO_T1 = st.ECHO_REMOTE_T1;
      st.ECHO_LEV = -200;
      st.ECHO_FREQ = st.ECHO_REMOTE_FREQ;
      st.ECHO_T2 = st.ECHO_REMOTE_T2;
      st.ECHO_T = SmallerFloat(st.ECHO_T2 * 0.5f, st.ECHO_T);
      Cmd->SetGenEcho(st.ECHO_T1, -200, st.ECHO_FREQ, 0, st.ECHO_T2, -200, st.ECHO_FREQ, 0,
                      st.ECHO_T);
    }
    // The code tells which command was confirmed: index 3 gives 40, while index 9, the freed line,
    // gives 0.
    reply = RemoteCommandIndex == 9 ? 0 : static_cast<int16_t>(10 * (RemoteCommandIndex + 1));
  } else if (reply == 2) {
    reply = 99;
    // The unchanged type is set again so that its mode is sent before the own generator restarts.
    if (LineType == 0 || LineType == 3) SetLineType(LineType);
    StartCurrentGenerator(true);
    if (LineType == 10) reply = -1;
    LinkSettings.LineType = static_cast<uint16_t>(LineType);
  }
  Cmd->RemoteReply = reply;
}

}  // namespace vrk
