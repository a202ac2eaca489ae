// Vrkauto end to end in process: the simulated analyser on a pseudo-terminal as its COM port,
// the headless screen, scripted keys that wait for the screen, the console captured.
#include "dos/vrkauto/core/vrkauto.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dos/platform/console.h"
#include "dos/platform/screen.h"
#include "link/identification.h"
#include "platform/code_page.h"
#include "platform/pty.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/dos/dos_support.h"
#include "tests/dos/program_fixture.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos {
namespace {

using Words = std::vector<uint16_t>;

class VrkautoTest : public test::ServiceProgramTest {
 protected:
  VrkautoTest() {
    auto calibration = sim::AnalyserSim::DefaultCalibration(0);
    calibration[8] = 5;
    calibration[9] = 123;
    calibration[10] = 302;
    sim_.SetCalibration(calibration);
  }
  int Run(std::vector<std::string> args, const std::string& script, int com = 2,
          SerialFossil::Opener opener = {}) {
    const int code = RunProgram(
        [&](int argc, char** argv) { return VrkautoMain(argc, argv, std::move(opener)); },
        "vrkauto", std::move(args), script, com);
    // The next run in this process must not find this run's texts for its script waits.
    lastGrid_ = Screen::Get().Grid();
    Screen::Get().Grid().Clear();
    return code;
  }

  // The screen as the last run left it.
  ShadowGrid lastGrid_;
};

TEST_F(VrkautoTest, UsageListsEveryArgument) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"3"}, {"5", "9600"}, {"1", "2400"}, {"1", "9600", "x"}}) {
    Console::Get().StartCapture();
    EXPECT_EQ(Run(args, ""), 1);
    std::string given = "vrkauto ";
    for (const auto& a : args) given += a + " ";
    EXPECT_NE(Console().find("\a\nНеверный вызов программы: " + given +
                             "\a\n\nФормат командной строки:  Vrkauto COM Speed\n"),
              std::string::npos)
        << Console();
  }
  EXPECT_TRUE(sim_.Commands().empty());
}

TEST_F(VrkautoTest, OpensTheGivenPortAndSpeedAndExits) {
  EXPECT_EQ(Run({"3", "19200"}, "wait Выход\ntype x\ntype d\n", 3), 0);
  EXPECT_NE(Console().find("\nvrkauto 3 19200\n"), std::string::npos);
  EXPECT_NE(Console().find("Анализатор успешно инициализирован на COM3"), std::string::npos);
  // The exit sends line mode 0 and resets the analyser.
  const auto cmds = Commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back(), (Words{15, 0}));
  EXPECT_EQ(sim_.State().resets, 1);
  // The menu on row 1: the hot letters (its only capitals) in 14, the rest in 12.
  const std::string menu =
      "  Занести_предопределенные_программы  проСмотр Редактор проБа  Паспорт  Выход  ";
  EXPECT_EQ(lastGrid_.RowText(1).rfind(menu, 0), 0u) << lastGrid_.RowText(1);
  std::string hot;
  for (int col = 0; col < 80; ++col) {
    const GridCell& cell = lastGrid_.Cell(0, col);
    const bool capital = cell.ch >= 0x80 && cell.ch <= 0x9F;  // А..Я in code page 866
    if (capital) hot += ToUtf8(std::string(1, static_cast<char>(cell.ch)), CodePage::Cp866);
    if (cell.ch != ' ') {
      EXPECT_EQ(cell.colour, capital ? 14 : 12) << "column " << col + 1;
    }
  }
  EXPECT_EQ(hot, "ЗСРБПВ");
  // An unknown key: four tones.
  EXPECT_NE(Beeps().find("100 100\n1000 50\n100 100\n1000 100\n"), std::string::npos) << Beeps();
}

// A Vrkwin.ini too large to be read maps no port: the terminal says so and why, and the program
// goes on with the ports it finds without it.
TEST_F(VrkautoTest, AVrkwinIniThatIsNotReadIsToldAndTheProgramGoesOn) {
  vrk::test::ScopedEnv home("VRKWIN_HOME", dir_.File("home"));
  std::filesystem::create_directories(dir_.File("home"));
  const std::string ini = dir_.File("home/Vrkwin.ini");
  std::ofstream(ini) << "[Ports]\nCOM2=/dev/null\n";
  ASSERT_EQ(::truncate(ini.c_str(), 2 << 20), 0);
  EXPECT_EQ(Run({}, "wait Выход\ntype x\ntype d\n"), 0);
  EXPECT_NE(Console().find("\nVrkauto: файл " + ini +
                           " не прочитан (слишком велик: 2097152 байт, а допустимо не больше "
                           "1048576); номера COM назначены без него\n"),
            std::string::npos)
      << Console();
  EXPECT_NE(Console().find("Анализатор успешно инициализирован на COM2"), std::string::npos)
      << Console();
}

// A port the program cannot open: the text of the opening's result, then the device and the
// system's reason; tried again each second until Esc.
TEST_F(VrkautoTest, APortThatCannotBeOpenedIsNamedWithTheReason) {
  auto holder = OpenSerialDevice(pty_.SlavePath());  // another program has the port
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Run({}, "wait занято\nkey 27\n"), 4);
  EXPECT_NE(
      Console().find("\n\aVrkauto: Hа COM2 установлено неопознанное устройство\nVrkauto: " +
                     SystemErrorMessage(pty_.SlavePath(), EBUSY, ErrorSubject::Device) + "\n"),
      std::string::npos)
      << Console();
  EXPECT_TRUE(sim_.Commands().empty());
}

// An autoprogram the analyser did not acknowledge: the failure stays on row 1 until a key (the
// menu would cover it within the second), the install stops after one timed-out wait, and the
// exit key then ends the program at once.
TEST_F(VrkautoTest, AnInstallTheAnalyserDidNotTakeIsShownUntilAKey) {
  test::DropAckLog line;
  EXPECT_EQ(Run({},
                // The key comes well after the failure (one wait of 165 s and the second before).
                "wait Выход\ntype p\npause 180000\ntype x\nwait Выход\ntype d\n", 2,
                test::DroppingAckOf(pty_.SlavePath(), 18, line)),
            0);
  EXPECT_TRUE(line.dropped);
  // The key after the pause ended the hold: the menu never saw it as an unknown key.
  EXPECT_EQ(Beeps().find("100 100\n1000 50\n100 100\n1000 100\n"), std::string::npos) << Beeps();
  EXPECT_NE(Beeps().find("1000 500\n"), std::string::npos) << Beeps();
  EXPECT_TRUE(line.framesAfter.empty());
  const double seconds = (line.resetMs - line.commandMs) / 1000.0;
  EXPECT_LT(seconds, 2 * 3000 / 18.2065);  // one wait, then the key and the exit at once
}

// A block of a wrong size is said as such, not as an analyser that did not answer.
TEST_F(VrkautoTest, AWrongSizedBlockIsSaidSo) {
  sim::Faults f;
  f.autoprogram60 = true;
  sim_.SetFaults(f);
  EXPECT_EQ(Run({},
                "wait Выход\ntype c\nwait просматриваемой\ntype  3\\r\nwait не прочитана\n"
                "type d\n"),
            0);
  EXPECT_NE(lastGrid_.RowText(2).find(
                "Автопрограмма номер 3 не прочитана: блок от анализатора неверной длины"),
            std::string::npos)
      << lastGrid_.RowText(2);
}

TEST_F(VrkautoTest, StartUpChecks) {
  sim::Faults f;
  f.ident = sim::IdentFault::Silent;
  sim_.SetFaults(f);
  EXPECT_EQ(Run({}, ""), 2);
  EXPECT_NE(Console().find("\nVrkauto: анализатор не готов\n\a"), std::string::npos);
  sim_.SetFaults({});
  auto calibration = sim::AnalyserSim::DefaultCalibration(0);
  calibration[10] = 301;
  sim_.SetCalibration(calibration);
  Console::Get().StartCapture();
  EXPECT_EQ(Run({}, ""), 3);
  EXPECT_NE(Console().find("\nVrkauto: F.301 - несоответствующая версия встроенного ПО\n\a"),
            std::string::npos);
}

// Waits of a second or more take real time, so that the simulator's log (kept in real time)
// shows them; shorter ones stay quick.
class SecondsClock : public test::PtyClock {
 public:
  void Sleep(uint32_t ms) override {
    if (ms >= 1000) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    test::PtyClock::Sleep(ms);
  }
};

TEST_F(VrkautoTest, InstallsThePredefinedAutoprograms) {
  SecondsClock seconds;
  ScopedClock scoped(seconds);
  // After installing, the editor shows each number's one-pass time (2147483 s as "%g" has it).
  std::string script = "wait Выход\ntype p\nwait c=80.00\n";
  const std::pair<const char*, const char*> onePass[] = {
      {"4", "110.00"}, {"5", "110.00"}, {"6", "110.00"},      {"7", "230.00"},      {"8", "230.00"},
      {"9", "230.00"}, {"10", "80.00"}, {"3", "2.14748e+06"}, {"2", "2.14748e+06"},
  };
  for (const auto& [n, time] : onePass)
    script +=
        std::string("type c\nwait просматриваемой\ntype  ") + n + "\\r\nwait c=" + time + "\n";
  script += "type d\n";
  EXPECT_EQ(Run({}, script), 0);
  EXPECT_NE(lastGrid_.RowText(38).find("выполнения, c=2.14748e+06"), std::string::npos)
      << lastGrid_.RowText(38);
  // The state polls (10) that go on during the pauses are left out.
  std::vector<sim::LoggedCommand> log;
  for (const auto& c : sim_.Commands())
    if (c.words != Words{10}) log.push_back(c);
  int writes = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].words[0] != 18) continue;
    ++writes;
    EXPECT_EQ(log[i].words.size(), 57u);
    ASSERT_LT(i + 1, log.size());
    EXPECT_EQ(log[i + 1].words, Words{14});
    EXPECT_GE(log[i + 1].ms - log[i].ms, 1000u) << "write " << writes;
  }
  EXPECT_EQ(writes, 9);
  auto u = [](int16_t w) { return static_cast<uint16_t>(w); };
  const auto p2 = sim_.Autoprogram(0);
  EXPECT_EQ(u(p2[4]), 0x7FFF);
  EXPECT_EQ(u(p2[5]), 0xFD78);
  EXPECT_EQ(u(p2[17]), 0x7FFF);
  EXPECT_EQ(u(p2[18]), 0xFD78);
  const auto p4 = sim_.Autoprogram(2);
  EXPECT_EQ(p4[2], 0x109);
  EXPECT_EQ(p4[3], 2);
  EXPECT_EQ(u(p4[4]), 0x0001);
  EXPECT_EQ(u(p4[5]), 0xADB0);
  EXPECT_EQ(p4[10], 9234);
  EXPECT_EQ(p4[11], 8);
  EXPECT_EQ(u(p4[12]), 0x1200);
  EXPECT_EQ(u(p4[13]), 0x0000);
  EXPECT_EQ(p4[14], 128);
}

TEST_F(VrkautoTest, ViewedValuesAreEditedIntoAnotherNumber) {
  // Number 3 as the analyser holds it.
  AutoprogramValues v;
  v.TotalTime = 110;
  v.SinTime = 70;
  v.SinLevel = -5;
  v.SinFreq = 1800;
  v.O132Freq = 1020;
  v.EchoFreq = 1600;
  AutoprogramBlock b;
  b.LineType = kLinePstn;
  b.RingCount = 3;
  ASSERT_TRUE(EncodeAutoprogramBlock(v, b, 1));
  auto words = b.ToWords();
  words[0] = -13;
  sim_.SetAutoprogram(1, words);

  std::string script =
      "wait Выход\ntype c\nwait просматриваемой\ntype  3\\r\nwait c=110.00\n"
      "type h\nwait редактируемой\ntype  5\\r\n";
  script += "type  100\\r\ntype  109\\r\n";    // 0x100 is no line type: asked again
  script += "type \\r\ntype \\r\ntype \\r\n";  // rings, sine pre-blocking and time
  script += "type  12\\r\ntype \\r\n";         // 12 dBm does not fit: asked again
  for (int i = 0; i < 22; ++i) script += "type \\r\n";
  script += "wait внесена\ntype d\n";
  EXPECT_EQ(Run({}, script), 0);
  const auto five = sim_.Autoprogram(3);
  EXPECT_EQ(five[1], 3);
  // Amplitudes may lose one step: a level shown and taken back is encoded again, truncated.
  for (int i = 2; i < 57; ++i) {
    const bool amplitude = i == 10 || i == 19 || i == 28 || i == 34 || i == 40 || i == 50;
    EXPECT_NEAR(five[i], words[i], amplitude ? 1 : 0) << "word " << i;
  }
  EXPECT_EQ(five[2], 0x109);
  EXPECT_EQ(five[3], 3);
  // The two refusals beeped.
  size_t beeps = 0;
  for (size_t at = Beeps().find("100 100\n"); at != std::string::npos;
       at = Beeps().find("100 100\n", at + 1))
    ++beeps;
  EXPECT_EQ(beeps, 2u + 3u);  // the two refusals and the three steps after the write
}

TEST_F(VrkautoTest, PassportOfTheInstalledAutoprograms) {
  // The passport goes to the current directory.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.Path());
  const int code = Run({},
                       "wait Выход\ntype p\nwait c=80.00\ntype g\nwait сокращенный\n"
                       "type  1\\r\nwait Сформирован\ntype d\n");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(code, 0);
  std::ifstream in(dir_.File("V0050123.psp"), std::ios::binary);
  const std::string text =
      ToUtf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
             CodePage::Cp866);
  for (const char* part : {
           "\r\n  код модификации устройства... H.5\r\n  серийный номер устройства.... N0123",
           "\r\n\r\nАвтопрограмма N2 [MODE=0_0_1_0]  \r\n",
           "\r\n\r\nАвтопрограмма N4 [MODE=0_1_0_0]  \r\n  код подключения (ТфОП=0109 "
           "Выделенная=0101 Канал_ТЧ=0083)...0109\r\n  количество активирующих звонков для "
           "ТфОП....................2  \r\n",
           "    SIN: время генерации, c..................     70.0\r\n",
           "    SIN: частота, Гц.........................   1800.00\r\n",
           "  суммарное время однократного выполнения, c     110.0\r\n",
           "  суммарное время однократного выполнения, c 2147483.0\r\n",
           "\r\n\r\n--------------------------------------------------------------------------"
           "\r\n\f",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
}

TEST_F(VrkautoTest, TriesEndTheProgram) {
  AutoprogramValues v;
  v.TotalTime = 3;
  v.SinTime = 3;
  v.SinFreq = 1800;
  v.O132Freq = 1020;
  v.EchoFreq = 1600;
  AutoprogramBlock b;
  b.LineType = kLinePstn;
  b.RingCount = 2;
  ASSERT_TRUE(EncodeAutoprogramBlock(v, b, 2));
  auto words = b.ToWords();
  words[0] = -13;
  sim_.SetAutoprogram(2, words);
  struct Case {
    const char* name;
    int rings;
    const char* keys;
    int resets;
    const char* beep;
  };
  const Case cases[] = {
      // The rings come: the run counts down, then the analyser is reset.
      {"PSTN with rings", 1,
       "type  4\\r\nwait звонка, с 000060\ntype \\r\nwait Отработано/Осталось, с \n"
       "wait  1/2 \nwait  2/1 \n",
       1, "1000 200\n"},
      // Nobody rings within the 2 s asked for.
      {"PSTN without rings", -1, "type  4\\r\nwait звонка\ntype  2\\r\n", 1, "1000 100\n"},
      // A fixed one runs until the exit key; the analyser keeps running it.
      {"fixed", 0, "type  11\\r\nwait фиксированная\ntype d\n", 0, "1000 100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Faults f;
    f.startRings = c.rings;
    f.ringPeriodMs = 100;
    sim_.SetFaults(f);
    const int resetsBefore = sim_.State().resets;
    std::ofstream(beepLog_, std::ios::trunc).close();
    EXPECT_EQ(Run({}, std::string("wait Выход\ntype ,\nwait опробуемой\n") + c.keys), 0);
    EXPECT_EQ(sim_.State().resets - resetsBefore, c.resets);
    EXPECT_NE(Beeps().find(c.beep), std::string::npos) << Beeps();
  }
  EXPECT_EQ(sim_.State().startedAutoprogram, 9);
}

}  // namespace
}  // namespace vrk::dos
