// The service programs' receiver in both revisions on arbitrary line bytes (through the link
// commands' frame decoding too), and the calibration and autoprogram block decoders on
// arbitrary words and values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "dos/lib/link_commands.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_clock.h"

using vrk::test::Check;

namespace {

// A driver whose line answers the openings at once and then delivers the input.
class BufferFossil : public vrk::dos::Fossil {
 public:
  std::deque<uint8_t> in;
  uint16_t Init(int) override { return vrk::dos::kFossilSignature; }
  void Release(int) override {}
  void SetDtr(int, bool) override {}
  uint16_t SetLine(int, uint8_t) override { return Status(0); }
  uint16_t Put(int, uint8_t b) override {
    if (b == 0x0D && opening) in.push_back(0x0D);
    if (b == 'Q' && last == 0x1B && opening) in.push_back(0x1B);
    last = b;
    return Status(0);
  }
  uint16_t Get(int) override {
    if (in.empty()) return vrk::dos::kFossilNothing;
    const uint8_t b = in.front();
    in.pop_front();
    return b;
  }
  uint16_t Peek(int) override { return in.empty() ? vrk::dos::kFossilNothing : in.front(); }
  uint16_t Status(int) override { return 0x0008 | 0x0010 | 0x0020 | (in.empty() ? 0 : 0x0100); }
  void PurgeOutput(int) override {}
  void PurgeInput(int) override { in.clear(); }
  void FlowControl(int, uint8_t) override {}
  bool opening = true;
  uint8_t last = 0;
};

class NullStatus : public vrk::dos::StatusSink {
 public:
  void ShowStatus(int16_t) override {}
  void EchoTextByte(uint16_t) override {}
};

template <typename Link>
void Receive(Link& sio, BufferFossil& f, const uint8_t* data, size_t size) {
  f.opening = false;
  f.in.assign(data, data + size);
  uint8_t buf[vrk::dos::SioLink::kBufferSize];
  while (sio.ByteWaiting()) {
    const uint16_t s = sio.SIOGetch();
    Check(sio.FrameSize() < vrk::dos::SioLink::kBufferSize);
    if (s & vrk::dos::kIoFrameComplete) {
      const int n = sio.SIORecv(buf, sizeof buf);
      Check(n >= 0 && n < static_cast<int>(sizeof buf));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vrk::test::FuzzClock clock{1000};
  vrk::ScopedClock scoped{clock};
  {
    BufferFossil f;
    vrk::dos::Sio sio{f};
    Check(sio.SIOInit(1, 3) == vrk::dos::kSioReady);
    Receive(sio, f, data, size);
  }
  {
    BufferFossil f;
    vrk::dos::BurnSio sio{f};
    Check(sio.SIOInit(1, 6) == vrk::dos::kSioReady);
    Receive(sio, f, data, size);
  }
  {
    // Frames through the link commands into the decoder, one poll at a time.
    BufferFossil f;
    vrk::dos::Sio sio{f};
    NullStatus status;
    vrk::dos::DosLink link{sio, status};
    Check(link.AllocResultBuffers());
    Check(sio.SIOInit(1, 3) == vrk::dos::kSioReady);
    f.opening = false;
    f.in.assign(data, data + size);
    while (sio.ByteWaiting()) link.ReadFrame();
  }

  // The calibration block round trip.
  if (size >= 52) {
    const vrk::dos::Calibr c = vrk::dos::Calibr::FromBytes(data);
    const auto back = c.ToBytes();
    Check(std::memcmp(back.data(), data, back.size()) == 0);
  }
  // The autoprogram block: words round trip, then decoding and encoding what came out.
  if (size >= 114) {
    int16_t w[vrk::dos::kAutoprogramWords];
    for (int i = 0; i < vrk::dos::kAutoprogramWords; ++i)
      w[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    vrk::dos::AutoprogramBlock b = vrk::dos::AutoprogramBlock::FromWords(w);
    const auto words = b.ToWords();
    Check(std::memcmp(words.data(), w, sizeof w) == 0);
    vrk::dos::AutoprogramValues v;
    vrk::dos::DecodeAutoprogramBlock(b, v);
    const bool valid = vrk::dos::AutoprogramValueError(v) < 0;
    Check(vrk::dos::EncodeAutoprogramBlock(v, b, 3) == valid);
  }
  // Values straight from the bytes: only values the words can hold are encoded.
  if (size >= 4 * vrk::dos::AutoprogramValues::kCount) {
    vrk::dos::AutoprogramValues v;
    for (int i = 0; i < vrk::dos::AutoprogramValues::kCount; ++i) {
      float x;
      std::memcpy(&x, data + 4 * i, 4);
      v.Set(i, x);
    }
    vrk::dos::AutoprogramBlock b;
    if (vrk::dos::EncodeAutoprogramBlock(v, b, 0)) {
      Check(b.Code == vrk::dos::kWriteAutoprogram);
      Check(b.TotalTime >= 0 && b.SinPeriods > 0 && b.SinPeriods <= 4096);
    }
  }
  return 0;
}
