// Frames of the file-server link: SYN, two control bytes, for an information frame a 9-bit
// command and length and the DLE-escaped data, then a CRC-16 spread over three trailer bytes
// whose fixed bits keep them clear of SYN and DLE.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk::fm {

inline constexpr uint8_t kSyn = 0x16;
inline constexpr uint8_t kDle = 0x10;
inline constexpr int kMaxFrameData = 256;
inline constexpr int kMaxCommand = 511;
// The largest frame: header, 256 data bytes all escaped, trailer.
inline constexpr size_t kMaxFrameBytes = 5 + 2 * kMaxFrameData + 3;

enum SioFrameType : uint8_t { kAck = 0, kReject = 1, kPollAnswer = 2, kPoll = 3, kBreak = 4 };

// CRC-16 with the reflected polynomial 0xA001, initial 0, no final XOR.
uint16_t Crc16Update(uint16_t crc, uint8_t byte);
uint16_t Crc16(const uint8_t* data, size_t n);

// Builds frames into out (at least kMaxFrameBytes); returns the byte count.
size_t EncodeIFrame(uint8_t* out, int ns, int nr, int consumer, int cmd, const uint8_t* data,
                    int len);
size_t EncodeSFrame(uint8_t* out, int type, int nr, int consumer);

// The receive byte machine. Feed bytes one by one; Push returns what the byte completed.
// A faulty header sends it back to hunting without a verdict; a fault in the data or the
// trailer ends the frame as bad. A SYN that ends or spoils a frame starts the next one.
class SioFrameParser {
 public:
  enum Result { kNone, kGoodS, kGoodI, kBad };

  Result Push(uint8_t b);
  void Reset();

  // The completed frame (valid after kGoodS / kGoodI).
  uint8_t ctl1 = 0, ctl2 = 0;
  int cmd = 0, len = 0;
  uint8_t data[kMaxFrameData] = {};
  // Statistics of the line: SYN bytes seen.
  uint32_t synCount = 0;
  // True while the machine looks for a SYN (bytes pushed then are line noise).
  bool Hunting() const { return state_ == kHunt; }

 private:
  enum State { kHunt, kCtl1, kSCtl2, kICtl2, kCmd, kLen, kData, kDataEsc, kTr1, kTr2, kTr3 };
  Result Restart(uint8_t b, Result r);

  State state_ = kHunt;
  bool iframe_ = false;
  uint16_t crc_ = 0;
  uint16_t check_ = 0;
  int fill_ = 0;
};

}  // namespace vrk::fm
