// Alarm tones: a real square wave of the asked pitch and length through SDL's audio (its disk
// driver writes what it plays to a file), the bell where no device opens, and never a wait on
// the caller's thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "controls/beep.h"
#include "controls/tone_player.h"
#include "platform/clock.h"

namespace vrk {
namespace {

class Tones : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("audio.raw");
    // The driver and its file are read when the audio starts, whichever test starts it.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.toLocal8Bit().constData(), 1);
  }
  // The samples written so far, without the silence around the tones.
  std::vector<int16_t> Sounded() {
    QFile f(file_);
    std::vector<int16_t> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
      if (s[i] != 0) out.push_back(s[i]);
    return out;
  }
  static int SignChanges(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i) n += (s[i] > 0) != (s[i - 1] > 0);
    return n;
  }
  QTemporaryDir dir_;
  QString file_;
};

TEST_F(Tones, OverloadTonesSoundAtTheirPitchOneAfterTheOther) {
  std::atomic<int> bells{0};
  TonePlayer player([&] { ++bells; });
  player.Play(100, 20);
  player.Play(4040, 10);
  ASSERT_TRUE(player.WaitDone(5000));
  ASSERT_EQ(player.LastOutput(), TonePlayer::Output::Sound);
  EXPECT_EQ(bells, 0);
  // The sound took no signal from the program: SIGTERM still ends it.
  struct sigaction term {};
  sigaction(SIGTERM, nullptr, &term);
  EXPECT_EQ(term.sa_handler, SIG_DFL);
  // 22050 samples a second: 441 of 100 Hz (4 half periods), then 220 of 4040 Hz (80).
  std::vector<int16_t> s;
  for (int i = 0; i < 500 && (s = Sounded()).size() < 661; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(s.size(), 661u);
  EXPECT_NEAR(SignChanges(s, 0, 441), 3, 1);
  EXPECT_NEAR(SignChanges(s, 441, 661), 80, 3);
}

TEST_F(Tones, WithoutADeviceEachToneRingsTheBell) {
  std::atomic<int> bells{0};
  TonePlayer player([&] { ++bells; }, [] { return false; });
  player.Play(100, 20);
  player.Play(4040, 10);
  ASSERT_TRUE(player.WaitDone(5000));
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(player.LastOutput(), TonePlayer::Output::Bell);
}

TEST_F(Tones, BeepReturnsAtOnceAndIsLogged) {
  ManualClock clock(1000, 0);
  ScopedClock scoped(clock);
  ClearToneLog();
  Beep(100, 20);
  Beep(4040, 10);
  EXPECT_EQ(clock.Milliseconds(), 1000u);  // the caller's thread waited for no tone
  EXPECT_EQ(ToneLog(), (std::vector<ToneRecord>{{100, 20}, {4040, 10}}));
}

TEST_F(Tones, TheLogKeepsTheLatestTonesOnlyHoweverLongTheProgramRuns) {
  std::vector<ToneRecord> played;
  SetToneHandler([&](int f, int ms) { played.push_back({f, ms}); });
  ClearToneLog();
  const int tones = static_cast<int>(kToneLogSize) * 3 + 5;  // a long session's alarms
  for (int k = 0; k < tones; ++k) Beep(100 + k, 10);
  SetToneHandler({});
  EXPECT_EQ(static_cast<int>(played.size()), tones);  // every tone still sounds
  const std::vector<ToneRecord> log = ToneLog();
  ASSERT_EQ(log.size(), kToneLogSize);
  EXPECT_EQ(log.front(), (ToneRecord{100 + tones - static_cast<int>(kToneLogSize), 10}));
  EXPECT_EQ(log.back(), (ToneRecord{100 + tones - 1, 10}));
}

}  // namespace
}  // namespace vrk
