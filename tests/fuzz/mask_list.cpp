// Mask lists on arbitrary input: no crash, the file reader agrees with the memory reader, and
// a list read whole encodes back to a record that reads to the same names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/core/mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t used = 0;
  const vrk::MaskListRead r = vrk::DecodeMaskList(data, size, &used);
  if (used > size) std::abort();
  if (size > 0) {
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f) {
      const vrk::MaskListRead fr = vrk::ReadMaskListFrom(f);
      std::fclose(f);
      if (fr.Names != r.Names || fr.Complete != r.Complete) std::abort();
    }
  }
  for (const std::string& n : r.Names) vrk::IsSafeMaskName(n);
  if (r.Complete) {
    const std::string again = vrk::EncodeMaskList(r.Names);
    const vrk::MaskListRead back =
        vrk::DecodeMaskList(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    if (!back.Complete || back.Names != r.Names) std::abort();
  }
  return 0;
}
