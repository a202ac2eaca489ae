// The display thread against hand-overs of a link without a port, and in replay.
#include "link/receive_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "link/identification.h"
#include "link/obr_thread.h"
#include "platform/work_mutex.h"
#include "tests/link/recording_box.h"

namespace vrk {
namespace {

struct RecordingUi : DisplayUi {
  explicit RecordingUi(LinkShared& s) : shared(s) {}
  void ShowMeterWarning(int16_t status) override { warnings.push_back(status); }
  void SettingsToDialog() override { ++dialogRefreshes; }
  void ShowFrame(uint8_t& newFrame, uint32_t, uint32_t) override {
    // The display thread holds the work mutex while the frame is presented, the first one too.
    if (!shared.ReplayMode) {
      EXPECT_TRUE(shared.Mutex.OwnedByCurrentThread()) << frames.size();
    }
    frames.push_back(shared.ResultsBlock.TimeSec);
    newFrames.push_back(newFrame);
    if (askRefresh) shared.RefreshStage = 3;
    if (!shared.Pause) ++unpausedFrames;
    ++shown;
  }
  void RefreshChartsStep() override {
    ++refreshSteps;
    --shared.RefreshStage;
  }
  int ReadRecord() override {
    if (records == 0) return 0;
    --records;
    shared.ResultsBlock.TimeSec = ++read;
    return 1;
  }
  void ClearSession() override {
    ++clears;
    if (clears == 2) windowOpen = false;  // the operator closes the replay window
  }
  void EndOfRun() override { ++ends; }
  bool ReplayWindowExists() override { return windowOpen; }

  LinkShared& shared;
  std::vector<int32_t> frames;
  std::vector<uint8_t> newFrames;
  std::vector<int16_t> warnings;
  int unpausedFrames = 0, dialogRefreshes = 0, refreshSteps = 0, clears = 0, read = 0, records = 0;
  std::atomic<int> ends{0};
  std::atomic<int> shown{0};  // frames whose presentation has finished
  std::atomic<bool> windowOpen{true};
  bool askRefresh = false;
};

struct WakingHost : LinkHost {
  void ResumeDisplay() override {
    if (display) display->Resume();
  }
  TReceiveData* display = nullptr;
};

class Display : public ::testing::Test {
 protected:
  Display() {
    obr_.Attach(shared_, host_);
    host_.display = &display_;
  }
  ~Display() override {
    shared_.StopRequest = 1;
    display_.Resume();
    display_.WaitFor(10000);
  }
  // As the link's next hand-over would, let the last one be presented first.
  void WaitPresented() {
    for (int i = 0; i < 5000 && shared_.PresentedHandOver != shared_.HandOvers; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void End() {
    WaitPresented();
    shared_.LinkEnded = 1;
    display_.Resume();
    ASSERT_TRUE(display_.WaitFor(10000));
  }
  WorkMutex mutex_;
  LinkShared shared_{mutex_};
  RecordingUi ui_{shared_};
  WakingHost host_;
  test::RecordingBox box_;
  TObrThread obr_{box_, kDefaultIdentificationText};
  TReceiveData display_{shared_, ui_};
};

TEST_F(Display, EveryHandOverIsPresentedOnceInOrder) {
  ASSERT_EQ(display_.Start(), 0);
  constexpr int kFrames = 10000;
  for (int i = 1; i <= kFrames; ++i) {
    obr_.LinkResults.TimeSec = i;
    obr_.LinkResults.LineType = 4;
    obr_.HandOverNewData();
  }
  End();
  std::vector<int32_t> expected;
  for (int i = 1; i <= kFrames; ++i) expected.push_back(i);
  // The first step may run before the first hand-over.
  if (!ui_.frames.empty() && ui_.frames.front() == 0) ui_.frames.erase(ui_.frames.begin());
  ASSERT_EQ(ui_.frames.size(), expected.size());
  const auto mismatch = std::mismatch(ui_.frames.begin(), ui_.frames.end(), expected.begin());
  EXPECT_TRUE(mismatch.first == ui_.frames.end())
      << "frame " << *mismatch.first << " where " << *mismatch.second << " was due";
  EXPECT_EQ(ui_.ends, 1);
}

TEST_F(Display, PauseSkipsTheChartRefreshAndWarningsAreMarked) {
  ui_.askRefresh = true;
  ASSERT_EQ(display_.Start(), 0);
  obr_.LineType = 4;
  obr_.LinkStatusCode = 1002;
  obr_.HandOverNewData();
  WaitPresented();
  // The hand-over counts as presented when its presentation starts: let it finish unpaused.
  for (int i = 0; i < 5000 && ui_.shown < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  shared_.Pause = 1;
  obr_.HandOverNewData();
  End();
  ASSERT_GE(ui_.frames.size(), 2u);
  EXPECT_EQ(ui_.unpausedFrames, static_cast<int>(ui_.frames.size()) - 1);
  EXPECT_EQ(ui_.refreshSteps, 3 * ui_.unpausedFrames);  // none for the paused frame
  EXPECT_EQ(ui_.warnings.front(), 1002);
  EXPECT_EQ(ui_.warnings.back(), -99);  // the link's word after a hand-over counts too
  EXPECT_TRUE(shared_.ContentFlags & 0x100);
  EXPECT_EQ(shared_.RefreshStage, 0);
}

TEST_F(Display, EndRequestedSuspendsInsteadOfSpinning) {
  ASSERT_EQ(display_.Start(), 0);
  obr_.HandOverNewData();
  shared_.EndRequested = 1;
  obr_.HandOverNewData();
  // The display thread lets the mutex go before it suspends itself: once it is suspended the
  // main thread gets the mutex at once.
  for (int i = 0; i < 60000 && !display_.Suspended(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(display_.Suspended());
  {
    WorkLock lock(mutex_, 0);
    EXPECT_TRUE(lock.Owned());
  }
  shared_.LinkEnded = 1;  // the second frame is never presented: the end was asked for
  display_.Resume();
  ASSERT_TRUE(display_.WaitFor(10000));
  EXPECT_EQ(ui_.ends, 1);
}

TEST_F(Display, ReplayReadsToTheEndStartsAgainAndEndsWithItsWindow) {
  shared_.ReplayMode = 1;
  ui_.records = 3;
  ASSERT_EQ(display_.Start(), 0);
  ASSERT_TRUE(display_.WaitFor(10000));
  EXPECT_EQ(ui_.frames, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(ui_.dialogRefreshes, 3);
  EXPECT_EQ(ui_.clears, 2);
  EXPECT_EQ(shared_.ResultsBlock.SignalType, -999);
  EXPECT_EQ(shared_.StopRequest, 1);
  EXPECT_EQ(ui_.ends, 1);
}

}  // namespace
}  // namespace vrk
