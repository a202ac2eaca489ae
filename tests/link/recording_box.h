// A link message box for tests: records every box and answers Yes or No as told. The link
// thread shows its boxes while the test reads them, so the record is locked.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/link_errors.h"

namespace vrk::test {

class RecordingBox : public LinkMessageBox {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    bool question;
  };
  void Warning(const std::string& caption, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back({caption, text, false});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back({caption, text, true});
    return answerYes;
  }
  // A copy of the boxes shown so far.
  std::vector<Shown> shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.clear();
  }
  std::atomic<bool> answerYes{true};

 private:
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
};

}  // namespace vrk::test
