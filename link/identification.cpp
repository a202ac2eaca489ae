/*
 * Chooses the identification text from an ini file, ini text already in memory or the environment.
 * Whatever the source, the value passes one check, and a missing or invalid one gives the default
 * constant.
 */
#include "link/identification.h"

#include <cstdlib>

#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace vrk {

bool IsValidIdentificationText(const std::string& text) {
  if (text.size() != kIdentificationLength) return false;
  for (char c : text) {
    // Bytes above 0x7E fail whether char is signed or not: they are then either negative or too
    // large.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

namespace {
std::string OrDefault(const std::string& text) {
  return IsValidIdentificationText(text) ? text : std::string(kDefaultIdentificationText);
}
}  // namespace

std::string IdentificationTextFromIni(const std::string& iniPath) {
  auto value = ReadIniValue(iniPath, "Analyser", "IdentificationText");
  return OrDefault(value ? *value : std::string());
}

std::string IdentificationTextFromIniText(std::string_view iniText) {
  auto value = IniValueInText(iniText, "Analyser", "IdentificationText");
  return OrDefault(value ? *value : std::string());
}

std::string IdentificationTextFromEnvironment() {
  const char* value = std::getenv("VRK_IDENTIFICATION_TEXT");
  // An unset variable becomes an empty text, which fails the length check and so selects the
  // default.
  return OrDefault(value ? value : "");
}

std::string DesktopIdentificationText() {
  return IdentificationTextFromIni(ProgramFile("Vrkwin.ini"));
}

}  // namespace vrk
