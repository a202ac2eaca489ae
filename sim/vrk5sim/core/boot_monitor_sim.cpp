/*
 * Plays a boot monitor on a serial line: one thread reads bytes, and OnByte steps through '$', a
 * letter and its operands, then erases, loads or compares a flash image in memory. Replies are
 * written by that same thread, held back byte by byte when the line is paced. With a flash file
 * set, erases and loads also rewrite that file. The mutex stays held while a chunk is handled,
 * waits included, so Flash and Commands may block for that long.
 */
#include "sim/vrk5sim/core/boot_monitor_sim.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/replace_file.h"

namespace vrk::sim {

// The image starts erased, all bytes 0xFF. The probe may be empty; the speed then counts as 0.
BootMonitorSim::BootMonitorSim(std::function<uint32_t()> speedProbe)
    : speedProbe_(std::move(speedProbe)), flash_(kFlashSize, 0xFF) {}

BootMonitorSim::~BootMonitorSim() {
  Stop();
}

// An existing file must have exactly the flash size and replaces the image; one that cannot be
// opened for reading is written from the current image. An empty string means success.
std::string BootMonitorSim::SetFlashFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  flashPath_ = path;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (data.size() != kFlashSize)
      return path + " is not a flash image of " + std::to_string(kFlashSize) + " bytes";
    flash_ = std::move(data);
    return {};
  }
  const int err = WriteFileReplacing(path, flash_.data(), flash_.size());
  return err ? path + ": " + std::strerror(err) : std::string();
}

void BootMonitorSim::SetFaults(const BootMonitorFaults& f) {
  std::lock_guard lock(mutex_);
  faults_ = f;
}

// Call it only when no thread is running, since assigning over a joinable std::thread ends the
// program.
void BootMonitorSim::Start(int fd) {
  fd_ = fd;
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void BootMonitorSim::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

std::vector<uint8_t> BootMonitorSim::Flash() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

std::vector<MonitorCommand> BootMonitorSim::Commands() const {
  std::lock_guard lock(mutex_);
  return log_;
}

// At 9600 bit/s a byte takes 1041666 ns. Zero means no pacing, which also covers a missing probe
// or a speed of 0.
std::chrono::nanoseconds BootMonitorSim::ByteTime() const {
  const uint32_t speed = paced_ && speedProbe_ ? speedProbe_() : 0;
  if (!speed) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(10'000'000'000ull / speed);  // 8N1: ten bits a byte
}

void BootMonitorSim::WaitUntil(std::chrono::steady_clock::time_point t) {
  // A sleep overshoots by tens of microseconds; the last stretch is waited out by spinning.
  const auto spin = std::chrono::microseconds(200);
  if (t - std::chrono::steady_clock::now() > spin) std::this_thread::sleep_until(t - spin);
  while (std::chrono::steady_clock::now() < t) {
  }
}

void BootMonitorSim::Loop() {
  uint8_t buf[512];
  while (running_) {
    // Paced, the line is watched without a pause, as a UART sees a byte the moment it ends.
    pollfd p{fd_, POLLIN, 0};
    // Paced, poll is skipped altogether, so the descriptor must be non-blocking or Stop would wait
    // on the read.
    if (!paced_ && ::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    const auto arrived = std::chrono::steady_clock::now();
    if (n <= 0) {
      // A paced line with nothing to read (EAGAIN) is tried again at once; end of file and other
      // errors pause briefly.
      if (!paced_ || (n < 0 && errno != EAGAIN)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(paced_ ? 1 : 10));
      }
      continue;
    }
    std::lock_guard lock(mutex_);
    // Measured once a chunk, so a speed change counts from the next read.
    byteTime_ = ByteTime();
    for (ssize_t i = 0; i < n; ++i) {
      if (byteTime_.count()) {
        // A byte is the monitor's once it has crossed the line, after the one before it.
        rxDone_ = std::max(rxDone_, i == 0 ? arrived : rxDone_) + byteTime_;
        WaitUntil(rxDone_);
      }
      OnByte(buf[i]);
    }
  }
}

void BootMonitorSim::Send(const std::string& bytes) {
  // Only the replies stop; commands are still carried out and logged. mute_ lasts until the next
  // 'P'.
  if (faults_.silent || mute_) return;
  if (byteTime_.count()) {
    // Each byte reaches the program once it has crossed the line, one after the other.
    for (char b : bytes) {
      // After a pause the byte starts now, otherwise when the previous one has ended.
      txDone_ = std::max(txDone_, std::chrono::steady_clock::now()) + byteTime_;
      WaitUntil(txDone_);
      Write(std::string(1, b));
    }
    return;
  }
  Write(bytes);
}

void BootMonitorSim::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size() && running_) {
    const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void BootMonitorSim::Echo(uint8_t b) {
  if (faults_.noEcho) return;
  // The wrong echo flips bit 5, which turns 'L' into 'l'.
  Send(std::string(1, static_cast<char>(faults_.wrongEcho ? b ^ 0x20 : b)));
}

void BootMonitorSim::Save() {
  if (!flashPath_.empty()) WriteFileReplacing(flashPath_, flash_.data(), flash_.size());
}

// record_ holds the count, the address high and low byte, the type and then the data. Returns the
// status byte for the reply: 0 for success, 1 for a failure.
uint8_t BootMonitorSim::LoadOrCompare(bool load) {
  const uint8_t count = record_[0], type = record_[3];
  const uint8_t* data = record_.data() + 4;
  if (type == 2) {
    // Moves the base for later data records: a first data byte of 0x10 gives 65536.
    base_ = uint32_t{data[0]} * 4096;
    return 0;
  }
  if (type != 0) return 0;
  const uint32_t at = base_ + uint32_t{record_[1]} * 256 + record_[2];
  // A record that runs past the end is refused whole, before any byte changes.
  if (at + count > kFlashSize) return 1;
  bool same = true;
  for (uint8_t i = 0; i < count; ++i) {
    // Loading can only clear bits, as in real flash, where only an erase sets them. 0xF0 loaded
    // over 0x0F leaves 0x00, which the comparison below reports as a failure.
    if (load) flash_[at + i] &= data[i];
    same = same && flash_[at + i] == data[i];
  }
  if (load && count) Save();
  return same ? 0 : 1;
}

void BootMonitorSim::OnByte(uint8_t b) {
  switch (state_) {
    case 0:
      if (b == '$') {
        Send("$");  // the echo faults act on the letters and counts that follow
        state_ = 1;
      }
      return;
    case 1: {
      // Back to waiting for '$' by default; letters that take operands set their own state after
      // this, and an unknown letter is dropped without a reply.
      state_ = 0;
      letter_ = static_cast<char>(b);
      const uint32_t speed = speedProbe_ ? speedProbe_() : 0;
      switch (b) {
        case 'P':
          log_.push_back({'P', speed, 0});
          mute_ = false;
          base_ = 0;  // a new session starts in page 0
          // With the '$' already echoed, the prompt "$PROM>\r\n\0" is complete.
          Send(std::string("PROM>\r\n", 7) + std::string(1, '\0'));
          return;
        case 'E':
          log_.push_back({'E', speed, 0});
          Echo(b);
          // The letter is echoed before the erase and the status follows it, so the program gets
          // two separate replies.
          std::fill(flash_.begin(), flash_.end(), 0xFF);
          Save();
          Send(std::string(1, faults_.badStatus ? '\1' : '\0'));
          return;
        case 'C':
          Echo(b);
          state_ = 2;
          return;
        case 'L':
        case 'R':
          Echo(b);
          record_.clear();
          state_ = 3;
          return;
        case 'G':
          log_.push_back({'G', speed, 0});
          Echo(b);
          base_ = 0;
          return;
        default:
          return;
      }
    }
    case 2: {
      state_ = 0;
      log_.push_back({'C', speedProbe_ ? speedProbe_() : 0, b});
      uint8_t status = 1;
      if (b < 8) {
        // Sector 2 covers bytes 32768 to 49151. A number above 7 erases nothing and answers 1.
        std::fill(flash_.begin() + b * 16384, flash_.begin() + (b + 1) * 16384, 0xFF);
        Save();
        status = 0;
      }
      Send(std::string(1, static_cast<char>(faults_.badStatus ? 1 : status)));
      return;
    }
    case 3:
      record_.push_back(b);
      if (record_.size() == 1) {
        // Tested at the count byte: with a limit of 3, once three records are counted the next one
        // gets neither echo nor status. A negative limit turns this off.
        if (faults_.silentAfterRecord >= 0 && records_ >= faults_.silentAfterRecord) mute_ = true;
        Echo(b);  // the count
      }
      // Four header bytes, the data and one byte after it: a count of 16 makes 21 bytes. Nothing
      // is sent between the echo of the count and the status.
      if (record_.size() >= 5u + record_[0]) {
        state_ = 0;
        log_.push_back({letter_, speedProbe_ ? speedProbe_() : 0, record_[0]});
        ++records_;
        // 'R' takes the same record but only compares it, leaving the flash unchanged.
        const uint8_t status = LoadOrCompare(letter_ == 'L');
        Send(std::string(1, static_cast<char>(faults_.badStatus ? 1 : status)));
      }
      return;
    default:
      state_ = 0;
  }
}

}  // namespace vrk::sim
