// The optional picture file is outside input: any bytes must decode or be refused cleanly.
#include <cstddef>
#include <cstdint>

#include "controls/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::JpegImage image;
  if (vrk::DecodeJpeg(data, size, image)) {
    if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
      __builtin_trap();
  } else if (!image.rgb.empty()) {
    __builtin_trap();
  }
  return 0;
}
