/*
 * Joins two serial port ends through one shared block of state instead of a device. Write appends
 * straight to the other side's input queue and signals the condition variable; Read waits on it
 * through the process clock, then drains its own queue. Every public End method takes the one
 * mutex, and the private helpers rely on that. Closing affects one side, a hang-up both, and each
 * wakes the waiting readers so that they look at the state again. The state is shared-owned, so an
 * end taken out of the pair can outlive it.
 */
#include "platform/memory_port.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/clock.h"

namespace vrk {

struct MemoryPortShared {
  struct Side {
    std::deque<unsigned char> input;  // bytes waiting for this side
    PortSettings settings;
    ModemLines lines{true, true};
    bool open = true;
    int lastError = 0;
    int purges = 0;
    // The errno planted for each operation; 0 or no entry lets it run.
    std::map<PortOp, int> failures;
  };
  std::mutex mutex;
  std::condition_variable changed;
  Side sides[2];
  bool hungUp = false;
};

// The ends use new because End's constructor is private, which make_unique could not reach.
// shared_ is declared first, so it is ready when both ends copy it.
MemoryPortPair::MemoryPortPair()
    : shared_(std::make_shared<MemoryPortShared>()),
      a_(new End(shared_, 0)),
      b_(new End(shared_, 1)) {}

void MemoryPortPair::HangUp() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->hungUp = true;
  shared_->changed.notify_all();
}

MemoryPortPair::End::End(std::shared_ptr<MemoryPortShared> shared, int side)
    : shared_(std::move(shared)), side_(side) {}

// Called with the mutex held.
bool MemoryPortPair::End::Fail(int err) {
  shared_->sides[side_].lastError = err;
  return false;
}

int MemoryPortPair::End::FailureFor(PortOp op) const {
  const auto& s = shared_->sides[side_];
  // A closed end reports EBADF ahead of any planted failure.
  if (!s.open) return EBADF;
  auto it = s.failures.find(op);
  return it == s.failures.end() ? 0 : it->second;
}

bool MemoryPortPair::End::Configure(const PortSettings& settings) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::Configure)) return Fail(err);
  shared_->sides[side_].settings = settings;
  return true;
}

int MemoryPortPair::End::Read(void* buf, size_t n, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::Read)) return Fail(err), -1;
  auto& in = shared_->sides[side_].input;
  // Read holds out for all n bytes, not just the first; a hang-up or a close from another thread
  // ends the wait early.
  auto ready = [&] { return in.size() >= n || shared_->hungUp || !shared_->sides[side_].open; };
  GetClock().WaitCondition(shared_->changed, lock, timeoutMs, ready);
  if (!shared_->sides[side_].open) return Fail(EBADF), -1;
  // Bytes that came before the hang-up are still handed over; only an empty queue fails.
  if (in.empty() && shared_->hungUp) return Fail(EIO), -1;
  // After a time-out this takes what has arrived, possibly 0 bytes, which is no error: with 3 of 8
  // bytes queued it returns 3.
  size_t take = in.size() < n ? in.size() : n;
  auto* out = static_cast<unsigned char*>(buf);
  for (size_t i = 0; i < take; ++i) {
    out[i] = in.front();
    in.pop_front();
  }
  return static_cast<int>(take);
}

// The queue has no limit, so there is no room to wait for and the time-out goes unused.
int MemoryPortPair::End::Write(const void* buf, size_t n, uint32_t) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::Write)) return Fail(err), -1;
  if (shared_->hungUp) return Fail(EIO), -1;
  auto& peer = shared_->sides[1 - side_];
  const auto* in = static_cast<const unsigned char*>(buf);
  // Bytes to a closed end are lost, as on a line with nobody listening.
  if (peer.open) peer.input.insert(peer.input.end(), in, in + n);
  shared_->changed.notify_all();
  return static_cast<int>(n);
}

bool MemoryPortPair::End::PurgeBuffers(bool input, bool) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::Purge)) return Fail(err);
  // Output is never held back here, so only the input has anything to discard.
  if (input) shared_->sides[side_].input.clear();
  // Counts every purge that got this far, even one that cleared no input.
  ++shared_->sides[side_].purges;
  return true;
}

bool MemoryPortPair::End::Flush(uint32_t) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::Flush)) return Fail(err);
  return true;
}

int MemoryPortPair::End::Available() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (!shared_->sides[side_].open) return Fail(EBADF), -1;
  return static_cast<int>(shared_->sides[side_].input.size());
}

bool MemoryPortPair::End::ModemStatus(ModemLines& lines) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (int err = FailureFor(PortOp::ModemStatus)) return Fail(err);
  lines = shared_->hungUp ? ModemLines{} : shared_->sides[side_].lines;
  return true;
}

bool MemoryPortPair::End::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (!shared_->sides[side_].open) return Fail(EBADF);
  // Only the stored settings change; the other end sees it through PeerSettings, while its own DSR
  // stays as set.
  shared_->sides[side_].settings.dtr = on;
  return true;
}

bool MemoryPortPair::End::Close() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  auto& s = shared_->sides[side_];
  if (!s.open) return true;
  // A planted failure leaves the end open with its input intact, so Close can be tried again.
  if (auto it = s.failures.find(PortOp::Close); it != s.failures.end() && it->second) {
    return Fail(it->second);
  }
  s.open = false;
  s.input.clear();
  shared_->changed.notify_all();
  return true;
}

bool MemoryPortPair::End::IsOpen() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->sides[side_].open;
}

int MemoryPortPair::End::LastError() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->sides[side_].lastError;
}

void MemoryPortPair::End::SetModemLines(bool dsr, bool cts) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->sides[side_].lines = {dsr, cts};
}

void MemoryPortPair::End::SetDsr(bool on) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->sides[side_].lines.dsr = on;
}

void MemoryPortPair::End::SetCts(bool on) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->sides[side_].lines.cts = on;
}

void MemoryPortPair::End::FailOperation(PortOp op, int err) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->sides[side_].failures[op] = err;
}

PortSettings MemoryPortPair::End::Settings() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->sides[side_].settings;
}

PortSettings MemoryPortPair::End::PeerSettings() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->sides[1 - side_].settings;
}

int MemoryPortPair::End::PurgeCount() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->sides[side_].purges;
}

}  // namespace vrk
