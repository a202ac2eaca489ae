// Records the bytes the simulated analyser sends over a pseudo-terminal during a live session
// at 115200 bit/s and writes them, from the end of the identification on, as seeds of the
// receive-path fuzz target: record_link_seeds <folder> <seconds> <line type> <scenario>...
// Built on demand: cmake --build build --target record_link_seeds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/identification.h"
#include "link/link_control.h"
#include "platform/pty.h"
#include "platform/work_mutex.h"
#include "sim/streams/engine_stream_source.h"
#include "tests/sim/dialog_defaults.h"

namespace {

// Passes everything through and keeps a copy of what was read.
class TeePort : public vrk::SerialPort {
 public:
  // The port owns the inner one but only refers to the log and the mutex, so both must outlive it.
  TeePort(std::unique_ptr<vrk::SerialPort> inner, std::vector<uint8_t>& log, std::mutex& m)
      : inner_(std::move(inner)), log_(log), m_(m) {}
  bool Configure(const vrk::PortSettings& s) override { return inner_->Configure(s); }
  // The lock is taken only after the inner read has returned, so a read that waits for bytes never
  // holds it. Only the bytes actually delivered are logged, in line order; a result of zero or
  // less passes through and leaves the log unchanged.
  int Read(void* buf, size_t n, uint32_t t) override {
    const int got = inner_->Read(buf, n, t);
    if (got > 0) {
      std::lock_guard<std::mutex> lock(m_);
      log_.insert(log_.end(), static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + got);
    }
    return got;
  }
  int Write(const void* buf, size_t n, uint32_t t) override { return inner_->Write(buf, n, t); }
  bool PurgeBuffers(bool in, bool out) override { return inner_->PurgeBuffers(in, out); }
  bool Flush(uint32_t t) override { return inner_->Flush(t); }
  int Available() override { return inner_->Available(); }
  bool ModemStatus(vrk::ModemLines& l) override { return inner_->ModemStatus(l); }
  bool SetDtr(bool on) override { return inner_->SetDtr(on); }
  bool Close() override { return inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  int LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<vrk::SerialPort> inner_;
  std::vector<uint8_t>& log_;
  std::mutex& m_;
};

class QuietBox : public vrk::LinkMessageBox {
 public:
  void Warning(const std::string& c, const std::string& t) override {
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  // The program name and four arguments make five, so at least one scenario word is required.
  if (argc < 5) {
    std::fprintf(stderr, "usage: record_link_seeds <folder> <seconds> <line type> <scenario>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int seconds = std::atoi(argv[2]);
  const int lineType = std::atoi(argv[3]);
  std::string scenarioText;
  // Joins the remaining arguments with single blanks, so a scenario typed as several words needs
  // no quotes on the command line.
  for (int i = 4; i < argc; ++i) scenarioText += std::string(i > 4 ? " " : "") + argv[i];
  vrk::sim::Scenario scenario;
  std::string error;
  if (!vrk::sim::ParseScenario(scenarioText, scenario, error)) {
    std::fprintf(stderr, "bad scenario: %s\n", error.c_str());
    return 2;
  }

  vrk::PtyPair pty;
  if (!pty.Open()) return 1;
  vrk::sim::AnalyserSim sim(vrk::kDefaultIdentificationText);
  vrk::sim::EngineStreamSource source(scenario);
  sim.SetStreamSource(&source);
  // The simulator answers on the master end and must be running before the link opens the slave
  // end, since connecting already waits for its answers.
  sim.Start(pty.MasterFd());

  std::vector<uint8_t> log;
  std::mutex m;
  vrk::WorkMutex mutex;
  vrk::LinkShared shared{mutex};
  vrk::LinkHost host;
  QuietBox box;
  shared.UiSettings = vrk::test::DialogDefaults();
  // The flag marks the line type as a command to send, matching the 0x10 option bit written into
  // each seed.
  shared.UiSettings.CommandFlags = vrk::kCmdLineType;
  shared.UiSettings.LineType = static_cast<uint16_t>(lineType);
  {
    vrk::LinkControl control(shared, host, box, vrk::kDefaultIdentificationText);
    // The port number is ignored: whatever port is asked for, the link gets the slave end wrapped
    // in the recorder.
    control.SetPortOpener([&](int, int* err) -> std::unique_ptr<vrk::SerialPort> {
      auto inner = vrk::OpenSerialDevice(pty.SlavePath(), err);
      if (!inner) return nullptr;
      return std::make_unique<TeePort>(std::move(inner), log, m);
    });
    int16_t port = 1;
    int32_t baud = 115200;
    if (control.StartObrThread(port, baud) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    control.StopObrThread();
    control.WaitForEnd(20000);
  }
  sim.Stop();

  // The log is shared with the port's reads, so it is read under the same mutex.
  std::lock_guard<std::mutex> lock(m);
  const std::string ident = vrk::kDefaultIdentificationText;
  const std::string all(log.begin(), log.end());
  // Everything up to and including the first identification text is dropped, because the fuzz
  // target starts with the connection already made. Without that text there is nothing to cut
  // from, and no seed is written.
  const size_t at = all.find(ident);
  if (at == std::string::npos) return 1;
  const std::string line = all.substr(at + ident.size());
  // The first seed starts with the first commands' acknowledgements and the calibration
  // (options: line type, its command, the first commands); the others start inside the stream.
  const size_t slice = 4096;
  int n = 0;
  // The added 1 keeps the step above zero for short recordings. With 10000 bytes the step is 2501
  // and the seeds start at 0, 2501, 5002 and 7503, overlapping as each holds up to 4096 bytes; 3
  // bytes give three seeds, an empty line none.
  for (size_t offset = 0; offset < line.size() && n < 4; offset += line.size() / 4 + 1, ++n) {
    // These bits must stay in step with how the receive target reads its first byte. Line type 3
    // gives 0x33 for the first seed and 0x13 for the others.
    const uint8_t options = static_cast<uint8_t>((lineType & 0x0F) | 0x10 | (n == 0 ? 0x20 : 0));
    // The folder must already exist, as opening the stream does not create it. Line type 3 gives
    // lt3_0 to lt3_3, and another run with the same line type overwrites them.
    std::ofstream out(folder + "/lt" + std::to_string(lineType) + "_" + std::to_string(n),
                      std::ios::binary);
    out.put(static_cast<char>(options));
    out << line.substr(offset, slice);
  }
  std::printf("recorded %zu bytes after the identification, %d seeds\n", line.size(), n);
  return 0;
}
