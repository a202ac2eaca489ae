// Runs a fuzz target without libFuzzer: every seed file of a folder, then a fixed batch of
// pseudo-random inputs and mutations of the seeds, so the ordinary (sanitized) test build
// exercises the same entry point the fuzzer does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  std::mt19937 rng(12345);
  std::vector<uint8_t> buf;
  for (int i = 0; i < 4000; ++i) {
    if (!seeds.empty() && (i & 1)) {
      buf = seeds[rng() % seeds.size()];
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int f = 0; f < flips && !buf.empty(); ++f)
        buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0 && !buf.empty()) buf.resize(rng() % buf.size());
    } else {
      buf.resize(rng() % 2048);
      for (auto& b : buf) b = static_cast<uint8_t>(rng());
    }
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("replayed %zu seeds and 4000 generated inputs\n", seeds.size());
  return 0;
}
