#include "filemgr/core/sio_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk::fm {
namespace {

// Takes at most 256 data bytes, which is what the buffer can hold once each is escaped.
std::vector<uint8_t> I(int ns, int nr, int consumer, int cmd, std::vector<uint8_t> data) {
  uint8_t out[kMaxFrameBytes];
  const size_t n =
      EncodeIFrame(out, ns, nr, consumer, cmd, data.data(), static_cast<int>(data.size()));
  return {out, out + n};
}

std::vector<uint8_t> S(int type, int nr, int consumer) {
  uint8_t out[16];
  return {out, out + EncodeSFrame(out, type, nr, consumer)};
}

TEST(SioCodec, CrcCheckValueAndWireVectors) {
  const std::string digits = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xBB3D);
  // In 0x47 the bits are 0x40 for an I-frame, N(S) 0 and N(R) 7. Command 21 is 0x15 and travels as
  // 0x95, with bit 7 set, so a header byte of this kind cannot look like a SYN.
  EXPECT_EQ(I(0, 7, 7, 21, {}),
            (std::vector<uint8_t>{0x16, 0x47, 0x87, 0x95, 0x80, 0xD7, 0xA0, 0xD7}));
  EXPECT_EQ(S(kAck, 0, 7), (std::vector<uint8_t>{0x16, 0x80, 0x87, 0xD4, 0xB0, 0xB3}));
  // The length byte 0x82 counts the two data bytes before escaping; on the wire each becomes DLE
  // and the byte plus 0x20, so 0x16 goes as 0x10 0x36.
  EXPECT_EQ(I(0, 7, 7, 6, {0x10, 0x16}),
            (std::vector<uint8_t>{0x16, 0x47, 0x87, 0x86, 0x82, 0x10, 0x30, 0x10, 0x36, 0xD6, 0xEE,
                                  0x8F}));
}

TEST(SioCodec, LargestFrameRoundTripsWithNineBitFields) {
  std::vector<uint8_t> data(256);
  // Only bytes that need escaping, for the longest possible frame: 5 bytes up to the length, 2 x
  // 256 of data and 3 of CRC make 520.
  for (size_t i = 0; i < data.size(); ++i) data[i] = i % 2 ? 0x16 : 0x10;
  const auto wire = I(5, 3, 2, 511, data);
  EXPECT_EQ(wire.size(), kMaxFrameBytes);
  SioFrameParser p;
  SioFrameParser::Result last = SioFrameParser::kNone;
  for (uint8_t b : wire) last = p.Push(b);
  ASSERT_EQ(last, SioFrameParser::kGoodI);
  EXPECT_EQ(p.cmd, 511);
  EXPECT_EQ(p.len, 256);
  EXPECT_EQ(std::vector<uint8_t>(p.data, p.data + 256), data);
  EXPECT_EQ((p.ctl1 >> 3) & 7, 5);
  EXPECT_EQ(p.ctl1 & 7, 3);
  EXPECT_EQ(p.ctl2 & 7, 2);
}

// What the receiver makes of a spoilt frame, and whether the good frame that follows it
// still comes through.
TEST(SioCodec, ReceiverVerdicts) {
  const auto good = I(1, 7, 7, 9, {1, 2, 3});
  auto badCrc = I(0, 7, 7, 9, {1, 2, 3});
  // Flips the lowest bit of a CRC byte and leaves bit 7 alone, so only the CRC comparison can
  // fail.
  badCrc[badCrc.size() - 2] ^= 0x01;
  auto sBadCrc = S(kAck, 0, 7);
  sBadCrc.back() ^= 0x01;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int bad;  // verdicts kBad before the good frame
  };
  // Faults in the header, and a bad CRC in an S-frame, are dropped without a verdict. kBad comes
  // only for an I-frame whose header was already accepted.
  const std::vector<Case> cases = {
      {"bare SYN in the data", {0x16, 0x47, 0x87, 0x89, 0x83, 1, 0x16}, 1},
      {"DLE then DLE", {0x16, 0x47, 0x87, 0x89, 0x83, 1, 0x10, 0x10}, 1},
      {"DLE then SYN", {0x16, 0x47, 0x87, 0x89, 0x83, 1, 0x10}, 1},  // the good frame's SYN
      {"bad CRC", badCrc, 1},
      {"command 0 is skipped", {0x16, 0x47, 0x87, 0x80, 0x80}, 0},
      {"length 257 is skipped", {0x16, 0x47, 0x97, 0x81, 0x81}, 0},
      {"control 2 without bit 7", {0x16, 0x47, 0x07}, 0},
      {"command byte without bit 7", {0x16, 0x47, 0x87, 0x05}, 0},
      {"control 1 type 00", {0x16, 0x07}, 0},
      {"S-frame with bits 6-3 set", {0x16, 0x80, 0xC7}, 0},
      {"S-frame with a bad CRC", sBadCrc, 0},
      {"line noise", {0x00, 0xFF, 0x10, 0x47}, 0},
  };
  for (const Case& c : cases) {
    SioFrameParser p;
    int bad = 0, goodI = 0;
    auto bytes = c.bytes;
    // The parser is not reset before the good frame, so it has to find its own way back.
    bytes.insert(bytes.end(), good.begin(), good.end());
    for (uint8_t b : bytes) {
      const auto r = p.Push(b);
      bad += r == SioFrameParser::kBad;
      goodI += r == SioFrameParser::kGoodI;
    }
    EXPECT_EQ(bad, c.bad) << c.what;
    EXPECT_EQ(goodI, 1) << c.what;
    EXPECT_EQ(p.cmd, 9) << c.what;
    EXPECT_EQ(p.len, 3) << c.what;
  }
}

TEST(SioCodec, SynInsideAFaultyHeaderStartsTheNextFrame) {
  // The command byte is a SYN (no bit 7): the frame that it opens is taken at once.
  std::vector<uint8_t> bytes = {0x16, 0x47, 0x87};
  const auto good = I(0, 7, 7, 4, {7});
  bytes.insert(bytes.end(), good.begin(), good.end());
  SioFrameParser p;
  int frames = 0;
  // Were the second SYN merely discarded as a bad command byte, the rest would be skipped and the
  // count would be 0.
  for (uint8_t b : bytes) frames += p.Push(b) == SioFrameParser::kGoodI;
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(p.cmd, 4);
}

}  // namespace
}  // namespace vrk::fm
