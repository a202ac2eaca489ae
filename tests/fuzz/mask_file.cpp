// Mask files on arbitrary input: no crash, lists within their bounds and never of a single
// point, and the test, the combination and the drawing take whatever was read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/core/mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vrk::MaskFileData d = vrk::ParseMaskFile(text);
  for (int n : {d.UpperCount, d.LowerCount})
    if (n < 0 || n == 1 || n > vrk::kMaskPoints) std::abort();

  vrk::TMASK m;
  m.Upper = d.Upper;
  m.UpperCount = d.UpperCount;
  m.Lower = d.Lower;
  m.LowerCount = d.LowerCount;
  m.Active = true;
  vrk::MaskViolated(m, 1.0f, 2.0f);
  vrk::AddMaskCurve(1, m.UpperCount, m.Upper, d.Lower, d.LowerCount);
  if (m.UpperCount < 0 || m.UpperCount > vrk::kMaskPoints) std::abort();
  vrk::MaskPolygon(d.Upper.data(), d.UpperCount, true, 1, 0, 100, -50, 50);
  vrk::MaskPolygon(d.Lower.data(), d.LowerCount, false, 1000, 0, 100, -50, 50);
  return 0;
}
