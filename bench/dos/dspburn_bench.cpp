// dspburn's flash write: a 128 KB image of 32-byte records through the simulated boot monitor,
// paced at 57 600 bit/s (ten bits a byte both ways), against the time the protocol's own bytes
// take on such a line. Each record is '$', 'L' and the count (each echoed before the next goes),
// the three header bytes, the data and the checksum, then the status byte: the program waits for
// every echo and status, so the line carries the bytes of both ways one after the other.
// The paced line is a socket pair: a pseudo-terminal hands every write to a kernel worker thread,
// whose turn on a loaded machine would be measured instead of the program. The same write on a
// pseudo-terminal without pacing is the second case.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/dspburn/core/boot_monitor.h"
#include "dos/dspburn/core/dspburn.h"
#include "dos/dspburn/core/exit_request.h"
#include "platform/fd_io.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "sim/vrk5sim/core/boot_monitor_sim.h"
#include "tests/dspburn/hex_record.h"

namespace {

using namespace vrk;
using namespace vrk::dos;
using namespace vrk::dos::burn;

constexpr uint32_t kImageBytes = 128 * 1024;
constexpr int kRecordBytes = 32;
constexpr double kLineBps = 57600;

struct Image {
  std::string text;
  uint64_t sent = 0;      // bytes the program sends in the write pass
  uint64_t answered = 0;  // echoes and status bytes the monitor sends back
  int records = 0;
};

// Two 64 KB halves, the second behind a page record (base 0x10000).
Image MakeImage() {
  Image im;
  auto add = [&im](uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    im.text += burn::test::Record(type, address, data) + "\r\n";
    im.sent += 2 + 1 + 3 + data.size() + 1;
    im.answered += 3 + 1;
    ++im.records;
  };
  std::vector<uint8_t> data(kRecordBytes);
  for (uint32_t at = 0; at < kImageBytes; at += kRecordBytes) {
    if (at == 0x10000) add(2, 0, {0x10, 0x00});
    for (int i = 0; i < kRecordBytes; ++i) data[i] = static_cast<uint8_t>((at + i) * 7 + 1);
    add(0, static_cast<uint16_t>(at & 0xFFFF), data);
  }
  im.text += burn::test::Record(1, 0, {}) + "\r\n";
  return im;
}

// The program's end of a socket pair as its serial port: reads and writes with deadlines as on a
// terminal; the speed it was set to paces the monitor.
class SocketPort : public SerialPort {
 public:
  explicit SocketPort(int fd) : fd_(fd) {}
  ~SocketPort() override { Close(); }
  bool Configure(const PortSettings& s) override {
    baud = s.baud;
    return true;
  }
  int Read(void* buf, size_t n, uint32_t t) override {
    return Result(ReadWithDeadline(fd_, buf, n, t, true));
  }
  int Write(const void* buf, size_t n, uint32_t t) override {
    return Result(WriteWithDeadline(fd_, buf, n, t));
  }
  bool PurgeBuffers(bool input, bool) override {
    char b[256];
    while (input && ::read(fd_, b, sizeof b) > 0) {
    }
    return true;
  }
  bool Flush(uint32_t) override { return true; }
  int Available() override { return 0; }
  bool ModemStatus(ModemLines& lines) override {
    lines = {true, true};
    return true;
  }
  bool SetDtr(bool) override { return true; }
  bool Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return true;
  }
  bool IsOpen() const override { return fd_ >= 0; }
  int LastError() const override { return error_; }

  std::atomic<uint32_t> baud{9600};

 private:
  int Result(const FdIoResult& r) {
    error_ = r.error;
    return r.count;
  }
  int fd_;
  int error_ = 0;
};

// The line between the program and the monitor: a paced socket pair or a pseudo-terminal.
struct Line {
  explicit Line(bool paced) {
    if (paced) {
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
      monitorFd = fds[1];
      speed = [this] { return port ? port->baud.load() : 0u; };
      opener = [this](int, int*) {
        auto p = std::make_unique<SocketPort>(::dup(fds[0]));
        port = p.get();
        return std::unique_ptr<SerialPort>(std::move(p));
      };
    } else {
      if (!pty.Open()) return;
      monitorFd = pty.MasterFd();
      speed = [this] {
        PortSettings s;
        return pty.SlaveSettings(s) ? s.baud : 0u;
      };
      opener = [this](int, int* error) { return OpenSerialDevice(pty.SlavePath(), error); };
    }
  }
  ~Line() {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }

  int fds[2] = {-1, -1};
  PtyPair pty;
  int monitorFd = -1;
  SocketPort* port = nullptr;
  std::function<uint32_t()> speed;
  SerialFossil::Opener opener;
};

void FlashWrite(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  const Image image = MakeImage();
  std::FILE* file = std::tmpfile();
  std::fwrite(image.text.data(), 1, image.text.size(), file);
  std::fflush(file);

  Line line(paced);
  if (line.monitorFd < 0) return state.SkipWithError("no line to the monitor");
  sim::BootMonitorSim monitor(line.speed);
  monitor.SetPaced(paced);
  monitor.Start(line.monitorFd);
  SerialFossil fossil(line.opener);
  BurnConsole console;
  console.out = [](const std::string&) {};
  console.keyWaiting = [] { return false; };

  double seconds = 0;
  try {
    BootMonitor bm(fossil, console);
    bm.FossilInstall(1);
    bm.EzDetection();
    for (auto _ : state) {
      state.PauseTiming();
      bm.EzErase();
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      RdFileBnm(file, LOAD, &bm, console);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(seconds);
    }
    bm.FossilDeactivate();
  } catch (const ExitRequest& e) {
    state.SkipWithError(("dspburn ended with " + std::to_string(e.code)).c_str());
  }
  monitor.Stop();
  std::fclose(file);

  const double byteSeconds = 10.0 / kLineBps;
  const double protocol = static_cast<double>(image.sent + image.answered) * byteSeconds;
  state.counters["image_bytes"] = kImageBytes;
  state.counters["records"] = image.records;
  state.counters["line_bps"] = paced ? kLineBps : 0;
  state.counters["write_s"] = seconds;
  state.counters["protocol_s"] = protocol;  // every byte of the write both ways, at 57 600
  state.counters["sent_s"] = static_cast<double>(image.sent) * byteSeconds;
  state.counters["data_s"] = kImageBytes * byteSeconds;
  // The goal: at most 1.1 on the paced line.
  state.counters["ratio_to_protocol"] = seconds / protocol;
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["load_average"] = load[0];  // of the machine while it ran
  state.SetLabel(paced ? "socket pair, monitor paced at 57600 bit/s 8N1"
                       : "pseudo-terminal without pacing");
}

// Each write is timed once per repetition; the line's bytes are waited for one by one, so other
// load on the machine only adds to a write: the fastest of the repetitions ("min") is the figure.
BENCHMARK(FlashWrite)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                          return *std::min_element(v.begin(), v.end());
                        })
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
