// The channel names of a "commutat.vrk" file, read from its bytes (no Qt).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vrk {

// The file is windows-1251 text, one name per line in channel order; at most maxCount names,
// as UTF-8. Lines starting with '=' or a control character (empty lines too) are skipped; a
// line counts with at most 79 characters, its line end removed.
std::vector<std::string> CommutatorNamesInText(std::string_view bytes, int maxCount);

}  // namespace vrk
