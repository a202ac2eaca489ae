/*
 * Checks the framing of bytes on the line in both directions. EncodeFrame() puts the data between
 * STX and CR and replaces each control byte by DLE and that byte XOR 0x20. FrameReceiver undoes
 * this one byte at a time: ReceiveByte() returns true when a frame is complete, and the data then
 * lies in the first FrameLength bytes of RxBuffer. An ACK is not data; it only sets a flag.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FrameEncode, EscapesControlBytesButNotAck) {
  const uint16_t prefix[] = {10};
  const uint16_t calibr[] = {13};
  auto frame = [](const uint16_t* w, size_t n, bool escapeAck = false) {
    // Words go out low byte first: 10 becomes 0A 00, and after escaping 10 2A 00.
    const Bytes p = WordsToBytes(w, n);
    return EncodeFrame(p.data(), p.size(), escapeAck);
  };
  EXPECT_EQ(frame(prefix, 1), (Bytes{0x02, 0x10, 0x2A, 0x00, 0x0D}));
  EXPECT_EQ(frame(calibr, 1), (Bytes{0x02, 0x10, 0x2D, 0x00, 0x0D}));
  const Bytes all{0x02, 0x06, 0x0A, 0x0D, 0x10, 0x1B, 0x41};
  EXPECT_EQ(EncodeFrame(all.data(), all.size()), (Bytes{0x02, 0x10, 0x22, 0x06, 0x10, 0x2A, 0x10,
                                                        0x2D, 0x10, 0x30, 0x10, 0x3B, 0x41, 0x0D}));
  // The analyser's side escapes ACK too.
  EXPECT_EQ(EncodeFrame(all.data(), 2, true), (Bytes{0x02, 0x10, 0x22, 0x10, 0x26, 0x0D}));
}

struct RxCase {
  const char* name;
  Bytes wire;
  Bytes frame;  // the last complete frame
  bool ackSeen;
};

Bytes Feed(FrameReceiver& rx, const Bytes& wire, int* completed = nullptr) {
  Bytes last;
  for (uint8_t b : wire) {
    if (rx.ReceiveByte(b)) {
      // Copied at the moment of completion, because the bytes that follow go into the same buffer.
      last.assign(rx.RxBuffer.begin(), rx.RxBuffer.begin() + rx.FrameLength);
      if (completed) ++*completed;
    }
  }
  return last;
}

TEST(FrameReceive, ByteMachineCases) {
  // An LF opens a frame without emptying the buffer, whereas STX starts afresh. A pending DLE
  // outlives the STX, so 0x41 arrives as 0x41 XOR 0x20, which is 0x61.
  const RxCase cases[] = {
      {"escaped STX", {0x02, 0x05, 0x10, 0x22, 0x0D}, {0x05, 0x02}, false},
      {"ACK between frames", {0x06, 0x02, 0x01, 0x0D}, {0x01}, true},
      {"ACK inside a frame, data kept", {0x02, 0x01, 0x06, 0x03, 0x0D}, {0x01, 0x03}, true},
      {"stray LF opens a frame from what is stored",
       {0x0D, 0x41, 0x42, 0x0A, 0x43, 0x0D},
       {0x41, 0x42, 0x43},
       false},
      {"DLE outside a frame XORs the next frame's first byte",
       {0x10, 0x02, 0x41, 0x42, 0x0D},
       {0x61, 0x42},
       false},
      {"raw ESC sets in-frame and DLE pending", {0x0D, 0x1B, 0x41, 0x0D}, {0x61}, false},
      {"STX restarts a frame", {0x02, 0x41, 0x02, 0x42, 0x0D}, {0x42}, false},
      {"high bytes are data", {0x02, 0x80, 0xFF, 0x0D}, {0x80, 0xFF}, false},
  };
  for (const auto& c : cases) {
    FrameReceiver rx;
    const Bytes got = Feed(rx, c.wire);
    EXPECT_EQ(got, c.frame) << c.name;
    EXPECT_EQ(rx.AckSeen(), c.ackSeen) << c.name;
  }
}

TEST(FrameReceive, LongFrameIsCutAt506) {
  FrameReceiver rx;
  Bytes wire{0x02};
  // The values run from 0x20 to 0x79 and include no control byte, so every one is stored as it is.
  for (int i = 0; i < 600; ++i) wire.push_back(static_cast<uint8_t>(0x20 + i % 90));
  wire.push_back(0x0D);
  int completed = 0;
  const Bytes got = Feed(rx, wire, &completed);
  EXPECT_EQ(completed, 1);
  ASSERT_EQ(got.size(), 506u);
  // Wire byte 0 is the STX, so data byte 505 is wire byte 506: the start of the frame is kept and
  // the excess dropped.
  EXPECT_EQ(got[505], wire[506]);
  // Bytes outside frames never run past the buffer either.
  FrameReceiver outside;
  Feed(outside, Bytes(5000, 0x41));
  EXPECT_EQ(outside.RxLength, 506);
}

TEST(FrameRoundTrip, EveryByteValueSurvives) {
  Bytes payload;
  for (int i = 0; i < 256; ++i) payload.push_back(static_cast<uint8_t>(i));
  FrameReceiver rx;
  // ACK must be escaped here: a raw 0x06 would set the flag and be missing from the payload.
  const Bytes wire = EncodeFrame(payload.data(), payload.size(), true);
  EXPECT_EQ(Feed(rx, wire), payload);
  EXPECT_FALSE(rx.AckSeen());
}

}  // namespace
}  // namespace vrk
