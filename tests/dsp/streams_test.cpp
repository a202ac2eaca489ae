// The simulated analyser's streams, decoded by the measurement engine in-process.
#include "sim/engine/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "link/dsp/numeric.h"
#include "tests/dsp/dsp_fixture.h"

namespace vrk::test {
namespace {

using sim::AnalyserStreams;
using sim::Scenario;

struct Loop {
  DspBench b;
  AnalyserStreams streams;
  uint64_t now = 0;
  std::vector<int16_t> codes;

  explicit Loop(const Scenario& sc) : streams(sc) {}
  void Command(std::vector<uint16_t> w) { streams.OnCommand(w); }
  // Runs the analyser for ms milliseconds at baud, decoding everything it sends.
  void Run(uint64_t ms, uint32_t baud, const std::function<void(int16_t)>& onCode = {}) {
    for (uint64_t end = now + ms; now < end; now += 10) {
      std::vector<std::vector<uint16_t>> out;
      streams.Poll(now, baud, out);
      for (auto& p : out) {
        std::vector<int16_t> w(p.begin(), p.end());
        const int16_t code = b.Packet(w);
        if (code != -1000) codes.push_back(code);
        if (onCode) onCode(code);
      }
    }
  }
};

std::vector<uint16_t> SineCommand(double level, double freq) {
  const uint16_t code = level >= -40 ? 8 : 16;
  const double c = code == 8 ? -11 : 0.84;
  const auto a = static_cast<uint16_t>(
      std::min(32767.0, std::trunc(32767 * std::pow(10, (level + c) / 20) + 0.5)));
  float f = 0;
  uint32_t inc = 0;
  const int16_t n = FitPeriods(4096, static_cast<float>(freq), 25600.f, f, inc);
  return {1,
          a,
          static_cast<uint16_t>(inc & 0xFFFF),
          static_cast<uint16_t>(inc >> 16),
          static_cast<uint16_t>(n),
          code};
}

TEST(Streams, ToneWithNoiseGivesSineResultsEveryRecord) {
  Scenario sc;
  sc.noiseDbm = -50;
  Loop loop(sc);
  loop.Command({15, 3});
  loop.Command({11, 0, 0});
  loop.Command(SineCommand(-10, 1020));
  int sines = 0;
  loop.Run(6000, 115200, [&](int16_t code) {
    if (code != 326) return;
    ++sines;
    EXPECT_NEAR(loop.b.MR()[3], -10.0, 0.05);
    EXPECT_NEAR(loop.b.MR()[10], 43.28, 0.6);
    EXPECT_NEAR(loop.b.MR()[18], 1020.0, 0.005);
  });
  EXPECT_GE(sines, 4);
  // At 115200 baud a record of 64 frames takes about 0.8 s: the stream must not outrun it.
  EXPECT_LE(sines, 8);
  // The level meter agrees with the spectrum.
  EXPECT_NEAR(loop.b.eng.LevelMeterPacket[1], -10.0, 0.05);
  EXPECT_NEAR(loop.b.eng.LevelMeterPacket[7], 1020.0, 0.01);
}

TEST(Streams, ScenarioImpairmentsAreMeasured) {
  Scenario sc;
  std::string err;
  ASSERT_TRUE(sim::ParseScenario("loss=6 h2=-40 h3=-50 pj=10 pjf=50 noise=-90", sc, err)) << err;
  Loop loop(sc);
  loop.Command({15, 3});
  loop.Command(SineCommand(-10, 1020));
  int sines = 0;
  loop.Run(4000, 115200, [&](int16_t code) {
    if (code != 326) return;
    ++sines;
    const float* mr = loop.b.MR();
    EXPECT_NEAR(mr[3], -16.0, 0.05);
    EXPECT_NEAR(mr[4], 40.0, 0.1);
    EXPECT_NEAR(mr[5], 50.0, 0.1);
    EXPECT_NEAR(mr[14], 10.02, 0.1);
  });
  EXPECT_GE(sines, 2);
}

TEST(Streams, PacingFollowsTheBaudRate) {
  Scenario sc;
  Loop slow(sc), fast(sc);
  for (Loop* l : {&slow, &fast}) {
    l->Command({15, 3});
    l->Command(SineCommand(-10, 1020));
  }
  slow.Run(10000, 9600);
  fast.Run(10000, 115200);
  const auto records = [](const Loop& l) {
    return std::count(l.codes.begin(), l.codes.end(), 326);
  };
  EXPECT_LE(records(slow), 2);  // 9 kB per record at 960 bytes per second
  EXPECT_GE(records(fast), 8);
}

TEST(Streams, CombImpedanceAndEcho) {
  // The band line on a meter-only word and on "LL 2 G 600 M 40000" (275, which is no bridge).
  for (uint16_t word : {3, 275}) {
    Scenario sc;
    sc.bandLimited = true;
    Loop loop(sc);
    loop.b.state.MTTS = -10;
    loop.Command({15, word});
    loop.Command({2, 4925, 8});  // -10.0006 dBm of comb
    loop.Run(3000, 115200);
    ASSERT_FALSE(loop.codes.empty()) << word;
    EXPECT_EQ(loop.codes.back(), -1);
    EXPECT_NEAR(loop.b.eng.ResponseSeries.Attenuation[2], 3.011, 0.01) << word;
    EXPECT_NEAR(loop.b.eng.ResponseSeries.Attenuation[33], 3.044, 0.01) << word;
    EXPECT_NEAR(loop.b.eng.ResponseSeries.GroupDelay[2], 0.260, 0.003) << word;
  }
  {
    Scenario sc;
    sc.lineR = 600;
    Loop loop(sc);
    loop.b.state.MTTS = -10;
    loop.Command({15, 3});
    loop.Command({2, 4925, 8});
    loop.Run(1500, 115200);
    // What the link's impedance start does: the bridge first, the line switched in later.
    loop.b.eng.In.ImpedanceStep = 1;
    loop.Command({15, 274});
    loop.b.host.lineMode = 3;
    size_t seen = 0;
    loop.Run(12000, 115200, [&](int16_t) {
      if (loop.b.host.modesSent.size() > seen) {
        seen = loop.b.host.modesSent.size();
        loop.Command({15, static_cast<uint16_t>(loop.b.host.modesSent.back())});
      }
    });
    EXPECT_EQ(loop.codes.back(), -7);
    EXPECT_EQ(loop.b.eng.ImpedanceSeries.State, 1.f);
    EXPECT_NEAR(loop.b.eng.ImpedanceSeries.R[9], 600.f, 1.0);
  }
  {
    Scenario sc;
    sc.echoLossDb = 20;
    sc.echoDelayMs = 5;
    Loop loop(sc);
    loop.b.state.ECHO_T = 0.05f;
    loop.b.state.ECHO_T2 = 1.0f;
    loop.Command({15, 275});
    std::vector<uint16_t> echo(17, 0);
    echo[0] = 9;
    echo[3] = 9000;
    echo[16] = 8;
    loop.Command(echo);
    loop.Run(6000, 115200);
    ASSERT_FALSE(loop.codes.empty());
    EXPECT_EQ(loop.codes.back(), -6);
    EXPECT_NEAR(loop.b.eng.EchoLoss, 20 + 10 * std::log10(80.0 / 32), 0.1);
  }
}

void O81Sweep(Loop& loop, double rateHz) {
  loop.b.eng.ResetO81();
  loop.Command({15, 131});
  auto inc = [](double f) { return static_cast<uint32_t>(f / 25600 * 4294967296.0); };
  const uint32_t fs = inc(300), fe = inc(3400), fr = inc(1000), rate = inc(rateHz * 0.24);
  loop.Command({16, 9000, static_cast<uint16_t>(fs), static_cast<uint16_t>(fs >> 16),
                static_cast<uint16_t>(fe), static_cast<uint16_t>(fe >> 16),
                static_cast<uint16_t>(fr), static_cast<uint16_t>(fr >> 16),
                static_cast<uint16_t>(rate), static_cast<uint16_t>(rate >> 16), 8});
}

// The band-limited line between the generator and the meter, as the comb measures it.
struct Response {
  double edgeLow, mid, edgeHigh;  // A at 300, 1000 and 3400 Hz
};
Response CombThrough(Loop& loop, std::initializer_list<std::vector<uint16_t>> commands) {
  for (const auto& c : commands) loop.Command(c);
  loop.codes.clear();
  loop.Run(3000, 115200);
  EXPECT_EQ(loop.codes.empty() ? 0 : loop.codes.back(), -1);
  const auto& a = loop.b.eng.ResponseSeries.Attenuation;
  return {a[2], a[9], a[33]};
}

// The bridge holds from the impedance start's 274/282 through the 275/283 that switches the
// line in, and a new generator ends it even on the same line mode word.
TEST(Streams, ImpedanceBridgeEndsWithTheNextGenerator) {
  Scenario sc;
  sc.bandLimited = true;
  sc.lossDb = 6;
  sc.lineR = 600;
  for (auto [open, connected] : {std::pair<uint16_t, uint16_t>{274, 275}, {282, 283}}) {
    Loop loop(sc);
    loop.b.state.MTTS = -10;
    const Response line = CombThrough(loop, {{15, connected}, {2, 4925, 8}});
    EXPECT_GT(line.edgeLow, line.mid + 2) << connected;
    // 597 ohm into 600 ohm across the meter: flat, whatever the line's band.
    const Response bridge = CombThrough(loop, {{15, open}, {15, connected}});
    EXPECT_NEAR(bridge.mid, 5.9, 0.2) << connected;
    EXPECT_NEAR(bridge.edgeLow, bridge.mid, 0.1) << connected;
    EXPECT_NEAR(bridge.edgeHigh, bridge.mid, 0.1) << connected;
    // The next generator sends the line type's word first, then its own command.
    const Response again = CombThrough(loop, {{15, connected}, {2, 4925, 8}});
    EXPECT_NEAR(again.mid, line.mid, 0.1) << connected;
    EXPECT_NEAR(again.edgeLow, line.edgeLow, 0.1) << connected;
  }
}

TEST(Streams, O81PointsFillTheResponse) {
  Scenario sc;
  sc.lossDb = 3;
  sc.delayMs = 1.5;
  Loop loop(sc);
  O81Sweep(loop, 100);
  loop.Run(8000, 115200);
  ASSERT_FALSE(loop.codes.empty());
  EXPECT_NE(std::find(loop.codes.begin(), loop.codes.end(), -4), loop.codes.end());
  EXPECT_NE(std::find(loop.codes.begin(), loop.codes.end(), -9), loop.codes.end());
  const auto& rs = loop.b.eng.ResponseSeries;
  for (int k : {3, 7}) {  // 400 and 800 Hz were swept
    EXPECT_NEAR(rs.Attenuation[k], -3.0, 0.05) << k;
    EXPECT_NEAR(rs.GroupDelay[k], 1.5, 0.05) << k;
  }
}

// The sweep sees the same band line as the comb: its response and its group delay, which the
// high-pass raises towards the lower edge.
TEST(Streams, O81SweepSeesTheLinesBandFilter) {
  Scenario sc;
  sc.bandLimited = true;
  sc.delayMs = 0.5;
  Loop loop(sc);
  O81Sweep(loop, 300);
  loop.Run(11000, 115200);
  const auto& rs = loop.b.eng.ResponseSeries;
  const auto band = sim::BandLine(300, 3400);
  for (int k = 3; k <= 33; ++k) {  // 400 to 3400 Hz (300 Hz is swept only from its middle up)
    const double f = rs.Freq[k];
    if (std::fabs(f - 1600) < 12 || std::fabs(f - 2100) < 12 || std::fabs(f - 3200) < 12)
      continue;  // these take their neighbours' mean
    const double phase = std::arg(band(f + 1) / band(f - 1));
    EXPECT_NEAR(rs.GroupDelay[k], 0.5 - phase / (4 * M_PI) * 1e3, 0.01) << f;
    EXPECT_NEAR(rs.Attenuation[k], 20 * std::log10(std::abs(band(f))), 0.1) << f;
  }
  EXPECT_GT(rs.GroupDelay[2], rs.GroupDelay[15] + 0.2);  // the high-pass at 300 Hz
}

// At 19200 baud a multi-frequency record takes longer than its 0.32 s: the one on its way when
// the sweep starts is measured after the start and must not show in the sweep's slots.
TEST(Streams, O81AfterTheCombAtALowBaudRate) {
  Scenario sc;
  sc.lossDb = 6;
  Loop loop(sc);
  loop.b.state.MTTS = -10;
  loop.Command({15, 131});
  loop.Command({2, 4925, 8});
  loop.Run(3000, 19200);
  O81Sweep(loop, 300);
  loop.Run(14000, 19200);  // the record first, then one pass of the sweep
  const auto& rs = loop.b.eng.ResponseSeries;
  for (int k = 2; k <= 33; ++k) {
    EXPECT_NEAR(rs.Attenuation[k], -6, 0.05) << rs.Freq[k];
    EXPECT_NEAR(rs.GroupDelay[k], 0, 0.01) << rs.Freq[k];
  }
}

TEST(Streams, ScenarioText) {
  Scenario sc;
  std::string err;
  EXPECT_TRUE(sim::ParseScenario("noise=-50 loss=3 # a comment\nband=1, seed=7", sc, err)) << err;
  EXPECT_EQ(sc.noiseDbm, -50);
  EXPECT_EQ(sc.lossDb, 3);
  EXPECT_TRUE(sc.bandLimited);
  EXPECT_EQ(sc.seed, 7u);
  for (const char* bad : {"noise", "noise=", "noise=abc", "colour=3", "=4"}) {
    EXPECT_FALSE(sim::ParseScenario(bad, sc, err)) << bad;
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
}  // namespace vrk::test

namespace vrk::test {
namespace {

TEST(Streams, EventCountersRiseAtTheScenarioRatesUntilTheCounterReset) {
  Scenario sc;
  std::string err;
  ASSERT_TRUE(sim::ParseScenario("imp=60 intr=60 phit=12 ghit=6", sc, err)) << err;
  Loop loop(sc);
  loop.Command({15, 3});
  loop.Command(SineCommand(-10, 1020));
  std::vector<std::array<float, 24>> events;
  const auto collect = [&](int16_t code) {
    if (code == -4) events.push_back(loop.b.eng.EventPacket);
  };
  loop.Run(12500, 115200, collect);
  ASSERT_GE(events.size(), 4u);
  const auto& e = events.back();
  const double t = e[0];  // when the packet was made; it waits for the records before it
  EXPECT_GT(t, 8);
  EXPECT_LE(t, 12.5);
  EXPECT_EQ(e[2] + e[3], std::floor(t));  // one impulse a second
  EXPECT_EQ(e[8] + e[9] + e[10] + e[11] + e[12], std::floor(t));
  for (int k = 8; k <= 12; ++k) EXPECT_GE(e[k], 1) << "every duration class counts";
  EXPECT_EQ(e[19], std::floor(t / 5));   // phase hits
  EXPECT_EQ(e[18], std::floor(t / 10));  // gain hits
  EXPECT_GT(e[15], events.front()[15]);  // the total rises

  // The counter reset (command 6) starts the measuring time and the counts again.
  loop.Command({6});
  events.clear();
  loop.Run(4500, 115200, collect);
  ASSERT_FALSE(events.empty());
  EXPECT_LE(events.back()[0], 4.5);
  EXPECT_LE(events.back()[2] + events.back()[3], 4);
  EXPECT_EQ(events.back()[19], std::floor(events.back()[0] / 5));
}

}  // namespace
}  // namespace vrk::test
