// The link over a pseudo-terminal to the simulated analyser streaming a looped tone: the
// measurement engine decodes what arrives.
#include <gtest/gtest.h>

#include <chrono>

#include "link/dsp/dsp_link.h"
#include "link/identification.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "sim/streams/engine_stream_source.h"
#include "tests/link/recording_box.h"

namespace vrk {
namespace {

TEST(PtyEndToEnd, LoopedToneWithNoiseMeasuresEveryRecord) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  sim::Scenario sc;
  sc.noiseDbm = -50;
  sim::EngineStreamSource source(sc);
  sim::AnalyserSim analyser(kDefaultIdentificationText);
  analyser.SetStreamSource(&source);
  analyser.Start(pty.MasterFd());

  test::RecordingBox box;
  TObrThread link(box, kDefaultIdentificationText);
  link.SetPortOpener([&](int, int* error) { return OpenSerialDevice(pty.SlavePath(), error); });
  link.ComPort = 1;
  link.Baud = 115200;
  link.Connect();
  ASSERT_EQ(link.LinkErrorCode, 0) << (box.shown().empty() ? "" : box.shown()[0].text);

  LinkState state;
  std::vector<int16_t> statuses;
  DspLink dsp(link, state, [&](int16_t c) { statuses.push_back(c); });
  ASSERT_TRUE(dsp.Engine.AllocResultBuffers());
  link.SetDecoder(&dsp);

  const uint16_t readCalibr[] = {kCmdReadCalibr};
  ASSERT_EQ(link.SendCommand(readCalibr, 2), 2);
  // Frames that arrive while a command waits for its acknowledgement are dropped: take the
  // calibration block before anything else goes out.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (link.ReceiveFrame() != -8 && std::chrono::steady_clock::now() < until) {
  }
  ASSERT_EQ(dsp.Engine.Mode0(), 0x1FF);
  dsp.Commands.SetMinSignalNoise(20);
  dsp.Commands.SetInputRange(0, -50);
  dsp.Commands.SetMode(3);
  dsp.Commands.SendCurrentMode();
  ASSERT_NEAR(dsp.Commands.SetGenSine(-10, 1020), 1020.0, 1e-3);

  int sines = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sines < 3 && std::chrono::steady_clock::now() < deadline) {
    const int code = link.ReceiveFrame();
    ASSERT_GT(code, -10000) << "link error " << link.LinkErrorCode;
    if (code != 326) continue;
    ++sines;
    const float* mr = dsp.Engine.MeasureResults();
    EXPECT_NEAR(mr[3], -10.0, 0.05);
    EXPECT_NEAR(mr[10], 43.28, 0.6);
    EXPECT_NEAR(mr[18], 1020.0, 0.01);
  }
  EXPECT_EQ(sines, 3);
  // The signal change makes the decoder send commands from inside a frame's decoding; their
  // acknowledgements must not be lost.
  EXPECT_EQ(link.BadAnswerCount, 0u);
  analyser.Stop();
}

}  // namespace
}  // namespace vrk
