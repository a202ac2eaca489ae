/*
 * Supplies the process clock in a real and a virtual form. Callers reach the current one through
 * GetClock, an atomic pointer that falls back to the system clock. Both forms build calendar time
 * with CalendarFromEpochMs and wait on descriptors through PollOnce. The virtual clock keeps its
 * time in one atomic counter, which sleeps and expired waits move forward, so threads sharing it
 * see the same time.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace vrk {

namespace {

// Built on first use, so the clock also works when called while other static objects are being
// constructed.
SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

// Null stands for the system clock.
std::atomic<Clock*> gClock{nullptr};

int PollOnce(int fd, short events, int ms, short* revents) {
  pollfd p{fd, events, 0};
  int r = ::poll(&p, 1, ms);
  // The caller's revents stays untouched on a time-out or failure.
  if (r > 0 && revents) *revents = p.revents;
  return r;
}

}  // namespace

Clock& GetClock() {
  Clock* c = gClock.load();
  return c ? *c : TheSystemClock();
}

void SetClock(Clock* clock) {
  // ScopedClock saves the address GetClock gave it and hands it back here; the system clock's
  // address turns into null again.
  gClock.store(clock == &TheSystemClock() ? nullptr : clock);
}

CalendarTime CalendarFromEpochMs(int64_t epochMs, int zoneOffsetMinutes) {
  // The offset goes in before the split, and gmtime_r then applies no zone of its own: epochMs 0
  // with offset 180 gives 10800 seconds, 03:00 on 1 January 1970.
  int64_t local = epochMs + int64_t{zoneOffsetMinutes} * 60000;
  int64_t secs = local / 1000;
  int64_t ms = local % 1000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms splits into 0 s and
  // -1 ms, corrected to -1 s and 999 ms.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  time_t t = static_cast<time_t>(secs);
  tm parts{};
  gmtime_r(&t, &parts);
  CalendarTime c;
  c.year = parts.tm_year + 1900;
  c.month = parts.tm_mon + 1;
  c.day = parts.tm_mday;
  c.hour = parts.tm_hour;
  c.minute = parts.tm_min;
  c.second = parts.tm_sec;
  c.millisecond = static_cast<int>(ms);
  c.dayOfWeek = parts.tm_wday;
  c.zoneOffsetMinutes = zoneOffsetMinutes;
  return c;
}

// --- SystemClock ---

uint64_t SystemClock::Milliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void SystemClock::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CalendarTime SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t secs = ts.tv_sec;
  tm parts{};
  // Used just for the zone offset in force at this moment, daylight saving included; tm_gmtoff is
  // in seconds.
  localtime_r(&secs, &parts);
  int zone = static_cast<int>(parts.tm_gmtoff / 60);
  return CalendarFromEpochMs(int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000, zone);
}

int SystemClock::WaitFd(int fd, short events, uint32_t ms, short* revents) {
  // The deadline is fixed once, so a retry after a signal waits for the remainder and not the full
  // ms again.
  uint64_t deadline = Milliseconds() + ms;
  for (;;) {
    uint64_t now = Milliseconds();
    uint64_t left = deadline > now ? deadline - now : 0;
    // poll takes an int and treats a negative time-out as endless, hence the upper bound.
    int r = PollOnce(fd, events, static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left), revents);
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool SystemClock::WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                uint32_t ms, const std::function<bool()>& pred) {
  return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

// --- ManualClock ---

ManualClock::ManualClock(uint64_t startMs, uint32_t realPollMs)
    : now_(startMs), realPollMs_(realPollMs) {}

// Moves the time forward but never back. A failed exchange reloads cur, so if another thread has
// meanwhile gone from 100 to 200, a call for 150 ends without a change.
void ManualClock::AdvanceTo(uint64_t t) {
  uint64_t cur = now_.load();
  while (cur < t && !now_.compare_exchange_weak(cur, t)) {
  }
}

void ManualClock::Advance(uint64_t ms) {
  now_.fetch_add(ms);
}

void ManualClock::SetCalendar(int64_t epochMs, int zoneOffsetMinutes) {
  epochMs_ = epochMs;
  zoneMinutes_ = zoneOffsetMinutes;
}

void ManualClock::Sleep(uint32_t ms) {
  Advance(ms);
  // Let real peers run; a polling loop on Sleep alone would otherwise starve them.
  std::this_thread::yield();
}

CalendarTime ManualClock::Now() {
  // The virtual milliseconds are added to the base, so advancing the clock moves the calendar too.
  return CalendarFromEpochMs(epochMs_.load() + static_cast<int64_t>(now_.load()),
                             zoneMinutes_.load());
}

// Polls for real in short slices; stops early when another thread advanced the virtual time
// past the deadline, and jumps to the deadline once the real budget is spent.
int ManualClock::WaitFd(int fd, short events, uint32_t ms, short* revents) {
  const uint64_t deadline = now_.load() + ms;
  // With ms 0 there is no real budget, and the loop below polls once without blocking.
  const auto realEnd =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms ? realPollMs_.load() : 0);
  for (;;) {
    if (now_.load() >= deadline && ms) {
      // One last look without blocking, so data that arrived before the time was advanced still
      // counts.
      int r = PollOnce(fd, events, 0, revents);
      if (r >= 0 || errno != EINTR) return r;
      continue;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    realEnd - std::chrono::steady_clock::now())
                    .count();
    // Slices of at most 5 ms let the loop notice a time advanced by another thread, which does not
    // wake poll.
    int slice = left <= 0 ? 0 : static_cast<int>(left < 5 ? left : 5);
    int r = PollOnce(fd, events, slice, revents);
    if (r < 0 && errno == EINTR) continue;
    if (r != 0) return r;
    // left was taken before the poll, so a final poll with slice 0 has found nothing by the time
    // the clock jumps.
    if (left <= 0) {
      AdvanceTo(deadline);
      return 0;
    }
  }
}

bool ManualClock::WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                uint32_t ms, const std::function<bool()>& pred) {
  const uint64_t deadline = now_.load() + ms;
  const auto realEnd =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms ? realPollMs_.load() : 0);
  for (;;) {
    if (pred()) return true;
    if (now_.load() >= deadline) return false;
    if (std::chrono::steady_clock::now() >= realEnd) {
      AdvanceTo(deadline);
      // Checked again because the condition may depend on the time that has just jumped.
      return pred();
    }
    // Releases the lock so that other threads can change what pred reads. The short limit is
    // needed because advancing the virtual time does not notify cv.
    cv.wait_for(lock, std::chrono::milliseconds(2));
  }
}

}  // namespace vrk
