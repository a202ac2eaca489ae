/*
 * Carries the simulated instrument's bytes over the pseudo-terminal at an optional line speed, and
 * can spoil outgoing frames on the way. FaultPort::Write picks an action for each buffer under its
 * mutex, then passes it on to inner_ whole, altered, twice or not at all.
 */
#include "sim/vrkfs-sim/core/sim_ports.h"

#include <sys/ioctl.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/fd_io.h"

namespace vrk::fm::sim {

void PtyMasterPort::Pace(size_t n) {
  if (!paceBps_ || !n) return;
  // Ten bits a byte on an 8N1 line.
  std::this_thread::sleep_for(std::chrono::microseconds(n * 10'000'000ull / paceBps_));
}

int PtyMasterPort::Read(void* buf, size_t n, uint32_t timeoutMs) {
  if (closed_) return -1;
  const FdIoResult r = ReadWithDeadline(pty_.MasterFd(), buf, n, timeoutMs, true);
  if (r.count > 0) Pace(static_cast<size_t>(r.count));
  // The client may be away between connections; that is no failure of this side.
  return r.count < 0 && r.error == EIO ? 0 : r.count;
}

int PtyMasterPort::Write(const void* buf, size_t n, uint32_t timeoutMs) {
  if (closed_) return -1;
  // Waits first, so the bytes do not arrive before a real line could have delivered them.
  Pace(n);
  return pty_.Write(buf, n, timeoutMs);
}

int PtyMasterPort::Available() {
  int n = 0;
  if (ioctl(pty_.MasterFd(), FIONREAD, &n) != 0) return -1;
  return n;
}

void FaultPort::SetFaults(const FrameFaults& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = f;
  // Reseeding makes a run of random faults repeatable. The frame count is not reset here, so frame
  // numbers in the new faults go on from it.
  rng_.seed(f.seed);
}

int FaultPort::FaultsApplied() {
  std::lock_guard<std::mutex> lock(mutex_);
  return applied_;
}

int FaultPort::IFramesWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  return iCount_;
}

int FaultPort::Write(const void* buf, size_t n, uint32_t timeoutMs) {
  const auto* b = static_cast<const uint8_t*>(buf);
  enum { kSend, kDrop, kCorrupt, kRepeat } action = kSend;
  {
    // The lock covers the decision alone; a slow write does not hold up SetFaults.
    std::lock_guard<std::mutex> lock(mutex_);
    if (n >= 3 && b[0] == 0x16 && (b[1] & 0xC0) == 0x40) {
      // Frames count from 1. A number in several sets is dropped first, then corrupted, then
      // repeated.
      const int k = ++iCount_;
      if (faults_.dropI.count(k))
        action = kDrop;
      else if (faults_.corruptI.count(k))
        action = kCorrupt;
      else if (faults_.repeatI.count(k))
        action = kRepeat;
      else if (faults_.randomPerMille && static_cast<int>(rng_() % 1000) < faults_.randomPerMille)
        action = static_cast<decltype(action)>(kDrop + rng_() % 3);
    } else if (n >= 3 && b[0] == 0x16 && (b[1] & 0xC0) == 0x80) {
      // Bits 3 to 5 hold the type: 0x80 gives 0 and 0x90 gives 2.
      const int type = (b[1] >> 3) & 7;
      int* lose = type == 0   ? &faults_.withholdAcks
                  : type == 2 ? &faults_.losePollAnswers
                              : nullptr;
      if (lose && *lose > 0) {
        --*lose;
        action = kDrop;
      } else if ((type == 0 || type == 2) && faults_.randomAckPerMille &&
                 static_cast<int>(rng_() % 1000) < faults_.randomAckPerMille) {
        action = kDrop;
      }
    }
    if (action != kSend) ++applied_;
  }
  switch (action) {
    case kDrop:
      // Reports full success, so the sender finds out about the loss only from the other side.
      return static_cast<int>(n);
    case kCorrupt: {
      // A copy is spoiled because the caller's buffer must stay intact.
      std::vector<uint8_t> copy(b, b + n);
      copy[n - 1] ^= 0x01;  // still a trailer byte, but the wrong one
      return inner_->Write(copy.data(), n, timeoutMs);
    }
    case kRepeat: {
      const int r = inner_->Write(buf, n, timeoutMs);
      // The second copy follows only a complete first one, and its own result is ignored.
      if (r == static_cast<int>(n)) inner_->Write(buf, n, timeoutMs);
      return r;
    }
    case kSend:
      break;
  }
  return inner_->Write(buf, n, timeoutMs);
}

}  // namespace vrk::fm::sim
