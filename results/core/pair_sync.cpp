#include "results/core/pair_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace vrk {
namespace {

// 0, or the errno of a failed sync; a file that is not there is no failure.
int SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  const int err = ::fdatasync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

}  // namespace

PairSync::PairSync() : thread_([this] { Run(); }) {}

PairSync::~PairSync() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void PairSync::Request(const std::string& indexPath, const std::string& dataPath) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    index_ = indexPath;
    data_ = dataPath;
    ++requested_;
  }
  cv_.notify_all();
}

void PairSync::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t wanted = requested_;
  cv_.wait(lock, [&] { return done_ >= wanted || stop_; });
}

std::string PairSync::TakeError() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string e;
  e.swap(error_);
  return e;
}

void PairSync::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || requested_ > done_; });
    if (stop_) return;
    const uint64_t serving = requested_;
    const std::string index = index_, data = data_;
    lock.unlock();
    // The data first: an entry on the disk then points at a record that is there too.
    std::string error;
    if (const int err = SyncFile(data)) {
      error = SystemErrorMessage(data, err);
    } else if (const int e2 = SyncFile(index)) {
      error = SystemErrorMessage(index, e2);
    }
    lock.lock();
    if (!error.empty()) error_ = error;
    done_ = serving;
    cv_.notify_all();
  }
}

}  // namespace vrk
