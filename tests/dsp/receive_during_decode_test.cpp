// Commands the decoder sends while it decodes a frame (the measuring-mode resend and counter
// reset at a signal change) over a port that delivers exactly one unit per read: the
// acknowledgements of the frames it took, or else one whole analyser frame ending on CR.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "link/dsp/dsp_link.h"
#include "link/identification.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "sim/engine/streams.h"
#include "tests/link/recording_box.h"

namespace vrk {
namespace {

class OneUnitPerRead : public SerialPort {
 public:
  OneUnitPerRead(sim::AnalyserStreams& streams, ManualClock& clock)
      : streams_(streams), clock_(clock) {}

  int Read(void* buf, size_t n, uint32_t ms) override {
    if (arrived_.empty()) Arrive(ms);
    const size_t k = std::min(n, arrived_.size());
    std::copy_n(arrived_.begin(), k, static_cast<uint8_t*>(buf));
    arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<long>(k));
    return static_cast<int>(k);
  }
  int Write(const void* buf, size_t n, uint32_t) override {
    for (size_t i = 0; i < n; ++i) Take(static_cast<const uint8_t*>(buf)[i]);
    return static_cast<int>(n);
  }
  int Available() override { return static_cast<int>(arrived_.size()); }
  bool Configure(const PortSettings&) override { return true; }
  bool PurgeBuffers(bool, bool) override { return true; }
  bool Flush(uint32_t) override { return true; }
  bool ModemStatus(ModemLines& lines) override {
    lines.dsr = lines.cts = true;
    return true;
  }
  bool SetDtr(bool) override { return true; }
  bool Close() override { return true; }
  bool IsOpen() const override { return true; }
  int LastError() const override { return 0; }

  int commandsTaken = 0;

 private:
  void Arrive(uint32_t ms) {
    if (acks_ > 0) {
      arrived_.assign(static_cast<size_t>(acks_), kAck);
      acks_ = 0;
      return;
    }
    if (frames_.empty()) {
      std::vector<std::vector<uint16_t>> packets;
      streams_.Poll(clock_.Milliseconds(), 115200, packets);
      for (const auto& p : packets) {
        const std::vector<uint8_t> bytes = WordsToBytes(p.data(), p.size());
        frames_.push_back(EncodeFrame(bytes.data(), bytes.size(), true));
      }
    }
    if (frames_.empty()) {
      clock_.Advance(ms);
      return;
    }
    arrived_ = std::move(frames_.front());
    frames_.pop_front();
    clock_.Advance(1 + arrived_.size() * 10 * 1000 / 115200);  // its time on the line
  }
  // The analyser's side of the PC's frames: each one is taken and acknowledged.
  void Take(uint8_t b) {
    if (b == kStx) {
      frame_.clear();
      inFrame_ = true;
    } else if (b == kCr && inFrame_) {
      inFrame_ = false;
      const std::vector<uint16_t> words = BytesToWords(frame_.data(), frame_.size());
      if (!words.empty() && words[0] != 10) {
        streams_.OnCommand(words);
        ++commandsTaken;
      }
      ++acks_;
    } else if (b == kDle) {
      dle_ = true;
    } else if (inFrame_) {
      frame_.push_back(dle_ ? static_cast<uint8_t>(b ^ 0x20) : b);
      dle_ = false;
    }
  }

  sim::AnalyserStreams& streams_;
  ManualClock& clock_;
  std::vector<uint8_t> arrived_;
  std::deque<std::vector<uint8_t>> frames_;
  std::vector<uint8_t> frame_;
  bool inFrame_ = false, dle_ = false;
  int acks_ = 0;
};

TEST(ReceiveDuringDecode, SignalChangeLosesNoAcknowledgementAndTheNextRecordIsWhole) {
  ManualClock clock(1000, 0);
  ScopedClock scoped(clock);
  sim::Scenario sc;
  sc.noiseDbm = -50;
  sim::AnalyserStreams streams(sc);
  test::RecordingBox box;
  TObrThread link(box, kDefaultIdentificationText);
  auto port = std::make_unique<OneUnitPerRead>(streams, clock);
  OneUnitPerRead& wire = *port;
  link.PortHandle = std::move(port);
  link.Rx = std::make_unique<FrameReceiver>();
  link.Rx->SetAckSeen(true);

  LinkState state;
  std::vector<int16_t> statuses;
  DspLink dsp(link, state, [&](int16_t c) { statuses.push_back(c); });
  ASSERT_TRUE(dsp.Engine.AllocResultBuffers());
  dsp.Engine.DeviceCalibr[17] = 0x1FF;  // every signal kind
  link.SetDecoder(&dsp);
  dsp.Commands.SetMinSignalNoise(20);
  dsp.Commands.SetInputRange(0, -50);
  dsp.Commands.SetMode(3);
  dsp.Commands.SendCurrentMode();
  ASSERT_NEAR(dsp.Commands.SetGenSine(-10, 1020), 1020.0, 1e-3);
  const int before = wire.commandsTaken;

  // The first sine record changes the signal: its decoding sends commands. Every record after
  // it must come whole, every acknowledgement in time.
  std::vector<int> results;
  for (int i = 0; i < 20000 && results.size() < 4; ++i) {
    const int code = link.ReceiveFrame();
    ASSERT_GT(code, -10000) << "link error " << link.LinkErrorCode;
    if (code == 326 || code == -10) results.push_back(code);
  }
  EXPECT_GT(wire.commandsTaken, before);  // the decoder did send
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(std::count(results.begin() + 1, results.end(), 326), 3);
  EXPECT_EQ(link.BadAnswerCount, 0u);
  EXPECT_EQ(link.BadBlockCount, 0u);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), -8), 0);  // no broken record
}

}  // namespace
}  // namespace vrk
