// Configuration files on arbitrary input: no crash, every part handed over lies within the
// bytes read so far, a file read whole writes back to bytes that read and write the same, and a
// file read in part hands over what a whole read of the same bytes hands over first.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "results/core/config_codec.h"

namespace {

struct Step {
  int field, sub, part;
  size_t end;
  bool operator==(const Step&) const = default;
};

vrk::ConfigReadResult Decode(const uint8_t* data, size_t size, vrk::ConfigFile& c,
                             std::vector<Step>& steps) {
  vrk::MemorySource src(data, size);
  int lastField = 0;
  const auto r = vrk::DecodeConfig(src, c, [&](const vrk::ConfigStep& s) {
    if (s.field < lastField || s.field > vrk::kCfgFieldCount) std::abort();
    if (src.Position() > size) std::abort();
    lastField = s.field;
    steps.push_back({s.field, s.sub, s.part, src.Position()});
  });
  if (r == vrk::ConfigReadResult::BadVersion && !steps.empty()) std::abort();
  if (r == vrk::ConfigReadResult::Complete && lastField != vrk::kCfgBottomAxes) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vrk::ConfigFile c;
  std::vector<Step> steps;
  const auto r = Decode(data, size, c, steps);
  if (static_cast<int>(c.ChannelNames.size()) > vrk::kMaxConfigChannels) std::abort();
  if (r == vrk::ConfigReadResult::Complete) {
    const std::vector<uint8_t> once = vrk::EncodeConfig(c);
    vrk::ConfigFile again;
    std::vector<Step> steps2;
    if (Decode(once.data(), once.size(), again, steps2) != vrk::ConfigReadResult::Complete)
      std::abort();
    if (vrk::EncodeConfig(again) != once) std::abort();
  } else if (!steps.empty() && size > 0) {
    // The same bytes one shorter: a prefix of the steps, never more.
    vrk::ConfigFile shorter;
    std::vector<Step> cut;
    Decode(data, steps.back().end > 0 ? steps.back().end - 1 : 0, shorter, cut);
    for (size_t i = 0; i + 1 < cut.size() && i < steps.size(); ++i)
      if (!(cut[i] == steps[i])) std::abort();
  }
  return 0;
}
