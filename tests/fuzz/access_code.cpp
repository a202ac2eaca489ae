// The calibration program's access-code file on arbitrary contents: the input is the typed
// digits, a line feed, then the file (none without the line feed). A file is a stored hash or
// damaged with a reason naming it, and a code is only ever taken when it is digits the field
// can hold.
#include "dos/vrkcal/core/access_code.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

namespace {

bool FieldDigits(const std::string& d) {
  if (d.empty() || d.size() > vrk::dos::kAccessCodeDigits) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return true;
}

// A program folder of its own for the run.
struct Folder {
  std::string dir;
  Folder() {
    char name[] = "/tmp/fuzz-access-code.XXXXXX";
    Check(mkdtemp(name) != nullptr);
    dir = name;
    Check(setenv("VRKWIN_HOME", name, 1) == 0);
  }
  ~Folder() {
    std::remove(vrk::dos::AccessCodePath().c_str());
    rmdir(dir.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  const std::string digits = input.substr(0, nl);
  const std::string path = vrk::dos::AccessCodePath();
  if (nl == std::string::npos) {
    std::remove(path.c_str());
  } else {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    const std::string file = input.substr(nl + 1);
    Check(std::fwrite(file.data(), 1, file.size(), f) == file.size());
    Check(std::fclose(f) == 0);
  }
  if (nl != std::string::npos) {
    const auto setting = vrk::dos::ParseAccessFile(input.substr(nl + 1), path);
    if (setting.state == vrk::dos::AccessSetting::State::Set) {
      Check(setting.hash.compare(0, 3, "$6$") == 0);
      Check(setting.hash.find_first_of("\r\n") == std::string::npos);
    } else {
      Check(setting.state == vrk::dos::AccessSetting::State::Damaged);
      Check(setting.error.find(path) != std::string::npos);
    }
  }
  std::string why;
  if (vrk::dos::IsAccessCode(digits, &why)) Check(FieldDigits(digits));
  return 0;
}
