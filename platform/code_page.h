// Text in the two code pages of the program's files and screens (windows-1251 and 866), to and from
// UTF-8, through the C library's iconv.
#pragma once

#include <string>
#include <string_view>

namespace vrk {

enum class CodePage {
  Windows1251,  // the Windows program's files and messages
  Cp866,        // the DOS programs' texts and screen
};

// Every byte has a character: a byte the code page leaves undefined (0x98 of windows-1251)
// becomes the control character of the same number, so any byte string survives a round trip.
std::string ToUtf8(std::string_view bytes, CodePage page);
// Characters the code page cannot hold become '?'; invalid UTF-8 bytes become '?' too.
std::string FromUtf8(std::string_view utf8, CodePage page);

// One code point in UTF-8.
std::string Utf8Of(char32_t c);

}  // namespace vrk
