// The DSP's boot monitor on the analyser's side of a pseudo-terminal: a 128 KB flash of 0xFF
// (optionally kept in a file, saved on each change), the prompt "$PROM>\r\n\0" for "$P", the
// echoed command bytes, erase of all or of a 16-KB page, records written by AND and verified,
// compared, and a silent restart. Each command is logged with the line speed it came at.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vrk::sim {

struct BootMonitorFaults {
  bool silent = false;         // no monitor answers at all
  bool noEcho = false;         // command letters and counts are not echoed
  bool wrongEcho = false;      // command letters and counts come back changed
  bool badStatus = false;      // every status is 1
  int silentAfterRecord = -1;  // the k-th record (from 0) and everything after get no answer
};

struct MonitorCommand {
  char letter = 0;
  uint32_t speed = 0;    // bit/s of the line when the letter came
  uint8_t argument = 0;  // the page of 'C', the count of 'L' and 'R'
};

class BootMonitorSim {
 public:
  static constexpr size_t kFlashSize = 128 * 1024;

  // speedProbe tells the line speed the program set (0 when unknown).
  explicit BootMonitorSim(std::function<uint32_t()> speedProbe = {});
  ~BootMonitorSim();
  BootMonitorSim(const BootMonitorSim&) = delete;
  BootMonitorSim& operator=(const BootMonitorSim&) = delete;

  // The flash is read from the file when it exists (and has the flash's size) and written back
  // after each change. Returns an empty string or the reason the file cannot serve.
  std::string SetFlashFile(const std::string& path);
  void SetFaults(const BootMonitorFaults& f);
  // Paced, each byte takes its time on the line both ways: ten bits at the speed the probe
  // reports (a pseudo-terminal alone moves bytes at once). Off by default.
  void SetPaced(bool paced) { paced_ = paced; }

  void Start(int fd);  // serves fd (not owned, non-blocking) until Stop
  void Stop();

  std::vector<uint8_t> Flash() const;
  std::vector<MonitorCommand> Commands() const;

 private:
  void Loop();
  void OnByte(uint8_t b);
  void Send(const std::string& bytes);
  void Write(const std::string& bytes);
  void Echo(uint8_t b);
  void Save();
  uint8_t LoadOrCompare(bool load);

  // The line time of one byte at the probed speed, zero when not paced.
  std::chrono::nanoseconds ByteTime() const;
  // Waits until t with a precision below a byte's time.
  static void WaitUntil(std::chrono::steady_clock::time_point t);

  std::function<uint32_t()> speedProbe_;
  std::atomic<bool> paced_{false};
  std::chrono::nanoseconds byteTime_{0};  // of the batch being served
  std::chrono::steady_clock::time_point rxDone_{}, txDone_{};
  int fd_ = -1;
  std::atomic<bool> running_{false};
  std::thread thread_;

  mutable std::mutex mutex_;
  BootMonitorFaults faults_;
  std::vector<uint8_t> flash_;
  std::string flashPath_;
  std::vector<MonitorCommand> log_;
  uint32_t base_ = 0;
  int records_ = 0;

  // The byte machine: 0 idle, 1 after '$', 2 the page of 'C', 3 a record's bytes.
  int state_ = 0;
  char letter_ = 0;
  std::vector<uint8_t> record_;
  bool mute_ = false;
};

}  // namespace vrk::sim
