// A pseudo-terminal pair for tests and simulators: the master stays here, the slave's path is
// published (optionally as a symlink) for a serial port to open. Reads and writes on the master
// never block beyond their time-out (non-blocking master, waits on the process clock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_port.h"

namespace vrk {

struct FdIoResult;

class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Opens the pair with the slave in raw mode. With linkPath the slave is also published as a
  // symlink there (an existing symlink is replaced, any other file is left alone and the open
  // fails with EEXIST). False on failure, errno in LastError().
  bool Open(const std::string& linkPath = {});
  bool IsOpen() const { return master_ >= 0; }

  // The path a port should open: the symlink when one was asked for, else the device.
  const std::string& SlavePath() const { return linkPath_.empty() ? device_ : linkPath_; }
  const std::string& DevicePath() const { return device_; }
  int MasterFd() const { return master_; }

  // Bytes the slave side wrote: returns as soon as any are there (at most n), 0 on time-out,
  // -1 on failure.
  int Read(void* buf, size_t n, uint32_t timeoutMs);
  // Waits for exactly n bytes or the time-out; returns the bytes read.
  int ReadExact(void* buf, size_t n, uint32_t timeoutMs);
  // Writes to the slave side within the time-out; returns the bytes written or -1.
  int Write(const void* buf, size_t n, uint32_t timeoutMs = 1000);
  int Write(const std::string& bytes, uint32_t timeoutMs = 1000) {
    return Write(bytes.data(), bytes.size(), timeoutMs);
  }

  // The line settings the slave side's user configured last (DTR is not visible and is
  // reported on). False when they cannot be read.
  bool SlaveSettings(PortSettings& out) const;

  // Closes the master: the slave side sees a hang-up. The symlink goes too.
  void Close();
  int LastError() const { return lastError_; }

 private:
  int Finish(const FdIoResult& r);

  int master_ = -1;
  int slaveKeeper_ = -1;  // keeps the slave open so the master never reads EIO between users
  std::string device_;
  std::string linkPath_;
  int lastError_ = 0;
};

}  // namespace vrk
