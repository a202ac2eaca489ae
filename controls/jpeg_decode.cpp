#include "controls/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstring>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace vrk {
namespace {

// Pictures above this many pixels are refused rather than allocated.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings are not shown

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, JpegImage& out) {
  out = JpegImage{};
  if (!data || size == 0) return false;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  // Nothing with a destructor may live between setjmp and a longjmp back to it.
  JpegImage* result = &out;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    *result = JpegImage{};
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  const std::uint64_t pixels = static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height;
  if (pixels == 0 || pixels > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  result->width = static_cast<int>(cinfo.output_width);
  result->height = static_cast<int>(cinfo.output_height);
  result->rgb.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result->rgb.data() +
                   static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool CopyRgbRows(const JpegImage& image, std::uint8_t* to, std::size_t bytesPerLine, int width,
                 int height) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  if (!to || width != image.width || height != image.height || bytesPerLine < row ||
      image.rgb.size() != row * static_cast<std::size_t>(image.height))
    return false;
  for (int y = 0; y < height; ++y)
    std::memcpy(to + static_cast<std::size_t>(y) * bytesPerLine,
                image.rgb.data() + static_cast<std::size_t>(y) * row, row);
  return true;
}

}  // namespace vrk
