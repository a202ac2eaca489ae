// The flash programmer against a boot monitor (or, with -v, an analyser) whose answers are the
// input: the prompt probes, the echoes, the status bytes of erase, load and compare, and the
// identities' link. The first byte picks the switches and the image, the rest are groups (a
// length byte, then that many bytes) that arrive one group per byte the program
// sends, so an answer can wait for its question. When the groups are used up the line goes
// quiet and a key is pressed. The program must end with one of its exit codes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "dos/dspburn/core/dspburn.h"
#include "tests/dspburn/hex_record.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_clock.h"

using vrk::test::Check;

namespace {

std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  return vrk::dos::burn::test::Record(type, address, data) + "\n";
}

// Two images in a folder of their own, which becomes the current one (the program takes an
// image's name as a user types it): one page, and two pages through a page record.
struct Images {
  std::string dir, onePage, twoPages;
  Images() {
    char name[] = "/tmp/fuzz-boot-monitor.XXXXXX";
    Check(mkdtemp(name) != nullptr);
    dir = name;
    Check(chdir(name) == 0);
    const std::vector<uint8_t> data(32, 0x5A);
    onePage = dir + "/one.bnm";
    twoPages = dir + "/two.bnm";
    Write(onePage, Record(0, 0, data) + Record(0, 0x20, {1, 2, 3}) + Record(1, 0, {}));
    Write(twoPages,
          Record(0, 0, data) + Record(2, 0, {4, 0}) + Record(0, 0x10, data) + Record(1, 0, {}));
  }
  ~Images() {
    std::remove(onePage.c_str());
    std::remove(twoPages.c_str());
    rmdir(dir.c_str());
  }
  static void Write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr);
    Check(std::fwrite(text.data(), 1, text.size(), f) == text.size());
    Check(std::fclose(f) == 0);
  }
};

// The driver: each byte sent releases the next group of the input onto the line.
class ScriptedFossil : public vrk::dos::Fossil {
 public:
  ScriptedFossil(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool Quiet() const { return p_ >= end_ && line_.empty(); }

  uint16_t Init(int) override { return vrk::dos::kFossilSignature; }
  void Release(int) override {}
  void SetDtr(int, bool) override {}
  uint16_t SetLine(int, uint8_t) override { return Status(0); }
  uint16_t Put(int, uint8_t) override {
    if (p_ < end_) {
      size_t n = *p_++;
      while (n-- > 0 && p_ < end_) line_.push_back(*p_++);
    }
    return Status(0);
  }
  uint16_t Get(int) override {
    if (line_.empty()) return vrk::dos::kFossilNothing;
    const uint8_t b = line_.front();
    line_.pop_front();
    return b;
  }
  uint16_t Peek(int) override { return line_.empty() ? vrk::dos::kFossilNothing : line_.front(); }
  uint16_t Status(int) override {
    return vrk::dos::kStatusAlwaysSet | vrk::dos::kStatusCts | vrk::dos::kStatusDsr |
           vrk::dos::kStatusTxEmpty | (line_.empty() ? 0 : vrk::dos::kStatusDataReady);
  }
  void PurgeOutput(int) override {}
  void PurgeInput(int) override { line_.clear(); }
  void FlowControl(int, uint8_t) override {}

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  std::deque<uint8_t> line_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Images images;
  if (size < 1) return 0;
  vrk::test::FuzzClock clock{1000};
  vrk::ScopedClock scoped{clock};
  const uint8_t options = data[0];
  std::vector<std::string> args;
  if (options & 0x40) {
    args.push_back("-v");
  } else {
    // The one-page image goes by its name without the extension the program adds.
    args.push_back((options & 0x20) ? "two.bnm" : "one");
    if (options & 0x01) args.push_back("-w");
    if (options & 0x02) args.push_back("-z");
    if (options & 0x04) args.push_back("-g");
  }
  args.push_back(std::string("-") + static_cast<char>('1' + ((options >> 3) & 3)));

  ScriptedFossil fossil(data + 1, size - 1);
  vrk::dos::burn::BurnConsole console;
  console.out = [](const std::string&) {};
  const bool keyAtStart = options & 0x80;
  console.keyWaiting = [&] { return keyAtStart || fossil.Quiet(); };
  const int code = vrk::dos::burn::RunDspburn(args, fossil, console);
  Check(code == 0 || code == 1 || code == 255);
  return 0;
}
