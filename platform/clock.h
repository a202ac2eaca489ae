// The process clock: millisecond tick, BIOS tick, calendar time and every blocking wait of the
// platform. Tests replace it with a ManualClock so that long time-outs run in milliseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vrk {

struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 4;          // 0 Sunday .. 6 Saturday
  int zoneOffsetMinutes = 0;  // local time minus UTC
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic milliseconds since an arbitrary start; the other ticks derive from it.
  virtual uint64_t Milliseconds() = 0;
  // 32-bit millisecond tick; wraps after 49.7 days. Compare with unsigned differences.
  uint32_t TickCount() { return static_cast<uint32_t>(Milliseconds()); }
  // BIOS timer ticks (1193182 / 65536 = 18.2065 per second) from the same source.
  uint32_t BiosTicks() { return static_cast<uint32_t>(Milliseconds() * 1193182ull / 65536000ull); }

  virtual void Sleep(uint32_t ms) = 0;
  virtual CalendarTime Now() = 0;

  // poll() on one descriptor for at most ms: >0 ready (revents stored when asked), 0 time-out,
  // -1 failure (errno set). EINTR is retried within the deadline.
  virtual int WaitFd(int fd, short events, uint32_t ms, short* revents = nullptr) = 0;

  // Waits on cv (lock held by the caller) until pred() holds or ms pass; returns pred().
  // pred is called with the lock held.
  virtual bool WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                             uint32_t ms, const std::function<bool()>& pred) = 0;
};

// The real clock: CLOCK_MONOTONIC and the local calendar time.
class SystemClock : public Clock {
 public:
  uint64_t Milliseconds() override;
  void Sleep(uint32_t ms) override;
  CalendarTime Now() override;
  int WaitFd(int fd, short events, uint32_t ms, short* revents = nullptr) override;
  bool WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                     const std::function<bool()>& pred) override;
};

// Virtual time for tests. Sleep advances the time instead of sleeping. A wait first polls for
// real for a short while (realPollMs), so that a peer thread or a peer on a pseudo-terminal
// still gets through; when nothing arrives the virtual time jumps to the wait's deadline.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint64_t startMs = 0, uint32_t realPollMs = 50);

  void Advance(uint64_t ms);
  // Calendar time at virtual millisecond 0, as milliseconds since 1970 UTC, and the zone.
  void SetCalendar(int64_t epochMs, int zoneOffsetMinutes = 0);
  void SetRealPollMs(uint32_t ms) { realPollMs_ = ms; }

  uint64_t Milliseconds() override { return now_.load(); }
  void Sleep(uint32_t ms) override;
  CalendarTime Now() override;
  int WaitFd(int fd, short events, uint32_t ms, short* revents = nullptr) override;
  bool WaitCondition(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                     const std::function<bool()>& pred) override;

 private:
  void AdvanceTo(uint64_t t);

  std::atomic<uint64_t> now_;
  std::atomic<uint32_t> realPollMs_;
  std::atomic<int64_t> epochMs_{0};
  std::atomic<int> zoneMinutes_{0};
};

// The process clock; SetClock(nullptr) returns to the system clock. The clock set must outlive
// every wait that runs on it.
Clock& GetClock();
void SetClock(Clock* clock);

// Installs a clock for one scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(&GetClock()) { SetClock(&clock); }
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// Calendar fields of a time in milliseconds since 1970 UTC shifted by the zone offset.
CalendarTime CalendarFromEpochMs(int64_t epochMs, int zoneOffsetMinutes);

}  // namespace vrk
