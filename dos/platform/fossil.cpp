/*
 * Carries out serial driver calls on one open port at a time. Init opens the port; the other calls
 * first check that their port number is the one being served and otherwise do nothing or give an
 * idle answer. Received bytes enter a ring through Fill, which Peek and Status call once the ring
 * is empty, and Get takes them out. An EIO from the port sets a hang-up mark that stops further
 * reads until the port is released and opened again.
 */
#include "dos/platform/fossil.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/system_error.h"

namespace vrk::dos {
namespace {

// A dead line must not hold a program for ever in a send.
constexpr uint32_t kPutTimeoutMs = 2000;

}  // namespace

uint32_t RateCodeSpeed(uint8_t parameters) {
  static constexpr uint32_t kSpeeds[8] = {19200, 38400, 57600, 115200, 1200, 2400, 4800, 9600};
  // For 0xE3 the top three bits are 7, which gives 9600.
  return kSpeeds[parameters >> 5];
}

void ApplyFraming(uint8_t parameters, PortSettings& settings) {
  // For 0xE3 the low bits give 5 + 3 = 8 data bits, one stop bit and no parity.
  settings.dataBits = 5 + (parameters & 0x03);
  settings.stopBits = (parameters & 0x04) ? 2 : 1;
  switch ((parameters >> 3) & 0x03) {
    case 1:
      settings.parity = Parity::Odd;
      break;
    case 3:
      settings.parity = Parity::Even;
      break;
    default:
      settings.parity = Parity::None;
      break;
  }
}

bool Fossil::WaitReceive(int port, uint32_t ms) {
  Clock& clock = GetClock();
  const uint64_t end = clock.Milliseconds() + ms;
  for (;;) {
    // Looked at before the deadline, so a wait of 0 ms still finds a byte that is already there.
    if (Peek(port) != kFossilNothing) return true;
    if (clock.Milliseconds() >= end) return false;
    clock.Sleep(1);
  }
}

std::string PortOpenFailure(const Fossil& fossil, int port) {
  const int err = fossil.OpenError();
  return SystemErrorMessage(ComPortPath(port + 1), err ? err : ENODEV, ErrorSubject::Device);
}

SerialFossil::SerialFossil(Opener opener) : opener_(std::move(opener)) {
  if (!opener_) {
    opener_ = [](int port, int* error) { return OpenComPort(port + 1, error); };
  }
}

SerialFossil::~SerialFossil() {
  if (serial_) serial_->Close();
}

uint16_t SerialFossil::Init(int port) {
  // A repeated Init on the served port keeps the open line, its settings and the bytes in the
  // ring.
  if (Serves(port)) return kFossilSignature;
  if (port < 0) return 0;
  // The old port is given up before the new one is tried, so after a failed open no port is
  // served.
  if (serial_) Release(port_);
  int error = 0;
  auto serial = opener_(port, &error);
  if (!serial) {
    openError_ = error ? error : ENODEV;
    return 0;
  }
  serial_ = std::move(serial);
  port_ = port;
  hungUp_ = false;
  head_ = count_ = 0;
  settings_ = PortSettings{};  // 9600 8N1, DTR on: the state the open left
  return kFossilSignature;
}

void SerialFossil::Release(int port) {
  if (!Serves(port)) return;
  serial_->Close();
  serial_.reset();
  port_ = -1;
  head_ = count_ = 0;
}

void SerialFossil::SetDtr(int port, bool on) {
  if (!Serves(port)) return;
  settings_.dtr = on;
  serial_->SetDtr(on);
}

uint16_t SerialFossil::SetLine(int port, uint8_t parameters) {
  if (!Serves(port)) return 0;
  // Changed on a copy, so settings_ keeps the last values the port accepted if Configure refuses.
  PortSettings s = settings_;
  s.baud = RateCodeSpeed(parameters);
  ApplyFraming(parameters, s);
  if (serial_->Configure(s)) settings_ = s;
  return Status(port);
}

uint16_t SerialFossil::Put(int port, uint8_t byte) {
  if (!Serves(port)) return 0;
  if (serial_->Write(&byte, 1, kPutTimeoutMs) < 0 && serial_->LastError() == EIO) hungUp_ = true;
  return Status(port);
}

void SerialFossil::Fill() {
  if (!serial_ || hungUp_ || count_ == ring_.size()) return;
  // Read into the free part of the ring, at most up to its end per call.
  const size_t tail = (head_ + count_) % ring_.size();
  // The free part runs to the end of the array or up to head_. With head_ 4000 and count_ 50, tail
  // is 4050 and room 46; with head_ 100 and count_ 4000, tail wraps to 4 and room is 96. A full
  // ring would also give tail == head_, so it must be ruled out first.
  const size_t room = tail >= head_ ? ring_.size() - tail : head_ - tail;
  const int n = serial_->Read(ring_.data() + tail, room, 0);
  if (n > 0) {
    count_ += static_cast<size_t>(n);
  } else if (n < 0 && serial_->LastError() == EIO) {
    hungUp_ = true;
  }
}

uint16_t SerialFossil::Peek(int port) {
  if (!Serves(port)) return kFossilNothing;
  if (count_ == 0) Fill();
  // A received 0xFF comes back as 0x00FF and stays distinct from the 0xFFFF for nothing waiting.
  return count_ ? ring_[head_] : kFossilNothing;
}

bool SerialFossil::WaitReceive(int port, uint32_t ms) {
  if (!Serves(port)) return false;
  if (Peek(port) != kFossilNothing) return true;
  if (hungUp_) return false;
  // The first byte is waited for on the line (no polling delay), the rest read ahead.
  const size_t tail = (head_ + count_) % ring_.size();
  // Peek found the ring empty, so there is room for this byte at tail.
  const int n = serial_->Read(ring_.data() + tail, 1, ms);
  if (n > 0) {
    ++count_;
    Fill();
    return true;
  }
  if (n < 0 && serial_->LastError() == EIO) hungUp_ = true;
  return false;
}

uint16_t SerialFossil::Get(int port) {
  if (!Serves(port)) return kFossilNothing;
  // A driver waits for the byte; a line that hung up never brings one.
  while (Peek(port) == kFossilNothing) {
    if (hungUp_ || !serial_) return kFossilNothing;
    GetClock().Sleep(1);
  }
  const uint8_t b = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  --count_;
  return b;
}

uint16_t SerialFossil::Status(int port) {
  uint16_t st = kStatusAlwaysSet;
  if (!Serves(port)) return st;
  if (count_ == 0) Fill();
  if (count_) st |= kStatusDataReady;
  st |= kStatusTxHoldEmpty | kStatusTxEmpty;  // every send is written through
  ModemLines lines;
  // After a hang-up the lines are not asked, so CTS and DSR read as off.
  if (!hungUp_ && serial_->ModemStatus(lines)) {
    if (lines.cts) st |= kStatusCts;
    if (lines.dsr) st |= kStatusDsr;
  }
  return st;
}

void SerialFossil::PurgeOutput(int port) {
  if (Serves(port)) serial_->PurgeBuffers(false, true);
}

void SerialFossil::PurgeInput(int port) {
  if (!Serves(port)) return;
  serial_->PurgeBuffers(true, false);
  // Bytes already read ahead lie outside the port's own buffer and would otherwise survive the
  // purge.
  head_ = count_ = 0;
}

void SerialFossil::FlowControl(int port, uint8_t mask) {
  if (!Serves(port)) return;
  // Only hardware flow control exists on the platform's ports; XON/XOFF is left off.
  PortSettings s = settings_;
  // A mask without this bit turns hardware flow control off again.
  s.rtsCts = (mask & kFlowRtsCts) != 0;
  if (serial_->Configure(s)) settings_ = s;
}

}  // namespace vrk::dos
