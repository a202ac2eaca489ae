// 1 MB up and down and a 500-entry listing through the simulated instrument paced at
// 115200 bit/s. Reports the share of the line's byte rate the transfer reached (a 256-byte
// frame costs 8 bytes of framing and about 2 % escapes), so the figure does not depend on
// the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "filemgr/core/srv_io.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"

namespace {

using namespace vrk::fm;
constexpr uint32_t kBps = 115200;
constexpr double kLineBytesPerSecond = kBps / 10.0;

struct Session {
  std::string root, link, local;
  std::unique_ptr<sim::FileServerSim> sim;
  PumpedMessageLoop loop;
  std::unique_ptr<TSrvIo> client;
  bool done = false;
  int result = 0;
  int entries = 0;

  Session() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrkfs-bench-XXXXXX").string();
    root = mkdtemp(pattern.data());
    local = root + ".local";
    link = root + ".com";
    setenv("VRK_COM3", link.c_str(), 1);
    sim::FsSimOptions o;
    o.root = root;
    o.linkPath = link;
    o.paceBps = kBps;
    sim = std::make_unique<sim::FileServerSim>(o);
    sim->Start();
    client = std::make_unique<TSrvIo>(loop);
    auto end = [this](TSrvIo*, unsigned, unsigned, int, int e) {
      result = e;
      done = true;
    };
    client->OnRdFile = client->OnWrFile = end;
    client->OnFindEnd = [this](TSrvIo*, int e) {
      result = e;
      done = true;
    };
    client->OnFind = [this](TSrvIo*, const char*, int, int, int) { ++entries; };
    client->Connect(3, false);
  }
  ~Session() {
    client.reset();
    sim->Stop();
    std::filesystem::remove_all(root);
    std::filesystem::remove(local);
  }
  bool Wait() {
    while (!done) loop.PumpFor(50);
    done = false;
    return result == 0 || result == 127;
  }
};

std::string Data(size_t n) {
  std::mt19937 rng(1);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

void BM_Transfer1MB(benchmark::State& state) {
  const bool up = state.range(0) == 1;
  Session s;
  const std::string data = Data(1 << 20);
  if (up)
    std::ofstream(s.local, std::ios::binary) << data;
  else
    std::ofstream(s.root + "/BIG.BIN", std::ios::binary) << data;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = up ? ::open(s.local.c_str(), O_RDONLY)
                      : ::open(s.local.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool queued =
        up ? s.client->WrFile("Z3:\\BIG.BIN", fd, 0x20, 0) : s.client->RdFile("Z3:\\BIG.BIN", fd);
    const bool ok = queued && s.Wait();
    ::close(fd);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    if (!ok) state.SkipWithError("transfer failed");
    state.counters["line_share"] = data.size() / secs / kLineBytesPerSecond;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Transfer1MB)
    ->Arg(1)
    ->Arg(0)
    ->ArgNames({"up"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_Listing500(benchmark::State& state) {
  Session s;
  for (int i = 0; i < 500; ++i) std::ofstream(s.root + "/F" + std::to_string(i) + ".TXT") << i;
  for (auto _ : state) {
    s.entries = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = s.client->Find("Z3:\\*.*", 0x37) && s.Wait() && s.entries == 500;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    if (!ok) state.SkipWithError("listing failed");
    // Each entry is one frame of about 30 bytes: what the line could carry at best.
    state.counters["entries_per_s"] = 500 / secs;
  }
}
BENCHMARK(BM_Listing500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
