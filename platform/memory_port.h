// Two connected in-memory serial port ends for tests: what one end writes the other reads.
// Each end reports the DSR and CTS lines a test sets on it; a hang-up makes both ends fail
// and report the lines off; single operations can be made to fail with a given errno.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/serial_port.h"

namespace vrk {

struct MemoryPortShared;

enum class PortOp { Configure, Read, Write, Purge, Flush, ModemStatus, Close };

class MemoryPortPair {
 public:
  class End : public SerialPort {
   public:
    bool Configure(const PortSettings& settings) override;
    int Read(void* buf, size_t n, uint32_t timeoutMs) override;
    int Write(const void* buf, size_t n, uint32_t timeoutMs) override;
    bool PurgeBuffers(bool input, bool output) override;
    bool Flush(uint32_t timeoutMs = 1000) override;
    int Available() override;
    bool ModemStatus(ModemLines& lines) override;
    bool SetDtr(bool on) override;
    bool Close() override;
    bool IsOpen() const override;
    int LastError() const override;

    // The lines this end reports (both on at start).
    void SetModemLines(bool dsr, bool cts);
    void SetDsr(bool on);
    void SetCts(bool on);
    // Every later call of op fails with err (0 stops it).
    void FailOperation(PortOp op, int err);
    // The settings last configured on this end and on the other one.
    PortSettings Settings() const;
    PortSettings PeerSettings() const;
    int PurgeCount() const;

   private:
    friend class MemoryPortPair;
    End(std::shared_ptr<MemoryPortShared> shared, int side);
    bool Fail(int err);
    int FailureFor(PortOp op) const;

    std::shared_ptr<MemoryPortShared> shared_;
    int side_;
  };

  MemoryPortPair();
  // The two ends; each may be handed out as a SerialPort and closed on its own.
  End& A() { return *a_; }
  End& B() { return *b_; }
  std::unique_ptr<End> TakeA() { return std::move(a_); }
  std::unique_ptr<End> TakeB() { return std::move(b_); }
  // The line is cut: both ends' reads and writes fail with EIO, their lines read off.
  void HangUp();

 private:
  std::shared_ptr<MemoryPortShared> shared_;
  std::unique_ptr<End> a_;
  std::unique_ptr<End> b_;
};

}  // namespace vrk
