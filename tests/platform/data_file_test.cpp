// The project's data is found beside an installed program (also one staged in a DESTDIR) and,
// for a program of the build tree, in the source tree.
#include "platform/data_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

std::string Canonical(const std::string& p) {
  return p.empty() ? p : std::filesystem::weakly_canonical(p).string();
}

TEST(DataFileTest, BesideTheInstalledProgramOrInTheSourceTree) {
  test::TempFolder stage;  // a DESTDIR with the install prefix below it
  const std::string exe = stage.Path() + "/opt/vrk/bin/vrkwin";
  const std::string data = InstalledDataFolder(exe);
  ASSERT_EQ(data.rfind(stage.Path() + "/opt/vrk/", 0), 0u) << data;
  std::filesystem::create_directories(data + "/scenarios");
  std::filesystem::create_directories(stage.Path() + "/opt/vrk/bin");
  std::ofstream(data + "/scenarios/line.scn") << "loss=3\n";

  const std::string source = std::string(VRK_TEST_DATA) + "/../../data";
  const std::string built = std::string(VRK_BINARY_DIR) + "/mainwin/vrkwin";
  struct Case {
    const char* name;
    std::string exe;
    std::string expected;
  };
  const Case cases[] = {
      {"scenarios/line.scn", exe, data + "/scenarios/line.scn"},
      {"scenarios/none.scn", exe, ""},
      {"", exe, ""},
      {"scenarios/default.scn", built, source + "/scenarios/default.scn"},
      {"vrkwin.png", built, source + "/vrkwin.png"},
      {"scenarios/line.scn", built, ""},  // the build tree's program reads only its source's
  };
  for (const Case& c : cases) {
    const std::string found = DataFile(c.name, c.exe);
    EXPECT_EQ(Canonical(found), Canonical(c.expected)) << c.name << " " << c.exe;
  }
  // This test program lies in the build tree itself.
  EXPECT_EQ(Canonical(DataFile("vrkwin.png")), Canonical(source + "/vrkwin.png"));
}

}  // namespace
}  // namespace vrk
