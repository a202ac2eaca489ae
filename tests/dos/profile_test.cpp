// The line mode words the service programs' builders admit.
#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace vrk {
namespace {

struct Recorder : CommandSink {
  int SendCommand(const uint16_t* w, int bytes) override {
    // The length is given in bytes and the words are 16-bit, so half of it is the number of words.
    sent.emplace_back(w, w + bytes / 2);
    return bytes;
  }
  std::vector<std::vector<uint16_t>> sent;
};

TEST(DosProfileTest, ModesRefusedWhileASpecialMeasurementRuns) {
  Recorder sink;
  LinkState state;
  FixedBuilderHooks hooks;
  LinkCommands c(sink, state, hooks, BuilderProfile::Dos);
  const int16_t listed[] = {0, 3, 11, 19, 27, 131, 147, 257, 265, 275, 283};
  const int16_t always[] = {1091, 1099, 1290};
  for (int16_t w : listed) EXPECT_EQ(c.SetMode(w), 1) << w;
  for (int16_t w : always) EXPECT_EQ(c.SetMode(w), 1) << w;
  for (int16_t w : {274, 282, 1, 148}) EXPECT_EQ(c.SetMode(w), 0) << w;
  // Each flag is raised alone, to show that any one of the three blocks the listed words.
  // SetGenSine must lower it again, or the next pass would not prove that its own flag blocks.
  for (int16_t* running : {&c.ImpedanceStep, &c.EchoRunning, &c.O81Running}) {
    *running = 1;
    for (int16_t w : listed) EXPECT_EQ(c.SetMode(w), 0) << w;
    for (int16_t w : always) EXPECT_EQ(c.SetMode(w), 1) << w;
    // The sine generator ends the special measurement; then the words pass again.
    c.SetGenSine(-10, 1000);
    EXPECT_FALSE(c.SpecialRunning());
    for (int16_t w : {0, 131, 147, 275, 283}) EXPECT_EQ(c.SetMode(w), 1) << w;
  }
  // Earlier commands are dropped, so the single entry left shows that SetMode sends nothing itself
  // and SendCurrentMode sends 15 followed by the mode.
  sink.sent.clear();
  c.SetMode(147);
  EXPECT_EQ(c.SendCurrentMode(), 1);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0], (std::vector<uint16_t>{15, 147}));
}

}  // namespace
}  // namespace vrk
