/*
 * Wraps payload bytes in escaped frames for sending and takes received bytes apart again, one per
 * call. Between calls the receiver keeps its state in a flag word, a buffer and a fill count. A
 * completed frame stays in the buffer, its size in FrameLength, until later bytes overwrite it, so
 * the caller must use it before feeding more.
 */
#include "link/frame_codec.h"

#include "platform/byte_order.h"

namespace vrk {

bool NeedsEscape(uint8_t b, bool escapeAck) {
  return b == kStx || b == kLf || b == kCr || b == kDle || b == kEsc || (escapeAck && b == kAck);
}

void AppendEscaped(std::vector<uint8_t>& out, uint8_t b, bool escapeAck) {
  if (NeedsEscape(b, escapeAck)) {
    out.push_back(kDle);
    // 0x0D goes out as 0x10, 0x2D. The XOR moves every escapable byte out of the escaped set, so
    // the second byte can't be taken for a control byte.
    out.push_back(static_cast<uint8_t>(b ^ 0x20));
  } else {
    out.push_back(b);
  }
}

std::vector<uint8_t> EncodeFrame(const uint8_t* payload, size_t n, bool escapeAck) {
  std::vector<uint8_t> out;
  out.reserve(2 * n + 2);
  out.push_back(kStx);
  for (size_t i = 0; i < n; ++i) AppendEscaped(out, payload[i], escapeAck);
  out.push_back(kCr);
  return out;
}

std::vector<uint8_t> WordsToBytes(const uint16_t* words, size_t count) {
  std::vector<uint8_t> out(2 * count);
  for (size_t i = 0; i < count; ++i) le::PutU16(out.data() + 2 * i, words[i]);
  return out;
}

std::vector<uint16_t> BytesToWords(const uint8_t* bytes, size_t n) {
  std::vector<uint16_t> out(n / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = le::GetU16(bytes + 2 * i);
  return out;
}

int FrameReceiver::ReceiveByte(uint8_t b) {
  switch (b) {
    case kStx:
      RxLength = 0;
      LinkFlags |= kInFrame;
      return 0;
    case kAck:
      LinkFlags |= kAckSeen;
      return 0;
    case kCr:
      if (LinkFlags & kInFrame) {
        LinkFlags &= ~kInFrame;
        // RxLength is at most 506 here, so the closing zero fits in the 512 bytes.
        RxBuffer[RxLength] = 0;
        FrameLength = static_cast<uint32_t>(RxLength);
        FrameComplete = 1;
        RxLength = 0;
        return 1;
      }
      RxLength = 0;
      return 0;
    case kDle:
      LinkFlags |= kDlePending;
      return 0;
    case kLf:
    case kEsc:
      // The analyser never sends these raw; the flag word takes them as they are.
      LinkFlags |= b;
      return 0;
    default:
      break;
  }
  if ((LinkFlags & kInFrame) && (LinkFlags & kDlePending)) {
    LinkFlags &= ~kDlePending;
    b ^= 0x20;
  }
  // Bytes outside a frame land here too; the next STX discards them by zeroing RxLength.
  RxBuffer[RxLength] = b;
  if (++RxLength >= kMaxFrame + 1) RxLength = kMaxFrame;
  return 0;
}

void FrameReceiver::Reset() {
  LinkFlags = 0;
  RxLength = 0;
  FrameComplete = 0;
  FrameLength = 0;
}

}  // namespace vrk
