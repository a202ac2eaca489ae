// The text the analyser sends after the ready exchange. A real analyser may send its own text,
// so the program's constant can be replaced: "[Analyser] IdentificationText" in "Vrkwin.ini"
// for the desktop program, VRK_IDENTIFICATION_TEXT for the service programs.
#pragma once

#include <string>
#include <string_view>

namespace vrk {

inline constexpr size_t kIdentificationLength = 31;
inline constexpr const char* kDefaultIdentificationText = "VRK-5 CHANNEL ANALYSER REV 2.10";
static_assert(std::char_traits<char>::length(kDefaultIdentificationText) == kIdentificationLength);

// Exactly 31 printable ASCII characters.
bool IsValidIdentificationText(const std::string& text);

// The override when it is valid, else the constant.
std::string IdentificationTextFromIni(const std::string& iniPath);
std::string IdentificationTextFromIniText(std::string_view iniText);
std::string IdentificationTextFromEnvironment();
// The desktop program's choice: the ini file of the program folder.
std::string DesktopIdentificationText();

}  // namespace vrk
