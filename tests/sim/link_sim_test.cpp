// The link against the simulated analyser over a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "link/commands.h"
#include "link/identification.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/link/recording_box.h"
#include "tests/platform/temp_folder.h"
#include "tests/sim/paced_clock.h"

namespace vrk {
namespace {

using Words = std::vector<uint16_t>;

// Keeps a copy of each packet and returns the code the link passes on from ReceiveFrame. A packet
// starting with -11 gives -8 if it has exactly 26 words and -1001 otherwise; the rest give 0. The
// count is tested before the first word is read.
struct PacketLog : PacketDecoder {
  int DecodePacket(const int16_t* words, int16_t count) override {
    packets.emplace_back(words, words + count);
    return count > 0 && words[0] == -11 ? (count == 26 ? -8 : -1001) : 0;
  }
  std::vector<std::vector<int16_t>> packets;
};

// Runs a real link on the slave end of a pseudo-terminal while the simulator answers on the master
// end. Members are built in the order declared and destroyed in reverse: the folder must exist
// before the environment variable naming it, and the clock before the object that installs it. The
// link comes last because it needs the message box.
class LinkOverPty : public ::testing::Test {
 protected:
  LinkOverPty() {
    EXPECT_TRUE(pty_.Open());
    sim_.Start(pty_.MasterFd());
    // The port number is ignored and the slave device is opened whatever it is, so an error about
    // the number comes from the link itself.
    link_.SetPortOpener([this](int, int* err) { return OpenSerialDevice(pty_.SlavePath(), err); });
    link_.SetDecoder(&decoder_);
    link_.ComPort = 1;
  }
  ~LinkOverPty() override {
    // The port is closed and the simulator stopped while the pseudo-terminal is still open, since
    // members are destroyed only after this body.
    link_.ClosePort();
    sim_.Stop();
  }
  // The simulator's log without the prefix frames, each checked to follow a prefix.
  std::vector<Words> Commands() {
    std::vector<Words> out;
    bool prefixed = false;
    for (const auto& c : sim_.Commands()) {
      // Each command must have its own prefix frame, the single word 10. The flag is cleared after
      // a command, so one prefix can't cover two.
      if (c.words == Words{10}) {
        prefixed = true;
        continue;
      }
      EXPECT_TRUE(prefixed) << "command " << c.words[0] << " without its prefix";
      prefixed = false;
      out.push_back(c.words);
    }
    return out;
  }

  test::TempFolder home_;
  test::ScopedEnv env_{"VRKWIN_HOME", home_.Path()};
  // Waits poll for real long enough for the simulator's answer, then jump.
  test::PacedClock clock_{5000, 400};
  ScopedClock scoped_{clock_};
  PtyPair pty_;
  sim::AnalyserSim sim_{kDefaultIdentificationText};
  test::RecordingBox box_;
  PacketLog decoder_;
  TObrThread link_{box_, kDefaultIdentificationText};
};

TEST_F(LinkOverPty, ConnectsAtEverySwitchableSpeed) {
  for (int32_t baud : {9600, 19200, 38400, 57600, 115200}) {
    link_.ClosePort();
    // Cleared by hand before each attempt, so the code checked afterwards belongs to this
    // connection.
    link_.LinkErrorCode = 0;
    link_.Baud = baud;
    // The simulator keeps counting across connections, so the check is for exactly one more reset,
    // not for a total.
    const int resets = sim_.State().resets;
    link_.Connect();
    EXPECT_EQ(link_.LinkErrorCode, 0) << baud;
    EXPECT_TRUE(box_.shown().empty()) << baud << ": " << box_.shown().at(0).text;
    const sim::AnalyserState st = sim_.State();
    EXPECT_EQ(st.baud, static_cast<uint32_t>(baud));
    EXPECT_TRUE(st.ready);
    EXPECT_EQ(st.resets, resets + 1);
  }
}

TEST_F(LinkOverPty, FaultKnobsGiveTheirCodes) {
  struct Case {
    const char* name;
    int32_t baud;
    int16_t port;
    sim::SpeedEchoFault speed;
    sim::IdentFault ident;
    int code;
    const char* title;
  };
  using S = sim::SpeedEchoFault;
  using I = sim::IdentFault;
  // A null title means the failure must show no box: a missing identification shares code 4 with a
  // silent analyser, but only the latter tells the user.
  const Case cases[] = {
      {"silent speed switch", 57600, 1, S::Silent, I::None, 4, "Устройство не готово !"},
      {"wrong speed digit", 57600, 1, S::WrongDigit, I::None, 5, "Устройство не готово !"},
      {"short speed echo", 38400, 1, S::Short, I::None, 5, "Устройство не готово !"},
      {"speed 4800", 4800, 1, S::None, I::None, 6, "Устройство не готово !"},
      {"port 17", 9600, 17, S::None, I::None, 8, "Внимание!"},
      {"30 of 31 characters", 19200, 1, S::None, I::Short, 12, "Ошибка!"},
      {"other text", 9600, 1, S::None, I::Wrong, 12, "Ошибка!"},
      {"no identification", 115200, 1, S::None, I::Silent, 4, nullptr},
      {"silent analyser", 9600, 1, S::None, I::None, 4, "Устройство не готово !"},
  };
  for (const auto& c : cases) {
    // A fresh set for each row, so no fault carries over from the row before.
    sim::Faults f;
    f.speedEcho = c.speed;
    f.ident = c.ident;
    // This fault is chosen by the row's name, so renaming that row would turn it into a faultless
    // connection.
    f.silent = std::string(c.name) == "silent analyser";
    sim_.SetFaults(f);
    box_.Clear();
    link_.ClosePort();
    link_.LinkErrorCode = 0;
    link_.Baud = c.baud;
    link_.ComPort = c.port;
    link_.Connect();
    EXPECT_EQ(link_.LinkErrorCode, c.code) << c.name;
    if (c.title) {
      ASSERT_EQ(box_.shown().size(), 1u) << c.name;
      EXPECT_EQ(box_.shown()[0].caption, std::string("Анализатор VRK-5 ") + c.title) << c.name;
    } else {
      EXPECT_TRUE(box_.shown().empty()) << c.name;
    }
  }
}

TEST_F(LinkOverPty, IdentificationBoxNamesTheIncompatibility) {
  sim::Faults f;
  f.ident = sim::IdentFault::Wrong;
  sim_.SetFaults(f);
  link_.Connect();
  ASSERT_EQ(box_.shown().size(), 1u);
  EXPECT_EQ(box_.shown()[0].text,
            "COM1: Анализатор не готов к работе ! \nНесовместимость VRK-5 и ПО, см.документацию "
            "! \nПроверьте соответствие версии встроенного программного обеспечения !");
}

TEST_F(LinkOverPty, SecondProgramOnThePortGetsCode1) {
  int err = 0;
  // Held open across the first attempt to play the other program; releasing it below lets the
  // second attempt succeed.
  auto other = OpenSerialDevice(pty_.SlavePath(), &err);
  ASSERT_NE(other, nullptr) << err;
  test::ScopedEnv com("VRK_COM1", pty_.SlavePath());
  // Replaces the fixture's opener so that the port number goes through the VRK_COM1 lookup, which
  // leads to the same device.
  link_.SetPortOpener([](int n, int* e) { return OpenComPort(n, e); });
  link_.Connect();
  EXPECT_EQ(link_.LinkErrorCode, kLinkPortBusy);
  other.reset();
  link_.LinkErrorCode = 0;
  box_.Clear();
  link_.Connect();
  EXPECT_EQ(link_.LinkErrorCode, 0);
}

TEST_F(LinkOverPty, SimulatorLogsEveryCommandAsBuilt) {
  link_.Baud = 115200;
  link_.Connect();
  ASSERT_EQ(link_.LinkErrorCode, 0);
  // Sits between the command builders and the link: it notes the words as built, then forwards
  // them unchanged, so both ends can be compared.
  struct Sink : CommandSink {
    explicit Sink(TObrThread& l) : link(l) {}
    int SendCommand(const uint16_t* words, int n) override {
      // The length is in bytes, hence half as many 16-bit words.
      built.emplace_back(words, words + n / 2);
      return link.SendCommand(words, n);
    }
    TObrThread& link;
    std::vector<Words> built;
  } sink(link_);
  LinkState state;
  FixedBuilderHooks hooks;
  hooks.Channels = 4;
  LinkCommands cmd(sink, state, hooks);
  cmd.SetMode(265);
  cmd.SetInputRange(10, -60);
  cmd.SetGenSine(-10, 1020);
  cmd.SetGenEcho(1, -10, 1600, 0, 1, -200, 1600, 0, 0.05f);
  cmd.RemoteGenSine(-23, 1060, -13);
  cmd.SelectCommutatorChannel(2);
  cmd.SetAverageTime(12.5f);
  // Each command is logged as two frames, prefix and body, so twice the number built must arrive
  // before the logs are compared.
  ASSERT_TRUE(sim_.WaitForCommands(2 * sink.built.size(), 5000));
  EXPECT_EQ(Commands(), sink.built);
  EXPECT_EQ(link_.BadAnswerCount, 0u);
  const sim::AnalyserState st = sim_.State();
  EXPECT_EQ(st.commutatorChannel, 2);
  EXPECT_EQ(st.generatorCommand, 9);
  // 12.5 is sent in hundredths, so the word after the command number is 1250.
  EXPECT_EQ(st.lastCommand.at(7), (Words{7, 1250, 0}));
}

TEST_F(LinkOverPty, CalibrationAnswerWithAndWithoutCommutator) {
  struct Case {
    int16_t channels;
    bool malformed;
    int result;
  };
  const Case cases[] = {{0, false, -8}, {4, false, -8}, {4, true, -1001}};
  for (const auto& c : cases) {
    sim::Faults f;
    f.malformedCalibration = c.malformed;
    sim_.SetFaults(f);
    sim_.SetCommutatorChannels(c.channels);
    decoder_.packets.clear();
    link_.ClosePort();
    link_.LinkErrorCode = 0;
    link_.Connect();
    ASSERT_EQ(link_.LinkErrorCode, 0);
    const uint16_t readCalibr[] = {13};
    ASSERT_EQ(link_.SendCommand(readCalibr, 2), 2);
    int result = kNothingNew;
    // An answer may take several reads, so polling goes on until something other than "nothing
    // new" comes, at most ten times.
    for (int i = 0; i < 10 && result == kNothingNew; ++i) result = link_.ReceiveFrame();
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(decoder_.packets.size(), 1u);
    const auto& p = decoder_.packets[0];
    ASSERT_EQ(p.size(), c.malformed ? 25u : 26u);
    EXPECT_EQ(p[0], -11);
    EXPECT_EQ(p[18], 0x01FF);
    // The channel count is the last of the 26 words; the malformed answer has 25 and ends before
    // it.
    if (!c.malformed) {
      EXPECT_EQ(p[25], c.channels);
    }
  }
  // The counter survives reconnecting: of the three sessions, only the malformed one added to it.
  EXPECT_EQ(link_.BadBlockCount, 1u);
}

TEST_F(LinkOverPty, DroppedAcknowledgementCountsOnceAfterTheTimeout) {
  link_.Connect();
  ASSERT_EQ(link_.LinkErrorCode, 0);
  sim::Faults f;
  f.dropAcks = 1;
  sim_.SetFaults(f);
  const uint16_t reset[] = {6};
  const uint64_t t0 = clock_.Milliseconds();
  ASSERT_EQ(link_.SendCommand(reset, 2), 2);  // the prefix's ACK is lost
  // Measured on the paced clock, which can jump, so this is the link's own timeout of over 3
  // seconds and not the time the test takes.
  const uint64_t waited = clock_.Milliseconds() - t0;
  EXPECT_GT(waited, 3000u);
  EXPECT_LT(waited, 4500u);
  EXPECT_EQ(link_.BadAnswerCount, 1u);
  // With the single drop used up, this send is acknowledged and the count stays at 1.
  ASSERT_EQ(link_.SendCommand(reset, 2), 2);
  EXPECT_EQ(link_.BadAnswerCount, 1u);
  // Two sends make four frames. The command after the unanswered prefix was still sent, so both
  // appear in the log.
  ASSERT_TRUE(sim_.WaitForCommands(4, 2000));
  EXPECT_EQ(Commands(), (std::vector<Words>{{6}, {6}}));
}

TEST(Vrk5SimProgram, PublishesItsPortAndServesIt) {
  test::TempFolder dir;
  const std::string link = dir.File("com1");
  const std::string exe = std::string(VRK_BINARY_DIR) + "/sim/vrk5sim/vrk5sim";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, through which it reports its
  // port.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args{exe, "--exit-with-parent", "--commutator", "2", "--link", link};
  std::vector<char*> argv;
  // The pointers refer into the strings of args, which must stay unchanged until the spawn. The
  // list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read below meets end of file if the child dies before
  // printing, instead of waiting forever.
  close(out[1]);
  FILE* p = fdopen(out[0], "r");
  char line[512] = {};
  // Blocks until the program has printed its path, so the link is not used before it is announced.
  // The newline stays in the buffer.
  ASSERT_NE(fgets(line, sizeof line, p), nullptr);
  EXPECT_EQ(std::string(line), link + "\n");

  test::ScopedEnv com("VRK_COM1", link);
  test::RecordingBox box;
  TObrThread obr(box, kDefaultIdentificationText);
  obr.ComPort = 1;
  obr.Baud = 57600;
  obr.Connect();
  EXPECT_EQ(obr.LinkErrorCode, 0);
  obr.ClosePort();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // A process killed by the signal would not count as exited, so the program must catch SIGTERM
  // and finish with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fclose(p);
}

}  // namespace
}  // namespace vrk
