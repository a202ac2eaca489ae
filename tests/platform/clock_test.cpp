/*
 * Checks the clocks that the program takes its time from. ManualClock moves through virtual time
 * by Advance, Sleep and waits that run out, while its descriptor and condition waits must still
 * notice real events from another thread. ScopedClock swaps the process-wide clock for the length
 * of a scope, and SystemClock gets only loose bounds because it follows real time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vrk {
namespace {

using Steady = std::chrono::steady_clock;

// Measures real elapsed time on the steady clock, which virtual time cannot move.
long RealMs(Steady::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - since).count());
}

TEST(ManualClockTest, TicksAdvanceAndWrapLikeTheSystemTick) {
  // Starts at 0xFFFFFFF6, ten ticks before the 32-bit count wraps, so advancing by 20 ends at 10.
  ManualClock clock(0xFFFFFFFFull - 9);
  uint32_t before = clock.TickCount();
  clock.Advance(20);
  EXPECT_EQ(clock.TickCount(), 10u);
  EXPECT_EQ(clock.TickCount() - before, 20u);  // unsigned difference survives the wrap
  clock.Sleep(5);
  EXPECT_EQ(clock.TickCount(), 15u);
}

TEST(ManualClockTest, BiosTicksRunAt18Point2PerSecond) {
  ManualClock clock;
  EXPECT_EQ(clock.BiosTicks(), 0u);
  clock.Advance(10000);
  // 10 s * 1193182 / 65536 is 182.07, and the fraction is dropped.
  EXPECT_EQ(clock.BiosTicks(), 182u);
  clock.Advance(3600000 - 10000);
  EXPECT_EQ(clock.BiosTicks(), 65543u);  // 1193182 * 3600 / 65536
}

TEST(ManualClockTest, CalendarFollowsVirtualTimeAndZone) {
  ManualClock clock;
  // 2024-02-29 23:59:59.750 UTC, shown three hours east.
  clock.SetCalendar(1709251199750, 180);
  CalendarTime t = clock.Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 2);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.millisecond, 750);
  EXPECT_EQ(t.zoneOffsetMinutes, 180);
  // The last 250 ms carry through seconds and minutes into the hour: 02:59:59.750 becomes
  // 03:00:00.000.
  clock.Advance(250);
  t = clock.Now();
  EXPECT_EQ(t.hour, 3);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.millisecond, 0);
  EXPECT_EQ(t.dayOfWeek, 5);  // Friday
}

TEST(ManualClockTest, IdleFdWaitJumpsToItsDeadlineQuickly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ManualClock clock(1000, 20);
  auto start = Steady::now();
  EXPECT_EQ(clock.WaitFd(fds[0], POLLIN, 30000), 0);
  EXPECT_EQ(clock.TickCount(), 31000u);
  // Thirty virtual seconds must pass in under five real ones, which a wait in real time could not
  // do.
  EXPECT_LT(RealMs(start), 5000);
  close(fds[0]);
  close(fds[1]);
}

TEST(ManualClockTest, FdWaitSeesARealPeer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ManualClock clock(0, 2000);
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
  });
  short revents = 0;
  EXPECT_EQ(clock.WaitFd(fds[0], POLLIN, 1000, &revents), 1);
  EXPECT_TRUE(revents & POLLIN);
  // A count below the 1000 ms limit shows that the data ended the wait, not the deadline.
  EXPECT_LT(clock.TickCount(), 1000u);
  peer.join();
  close(fds[0]);
  close(fds[1]);
}

TEST(ManualClockTest, ConditionWaitTimesOutOrIsWoken) {
  ManualClock clock(0, 20);
  std::mutex m;
  std::condition_variable cv;
  bool flag = false;
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_FALSE(clock.WaitCondition(cv, lock, 30000, [&] { return flag; }));
  }
  EXPECT_EQ(clock.TickCount(), 30000u);

  clock.SetRealPollMs(5000);
  std::thread peer([&] {
    std::lock_guard<std::mutex> lock(m);
    flag = true;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(clock.WaitCondition(cv, lock, 1000, [&] { return flag; }));
  }
  peer.join();
  // 31000 is the 30000 already used by the first wait plus this one's full limit of 1000.
  EXPECT_LT(clock.TickCount(), 31000u);
}

TEST(ClockTest, ScopedClockReplacesAndRestoresTheProcessClock) {
  Clock* system = &GetClock();
  {
    ManualClock manual(42);
    // Declared after the manual clock, so it is destroyed first and the process clock is restored
    // while the manual one still exists.
    ScopedClock scope(manual);
    EXPECT_EQ(&GetClock(), &manual);
    EXPECT_EQ(GetClock().TickCount(), 42u);
  }
  EXPECT_EQ(&GetClock(), system);
}

TEST(ClockTest, SystemClockTicksForward) {
  SystemClock clock;
  uint64_t a = clock.Milliseconds();
  clock.Sleep(2);
  EXPECT_GE(clock.Milliseconds() - a, 2u);
  CalendarTime t = clock.Now();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LT(t.millisecond, 1000);
}

}  // namespace
}  // namespace vrk
