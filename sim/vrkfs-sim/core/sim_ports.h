// Ports of the simulated file server: the pseudo-terminal's master as a serial port (with an
// optional pace in bit/s), and a port wrapper that spoils, drops or repeats frames on their
// way out. One frame goes out per write, so the wrapper sees whole frames.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "platform/pty.h"
#include "platform/serial_port.h"

namespace vrk::fm::sim {

class PtyMasterPort : public SerialPort {
 public:
  PtyMasterPort(PtyPair& pty, uint32_t paceBps) : pty_(pty), paceBps_(paceBps) {}
  bool Configure(const PortSettings&) override { return true; }
  int Read(void* buf, size_t n, uint32_t timeoutMs) override;
  int Write(const void* buf, size_t n, uint32_t timeoutMs) override;
  bool PurgeBuffers(bool, bool) override { return true; }
  bool Flush(uint32_t) override { return true; }
  int Available() override;
  bool ModemStatus(ModemLines& lines) override {
    lines = {true, true};
    return true;
  }
  bool SetDtr(bool) override { return true; }
  bool Close() override {
    closed_ = true;
    return true;
  }
  bool IsOpen() const override { return !closed_; }
  int LastError() const override { return pty_.LastError(); }

 private:
  void Pace(size_t n);
  PtyPair& pty_;
  uint32_t paceBps_;
  bool closed_ = false;
};

// What the wrapper does to the frames it writes. I-frames are counted from 1 per connection.
struct FrameFaults {
  std::set<int> corruptI;   // these I-frames go out with a spoilt trailer
  std::set<int> dropI;      // these are not sent
  std::set<int> repeatI;    // these go out twice
  int withholdAcks = 0;     // the next n Acks are not sent
  int losePollAnswers = 0;  // the next n PollAnswers are not sent
  // Random faults per I-frame (corrupt, drop, repeat) and per Ack / PollAnswer (lost), in
  // parts per thousand, from a fixed seed.
  int randomPerMille = 0;
  int randomAckPerMille = 0;
  uint32_t seed = 1;
};

class FaultPort : public SerialPort {
 public:
  explicit FaultPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}
  void SetFaults(const FrameFaults& f);
  // Frames spoilt, dropped or repeated so far.
  int FaultsApplied();
  int IFramesWritten();

  bool Configure(const PortSettings& s) override { return inner_->Configure(s); }
  int Read(void* buf, size_t n, uint32_t timeoutMs) override {
    return inner_->Read(buf, n, timeoutMs);
  }
  int Write(const void* buf, size_t n, uint32_t timeoutMs) override;
  bool PurgeBuffers(bool i, bool o) override { return inner_->PurgeBuffers(i, o); }
  bool Flush(uint32_t ms) override { return inner_->Flush(ms); }
  int Available() override { return inner_->Available(); }
  bool ModemStatus(ModemLines& lines) override { return inner_->ModemStatus(lines); }
  bool SetDtr(bool on) override { return inner_->SetDtr(on); }
  bool Close() override { return inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  int LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<SerialPort> inner_;
  std::mutex mutex_;
  FrameFaults faults_;
  std::mt19937 rng_{1};
  int iCount_ = 0;
  int applied_ = 0;
};

}  // namespace vrk::fm::sim
