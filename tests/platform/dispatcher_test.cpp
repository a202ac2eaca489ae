/*
 * Runs Synchronize from the UI thread, from workers and with no dispatcher set, and checks where
 * the call runs and what it returns. The fixture registers a TestDispatcher built on the test's
 * own thread, which therefore plays the UI thread. A worker's call waits in the queue until that
 * thread pumps or shuts down.
 */
#include "platform/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"

namespace vrk {
namespace {

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDispatcher(&ui_); }
  void TearDown() override { SetDispatcher(nullptr); }
  TestDispatcher ui_;
};

TEST_F(DispatcherTest, OnTheUiThreadTheCallRunsAtOnce) {
  int n = 0;
  EXPECT_TRUE(Synchronize([&] { ++n; }));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(ui_.HasPending());
}

TEST_F(DispatcherTest, WorkerWaitsUntilTheUiPumps) {
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    EXPECT_TRUE(Synchronize([&] { ranOn = std::this_thread::get_id(); }));
    returned = true;
  });
  // Once the call is pending the worker is held inside Synchronize, so returned must still be
  // false before Pump.
  ASSERT_TRUE(ui_.WaitPending(30000));
  EXPECT_FALSE(returned);
  EXPECT_EQ(ui_.Pump(), 1);
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(DispatcherTest, ShutdownReleasesWaitingAndLaterCallers) {
  std::atomic<int> ran{0};
  std::thread worker([&] { EXPECT_FALSE(Synchronize([&] { ++ran; })); });
  ASSERT_TRUE(ui_.WaitPending(30000));
  ui_.Shutdown();
  worker.join();
  // A call that starts after Shutdown must fail too, not wait for a pump that will not come.
  std::thread late([&] { EXPECT_FALSE(Synchronize([&] { ++ran; })); });
  late.join();
  EXPECT_EQ(ran.load(), 0);
}

TEST(DispatcherFreeTest, WithoutADispatcherTheCallRunsDirectly) {
  ASSERT_EQ(GetDispatcher(), nullptr);
  int n = 0;
  std::thread([&] { EXPECT_TRUE(Synchronize([&] { ++n; })); }).join();
  EXPECT_EQ(n, 1);
}

TEST(DispatcherFreeTest, PendingWaitTimesOutOnTheReplacedClock) {
  ManualClock clock(0, 10);
  ScopedClock scope(clock);
  TestDispatcher ui;
  // The time-out is measured in ticks of the manual clock, which ends at exactly 4000.
  EXPECT_FALSE(ui.WaitPending(4000));
  EXPECT_EQ(clock.TickCount(), 4000u);
}

}  // namespace
}  // namespace vrk
