/*
 * Checks the word sequences LinkCommands builds for the instrument, the values its calls return
 * and the line mode it keeps. A recording sink takes the place of the link, and word 0 of a
 * command is the code by which tests pick it out. Calls on one object share its state, so order
 * within a test matters: a mode, range or running measurement set earlier changes what later calls
 * send or refuse. Limits and NaN arguments are tested beside ordinary ones.
 */
#include "link/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "link/frame_codec.h"

namespace vrk {
namespace {

using Words = std::vector<uint16_t>;

// Keeps a copy of each command in sending order. A failing send is recorded too, so with fail set
// a test must judge by return values and state, not by whether sent grew.
struct RecordingSink : CommandSink {
  int SendCommand(const uint16_t* words, int byteCount) override {
    // The count is in bytes, two to a word: 12 bytes give the six words of a sine command.
    sent.emplace_back(words, words + byteCount / 2);
    return fail ? 0 : byteCount;
  }
  // Commands with a given code.
  std::vector<Words> Of(uint16_t code) const {
    std::vector<Words> out;
    // Reading w[0] relies on every recorded command having at least one word.
    for (const auto& w : sent)
      if (w[0] == code) out.push_back(w);
    return out;
  }
  std::vector<Words> sent;
  bool fail = false;
};

class Builders : public ::testing::Test {
 protected:
  RecordingSink sink_;
  LinkState state_;
  FixedBuilderHooks hooks_;
  // Built from the three members above, which must stay declared before it because members are
  // initialised in declaration order.
  LinkCommands cmd_{sink_, state_, hooks_};
};

TEST_F(Builders, GenSineAtMinus10dBm1020Hz) {
  cmd_.SetMode(3);
  const float f = cmd_.SetGenSine(-10, 1020);
  EXPECT_FLOAT_EQ(f, 1020);
  ASSERT_EQ(sink_.sent.size(), 2u);
  EXPECT_EQ(sink_.sent[0], (Words{15, 3}));  // the current line mode goes first
  // 2920 is 32767 * 10^((-10 - 11) / 20), rounded. The increment 0x0A333333, low word first, is
  // 1020 / 25600 * 2^32, and 1280 samples hold exactly 51 periods of 1020 Hz.
  EXPECT_EQ(sink_.sent[1], (Words{1, 2920, 0x3333, 0x0A33, 1280, 8}));
  // On the wire, escapes included.
  const auto bytes = WordsToBytes(sink_.sent[1].data(), sink_.sent[1].size());
  // Words go low byte first between 0x02 and 0x0D; the data byte 0x0A travels as the pair 0x10,
  // 0x2A.
  EXPECT_EQ(EncodeFrame(bytes.data(), bytes.size()),
            (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x68, 0x0B, 0x33, 0x33, 0x33, 0x10, 0x2A, 0x00,
                                  0x05, 0x08, 0x00, 0x0D}));
}

TEST_F(Builders, GenSineLevelsAndLimits) {
  struct Case {
    float level, freq;
    uint16_t a, n, code;
    // Zero marks the row whose frequency gets limited: n is then not compared and 20 Hz is
    // expected back.
    float exact;
  };
  const Case cases[] = {
      {-41, 1000,
       static_cast<uint16_t>(std::trunc(32767 * std::pow(10.0, (-41 + 0.84) / 20) + 0.5)), 128, 16,
       1000},
      {30, 1000, 32767, 128, 8, 1000},  // above full scale: 32767
      {-10, 10, 2920, 0, 8, 0},         // limited to 20 Hz first
  };
  for (const auto& c : cases) {
    sink_.sent.clear();
    const float f = cmd_.SetGenSine(c.level, c.freq);
    const Words w = sink_.Of(1).at(0);
    EXPECT_EQ(w[1], c.a) << c.level;
    EXPECT_EQ(w[5], c.code) << c.level;
    if (c.exact > 0) {
      EXPECT_EQ(w[4], c.n);
      EXPECT_FLOAT_EQ(f, c.exact);
    } else {
      EXPECT_FLOAT_EQ(f, 20);
    }
  }
  // 1000 / 25600 * 2^32 = 167772160, which has no fraction to cut.
  const uint32_t inc1000 = 0x0A000000;
  sink_.sent.clear();
  cmd_.SetGenSine(-10, 1000);
  EXPECT_EQ(sink_.Of(1)[0][2], inc1000 & 0xFFFF);
  EXPECT_EQ(sink_.Of(1)[0][3], inc1000 >> 16);
  // A NaN never reaches a cast: the level becomes silence, the frequency the lower limit.
  sink_.sent.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(cmd_.SetGenSine(nan, nan), 20);
  EXPECT_EQ(sink_.Of(1)[0][1], 0);
}

TEST_F(Builders, InputRangeChoosesAttenuatorOrGain) {
  EXPECT_FLOAT_EQ(cmd_.SetInputRange(-25, -120), -19.5f);
  EXPECT_EQ(cmd_.RangeFlag, 0);
  // The floor of -120 is raised to 80 dB below the range returned: -19.5 - 80 = -99.5. In the next
  // case 5 lies within 80 dB of 20 and is kept.
  EXPECT_FLOAT_EQ(state_.Minsig, -99.5f);
  EXPECT_EQ(sink_.Of(11).back(), (Words{11, 3, 13}));

  cmd_.SetMode(265);
  EXPECT_FLOAT_EQ(cmd_.SetInputRange(10, 5), 20);
  EXPECT_EQ(cmd_.RangeFlag, 32);
  EXPECT_FLOAT_EQ(state_.Minsig, 5);
  EXPECT_EQ(sink_.Of(11).back(), (Words{11, 5827, 0}));
  EXPECT_EQ(sink_.Of(15).back(), (Words{15, 265 | 32}));  // the flag joins the line word

  // The range changed, so the measuring mode and the meter settings went again; an unchanged
  // range sends only the range and the line mode.
  const size_t modes = sink_.Of(0).size();
  EXPECT_GE(modes, 2u);
  cmd_.SetInputRange(10, 5);
  EXPECT_EQ(sink_.Of(0).size(), modes);
}

TEST_F(Builders, EventThresholdAndDurationWords) {
  cmd_.SetInputRange(10, -60);  // R = 20
  sink_.sent.clear();
  EXPECT_EQ(cmd_.SetEventThresholds(-14, -24, 2, 15), 1);
  EXPECT_EQ(sink_.sent.at(0), (Words{5, 484, 26204, 0, 1502, static_cast<uint16_t>(-1840), 1696}));
  EXPECT_EQ(cmd_.SetEventDurations(125, 125, 125, 125), 1);
  // The first two durations scale by 12.8 and the last two by 1.6, so 125 gives 1600 and 200.
  EXPECT_EQ(sink_.sent.at(1), (Words{8, 1600, 1600, 200, 200}));
  // Limits and NaN.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  cmd_.SetEventThresholds(nan, 50, nan, 200);
  // The NaN level falls to -60, the floor given to SetInputRange above.
  EXPECT_FLOAT_EQ(state_.P_Porog, -60);
  EXPECT_FLOAT_EQ(state_.I_Porog, 10);
  EXPECT_FLOAT_EQ(state_.Am_Porog, 0);
  EXPECT_FLOAT_EQ(state_.Fi_Porog, 60);
  cmd_.SetEventDurations(nan, -3, 500, 2);
  // 500 is cut to 125, hence 200; 2 * 1.6 = 3.2 loses its fraction.
  EXPECT_EQ(sink_.sent.back(), (Words{8, 0, 0, 200, 3}));
  // A failed send keeps the previous values.
  sink_.fail = true;
  EXPECT_EQ(cmd_.SetEventDurations(10, 10, 10, 10), 0);
  // Zero is what the NaN in the previous successful call left here.
  EXPECT_FLOAT_EQ(state_.P_tm, 0);
}

TEST_F(Builders, LineModeWordsAndSpecialMeasurements) {
  for (const auto& t : kLineTypes) EXPECT_EQ(cmd_.SetMode(t.word), 1) << t.name;
  cmd_.SetMode(3);
  cmd_.SetGenEcho(1, -10, 1600, 0, 1, -200, 1600, 0, 0.05f);
  EXPECT_EQ(cmd_.EchoRunning, 1);
  // While the echo runs even the word already current is refused, yet 275 is accepted below and
  // becomes current.
  EXPECT_EQ(cmd_.SetMode(3), 0);
  EXPECT_EQ(cmd_.CurrentLineMode, 3);
  EXPECT_EQ(cmd_.IsModeAllowed(1290), 0);
  // The echo put its own word on the line and left the line type's word current.
  sink_.sent.clear();
  cmd_.SetGenMultiTone(-10);  // clears the special measurement, back to the line's word
  EXPECT_EQ(sink_.sent.at(0), (Words{15, 3}));
  EXPECT_EQ(cmd_.EchoRunning, 0);
  cmd_.SetGenEcho(1, -10, 1600, 0, 1, -200, 1600, 0, 0.05f);
  EXPECT_EQ(cmd_.SetMode(275), 1);
  EXPECT_EQ(cmd_.CurrentLineMode, 275);
}

TEST_F(Builders, EchoCommandWords) {
  cmd_.SetMode(257);
  sink_.sent.clear();
  EXPECT_EQ(cmd_.SetGenEcho(1, -10, 1600, 90, 0.5f, -200, 1600, 0, 2), 1);
  EXPECT_EQ(sink_.Of(15).back(), (Words{15, 275}));
  const Words w = sink_.Of(9).at(0);
  ASSERT_EQ(w.size(), 17u);
  EXPECT_EQ(w[1] | (w[2] << 16), 25600);  // 1 s of samples
  EXPECT_EQ(w[3], 2920);
  const uint32_t phase = w[6] | (static_cast<uint32_t>(w[7]) << 16);
  // A quarter of 2^32 - 1 with the fraction cut, so one less than 2^30.
  EXPECT_EQ(phase, 1073741823u);  // 90 degrees
  // The 0.5 s pause at 25600 samples a second.
  EXPECT_EQ(w[8] | (w[9] << 16), 12800);
  EXPECT_EQ(w[10], 0);  // -200 dBm pause
  EXPECT_EQ(w[15], 2048);
  EXPECT_EQ(w[16], 8);
  EXPECT_FLOAT_EQ(state_.ECHO_T, 0.5f);  // measuring time at most the pause
  EXPECT_EQ(cmd_.CurrentLineMode, 257);
}

TEST_F(Builders, ImpedanceConnectsThroughItsOwnWord) {
  struct Case {
    int16_t line, special;
    BuilderProfile profile;
  };
  const Case cases[] = {{265, 282, BuilderProfile::Desktop},
                        {3, 274, BuilderProfile::Desktop},
                        {265, 1290, BuilderProfile::Dos}};
  for (const auto& c : cases) {
    // Each row gets its own objects, so a measurement started by one row cannot affect the next.
    RecordingSink sink;
    LinkState st;
    FixedBuilderHooks hooks;
    LinkCommands cmd(sink, st, hooks, c.profile);
    cmd.SetMode(c.line);
    EXPECT_GT(cmd.StartImpedance(-10), -50);
    EXPECT_EQ(sink.Of(15).back(), (Words{15, static_cast<uint16_t>(c.special)}));
    EXPECT_EQ(cmd.CurrentLineMode, c.line);
    EXPECT_EQ(cmd.ImpedanceStep, 1);
  }
  // Too low a level starts nothing.
  sink_.sent.clear();
  EXPECT_FLOAT_EQ(cmd_.StartImpedance(-60), -1000);
  EXPECT_EQ(cmd_.ImpedanceStep, 0);
}

TEST_F(Builders, RemoteSineFrequencyRounding) {
  struct Case {
    float in, sent;
  };
  // 1060 moves down to 1040 but 1070 up to 1090; 250 and 4000 land on the limits 300 and 3400.
  const Case cases[] = {{1060, 1040}, {1070, 1090}, {1530, 1530}, {250, 300},
                        {1000, 1000}, {1745, 1770}, {4000, 3400}};
  for (const auto& c : cases) {
    sink_.sent.clear();
    EXPECT_FLOAT_EQ(cmd_.RemoteGenSine(-23, c.in, -13), c.sent) << c.in;
    ASSERT_EQ(sink_.sent.size(), 2u);
    EXPECT_EQ(sink_.sent[0], (Words{21, 1462, 8}));
    // The level is sent in tenths above -100, (-23 + 100) * 10 = 770, and the frequency in tenths
    // of a hertz.
    EXPECT_EQ(sink_.sent[1], (Words{20, 33, 770, static_cast<uint16_t>(c.sent * 10)}));
    EXPECT_EQ(cmd_.RemoteReply, -1);
  }
  sink_.sent.clear();
  EXPECT_FLOAT_EQ(cmd_.RemoteGenSine(-120, 1061, -13), 1061);  // blocks instead
  EXPECT_EQ(sink_.sent.back(), (Words{20, 0}));
}

TEST_F(Builders, RemoteCommandsAndCommutator) {
  cmd_.RemoteGenAutoProgram(40, -13);
  // Program 40 sends only the level command 21, so the first command 20 found below belongs to
  // program 7.
  ASSERT_EQ(sink_.sent.size(), 1u);
  EXPECT_EQ(sink_.sent[0][0], 21);
  cmd_.RemoteGenAutoProgram(7, -13);
  cmd_.RemoteGenFreeLine(50);
  EXPECT_EQ(sink_.Of(21).back()[1], AmplitudeWord(7 - 3.01 - 11));  // command level limited
  cmd_.RemoteGenEcho(-13, 1600, 2, 2, -13);
  const auto remote = sink_.Of(20);
  EXPECT_EQ(remote[0], (Words{20, 7}));
  EXPECT_EQ(remote[1], (Words{20, 32}));
  EXPECT_EQ(remote[2], (Words{20, 37, 870, 16000, 2000, 2000}));

  hooks_.Channels = 4;
  // With four channels only 0 to 3 are valid; 5, -1 and 4 all send 256.
  for (int16_t n : {5, -1, 4, 3}) cmd_.SelectCommutatorChannel(n);
  const auto ch = sink_.Of(22);
  EXPECT_EQ(ch[0][1], 256);
  EXPECT_EQ(ch[1][1], 256);
  EXPECT_EQ(ch[2][1], 256);
  EXPECT_EQ(ch[3][1], 3);
}

TEST_F(Builders, LevelSignalsReportTheLevelProduced) {
  EXPECT_NEAR(cmd_.SetGenO131(-10), -10, 0.01);
  EXPECT_EQ(sink_.Of(3).back()[2], 8);
  EXPECT_NEAR(cmd_.SetGenO42(-45), -45, 0.05);
  EXPECT_EQ(sink_.Of(4).back()[2], 16);
  // The level is first limited to -200, then the signal's own offset is taken off.
  EXPECT_FLOAT_EQ(cmd_.SetGenMultiTone(-300), -200 - (0.84f + 4.54f));
  sink_.fail = true;
  EXPECT_FLOAT_EQ(cmd_.SetGenMultiTone(-10), -1000);
  // A failed send returns the requested time negated.
  EXPECT_FLOAT_EQ(cmd_.SetAverageTime(2.5f), -2.5f);
  sink_.fail = false;
  EXPECT_FLOAT_EQ(cmd_.SetAverageTime(-1), 0);
  EXPECT_FLOAT_EQ(cmd_.SetAverageTime(600), 600);
  // The time goes in hundredths, 600 * 100 = 60000, which still fits the low word.
  EXPECT_EQ(sink_.sent.back(), (Words{7, 60000 & 0xFFFF, 0}));
  EXPECT_FLOAT_EQ(cmd_.SetBandWidth(26), 25);
  EXPECT_FLOAT_EQ(cmd_.SetBandWidth(0), 3.125f);
}

TEST_F(Builders, O81SweepWords) {
  cmd_.SetMode(265);
  EXPECT_FLOAT_EQ(cmd_.SetGenO81(-13, 200, 3800, 1900, 100), -13);
  cmd_.SetGenSine(-10, 1000);  // ends the sweep
  cmd_.SetMode(3);             // generator not on the line: silent
  EXPECT_FLOAT_EQ(cmd_.SetGenO81(-13, 100, 200, 5000, 400), -200);
  Words w = sink_.Of(16).back();
  ASSERT_EQ(w.size(), 11u);
  EXPECT_EQ(w[1], 0);
  // Joins two words into a 32-bit increment, low word first.
  auto at = [&](int i) { return w[i] | (static_cast<uint32_t>(w[i + 1]) << 16); };
  auto inc = [](double f) { return static_cast<uint32_t>(f / 25600 * 4294967296.0); };
  EXPECT_EQ(at(2), inc(200));
  EXPECT_EQ(at(4), inc(500));  // at least 300 Hz above the start
  EXPECT_EQ(at(6), inc(3400));
  // The 400 asked for is reduced to 72 Hz.
  EXPECT_EQ(at(8), inc(300 * 0.24));
  EXPECT_EQ(cmd_.O81Running, 1);
}

TEST(DosBuilders, ProfileDifferences) {
  RecordingSink sink;
  LinkState st;
  FixedBuilderHooks hooks;
  LinkCommands cmd(sink, st, hooks, BuilderProfile::Dos);
  EXPECT_EQ(cmd.IsModeAllowed(1091), 1);
  EXPECT_EQ(cmd.IsModeAllowed(274), 0);
  EXPECT_EQ(cmd.IsModeAllowed(275), 1);
  cmd.SetMode(3);
  cmd.SetGenEcho(1, -10, 1600, 0, 1, -200, 1600, 0, 0.05f);
  EXPECT_EQ(cmd.IsModeAllowed(275), 0);
  EXPECT_EQ(cmd.IsModeAllowed(1099), 1);
  cmd.SetEventDurations(200, -1, 200, 200);
  // Here 200 passes uncut in the first and third places (200 * 12.8 = 2560, 200 * 1.6 = 320),
  // while the fourth is still cut to 125.
  EXPECT_EQ(sink.sent.back(), (Words{8, 2560, 0, 320, 200}));
}

}  // namespace
}  // namespace vrk
