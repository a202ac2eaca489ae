// The connection's answers on arbitrary bytes: the speed echo, the ready answer and the
// identification, read through a port that hands out the input as the analyser's answers. The
// first byte picks the speed and the modem lines. A connection counts as made only when the
// answers were exactly the echo, CR and the identification text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "link/identification.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "tests/fuzz/quiet_box.h"

namespace {

// Reads take the next input bytes (a time-out once they are used up); writes and purges do
// nothing, so each answer is read where the link expects it.
class AnswerPort : public vrk::SerialPort {
 public:
  AnswerPort(const uint8_t* data, size_t size, bool dsr, bool cts)
      : data_(data), size_(size), dsr_(dsr), cts_(cts) {}
  bool Configure(const vrk::PortSettings&) override { return true; }
  int Read(void* buf, size_t n, uint32_t) override {
    const size_t got = std::min(n, size_ - pos_);
    if (got) std::memcpy(buf, data_ + pos_, got);
    pos_ += got;
    return static_cast<int>(got);
  }
  int Write(const void*, size_t n, uint32_t) override { return static_cast<int>(n); }
  bool PurgeBuffers(bool, bool) override { return true; }
  bool Flush(uint32_t) override { return true; }
  int Available() override { return static_cast<int>(size_ - pos_); }
  bool ModemStatus(vrk::ModemLines& lines) override {
    lines.dsr = dsr_;
    lines.cts = cts_;
    return true;
  }
  bool SetDtr(bool) override { return true; }
  bool Close() override { return true; }
  bool IsOpen() const override { return true; }
  int LastError() const override { return 0; }
  size_t Used() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool dsr_, cts_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vrk::ManualClock clock(0, 0);
  static vrk::ScopedClock scoped(clock);
  if (size < 1) return 0;
  const uint8_t options = data[0];
  constexpr size_t kSpeeds = std::size(vrk::kBaudTable);
  // Speeds outside the table are tried too: the link falls back to 57600.
  const int32_t baud = (options & 7) < kSpeeds ? vrk::kBaudTable[options & 7] : 14400;
  vrk::test::QuietBox box;
  vrk::TObrThread obr(box, vrk::kDefaultIdentificationText);
  AnswerPort* port = nullptr;
  obr.SetPortOpener([&](int, int*) {
    auto p = std::make_unique<AnswerPort>(data + 1, size - 1, !(options & 0x08), !(options & 0x10));
    port = p.get();
    return std::unique_ptr<vrk::SerialPort>(std::move(p));
  });
  obr.ComPort = static_cast<int16_t>(1 + ((options >> 5) & 1));
  obr.Baud = baud;
  obr.Connect();

  if (obr.LinkErrorCode == 0) {
    std::string expected;
    if (obr.Baud != 9600) expected = std::string("$S") + vrk::SpeedDigit(obr.Baud);
    expected += '\r';
    expected += vrk::kDefaultIdentificationText;
    const std::string got(reinterpret_cast<const char*>(data + 1), port ? port->Used() : 0);
    if (!port || got != expected) std::abort();
  }
  return 0;
}
