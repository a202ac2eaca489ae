#pragma once
// A measurement engine with a recording host, fed with packets built by the signal engine.
#include <vector>

#include "link/dsp/measure_engine.h"
#include "sim/engine/signal.h"

namespace vrk::test {

class RecordingHost : public DspHost {
 public:
  MeasureEngine* engine = nullptr;
  std::vector<int16_t> statuses;
  std::vector<int16_t> modeBins;  // bins sent with command 0
  std::vector<int16_t> modesSent;
  int eventResets = 0;
  int16_t lineMode = 3;

  void SetLinkStatus(int16_t code) override { statuses.push_back(code); }
  void SendMeasureMode() override {
    modeBins.push_back(engine->MeasureModeBin());
    engine->OnMeasureModeSent();
  }
  void ResetEventCounters() override { ++eventResets; }
  int16_t CurrentLineMode() override { return lineMode; }
  void SetMode(int16_t word) override { lineMode = word; }
  void SendCurrentMode() override { modesSent.push_back(lineMode); }
};

struct DspBench {
  RecordingHost host;
  LinkState state;
  MeasureEngine eng{host, state};
  uint32_t stamp = 320;

  DspBench() {
    host.engine = &eng;
    eng.AllocResultBuffers();
    eng.DeviceCalibr[17] = 0x1FF;
  }
  // Feeds a time-ordered record as 64 signal packets; returns the last result code.
  int16_t Feed(const sim::Record& r) { return FeedAnalyser(r.ToAnalyser()); }
  int16_t FeedAnalyser(const std::vector<int16_t>& rec, int16_t type = -9) {
    int16_t code = -1000;
    for (auto& p : sim::SignalPackets(rec, stamp, type)) {
      code = eng.DecodePacket(p.data(), static_cast<int16_t>(p.size()));
    }
    stamp += 320;
    return code;
  }
  int16_t Packet(const std::vector<int16_t>& w) {
    return eng.DecodePacket(w.data(), static_cast<int16_t>(w.size()));
  }
  float* MR() { return eng.MeasureResults(); }
};

}  // namespace vrk::test
