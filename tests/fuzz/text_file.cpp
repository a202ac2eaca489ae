// Text files of the local and the instrument's disks as ReadToStrings reads them, on arbitrary
// bytes: no line holds a line end or a zero, and the lines joined again give the text back
// (line ends as LF, zero bytes as 0x80, the last line end dropped) through the code page.
#include "filemgr/core/text_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  std::string bytes = file;
  const auto lines = vrk::fm::TextFileLines(bytes);
  Check(bytes.size() == file.size() && bytes.find('\0') == std::string::npos);

  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    Check(lines[i].find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
    if (i) joined += '\n';
    joined += lines[i];
  }
  std::string expected;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    expected += c == '\r' ? '\n' : c;
  }
  if (!expected.empty() && expected.back() == '\n') expected.pop_back();
  Check(vrk::FromUtf8(joined, vrk::CodePage::Windows1251) == expected);
  return 0;
}
