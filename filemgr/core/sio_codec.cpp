/*
 * Turns link frames into bytes and back. The encoders write through a Builder that keeps a running
 * CRC, and the parser repeats that CRC over the raw bytes as they arrive, so both must cover the
 * same bytes: from the SYN up to the trailer, escape bytes included. The parser holds one frame at
 * a time, and its fields must be used before the next Push.
 */
#include "filemgr/core/sio_codec.h"

#include <array>

namespace vrk::fm {

namespace {

// Works out at compile time what eight shift steps do to each low byte, so an update costs one
// lookup. Entry 1, for example, ends as 0xC0C1.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint16_t, 256> kTable = MakeTable();

struct Builder {
  uint8_t* out;
  size_t n = 0;
  uint16_t crc = 0;
  void Put(uint8_t b) {
    out[n++] = b;
    crc = Crc16Update(crc, b);
  }
  // Splits the CRC into 2, 7 and 7 bits, lowest first, and bypasses Put so that the value doesn't
  // change meanwhile. A CRC of 0xC0C1 gives 0xD5, 0xB0, 0xE0.
  void Trailer() {
    out[n++] = static_cast<uint8_t>(0xD4 | (crc & 3));
    out[n++] = static_cast<uint8_t>(0x80 | ((crc >> 2) & 0x7F));
    out[n++] = static_cast<uint8_t>(0x80 | ((crc >> 9) & 0x7F));
  }
};

}  // namespace

uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
}

uint16_t Crc16(const uint8_t* data, size_t n) {
  uint16_t c = 0;
  for (size_t i = 0; i < n; ++i) c = Crc16Update(c, data[i]);
  return c;
}

// The length must be 0 to 256 and isn't checked here. The top two bits of command and length share
// the second control byte: command 300 puts 2 there and 0xAC in its own byte. Header bytes have a
// high bit set, so none can equal SYN or DLE and they need no escape.
size_t EncodeIFrame(uint8_t* out, int ns, int nr, int consumer, int cmd, const uint8_t* data,
                    int len) {
  Builder b{out};
  b.Put(kSyn);
  b.Put(static_cast<uint8_t>(0x40 | ((ns & 7) << 3) | (nr & 7)));
  b.Put(static_cast<uint8_t>(0x80 | (((cmd >> 7) & 3) << 5) | (((len >> 7) & 3) << 3) |
                             (consumer & 7)));
  b.Put(static_cast<uint8_t>(0x80 | (cmd & 0x7F)));
  b.Put(static_cast<uint8_t>(0x80 | (len & 0x7F)));
  for (int i = 0; i < len; ++i) {
    const uint8_t d = data[i];
    if (d == kSyn || d == kDle) {
      b.Put(kDle);
      // SYN goes out as 0x10 0x36 and DLE as 0x10 0x30. Bit 5 is clear in both, so the parser's
      // XOR restores them.
      b.Put(static_cast<uint8_t>(d | 0x20));
    } else {
      b.Put(d);
    }
  }
  b.Trailer();
  return b.n;
}

size_t EncodeSFrame(uint8_t* out, int type, int nr, int consumer) {
  Builder b{out};
  b.Put(kSyn);
  b.Put(static_cast<uint8_t>(0x80 | ((type & 7) << 3) | (nr & 7)));
  b.Put(static_cast<uint8_t>(0x80 | (consumer & 7)));
  b.Trailer();
  return b.n;
}

void SioFrameParser::Reset() {
  state_ = kHunt;
  crc_ = 0;
  fill_ = 0;
}

// Gives up the current frame. If the offending byte is a SYN, it already counts as the start of
// the next frame, which would otherwise be lost too.
SioFrameParser::Result SioFrameParser::Restart(uint8_t b, Result r) {
  state_ = b == kSyn ? kCtl1 : kHunt;
  return r;
}

SioFrameParser::Result SioFrameParser::Push(uint8_t b) {
  // The CRC of a frame starts at its SYN; the trailer is checked against the value before it.
  if (b == kSyn) {
    ++synCount;
    crc_ = Crc16Update(0, b);
  } else if (state_ != kTr1 && state_ != kTr2 && state_ != kTr3) {
    crc_ = Crc16Update(crc_, b);
  }
  switch (state_) {
    case kHunt:
      if (b == kSyn) state_ = kCtl1;
      return kNone;
    case kCtl1:
      // The top two bits tell the kinds apart: 01 is an information frame, 10 a supervisory one.
      if ((b & 0xC0) == 0x40) {
        ctl1 = b;
        iframe_ = true;
        state_ = kICtl2;
      } else if ((b & 0xC0) == 0x80) {
        ctl1 = b;
        iframe_ = false;
        state_ = kSCtl2;
      } else {
        return Restart(b, kNone);
      }
      return kNone;
    case kSCtl2:
      if ((b & 0xF8) != 0x80) return Restart(b, kNone);
      ctl2 = b;
      check_ = crc_;
      state_ = kTr1;
      return kNone;
    case kICtl2:
      if (!(b & 0x80)) return Restart(b, kNone);
      ctl2 = b;
      state_ = kCmd;
      return kNone;
    case kCmd:
      if (!(b & 0x80)) return Restart(b, kNone);
      cmd = ((ctl2 >> 5) & 3) << 7 | (b & 0x7F);
      if (cmd == 0) return Restart(b, kNone);
      state_ = kLen;
      return kNone;
    case kLen:
      if (!(b & 0x80)) return Restart(b, kNone);
      len = ((ctl2 >> 3) & 3) << 7 | (b & 0x7F);
      // Keeps the data within its array, since kData stores bytes until this length is reached.
      if (len > kMaxFrameData) return Restart(b, kNone);
      fill_ = 0;
      if (len == 0) {
        check_ = crc_;
        state_ = kTr1;
      } else {
        state_ = kData;
      }
      return kNone;
    case kData:
    case kDataEsc: {
      // Encoded data holds no bare SYN, so one here means that the rest of the frame was lost.
      if (b == kSyn) return Restart(b, kBad);
      if (state_ == kData && b == kDle) {
        state_ = kDataEsc;
        return kNone;
      }
      if (state_ == kDataEsc) {
        if (b == kDle) return Restart(b, kBad);
        // The CRC above has already taken the byte as it came over the line; only the stored copy
        // is unescaped, and the length counts stored bytes.
        b ^= 0x20;
      }
      data[fill_++] = b;
      state_ = kData;
      if (fill_ == len) {
        check_ = crc_;
        state_ = kTr1;
      }
      return kNone;
    }
    case kTr1:
      // A damaged information frame is reported so that the receiver can reject it; a damaged
      // supervisory frame is dropped without a verdict.
      if ((b & 0xFC) != 0xD4 || ((b ^ check_) & 3) != 0) return Restart(b, iframe_ ? kBad : kNone);
      state_ = kTr2;
      return kNone;
    case kTr2:
      if (!(b & 0x80) || (b & 0x7F) != ((check_ >> 2) & 0x7F))
        return Restart(b, iframe_ ? kBad : kNone);
      state_ = kTr3;
      return kNone;
    case kTr3:
      if (!(b & 0x80) || (b & 0x7F) != ((check_ >> 9) & 0x7F))
        return Restart(b, iframe_ ? kBad : kNone);
      state_ = kHunt;
      return iframe_ ? kGoodI : kGoodS;
  }
  return kNone;
}

}  // namespace vrk::fm
