// Two link ends over a pseudo-terminal, with frames spoilt, dropped and repeated and
// acknowledgements and poll answers lost in both directions.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "filemgr/core/sio.h"
#include "platform/pty.h"
#include "sim/vrkfs-sim/core/sim_ports.h"

namespace vrk::fm {
namespace {

using sim::FaultPort;
using sim::FrameFaults;

// Sends two independent streams of random frames at once, one each way, between two TSio link
// ends, and checks that each frame arrives once, in order and intact. Nothing is handed from
// sender to checker: Produce and Consume each rebuild frame i from the stream number and i, so
// only the link carries data. Apart from the links, the four threads share just the failed flag,
// which the first mismatch sets to stop them all.
struct Expected {
  int cmd;
  std::vector<uint8_t> data;
};

// Frame i of a stream, the same on both sides: random size 0..256, command 1..510.
Expected FrameOf(uint32_t stream, int i) {
  // With 10000 frames, stream 1 uses seeds 100003 to 110002 and stream 2 seeds 200006 to 210005,
  // so no two frames share a seed.
  std::mt19937 rng(stream * 100003u + static_cast<uint32_t>(i));
  Expected e;
  // Never 0, because Consume takes a peeked command of 0 to mean that no frame is waiting.
  e.cmd = 1 + static_cast<int>(rng() % 510);
  e.data.resize(rng() % 257);
  for (auto& b : e.data) b = static_cast<uint8_t>(rng());
  return e;
}

// A negative WriteFrame makes the loop offer the same frame again; skipping it would shift the
// stream against Consume's count. A stopped link ends the loop without setting failed, and the
// shortfall then shows in the consumer's count.
void Produce(TSio& s, uint32_t stream, int count, std::atomic<bool>& failed) {
  for (int i = 0; i < count && !failed; ++i) {
    const Expected e = FrameOf(stream, i);
    while (s.WriteFrame(e.data.data(), static_cast<unsigned>(e.data.size()), e.cmd) < 0) {
      if (!s.IsRunning() || failed) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// Checks each frame once, in order, intact; returns how many arrived.
int Consume(TSio& s, uint32_t stream, int count, std::atomic<bool>& failed) {
  uint8_t buf[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  // Only a matching frame advances i, so a lost or repeated frame shows up as a mismatch at the
  // next comparison.
  for (int i = 0; i < count;) {
    if (failed || std::chrono::steady_clock::now() > deadline) return i;
    const int cmd = s.PeekCommand();
    if (cmd == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const int n = s.ReadFrame(buf);
    const Expected e = FrameOf(stream, i);
    if (cmd != e.cmd || std::vector<uint8_t>(buf, buf + n) != e.data) {
      ADD_FAILURE() << "stream " << stream << " frame " << i << ": command " << cmd << " length "
                    << n << ", expected " << e.cmd << " length " << e.data.size();
      failed = true;
      return i;
    }
    ++i;
  }
  return count;
}

TEST(SioPty, TenThousandFramesEachWayThroughLineFaults) {
  constexpr int kFrames = 10000;
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  PumpedMessageLoop loop;
  TSio pc(loop), instrument(loop);

  FrameFaults faults;
  faults.randomPerMille = 4;
  faults.randomAckPerMille = 10;
  faults.withholdAcks = 3;
  faults.losePollAnswers = 2;
  FaultPort* pcFaults = nullptr;
  pc.SetPortOpener([&](int, int* err) -> std::unique_ptr<SerialPort> {
    auto port = OpenSerialDevice(pty.SlavePath(), err);
    if (!port) return nullptr;
    auto f = std::make_unique<FaultPort>(std::move(port));
    FrameFaults mine = faults;
    mine.seed = 7;
    f->SetFaults(mine);
    // The link takes over the port; this raw pointer only serves to read the fault count, which
    // must happen before Close.
    pcFaults = f.get();
    return f;
  });
  auto instrumentPort = std::make_unique<FaultPort>(std::make_unique<sim::PtyMasterPort>(pty, 0));
  FaultPort* instrumentFaults = instrumentPort.get();
  faults.seed = 11;
  instrumentPort->SetFaults(faults);
  instrument.StartLink(std::move(instrumentPort));
  ASSERT_EQ(pc.Open(3, false), kSioOk);

  std::atomic<bool> failed{false};
  int gotAtPc = 0, gotAtInstrument = 0;
  std::thread t1([&] { Produce(pc, 1, kFrames, failed); });
  std::thread t2([&] { Produce(instrument, 2, kFrames, failed); });
  std::thread t3([&] { gotAtInstrument = Consume(instrument, 1, kFrames, failed); });
  std::thread t4([&] { gotAtPc = Consume(pc, 2, kFrames, failed); });
  t1.join();
  t2.join();
  t3.join();
  t4.join();
  EXPECT_EQ(gotAtInstrument, kFrames);
  EXPECT_EQ(gotAtPc, kFrames);
  // The faults really happened and were recovered.
  EXPECT_GT(pcFaults->FaultsApplied(), 20);
  EXPECT_GT(instrumentFaults->FaultsApplied(), 20);
  EXPECT_GT(pc.RecvErrCnt(), 0u);
  EXPECT_GT(instrument.RecvErrCnt(), 0u);
  pc.Close();
  instrument.Close();
}

}  // namespace
}  // namespace vrk::fm
