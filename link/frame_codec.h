// Frames between the PC and the analyser: STX, the escaped payload, CR; no length, no checksum.
// Payload bytes 0x02, 0x0A, 0x0D, 0x10 and 0x1B travel as DLE, byte XOR 0x20. The analyser
// acknowledges every frame with a single ACK byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrk {

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kLf = 0x0A;
inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kEsc = 0x1B;

// Whether the PC escapes the byte. The analyser's side also escapes ACK, because the PC's
// receiver takes a raw ACK for an acknowledgement wherever it appears.
bool NeedsEscape(uint8_t b, bool escapeAck = false);
void AppendEscaped(std::vector<uint8_t>& out, uint8_t b, bool escapeAck = false);
// STX, the escaped payload, CR.
std::vector<uint8_t> EncodeFrame(const uint8_t* payload, size_t n, bool escapeAck = false);

// 16-bit words as little-endian payload bytes, and back (an odd last byte is ignored).
std::vector<uint8_t> WordsToBytes(const uint16_t* words, size_t count);
std::vector<uint16_t> BytesToWords(const uint8_t* bytes, size_t n);

// The PC's receive byte machine. Raw 0x0A and 0x1B are ORed into the flag word (they open a
// frame without resetting it); a frame keeps its first 506 bytes, later ones overwrite a spare
// slot behind it.
class FrameReceiver {
 public:
  static constexpr uint32_t kInFrame = 0x002;
  static constexpr uint32_t kDlePending = 0x010;
  static constexpr uint32_t kAckSeen = 0x200;
  static constexpr int32_t kMaxFrame = 506;
  static constexpr size_t kBufferSize = 512;

  // Advances by one byte; 1 when the byte completed a frame.
  int ReceiveByte(uint8_t b);

  bool AckSeen() const { return (LinkFlags & kAckSeen) != 0; }
  void SetAckSeen(bool seen) {
    if (seen)
      LinkFlags |= kAckSeen;
    else
      LinkFlags &= ~kAckSeen;
  }
  // Back to the state after opening: no frame, nothing pending.
  void Reset();

  uint32_t LinkFlags = 0;
  std::array<uint8_t, kBufferSize> RxBuffer{};
  int32_t RxLength = 0;
  uint8_t FrameComplete = 0;
  uint32_t FrameLength = 0;
};

}  // namespace vrk
