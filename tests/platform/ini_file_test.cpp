// "Vrkwin.ini" far larger than its few dozen keys can make it is refused before it is read, and
// a file that is not read is told with its reason.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/system_error.h"
#include "tests/platform/file_permissions.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

TEST(IniFile, AFileFarLargerThanTheFormatIsRefusedUnread) {
  test::TempFolder dir;
  const std::string path = dir.File("Vrkwin.ini");
  struct Case {
    long long size;
    bool read;
  };
  // At the limit it is still read; beyond it, even a port written right at its start is not.
  for (const Case c : {Case{kIniFileSizeLimit, true}, Case{kIniFileSizeLimit + 1, false},
                       Case{kIniFileSizeLimit * 64, false}}) {
    SCOPED_TRACE(c.size);
    std::ofstream(path, std::ios::trunc) << "[Ports]\nCOM3=/dev/ttyUSB0\n";
    ASSERT_EQ(::truncate(path.c_str(), c.size), 0);  // the rest sparse
    EXPECT_EQ(OversizedIniFile(path), c.read ? 0 : c.size);
    EXPECT_EQ(ReadIniValue(path, "Ports", "COM3"),
              c.read ? std::optional<std::string>("/dev/ttyUSB0") : std::nullopt);
  }
  EXPECT_EQ(OversizedIniFile(dir.File("missing.ini")), 0);
}

TEST(IniFile, AFileThatIsNotReadIsToldWithItsReason) {
  test::TempFolder dir;
  const std::string path = dir.File("Vrkwin.ini");
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;  // empty: read, or nothing to read
  };
  const std::string size = std::to_string(kIniFileSizeLimit * 2);
  const Case cases[] = {
      {"missing", [] {}, ""},
      {"a few keys", [&] { std::ofstream(path) << "[Ports]\nCOM3=/dev/ttyUSB0\n"; }, ""},
      {"too large",
       [&] {
         std::ofstream(path) << "[Ports]\n";
         ASSERT_EQ(::truncate(path.c_str(), kIniFileSizeLimit * 2), 0);
       },
       "слишком велик: " + size + " байт, а допустимо не больше 1048576"},
      {"not the user's",
       [&] {
         std::ofstream(path) << "[Ports]\n";
         ::chmod(path.c_str(), 0);
       },
       SystemErrorText(EACCES)},
      {"a folder", [&] { std::filesystem::create_directory(path); }, SystemErrorText(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    c.make();
    test::ScopedFilePermissions permissions;  // as the user, also when the tests run as root
    EXPECT_EQ(IniFileUnreadReason(path), c.reason);
  }
}

}  // namespace
}  // namespace vrk
