// "commutat.vrk" on arbitrary bytes: at most the asked number of names, each a line of the
// file cut to 79 characters, never empty and never starting with '=' or a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mainwin/core/commutator_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int maxCount = data[0];  // the analyser's channel count, 0..255
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto names = vrk::CommutatorNamesInText(text, maxCount);
  if (static_cast<int>(names.size()) > maxCount) std::abort();
  for (const std::string& n : names) {
    const auto first = static_cast<unsigned char>(n.empty() ? 0 : n[0]);
    // 79 windows-1251 characters take at most 3 bytes each in UTF-8.
    if (n.empty() || first == '=' || first < 32 || n.size() > 79 * 3 ||
        n.find('\n') != std::string::npos)
      std::abort();
  }
  return 0;
}
