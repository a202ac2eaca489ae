/*
 * Writes code page 866 text to the standard output, converted to UTF-8 when the locale asked at
 * construction uses it. Formatted text goes through the same write as plain text. Each write is
 * first added to a bounded tail, so the search for shown text works the same whether or not output
 * is being captured.
 */
#include "dos/platform/console.h"

#include <langinfo.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/code_page.h"

namespace vrk::dos {
namespace {

constexpr size_t kRecentBytes = 8192;

bool LocaleIsUtf8() {
  // The user's character type, whatever the program set before.
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the text behind the pointer.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  const bool utf8 = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace

Console& Console::Get() {
  static Console console;
  return console;
}

Console::Console() : utf8_(LocaleIsUtf8()) {}

void Console::Write(std::string_view cp866) {
  recent_.append(cp866);
  // Drops the oldest bytes: 8190 held plus 10 new make 8200, so the first 8 go.
  if (recent_.size() > kRecentBytes) recent_.erase(0, recent_.size() - kRecentBytes);
  if (capturing_) {
    captured_.append(cp866);
    return;
  }
  const std::string out = utf8_ ? ToUtf8(cp866, CodePage::Cp866) : std::string(cp866);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void Console::Printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length it wanted: a 2000-byte result is cut to the 1023 bytes that fit
  // before the terminator.
  Write(std::string_view(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1));
}

void Console::StartCapture() {
  capturing_ = true;
  captured_.clear();
}

void Console::StopCapture() {
  capturing_ = false;
}

bool Console::Shows(const std::string& utf8) const {
  return !utf8.empty() && recent_.find(FromUtf8(utf8, CodePage::Cp866)) != std::string::npos;
}

}  // namespace vrk::dos
