#include "platform/work_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace vrk {
namespace {

bool WaitFromOtherThread(WorkMutex& m, uint32_t ms, bool releaseAfter = true) {
  bool got = false;
  std::thread([&] {
    got = m.Wait(ms);
    if (got && releaseAfter) m.Release();
  }).join();
  return got;
}

TEST(WorkMutexTest, RecursiveOwnershipEndsWithTheLastRelease) {
  ManualClock clock(0, 10);
  ScopedClock scope(clock);
  WorkMutex m;
  ASSERT_TRUE(m.Wait(0));
  ASSERT_TRUE(m.Wait(0));
  m.Release();
  EXPECT_TRUE(m.OwnedByCurrentThread());
  EXPECT_FALSE(WaitFromOtherThread(m, 100));
  m.Release();
  EXPECT_FALSE(m.OwnedByCurrentThread());
  EXPECT_TRUE(WaitFromOtherThread(m, 100));
}

// The waiter that timed out is told so, and its release cannot free the owner's lock.
TEST(WorkMutexTest, TimedOutWaitIsReportedAndItsReleaseDoesNothing) {
  ManualClock clock(0, 20);
  ScopedClock scope(clock);
  WorkMutex m;
  ASSERT_TRUE(m.Wait(30000));
  bool got = true;
  std::thread([&] {
    got = m.Wait(30000);
    m.Release();  // as the original code did regardless of the wait's result
    m.Release();
  }).join();
  EXPECT_FALSE(got);
  EXPECT_GE(clock.TickCount(), 30000u);
  EXPECT_TRUE(m.OwnedByCurrentThread());
  EXPECT_FALSE(WaitFromOtherThread(m, 5000));
  m.Release();
  EXPECT_TRUE(WaitFromOtherThread(m, 5000));
}

TEST(WorkMutexTest, ReleaseWithoutOwnershipLeavesTheMutexUsable) {
  WorkMutex m;
  m.Release();
  ASSERT_TRUE(m.Wait(0));
  m.Release();
  m.Release();
  EXPECT_TRUE(WaitFromOtherThread(m, 1000));
}

TEST(WorkMutexTest, WaitersQueueBehindTheOwner) {
  WorkMutex m;
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i) {
    ts.emplace_back([&] {
      for (int k = 0; k < 200; ++k) {
        WorkLock lock(m, 30000);
        ASSERT_TRUE(lock.Owned());
        int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --inside;
      }
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(most.load(), 1);
}

// A worker holding the mutex synchronizes onto the UI thread, which is waiting for that mutex:
// the UI's wait serves the call, so both get through.
TEST(WorkMutexTest, UiWaitServesSynchronizeFromTheOwner) {
  TestDispatcher ui;
  SetDispatcher(&ui);
  WorkMutex m;
  std::atomic<bool> holding{false};
  bool ranOnUi = false;
  std::thread worker([&] {
    ASSERT_TRUE(m.Wait(1000));
    holding = true;
    Synchronize([&] { ranOnUi = ui.IsUiThread(); });
    m.Release();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_TRUE(m.Wait(30000));
  EXPECT_TRUE(ranOnUi);
  m.Release();
  worker.join();
  SetDispatcher(nullptr);
}

// The owner's synchronized call takes the mutex again (the presentation of a frame reading what
// the mutex guards), at once and balanced; the UI thread outside such a call does not own it.
TEST(WorkMutexTest, SynchronizedCallOfTheOwnerTakesTheMutex) {
  TestDispatcher ui;
  SetDispatcher(&ui);
  WorkMutex m;
  std::atomic<bool> holding{false}, stillOwned{false};
  bool tookIt = false, ownedInCall = false;
  std::thread worker([&] {
    ASSERT_TRUE(m.Wait(1000));
    holding = true;
    Synchronize([&] {
      ownedInCall = m.OwnedByCurrentThread();
      WorkLock lock(m, 0);
      tookIt = lock.Owned();
    });
    stillOwned = m.OwnedByCurrentThread();
    m.Release();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_FALSE(m.OwnedByCurrentThread());
  EXPECT_TRUE(m.Wait(30000));  // serves the call, then gets the mutex once the worker lets go
  EXPECT_TRUE(ownedInCall);
  EXPECT_TRUE(tookIt);
  EXPECT_TRUE(stillOwned);
  m.Release();
  worker.join();
  EXPECT_EQ(SynchronizedCaller(), std::thread::id());
  SetDispatcher(nullptr);
}

// The UI thread's wait lets go of the lock for a moment as it stops serving calls: a worker that
// takes the mutex in that moment keeps it, and the UI waits on instead of owning it too.
TEST(WorkMutexTest, UiWaitNeverSharesTheMutexWithAWorker) {
  TestDispatcher ui;
  SetDispatcher(&ui);
  WorkMutex m;
  std::atomic<int> inside{0}, most{0};
  std::atomic<bool> done{false};
  auto enter = [&] {
    const int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::yield();
    --inside;
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 2; ++i)
    workers.emplace_back([&] {
      while (!done) {
        WorkLock lock(m, 30000);
        ASSERT_TRUE(lock.Owned());
        enter();
      }
    });
  for (int k = 0; k < 5000 && most.load() <= 1; ++k) {
    WorkLock lock(m, 30000);
    ASSERT_TRUE(lock.Owned());
    enter();
  }
  done = true;
  for (auto& t : workers) t.join();
  EXPECT_LE(most.load(), 1);
  SetDispatcher(nullptr);
}

}  // namespace
}  // namespace vrk
