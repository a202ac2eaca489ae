// The service access code that guards Vrkcal's identification items. It is a setting of the
// service centre, kept as a salted hash in an owner-only file of the program folder, never as
// digits; without the file the code is the one the analysers are delivered with.
#pragma once

#include <string>

namespace vrk::dos {

inline constexpr int kDefaultAccessCode = 2749;

// The file that holds the hash (the program folder's "vrkcal.access").
std::string AccessCodePath();
// True when the typed digits are the access code.
bool IsAccessCode(const std::string& digits);
// Keeps a new code (0 to 65535); returns an empty string or what went wrong.
std::string StoreAccessCode(const std::string& digits);
// Asks for a new code twice on the terminal without echo and stores it; the exit code.
int SetAccessCodeInteractively();

}  // namespace vrk::dos
