// Number text and code pages on arbitrary input: no crash, any byte string survives the code
// pages' round trip, and FloatToStr's text reads back to the value within its 15 digits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (vrk::CodePage page : {vrk::CodePage::Windows1251, vrk::CodePage::Cp866}) {
    if (vrk::FromUtf8(vrk::ToUtf8(bytes, page), page) != bytes) std::abort();
    vrk::FromUtf8(bytes, page);
  }
  if (size < sizeof(double)) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  std::string pattern = bytes.substr(sizeof value, 64);
  vrk::FormatFloat(pattern, value);
  std::string text = vrk::FloatToStr(value);
  double back = 0;
  // Near the largest double the 15-digit text rounds past the range; it need not read back.
  if (std::isfinite(value) && std::fabs(value) < 1.79769313486e308) {
    if (!vrk::TryStrToFloat(text, back)) std::abort();
    double scale = std::fabs(value);
    if (std::fabs(back - value) > scale * 1e-14) std::abort();
  }
  vrk::TryStrToFloat(pattern, back);
  return 0;
}
