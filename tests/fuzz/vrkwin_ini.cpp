// "Vrkwin.ini" as the platform and the link read it before any window exists: the port map of
// [Ports] and the identification text of [Analyser], on arbitrary file text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/identification.h"
#include "platform/ini_file.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int n = 1; n <= 16; ++n) {
    const auto path = vrk::IniValueInText(text, "Ports", "COM" + std::to_string(n));
    // Each byte of the text gives at most one character of a value, three bytes in UTF-8.
    if (path) Check(path->size() <= 3 * size);
  }
  const std::string ident = vrk::IdentificationTextFromIniText(text);
  Check(vrk::IsValidIdentificationText(ident));
  return 0;
}
