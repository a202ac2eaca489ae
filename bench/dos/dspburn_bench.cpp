// dspburn's flash write: a 128 KB image of 32-byte records through the simulated boot monitor
// on a pseudo-terminal, the monitor paced at 57 600 bit/s (ten bits a byte both ways), against
// the time the protocol's own bytes take on such a line. Each record is '$', 'L' and the count
// (each echoed before the next goes), the three header bytes, the data and the checksum, then
// the status byte: the program waits for every echo and status, so the line carries the bytes
// of both ways one after the other.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dspburn/core/boot_monitor.h"
#include "dos/dspburn/core/dspburn.h"
#include "dos/dspburn/core/exit_request.h"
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

void FlashWrite(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  const Image image = MakeImage();
  std::FILE* file = std::tmpfile();
  std::fwrite(image.text.data(), 1, image.text.size(), file);
  std::fflush(file);

  PtyPair pty;
  if (!pty.Open()) return state.SkipWithError("no pseudo-terminal");
  sim::BootMonitorSim monitor([&pty] {
    PortSettings s;
    return pty.SlaveSettings(s) ? s.baud : 0u;
  });
  monitor.SetPaced(paced);
  monitor.Start(pty.MasterFd());
  SerialFossil fossil([&pty](int, int* error) { return OpenSerialDevice(pty.SlavePath(), error); });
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
  state.SetLabel(paced ? "monitor paced at 57600 bit/s 8N1" : "pseudo-terminal without pacing");
}

BENCHMARK(FlashWrite)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
