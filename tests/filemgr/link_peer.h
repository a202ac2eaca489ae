// A scripted peer on the raw line: reads the frames a TSio writes on the other end of an
// in-memory pair and writes hand-made frames back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "filemgr/core/sio_codec.h"
#include "platform/memory_port.h"

namespace vrk::fm::test {

struct WireFrame {
  bool info = false;
  int type = 0;  // S-frame type, or N(S) of an I-frame
  int nr = 0;
  int consumer = 0;
  int cmd = 0;
  std::vector<uint8_t> data;
};

class RawPeer {
 public:
  explicit RawPeer(SerialPort& port) : port_(port) {}

  // The next frame the TSio sent, or nothing within ms.
  std::optional<WireFrame> Next(uint32_t ms = 500) {
    uint8_t b = 0;
    for (;;) {
      while (pos_ < buf_.size()) {
        b = buf_[pos_++];
        raw.push_back(b);
        const auto r = parser_.Push(b);
        if (r == SioFrameParser::kGoodI || r == SioFrameParser::kGoodS) {
          WireFrame f;
          f.info = r == SioFrameParser::kGoodI;
          f.type = (parser_.ctl1 >> 3) & 7;
          f.nr = parser_.ctl1 & 7;
          f.consumer = parser_.ctl2 & 7;
          if (f.info) {
            f.cmd = parser_.cmd;
            f.data.assign(parser_.data, parser_.data + parser_.len);
          }
          return f;
        }
      }
      buf_.assign(1024, 0);
      pos_ = 0;
      const int n = port_.Read(buf_.data(), 1, ms);
      if (n <= 0) {
        buf_.clear();
        return std::nullopt;
      }
      const int more = port_.Read(buf_.data() + 1, buf_.size() - 1, 0);
      buf_.resize(1 + static_cast<size_t>(more > 0 ? more : 0));
    }
  }
  // The next I-frame, skipping S-frames.
  std::optional<WireFrame> NextInfo(uint32_t ms = 1500) {
    for (;;) {
      auto f = Next(ms);
      if (!f || f->info) return f;
    }
  }

  void SendI(int ns, int nr, int consumer, int cmd, const std::vector<uint8_t>& data = {}) {
    uint8_t out[kMaxFrameBytes];
    Send(out, EncodeIFrame(out, ns, nr, consumer, cmd, data.data(), static_cast<int>(data.size())));
  }
  void SendS(int type, int nr, int consumer) {
    uint8_t out[16];
    Send(out, EncodeSFrame(out, type, nr, consumer));
  }
  void SendRaw(const std::vector<uint8_t>& bytes) { Send(bytes.data(), bytes.size()); }

  std::vector<uint8_t> raw;  // every byte read so far

 private:
  void Send(const uint8_t* p, size_t n) { port_.Write(p, n, 1000); }

  SerialPort& port_;
  SioFrameParser parser_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0;
};

}  // namespace vrk::fm::test
