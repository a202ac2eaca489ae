// The running link: first commands, hand-overs, settings round trip and shut-down against the
// simulated analyser.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "link/dsp/dsp_link.h"
#include "link/identification.h"
#include "link/link_control.h"
#include "platform/clock.h"
#include "platform/memory_port.h"
#include "platform/pty.h"
#include "platform/work_mutex.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/link/recording_box.h"
#include "tests/platform/temp_folder.h"
#include "tests/sim/dialog_defaults.h"
#include "tests/sim/paced_clock.h"

namespace vrk {
namespace {

using Words = std::vector<uint16_t>;

struct RecordingHost : LinkHost {
  void ShowNoDataStatus(bool noData) override {
    std::lock_guard<std::mutex> l(m);
    noDataCalls.push_back(noData);
  }
  void ResumeDisplay() override {
    std::lock_guard<std::mutex> l(m);
    resumes.push_back(GetClock().Milliseconds());
  }
  void LinkThreadEnded() override { ended = true; }
  void Beep() override { ++beeps; }
  std::vector<uint64_t> Resumes() {
    std::lock_guard<std::mutex> l(m);
    return resumes;
  }
  std::mutex m;
  std::vector<bool> noDataCalls;
  std::vector<uint64_t> resumes;
  std::atomic<bool> ended{false};
  std::atomic<int> beeps{0};
};

class RunningLink : public ::testing::Test {
 protected:
  RunningLink() {
    EXPECT_TRUE(pty_.Open());
    sim_.SetCommutatorChannels(4);
    sim_.Start(pty_.MasterFd());
    control_.SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty_.SlavePath(), err); });
    shared_.UiSettings = test::DialogDefaults();
    shared_.UiSettings.CommandFlags = kCmdLineType;
    shared_.UiSettings.LineType = 4;  // "LL 2  M  600"
  }
  // Real-time wait for a condition the link thread brings about.
  template <class Pred>
  bool WaitUntil(Pred pred, int ms = 10000) {
    for (int i = 0; i < ms / 5; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
  ~RunningLink() override {
    StopAndWait();
    sim_.Stop();
  }
  int Start() {
    int16_t port = 1;
    int32_t baud = 115200;
    const int code = control_.StartObrThread(port, baud);
    Settle();
    return code;
  }
  // Waits in real time for the link's end: a wait on the virtual clock would move it on.
  bool StopAndWait() {
    control_.StopObrThread();
    if (!WaitUntil([&] { return shared_.LinkEnded == 1 || !control_.ObrThread(); }, 20000))
      return false;
    return control_.WaitForEnd(20000);
  }
  // Until the simulator has taken every frame sent so far.
  void Settle() {
    size_t n = 0;
    do {
      n = sim_.Commands().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (sim_.Commands().size() != n);
  }
  std::vector<Words> Commands() {
    std::vector<Words> out;
    for (const auto& c : sim_.Commands())
      if (c.words != Words{10}) out.push_back(c.words);
    return out;
  }
  uint64_t HandOvers() {
    WorkLock lock(mutex_, 30000);
    return shared_.HandOvers;
  }

  test::TempFolder home_;
  test::ScopedEnv env_{"VRKWIN_HOME", home_.Path()};
  test::PacedClock clock_{10000, 60};
  ScopedClock scoped_{clock_};
  PtyPair pty_;
  sim::AnalyserSim sim_{kDefaultIdentificationText};
  WorkMutex mutex_;
  LinkShared shared_{mutex_};
  RecordingHost host_;
  test::RecordingBox box_;
  LinkControl control_{shared_, host_, box_, kDefaultIdentificationText};
};

uint16_t Flagged(uint16_t word) {
  return static_cast<uint16_t>(word | 32);
}

TEST_F(RunningLink, StartAndStopTranscripts) {
  ASSERT_EQ(Start(), 0);
  ASSERT_TRUE(box_.shown().empty()) << box_.shown()[0].text;
  const std::vector<Words> start = Commands();
  std::vector<uint16_t> codes;
  for (const auto& w : start) codes.push_back(w[0]);
  EXPECT_EQ(codes, (std::vector<uint16_t>{13, 15, 11, 15, 5, 8, 15, 1, 0, 5, 8, 6, 7, 15}));
  ASSERT_EQ(start.size(), 14u);
  EXPECT_EQ(start[1], (Words{15, 0}));
  EXPECT_EQ(start[3], (Words{15, Flagged(0)}));  // +20 dBm range: the attenuator flag
  EXPECT_EQ(start[7][1], 0);                     // the own generator silent
  EXPECT_EQ(start[7][5], 16);
  EXPECT_EQ(start[13], (Words{15, Flagged(3)}));  // line type 4
  TObrThread* obr = control_.ObrThread();
  ASSERT_NE(obr, nullptr);
  EXPECT_EQ(obr->LineType, 4);
  EXPECT_EQ(obr->Engine->DeviceCalibr[24], 4);

  const size_t before = sim_.Commands().size();
  const int resets = sim_.State().resets;
  ASSERT_TRUE(StopAndWait());
  EXPECT_EQ(shared_.LinkEnded, 1);
  EXPECT_TRUE(host_.ended);
  EXPECT_EQ(host_.beeps, 2);
  ASSERT_TRUE(WaitUntil([&] { return sim_.State().resets == resets + 1; }));
  Settle();
  std::vector<Words> stop;
  for (size_t i = before; i < sim_.Commands().size(); ++i)
    if (sim_.Commands()[i].words != Words{10}) stop.push_back(sim_.Commands()[i].words);
  ASSERT_EQ(stop.size(), 4u);
  EXPECT_EQ(stop[0], (Words{22, 256}));
  EXPECT_EQ(stop[1], (Words{15, Flagged(3)}));
  EXPECT_EQ(stop[2][0], 1);
  EXPECT_EQ(stop[2][1], 0);
  EXPECT_EQ(stop[3], (Words{15, Flagged(0)}));
}

TEST_F(RunningLink, StopWithoutALinkThreadReturnsAtOnce) {
  EXPECT_EQ(control_.StopObrThread(), 1);
  EXPECT_TRUE(control_.WaitForEnd(0));
}

TEST_F(RunningLink, WithoutTheLineTypeBitTheAnalyserStaysOffTheLine) {
  shared_.UiSettings.CommandFlags = 0;
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(control_.ObrThread()->LineType, 10);
  EXPECT_EQ(Commands().back()[0], 7);  // no line mode after the averaging time
}

TEST_F(RunningLink, SettingsChangeReachesTheAnalyserAndComesBackClamped) {
  ASSERT_EQ(Start(), 0);
  const size_t before = sim_.Commands().size();
  EditUiSettings(shared_, [](DeviceSettings& s) {
    s.P_Porog = 100;  // above the range
    s.CommandFlags |= kCmdMeter;
    s.MeterFlags |= kMeterThresholds;
  });
  ASSERT_TRUE(WaitUntil([&] {
    WorkLock lock(mutex_, 30000);
    return shared_.SettingsChanged == 0 && shared_.SettingsEchoPending == 0;
  }));
  {
    WorkLock lock(mutex_, 30000);
    EXPECT_FLOAT_EQ(shared_.UiSettings.P_Porog, 10);
    EXPECT_EQ(shared_.UiSettings.CommandFlags, 0);
    EXPECT_EQ(shared_.UiSettings.MeterFlags, 0);
  }
  bool sent = false;
  const auto all = sim_.Commands();
  for (size_t i = before; i < all.size(); ++i) sent = sent || all[i].words[0] == 5;
  EXPECT_TRUE(sent);
}

TEST_F(RunningLink, IdleHandOversEvery4sAndOneNoDataAlarm) {
  ASSERT_EQ(Start(), 0);
  const uint64_t t0 = clock_.Milliseconds();
  ASSERT_TRUE(WaitUntil([&] { return clock_.Milliseconds() > t0 + 40000; }, 30000));
  const std::vector<uint64_t> r = host_.Resumes();
  ASSERT_GE(r.size(), 6u);
  for (size_t i = 1; i < r.size(); ++i) {
    EXPECT_GT(r[i] - r[i - 1], 4000u);
    EXPECT_LE(r[i] - r[i - 1], 6000u);
  }
  std::lock_guard<std::mutex> l(host_.m);
  EXPECT_EQ(host_.noDataCalls, std::vector<bool>{true});
}

TEST_F(RunningLink, StopHoldsTheLinkUntilResumedAndTheEndStillComes) {
  ASSERT_EQ(Start(), 0);
  ASSERT_TRUE(WaitUntil([&] { return host_.Resumes().size() >= 2; }, 30000));
  control_.SuspendLink(true);
  EXPECT_TRUE(control_.LinkSuspended());
  // Whatever poll was under way when Stop came finishes; then the thread stays at its gate.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t held = host_.Resumes().size();
  const uint64_t heldAt = clock_.Milliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(host_.Resumes().size(), held);
  EXPECT_EQ(clock_.Milliseconds(), heldAt);  // nobody waits on the clock while held

  control_.SuspendLink(false);
  EXPECT_TRUE(WaitUntil([&] { return host_.Resumes().size() > held; }, 30000));

  // End of session while Stop holds the link: the stop request resumes it, the link ends.
  control_.SuspendLink(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(StopAndWait());
  EXPECT_EQ(shared_.LinkEnded, 1);
  EXPECT_FALSE(control_.LinkSuspended());
}

TEST_F(RunningLink, RemoteSineMovesTheLineAndWaitsLonger) {
  shared_.UiSettings.LineType = 0;  // "PSTN 2  G  600"
  ASSERT_EQ(Start(), 0);
  const size_t before = sim_.Commands().size();
  EditUiSettings(shared_, [](DeviceSettings& s) { s.RemoteFlags = kRemoteSine; });
  ASSERT_TRUE(WaitUntil([&] {
    WorkLock lock(mutex_, 30000);
    return shared_.ResultsBlock.RemoteReply == 40;
  }));
  TObrThread* obr = control_.ObrThread();
  EXPECT_EQ(obr->AckTimeout, 12500);
  EXPECT_EQ(obr->LineType, 1);
  std::vector<Words> change;
  const auto all = sim_.Commands();
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].words != Words{10}) change.push_back(all[i].words);
  // The start's line-type bit is still pending in the record and goes first; then the meter
  // connection of the same line, the command tone and the remote sine.
  ASSERT_EQ(change.size(), 4u);
  EXPECT_EQ(change[0], (Words{15, Flagged(265)}));
  EXPECT_EQ(change[1], (Words{15, Flagged(11)}));
  EXPECT_EQ(change[2][0], 21);
  EXPECT_EQ(change[3], (Words{20, 33, 770, 10200}));
  {
    WorkLock lock(mutex_, 30000);
    EXPECT_EQ(shared_.RemoteEvent, 1);
    EXPECT_EQ(shared_.UiSettings.LineType, 1);
  }
  // At the end the remote generator frees the line first.
  Settle();
  const size_t end = sim_.Commands().size();
  ASSERT_TRUE(StopAndWait());
  Settle();
  std::vector<Words> stop;
  for (size_t i = end; i < sim_.Commands().size(); ++i)
    if (sim_.Commands()[i].words != Words{10}) stop.push_back(sim_.Commands()[i].words);
  ASSERT_GE(stop.size(), 3u);
  EXPECT_EQ(stop[0][0], 21);
  EXPECT_EQ(stop[1], (Words{20, 32}));
  EXPECT_EQ(stop[2], (Words{22, 256}));
}

TEST_F(RunningLink, MissingCalibrationStopsTheLinkWithCode14) {
  sim::Faults f;
  f.malformedCalibration = true;  // only corrupt blocks come: the wait goes on to its limit
  sim_.SetFaults(f);
  EXPECT_EQ(Start(), kLinkNoCalibration);
  ASSERT_FALSE(box_.shown().empty());
  EXPECT_EQ(box_.shown().back().text, "COM1: Калибовочных данных нет !");
  ASSERT_TRUE(StopAndWait());
  EXPECT_EQ(shared_.LinkEnded, 1);
}

// A port whose modem lines the test switches; everything else goes to the pseudo-terminal.
class SwitchedLines : public SerialPort {
 public:
  SwitchedLines(std::unique_ptr<SerialPort> port, std::atomic<bool>& dsr)
      : port_(std::move(port)), dsr_(dsr) {}
  bool Configure(const PortSettings& s) override { return port_->Configure(s); }
  int Read(void* b, size_t n, uint32_t ms) override { return port_->Read(b, n, ms); }
  int Write(const void* b, size_t n, uint32_t ms) override { return port_->Write(b, n, ms); }
  bool PurgeBuffers(bool in, bool out) override { return port_->PurgeBuffers(in, out); }
  bool Flush(uint32_t ms) override { return port_->Flush(ms); }
  int Available() override { return port_->Available(); }
  bool ModemStatus(ModemLines& lines) override {
    lines.dsr = dsr_;
    lines.cts = true;
    return true;
  }
  bool SetDtr(bool on) override { return port_->SetDtr(on); }
  bool Close() override { return port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  int LastError() const override { return port_->LastError(); }

 private:
  std::unique_ptr<SerialPort> port_;
  std::atomic<bool>& dsr_;
};

TEST_F(RunningLink, DsrLossEndsTheLinkWithoutAnotherCommand) {
  std::atomic<bool> dsr{true};
  control_.SetPortOpener([&](int, int* err) -> std::unique_ptr<SerialPort> {
    auto port = OpenSerialDevice(pty_.SlavePath(), err);
    if (!port) return nullptr;
    return std::make_unique<SwitchedLines>(std::move(port), dsr);
  });
  box_.answerYes = false;
  ASSERT_EQ(Start(), 0);
  ASSERT_TRUE(WaitUntil([&] { return control_.ObrThread()->LinkRunning == 1; }));
  const size_t before = sim_.Commands().size();
  const int resets = sim_.State().resets;
  dsr = false;
  ASSERT_TRUE(WaitUntil([&] { return shared_.LinkEnded == 1; }));
  ASSERT_TRUE(StopAndWait());
  Settle();
  EXPECT_EQ(sim_.Commands().size(), before);
  EXPECT_EQ(sim_.State().resets, resets);
  ASSERT_FALSE(box_.shown().empty());
  EXPECT_TRUE(box_.shown().back().question);  // the running link offered to go on
  EXPECT_EQ(box_.shown().back().caption, "Анализатор VRK-5 Ошибка!");
}

// Hand-overs without a thread, on a link with a port that is not open.
class HandOverTest : public ::testing::Test {
 protected:
  HandOverTest() { obr_.Attach(shared_, host_); }
  WorkMutex mutex_;
  LinkShared shared_{mutex_};
  RecordingHost host_;
  test::RecordingBox box_;
  TObrThread obr_{box_, kDefaultIdentificationText};
};

TEST_F(HandOverTest, EditsBetweenTakeAndEchoAreKept) {
  EditUiSettings(shared_, [](DeviceSettings& s) {
    s.P_Porog = 100;
    s.CommandFlags = kCmdMeter;
    s.MeterFlags = kMeterThresholds;
  });
  ASSERT_TRUE(obr_.HandOver());  // takes the change
  EXPECT_TRUE(obr_.ApplyPending);
  EXPECT_EQ(obr_.LinkSettings.MeterFlags, kMeterThresholds);
  EXPECT_EQ(shared_.UiSettings.MeterFlags, 0);
  // The link applies it; meanwhile the operator changes the sine level.
  obr_.LinkSettings.P_Porog = 10;
  obr_.LinkSettings.CommandFlags = obr_.LinkSettings.MeterFlags = 0;
  obr_.ApplyPending = false;
  EditUiSettings(shared_, [](DeviceSettings& s) {
    s.SIN_LEV = -20;
    s.CommandFlags |= kCmdOwnGenerator | kCmdSine;
  });
  ASSERT_TRUE(obr_.HandOver());  // echoes the clamped value, keeps the edit, takes it
  EXPECT_FLOAT_EQ(shared_.UiSettings.P_Porog, 10);
  EXPECT_FLOAT_EQ(shared_.UiSettings.SIN_LEV, -20);
  EXPECT_EQ(shared_.SettingsChanged, 1);
  EXPECT_TRUE(obr_.ApplyPending);
  EXPECT_EQ(obr_.LinkSettings.CommandFlags, kCmdOwnGenerator | kCmdSine);
  EXPECT_FLOAT_EQ(obr_.LinkSettings.SIN_LEV, -20);
  // With no edit in between the echo ends the change.
  obr_.ApplyPending = false;
  obr_.LinkSettings.CommandFlags = 0;
  ASSERT_TRUE(obr_.HandOver());
  EXPECT_EQ(shared_.SettingsChanged, 0);
  EXPECT_FALSE(obr_.ApplyPending);
}

// A write meant to go out later (or only with a later command) is kept by the copy back but does
// not keep the record's send going: only a request to send does.
TEST_F(HandOverTest, AStoredEditIsKeptButSentOnlyWhenASendIsAskedFor) {
  EditUiSettings(shared_, [](DeviceSettings& s) { s.CommandFlags = kCmdResetEvents; });
  ASSERT_TRUE(obr_.HandOver());  // the take
  obr_.LinkSettings.CommandFlags = 0;
  obr_.ApplyPending = false;
  StoreUiSettings(shared_, [](DeviceSettings& s) {
    s.Maxsig = 0;
    s.CommandFlags |= kCmdMeter;
    s.MeterFlags |= kMeterInputRange;
  });
  ASSERT_TRUE(obr_.HandOver());  // the echo: the edit stays, waiting for its own send
  EXPECT_EQ(shared_.SettingsChanged, 0);
  EXPECT_FALSE(obr_.ApplyPending);
  EXPECT_FLOAT_EQ(shared_.UiSettings.Maxsig, 0);
  EXPECT_EQ(shared_.UiSettings.MeterFlags, kMeterInputRange);
  RequestSettingsSend(shared_);  // its delay is over
  ASSERT_TRUE(obr_.HandOver());
  EXPECT_TRUE(obr_.ApplyPending);
  EXPECT_EQ(obr_.LinkSettings.MeterFlags, kMeterInputRange);
}

// The copy back after a take: per field, what the take saw, what the link wrote back and what
// the operator typed meanwhile (NaN: did not write).
TEST_F(HandOverTest, EchoMergesWholeFields) {
  constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    float DeviceSettings::*field;
    float taken, link, typed, expected;
  };
  const Row rows[] = {
      {"range top: both wrote", &DeviceSettings::Maxsig, 5, 20, 6, 6},
      {"sine frequency: both wrote", &DeviceSettings::SIN_FREQ, 1234.0361f, 1000.0049f, 1500, 1500},
      {"range bottom: the link's", &DeviceSettings::Minsig, -60, -55, kNone, -55},
      {"threshold clamped by the link", &DeviceSettings::P_Porog, 100, 10, kNone, 10},
      {"remote sine never sent", &DeviceSettings::SIN_REMOTE_FREQ, 1500, kNone, kNone, 1500},
      {"remote level typed", &DeviceSettings::SIN_REMOTE_LEV, -23, kNone, -30, -30},
  };
  EditUiSettings(shared_, [&](DeviceSettings& s) {
    for (const Row& r : rows) s.*r.field = r.taken;
    s.CommandFlags = kCmdMeter;
    s.MeterFlags = kMeterThresholds;
  });
  ASSERT_TRUE(obr_.HandOver());  // the take
  ASSERT_TRUE(obr_.ApplyPending);
  obr_.LinkSettings.CommandFlags = obr_.LinkSettings.MeterFlags = 0;
  for (const Row& r : rows)
    if (!std::isnan(r.link)) obr_.LinkSettings.*r.field = r.link;
  obr_.State.SIN_FREQ = obr_.LinkSettings.SIN_FREQ;  // the exact frequency the link runs at
  obr_.UpdateGeneratorDisplay();  // as after every dispatch; no remote sine has gone out
  obr_.ApplyPending = false;
  EditUiSettings(shared_, [&](DeviceSettings& s) {
    for (const Row& r : rows)
      if (!std::isnan(r.typed)) s.*r.field = r.typed;
  });
  ASSERT_TRUE(obr_.HandOver());  // the echo
  for (const Row& r : rows) EXPECT_EQ(shared_.UiSettings.*r.field, r.expected) << r.name;
}

TEST_F(HandOverTest, StopRequestIsNeverClearedAndATimedOutWaitCopiesNothing) {
  shared_.StopRequest = 1;
  obr_.LinkResults.TimeSec = 77;
  obr_.OscBuffer.assign(2 * kOscPoints, 0.5f);
  ASSERT_TRUE(obr_.HandOver());
  EXPECT_EQ(shared_.StopRequest, 1);  // LinkEnded is 0, the request stays
  EXPECT_EQ(shared_.ResultsBlock.TimeSec, 77);
  // The oscillogram goes over as a copy, never as an address inside the record.
  EXPECT_EQ(shared_.Oscillogram, obr_.OscBuffer);
  EXPECT_EQ(shared_.ResultsBlock.OscBufferAddress, 0u);

  // Another thread holds the work mutex beyond the limit: nothing is copied.
  ManualClock clock(0, 5);
  ScopedClock scoped(clock);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    ASSERT_TRUE(mutex_.Wait(1000));
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mutex_.Release();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  obr_.LinkResults.TimeSec = 78;
  obr_.HandOverIdle();
  EXPECT_EQ(shared_.ResultsBlock.TimeSec, 77);
  EXPECT_TRUE(host_.Resumes().empty());
  release = true;
  holder.join();
  obr_.HandOverIdle();
  EXPECT_EQ(shared_.ResultsBlock.TimeSec, 78);
}

TEST_F(HandOverTest, ShutDownSendsNothingWithoutALine) {
  ManualClock clock(0, 5);
  ScopedClock scoped(clock);
  struct Case {
    int code;
    bool open;
  };
  for (const Case c : {Case{kLinkNoDsr, true}, Case{kLinkNoCts, true}, Case{kLinkBadPort, false},
                       Case{kLinkPortBusy, false}, Case{kLinkSystemError, true},
                       Case{kLinkBadPort, true}, Case{kLinkPortBusy, true}}) {
    MemoryPortPair pair;
    test::RecordingBox box;
    TObrThread obr(box, kDefaultIdentificationText);
    WorkMutex mutex;
    LinkShared shared(mutex);
    RecordingHost host;
    obr.Attach(shared, host);
    obr.UseDsp(std::make_unique<DspLink>(obr, obr.State, nullptr));
    obr.Engine->DeviceCalibr[24] = 4;
    obr.Engine->RemoteReply = 40;
    if (c.open) {
      obr.PortHandle = pair.TakeA();
      obr.Rx = std::make_unique<FrameReceiver>();
    }
    obr.LinkErrorCode = c.code;
    const uint64_t t0 = clock.Milliseconds();
    obr.CloseLink();
    EXPECT_EQ(clock.Milliseconds(), t0) << c.code;  // no waiting for acknowledgements
    uint8_t buf[64];
    EXPECT_EQ(pair.B().Read(buf, sizeof buf, 0), 0) << c.code;
    EXPECT_FALSE(obr.PortOpen());
    EXPECT_EQ(shared.LinkEnded, 1);
    EXPECT_EQ(host.beeps, 0);
    EXPECT_TRUE(box.shown().empty());
  }
}

TEST_F(HandOverTest, PortWhoseSetUpFailedIsClosedWithoutAWord) {
  ManualClock clock(0, 5);
  ScopedClock scoped(clock);
  MemoryPortPair pair;
  obr_.UseDsp(std::make_unique<DspLink>(obr_, obr_.State, nullptr));
  obr_.SetPortOpener([&](int, int*) -> std::unique_ptr<SerialPort> {
    auto a = pair.TakeA();
    a->FailOperation(PortOp::Configure, EIO);
    return a;
  });
  obr_.ComPort = 1;
  obr_.OpenPort();
  ASSERT_EQ(obr_.LinkErrorCode, kLinkSystemError);
  ASSERT_TRUE(obr_.PortOpen());  // the set-up failed with the port open
  obr_.CloseLink();
  uint8_t buf[64];
  EXPECT_EQ(pair.B().Read(buf, sizeof buf, 0), 0);
  EXPECT_EQ(host_.beeps, 0);
  EXPECT_FALSE(obr_.PortOpen());
}

}  // namespace
}  // namespace vrk
