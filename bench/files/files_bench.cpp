// Time for a loader of a small file to refuse one of 1 GiB (sparse, a valid start): the mask
// reader, the commutator's name file, Vrkcal's access code and the reader of "Vrkwin.ini"; and,
// for scale, reading a mask of 600 points.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/vrkcal/core/access_code.h"
#include "mainwin/commutator_names.h"
#include "platform/ini_file.h"
#include "platform/small_file.h"
#include "settings/core/mask.h"

namespace {

constexpr off_t kHuge = off_t{1} << 30;

// A folder of its own, removed with the sparse files when the program ends.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrk-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string Folder() {
  static const BenchFolder folder;
  return folder.path;
}

std::string File(const char* name, const std::string& start, off_t size) {
  const std::string path = Folder() + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, start.data(), start.size()) < 0 || ::ftruncate(fd, size) != 0)
    std::abort();
  ::close(fd);
  return path;
}

std::string MaskText(int points) {
  std::string text = "==mask\r\n==unit1==unit2\r\n";
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < points; ++i)
      text += "   " + std::to_string(i * 10) + ".000000    " + std::to_string(list) + ".500000\r\n";
    text += "==\r\n";
  }
  return text;
}

void HugeMaskRefused(benchmark::State& state) {
  const std::string path = File("huge.mFD", MaskText(300), kHuge);
  int error = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vrk::ReadMaskFile(path, &error));
  if (error != EFBIG) state.SkipWithError("not refused");
  state.SetLabel("file 1 GiB, limit " + std::to_string(vrk::kMaskFileLimit) + " bytes");
}
BENCHMARK(HugeMaskRefused)->Unit(benchmark::kMicrosecond);

void HugeCommutatorFileRefused(benchmark::State& state) {
  const std::string path = File("commutat.vrk", "Line A\r\nLine B\r\n", kHuge);
  int error = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(vrk::ReadCommutatorNames(QString::fromStdString(path), 16, &error));
  if (error != EFBIG) state.SkipWithError("not refused");
  state.SetLabel("file 1 GiB, 16 channels, limit " + std::to_string(vrk::kCommutatorFileLimit) +
                 " bytes");
}
BENCHMARK(HugeCommutatorFileRefused)->Unit(benchmark::kMicrosecond);

void HugeAccessCodeFileRefused(benchmark::State& state) {
  // The program folder is the bench's own, where the access code lies.
  ::setenv("VRKWIN_HOME", Folder().c_str(), 1);
  File("vrkcal.access", "$6$salt$hash\n", kHuge);
  vrk::dos::AccessSetting setting;
  for (auto _ : state) benchmark::DoNotOptimize(setting = vrk::dos::ReadAccessSetting());
  if (setting.state != vrk::dos::AccessSetting::State::Damaged) state.SkipWithError("not refused");
  state.SetLabel("file 1 GiB, limit " + std::to_string(vrk::dos::kAccessFileLimit) + " bytes");
}
BENCHMARK(HugeAccessCodeFileRefused)->Unit(benchmark::kMicrosecond);

void HugeIniFileRefused(benchmark::State& state) {
  const std::string path = File("Vrkwin.ini", "[Ports]\nCOM1=/dev/ttyS0\n", kHuge);
  std::optional<std::string> value;
  for (auto _ : state) benchmark::DoNotOptimize(value = vrk::ReadIniValue(path, "Ports", "COM1"));
  if (value) state.SkipWithError("not refused");
  state.SetLabel("file 1 GiB, limit " + std::to_string(vrk::kIniFileSizeLimit) + " bytes");
}
BENCHMARK(HugeIniFileRefused)->Unit(benchmark::kMicrosecond);

void WholeMaskRead(benchmark::State& state) {
  const std::string text = MaskText(300);
  const std::string path = File("full.mFD", text, static_cast<off_t>(text.size()));
  for (auto _ : state) benchmark::DoNotOptimize(vrk::ReadMaskFile(path));
  state.SetLabel("2 x 300 points, " + std::to_string(text.size()) + " bytes");
}
BENCHMARK(WholeMaskRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
