// 1 MB up and down and a 500-entry listing through the simulated instrument paced at
// 115200 bit/s. Reports the share of the line's byte rate the transfer reached next to the
// ceiling its framing allows (8 bytes of header and trailer per frame of up to 256 data bytes,
// and the escapes of the bytes 0x10 and 0x16), so the figure does not depend on the machine.
// A trace of the frames on the client's port shows where the line stood idle: the bytes go
// into a model of the line that carries 11 520 bytes a second, and every moment it had nothing
// to carry is a gap.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "filemgr/core/srv_io.h"
#include "platform/serial_port.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"

namespace {

using namespace vrk::fm;
constexpr uint32_t kBps = 115200;
constexpr double kLineBytesPerSecond = kBps / 10.0;

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The client's port with the time and size of every write (the frames sent) and read.
class TracedPort : public vrk::SerialPort {
 public:
  struct Event {
    double ms;
    size_t bytes;
    bool information;  // a written information frame
  };
  TracedPort(std::unique_ptr<vrk::SerialPort> port, std::mutex& mutex, std::vector<Event>& writes,
             std::vector<Event>& reads)
      : port_(std::move(port)), mutex_(mutex), writes_(writes), reads_(reads) {}

  bool Configure(const vrk::PortSettings& s) override { return port_->Configure(s); }
  int Read(void* buf, size_t n, uint32_t ms) override {
    const int r = port_->Read(buf, n, ms);
    if (r > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      reads_.push_back({NowMs(), static_cast<size_t>(r), false});
    }
    return r;
  }
  int Write(const void* buf, size_t n, uint32_t ms) override {
    const auto* b = static_cast<const uint8_t*>(buf);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      writes_.push_back({NowMs(), n, n >= 2 && (b[1] & 0xC0) == 0x40});
    }
    return port_->Write(buf, n, ms);
  }
  bool PurgeBuffers(bool in, bool out) override { return port_->PurgeBuffers(in, out); }
  bool Flush(uint32_t ms) override { return port_->Flush(ms); }
  int Available() override { return port_->Available(); }
  bool ModemStatus(vrk::ModemLines& lines) override { return port_->ModemStatus(lines); }
  bool SetDtr(bool on) override { return port_->SetDtr(on); }
  bool Close() override { return port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  int LastError() const override { return port_->LastError(); }

 private:
  std::unique_ptr<vrk::SerialPort> port_;
  std::mutex& mutex_;
  std::vector<Event>& writes_;
  std::vector<Event>& reads_;
};

// Idle time of a line that carries the traced bytes in order at its byte rate: a gap opens
// whenever the next bytes come after the line has carried all earlier ones.
struct Gaps {
  int count = 0;
  double idleMs = 0, longestMs = 0;
  int histogram[5] = {};  // below 2, 10, 25 and 40 ms, and longer
};

Gaps LineGaps(const std::vector<TracedPort::Event>& events) {
  Gaps g;
  double freeAt = events.empty() ? 0 : events.front().ms;
  for (const auto& e : events) {
    if (e.ms > freeAt) {
      const double gap = e.ms - freeAt;
      ++g.count;
      g.idleMs += gap;
      if (gap > g.longestMs) g.longestMs = gap;
      ++g.histogram[gap < 2 ? 0 : gap < 10 ? 1 : gap < 25 ? 2 : gap < 40 ? 3 : 4];
      freeAt = e.ms;
    }
    freeAt += e.bytes * 1000.0 / kLineBytesPerSecond;
  }
  return g;
}

struct Session {
  std::string root, link, local;
  std::unique_ptr<sim::FileServerSim> sim;
  PumpedMessageLoop loop;
  std::unique_ptr<TSrvIo> client;
  bool done = false;
  int result = 0;
  int entries = 0;
  std::mutex traceMutex;
  std::vector<TracedPort::Event> writes, reads;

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
    client->SetPortOpener([this](int n, int* err) -> std::unique_ptr<vrk::SerialPort> {
      auto port = vrk::OpenComPort(n, err);
      if (!port) return nullptr;
      return std::make_unique<TracedPort>(std::move(port), traceMutex, writes, reads);
    });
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
  void ClearTrace() {
    std::lock_guard<std::mutex> lock(traceMutex);
    writes.clear();
    reads.clear();
  }
};

std::string Data(size_t n) {
  std::mt19937 rng(1);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// The share of the line that the data of n bytes can take at most: every frame of 256 bytes
// carries 8 bytes of its own, and each byte 0x10 or 0x16 goes out as two.
double FrameCeiling(const std::string& data) {
  size_t escapes = 0;
  for (char c : data) escapes += c == 0x10 || c == 0x16;
  const size_t frames = (data.size() + 255) / 256;
  return static_cast<double>(data.size()) / static_cast<double>(data.size() + 8 * frames + escapes);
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
    s.ClearTrace();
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
    state.counters["frame_ceiling"] = FrameCeiling(data);
    // The data's direction: the frames this side wrote, or the bytes it read.
    std::vector<TracedPort::Event> carried;
    {
      std::lock_guard<std::mutex> lock(s.traceMutex);
      if (up) {
        for (const auto& e : s.writes)
          if (e.information) carried.push_back(e);
      } else {
        carried = s.reads;
      }
    }
    const Gaps g = LineGaps(carried);
    state.counters["idle_ms"] = g.idleMs;
    state.counters["gaps"] = g.count;
    state.counters["longest_gap_ms"] = g.longestMs;
    state.SetLabel("1 MB at 115200 bit/s 8N1");
    std::fprintf(stderr,
                 "%s: %zu line events, idle %.0f ms in %d gaps: <2 ms %d, <10 ms %d, <25 ms %d, "
                 "<40 ms %d, longer %d\n",
                 up ? "up" : "down", carried.size(), g.idleMs, g.count, g.histogram[0],
                 g.histogram[1], g.histogram[2], g.histogram[3], g.histogram[4]);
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
