// A link message box for tests: records every box and answers Yes or No as told.
#pragma once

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
    shown.push_back({caption, text, false});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    shown.push_back({caption, text, true});
    return answerYes;
  }
  std::vector<Shown> shown;
  bool answerYes = true;
};

}  // namespace vrk::test
