/*
 * Exchanges framed, byte-stuffed data over a serial driver, in two variants that share one
 * receiver state. An opening call checks the line signals and ends with a ready exchange; after
 * that the caller polls. A SIOGetch call takes at most one received byte: STX starts a frame,
 * payload goes into the shared buffer, and CR marks it complete for SIORecv to fetch before the
 * next STX discards it. Sending is stop-and-wait: SIOSend uses up the acknowledge bit and refuses
 * until polling has seen an ACK, so a sender must keep polling between frames.
 */
#include "dos/lib/sio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dos/platform/bios_clock.h"

namespace vrk::dos {
namespace {

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kDle = 0x10;
constexpr uint8_t kEsc = 0x1B;
constexpr int kNormalSpeedIndex = 3;  // 9600 bit/s, where every opening starts

// A deadline n ticks from now, truncated to whole ticks; passed once the clock is beyond it.
uint32_t Deadline(double ticks) {
  // At tick 1000 a wait of 1.82 gives 1001, which counts as passed from tick 1002 on.
  return static_cast<uint32_t>(std::trunc(BiosTicks() + ticks));
}
bool Passed(uint32_t deadline) {
  // The signed view makes a time still ahead negative: 1000 - 1001 is -1, not a huge unsigned
  // number.
  return static_cast<int32_t>(BiosTicks() - deadline) > 0;
}
// Polling loops give the line a moment when nothing is waiting.
void Idle() {
  PauseMs(1);
}

char HDigit(uint16_t v) {
  // The mask keeps only the low four bits, so callers may pass a shifted value that still has
  // higher bits.
  return "0123456789ABCDEF"[v & 0x0F];
}

}  // namespace

uint32_t SpeedOfIndex(int index) {
  return index >= 0 && index < 8 ? RateCodeSpeed(PORT_SPEED[index]) : 0;
}

void SioLink::Start(int port) {
  port_ = port;
  io_state_ = kIoAck;
  chr_mask_ = 0;
  csz_ = 0;
  overflow_ = false;
}

int SioLink::FossilExit(int code) {
  fossil_.Release(port_);
  return code;
}

uint16_t SioLink::GetReady() {
  // Peeking first keeps Get from being called on an empty queue; the caller sees kFossilNothing
  // instead of a byte.
  return fossil_.Peek(port_) != kFossilNothing ? fossil_.Get(port_) : kFossilNothing;
}

void SioLink::Store(uint8_t c) {
  // One byte stays free for the terminating zero.
  if (csz_ < kBufferSize - 1) {
    cadr_[csz_++] = c;
  } else {
    overflow_ = true;
  }
}

void SioLink::EndFrame() {
  io_state_ &= ~kIoInFrame;
  if (overflow_) {
    // A frame longer than any packet cannot be trusted in part: drop it whole.
    overflow_ = false;
    csz_ = 0;
    return;
  }
  // Store stops at 1023 bytes, so this index is at most 1023, the last cell of the buffer.
  cadr_[csz_] = 0;
  io_state_ |= kIoFrameComplete;
}

bool SioLink::NextByte(bool ctsCounts, uint16_t& b, uint16_t& m) {
  if (fossil_.Peek(port_) == kFossilNothing) {
    const uint16_t st = fossil_.Status(port_);
    // Loss bits are noted only when no byte waits, so input still queued is delivered first. Later
    // polls do not clear them; Start does.
    if (ctsCounts && !(st & kStatusCts)) io_state_ |= kIoCtsLost;
    if (!(st & kStatusDsr)) io_state_ |= kIoDsrLost;
    return false;
  }
  // The mask left by a DLE applies to exactly one following byte. It is taken and cleared here,
  // before Receive may set it again for the next one.
  m = chr_mask_;
  chr_mask_ = 0;
  b = fossil_.Get(port_);
  return b != kFossilNothing;
}

uint16_t SioLink::Receive(uint16_t b, uint16_t m) {
  // The raw byte is compared before unmasking, so a stuffed control value cannot act as one: DLE
  // 0x22 becomes data 0x02 and does not start a frame.
  switch (b) {
    case kStx:
      // The frame before is overwritten from here on: it is no longer complete.
      csz_ = 0;
      overflow_ = false;
      io_state_ = static_cast<uint16_t>((io_state_ | kIoInFrame) & ~kIoFrameComplete);
      return io_state_;
    case kAck:
      io_state_ |= kIoAck;
      return io_state_;
    case kDle:
      chr_mask_ = 0x20;
      return io_state_;
    case kEsc:
      // The ESC bit goes into the result only, not into io_state_, so it is reported for a single
      // poll. The text result below works the same way.
      return io_state_ | kIoEsc;  // a pending DLE is forgotten
    default: {
      const uint8_t c = static_cast<uint8_t>(b ^ m);
      if (io_state_ & kIoInFrame) {
        Store(c);
        return io_state_;
      }
      return io_state_ | kIoText | c;
    }
  }
}

// Both ends must be at 9600 on entry, and speedIndex must be 1 to 7, since it serves as the digit
// sent and as the table index. Index 5 sends "$S5"; index 3 skips the switch and goes straight to
// the CR exchange.
int SioLink::AgreeSpeed(int speedIndex) {
  if (speedIndex != kNormalSpeedIndex) {
    // The echo must be there after 100 ms; a byte not yet come reads as -1 and fails.
    const uint8_t digit = static_cast<uint8_t>('0' + speedIndex);
    PutRaw('$');
    PutRaw('S');
    PutRaw(digit);
    PauseMs(100);
    if (fossil_.Peek(port_) == kFossilNothing) return FossilExit(kSioNoAnswer);
    for (uint8_t expected : {static_cast<uint8_t>('$'), static_cast<uint8_t>('S'), digit}) {
      if (GetReady() != expected) return FossilExit(kSioWrongAnswer);
    }
    // Our side changes speed only after the whole echo has matched, because the echo still arrives
    // at the old speed. The CR exchange below then proves the new one.
    fossil_.SetLine(port_, PORT_SPEED[speedIndex]);
  }
  PutRaw(kCr);
  PauseMs(100);
  if (fossil_.Peek(port_) == kFossilNothing) return FossilExit(kSioNoAnswer);
  return GetReady() == kCr ? kSioReady : FossilExit(kSioWrongAnswer);
}

int SioLink::SIORecv(void* buffer, uint16_t count) {
  if (!(io_state_ & kIoFrameComplete)) return 0;
  // The frame is used up even if count is 0 or too small for it; the part that did not fit cannot
  // be fetched by a second call.
  io_state_ &= ~kIoFrameComplete;
  if (count == 0 || csz_ == 0) return 0;
  const uint16_t n = std::min(count, csz_);
  std::memcpy(buffer, cadr_.data(), n);
  return n;
}

int SioLink::SIOSend(const void* buffer, uint16_t count) {
  if (!(io_state_ & kIoAck) || count == 0) return 0;
  // The bit is cleared before sending, so an ACK received afterwards can only set it anew. Start
  // sets it at the beginning, which lets the first frame go out.
  io_state_ &= ~kIoAck;
  PutRaw(kStx);
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (uint16_t i = 0; i < count; ++i) SIOPutch(p[i]);
  PutRaw(kCr);
  return count;
}

void SioLink::SIOPutch(uint8_t b) {
  // These values would steer the receiver if sent plain, so each goes out as DLE and the byte with
  // bit 0x20 flipped: CR 0x0D becomes 0x10 0x2D.
  if (b == kStx || b == kLf || b == kCr || b == kDle || b == kEsc) {
    PutRaw(kDle);
    PutRaw(b ^ 0x20);
  } else {
    PutRaw(b);
  }
}

void SioLink::SIOEscH(uint16_t v) {
  // Sends the low twelve bits as three digits, high digit first: 0x1A3 goes out as "1A3".
  for (char c : {static_cast<char>(kEsc), 'H', HDigit(v >> 8), HDigit(v >> 4), HDigit(v)})
    PutRaw(static_cast<uint8_t>(c));
}

void SioLink::SIOEsc_L(uint16_t v) {
  for (char c : {static_cast<char>(kEsc), '%', 'L', HDigit(v >> 4), HDigit(v)})
    PutRaw(static_cast<uint8_t>(c));
}

void SioLink::SIOEsc_R(uint16_t v) {
  for (char c : {static_cast<char>(kEsc), '%', 'R', HDigit(v)}) PutRaw(static_cast<uint8_t>(c));
}

void SioLink::SIOEsc(const char* text) {
  PutRaw(kEsc);
  for (; text && *text; ++text) PutRaw(static_cast<uint8_t>(*text));
}

int SioLink::SIOExit() {
  PutRaw(kEsc);
  PutRaw('Z');
  // The pause comes before the port is released, to give the two bytes time to leave.
  PauseMs(200);
  FossilExit(0);
  return 0;
}

// --- library revision ---

int Sio::FossilExit(int code) {
  fossil_.SetDtr(port_, false);
  PauseMs(100);
  fossil_.Release(port_);
  return code;
}

int Sio::SIOInit(int port, int speedIndex, int mode) {
  Start(port);
  mode_ = mode;
  if (speedIndex < 1 || speedIndex > 7) return kSioBadSpeed;
  if (fossil_.Init(port_) != kFossilSignature) return kSioNoDriver;
  // A normal opening starts at 9600 and leaves the requested speed to AgreeSpeed. A reset opening
  // sets the requested speed at once and negotiates none.
  fossil_.SetLine(port_, PORT_SPEED[mode_ == 0 ? kNormalSpeedIndex : speedIndex]);
  fossil_.FlowControl(port_, kFlowRtsCts);

  // DSR must read on at every poll for about 0.1 s; input meanwhile is thrown away.
  uint32_t stableEnd = Deadline(1.82);
  // The overall limit is about 1.1 s for a normal opening and 20.1 s for a reset opening.
  // ResetOpening gets the same deadline, so time spent waiting for DSR is taken from its share.
  const uint32_t finalDeadline =
      static_cast<uint32_t>(std::trunc(BiosTicks() + 1.82 + (mode_ == 0 ? 18.2 : 20 * 18.2)));
  for (;;) {
    if (Passed(finalDeadline)) return FossilExit(kSioNoDsr);
    if (fossil_.Status(port_) & kStatusDsr) {
      if (GetReady() == kFossilNothing) Idle();
    } else {
      // A single poll without DSR restarts the stable period from now.
      stableEnd = Deadline(1.82);
      Idle();
    }
    if (Passed(stableEnd)) break;
  }
  if (mode_ != 0) return ResetOpening(finalDeadline);

  if (!(fossil_.Status(port_) & kStatusCts)) return FossilExit(kSioNoCts);
  return AgreeSpeed(speedIndex);
}

// Sends the reset, then an STX after each of five 0.1 s periods, and needs three STX in a row
// back. An LF then asks for the final CR.
int Sio::ResetOpening(uint32_t finalDeadline) {
  PutRaw(kEsc);
  PutRaw('Z');
  int run = 0;
  // Counts consecutive STX bytes; another byte sets the run back to 0. The run carries over from
  // the sending phase into the wait below.
  auto count = [&run](uint16_t b) { run = b == kStx ? run + 1 : 0; };
  for (int i = 0; i < 5; ++i) {
    const uint32_t end = Deadline(1.82);
    while (!Passed(end)) {
      const uint16_t b = GetReady();
      if (b != kFossilNothing) {
        count(b);
        continue;
      }
      if (!(fossil_.Status(port_) & (kStatusCts | kStatusDsr))) return FossilExit(kSioNoDsr);
      Idle();
    }
    PutRaw(kStx);
  }
  while (run < 3) {
    if (Passed(finalDeadline)) return FossilExit(kSioNoAnswer);
    const uint16_t b = GetReady();
    if (b != kFossilNothing) {
      count(b);
    } else if (!(fossil_.Status(port_) & kStatusDsr)) {
      return FossilExit(kSioNoDsr);
    } else {
      Idle();
    }
  }
  PutRaw(kLf);
  for (;;) {
    if (Passed(finalDeadline)) return FossilExit(kSioNoAnswer);
    const uint16_t b = GetReady();
    if (b == kCr) return kSioReady;
    // STX bytes still under way from the exchange above may precede the CR and are skipped.
    if (b == kStx) continue;
    if (b != kFossilNothing) return FossilExit(kSioWrongAnswer);
    if (!(fossil_.Status(port_) & kStatusDsr)) return FossilExit(kSioNoDsr);
    Idle();
  }
}

uint16_t Sio::SIOGetch() {
  uint16_t b = 0, m = 0;
  // Loss of CTS is recorded only after a normal opening.
  if (!NextByte(mode_ == 0, b, m)) return io_state_;
  if (b == kCr) {
    // Only a CR inside a frame completes one; a stray CR must not offer the old frame again.
    if (io_state_ & kIoInFrame) EndFrame();
    return io_state_;
  }
  return Receive(b, m);
}

// --- the flash programmer's revision ---

int BurnSio::SIOInit(int port, int speedIndex) {
  Start(port);
  const uint16_t first = static_cast<uint16_t>(fossil_.Status(port_) << 8);
  const uint16_t second = static_cast<uint16_t>(fossil_.Status(port_) << 8);
  auto dropInput = [this] {
    while (GetReady() != kFossilNothing) {
    }
  };
  // Bit 0x08 of the status, shifted to 0x0800, must be set in two reads taken before Init. In that
  // case the line speed is left alone, speedIndex is not looked at, and ESC 'Q' is the whole ready
  // exchange.
  if ((first & 0x0800) && (second & 0x0800)) {
    if (fossil_.Init(port_) != kFossilSignature) return kSioNoDriver;
    const uint16_t st = fossil_.Status(port_);
    if (!(st & kStatusDsr)) return FossilExit(kSioNoDsr);
    if (!(st & kStatusCts)) return FossilExit(kSioNoCts);
    fossil_.FlowControl(port_, kFlowRtsCts);
    PauseMs(60);
    dropInput();
    PutRaw(kEsc);
    PutRaw('Q');
    PauseMs(100);
    if (fossil_.Peek(port_) == kFossilNothing) return FossilExit(kSioNoAnswer);
    return GetReady() == kEsc ? kSioReady : FossilExit(kSioWrongAnswer);
  }
  if (fossil_.Init(port_) != kFossilSignature) return kSioNoDriver;
  const uint16_t st = fossil_.Status(port_);
  if (!(st & kStatusDsr)) return FossilExit(kSioNoDsr);
  if (!(st & kStatusCts)) return FossilExit(kSioNoCts);
  if (speedIndex < 1 || speedIndex > 7) return FossilExit(kSioBadSpeed);
  fossil_.SetLine(port_, PORT_SPEED[kNormalSpeedIndex]);
  fossil_.FlowControl(port_, kFlowRtsCts);
  PauseMs(60);
  // Old input has to go before AgreeSpeed, which takes the first waiting byte as the answer.
  dropInput();
  return AgreeSpeed(speedIndex);
}

uint16_t BurnSio::SIOGetch() {
  uint16_t b = 0, m = 0;
  if (!NextByte(true, b, m)) return io_state_;
  if (b == kLf) {
    // The bit stays in the state until a CR arrives, so later results show that a line is open.
    io_state_ |= kIoLineFeed;
    return io_state_ | kIoText | kLf;
  }
  if (b == kCr) {
    if (io_state_ & kIoInFrame) {
      EndFrame();
      io_state_ &= ~kIoLineFeed;
      return io_state_;
    }
    io_state_ &= ~(kIoInFrame | kIoLineFeed);
    // The state has already dropped the line feed bit; it is added to this one result so the
    // caller sees it together with the CR.
    return io_state_ | kIoText | kIoLineFeed | kCr;
  }
  return Receive(b, m);
}

void BurnSio::SIOQuit() {
  PutRaw(kEsc);
  PutRaw('S');
  PauseMs(200);
}

}  // namespace vrk::dos
