// The simulators' command lines as a user types them: values after '=' or a space, and a
// wrong value named with what it may be instead of a bare "bad option".
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/identification.h"
#include "link/obr_thread.h"
#include "tests/link/recording_box.h"
#include "tests/platform/temp_folder.h"

extern char** environ;

namespace vrk {
namespace {

std::string Program(const std::string& name) {
  return std::string(VRK_BINARY_DIR) + "/sim/" + name + "/" + name;
}

struct Started {
  pid_t pid = 0;
  FILE* out = nullptr;  // the program's standard output
  FILE* err = nullptr;  // and its error output
};

Started Start(const std::string& program, std::vector<std::string> args) {
  int out[2], err[2];
  Started s;
  if (pipe(out) != 0 || pipe(err) != 0) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  const std::string exe = Program(program);
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&s.pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (rc != 0) s.pid = 0;
  s.out = fdopen(out[0], "r");
  s.err = fdopen(err[0], "r");
  return s;
}

// Asks a started program to end as a stop signal does and waits for it: its exit status.
int Stop(Started& s) {
  kill(s.pid, SIGTERM);
  int status = 0;
  waitpid(s.pid, &status, 0);
  fclose(s.out);
  fclose(s.err);
  return status;
}

std::string ReadAll(FILE* f) {
  std::string text;
  char buf[512];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// Runs a program that ends by itself: its exit status and both outputs.
struct Ended {
  int status = -1;
  std::string out, err;
};
Ended RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  Started s = Start(program, args);
  Ended e;
  if (s.pid == 0) return e;
  e.out = ReadAll(s.out);  // both end when the program does; its messages are short
  e.err = ReadAll(s.err);
  fclose(s.out);
  fclose(s.err);
  int status = 0;
  waitpid(s.pid, &status, 0);
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

TEST(SimulatorOptions, WrongValuesAreNamedWithWhatTheyMayBe) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of the error output
  };
  const Case cases[] = {
      {"vrk5sim",
       {"--soft-version", "99999"},
       2,
       "vrk5sim: --soft-version: 99999 is out of range (-32768 to 32767)"},
      {"vrk5sim", {"--commutator=-1"}, 2, "--commutator: -1 is out of range (0 to 256)"},
      {"vrk5sim", {"--ack-delay=soon"}, 2, "--ack-delay: 'soon' is not a whole number"},
      {"vrk5sim", {"--speed-echo", "loud"}, 2, "--speed-echo: 'loud' is none of wrong, short"},
      {"vrk5sim", {"--monitor-fault=x"}, 2, "'x' is none of silent, no-echo, wrong-echo"},
      {"vrk5sim", {"--no-such-option"}, 2, "unrecognized option '--no-such-option'"},
      {"vrk5sim", {"--link"}, 2, "requires an argument"},
      {"vrk5sim", {"stray"}, 2, "vrk5sim: unexpected argument stray"},
      {"vrk5sim", {"--scenario", "nosuchkey=1"}, 2, "bad scenario: unknown key: nosuchkey"},
      {"vrkfs-sim", {"--pace=10"}, 2, "vrkfs-sim: --pace: 10 is out of range (300 to 10000000)"},
      {"vrkfs-sim", {"--handshake", "nope"}, 2, "--handshake: 'nope' is none of ready, old"},
      {"vrkfs-sim", {"--disconnect-words", "3"}, 2, "--disconnect-words needs ERR and V"},
      {"vrkfs-sim", {"--disconnect-words=3", "x"}, 2, "--disconnect-words: 'x' is not a whole"},
      {"vrkfs-sim", {"--root=/nonexistent-i44"}, 2, "/nonexistent-i44 is not a folder"},
  };
  for (const Case& c : cases) {
    const Ended e = RunToEnd(c.program, c.args);
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    EXPECT_EQ(e.status, c.status);
    EXPECT_NE(e.err.find(c.err), std::string::npos) << e.err;
  }
  for (const char* program : {"vrk5sim", "vrkfs-sim"}) {
    const Ended help = RunToEnd(program, {"--help"});
    EXPECT_EQ(help.status, 0) << program;
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + program, 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty()) << help.err;
  }
}

// --link=PATH publishes the port there, and a bare scenario name is one of the project's own.
TEST(SimulatorOptions, ValuesAfterAnEqualsSign) {
  test::TempFolder dir;
  struct Case {
    const char* program;
    std::string link;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"vrk5sim", dir.File("com1"), {"--link=" + dir.File("com1"), "--scenario=default.scn"}},
      {"vrk5sim", dir.File("com2"), {"--boot-monitor", "--link", dir.File("com2")}},
      {"vrkfs-sim", dir.File("com3"), {"--root=" + dir.Path(), "--link=" + dir.File("com3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    std::vector<std::string> args = c.args;
    args.push_back("--exit-with-parent");
    Started s = Start(c.program, args);
    ASSERT_NE(s.pid, 0);
    char line[512] = {};
    // The path is printed once the port is published.
    ASSERT_NE(fgets(line, sizeof line, s.out), nullptr) << ReadAll(s.err);
    EXPECT_EQ(std::string(line), c.link + "\n");
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    const int status = Stop(s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// --verbose and --log: every command the simulated analyser receives is one line on stderr and
// one appended to the file, the same line, until the program ends.
TEST(SimulatorOptions, ReceivedCommandsAreToldAndLogged) {
  test::TempFolder dir;
  const std::string link = dir.File("com1"), log = dir.File("commands.log");
  std::ofstream(log) << "earlier\n";
  Started s = Start("vrk5sim", {"--verbose", "--log", log, "--link", link, "--exit-with-parent"});
  ASSERT_NE(s.pid, 0);
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, s.out), nullptr) << ReadAll(s.err);
  test::ScopedEnv com("VRK_COM1", link);
  test::RecordingBox box;
  TObrThread obr(box, kDefaultIdentificationText);
  obr.ComPort = 1;
  obr.Baud = 57600;
  obr.Connect();
  ASSERT_EQ(obr.LinkErrorCode, 0);
  const uint16_t reset[] = {6};
  ASSERT_EQ(obr.SendCommand(reset, 2), 2);
  // The commands of the connection, then the reset, as the simulator prints them.
  std::vector<std::string> told;
  while (told.empty() || told.back().find(" ms: 6") == std::string::npos) {
    ASSERT_NE(fgets(line, sizeof line, s.err), nullptr);
    told.emplace_back(line);
  }
  obr.ClosePort();
  const int status = Stop(s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(log);
  std::vector<std::string> logged;
  for (std::string l; std::getline(in, l);) logged.push_back(l + "\n");
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), "earlier\n");  // appended to
  logged.erase(logged.begin());
  // What came after the reset (the closing) may be logged too.
  ASSERT_GE(logged.size(), told.size());
  logged.resize(told.size());
  EXPECT_EQ(logged, told);
}

}  // namespace
}  // namespace vrk
