// Settings application and generator control, with the commands recorded instead of sent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/dsp/dsp_link.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "tests/link/recording_box.h"

namespace vrk {
namespace {

using Words = std::vector<uint16_t>;

// Drives a TObrThread over a DspLink whose commands land in a recorder instead of a device. A test
// sets flags or line state, calls one entry point, then compares the recorded words, generator
// type and remaining flags. The recording is emptied just before the call wherever earlier
// commands could count. Time comes from a manual clock, so sweep steps fall due when the test says
// so.
struct Recorder : CommandSink {
  int SendCommand(const uint16_t* w, int n) override {
    // n counts bytes, so n = 4 stores two words; returning n reports the whole command as sent.
    sent.emplace_back(w, w + n / 2);
    return n;
  }
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> c;
    // The first word is the command code. A command recorded with n below 2 would be an empty
    // vector and must not reach this line.
    for (const auto& w : sent) c.push_back(w[0]);
    return c;
  }
  std::vector<Words> sent;
};

class Apply : public ::testing::Test {
 protected:
  Apply() {
    obr_.UseDsp(std::make_unique<DspLink>(rec_, obr_.State, nullptr));
    DeviceSettings& d = obr_.LinkSettings;
    d.SIN_LEV = -10, d.SIN_FREQ = 1020, d.MTTS = d.O131 = d.O42 = -10, d.Impedans = -15;
    d.ECHO_T1 = d.ECHO_T2 = 1000, d.ECHO_LEV = -10, d.ECHO_FREQ = 1600, d.ECHO_T = 50;
    d.O81_LEV = -13, d.O81_FREQ = 1900, d.O81_F1 = 200, d.O81_F2 = 3800, d.O81_FT = 100;
    d.Freq_Spectr = 25, d.LEVEL_COMMAND_REMOTE = -13;
    obr_.InitGenerator();
    obr_.Cmd->SetMode(265);
    obr_.LineType = 0;
  }
  void ApplyFlags(uint16_t cf, uint16_t rf = 0) {
    obr_.LinkSettings.CommandFlags = cf;
    obr_.LinkSettings.RemoteFlags = rf;
    // Cleared after the flags are set, so the recording holds this application alone; generator
    // state from an earlier call is kept.
    rec_.sent.clear();
    obr_.ApplySettings();
  }
  // Members are destroyed in reverse order: obr_ goes first, while the sink, the box and the clock
  // it was built on still exist.
  ManualClock clock_{1000, 1};
  ScopedClock scoped_{clock_};
  Recorder rec_;
  test::RecordingBox box_;
  TObrThread obr_{box_, "X"};
};

TEST_F(Apply, SineThenGeneratorOffEndsSilent) {
  ApplyFlags(kCmdOwnGenerator | kCmdSine | kCmdGeneratorOff);
  EXPECT_EQ(obr_.GeneratorType, 6);
  // The sine's pair comes first with level word 2920, the switch-off's pair last with 0; the
  // opposite order would end with a tone.
  EXPECT_EQ(rec_.Codes(), (std::vector<uint16_t>{15, 1, 15, 1}));
  EXPECT_EQ(rec_.sent[1][1], 2920);
  EXPECT_EQ(rec_.sent[3][1], 0);
  EXPECT_EQ(obr_.LinkSettings.CommandFlags, 0);
  EXPECT_FLOAT_EQ(obr_.LinkSettings.SIN_FREQ, 1020);
}

TEST_F(Apply, EchoAfterImpedanceSilencesTheGeneratorFirst) {
  ApplyFlags(kCmdOwnGenerator | kCmdImpedance);
  EXPECT_EQ(obr_.GeneratorType, 4);
  ApplyFlags(kCmdOwnGenerator | kCmdEcho);
  EXPECT_EQ(obr_.GeneratorType, 5);
  // With three or more commands, sent[1] exists and is not the same entry as back().
  ASSERT_GE(rec_.sent.size(), 3u);
  EXPECT_EQ(rec_.sent[1][0], 1);
  EXPECT_EQ(rec_.sent[1][1], 0);  // -200 dBm
  EXPECT_EQ(rec_.sent.back()[0], 9);
}

TEST_F(Apply, MeterOnlyLineSkipsTheGeneratorsThatNeedTheLine) {
  obr_.LineType = 4;
  // From type 6 the cycle is 8, 4, 5, 6; the fifth step shows it closing at 8.
  const int16_t expected[] = {8, 4, 5, 6, 8};
  obr_.GeneratorType = 6;
  for (int16_t t : expected) {
    obr_.NextGenerator();
    EXPECT_EQ(obr_.GeneratorType, t);
  }
  obr_.LineType = 10;  // off the line: the type moves, nothing is sent
  rec_.sent.clear();
  obr_.NextGenerator();
  EXPECT_TRUE(rec_.sent.empty());
}

TEST_F(Apply, SweepLaws) {
  struct Case {
    uint8_t law;
    std::vector<float> freqs;
  };
  std::vector<float> up;
  // The list starts at 400, not AUTO_F1 = 300, because the first step already adds AUTO_DF. After
  // 3400 law 1 turns back to 3300 and law 2 restarts at 300.
  for (int f = 400; f <= 3400; f += 100) up.push_back(static_cast<float>(f));
  std::vector<float> backForth = up;
  backForth.push_back(3300);
  std::vector<float> saw = up;
  saw.push_back(300);
  for (const Case& c : {Case{1, backForth}, Case{2, saw}}) {
    LinkState& st = obr_.State;
    st.SweepOwner = 1, st.SinSweepBits = 1, st.FreqLaw = c.law;
    st.AUTO_F1 = 300, st.AUTO_F2 = 3400, st.AUTO_DF = 100, st.AUTO_DT1 = 1000;
    st.SIN_LEV = -10;
    obr_.LinkSettings.AUTO_F1 = 300;
    obr_.SetupSweepGenerator();
    std::vector<float> got;
    for (size_t i = 0; i < c.freqs.size(); ++i) {
      // Advancing by AUTO_DT1 makes one step due per pass.
      clock_.Advance(1000);
      obr_.StepSweep();
      got.push_back(st.SweepFreq);
    }
    EXPECT_EQ(got, c.freqs) << int(c.law);
  }
}

TEST_F(Apply, RemoteCommandMovesTheLineAndRaisesTheTimeout) {
  ApplyFlags(0, kRemoteSine);
  EXPECT_EQ(obr_.AckTimeout, 12500);
  EXPECT_EQ(obr_.LineType, 1);
  EXPECT_EQ(obr_.LinkSettings.LineType, 1);
  EXPECT_EQ(rec_.Codes(), (std::vector<uint16_t>{15, 21, 20}));
  EXPECT_EQ(obr_.Engine->RemoteReply, -1);
  ApplyFlags(kCmdResetEvents);
  // An application without remote flags brings the timeout back down from 12500.
  EXPECT_EQ(obr_.AckTimeout, 3000);
}

TEST_F(Apply, LoopReceiptRestartsTheOwnSineOnlyOnFourWireLines) {
  for (int8_t line : {6, 1}) {
    obr_.LineType = line;
    obr_.GeneratorType = 0;
    obr_.RemoteCommandIndex = 0;
    // Set again in each pass, because RemoteReceipt replaces the 1 with 10.
    obr_.Engine->RemoteReply = 1;
    rec_.sent.clear();
    obr_.RemoteReceipt();
    EXPECT_EQ(obr_.Engine->RemoteReply, 10);
    EXPECT_EQ(!rec_.sent.empty(), line == 6) << int(line);
  }
  obr_.Engine->RemoteReply = 2;  // not executed
  obr_.RemoteReceipt();
  EXPECT_EQ(obr_.Engine->RemoteReply, 99);
  EXPECT_TRUE(obr_.RemoteEvent);
}

TEST_F(Apply, TerminatedThreadLeavesThePendingBits) {
  obr_.Terminate();
  ApplyFlags(kCmdOwnGenerator | kCmdSine, kRemoteBlock);
  EXPECT_TRUE(rec_.sent.empty());
  // Bits that a running thread would have cleared, as in the first test, must survive here.
  EXPECT_EQ(obr_.LinkSettings.CommandFlags, kCmdOwnGenerator | kCmdSine);
  EXPECT_EQ(obr_.LinkSettings.RemoteFlags, kRemoteBlock);
}

}  // namespace
}  // namespace vrk
