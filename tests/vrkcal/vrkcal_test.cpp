// Vrkcal end to end in process: the simulated analyser (with its measurement streams) on a
// pseudo-terminal as the COM port, the headless screen read as text, scripted keys that wait
// for the screen, the console and the tones captured.
#include "dos/vrkcal/core/vrkcal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dos/lib/graphics.h"
#include "dos/platform/console.h"
#include "dos/platform/keys.h"
#include "dos/platform/screen.h"
#include "dos/vrkcal/core/access_code.h"
#include "link/identification.h"
#include "platform/code_page.h"
#include "platform/pty.h"
#include "platform/system_error.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/dos/dos_support.h"
#include "tests/dos/program_fixture.h"
#include "tests/platform/file_permissions.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos {
namespace {

using Words = std::vector<uint16_t>;

class VrkcalTest : public test::ServiceProgramTest {
 protected:
  explicit VrkcalTest(const char* scenario = "loss=0 noise=-70 seed=3") {
    std::string error;
    EXPECT_TRUE(sim::ParseScenario(scenario, scenario_, error)) << error;
    streams_ = std::make_unique<sim::EngineStreamSource>(scenario_);
    sim_.SetStreamSource(streams_.get());
  }
  ~VrkcalTest() override { sim_.Stop(); }  // before its streams go
  int Run(std::vector<std::string> args, const std::string& script, int com = 2,
          PortOpener opener = {}) {
    if (std::getenv("VRKCAL_TEST_TRACE")) std::fprintf(stderr, "screen: %s\n", screenText_.c_str());
    return RunProgram(
        [&](int argc, char** argv) { return VrkcalMain(argc, argv, std::move(opener)); }, "vrkcal",
        std::move(args), script, com);
  }
  std::string Screen() { return FileText(screenText_); }
  int IndexOf(const Words& w, size_t from = 0) {
    const auto cmds = Commands();
    for (size_t i = from; i < cmds.size(); ++i)
      if (cmds[i] == w) return static_cast<int>(i);
    return -1;
  }

  const std::string screenText_ = dir_.File("screen.txt");
  vrk::test::ScopedEnv home_{"VRKWIN_HOME", dir_.File("home")};
  vrk::test::ScopedEnv screenText{"VRK_SCREEN_TEXT", screenText_};
  sim::Scenario scenario_;
  std::unique_ptr<sim::EngineStreamSource> streams_;
};

TEST_F(VrkcalTest, CommandLine) {
  // A port number past the int range is no COM 1 to 4 (it wrapped round to COM1); a program
  // that runs on anyway is ended by Esc.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"3"}, {"5", "9600"}, {"1", "14400"}, {"4294967297", "115200"}}) {
    Console::Get().StartCapture();
    EXPECT_EQ(Run(args, "pause 200\nkey 27\n"), 1);
    std::string given = "vrkcal ";
    for (const auto& a : args) given += a + " ";
    EXPECT_NE(Console().find("\a\nНеверный вызов программы: " + given +
                             "\a\n\nФормат командной строки:  Vrkcal COM Speed\n"
                             "\nНапример:                 Vrkcal 1 57600\n"
                             "\nПо-умолчанию:             Vrkcal 2 115200\n"),
              std::string::npos)
        << Console();
  }
  EXPECT_TRUE(sim_.Commands().empty());
}

TEST_F(VrkcalTest, ConnectionFaultsAndEsc) {
  sim::Faults f;
  f.speedEcho = sim::SpeedEchoFault::Silent;
  sim_.SetFaults(f);
  EXPECT_EQ(Run({}, "wait выключено\npause 1500\nkey 27\n"), 4);
  const std::string off = "\nVrkcal: Устройство на COM2 выключено\n";
  const size_t first = Console().find(off);
  ASSERT_NE(first, std::string::npos) << Console();
  EXPECT_NE(Console().find(off, first + 1), std::string::npos);  // once a second
  EXPECT_NE(Console().find("\nVrkcal: программа снята оператором\n\a"), std::string::npos);
  EXPECT_NE(Console().find("\nvrkcal 2 115200\n"), std::string::npos);

  f.speedEcho = sim::SpeedEchoFault::WrongDigit;
  sim_.SetFaults(f);
  Console::Get().StartCapture();
  EXPECT_EQ(Run({}, "wait COM2\nkey 27\n"), 4);
  EXPECT_NE(Console().find("Hyжен перезапyск yстройства на COM2"), std::string::npos) << Console();

  // No identification text: a message, and nothing more goes to the device.
  f = {};
  f.ident = sim::IdentFault::Silent;
  sim_.SetFaults(f);
  Console::Get().StartCapture();
  EXPECT_EQ(Run({}, ""), 0);
  EXPECT_NE(Console().find("\nVrkcal: анализатор не готов\n"), std::string::npos) << Console();
  EXPECT_TRUE(Commands().empty());
}

// Start-up up to the main loop, a few sine frames, then Esc.
TEST_F(VrkcalTest, StartUpFramesAndExit) {
  auto items = sim::AnalyserSim::DefaultCalibration(0);
  items[8] = 5;
  items[9] = 123;
  sim_.SetCalibration(items);
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "wait Сигнал(1-я гарм)\npause 2000\nkey 27\n"),
            0)
      << Console();
  const std::string screen = Screen();
  // The item list was covered by the spectrum; the cells show the results and the status line.
  EXPECT_NE(screen.find("Vrkcal: Гц=1020.00 дБм=+10.00(до_+20) Z=600 Сек=0 Ген Изм Уст Esc"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Сигнал(1-я гарм),дБм="), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[ 8]  код_модели"), std::string::npos);  // covered by the spectrum
  const int read = IndexOf({13});
  const int mode = IndexOf({15, 163});
  EXPECT_GE(read, 0);
  EXPECT_GT(mode, read);
  EXPECT_EQ(Commands().back(), (Words{15, 32}));
  EXPECT_GE(sim_.State().resets, 1);  // ESC 'Z' at the end
  EXPECT_NE(Beeps().find("1000 200\n"), std::string::npos);
}

TEST_F(VrkcalTest, ItemsShownUntilTheFirstSpectrum) {
  auto items = sim::AnalyserSim::DefaultCalibration(0);
  items[8] = 5;
  items[24] = 4;
  sim_.SetCalibration(items);
  // Each wait holds the script until the screen shows its text.
  ASSERT_EQ(Run({},
                "wait [ 8]  код_модели_и_модификации_устройства=000005\n"
                "wait [24]  доступн.колич.каналов в коммутаторе=000004\n"
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "wait Сигнал(1-я гарм)\npause 2000\nkey 27\n"),
            0);
  EXPECT_EQ(Screen().find("[24]  доступн"), std::string::npos);
  // Sine frames: the main results in light green.
  const ShadowGrid& grid = vrk::dos::Screen::Get().Grid();
  EXPECT_EQ(grid.Cell(9, 0).colour, 10) << grid.RowText(10);
  EXPECT_EQ(grid.Cell(27, 0).colour, 10) << grid.RowText(28);
}

TEST_F(VrkcalTest, GeneratorReadingsOutsideTheTolerancesAreAskedAgain) {
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type u\nwait частотомера\ntype 1009 \\r\npause 300\ntype 1031 \\r\n"
                "pause 300\ntype 1010 \\r\nwait эталонного_измерителя\ntype 8 \\r\n"
                "pause 300\ntype 11.5 \\r\npause 300\ntype 11 \\r\n"
                "wait Генератор_[1020Гц;+10дБм]\nkey 27\n"),
            0)
      << Screen();
  // 1010 Hz and 11 dBm were taken: the sampling rate moved by 12800 * (1020/1010 - 1).
  EXPECT_EQ(sim_.Calibration()[5], 12800 + 127);
}

TEST_F(VrkcalTest, GeneratorCalibration) {
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type w\nwait Частота_генератора\ntype 1000\\r\nwait Гц=1000.00\n"
                "type u\nwait частотомера\ntype 999 \\r\nwait эталонного_измерителя\n"
                "type 9 \\r\nwait Генератор_[1000Гц;+10дБм]\nkey 27\n"),
            0)
      << Console() << Screen();
  const auto block = sim_.Calibration();
  EXPECT_EQ(block[5], 12813);
  EXPECT_EQ(block[6], 25626);
  EXPECT_EQ(block[0], 18383);
  const int write = IndexOf({12});
  ASSERT_EQ(write, -1);  // the write carries the whole block, not the code alone
  const auto cmds = Commands();
  int twelve = -1;
  for (size_t i = 0; i < cmds.size(); ++i)
    if (!cmds[i].empty() && cmds[i][0] == 12) twelve = static_cast<int>(i);
  ASSERT_GE(twelve, 0);
  EXPECT_EQ(cmds[static_cast<size_t>(twelve) + 1], (Words{17, 0}));
  EXPECT_EQ(cmds[static_cast<size_t>(twelve) + 2], (Words{14}));
}

// A set frequency of 0 or below has no tolerance window: U refuses it at once instead of asking
// for readings no value can satisfy.
TEST_F(VrkcalTest, GeneratorStepRefusesAFrequencyOfZeroOrBelow) {
  // Typed over the field's "1020.00": a blank clears the rest of it, or leaves a 0 at its start.
  for (const char* frequency : {"-1000 ", " 0"}) {
    SCOPED_TRACE(frequency);
    ASSERT_EQ(Run({}, std::string("wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                                  "type w\nwait Частота_генератора\ntype ") +
                          frequency + "\\r\nwait Гц=\ntype u\nwait нулевая_частота\nkey 27\n"),
              0)
        << Screen();
    EXPECT_NE(Screen().find("Калибровка_невозможна:_нулевая_частота_-_шаг_отменен"),
              std::string::npos);
    EXPECT_EQ(Screen().find("частотомера"), std::string::npos);
    for (const auto& c : Commands()) EXPECT_NE(c.empty() ? 0 : c[0], 12);
  }
}

// A port the program cannot open: the text of the opening's result, then the device and the
// system's reason; and all of it on the terminal before any window opens.
TEST_F(VrkcalTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
  auto holder = OpenSerialDevice(pty_.SlavePath());  // another program has the port
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Run({}, "wait занято\nkey 27\n"), 4);
  EXPECT_NE(
      Console().find("\nVrkcal: Hа COM2 установлено неопознанное устройство\nVrkcal: " +
                     SystemErrorMessage(pty_.SlavePath(), EBUSY, ErrorSubject::Device) + "\n"),
      std::string::npos)
      << Console();
  EXPECT_FALSE(std::filesystem::exists(screenText_)) << "the screen opened before the link";
  EXPECT_TRUE(sim_.Commands().empty());
}

// A Vrkwin.ini the program may not read maps no port: the terminal says so and why, and the
// program goes on with the ports it finds without it.
TEST_F(VrkcalTest, AVrkwinIniThatIsNotReadIsToldAndTheProgramGoesOn) {
  const std::string home = dir_.File("home"), ini = home + "/Vrkwin.ini";
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string reason;
  };
  const Case cases[] = {
      {"too large", [&] { ASSERT_EQ(::truncate(ini.c_str(), 64LL << 20), 0); },
       "слишком велик: 67108864 байт, а допустимо не больше 1048576"},
      {"not the user's", [&] { ::chmod(ini.c_str(), 0); }, SystemErrorText(EACCES)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(home);
    std::filesystem::remove(ini);
    std::ofstream(ini) << "[Ports]\nCOM2=/dev/null\n";
    c.spoil();
    Console::Get().StartCapture();
    vrk::test::ScopedFilePermissions permissions;  // as the user, also when the tests run as root
    ASSERT_EQ(Run({}, "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\nkey 27\n"), 0) << Console();
    EXPECT_NE(Console().find("\nvrkcal 2 115200\nVrkcal: файл " + ini + " не прочитан (" +
                             c.reason + "); номера COM назначены без него\n"),
              std::string::npos)
        << Console();
    EXPECT_NE(Console().find("Vrkcal: Анализатор успешно инициализирован на COM2"),
              std::string::npos)
        << Console();
  }
}

TEST_F(VrkcalTest, GeneratorTooLowAndFrequencyTolerance) {
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type ,\nwait Уровень_генератора\ntype -25 \\r\nwait Максимально\ntype \\r\n"
                "wait -25.00\ntype u\nwait ниже_-20дБм\nkey 27\n"),
            0)
      << Screen();
  EXPECT_NE(Screen().find("Уровень_Генератора_[1020Гц;-25дБм]_ниже_-20дБм"), std::string::npos);
  for (const auto& c : Commands()) EXPECT_NE(c.empty() ? 0 : c[0], 12);
}

TEST_F(VrkcalTest, MeterStepWaitsForFramesAndImpedanceSwitches) {
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type b\nwait немного_подождать\n"
                "type z\nwait 40ком\ntype z\nwait 600ом\n"
                "key 27\n"),
            0)
      << Screen();
  EXPECT_NE(Beeps().find("1000 40"), std::string::npos);
  EXPECT_GE(IndexOf({15, 179}), 0);
  EXPECT_GE(IndexOf({15, 163}, static_cast<size_t>(IndexOf({15, 179}))), 0);
  // The generator was blocked at -200 dBm.
  bool blocked = false;
  for (const auto& c : Commands()) blocked |= !c.empty() && c[0] == 1 && c.size() > 1 && c[1] == 0;
  EXPECT_TRUE(blocked);
}

TEST_F(VrkcalTest, IdentificationBehindTheAccessCode) {
  auto items = sim::AnalyserSim::DefaultCalibration(0);
  items[9] = 77;
  sim_.SetCalibration(items);
  // A wrong code: the block goes back as it was.
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type e\nwait ПАРОЛЬ\ntype 1111\\r\ntype \\r\\r\\r\nwait текущая_дата\n"
                "pause 3000\nkey 27\n"),
            0)
      << Screen();
  EXPECT_EQ(sim_.Calibration()[9], 77);
  EXPECT_EQ(Screen().find("1111"), std::string::npos);  // the typed code shows nowhere
  // The right code lets a new serial number through.
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type e\nwait ПАРОЛЬ\ntype 2749\\r\nwait модель\ntype \\r\n"
                "wait серийный_номер\ntype 000123\\r\ntype \\r\nwait текущая_дата\n"
                "pause 3000\nkey 27\n"),
            0)
      << Screen();
  EXPECT_EQ(sim_.Calibration()[9], 123);
  EXPECT_EQ(Screen().find("2749"), std::string::npos);
  // A damaged access file lets not even the delivered code through, and says why.
  std::ofstream(AccessCodePath()).close();
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type e\nwait ПАРОЛЬ\ntype 2749\\r\ntype \\r000055\\r\\r\nwait текущая_дата\n"
                "pause 3000\nkey 27\n"),
            0)
      << Screen();
  EXPECT_EQ(sim_.Calibration()[9], 123);  // the serial number typed did not get through
  EXPECT_NE(Screen().find("Код_не_принят:_vrkcal.access: файл пуст"), std::string::npos)
      << Screen();
}

TEST(AccessCode, KeptAsAHash) {
  vrk::test::TempFolder dir;
  vrk::test::ScopedEnv home("VRKWIN_HOME", dir.File("home"));
  EXPECT_TRUE(IsAccessCode("2749"));  // no setting yet: the delivered code
  EXPECT_FALSE(IsAccessCode("2748"));
  ASSERT_EQ(StoreAccessCode("4711"), "");
  EXPECT_TRUE(IsAccessCode("4711"));
  EXPECT_TRUE(IsAccessCode("04711"));
  EXPECT_FALSE(IsAccessCode("2749"));
  std::ifstream in(AccessCodePath());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("4711"), std::string::npos);
  EXPECT_EQ(text.rfind("$6$", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(AccessCodePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // As many digits as the code field takes, and no more.
  ASSERT_EQ(StoreAccessCode("87654321"), "");
  EXPECT_TRUE(IsAccessCode("87654321"));
  EXPECT_EQ(StoreAccessCode("123456789"), "код доступа - от 1 до 8 цифр");
  EXPECT_NE(StoreAccessCode("12a"), "");
  EXPECT_TRUE(IsAccessCode("87654321"));  // the refused codes changed nothing
}

// Only a missing file means the delivered code; a file that is there but cannot be read or holds
// no hash lets no code through, and says why, naming the file.
TEST(AccessCode, ADamagedFileRefusesEveryCode) {
  vrk::test::TempFolder dir;
  vrk::test::ScopedEnv home("VRKWIN_HOME", dir.File("home"));
  const std::string path = AccessCodePath();
  auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* code;
    bool accepted;
    std::string why;
  };
  std::vector<Case> cases = {
      {"missing", [] {}, "2749", true, ""},
      {"empty", [&] { write(""); }, "2749", false, path + ": файл пуст"},
      {"a folder in its place", [&] { std::filesystem::create_directory(path); }, "2749", false,
       SystemErrorMessage(path, EISDIR)},
      {"digits, not a hash", [&] { write("2749\n"); }, "2749", false,
       path + ": в файле нет кода доступа"},
      {"a hash cut short", [&] { write("$6$abcdefgh$0123456789\n"); }, "2749", false,
       path + ": в файле нет кода доступа"},
      {"a second line",
       [&] {
         StoreAccessCode("4711");
         std::ofstream(path, std::ios::app) << "x\n";
       },
       "4711", false, path + ": в файле нет кода доступа"},
      {"far larger than a hash",
       [&] {
         write("");
         std::filesystem::resize_file(path, 64 << 20);  // sparse: nothing to read in it
       },
       "2749", false, SystemErrorMessage(path, EFBIG)},
      {"good", [] { StoreAccessCode("4711"); }, "4711", true, ""},
      {"good, the delivered code", [] { StoreAccessCode("4711"); }, "2749", false, ""},
  };
  if (::geteuid() != 0)  // root reads any file
    cases.push_back({"not readable",
                     [&] {
                       write("x");
                       ::chmod(path.c_str(), 0);
                     },
                     "2749", false, SystemErrorMessage(path, EACCES)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.make();
    std::string why = "unchanged";
    EXPECT_EQ(IsAccessCode(c.code, &why), c.accepted);
    EXPECT_EQ(why, c.why);
  }
}

// A hash's rounds are its cost: each typed code is hashed with them, and the program waits.
// A file may name more rounds than the default, but not so many that a check freezes the
// program (999 999 999 rounds take about 20 minutes).
TEST(AccessCode, RoundsPastASecondOfCheckingAreNoStoredCode) {
  const std::string tail = "$saltsaltsalt$" + std::string(86, 'a');
  struct Case {
    const char* rounds;
    AccessSetting::State state;
  };
  const Case cases[] = {
      {"", AccessSetting::State::Set},
      {"rounds=5000", AccessSetting::State::Set},
      {"rounds=1000000", AccessSetting::State::Set},
      {"rounds=1000001", AccessSetting::State::Damaged},
      {"rounds=999999999", AccessSetting::State::Damaged},
  };
  for (const Case& c : cases) {
    const std::string rounds = *c.rounds ? std::string(c.rounds) : std::string();
    const std::string text = "$6$" + (rounds.empty() ? tail.substr(1) : rounds + tail) + "\n";
    EXPECT_EQ(ParseAccessFile(text, "vrkcal.access").state, c.state) << text;
  }
}

// The service centre's command speaks the programs' language on the console.
TEST(AccessCode, SetOnTheCommandLine) {
  vrk::test::TempFolder dir;
  vrk::test::ScopedEnv home("VRKWIN_HOME", dir.File("home"));
  struct Case {
    const char* input;
    int code;
    const char* said;
  };
  const Case cases[] = {
      {"12345678\n12345678\n", 0, "Vrkcal: код доступа сохранен в "},
      {"1234\n4321\n", 1, "Vrkcal: коды не совпадают; код доступа не изменен\n"},
      {"123456789\n123456789\n", 1,
       "Vrkcal: код доступа - от 1 до 8 цифр; код доступа не изменен\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    Console::Get().StartCapture();
    const int code = SetAccessCodeInteractively();
    Console::Get().StopCapture();
    std::cin.rdbuf(saved);
    const std::string said = ToUtf8(Console::Get().Captured(), CodePage::Cp866);
    EXPECT_EQ(code, c.code);
    EXPECT_NE(said.find("Vrkcal: новый код доступа (от 1 до 8 цифр): "), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_TRUE(IsAccessCode("12345678"));
}

}  // namespace
}  // namespace vrk::dos

namespace vrk::dos {
namespace {

// A meter with its own error on each input and range, and a reference generator on its input.
class MeterCalibration : public VrkcalTest {
 protected:
  MeterCalibration()
      : VrkcalTest(
            "loss=0 noise=-90 seed=5 err20=0.7 err0=-0.6 errm20=0.9 herr20=-0.8 herr0=0.5 "
            "herrm20=-1.1 ref20=10 ref0=-10 refm20=-30 reff=1020") {}
};

TEST_F(MeterCalibration, SixStepsThenTheDateStamp) {
  std::string script =
      "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
      // The generator step first (readings exact), so that all seven marks can be earned.
      "type u\nwait частотомера\ntype \\r\nwait эталонного_измерителя\ntype \\r\n"
      "wait Генератор_[1020Гц;+10дБм]\n"
      "type b\nwait немного_подождать\n";
  // Each step after the first starts once the meter reads the reference on the range and input
  // the step before switched to (its level with the meter's own error there).
  const struct {
    const char* reading;
    const char* nominal;
    const char* mark;
  } steps[] = {{"", "10", "Изм600_+20дБм"},          {" -10.60", "-10", "Изм600_+0дБм"},
               {" -29.10", "-30", "Изм600_-20дБм"},  {"   9.20", "10", "Изм40000_+20дБм"},
               {"  -9.50", "-10", "Изм40000_+0дБм"}, {" -31.10", "-30", "Изм40000_-20дБм"}};
  for (const auto& s : steps) {
    if (*s.reading) script += std::string("wait Сигнал(1-я гарм),дБм=") + s.reading + "\n";
    // B again each second until the meter has counted its frames and asks for the level.
    script += std::string("type b\nuntil 1000 Номинал_эталонного_уровня\ntype ") + s.nominal +
              " \\r\nwait " + s.mark + "\n";
  }
  // Back on 600 ohm at +20 dBm, corrected: the reference reads as itself.
  script += "wait Сигнал(1-я гарм),дБм=  10.00\nkey 27\n";
  ASSERT_EQ(Run({}, script), 0) << Console() << Screen();

  const auto block = sim_.Calibration();
  auto expect = [](double errDb) { return 16384.0 * std::pow(10.0, -errDb / 20.0); };
  EXPECT_NEAR(block[2], expect(0.7), 40);    // 600 ohm, +20 dBm
  EXPECT_NEAR(block[1], expect(-0.6), 40);   // 600 ohm, 0 dBm
  EXPECT_NEAR(block[4], expect(0.9), 40);    // 600 ohm, -20 dBm
  EXPECT_NEAR(block[22], expect(-0.8), 40);  // 40 kOhm, +20 dBm
  EXPECT_NEAR(block[21], expect(0.5), 40);
  EXPECT_NEAR(block[23], expect(-1.1), 40);
  // The last frames at +20 dBm on 600 ohm read the reference.
  const std::string screen = Screen();
  const size_t at = screen.find("Сигнал(1-я гарм),дБм=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(screen.substr(at + std::string("Сигнал(1-я гарм),дБм=").size(), 9)), 10.0,
              0.05);
  // All seven marks: the date of the clock goes into the block, with three rising tones.
  const CalendarTime today = clock_.Now();
  EXPECT_EQ(block[14], today.year);
  EXPECT_EQ(block[15], today.month);
  EXPECT_EQ(block[16], today.day);
  EXPECT_NE(Beeps().find("100 100\n200 100\n300 100\n"), std::string::npos) << Beeps();
  EXPECT_EQ(Commands().back(), (Words{15, 32}));
}

// A step counts only when the analyser took its block: with the acknowledgement of the write
// lost, the generator step and a meter step draw no mark, set no flag and write no date; the
// step stops at its first timed-out wait and reports the lost analyser.
TEST_F(MeterCalibration, AWriteTheAnalyserDidNotTakeIsNotCounted) {
  const std::string start = "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n";
  struct Case {
    const char* name;
    std::string keys;
    const char* mark;
  };
  const Case cases[] = {
      {"generator", "type u\nwait частотомера\ntype \\r\nwait эталонного_измерителя\ntype \\r\n",
       "Генератор_["},
      {"meter",
       "type b\nwait немного_подождать\ntype b\n"
       "until 1000 Номинал_эталонного_уровня\ntype 10 \\r\n",
       "Изм600_+20дБм"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DropAckLog line;
    const auto before = sim_.Calibration();
    ASSERT_EQ(Run({}, start + c.keys + "wait обнаружен\npause 500\ntype x\n", 2,
                  test::DroppingAckOf(pty_.SlavePath(), 12, line)),
              0)
        << Screen();
    EXPECT_TRUE(line.dropped);
    const std::string screen = Screen();
    EXPECT_EQ(screen.find(c.mark), std::string::npos) << screen;
    EXPECT_NE(screen.find("Блок_калибровки_не_записан:_анализатор_не_ответил"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Vrkcal: обнаружено слyчайное выключение анализатора"), std::string::npos)
        << screen;
    // Nothing more went out after the unanswered write, and the loss was told after one wait of
    // 3000 ticks (the end follows it by a second).
    EXPECT_TRUE(line.framesAfter.empty()) << line.framesAfter.size();
    const double seconds = (line.resetMs - line.commandMs) / 1000.0;
    EXPECT_GT(seconds, 3000 / 18.2065);
    EXPECT_LT(seconds, 3000 / 18.2065 + 10);
    // The analyser committed nothing: no corrected factor, no date.
    EXPECT_EQ(sim_.Calibration(), before);
  }
}

TEST_F(MeterCalibration, ALevelTooFarFromTheNominalChangesNothing) {
  ASSERT_EQ(Run({},
                "wait продолжение=<Enter>\ntype \\r\nwait Сек=0\n"
                "type b\nwait немного_подождать\n"
                "type b\nuntil 1000 Номинал_эталонного_уровня\ntype 13 \\r\nwait ВНИМАНИЕ!\n"
                // The warning drops keys typed ahead: the next key comes after it waits.
                "pause 500\ntype x\npause 2000\nkey 27\n"),
            0)
      << Screen();
  EXPECT_EQ(sim_.Calibration()[2], 16384);
  for (const auto& c : Commands()) EXPECT_NE(c.empty() ? 0 : c[0], 12);
}

TEST_F(VrkcalTest, AnalyserSwitchedOffEndsTheProgram) {
  // The line is pulled as the program's own key polling first finds its main loop's screen, as
  // a key script's wait finds its text.
  struct PullLineWhenShown : KeySource {
    std::function<void()> pull;
    bool pulled = false;
    void Poll(KeyQueue&) override {
      if (!pulled && ScreenShows("Сек=")) {
        pulled = true;
        pull();
      }
    }
  } hangUp;
  hangUp.pull = [this] {
    sim_.Stop();
    pty_.Close();
  };
  KeyQueue::Get().AddSource(&hangUp);
  const int code =
      Run({}, "wait продолжение=<Enter>\ntype \\r\nwait обнаружено\npause 500\ntype x\n");
  KeyQueue::Get().RemoveSource(&hangUp);
  EXPECT_TRUE(hangUp.pulled);
  EXPECT_EQ(code, 0);
  EXPECT_NE(Screen().find("Vrkcal: обнаружено слyчайное выключение анализатора"), std::string::npos)
      << Screen();
}

}  // namespace
}  // namespace vrk::dos
