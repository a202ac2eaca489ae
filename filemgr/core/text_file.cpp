#include "filemgr/core/text_file.h"

#include <algorithm>

#include "platform/code_page.h"

namespace vrk::fm {

std::vector<std::string> TextFileLines(std::string& bytes) {
  std::replace(bytes.begin(), bytes.end(), '\0', '\x80');
  const std::string text = ToUtf8(bytes, CodePage::Windows1251);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(std::move(line));
    line.clear();
  }
  // A text that does not end with a line end has its last line; "" and "a\n" have none more.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace vrk::fm
