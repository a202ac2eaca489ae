// The service programs' link against the simulated analyser on a pseudo-terminal: opening at
// every speed and its failures, the identification link's probe, a hang-up, and the block
// transfers with their faults.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dos/lib/link_commands.h"
#include "link/identification.h"
#include "platform/pty.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/dos/dos_support.h"

namespace vrk::dos {
namespace {

using Words = std::vector<uint16_t>;

// Runs the real serial stack against a simulated analyser: the simulator holds the master end of a
// pseudo-terminal, and link_ reaches the slave end through sio_ and fossil_. Member order matters,
// because each layer keeps using the ones declared above it and they are destroyed in reverse. The
// replaced clock is installed before anything that might read the time. A test normally calls
// Connect first, sets faults on sim_ before or after it, then compares the link's results with the
// simulator's state and command log.
class SimLink : public ::testing::Test {
 protected:
  SimLink() {
    EXPECT_TRUE(pty_.Open());
    sim_.Start(pty_.MasterFd());
  }
  // Runs while all members still exist, so the port is given up and the simulator stops using the
  // master descriptor before pty_ goes. Both calls must tolerate repetition: some tests have
  // already closed the port or stopped the simulator.
  ~SimLink() override {
    fossil_.Release(1);
    sim_.Stop();
  }
  // Brings the link to the state the block transfers start from: port open, identification text
  // received, result buffers allocated. A failed ASSERT leaves only this helper, not the calling
  // test.
  void Connect(int speedIndex = 7) {
    ASSERT_EQ(sio_.SIOInit(1, speedIndex), kSioReady);
    ASSERT_EQ(link_.WaitIdentText(), 1);
    ASSERT_TRUE(link_.AllocResultBuffers());
  }
  // The simulator's log without the prefix frames.
  std::vector<sim::LoggedCommand> Commands() {
    std::vector<sim::LoggedCommand> out;
    // Only a command consisting of the single word 10 is dropped; a longer one beginning with 10
    // would stay in the list.
    for (const auto& c : sim_.Commands())
      if (c.words != Words{10}) out.push_back(c);
    return out;
  }

  test::PtyClock clock_;
  ScopedClock scoped_{clock_};
  PtyPair pty_;
  sim::AnalyserSim sim_{kDefaultIdentificationText};
  // The slave path is looked up when the port is opened, not here, so the constructor body can
  // still open pty_ first.
  SerialFossil fossil_{[this](int, int* e) { return OpenSerialDevice(pty_.SlavePath(), e); }};
  Sio sio_{fossil_};
  test::RecordingStatus status_;
  DosLink link_{sio_, status_};
};

TEST_F(SimLink, OpensAtEverySpeedTheAnalyserSees) {
  for (int index = 1; index <= 7; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(sio_.SIOInit(1, index), kSioReady);
    EXPECT_EQ(sim_.State().baud, SpeedOfIndex(index));
    PortSettings seen;
    ASSERT_TRUE(pty_.SlaveSettings(seen));
    EXPECT_EQ(seen.baud, SpeedOfIndex(index));
    EXPECT_EQ(seen.dataBits, 8);
    EXPECT_EQ(link_.WaitIdentText(), 1);
    sio_.SIOExit();  // back to 9600 for the next round
  }
  // Seven rounds of opening and closing leave exactly one reset each.
  EXPECT_EQ(sim_.State().resets, 7);
}

TEST_F(SimLink, OpeningFailures) {
  sim::Faults f;
  f.speedEcho = sim::SpeedEchoFault::Silent;
  sim_.SetFaults(f);
  EXPECT_EQ(sio_.SIOInit(1, 7), kSioNoAnswer);
  f.speedEcho = sim::SpeedEchoFault::WrongDigit;
  sim_.SetFaults(f);
  EXPECT_EQ(sio_.SIOInit(1, 7), kSioWrongAnswer);
  // The wrong-digit fault is still set, yet the result is the bad speed: an index outside 1 to 7
  // is refused before any answer counts.
  EXPECT_EQ(sio_.SIOInit(1, 0), kSioBadSpeed);
  EXPECT_EQ(sio_.SIOInit(1, 8), kSioBadSpeed);
  SerialFossil missing{[](int, int* e) { return OpenSerialDevice("/nonexistent/i26-com", e); }};
  Sio none{missing};
  EXPECT_EQ(none.SIOInit(1, 7), kSioNoDriver);
}

TEST_F(SimLink, PortIsOpenedExclusively) {
  Connect();
  SerialFossil second{[this](int, int* e) { return OpenSerialDevice(pty_.SlavePath(), e); }};
  EXPECT_EQ(second.Init(1), 0);  // as if no driver served it
  EXPECT_EQ(second.OpenError(), EBUSY);
}

TEST_F(SimLink, IdentificationLinkProbesWithEscQ) {
  BurnSio burn{fossil_};
  // Index 6 is accepted but not applied; the port stays at 9600.
  EXPECT_EQ(burn.SIOInit(1, 6), kSioReady);
  EXPECT_EQ(fossil_.Settings().baud, 9600u);  // the probe sets no speed
}

TEST_F(SimLink, HangUpReadsBothLinesOffAndStays) {
  Connect();
  EXPECT_EQ(link_.ReadFrame(), kFrameNothing);
  sim_.Stop();  // the analyser goes with the cable: nothing writes to the closed line
  pty_.Close();
  int16_t r = kFrameNothing;
  // Up to 5000 passes of 1 ms each, ending at the first result other than "nothing", so a loss
  // that is never noticed fails the test instead of hanging it.
  for (int i = 0; i < 5000 && r == kFrameNothing; ++i) {
    r = link_.ReadFrame();
    clock_.Sleep(1);
  }
  // Both lines drop with the cable; CTS, tested last, names the loss.
  EXPECT_EQ(r, kFrameCtsLost);
  EXPECT_EQ(sio_.IoState() & (kIoCtsLost | kIoDsrLost), kIoCtsLost | kIoDsrLost);
  // The loss is a lasting state: a second read reports it again rather than falling back to
  // "nothing".
  EXPECT_EQ(link_.ReadFrame(), kFrameCtsLost);
}

TEST_F(SimLink, WrittenCalibrationIsReadBack) {
  Connect();
  ASSERT_EQ(link_.ReadIdentBlock(), 1);
  EXPECT_EQ(link_.Calibration.Items(), sim_.Calibration());
  link_.Calibration.SerialNumber = 4321;
  link_.Calibration.Generator_Att = 16500;
  link_.Calibration.CalibrYear = 2026;
  // 52 bytes are 26 words: the command word 12 and the 25 calibration values.
  EXPECT_EQ(link_.WriteIdentBlock(), 52);
  ASSERT_EQ(link_.ReadAutoprogram(0), 1);
  EXPECT_EQ(link_.FinishWrite(), 2);
  const std::array<int16_t, 25> written = link_.Calibration.Items();
  // Cleared so that the comparison below can succeed only with values that came back from the
  // simulator.
  link_.Calibration = {};
  ASSERT_EQ(link_.ReadIdentBlock(), 1);
  EXPECT_EQ(link_.Calibration.Items(), written);
  EXPECT_EQ(link_.Calibration.SerialNumber, 4321);
  std::vector<uint16_t> codes;
  for (const auto& c : Commands()) codes.push_back(c.words[0]);
  // One code per call above, in order: read calibration 13, write it 12, read an autoprogram 17,
  // finish the write 14, read calibration 13.
  EXPECT_EQ(codes, (std::vector<uint16_t>{13, 12, 17, 14, 13}));
}

TEST_F(SimLink, CalibrationOfAWrongLengthChangesNothing) {
  // One word less and one word more than the proper 26.
  for (int words : {25, 27}) {
    SCOPED_TRACE(words);
    sim::Faults f;
    f.calibrationWords = words;
    sim_.SetFaults(f);
    Connect();
    // A marker value: a partly decoded block would disturb it or its neighbours.
    link_.Calibration.SerialNumber = 77;
    const auto before = link_.Calibration.Items();
    // Codes reported while connecting are discarded, so the list below holds just those of the
    // failed read.
    status_.codes.clear();
    // The time-out, not a hang; and said as a block of a wrong size, not as no answer.
    EXPECT_EQ(link_.ReadIdentBlock(), kBlockWrongSize);
    EXPECT_EQ(link_.Calibration.Items(), before);
    EXPECT_EQ(status_.codes, std::vector<int16_t>{-11});
    EXPECT_STREQ(StatusText(status_.codes[0]).text, "Сбой: калибр-кадр!");
    sio_.SIOExit();
  }
}

TEST_F(SimLink, BlockAnswerFaults) {
  struct Case {
    const char* name;
    sim::Faults faults;
    int calibr;
    int autoprogram;
  };
  sim::Faults silent, stray, big, sixty;
  silent.noBlockAnswer = true;
  stray.strayCr = true;
  big.oversizeFrame = true;
  sixty.autoprogram60 = true;
  // The two numbers are the expected results of the calibration and autoprogram reads. A stray CR
  // or an overlong frame must not spoil either; the 60-word fault touches the autoprogram alone.
  for (const Case& c : {Case{"no answer", silent, 0, 0}, Case{"stray CR", stray, 1, 1},
                        Case{"frame over 1023 bytes", big, 1, 1},
                        Case{"60-word autoprogram", sixty, 1, kBlockWrongSize}}) {
    SCOPED_TRACE(c.name);
    sim_.SetFaults(c.faults);
    Connect();
    EXPECT_EQ(link_.ReadIdentBlock(), c.calibr);
    EXPECT_EQ(link_.ReadAutoprogram(2), c.autoprogram);
    // Nothing is decoded a second time.
    int again = 0;
    for (int i = 0; i < 2000; ++i) {
      const int16_t r = link_.ReadFrame();
      if (r == kFrameCalibr || r == kFrameAutoprogram) ++again;
      // Time advances only when no byte waits, so a backlog is drained first and late bytes still
      // get their chance.
      if (!sio_.ByteWaiting()) clock_.Sleep(1);
    }
    EXPECT_EQ(again, 0);
    sio_.SIOExit();
  }
  EXPECT_EQ(StatusText(-13).text, std::string("Сбой: кадр автопрограмм!"));
}

TEST_F(SimLink, AutoprogramStartsAtOnceOrAfterRings) {
  sim::Faults f;
  f.startTrailerCrLf = true;
  sim_.SetFaults(f);
  Connect();
  EXPECT_EQ(link_.StartAutoprogram(9, 5), 1);
  EXPECT_EQ(sim_.State().startedAutoprogram, 9);
  f.startRings = 2;
  f.ringPeriodMs = 100;
  sim_.SetFaults(f);
  EXPECT_EQ(link_.StartAutoprogram(3, 60), 1);
  // With no ring the start gives up and returns 0, where the earlier two starts returned 1.
  f.startRings = -1;  // a PSTN line nobody rings
  sim_.SetFaults(f);
  EXPECT_EQ(link_.StartAutoprogram(4, 2), 0);
}

// On the real clock: the pause before command 14 is measured by the simulator.
TEST(SimLinkRealTime, AutoprogramWrittenAndReadBack) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  sim::AnalyserSim sim{kDefaultIdentificationText};
  sim.Start(pty.MasterFd());
  SerialFossil fossil{[&pty](int, int* e) { return OpenSerialDevice(pty.SlavePath(), e); }};
  Sio sio{fossil};
  test::RecordingStatus status;
  DosLink link{sio, status};
  ASSERT_EQ(sio.SIOInit(1, 7), kSioReady);
  ASSERT_EQ(link.WaitIdentText(), 1);
  ASSERT_TRUE(link.AllocResultBuffers());

  AutoprogramValues& v = link.Values;
  v.TotalTime = 2147483;
  v.SinTime = 10;
  v.SinLevel = 0;
  v.SinFreq = 1800;
  v.O132Freq = 1020;
  v.MultiLevel = -23;
  v.O131Level = v.O42Level = v.O132Level = -23;
  v.EchoLevel = 0;
  v.EchoFreq = 1600;
  link.Autoprogram.LineType = kLinePstn;
  link.Autoprogram.RingCount = 2;
  // Sends the block and then command 14 itself, so no FinishWrite call follows as it does for
  // calibration.
  EXPECT_EQ(link.WriteAutoprogram(5), 2);
  // The simulator reads on its own side of the line, so its store and log are examined only once
  // all four commands, prefixes included, have arrived.
  ASSERT_TRUE(sim.WaitForCommands(4, 2000));  // {10} {18 ...} {10} {14}

  const auto stored = sim.Autoprogram(5);
  EXPECT_EQ(stored[2], 0x109);
  EXPECT_EQ(stored[3], 2);
  // The time is stored in thousandths, high word first: 2147483 x 1000 = 2147483000 = 0x7FFFFD78,
  // just inside a signed 32-bit value.
  EXPECT_EQ(static_cast<uint16_t>(stored[4]), 0x7FFF);
  EXPECT_EQ(static_cast<uint16_t>(stored[5]), 0xFD78);
  EXPECT_EQ(stored[10], 9234);
  EXPECT_EQ(stored[11], 8);
  EXPECT_EQ(stored[14], 128);
  EXPECT_EQ(stored[19], 653);  // -23 dBm in a sine part
  EXPECT_EQ(stored[23], 1280);
  EXPECT_EQ(stored[28], 1102);
  EXPECT_EQ(stored[54], 16);

  const auto log = sim.Commands();
  const sim::LoggedCommand* write = nullptr;
  const sim::LoggedCommand* finish = nullptr;
  // The pointers refer into the local copy of the log, which must outlive them. Were a code
  // repeated, the last one would win.
  for (const auto& c : log) {
    if (c.words[0] == 18) write = &c;
    if (c.words[0] == 14) finish = &c;
  }
  ASSERT_TRUE(write && finish);
  EXPECT_EQ(write->words.size() * 2, 114u);
  // The pause runs from the block's send; the simulator stamps each command in whole ms when its
  // reader has it, so a block read late shows less than the pause.
  EXPECT_GE(finish->ms - write->ms, 900u);
  EXPECT_LT(finish->ms - write->ms, 1500u);

  link.Values = {};
  link.Autoprogram = {};
  ASSERT_EQ(link.ReadAutoprogram(5), 1);
  EXPECT_EQ(link.Autoprogram.Code, kAutoprogramPacket);
  // Frequencies are held as f x 2^32 / 25600: 1800 gives 301989888 exactly, while 1020 gives
  // 171127603.2 and loses its fraction.
  EXPECT_EQ(link.Autoprogram.SinFreq, 301989888);
  EXPECT_EQ(link.Autoprogram.O132Freq, 171127603);
  EXPECT_EQ(link.Autoprogram.EchoFreq, 268435456);
  // Levels come back slightly low because they are stored as whole amplitudes: 653 against 9234 is
  // 20 log10(653 / 9234), about -23.01 dB, not -23.
  EXPECT_NEAR(link.Values.SinLevel, -0.0009, 0.00005);
  EXPECT_NEAR(link.Values.MultiLevel, -23.005, 0.0005);
  EXPECT_NEAR(link.Values.O132Level, -23.010, 0.0005);
  EXPECT_FLOAT_EQ(link.Values.TotalTime, 2147483);
  EXPECT_FLOAT_EQ(link.Values.SinFreq, 1800);
  sio.SIOExit();
  sim.Stop();
}

}  // namespace
}  // namespace vrk::dos
