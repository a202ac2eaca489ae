// A reader of single values of "Vrkwin.ini" without Qt, for the few settings the platform and
// the link need before any window exists. The file has one dialect, that of the Qt side, which
// rewrites the whole file at every exit: this reader reads its quoting, escapes, comments and
// lists as the Qt side does, so a value means the same to both. Section and key names compare
// without regard to case; of a key given twice the last counts, as on the Qt side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrk {

// The file holds a few dozen short keys: one far larger is not this format and is refused
// before it is read.
inline constexpr long long kIniFileSizeLimit = 1 << 20;
// The size of a file that is refused for it; 0 when it may be read or does not exist.
long long OversizedIniFile(const std::string& path);

// Why the file will not be read, in the programs' language (UTF-8): its size when it is refused
// for it, else the system's reason it cannot be read; empty when it can be or does not exist.
std::string IniFileUnreadReason(const std::string& path);

// The value as text (UTF-8); empty for a list or another value that is no text. Nothing when
// the file, the section or the key is missing, or the file is refused for its size.
std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key);
// The same on the file's text.
std::optional<std::string> IniValueInText(std::string_view text, const std::string& section,
                                          const std::string& key);

}  // namespace vrk
