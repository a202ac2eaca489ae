// A minimal reader of one value of an ini file (no Qt), for the few settings the platform
// itself needs before any window exists. Section and key names compare case-insensitively.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vrk {

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key);
// The same on the file's text (lines end with LF, a CR before it is dropped).
std::optional<std::string> IniValueInText(std::string_view text, const std::string& section,
                                          const std::string& key);

}  // namespace vrk
