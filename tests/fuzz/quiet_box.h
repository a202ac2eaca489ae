#pragma once
// A link message box for the fuzz targets: shows nothing and answers No.
#include <string>

#include "link/link_errors.h"

namespace vrk::test {

class QuietBox : public LinkMessageBox {
 public:
  void Warning(const std::string&, const std::string&) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

}  // namespace vrk::test
