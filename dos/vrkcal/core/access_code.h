// The service access code that guards Vrkcal's identification items. It is a setting of the
// service centre, kept as a salted hash in an owner-only file of the program folder, never as
// digits; without the file the code is the one the analysers are delivered with. A file that is
// there but cannot be read or holds no hash accepts no code at all.
#pragma once

#include <string>
#include <string_view>

namespace vrk::dos {

inline constexpr int kDefaultAccessCode = 2749;
// The most digits a code has: as many as the code field of the identification screen takes.
inline constexpr size_t kAccessCodeDigits = 8;
// The file holds one hash line; anything much larger is no such file and is not read.
inline constexpr long kAccessFileLimit = 1024;

// What the access-code file says.
struct AccessSetting {
  enum class State { Delivered, Set, Damaged };
  State state = State::Delivered;  // Delivered: no file, the delivered code applies
  std::string hash;                // Set: the salted hash of the code
  std::string error;               // Damaged: why no code is accepted (UTF-8, names the file)
};

// The file that holds the hash (the program folder's "vrkcal.access").
std::string AccessCodePath();
// The setting of a file's text (path names the file in the error).
AccessSetting ParseAccessFile(std::string_view text, const std::string& path);
// The setting as the file holds it now.
AccessSetting ReadAccessSetting();
// True when the typed digits are the access code. When the file is damaged no code is, and why
// (UTF-8, naming the file) is stored when asked.
bool IsAccessCode(const std::string& digits, std::string* why = nullptr);
// Keeps a new code (1 to 8 digits); returns an empty string or what went wrong (UTF-8).
std::string StoreAccessCode(const std::string& digits);
// Asks for a new code twice on the terminal without echo and stores it; the exit code.
int SetAccessCodeInteractively();

}  // namespace vrk::dos
