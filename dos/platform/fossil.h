// The serial driver interface of the service programs: the calls of a resident serial driver on
// one port (initialise, line parameters, send, receive, peek, status, DTR, purge, flow control,
// release), here over the platform's serial ports. Port n is COM n+1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace vrk::dos {

// Answer of a successful initialisation.
inline constexpr uint16_t kFossilSignature = 0x1954;
// Peek and receive with nothing waiting.
inline constexpr uint16_t kFossilNothing = 0xFFFF;

// Status word: line status in the high byte, modem status in the low byte.
enum FossilStatus : uint16_t {
  kStatusDataReady = 0x0100,
  kStatusTxHoldEmpty = 0x2000,
  kStatusTxEmpty = 0x4000,
  kStatusAlwaysSet = 0x0008,  // reported set by every driver
  kStatusCts = 0x0010,
  kStatusDsr = 0x0020,
};

// Flow-control mask bits of the flow-control call.
enum FossilFlow : uint8_t { kFlowXonOut = 0x01, kFlowRtsCts = 0x02, kFlowXonIn = 0x08 };

class Fossil {
 public:
  virtual ~Fossil() = default;
  virtual uint16_t Init(int port) = 0;                         // 04h
  virtual void Release(int port) = 0;                          // 05h
  virtual void SetDtr(int port, bool on) = 0;                  // 06h
  virtual uint16_t SetLine(int port, uint8_t parameters) = 0;  // 00h: rate code and framing
  virtual uint16_t Put(int port, uint8_t byte) = 0;            // 01h: waits for room
  virtual uint16_t Get(int port) = 0;                          // 02h: waits for a byte
  virtual uint16_t Peek(int port) = 0;                         // 0Ch
  virtual uint16_t Status(int port) = 0;                       // 03h
  virtual void PurgeOutput(int port) = 0;                      // 09h
  virtual void PurgeInput(int port) = 0;                       // 0Ah
  virtual void FlowControl(int port, uint8_t mask) = 0;        // 0Fh

  // Waits at most ms for a received byte; true when one is waiting. A driver polls; a port
  // can wait on the line itself.
  virtual bool WaitReceive(int port, uint32_t ms);
  // errno of the last initialisation that failed (0 when the driver does not know).
  virtual int OpenError() const { return 0; }
};

// Why the driver could not serve port (0-based): its device and the system's reason, in the
// programs' language (UTF-8), e.g. "/dev/ttyS1: занято другой программой".
std::string PortOpenFailure(const Fossil& fossil, int port);

// Speed in bit/s of a line-parameter byte's rate code (bits 7-5). The two codes the standard
// gives to 300 and 600 bit/s run 57600 and 115200, as the analyser link uses them.
uint32_t RateCodeSpeed(uint8_t parameters);
// Framing of a line-parameter byte (bits 4-0) applied to settings.
void ApplyFraming(uint8_t parameters, PortSettings& settings);

// The driver over a serial port opened on Init. One port is served at a time; calls for any
// other port act as on a port no driver serves. Received bytes are read ahead in chunks into a
// ring, so polling one byte at a time costs no system call while bytes are waiting.
class SerialFossil : public Fossil {
 public:
  using Opener = std::function<std::unique_ptr<SerialPort>(int port, int* error)>;
  // The default opener opens COM port+1 through the platform's COM map.
  explicit SerialFossil(Opener opener = {});
  ~SerialFossil() override;

  uint16_t Init(int port) override;
  void Release(int port) override;
  void SetDtr(int port, bool on) override;
  uint16_t SetLine(int port, uint8_t parameters) override;
  uint16_t Put(int port, uint8_t byte) override;
  uint16_t Get(int port) override;
  uint16_t Peek(int port) override;
  uint16_t Status(int port) override;
  void PurgeOutput(int port) override;
  void PurgeInput(int port) override;
  void FlowControl(int port, uint8_t mask) override;
  bool WaitReceive(int port, uint32_t ms) override;

  // errno of the last failed open, for the programs' messages.
  int OpenError() const override { return openError_; }
  // The settings last applied to the port.
  const PortSettings& Settings() const { return settings_; }

 private:
  bool Serves(int port) const { return port_ >= 0 && port == port_ && serial_; }
  void Fill();

  Opener opener_;
  std::unique_ptr<SerialPort> serial_;
  int port_ = -1;
  int openError_ = 0;
  bool hungUp_ = false;
  PortSettings settings_;
  std::array<uint8_t, 4096> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace vrk::dos
