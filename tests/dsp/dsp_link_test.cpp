// The engine joined to the command builders: commands the measurements send, hooks the
// builders call.
#include "link/dsp/dsp_link.h"

#include <gtest/gtest.h>

#include "sim/engine/signal.h"

namespace vrk {
namespace {

class RecordingSink : public CommandSink {
 public:
  std::vector<std::vector<uint16_t>> sent;
  int SendCommand(const uint16_t* words, int byteCount) override {
    sent.emplace_back(words, words + byteCount / 2);
    return byteCount;
  }
};

struct Joined {
  RecordingSink sink;
  LinkState state;
  std::vector<int16_t> statuses;
  DspLink dsp{sink, state, [this](int16_t c) { statuses.push_back(c); }};
  uint32_t stamp = 320;
  Joined() {
    dsp.Engine.AllocResultBuffers();
    dsp.Engine.DeviceCalibr[17] = 0x1FF;
    dsp.Commands.SetMinSignalNoise(20);
    dsp.Commands.SetInputRange(0, -50);
  }
  int Feed(const sim::Record& r) {
    int code = -1000;
    for (auto& p : sim::SignalPackets(r.ToAnalyser(), stamp)) {
      code = dsp.DecodePacket(p.data(), static_cast<int16_t>(p.size()));
    }
    stamp += 320;
    return code;
  }
};

TEST(DspLink, ImpedanceSwitchesTheLineAndKeepsTheLineTypeWord) {
  Joined j;
  j.dsp.Commands.SetMode(3);
  j.state.MTTS = j.dsp.Commands.StartImpedance(-10);
  ASSERT_GT(j.state.MTTS, -50);
  sim::Record comb;
  comb.AddComb(j.state.MTTS, 0);
  j.Feed(comb);  // the comb appears: a change
  j.sink.sent.clear();
  int code = 0;
  for (int rec = 1; rec <= 6; ++rec) {
    code = j.Feed(comb);
    if (rec == 3) {
      ASSERT_FALSE(j.sink.sent.empty());
      EXPECT_EQ(j.sink.sent.back(), (std::vector<uint16_t>{kCmdLineMode, 275}));
    }
  }
  EXPECT_EQ(code, -7);
  EXPECT_EQ(j.dsp.Engine.ImpedanceSeries.State, 1.f);
  EXPECT_EQ(j.dsp.Commands.CurrentLineMode, 3);
  EXPECT_GT(j.dsp.Commands.ImpedanceStep, 5);
  // The next generator command ends the measurement and sends the line type's word again.
  j.dsp.Commands.SetGenMultiTone(-10);
  EXPECT_EQ(j.dsp.Commands.ImpedanceStep, 0);
  EXPECT_EQ(j.sink.sent[j.sink.sent.size() - 2], (std::vector<uint16_t>{kCmdLineMode, 3}));
}

TEST(DspLink, SineSendsItsModeBinAndBuildersReadTheEngine) {
  Joined j;
  j.sink.sent.clear();
  sim::Record tone;
  tone.AddTone(sim::SinePeak(-10, 0), 1020);
  EXPECT_EQ(j.Feed(tone), -10);
  ASSERT_FALSE(j.sink.sent.empty());
  EXPECT_EQ(j.sink.sent.front(), (std::vector<uint16_t>{kCmdMeasureMode, 326}));
  EXPECT_EQ(j.dsp.Engine.ModeBinSent, 326);
  EXPECT_EQ(j.Feed(tone), 326);
  // The averaging time as sent restarts the engine's averaging with the new time.
  j.dsp.Commands.SetAverageTime(3);
  EXPECT_EQ(j.dsp.Engine.In.AverTime, 3.f);
  EXPECT_EQ(j.Feed(tone), -1000);
  // The echo generator resets the meter status.
  j.dsp.Engine.MeterStatusState = 0;
  j.dsp.OnEchoStarted();
  EXPECT_EQ(j.statuses.back(), 1000);
  EXPECT_EQ(j.dsp.Engine.MeterStatusState, 1);
}

}  // namespace
}  // namespace vrk
