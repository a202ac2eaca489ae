#pragma once

// Decoding of the optional picture file with libjpeg. No Qt here, so a fuzz target can use it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrk {

struct JpegImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// False when the data is not a JPEG image libjpeg can decode (out is then empty).
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, JpegImage& out);

}  // namespace vrk
