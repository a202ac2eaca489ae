// The service programs' screen font on arbitrary file contents (gzip-compressed or plain, as
// the console fonts' reader takes both): it is built whole or refused with a message that
// names the file, and a refused file leaves the font as it was.
#include "dos/platform/dos_font.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file in memory for every input, rewritten each time.
  static const int fd = memfd_create("fuzz-font", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Check(fd >= 0);
  Check(ftruncate(fd, 0) == 0);
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    Check(n > 0);
    done += static_cast<size_t>(n);
  }

  vrk::dos::DosFont font;
  font.height = 1;
  font.bitmaps.assign(256, 0xA5);
  const std::string error = vrk::dos::LoadCp866Font(path, font);
  if (!error.empty()) {
    Check(error.find(path) != std::string::npos);
    Check(font.height == 1 && font.bitmaps.size() == 256 && font.bitmaps[0] == 0xA5);
    return 0;
  }
  Check(font.height >= 4 && font.height <= 32);
  Check(font.bitmaps.size() == 256 * static_cast<size_t>(font.height));
  for (int r = 0; r < font.height; ++r) Check(font.Glyph(0)[r] == 0);
  return 0;
}
