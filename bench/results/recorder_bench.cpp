// Recording an hour of sine frames, one a second (every record item on: 9607 bytes each), into
// the temporary pair as the recorder does it, 3 ms apart, the disk kept busy meanwhile by a
// writer that writes and syncs a file of its own in the same folder. Timed: the UI thread's
// time per recorded frame (the record encoded, appended, its sync asked for), p50 and p99
// against the 16 ms goal; beside it, in the same run and on the same busy disk, the anchor: the
// same frames appended with the two syncs per frame on the UI thread that recording used to
// wait for. At the end, the time until the pair is on the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/load_average.h"
#include "link/results_block.h"
#include "results/core/pair_files.h"
#include "results/core/pair_sync.h"
#include "results/core/result_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 16;
constexpr int kFrames = 3600;       // an hour, a frame a second
constexpr int kAnchorFrames = 300;  // the old way is slow on a busy disk: five minutes of it
constexpr int kPaceMs = 3;          // between two frames (not timed), for the disk's thread to sync
constexpr size_t kLoadChunk = 1 << 20;
constexpr int kLoadChunks = 64;  // the busy writer's file: 64 MB, written and synced again

std::string folder;
bool diskLoad = true;

using vrk::bench::LoadAverage;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return v[i];
}

// Writes and syncs a file of its own, again and again, while it lives.
class BusyDisk {
 public:
  explicit BusyDisk(const std::string& path) : path_(path) {
    if (diskLoad) thread_ = std::thread([this] { Run(); });
  }
  ~BusyDisk() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::remove(path_.c_str());
  }
  double MegabytesWritten() const { return static_cast<double>(chunks_.load()); }

 private:
  void Run() {
    std::vector<char> chunk(kLoadChunk, 'x');
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    while (!stop_) {
      for (int k = 0; k < kLoadChunks && !stop_; ++k) {
        if (::pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(k) * kLoadChunk) < 0) break;
        ::fdatasync(fd);
        ++chunks_;
      }
    }
    ::close(fd);
  }
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<long> chunks_{0};
  std::thread thread_;
};

struct Recording {
  std::vector<uint8_t> header;
  vrk::RecordItemSet items{};
  std::unique_ptr<vrk::TResultsBlock> r = std::make_unique<vrk::TResultsBlock>();
  vrk::DeviceSettings ui{};
  vrk::RecordExtras extras;
  Recording() {
    vrk::ResultHeader h;
    h.start.time = 1700000000;
    h.version = "6.10";
    const auto bytes = vrk::EncodeHeader(h);
    header.assign(bytes.begin(), bytes.end());
    items.fill(1);
    r->SignalType = r->ResultCode = 326;
  }
  // One frame as the recorder writes it: encoded, appended; true when it was written.
  bool Append(const std::string& index, const std::string& data, int k, bool oldWay,
              vrk::PairSync* sync) {
    r->TimeSec = k;
    r->SineMain.SignalLevel = -10.0f - static_cast<float>(k % 97) * 0.01f;
    const auto record = vrk::EncodeWinRecord(vrk::kRecorderFlags, items, *r, ui, extras);
    std::array<uint8_t, vrk::kHeaderSize> head{};
    std::copy(header.begin(), header.end(), head.begin());
    vrk::ResultIndexEntry e{r->TimeSec, r->ResultCode, vrk::kRecorderFlags, 0};
    std::string error;
    if (!vrk::AppendFrame(index, data, k == 0 ? &head : nullptr, e, record, error)) return false;
    if (oldWay) {
      // What each frame used to wait for: its record on the disk, then its entry.
      for (const std::string& path : {data, index}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::fdatasync(fd), ::close(fd);
      }
    } else if (sync) {
      sync->Request(index, data);
    }
    return true;
  }
};

void Record(benchmark::State& state, bool oldWay) {
  const std::string index = folder + (oldWay ? "/anchor.vwd" : "/hour.vwd");
  const std::string data = folder + (oldWay ? "/anchor.vwr" : "/hour.vwr");
  Recording rec;
  BusyDisk busy(folder + "/busy.tmp");
  auto sync = std::make_unique<vrk::PairSync>();
  std::vector<double> ms;
  int k = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!rec.Append(index, data, k, oldWay, sync.get())) {
      state.SkipWithError("a frame could not be written");
      break;
    }
    const double t = Ms(t0, Clock::now());
    ms.push_back(t);
    state.SetIterationTime(t / 1000);
    ++k;
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(kPaceMs));
  }
  const auto f0 = Clock::now();
  sync->Flush();
  state.counters["flush_ms"] = Ms(f0, Clock::now());
  state.counters["frames"] = k;
  state.counters["pair_MB"] = static_cast<double>(vrk::FileSize(data)) / 1e6;
  state.counters["p50_ms"] = Quantile(ms, 0.5);
  state.counters["p99_ms"] = Quantile(ms, 0.99);
  state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["p99/goal"] = Quantile(ms, 0.99) / kGoalMs;
  state.counters["busy_MB"] = busy.MegabytesWritten();
  std::remove(index.c_str());
  std::remove(data.c_str());
}

void RecordHour(benchmark::State& state) {
  Record(state, false);
}
BENCHMARK(RecordHour)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void RecordWaitingForTheDisk(benchmark::State& state) {
  Record(state, true);
}
BENCHMARK(RecordWaitingForTheDisk)
    ->Iterations(kAnchorFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::map<std::string, double>> rows;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      for (const auto& [name, c] : r.counters) rows[r.run_name.function_name][name] = c.value;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--dir=", 0) == 0) dir = a.substr(6);
    if (a == "--no-disk-load") diskLoad = false;
  }
  std::error_code ec;
  const std::string base = dir.empty() ? std::filesystem::temp_directory_path(ec).string() : dir;
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/bench_recorder.XXXXXX", base.c_str());
  if (!::mkdtemp(pattern)) {
    std::perror("bench_recorder: a folder for the pairs");
    return 1;
  }
  folder = pattern;
  const std::string before = LoadAverage();
  Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::filesystem::remove_all(folder, ec);
  std::printf("\nload average before %s, after %s\n", before.c_str(), LoadAverage().c_str());
  std::printf("pairs in %s, frames %d ms apart; the disk %s\n", base.c_str(), kPaceMs,
              diskLoad ? "kept busy by a writer of 1 MB chunks, each synced" : "left alone");
  const auto& now = rep.rows["RecordHour"];
  const auto& old = rep.rows["RecordWaitingForTheDisk"];
  auto get = [](const std::map<std::string, double>& m, const char* k) {
    const auto it = m.find(k);
    return it == m.end() ? 0.0 : it->second;
  };
  std::printf(
      "UI-thread time per recorded frame, %d frames (an hour at a frame a second, %.1f MB):"
      " p50 %.3f ms, p99 %.3f ms (%.4f of the %.0f ms goal), max %.2f ms; the pair on the "
      "disk %.1f ms after the last frame\n",
      static_cast<int>(get(now, "frames")), get(now, "pair_MB"), get(now, "p50_ms"),
      get(now, "p99_ms"), get(now, "p99_ms") / kGoalMs, kGoalMs, get(now, "max_ms"),
      get(now, "flush_ms"));
  std::printf(
      "anchor, the two syncs per frame on the UI thread, %d frames: p50 %.3f ms, p99 %.3f "
      "ms, max %.2f ms; p99 now / anchor %.3f\n",
      static_cast<int>(get(old, "frames")), get(old, "p50_ms"), get(old, "p99_ms"),
      get(old, "max_ms"), get(old, "p99_ms") > 0 ? get(now, "p99_ms") / get(old, "p99_ms") : 0.0);
  benchmark::Shutdown();
  return 0;
}
