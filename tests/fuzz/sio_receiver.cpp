// The file-server link's receive byte machine on arbitrary line bytes, and the frame round
// trip of an arbitrary payload after any state.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filemgr/core/sio_codec.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk::fm;
  SioFrameParser p;
  for (size_t i = 0; i < size; ++i) {
    const auto r = p.Push(data[i]);
    if (r == SioFrameParser::kGoodI) {
      Check(p.cmd >= 1 && p.cmd <= kMaxCommand);
      Check(p.len >= 0 && p.len <= kMaxFrameData);
      Check((p.ctl1 & 0xC0) == 0x40 && (p.ctl2 & 0x80));
    } else if (r == SioFrameParser::kGoodS) {
      Check((p.ctl1 & 0xC0) == 0x80 && (p.ctl2 & 0xF8) == 0x80);
    }
  }
  // Whatever came before, a whole frame that follows comes through intact.
  if (size < 3) return 0;
  const int cmd = 1 + (data[0] | data[1] << 8) % kMaxCommand;
  const int len = static_cast<int>((size - 2) % (kMaxFrameData + 1));
  uint8_t wire[kMaxFrameBytes];
  const size_t n = EncodeIFrame(wire, data[2] >> 5, data[2] >> 2, data[2], cmd, data + 2, len);
  Check(n <= kMaxFrameBytes);
  int frames = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto r = p.Push(wire[i]);
    if (r == SioFrameParser::kGoodI) ++frames;
    Check(r != SioFrameParser::kBad || i == 0);
  }
  Check(frames == 1 && p.cmd == cmd && p.len == len);
  Check(std::memcmp(p.data, data + 2, static_cast<size_t>(len)) == 0);
  return 0;
}
