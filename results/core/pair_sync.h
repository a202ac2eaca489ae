// Brings the recorded frames of a pair to the disk behind the recorder, on a thread of its own.
// A frame is in the files, and a killed program leaves it there, as soon as AppendFrame has
// returned; waiting for the disk as well (to keep it through a power cut) would hold the
// recorder, and so the window that presents the frame, for as long as a busy disk takes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vrk {

class PairSync {
 public:
  PairSync();
  ~PairSync();  // ends after the sync in hand; requests not yet begun are left to the system
  PairSync(const PairSync&) = delete;
  PairSync& operator=(const PairSync&) = delete;

  // The pair has new frames: its data file and then its index go to the disk as soon as the
  // thread is free. Requests that come while it works are served by one sync after it.
  void Request(const std::string& indexPath, const std::string& dataPath);
  // Returns once everything requested so far is on the disk (or its sync failed).
  void Flush();
  // Why the last failed sync failed, once: "<file>: <reason>"; empty when none did. A file
  // that is gone by the time of its sync (the pair was saved or cleared) is no failure.
  std::string TakeError();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::string index_, data_;
  uint64_t requested_ = 0, done_ = 0;
  bool stop_ = false;
  std::string error_;
  std::thread thread_;
};

}  // namespace vrk
