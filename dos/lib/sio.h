// The byte link to the analyser over the serial driver: opening and speed agreement, a polled
// receiver that turns the byte stream into frames, acknowledgements and text bytes, stuffed
// frame sending, the analyser's escape commands and closing. Two revisions: Sio (the library's,
// used by the link commands) and BurnSio (the flash programmer's identification link).
#pragma once

#include <array>
#include <cstdint>

#include "dos/platform/fossil.h"

namespace vrk::dos {

// io_state bits. The ESC and text bits occur only in SIOGetch's result.
enum IoState : uint16_t {
  kIoLineFeed = 0x0100,  // BurnSio: a line feed came, its line has not ended yet
  kIoAck = 0x0200,
  kIoEsc = 0x0400,
  kIoInFrame = 0x0800,
  kIoCtsLost = 0x1000,
  kIoDsrLost = 0x2000,
  kIoFrameComplete = 0x4000,
  kIoText = 0x8000,
};

enum SioInitResult : int {
  kSioReady = 0,
  kSioNoDriver = 1,
  kSioNoDsr = 2,
  kSioNoCts = 3,
  kSioNoAnswer = 4,
  kSioWrongAnswer = 5,
  kSioBadSpeed = 6,
};

// Line-parameter byte per speed index 0..7 (1200 .. 115200 bit/s, 8N1).
inline constexpr std::array<uint8_t, 8> PORT_SPEED = {0x83, 0xA3, 0xC3, 0xE3,
                                                      0x03, 0x23, 0x43, 0x63};
// Speed in bit/s of a speed index, 0 outside 0..7.
uint32_t SpeedOfIndex(int index);

// What both revisions share: the module state, sending, collecting and closing.
class SioLink {
 public:
  static constexpr uint16_t kBufferSize = 1024;

  explicit SioLink(Fossil& fossil) : fossil_(fossil) {}
  virtual ~SioLink() = default;

  // Copies the completed frame (at most count bytes); 0 when none is waiting.
  int SIORecv(void* buffer, uint16_t count);
  // Sends a frame when the last one was acknowledged; the count, or 0 when not sent.
  int SIOSend(const void* buffer, uint16_t count);
  void SIOPutch(uint8_t byte);
  void SIOEscH(uint16_t value);
  void SIOEsc_L(uint16_t value);
  void SIOEsc_R(uint16_t value);
  void SIOEsc(const char* text);
  // Resets the analyser (ESC 'Z') and releases the port.
  int SIOExit();

  // True when a received byte waits in the driver (polling loops rest otherwise).
  bool ByteWaiting() { return fossil_.Peek(port_) != kFossilNothing; }
  uint16_t IoState() const { return io_state_; }
  uint16_t FrameSize() const { return csz_; }
  int Port() const { return port_; }

 protected:
  void Start(int port);
  // Releases the port; the library revision lowers DTR and waits first.
  virtual int FossilExit(int code);
  uint16_t GetReady();
  void PutRaw(uint8_t b) { fossil_.Put(port_, b); }
  // Stores a payload byte; a frame longer than the buffer is marked and later dropped whole.
  void Store(uint8_t c);
  // A CR inside a frame: completes it unless it overflowed.
  void EndFrame();
  // The speed switch (for an index other than 9600's) and the ready exchange: '$' 'S' digit
  // echoed, then CR answered by CR, each within 100 ms.
  int AgreeSpeed(int speedIndex);
  // One poll: false when nothing is waiting (the line losses are noted then).
  bool NextByte(bool ctsCounts, uint16_t& b, uint16_t& m);
  // The bytes both revisions treat alike: STX, ACK, DLE, ESC and data.
  uint16_t Receive(uint16_t b, uint16_t m);

  Fossil& fossil_;
  int port_ = 0;
  uint16_t io_state_ = 0;
  uint16_t chr_mask_ = 0;
  uint16_t csz_ = 0;
  bool overflow_ = false;
  std::array<uint8_t, kBufferSize> cadr_{};
};

// The library revision.
class Sio : public SioLink {
 public:
  using SioLink::SioLink;
  // mode 0: normal opening with speed agreement; any other value: reset opening.
  int SIOInit(int port, int speedIndex, int mode = 0);
  uint16_t SIOGetch();

 protected:
  int FossilExit(int code) override;

 private:
  int ResetOpening(uint32_t finalDeadline);
  int mode_ = 0;
};

// The flash programmer's revision: line feeds and CRs outside frames are text.
class BurnSio : public SioLink {
 public:
  using SioLink::SioLink;
  int SIOInit(int port, int speedIndex);
  uint16_t SIOGetch();
  // ESC 'S' and 200 ms; the port stays open.
  void SIOQuit();
};

}  // namespace vrk::dos
