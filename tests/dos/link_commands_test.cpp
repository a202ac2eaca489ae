// The link commands on an in-memory line that acknowledges every frame: the identification
// text, what reaches the decoder, the acknowledged sending, the waits and their limits, the
// sticky line losses and the fault texts of wrong word counts.
#include "dos/lib/link_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/identification.h"
#include "tests/dos/dos_support.h"

namespace vrk::dos {
namespace {

using test::Bytes;
using test::Frame;
using test::SentFrames;
using Words = std::vector<uint16_t>;

struct CountLog : PacketDecoder {
  int DecodePacket(const int16_t* words, int16_t count) override {
    packets.emplace_back(words, words + count);
    return -1000;
  }
  std::vector<std::vector<int16_t>> packets;
};

class LinkCommandsTest : public ::testing::Test {
 protected:
  LinkCommandsTest() {
    EXPECT_TRUE(link_.AllocResultBuffers());
    EXPECT_EQ(sio_.SIOInit(1, 3), kSioReady);
    line_.Sent();
  }
  // Polls until the line has nothing more; returns the results other than -1000.
  std::vector<int16_t> Drain() {
    std::vector<int16_t> out;
    do {
      const int16_t r = link_.ReadFrame();
      if (r != kFrameNothing) out.push_back(r);
    } while (sio_.ByteWaiting());
    return out;
  }
  std::vector<Words> Commands() { return SentFrames(line_.Sent()); }

  ManualClock clock_{1000};
  ScopedClock scoped_{clock_};
  test::MemoryLine line_;
  Sio sio_{line_.fossil};
  test::RecordingStatus status_;
  DosLink link_{sio_, status_};
};

TEST_F(LinkCommandsTest, IdentificationTextOnlyWhenItComesFirst) {
  const std::string ident = kDefaultIdentificationText;
  line_.Feed(std::vector<uint8_t>(ident.begin(), ident.end()));
  EXPECT_EQ(link_.WaitIdentText(), 1);

  const std::string late = "x" + ident;
  line_.Feed(std::vector<uint8_t>(late.begin(), late.end()));
  const uint64_t start = clock_.Milliseconds();
  EXPECT_EQ(link_.WaitIdentText(), 0);
  EXPECT_GE(clock_.Milliseconds() - start, 1000u);  // the whole 1-2 calendar seconds
  EXPECT_LE(clock_.Milliseconds() - start, 2100u);

  // More text than the buffer holds is dropped, never stored past it.
  line_.Feed(std::vector<uint8_t>(300, 'y'));
  EXPECT_EQ(link_.WaitIdentText(), 0);
  EXPECT_EQ(std::string(link_.IdentBuffer()), std::string(79, 'y'));
}

TEST_F(LinkCommandsTest, DecoderGetsAtMost128WordsAndNoOddByte) {
  CountLog log;
  link_.SetDecoder(&log);
  line_.Feed(Frame(std::vector<uint8_t>(300, 0x11)));
  line_.Feed(Frame({1, 0, 2, 0, 3}));
  Drain();
  ASSERT_EQ(log.packets.size(), 2u);
  EXPECT_EQ(log.packets[0].size(), 128u);
  EXPECT_EQ(log.packets[1], (std::vector<int16_t>{1, 2}));
}

TEST_F(LinkCommandsTest, WrongWordCountsShowThePacketTypesText) {
  const Calibr before = link_.Calibration;
  struct Case {
    int16_t type;
    int words;
    int16_t shown;
  };
  for (const Case& c : {Case{-11, 25, -11}, Case{-11, 27, -11}, Case{-13, 60, -13},
                        Case{-9, 67, -8}, Case{-14, 3, -14}}) {
    std::vector<int16_t> w(static_cast<size_t>(c.words), 7);
    w[0] = c.type;
    status_.codes.clear();
    line_.Feed(Frame(test::Bytes(w)));
    EXPECT_TRUE(Drain().empty()) << c.type;
    EXPECT_EQ(status_.codes, std::vector<int16_t>{c.shown}) << c.type;
    ASSERT_NE(StatusText(c.shown).text, nullptr);
  }
  EXPECT_EQ(link_.Calibration.Items(), before.Items());
  EXPECT_STREQ(StatusText(-11).text, "Сбой: калибр-кадр!");
  EXPECT_STREQ(StatusText(-13).text, "Сбой: кадр автопрограмм!");
}

TEST_F(LinkCommandsTest, CalibrationPacketFillsTheItems) {
  std::vector<int16_t> w(26);
  w[0] = -11;
  for (int i = 1; i < 26; ++i) w[i] = static_cast<int16_t>(100 + i);
  w[10] = 1234;  // serial number
  line_.Feed(Frame(test::Bytes(w)));
  EXPECT_EQ(Drain(), std::vector<int16_t>{kFrameCalibr});
  EXPECT_EQ(link_.Calibration.SerialNumber, 1234);
  EXPECT_EQ(link_.Calibration.Generator_Att, 101);
  EXPECT_EQ(link_.Calibration.ChannelsInCommutator, 125);
}

TEST_F(LinkCommandsTest, CommandsGoOutAfterThePrefixEachAcknowledged) {
  EXPECT_EQ(link_.RemoteGenCorrection(6.0f, 1.0f, -10.0f), 8);
  const auto frames = Commands();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], Words{10});
  EXPECT_EQ(frames[1][0], 21);
  EXPECT_EQ(frames[2], Words{10});
  // The gain is limited to 3 dB; k = 1 is 1.0 in 14 fraction bits.
  EXPECT_EQ(frames[3], (Words{20, 38, 23143, 16384}));
  EXPECT_EQ(link_.Dsp.Commands.RemoteReply, -1);
}

// A silent analyser costs one wait of 3000 ticks: the command that met it is not sent, and every
// later one fails at once until an acknowledgement comes again.
TEST_F(LinkCommandsTest, SilentAnalyserStallsOneReadyWaitThenTheRestFailsAtOnce) {
  line_.port->ackFrames = false;
  const uint16_t cmd[1] = {14};
  const uint64_t start = clock_.Milliseconds();
  // The ACK bit of the opening lets the prefix go; the command itself never does.
  EXPECT_EQ(link_.SendCommand(cmd, 2), 0);
  EXPECT_TRUE(link_.AnalyserLost());
  EXPECT_EQ(link_.SendCommand(cmd, 2), 0);
  EXPECT_EQ(link_.ReadIdentBlock(), 0);
  EXPECT_EQ(link_.ReadAutoprogram(0), 0);
  EXPECT_EQ(link_.StartAutoprogram(2, 60), 0);
  const double seconds = (clock_.Milliseconds() - start) / 1000.0;
  EXPECT_NEAR(seconds, 3000 / 18.2065, 1.0);
  EXPECT_EQ(Commands(), std::vector<Words>{Words{10}});
  // The wait was shown once it had lasted 2 s, each second up to its end, and then cleared.
  ASSERT_GE(status_.waits.size(), 3u);
  EXPECT_EQ(status_.waits.front(), (std::pair<int, int>{2, 165}));
  EXPECT_EQ(status_.waits[status_.waits.size() - 2], (std::pair<int, int>{164, 165}));
  EXPECT_EQ(status_.waits.back().first, -1);

  // An acknowledgement that comes late lets the next command go.
  line_.port->ackFrames = true;
  line_.Feed({0x06});
  EXPECT_EQ(link_.SendCommand(cmd, 2), 2);
  EXPECT_FALSE(link_.AnalyserLost());
}

// A lost line brings no acknowledgement: the wait ends with the loss, not after 165 s.
TEST_F(LinkCommandsTest, ReadyWaitEndsWithTheLine) {
  for (const bool cts : {true, false}) {
    SCOPED_TRACE(cts ? "CTS" : "DSR");
    test::MemoryLine line;
    Sio sio(line.fossil);
    ASSERT_EQ(sio.SIOInit(1, 3), kSioReady);
    test::RecordingStatus status;
    DosLink link(sio, status);
    line.port->ackFrames = false;
    const uint8_t prefix[2] = {10, 0};
    ASSERT_EQ(sio.SIOSend(prefix, 2), 2);  // its ACK never comes
    const uint64_t start = clock_.Milliseconds();
    (cts ? line.port->ctsOff : line.port->dsrOff) = [](int) { return true; };
    EXPECT_EQ(link.WaitReady(), 0);
    EXPECT_LT(clock_.Milliseconds() - start, 100u);
    EXPECT_TRUE(link.AnalyserLost());
    EXPECT_EQ(link.LineLoss(), cts ? kFrameCtsLost : kFrameDsrLost);
  }
}

TEST_F(LinkCommandsTest, StartWithAZeroLimitSendsTheCommandAndGivesZero) {
  const uint64_t start = clock_.Milliseconds();
  EXPECT_EQ(link_.StartAutoprogram(3, 0), 0);
  EXPECT_EQ(Commands(), (std::vector<Words>{{10}, {19, 3}}));
  EXPECT_LT(clock_.Milliseconds() - start, 50u);
}

TEST_F(LinkCommandsTest, StartAnswerText) {
  std::string answer = "Start of autoprogram\r\n";
  line_.port->reply = [&answer](const Words& w) {
    return w.size() == 2 && w[0] == 19 ? std::vector<uint8_t>(answer.begin(), answer.end())
                                       : std::vector<uint8_t>{};
  };
  EXPECT_EQ(link_.StartAutoprogram(2, 5), 1);
  // 21 text bytes without the answer end the wait early.
  answer = "Stop of autoprograms!";
  const uint64_t start = clock_.Milliseconds();
  EXPECT_EQ(link_.StartAutoprogram(2, 60), 0);
  EXPECT_LT(clock_.Milliseconds() - start, 100u);
}

TEST_F(LinkCommandsTest, BlockReadsGiveUpAfterFiveSeconds) {
  for (int which = 0; which < 2; ++which) {
    const uint64_t start = clock_.Milliseconds();
    EXPECT_EQ(which ? link_.ReadAutoprogram(1) : link_.ReadIdentBlock(), 0);
    const uint64_t spent = clock_.Milliseconds() - start;
    EXPECT_GE(spent, 5000u);
    EXPECT_LE(spent, 5200u);
  }
}

TEST_F(LinkCommandsTest, LineLossStaysWhileFramesStillArrive) {
  // DSR off for one status read only: the loss is kept.
  int reads = 0;
  line_.port->dsrOff = [&reads](int) { return ++reads == 1; };
  EXPECT_EQ(link_.ReadIdentBlock(), kFrameDsrLost);
  std::vector<int16_t> w(26, 1);
  w[0] = -11;
  line_.Feed(Frame(test::Bytes(w)));
  for (int16_t r : Drain()) EXPECT_EQ(r, kFrameDsrLost);
  EXPECT_EQ(link_.ReadFrame(), kFrameDsrLost);
}

TEST_F(LinkCommandsTest, CtsLossWinsOverDsrLoss) {
  line_.port->ctsOff = [](int) { return true; };
  EXPECT_EQ(link_.ReadFrame(), kFrameCtsLost);
  line_.port->ctsOff = {};
  line_.port->dsrOff = [](int) { return true; };
  EXPECT_EQ(link_.ReadFrame(), kFrameCtsLost);  // both bits stay, CTS is tested last
  EXPECT_EQ(sio_.IoState() & (kIoCtsLost | kIoDsrLost), kIoCtsLost | kIoDsrLost);
}

TEST_F(LinkCommandsTest, WriteAutoprogramRefusesValuesOutOfRange) {
  link_.Values.SinFreq = 1800;
  link_.Values.O132Freq = 1020;
  link_.Values.EchoFreq = 1600;
  link_.Values.SinLevel = 12;  // above the sine's full scale
  EXPECT_EQ(link_.WriteAutoprogram(0), -1);
  EXPECT_TRUE(Commands().empty());
  link_.Values.SinLevel = 0;
  EXPECT_EQ(link_.WriteAutoprogram(0), 2);
  const auto frames = Commands();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].size(), 57u);
  EXPECT_EQ(frames[3], Words{14});
}

}  // namespace
}  // namespace vrk::dos
