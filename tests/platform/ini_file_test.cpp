// "Vrkwin.ini" far larger than its few dozen keys can make it is refused before it is read.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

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

}  // namespace
}  // namespace vrk
