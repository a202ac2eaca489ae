// The optional picture file is outside input: any bytes must decode or be refused cleanly,
// and a decoded picture is copied whole into an image with the row padding a 24-bit image
// has; a missing image takes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "controls/jpeg_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrk::JpegImage image;
  if (!vrk::DecodeJpeg(data, size, image)) {
    if (!image.rgb.empty()) __builtin_trap();
    return 0;
  }
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  if (image.rgb.size() != row * image.height) __builtin_trap();
  const std::size_t stride = (row + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> copy(stride * image.height, 0xEE);
  if (!vrk::CopyRgbRows(image, copy.data(), stride, image.width, image.height)) __builtin_trap();
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line = copy.data() + stride * y;
    if (std::memcmp(line, image.rgb.data() + row * y, row) != 0) __builtin_trap();
    for (std::size_t x = row; x < stride; ++x)
      if (line[x] != 0xEE) __builtin_trap();
  }
  if (vrk::CopyRgbRows(image, nullptr, stride, image.width, image.height)) __builtin_trap();
  return 0;
}
