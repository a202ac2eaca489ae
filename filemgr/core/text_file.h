// The lines of a text file read from a local or an instrument's disk (windows-1251), as the
// file systems' ReadToStrings gives them. No Qt here, so the fuzz build reaches it.
#pragma once

#include <string>
#include <vector>

namespace vrk::fm {

// Zero bytes of `bytes` become 0x80 in place (a zero would end the text early); the lines are
// the text in UTF-8 split at CR LF, CR and LF, with no empty line after a last line end.
std::vector<std::string> TextFileLines(std::string& bytes);

}  // namespace vrk::fm
