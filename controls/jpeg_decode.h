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

// Copies the decoded rows into an RGB image of width x height pixels whose rows lie
// bytesPerLine apart. False, with nothing copied, when the image is missing (its memory could
// not be had) or does not have the decoded size.
bool CopyRgbRows(const JpegImage& image, std::uint8_t* to, std::size_t bytesPerLine, int width,
                 int height);

}  // namespace vrk
