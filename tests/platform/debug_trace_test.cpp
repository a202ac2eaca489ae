/*
 * Traces lines into debug.txt and reads the file back whole, then checks how the program's folder
 * is picked from the environment. The fixture points VRKWIN_HOME at a temporary folder and resets
 * the trace's run state before and after each test, so the first entry that reaches the disk
 * counts as the start of a run. Later entries in the same test depend on that state.
 */
#include "platform/debug_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/program_folder.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

// Binary mode keeps the "\r\n" endings visible to the comparison. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DebugTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDebugTraceRun(); }
  void TearDown() override { ResetDebugTraceRun(); }
  test::TempFolder home_;
  // Must stay below home_: its initialiser reads home_.Path(), and it is destroyed before the
  // folder is.
  test::ScopedEnv env_{"VRKWIN_HOME", home_.Path()};
};

TEST_F(DebugTraceTest, FirstEntryReplacesTheOldLogLaterEntriesAppend) {
  std::ofstream(home_.File("debug.txt")) << "line of an earlier run\r\n";
  DebugTrace("Init SetupComm GetLastError()=5");
  EXPECT_EQ(ReadAll(home_.File("debug.txt")), "Init SetupComm GetLastError()=5\r\n");
  DebugTrace("AnalysState GetCommModemStatus GetLastError()=25");
  EXPECT_EQ(ReadAll(home_.File("debug.txt")),
            "Init SetupComm GetLastError()=5\r\n"
            "AnalysState GetCommModemStatus GetLastError()=25\r\n");
}

TEST_F(DebugTraceTest, UnopenableLogDropsTheEntryOnly) {
  // A folder in the log's place cannot be opened as a file.
  std::filesystem::create_directory(home_.File("debug.txt"));
  DebugTrace("lost");
  EXPECT_TRUE(std::filesystem::is_directory(home_.File("debug.txt")));
  std::filesystem::remove(home_.File("debug.txt"));
  // The run has not started yet: the next entry that can be written starts it afresh.
  DebugTrace("kept");
  EXPECT_EQ(ReadAll(home_.File("debug.txt")), "kept\r\n");
}

TEST_F(DebugTraceTest, SymlinkInPlaceOfTheLogIsNotFollowed) {
  test::TempFolder elsewhere;
  std::ofstream(elsewhere.File("victim")) << "untouched";
  std::filesystem::create_symlink(elsewhere.File("victim"), home_.File("debug.txt"));
  DebugTrace("Init SetCommState GetLastError()=22");
  EXPECT_EQ(ReadAll(elsewhere.File("victim")), "untouched");
}

TEST(ProgramFolderTest, ChosenFromTheEnvironmentAndCreated) {
  test::TempFolder root;
  {
    // Neither level exists yet, so both a and b have to be created; the trailing slash is dropped
    // from the result.
    test::ScopedEnv home("VRKWIN_HOME", root.File("a/b/"));
    EXPECT_EQ(ProgramFolder(), root.File("a/b"));
    EXPECT_TRUE(std::filesystem::is_directory(root.File("a/b")));
    EXPECT_EQ(ProgramFile("Vrkwin.ini"), root.File("a/b/Vrkwin.ini"));
  }
  test::ScopedEnv noHome("VRKWIN_HOME", std::nullopt);
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", root.File("xdg"));
    EXPECT_EQ(ProgramFolder(), root.File("xdg/vrkwin"));
    EXPECT_TRUE(std::filesystem::is_directory(root.File("xdg/vrkwin")));
  }
  // A relative XDG_DATA_HOME is passed over, and the choice falls to HOME with .local/share added.
  test::ScopedEnv relativeXdg("XDG_DATA_HOME", std::string("relative"));
  test::ScopedEnv home("HOME", root.File("home"));
  EXPECT_EQ(ProgramFolder(), root.File("home/.local/share/vrkwin"));
}

}  // namespace
}  // namespace vrk
