// The flash programmer: its command line and image checks without a port, and its work against
// the simulated boot monitor and analyser on a pseudo-terminal.
#include "dos/dspburn/core/dspburn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dos/dspburn/core/exit_request.h"
#include "link/identification.h"
#include "platform/code_page.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "sim/vrk5sim/core/boot_monitor_sim.h"
#include "tests/dspburn/hex_record.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos::burn {
namespace {

namespace fs = std::filesystem;
using vrk::kDefaultIdentificationText;

// A driver no test may reach: the checks before the port must end the program first.
class NoPort : public Fossil {
 public:
  int inits = 0;
  uint16_t Init(int) override {
    ++inits;
    return 0;
  }
  void Release(int) override {}
  void SetDtr(int, bool) override {}
  uint16_t SetLine(int, uint8_t) override { return 0; }
  uint16_t Put(int, uint8_t) override { return 0; }
  uint16_t Get(int) override { return kFossilNothing; }
  uint16_t Peek(int) override { return kFossilNothing; }
  uint16_t Status(int) override { return 0; }
  void PurgeOutput(int) override {}
  void PurgeInput(int) override {}
  void FlowControl(int, uint8_t) override {}
};

using test::Record;

const std::string kEnd = Record(1, 0, {});

class Dspburn : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dspburn-" + std::to_string(getpid()));
    fs::create_directories(dir);
    previous = fs::current_path();
    fs::current_path(dir);
    console.out = [this](const std::string& s) { out += s; };
    console.keyWaiting = [this] { return keyAfter >= 0 && polls++ >= keyAfter; };
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int Run(std::vector<std::string> args, Fossil& fossil) {
    out.clear();
    return RunDspburn(args, fossil, console);
  }

  fs::path dir, previous;
  BurnConsole console;
  std::string out;
  int keyAfter = -1;  // the key comes at this poll of the detection loop; -1 never
  int polls = 0;
  NoPort noPort;
};

std::string Usage() {
  return "         ADSP-2181 DSPBURN Utility v1.02\nUsage:\n"
         " dspburn {[file[.bnm]] [-w[ -z]] [-g] | [-v]} [-comN]\nExamples:\n"
         " dspburn file -w -z -g -1\n      file  - input file.bnm,\n"
         "        -w  - write to flash memory  (default: compare),\n"
         "        -z  - erase all memory before writing (default: save unused sectors),\n"
         "        -g  - ADSP-2181 restart,\n        -1  - use COM1 (57600 bps)  (default: 2);\n"
         " dspburn -v -3\n       -v   - read and screen the device identities.\n\n";
}

TEST_F(Dspburn, CommandLine) {
  Write("image.bnm", Record(0, 0, {1}) + "\n" + kEnd + "\n");  // too small: stops before the port
  Write("image.hex", "garbage\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{}, 0, Usage()},
      {{"-h"}, 0, Usage()},
      {{"/H", "-x"}, 0, Usage()},
      {{"-x", "-h"}, 255, "\aIllegal switch: -x\n"},
      {{"-com1"}, 255, "\aIllegal switch: -com1\n"},
      {{"-w", "-2"}, 1, "\nADSP-2181: Device Ready\n"},
      {{"nofile"}, 255, "\aCannot open input file: nofile\n"},
      {{"image"}, 1, "\n\aFlash memory size < 32(loader size)\n"},
      {{"/Write", "image"}, 1, "\n\aFlash memory size < 32(loader size)\n"},
      {{"image.hex"}, 1, "\n\aEOF record expected\n"},
      {{std::string(76, 'a')}, 255, "\aCannot open input file: " + std::string(76, 'a') + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args, noPort), c.code) << c.args.size();
    EXPECT_EQ(out, c.out);
  }
  fs::create_directories(dir / "sub");
  Write("image", "garbage\n");
  fs::current_path(dir / "sub");
  EXPECT_EQ(Run({"../image"}, noPort), 1);  // a name with a dot opens as it stands
  EXPECT_EQ(out, "\n\aEOF record expected\n");
  fs::current_path(dir);
  EXPECT_EQ(noPort.inits, 0);
}

// A word that begins with '/' is the image when it is a path (a second '/', or a file there);
// ".bnm" is added only to a name without any '.'.
TEST_F(Dspburn, ImagePaths) {
  Write("image.bnm", Record(0, 0, {1}) + "\n" + kEnd + "\n");  // too small: stops before the port
  fs::create_directories(dir / "dir.v2");
  Write("dir.v2/image", "garbage\n");
  Write("dir.v2/image.bnm", Record(0, 0, {1}) + "\n" + kEnd + "\n");
  const std::string absolute = (dir / "image").string();
  ASSERT_EQ(absolute.find('.'), std::string::npos) << "a temporary folder without a dot";
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{absolute, "-w", "-g"}, 1, "\n\aFlash memory size < 32(loader size)\n"},
      {{"-w", absolute + ".bnm"}, 1, "\n\aFlash memory size < 32(loader size)\n"},
      {{absolute + "-missing"}, 255, "\aCannot open input file: " + absolute + "-missing\n"},
      {{"dir.v2/image"}, 1, "\n\aEOF record expected\n"},  // opened as it stands
      {{"/w", "-h"}, 0, Usage()},
      {{"/x"}, 255, "\aIllegal switch: /x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Run(c.args, noPort), c.code);
    EXPECT_EQ(out, c.out);
  }
  EXPECT_EQ(noPort.inits, 0);
}

TEST_F(Dspburn, ImageChecksStopBeforeThePort) {
  std::vector<uint8_t> block(38, 0x5A);
  std::string big = Record(0, 0, block) + "\r\n" + Record(0, 38, block) + "\r\n" + kEnd + "\r\n";
  std::string lower = Record(0, 0, std::vector<uint8_t>(40 - 2, 0xAB)) + "\n" + kEnd + "\n";
  for (char& ch : lower)
    if (ch == 'B') ch = 'b';
  std::string badSum = Record(0, 0, block) + "\n" + kEnd + "\n";
  badSum[9] = badSum[9] == '0' ? '1' : '0';
  std::string type3 = Record(3, 0, block) + "\n" + kEnd + "\n";
  std::string noEnd = Record(0, 0, block) + "\n";
  std::string highest16 = Record(0, 0, std::vector<uint8_t>(17, 1)) + "\n" + kEnd + "\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {lower, "Illegal hex digit"},
      {type3, "Unknown type of record"},
      {badSum, "Checksum error"},
      {noEnd, "EOF record expected"},
      {kEnd + "\n", "Flash memory addr > 128Kb"},  // highest address 0xFFFFFFFF
      {highest16, "Flash memory size < 32(loader size)"},
  };
  for (const Case& c : cases) {
    Write("t.bnm", c.text);
    EXPECT_EQ(Run({"t"}, noPort), 1) << c.message;
    EXPECT_EQ(out, "\n\a" + c.message + "\n");
  }
  EXPECT_EQ(noPort.inits, 0);

  // CR LF lines of 38 data bytes pass every check and go on to the port.
  Write("big.bnm", big);
  EXPECT_EQ(Run({"big", "-3"}, noPort), 255);
  EXPECT_EQ(noPort.inits, 1);
  EXPECT_NE(out.find(ComPortPath(3)), std::string::npos) << out;
  EXPECT_EQ(PrintHex(0x01FE), "01FE");
}

// The boot monitor (or the analyser) on a pty, opened by the program as its port.
class OnPty : public Dspburn {
 protected:
  void SetUp() override {
    Dspburn::SetUp();
    ASSERT_TRUE(pty.Open());
    fossil = std::make_unique<SerialFossil>(
        [this](int, int* error) { return OpenSerialDevice(pty.SlavePath(), error); });
  }
  void StartMonitor(const sim::BootMonitorFaults& faults = {}) {
    monitor = std::make_unique<sim::BootMonitorSim>([this] {
      PortSettings s;
      return pty.SlaveSettings(s) ? s.baud : 0u;
    });
    monitor->SetFaults(faults);
    monitor->Start(pty.MasterFd());
  }
  void TearDown() override {
    if (monitor) monitor->Stop();
    Dspburn::TearDown();
  }

  PtyPair pty;
  std::unique_ptr<SerialFossil> fossil;
  std::unique_ptr<sim::BootMonitorSim> monitor;
};

// An image over two pages: a page record moves the base to 0x4000.
std::string TwoPageImage(std::vector<uint8_t>& model) {
  model.assign(sim::BootMonitorSim::kFlashSize, 0xFF);
  std::string text;
  for (int r = 0; r < 40; ++r) {
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(r * 7 + i);
    text += Record(0, static_cast<uint16_t>(r * 32), data) + "\r\n";
    std::copy(data.begin(), data.end(), model.begin() + r * 32);
  }
  text += Record(2, 0, {0x04, 0x00}) + "\n";  // base 4 x 4096 = 0x4000
  std::vector<uint8_t> tail{0xDE, 0xAD, 0xBE, 0xEF};
  text += Record(0, 0x0010, tail) + "\n";
  std::copy(tail.begin(), tail.end(), model.begin() + 0x4010);
  text += Record(0, 0x0020, {}) + "\n";  // an empty record
  return text + kEnd + "\n";
}

TEST_F(OnPty, WritesComparesAndRestarts) {
  StartMonitor();
  std::vector<uint8_t> model;
  Write("dsp.bnm", TwoPageImage(model));
  ASSERT_EQ(Run({"dsp", "-w", "-z", "-g"}, *fossil), 0) << out;
  EXPECT_EQ(monitor->Flash(), model);
  EXPECT_EQ(out.rfind("\nErase flash memory: Ok\nWrite flash memory:\n  Byte page 0: .", 0), 0u)
      << out;
  EXPECT_NE(out.find(" Ok\nRestart: Ok\n"), std::string::npos) << out;
  std::map<char, int> letters;
  for (const auto& c : monitor->Commands()) {
    ++letters[c.letter];
    if (c.letter != 'P') {
      EXPECT_EQ(c.speed, 57600u) << c.letter;
    }
  }
  EXPECT_EQ(letters['E'], 1);
  EXPECT_EQ(letters['L'], 40 + 1 + 2);  // the page record goes as a record too
  EXPECT_EQ(letters['G'], 1);
  const auto last = monitor->Commands().back();
  EXPECT_EQ(last.letter, 'G');
  PortSettings after;
  ASSERT_TRUE(pty.SlaveSettings(after));
  EXPECT_EQ(after.baud, 9600u);  // back to 9600 after the restart

  // Compare only: same flash.
  ASSERT_EQ(Run({"dsp"}, *fossil), 0) << out;
  EXPECT_NE(out.find("\nCompare flash memory:"), std::string::npos);

  // Pages erased one by one without -z; the empty record went with count 0.
  ASSERT_EQ(Run({"dsp", "-w"}, *fossil), 0) << out;
  EXPECT_NE(out.find("\nErase flash memory:\n  Byte page 0: Ok\n  Byte page 1: Ok\nWrite"),
            std::string::npos)
      << out;
  int pages = 0, empty = 0;
  for (const auto& c : monitor->Commands()) {
    pages += c.letter == 'C';
    empty += (c.letter == 'L' && c.argument == 0);
  }
  EXPECT_EQ(pages, 2);
  EXPECT_GE(empty, 1);
}

TEST_F(OnPty, CompareErrorNamesTheRecordAddress) {
  StartMonitor();
  std::vector<uint8_t> data(32, 0x11);
  Write("a.bnm", Record(0, 0, data) + "\n" + Record(0, 0x01FE, {0x22}) + "\n" + kEnd + "\n");
  ASSERT_EQ(Run({"a", "-w", "-z"}, *fossil), 0) << out;
  // Flip the written byte: the comparison fails at that record.
  std::vector<uint8_t> model;
  Write("b.bnm", Record(0, 0, data) + "\n" + Record(0, 0x01FE, {0x23}) + "\n" + kEnd + "\n");
  EXPECT_EQ(Run({"b"}, *fossil), 1);
  EXPECT_NE(out.find("\n\a  Compare error at address 01fe\n"), std::string::npos) << out;
}

TEST_F(OnPty, MonitorFaults) {
  std::vector<uint8_t> model;
  Write("dsp.bnm", TwoPageImage(model));
  struct Case {
    const char* name;
    sim::BootMonitorFaults faults;
    std::vector<std::string> args;
    std::string message;
  };
  sim::BootMonitorFaults wrong, badStatus, silentAfter;
  wrong.wrongEcho = true;
  badStatus.badStatus = true;
  silentAfter.silentAfterRecord = 3;
  const Case cases[] = {
      {"wrong echo", wrong, {"dsp", "-w", "-z"}, "\n\aSerial I/O error\n"},
      {"bad erase status", badStatus, {"dsp", "-w", "-z"}, "\n\aADSP-2181: Flash Erase Error\n"},
      {"silence after a record", silentAfter, {"dsp", "-w", "-z"}, "\n\aSerial I/O error\n"},
  };
  for (const Case& c : cases) {
    StartMonitor(c.faults);
    EXPECT_EQ(Run(c.args, *fossil), 1) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    monitor->Stop();
    monitor.reset();
  }

  // A page the flash does not have.
  StartMonitor();
  BootMonitor bm(*fossil, console);
  try {
    bm.FossilInstall(1);
    bm.EzDetection();
    bm.EzEraseSect(8);
    FAIL() << "page 8 was taken";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_NE(out.find("\n\aADSP-2181: Illegal Flash Sector\n"), std::string::npos);
}

TEST_F(OnPty, NoMonitorUntilAKey) {
  sim::BootMonitorFaults silent;
  silent.silent = true;
  StartMonitor(silent);
  std::vector<uint8_t> model;
  Write("dsp.bnm", TwoPageImage(model));
  keyAfter = 2;
  EXPECT_EQ(Run({"dsp"}, *fossil), 1);
  const std::string notReady = "\n\aADSP-2181: Device not ready\n";
  std::string expected = "\n";  // built by appending: GCC 12 -O3 warns on "literal" + string
  expected += notReady.substr(1);
  expected += notReady;
  expected += "\n\a\n";
  EXPECT_EQ(out, expected);

  // A key typed before: no probe at all.
  keyAfter = 0;
  polls = 0;
  monitor->Stop();
  StartMonitor();
  EXPECT_EQ(Run({"dsp"}, *fossil), 1);
  EXPECT_EQ(out, "\n\a\n");
  EXPECT_TRUE(monitor->Commands().empty());
}

TEST_F(OnPty, IdentitiesFromTheAnalyser) {
  sim::AnalyserSim analyser(kDefaultIdentificationText);
  auto items = sim::AnalyserSim::DefaultCalibration(0);
  items[9] = 123;    // serial number
  items[8] = 5;      // hardware modification
  items[10] = 312;   // software version
  items[14] = 2026;  // calibration year
  items[15] = 12;
  items[16] = 7;
  items[17] = 0x01FF;  // Mode0
  analyser.SetCalibration(items);
  analyser.Start(pty.MasterFd());
  ASSERT_EQ(Run({"-v", "-2", "nothing.bnm.absent.but.ignored"}, *fossil),
            255);  // the file is opened first
  ASSERT_EQ(Run({"-v", "-2"}, *fossil), 0) << out;
  EXPECT_NE(out.find("\n\n    Device identities:\n\n Serial number            123"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n Hardware modification    5"), std::string::npos);
  EXPECT_NE(out.find("\n Last calibrating date     7.12.2026"), std::string::npos) << out;
  EXPECT_NE(out.find("\n Hardoptions bit mask     0x01FF"), std::string::npos) << out;
  analyser.Stop();

  // A Vrkwin.ini too large to be read maps no port: said first, then the work goes on.
  {
    vrk::test::TempFolder home;
    vrk::test::ScopedEnv homeEnv("VRKWIN_HOME", home.Path());
    std::ofstream(home.File("Vrkwin.ini")) << "[Ports]\nCOM2=/dev/null\n";
    ASSERT_EQ(::truncate(home.File("Vrkwin.ini").c_str(), 2 << 20), 0);
    analyser.Start(pty.MasterFd());
    ASSERT_EQ(Run({"-v", "-2"}, *fossil), 0) << out;
    analyser.Stop();
    EXPECT_EQ(
        out.rfind("dspburn: " + FromUtf8("файл " + home.File("Vrkwin.ini") +
                                             " не прочитан (слишком велик: 2097152 байт, а "
                                             "допустимо не больше 1048576); номера COM назначены "
                                             "без него\n",
                                         CodePage::Cp866),
                  0),
        0u)
        << out;
    EXPECT_NE(out.find("\n\n    Device identities:\n\n Serial number            123"),
              std::string::npos)
        << out;
  }

  // A port another program holds: the driver's text, then the device and the reason.
  {
    vrk::test::ScopedEnv com2("VRK_COM2", pty.SlavePath());
    auto holder = OpenSerialDevice(pty.SlavePath());
    ASSERT_NE(holder, nullptr);
    SerialFossil byNumber;  // COM2 through the port map, as the program opens it
    const std::string why =
        FromUtf8(SystemErrorMessage(pty.SlavePath(), EBUSY, ErrorSubject::Device), CodePage::Cp866);
    EXPECT_EQ(Run({"-v", "-2"}, byNumber), 1);
    EXPECT_EQ(out, "\n\aError: No Fossil\n" + why + "\n");
    std::vector<uint8_t> model;
    Write("dsp.bnm", TwoPageImage(model));
    EXPECT_EQ(Run({"dsp", "-w", "-2"}, byNumber), 255);
    EXPECT_EQ(out, "\n\a" + why + "\n");
  }

  // Nobody answers ESC 'Q'.
  sim::AnalyserSim mute(kDefaultIdentificationText);
  sim::Faults f;
  f.silent = true;
  mute.SetFaults(f);
  mute.Start(pty.MasterFd());
  EXPECT_EQ(Run({"-v"}, *fossil), 1);
  EXPECT_EQ(out, "\n\aError: No answer\n\n");
  mute.Stop();
}

}  // namespace
}  // namespace vrk::dos::burn
