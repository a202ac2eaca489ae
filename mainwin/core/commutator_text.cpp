/*
 * Walks the raw bytes line by line through views, without copying the input; a skipped line does
 * not count towards maxCount.
 */
#include "mainwin/core/commutator_text.h"

#include "platform/code_page.h"

namespace vrk {

std::vector<std::string> CommutatorNamesInText(std::string_view bytes, int maxCount) {
  std::vector<std::string> names;
  while (static_cast<int>(names.size()) < maxCount && !bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto first = static_cast<unsigned char>(line[0]);
    if (first == '=' || first < 32) continue;
    // Cut before the conversion, so 79 counts windows-1251 bytes, one per character; the UTF-8
    // text may be longer.
    names.push_back(ToUtf8(line.substr(0, 79), CodePage::Windows1251));
  }
  return names;
}

}  // namespace vrk
