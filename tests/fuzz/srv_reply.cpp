// The file-server client's reply records fed arbitrary replies: input is a sequence of
// (command, length, bytes) items; every record stays inside its bounds and every text stays
// terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filemgr/core/srv_records.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk::fm;
  SrvReplyStore store;
  size_t pos = 0;
  while (pos + 2 <= size) {
    const int cmd = data[pos] % 32;
    // Longer than any frame, so the records' own limits are what holds.
    int len = data[pos + 1] * 2;
    pos += 2;
    if (static_cast<size_t>(len) > size - pos) len = static_cast<int>(size - pos);
    ApplyReplyToStore(store, cmd, data + pos, len);
    pos += static_cast<size_t>(len);
    Check(store.blockFill < kBlockSize);
    Check(store.currDirLen < kCurrDirSize);
    Check(std::memchr(store.currDir, 0, kCurrDirSize) != nullptr);
    Check(store.currDir[store.currDirLen] == 0);
    Check(std::memchr(store.find.name, 0, sizeof store.find.name) != nullptr);
    Check(store.debugLen <= kDebugSize);
  }
  return 0;
}
