/*
 * Opens serial ports on pseudo-terminals and checks settings, transfers, time-outs, exclusive use
 * and the mapping from COM numbers to device paths. In the fixture the PtyPair plays the device at
 * the far end of the line and port_ is the program's side, opened through the slave path.
 * Time-outs run on a manual clock, so waits of a second cost little real time. The mapping tests
 * use a temporary home folder and, where devices matter, a fake device tree, so the machine's own
 * ports do not affect them.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/pty.h"
#include "tests/platform/fake_devices.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

// Covers the values a terminal in line mode would act on or change, such as CR, XON, XOFF and the
// interrupt character.
std::vector<unsigned char> AllBytes() {
  std::vector<unsigned char> v(256);
  for (int i = 0; i < 256; ++i) v[i] = static_cast<unsigned char>(i);
  return v;
}

class PtyPortTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests may use port_ without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(pty_.Open()) << pty_.LastError();
    int err = 0;
    port_ = OpenSerialDevice(pty_.SlavePath(), &err);
    ASSERT_TRUE(port_) << err;
  }

  // The order matters: members are destroyed from the last to the first, so the port closes before
  // its pseudo-terminal, and both are gone before the clock is put back.
  ManualClock clock_{0, 200};
  ScopedClock scope_{clock_};
  PtyPair pty_;
  std::unique_ptr<SerialPort> port_;
};

class PtySpeedTest : public PtyPortTest, public ::testing::WithParamInterface<uint32_t> {};

// Every byte value both ways at each speed the link uses, with the link's 8N2 and RTS/CTS.
TEST_P(PtySpeedTest, AllBytesRoundTrip) {
  PortSettings s;
  s.baud = GetParam();
  s.stopBits = 2;
  s.rtsCts = true;
  ASSERT_TRUE(port_->Configure(s)) << port_->LastError();
  PortSettings seen;
  ASSERT_TRUE(pty_.SlaveSettings(seen));
  EXPECT_EQ(seen, s);  // the peer can tell the speed the port was set to
  const auto bytes = AllBytes();

  ASSERT_EQ(port_->Write(bytes.data(), bytes.size(), 1000), 256);
  std::vector<unsigned char> got(256);
  ASSERT_EQ(pty_.ReadExact(got.data(), got.size(), 1000), 256);
  EXPECT_EQ(got, bytes);

  // The peer writes on a thread of its own, so the port's read can overlap the arrival of the
  // bytes.
  std::thread peer([&] { EXPECT_EQ(pty_.Write(bytes.data(), bytes.size()), 256); });
  std::vector<unsigned char> back(256);
  EXPECT_EQ(port_->Read(back.data(), back.size(), 1000), 256);
  peer.join();
  EXPECT_EQ(back, bytes);
}

INSTANTIATE_TEST_SUITE_P(LinkSpeeds, PtySpeedTest,
                         ::testing::Values(2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u));

TEST_F(PtyPortTest, FramingAndFlowControlReachTheLine) {
  auto make = [](uint32_t baud, int bits, Parity parity, int stop, bool rtsCts) {
    PortSettings s;
    s.baud = baud;
    s.dataBits = bits;
    s.parity = parity;
    s.stopBits = stop;
    s.rtsCts = rtsCts;
    return s;
  };
  // A pseudo-terminal keeps speed, stop bits and flow control; it forces 8 bits, no parity.
  for (const PortSettings& s :
       {make(9600, 8, Parity::None, 2, true), make(115200, 8, Parity::None, 1, false),
        make(2400, 8, Parity::None, 1, true), make(4800, 8, Parity::None, 2, false)}) {
    ASSERT_TRUE(port_->Configure(s)) << s.baud;
    PortSettings seen;
    ASSERT_TRUE(pty_.SlaveSettings(seen));
    EXPECT_EQ(seen, s) << s.baud;
  }
}

TEST_F(PtyPortTest, ReadTimesOutOnTheReplacedClock) {
  unsigned char buf[31];
  // Real time is taken as well, to show that two time-outs of 1000 ticks do not take long on the
  // wall clock.
  auto start = std::chrono::steady_clock::now();
  uint32_t t0 = clock_.TickCount();
  EXPECT_EQ(port_->Read(buf, sizeof buf, 1000), 0);
  EXPECT_GE(clock_.TickCount() - t0, 1000u);

  // A short answer: the read returns what came once the time-out has passed.
  ASSERT_EQ(pty_.Write("$S5"), 3);
  // Taken anew, since the first read has already moved the clock past its time-out.
  t0 = clock_.TickCount();
  EXPECT_EQ(port_->Read(buf, sizeof buf, 1000), 3);
  EXPECT_GE(clock_.TickCount() - t0, 1000u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(PtyPortTest, PurgeDropsWaitingInput) {
  ASSERT_EQ(pty_.Write("stale"), 5);
  // Let the bytes reach the slave's queue before purging.
  for (int i = 0; i < 100 && port_->Available() < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(port_->Available(), 5);
  EXPECT_TRUE(port_->PurgeBuffers(false, true));  // output only: the input stays
  EXPECT_EQ(port_->Available(), 5);
  EXPECT_TRUE(port_->Purge());
  EXPECT_EQ(port_->Available(), 0);
  EXPECT_TRUE(port_->Flush());
}

TEST_F(PtyPortTest, SecondOpenOfTheSamePortIsRefused) {
  int err = 0;
  // The fixture's port_ still holds the device. EBUSY is expected whichever user runs the tests.
  EXPECT_FALSE(OpenSerialDevice(pty_.SlavePath(), &err));
  EXPECT_EQ(err, EBUSY);
  port_->Close();
  EXPECT_FALSE(port_->IsOpen());
  // The port returned here is a temporary and closes again at the end of the statement.
  EXPECT_TRUE(OpenSerialDevice(pty_.SlavePath(), &err)) << err;
}

TEST_F(PtyPortTest, AProbeFindsAPortFreeOnlyWhileNoSessionHoldsIt) {
  EXPECT_FALSE(ProbeSerialDevice(pty_.SlavePath()));  // the port_ of this test holds it
  port_->Close();
  EXPECT_TRUE(ProbeSerialDevice(pty_.SlavePath()));
  EXPECT_TRUE(ProbeSerialDevice(pty_.SlavePath()));  // the probe let it go again
  // A real open after two probes shows that a probe leaves no lock behind.
  int err = 0;
  EXPECT_TRUE(OpenSerialDevice(pty_.SlavePath(), &err)) << err;
  EXPECT_FALSE(ProbeSerialDevice("/nonexistent/tty"));
  EXPECT_FALSE(ProbeComPort(0));  // COM0 is no device
}

// TIOCEXCL binds everyone but root, so this runs as an ordinary user where it can.
TEST(PtyPairTest, ClosedPortOpensAgainForAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports each failed step by its own exit code, since assertions made in it would not
  // reach the parent's results. It leaves with _exit so that the parent's exit handlers and
  // buffered output are not run a second time.
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    // Opened after the switch of user, so the pseudo-terminal is created by the ordinary user who
    // then opens it.
    PtyPair pty;
    if (!pty.Open()) _exit(11);
    int err = 0;
    auto first = OpenSerialDevice(pty.SlavePath(), &err);
    if (!first) _exit(12);
    // Refused while first is open; the errno is checked too, so a failure for another reason does
    // not pass.
    if (OpenSerialDevice(pty.SlavePath(), &err) || err != EBUSY) _exit(13);
    first->Close();
    if (!OpenSerialDevice(pty.SlavePath(), &err)) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PtyPortTest, ModemLinesOnWhileThePeerLivesOffAfterHangUp) {
  ModemLines lines;
  ASSERT_TRUE(port_->ModemStatus(lines));
  EXPECT_TRUE(lines.dsr);
  EXPECT_TRUE(lines.cts);

  // Closing the master side is the hang-up. The status call still succeeds and tells of it by both
  // lines being off, whereas a read fails with EIO.
  pty_.Close();
  ASSERT_TRUE(port_->ModemStatus(lines));
  EXPECT_FALSE(lines.dsr);
  EXPECT_FALSE(lines.cts);
  unsigned char b;
  EXPECT_EQ(port_->Read(&b, 1, 1000), -1);
  EXPECT_EQ(port_->LastError(), EIO);
}

TEST_F(PtyPortTest, BadSettingsAndClosedPortCarryErrno) {
  PortSettings s;
  // 14400 is none of the link's speeds; Configure must refuse it and not pick a near one.
  s.baud = 14400;
  EXPECT_FALSE(port_->Configure(s));
  EXPECT_EQ(port_->LastError(), EINVAL);
  // From here on each call meets a closed port, so the errno changes from EINVAL to EBADF.
  port_->Close();
  ModemLines lines;
  EXPECT_FALSE(port_->ModemStatus(lines));
  EXPECT_EQ(port_->LastError(), EBADF);
  unsigned char b = 0;
  EXPECT_EQ(port_->Write(&b, 1, 10), -1);
}

TEST(PtyPairTest, SymlinkIsPublishedAndRemoved) {
  test::TempFolder dir;
  std::string link = dir.File("vrk5");
  {
    PtyPair pty;
    ASSERT_TRUE(pty.Open(link));
    EXPECT_EQ(pty.SlavePath(), link);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), pty.DevicePath());
    EXPECT_TRUE(OpenSerialDevice(link));
  }
  // symlink_status looks at the link itself. A plain exists would follow it, and a link left
  // behind with its target gone would pass as removed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

  // An existing file at the link's place is not replaced: Open fails and the file stays.
  std::ofstream(dir.File("plain")) << "keep";
  PtyPair pty;
  EXPECT_FALSE(pty.Open(dir.File("plain")));
  EXPECT_EQ(pty.LastError(), EEXIST);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("plain")));
}

TEST(PtyPairTest, ReadsDoNotBlockWithoutAPeer) {
  ManualClock clock(0, 10);
  ScopedClock scope(clock);
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  char buf[8];
  // Nobody has the slave open, yet both reads return 0 at their time-outs; two waits of 500 add up
  // to the 1000 ticks checked below.
  EXPECT_EQ(pty.Read(buf, sizeof buf, 500), 0);
  EXPECT_EQ(pty.ReadExact(buf, sizeof buf, 500), 0);
  EXPECT_GE(clock.TickCount(), 1000u);
}

TEST(ComPortPathTest, EnvironmentThenIniThenDefault) {
  test::TempFolder home;
  test::ScopedEnv envHome("VRKWIN_HOME", home.Path());
  test::FakeDevices devices;  // no serial device at all
  // The COM3 under [Vrkwin] is in the wrong section and must be ignored. The one under [ports]
  // counts despite its lower case, the spaces around it and the quotes. COM4 has an empty value,
  // which is the same as no entry.
  std::ofstream(home.File("Vrkwin.ini"))
      << "[Vrkwin]\r\nCOM3=/wrong\r\n[ports]\r\n com3 = \"/dev/ttyUSB0\"\r\nCOM4=\r\n";
  const std::string dev = devices.Roots().dev;
  struct Case {
    int n;
    std::string expected;
  };
  // The default for COM n is ttyS(n-1), so COM16 gives ttyS15. COM0 gives an empty path.
  for (const Case& c : {Case{1, dev + "/ttyS0"}, Case{3, "/dev/ttyUSB0"}, Case{4, dev + "/ttyS3"},
                        Case{16, dev + "/ttyS15"}, Case{0, ""}}) {
    EXPECT_EQ(ComPortPath(c.n, devices.Roots()), c.expected) << c.n;
  }
  // The variable wins over the COM3 entry of the ini file, which is still in place.
  test::ScopedEnv env3b("VRK_COM3", std::string("/tmp/vrk-pty"));
  EXPECT_EQ(ComPortPath(3, devices.Roots()), "/tmp/vrk-pty");
}

// Adaptors reach a COM number without configuration: a ttyS with a UART keeps its own number,
// then USB and ACM devices take the lowest numbers left, in udev's by-id order, then in the
// kernel's; a device a number is mapped to gets no second one.
TEST(ComPortPathTest, DevicesThatExistGetTheNumbersNothingMaps) {
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    std::vector<std::pair<int, int>> uarts;                 // ttyS k, port type
    std::vector<std::pair<std::string, std::string>> byId;  // link, node
    std::vector<std::pair<int, std::string>> mapped;        // VRK_COMn, node
    std::vector<std::string> com;                           // COM1, COM2, ... (nodes)
  };
  // In the last case the variables give COM1 to ttyUSB0 and COM2 to a node that is not there.
  // ttyS0 has a UART but finds its number 1 taken, so it moves to COM3; ttyACM0 and ttyACM1 follow
  // as COM4 and COM5. COM6 has no device left and falls back to ttyS5. The third case also shows
  // that ttyUSB2 comes before ttyUSB10, by number and not by letters.
  const Case cases[] = {
      {"ttyS0 without a UART",
       {"ttyS0", "ttyS1", "ttyUSB0", "ttyACM0"},
       {{0, 0}, {1, 0}},
       {},
       {},
       {"ttyUSB0", "ttyACM0", "ttyS2"}},
      {"udev's order",
       {"ttyS0", "ttyUSB0", "ttyACM0"},
       {{0, 0}},
       {{"usb-Maker_B_0002-if00-port0", "ttyUSB0"}, {"usb-Maker_A_0001-if00", "ttyACM0"}},
       {},
       {"ttyACM0", "ttyUSB0", "ttyS2"}},
      {"a UART keeps its number",
       {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2"},
       {{0, 4}, {1, 0}},
       {},
       {},
       {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10", "ttyS5"}},
      {"a second UART before the adaptors",
       {"ttyS0", "ttyS1", "ttyACM0"},
       {{0, 0}, {1, 4}},
       {},
       {},
       {"ttyACM0", "ttyS1", "ttyS2"}},
      {"mapped numbers and devices",
       {"ttyS0", "ttyUSB0", "ttyACM0", "ttyACM1"},
       {{0, 4}},
       {},
       {{1, "ttyUSB0"}, {2, "elsewhere"}},
       {"ttyUSB0", "elsewhere", "ttyS0", "ttyACM0", "ttyACM1", "ttyS5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty home folder, so no ini file adds a mapping.
    test::TempFolder home;
    test::ScopedEnv envHome("VRKWIN_HOME", home.Path());
    test::FakeDevices devices;
    for (const std::string& node : c.nodes) devices.Node(node);
    for (const auto& [k, type] : c.uarts) devices.Uart(k, type);
    for (const auto& [link, node] : c.byId) devices.ById(link, node);
    // Filled only after devices is built, because its constructor unsets the same VRK_COM
    // variables.
    std::vector<std::unique_ptr<test::ScopedEnv>> env;
    for (const auto& [n, node] : c.mapped)
      env.push_back(std::make_unique<test::ScopedEnv>(("VRK_COM" + std::to_string(n)).c_str(),
                                                      devices.Path(node)));
    // Index 0 stands for COM1. Only paths are compared, so an expected node need not exist.
    for (size_t i = 0; i < c.com.size(); ++i)
      EXPECT_EQ(ComPortPath(static_cast<int>(i) + 1, devices.Roots()), devices.Path(c.com[i]))
          << "COM" << i + 1;
  }
}

TEST(ComPortPathTest, OpenComPortReachesTheMappedDevice) {
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  test::ScopedEnv env("VRK_COM7", pty.SlavePath());
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int err = -1;
  auto port = OpenComPort(7, &err);
  ASSERT_TRUE(port) << err;
  EXPECT_EQ(err, 0);
  // A number that names no device gives ENODEV; a mapped path that is not there gives ENOENT from
  // the open.
  EXPECT_FALSE(OpenComPort(0, &err));
  EXPECT_EQ(err, ENODEV);
  test::ScopedEnv missing("VRK_COM8", std::string("/nonexistent/tty"));
  EXPECT_FALSE(OpenComPort(8, &err));
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace vrk
