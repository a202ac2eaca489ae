/*
 * Runs an operator's calibration session with an analyser on a serial port: it connects, shows the
 * stored calibration block, then loops over keys, the clock and incoming frames until the session
 * ends. Run sets the order (port, graphics, StartUp, MainLoop), and the deeper routines end the
 * program by throwing ProgramExit back to it. The generator and meter steps turn the difference
 * between a reference instrument and the analyser into a new factor in the shared Calibr block,
 * which WriteSequence sends back. SineFrameCount links the frame loop to the meter step, and
 * CalibrationSteps collects the confirmed steps that decide whether the date is stamped at exit.
 */
#include "dos/vrkcal/core/vrkcal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/lib/graphics.h"
#include "dos/lib/link_commands.h"
#include "dos/lib/queue_keyboard.h"
#include "dos/lib/text_ui.h"
#include "dos/platform/bios_clock.h"
#include "dos/platform/console.h"
#include "dos/platform/dos_font.h"
#include "dos/platform/keys.h"
#include "dos/vrkcal/core/access_code.h"
#include "dos/vrkcal/core/result_screens.h"
#include "platform/clock.h"

namespace vrk::dos {
namespace {

// Thrown to leave the program from any depth; Run catches it, closes the graphics and returns the
// code. Usage gives 1, Esc while connecting gives 4, and the normal end, a lost link and an
// analyser that is not ready give 0.
struct ProgramExit {
  int code;
};

// Formats in UTF-8 first and converts the whole result to CP866 afterwards, so string arguments
// must be UTF-8 too. Text beyond 511 bytes is cut before the conversion, and a Cyrillic letter
// takes two of those bytes.
std::string F(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));
std::string F(const char* utf8Format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, utf8Format);
  std::vsnprintf(buf, sizeof buf, utf8Format, ap);
  va_end(ap);
  return Cp866(buf);
}

void Print(const std::string& cp866) {
  Console::Get().Write(cp866);
}

// A key of the main loop: the Latin letter in both cases and the Cyrillic letter on the same key
// of a Russian keyboard in both cases.
bool IsKey(int key, const char* latin, const char* cyrillicUtf8) {
  if (key == latin[0] || key == latin[1]) return true;
  // CP866 puts Cyrillic letters above 127, where a plain char may be negative; the cast to uint8_t
  // below brings them into the same range as the key code.
  const std::string c = Cp866(cyrillicUtf8);
  for (char ch : c)
    if (key == static_cast<uint8_t>(ch)) return true;
  return false;
}

constexpr int kEsc = 27;

// Lives outside the Vrkcal object so that the counts can still be read after the program has
// ended; MainLoop clears it at its start.
MainLoopStats gStats;

class Vrkcal {
 public:
  explicit Vrkcal(PortOpener opener)
      : fossil_(std::move(opener)),
        sio_(fossil_),
        status_("Vrkcal"),
        link_(sio_, status_),
        screens_(link_.Dsp.Engine) {}

  int Run(int argc, char** argv);

 private:
  LinkCommands& C() { return link_.Dsp.Commands; }
  MeasureEngine& E() { return link_.Dsp.Engine; }
  Calibr& Block() { return link_.Calibration; }

  [[noreturn]] void Usage(int argc, char** argv);
  void ParseArguments(int argc, char** argv);
  void Connect();
  void StartUp();
  void MainLoop();
  void HandleKey(int key);
  void StatusLine();
  [[noreturn]] void ExitSequence();
  [[noreturn]] void LinkLossEnd(const char* utf8Message);
  // The loss text of the line lost, or of an analyser that stopped answering, then the end.
  [[noreturn]] void LostAnalyserEnd();

  // Identification and calibration.
  void IdentScreen(int editable);
  int AskItem(int row, const char* prompt, int16_t& item, int lo, int hi, int colour,
              bool editable);
  bool AskAccessCode();
  void ShowGeneratorDiagram();
  void ShowMeterDiagramHighZ();
  void ShowMeterDiagram600();
  void Diagram(int colour, const char* const rows[7]);
  int ToggleInputImpedance();
  void GeneratorCalibration();
  void MeterCalibration();
  void Identification();
  void DateStamp();
  bool WriteSequence();
  bool BlockReadable();
  void RowTwo(const std::string& cp866, int colour, int beeps);
  void Mark(int row, int column, const std::string& cp866);

  // The order of these five members matters: each of sio_, link_ and screens_ is built from
  // members declared above it, and C++ initialises in declaration order whatever the constructor's
  // list says.
  SerialFossil fossil_;
  Sio sio_;
  TextScreenStatus status_;
  DosLink link_;
  ResultScreens screens_;

  // Zero-based, so 1 is COM2; the messages add 1 before printing.
  int port_ = 1;
  long speed_ = 115200;
  int speedIndex_ = 7;
  float GeneratorFrequency = 1020;
  float GeneratorLevel = 10;
  // Holds either 600 or 40000, and ToggleInputImpedance switches between the two. Mode 131 goes
  // with 600 and mode 147 with 40000.
  long InputImpedance = 600;
  float MaxLevel = 20, MinLevel = -40, AveragingTime = 0, BandWidth = 25, MinSignalNoise = 20;
  int todayDay_ = 1, todayMonth_ = 1, todayYear_ = 2000;
  // Frames counted by the last branch of MainLoop since the last reset. A changed setting, or a
  // frame with result 0 or -10, sets it back to 0, while results -7 to -1 leave it alone.
  // MeterCalibration refuses to work below 2.
  int16_t SineFrameCount = 0;
  // Index 0 is the generator; 1 to 3 are the meter ranges 20, 0 and -20 dBm at 600 ohm, and 4 to 6
  // the same ranges at high impedance. An entry is set after a confirmed write and is not cleared
  // again during the run.
  bool CalibrationSteps[7] = {};
  int lastKey_ = 1;
  // No calendar second equals -1, so the first pass of MainLoop draws the status line at once.
  int64_t lastSecond_ = -1;
  int statusBackground_ = 8;
  // True while the local block is known to match what the analyser holds. A write that was not
  // confirmed clears it, which makes Identification and DateStamp read the block again before they
  // use it.
  bool blockRead_ = false;
  std::string accessError_;  // why the access code could not be checked

  // The operator's last reference level, kept between meter steps so that the next prompt offers
  // it again.
  float referenceLevel_ = -25;
  bool autoBlockDone_ = false;
  int waitingColour_ = 14;
};

void Vrkcal::Usage(int argc, char** argv) {
  std::string s = "\a" + Cp866("\nНеверный вызов программы: ");
  for (int i = 0; i < argc; ++i) s += std::string(argv[i]) + " ";
  s += "\a" + Cp866("\n\nФормат командной строки:  Vrkcal COM Speed\n");
  s += Cp866("\nНапример:                 Vrkcal 1 57600\n");
  s += Cp866("\nПо-умолчанию:             Vrkcal 2 115200\n");
  Print(s);
  throw ProgramExit{1};
}

void Vrkcal::ParseArguments(int argc, char** argv) {
  // With no arguments the parser succeeds without touching args, so the values VrkcalArguments
  // starts with replace the member initialisers here.
  VrkcalArguments args;
  if (!ParseVrkcalArguments(argc, argv, args)) Usage(argc, argv);
  port_ = args.port;
  speed_ = args.speed;
  speedIndex_ = args.speedIndex;
}

// Tries the port until it answers. After each attempt, a successful one included, it waits for the
// calendar second to change, which limits the retries to about one a second and gives Esc a moment
// to be noticed.
void Vrkcal::Connect() {
  for (;;) {
    const int r = sio_.SIOInit(port_, speedIndex_, 0);
    const char* text;
    switch (r) {
      case 0:
        text = "\nVrkcal: Анализатор успешно инициализирован на COM%d\n";
        break;
      case 2:
        text = "\nVrkcal: Устройство на COM%d не подключено\n";
        break;
      case 4:
        text = "\nVrkcal: Устройство на COM%d выключено\n";
        break;
      case 5:
        text = "\nVrkcal: Hyжен перезапyск yстройства на COM%d\n";
        break;
      default:
        text = "\nVrkcal: Hа COM%d установлено неопознанное устройство\n";
        break;
    }
    Print(F(text, port_ + 1));
    // A port that could not be opened at all is named with the system's reason.
    if (r == kSioNoDriver) Print("Vrkcal: " + Cp866(PortOpenFailure(fossil_, port_)) + "\n");
    if (r != 0) Beep(1000, 40);
    const int64_t second = CalendarSeconds();
    while (CalendarSeconds() == second) {
      KeyQueue& keys = KeyQueue::Get();
      if (keys.KeyWaiting()) {
        // Other keys are read and dropped here, so they do not pile up for the screens that
        // follow.
        if (keys.ReadKey() == kEsc) {
          Print(Cp866("\nVrkcal: программа снята оператором\n") + "\a");
          throw ProgramExit{4};
        }
      } else {
        PauseMs(10);
      }
    }
    if (r == 0) return;
  }
}

// Brings the analyser and the fields here to the same known state. The identification text must
// arrive before any setting is sent. The limits and times the setters return replace the requested
// values, so later prompts and the status line show those.
void Vrkcal::StartUp() {
  SetScreenOutput(true);
  screens_.Enable(true);
  GeneratorLevel = 10;
  MaxLevel = 20;
  MinLevel = -40;
  MinSignalNoise = 20;
  BandWidth = 25;
  AveragingTime = 0;
  GeneratorFrequency = 1020;
  screens_.SetGeneratorLevel(GeneratorLevel);
  PutLine(1, 1, 14, Cp866("Vrkcal:_анализатор_успешно_инициализирован..."), 0);
  if (!link_.WaitIdentText()) {
    // No analyser behind the link: say so and leave the device alone.
    CloseGraphics();
    Print(Cp866("\nVrkcal: анализатор не готов\n"));
    throw ProgramExit{0};
  }
  PutLine(1, 1, 12, Cp866("Vrkcal:_установка_анализатора..."), 0);
  BandWidth = C().SetBandWidth(25);
  AveragingTime = C().SetAverageTime(0);
  C().SetGenSine(10, 1020);
  C().SetEventThresholds(-14, -30, 2, 5);
  C().SetEventDurations(125, 125, 125, 125);
  MaxLevel = C().SetInputRange(20, -40);
  MinSignalNoise = C().SetMinSignalNoise(20);
  const CalendarTime now = GetClock().Now();
  todayDay_ = now.day;
  todayMonth_ = now.month;
  todayYear_ = now.year;
  blockRead_ = link_.ReadIdentBlock() == 1;
  if (link_.AnalyserLost()) LostAnalyserEnd();
  static const struct {
    const char* prompt;
    int item;
  } kItems[] = {
      {"[ 8]  код_модели_и_модификации_устройства=", 8},
      {"[ 9]            серийный_номер_устройства=", 9},
      {"[ 7]        дополнительный_код_устройства=", 7},
      {"[10]            код_версии_встроенного_ПО=", 10},
      {"[ 0]                 коррекция_генератора=", 0},
      {"[ 1]кор.уровня_измерителя_без_аттенюатора=", 1},
      {"[ 2] кор.уровня_измерителя_с_аттенюатором=", 2},
      {"[ 3]                   коррекция_нуля_АЦП=", 3},
      {"[ 4]   кор.уровня_измерителя_с_усилителем=", 4},
      {"[ 5]              частота_квантования_АЦП=", 5},
      {"[ 6]              частота_квантования_ЦАП=", 6},
      {"[21] кор.уровня_измер.без_аттен.при_20кОм=", 21},
      {"[22] кор.уровня_измерит.с_аттен.при_20кОм=", 22},
      {"[23]  кор.уровня_измерит.с_усил.при_20кОм=", 23},
      {"[24]  доступн.колич.каналов в коммутаторе=", 24},
  };
  int row = 37;
  // The 15 items fill rows 37 to 51. The last argument 0 makes them display-only, as in AskItem.
  for (const auto& it : kItems) InputInt(Cp866(it.prompt), Block().Item(it.item), row++, 1, 10, 0);
  PutLine(1, 1, 14,
          Cp866("Vrkcal:_данные_калибровки_и_идентификационные             продолжение=<Enter>"),
          0);
  Beep(1000, 200);
  CurrentKeyboard().ReadKey();
  PutLine(1, 1, 14, Cp866("Vrkcal:_подключение..."), 0);
  InputImpedance = 600;
  C().SetMode(131);
  C().SendCurrentMode();
  if (link_.AnalyserLost()) LostAnalyserEnd();
  IdentScreen(0);
  PutLine(23, 50, 15, Cp866("Отметка_проведения_калибровки:"), 0);
  PutLine(24, 50, 7, Cp866("Генератор"), 0);
  PutLine(25, 50, 7, Cp866("Изм+20дБм"), 0);
  PutLine(26, 50, 7, Cp866("Изм_+0дБм"), 0);
  PutLine(27, 50, 7, Cp866("Изм-20дБм"), 0);
  // Any non-zero value makes the first pass of MainLoop clear row 1, where the connecting message
  // still stands.
  lastKey_ = 1;
  ShowGeneratorDiagram();
}

void Vrkcal::StatusLine() {
  const std::string line =
      F("Vrkcal: Г$ц@=%6.2f д$Б@м=#%+5.2f@(до_#%+2.0f@) $Z@=#%ld@ $С@ек=%1.0f $Г@ен $И@зм $У@ст "
        "$Esc@",
        static_cast<double>(GeneratorFrequency), static_cast<double>(GeneratorLevel),
        static_cast<double>(MaxLevel), InputImpedance, static_cast<double>(AveragingTime));
  PutMarkup(line, 2, 14, 11, statusBackground_, 1, 1);
  PutMarkup("", 2, 2, 2, 0, 1, 1);
}

void Vrkcal::HandleKey(int key) {
  // Wraps a prompt on row 2: clears the row before and after, and restarts the frame count,
  // because frames measured under the old settings must not release a meter calibration.
  auto prompt = [&](auto body) {
    PutLine(2, 1, 12, "", 0);
    body();
    PutLine(2, 1, 12, "", 0);
    SineFrameCount = 0;
  };
  if (IsKey(key, "Ww", "Цц")) {
    prompt([&] {
      GeneratorFrequency =
          InputFloat(Cp866("Частота_генератора,Гц="), GeneratorFrequency, 2, 1, 14, 1);
      C().SetGenSine(GeneratorLevel, GeneratorFrequency);
    });
  } else if (IsKey(key, ",<", "Бб")) {
    prompt([&] {
      GeneratorLevel = InputFloat(Cp866("Уровень_генератора,дБм="), GeneratorLevel, 2, 1, 14, 1);
      MaxLevel = InputFloat(Cp866("Максимально_измеряемый_уровень,дБм="), MaxLevel, 2, 35, 14, 1);
      C().SetGenSine(GeneratorLevel, GeneratorFrequency);
      // The setter's answer replaces the typed maximum. MeterCalibration picks its range from this
      // value, so it has to hold what the setter reported.
      MaxLevel = C().SetInputRange(MaxLevel, MinLevel);
      screens_.SetGeneratorLevel(GeneratorLevel);
    });
  } else if (IsKey(key, "Cc", "Сс")) {
    prompt([&] {
      AveragingTime = InputFloat(Cp866("Время_усреднения_результатов_измерения,с="), AveragingTime,
                                 2, 1, 14, 1);
      AveragingTime = C().SetAverageTime(AveragingTime);
    });
  } else if (IsKey(key, "Zz", "Яя")) {
    ToggleInputImpedance();
    SineFrameCount = 0;
  } else if (IsKey(key, "Uu", "Гг")) {
    GeneratorCalibration();
  } else if (IsKey(key, "Bb", "Ии")) {
    MeterCalibration();
  } else if (IsKey(key, "Ee", "Уу")) {
    Identification();
  } else if (key == kEsc) {
    ExitSequence();
  } else {
    Beep(1000, 10);
  }
}

// One pass serves a key, then the clock, then at most one frame. A prompt opened by a key blocks
// the whole loop, so neither frames nor the status line are handled until it is answered.
void Vrkcal::MainLoop() {
  Keyboard& keys = CurrentKeyboard();
  const uint64_t start = GetClock().Milliseconds();
  gStats = {};
  for (;;) {
    ++gStats.passes;
    gStats.ms = GetClock().Milliseconds() - start;
    ShowElapsed(1, 73, 10);
    if (keys.KeyWaiting()) {
      lastKey_ = keys.ReadKey();
      // An extended key arrives as 0 followed by a second code. Setting bit 8 keeps it apart from
      // letters: F1, with code 0x3B, becomes 0x13B, matches nothing in HandleKey and just beeps.
      if (lastKey_ == 0) lastKey_ = 0x100 | keys.ReadKey();  // an extended key
      HandleKey(lastKey_);
      // A step whose wait for the analyser failed has stopped there; the analyser is gone.
      if (link_.AnalyserLost()) LostAnalyserEnd();
    }
    // Runs after the handler, so a message a key left on row 1 is wiped in the same pass; lasting
    // messages go to row 2.
    if (lastKey_ != 0) {
      PutLine(1, 1, 14, "", 0);
      lastKey_ = 0;
    }
    const int64_t second = CalendarSeconds();
    if (second != lastSecond_) {
      lastSecond_ = second;
      statusBackground_ = statusBackground_ == 8 ? 0 : 8;
      StatusLine();
    }
    const int16_t r = link_.ReadFrame();
    // Counts each result other than "nothing", so a line-loss code is included as well.
    if (r != kFrameNothing) ++gStats.frames;
    if (r == kFrameNothing) {
      // Sleeps only when no byte is waiting, so a frame that is still arriving is taken in without
      // added delay.
      if (!sio_.ByteWaiting()) PauseMs(1);
    } else if (r == 0) {
      screens_.ShowMainResults(11);
      screens_.ShowSpectrum(11, 12);
      SineFrameCount = 0;
    } else if (r == -10) {
      screens_.ShowSpectrum(14, 12);
      SineFrameCount = 0;
    } else if (r >= -7 && r <= -1) {
      // other measurement kinds: nothing to show here
    } else if (r == kFrameCtsLost) {
      LinkLossEnd("Vrkcal: обнаружено слyчайное выключение анализатора");
    } else if (r == kFrameDsrLost) {
      LinkLossEnd("Vrkcal: обнаружен физический разрыв RS-232C");
    } else {
      screens_.ShowMainResults(10);
      screens_.ShowSpectrum(10, 12);
      // Stops at 32767: a 16-bit count that wrapped to a negative number would fail the "at least
      // 2" test in MeterCalibration.
      if (SineFrameCount < 32767) ++SineFrameCount;
    }
  }
}

// The date is stamped first because that still needs the link. Mode 0 is then sent and given a
// second to go out before the port is closed.
void Vrkcal::ExitSequence() {
  bool all = true;
  for (bool f : CalibrationSteps) all = all && f;
  if (all) DateStamp();
  C().SetMode(0);
  C().SendCurrentMode();
  PauseMs(1000);
  sio_.SIOExit();
  CloseGraphics();
  throw ProgramExit{0};
}

void Vrkcal::LostAnalyserEnd() {
  LinkLossEnd(link_.LineLoss() == kFrameDsrLost
                  ? "Vrkcal: обнаружен физический разрыв RS-232C"
                  : "Vrkcal: обнаружено слyчайное выключение анализатора");
}

void Vrkcal::LinkLossEnd(const char* utf8Message) {
  // The -1 keeps the message on screen until a key is pressed. Nothing more is sent to the
  // analyser on this path, unlike in ExitSequence.
  PutLine(1, 1, 12, Cp866(utf8Message), -1);
  PauseMs(1000);
  sio_.SIOExit();
  CloseGraphics();
  throw ProgramExit{0};
}

// --- identification and calibration ---

void Vrkcal::RowTwo(const std::string& cp866, int colour, int beeps) {
  PutLine(2, 1, colour, cp866, beeps);
}

void Vrkcal::Mark(int row, int column, const std::string& cp866) {
  PutLine(row, column, 15, cp866, 1);
}

// Shows or asks for one field of the block and stores it only when it lies within lo to hi. A
// serial number of 12000 against 0 to 9999 beeps; when editing, the prompt comes back with 0,
// otherwise 12000 is returned and the item stays as it was.
int Vrkcal::AskItem(int row, const char* prompt, int16_t& item, int lo, int hi, int colour,
                    bool editable) {
  for (;;) {
    const int16_t v = InputInt(Cp866(prompt), item, row, 50, colour, editable ? 1 : 0);
    if (v >= lo && v <= hi) {
      item = v;
      return v;
    }
    Beep(1000, 40);
    // A value from the analyser outside its range is shown, and goes back unchanged unless it is
    // edited behind the access code.
    if (!editable) return v;
    item = 0;
  }
}

bool Vrkcal::AskAccessCode() {
  // The typed digits are drawn as placeholders in black: the code reaches no cell, picture or
  // log.
  const std::string prompt = Cp866("            ПАРОЛЬ=");
  PutMarkup(prompt, 15, 0, 0, 0, 2, 50);
  const int field = 50 + static_cast<int>(prompt.size());
  std::string digits;
  Keyboard& keys = CurrentKeyboard();
  for (;;) {
    // Redraws all eight cells on each key, so a deleted digit turns back into an underscore: three
    // digits give "***_____".
    PutMarkup(
        std::string(digits.size(), '*') + std::string(8 - std::min<size_t>(digits.size(), 8), '_'),
        0, 0, 0, 0, 2, field);
    const int k = keys.ReadKey();
    if (k == 0) {
      // The second code of an extended key must be consumed here, or it could pass for a digit:
      // Alt+B sends 0x30, which is also the character '0'.
      keys.ReadKey();
      Beep(2000, 10);
    } else if (k == 13) {
      break;
    } else if (k >= '0' && k <= '9' && digits.size() < 8) {
      digits += static_cast<char>(k);
    } else if (k == 8 && !digits.empty()) {
      digits.pop_back();
    } else {
      Beep(2000, 10);
    }
  }
  const bool ok = IsAccessCode(digits, &accessError_);
  std::fill(digits.begin(), digits.end(), '\0');
  return ok;
}

// With 0 it just displays the block. With 1 it asks for the access code first, and the three
// AskItem fields can be edited only if that is accepted; a refused code leaves them read-only and
// in colour 0. Edits go straight into the shared block and reach the analyser when the caller runs
// WriteSequence.
void Vrkcal::IdentScreen(int editable) {
  int c = 14;
  bool edit = false;
  if (editable) {
    PutLine(2, 1, 15, Cp866("Идентификация. Только в сервис-центре!"), 0);
    edit = AskAccessCode();
    if (!edit) c = 0;
  }
  Calibr& b = Block();
  AskItem(3, "модель&модификация=", b.HardModification, 0, 999, c, edit);
  AskItem(4, "    серийный_номер=", b.SerialNumber, 0, 9999, c, edit);
  AskItem(5, "доп.код_устройства=", b.DeviceType, 0, 9999, c, edit);
  InputInt(Cp866(" версия_встроен.ПО="), b.SoftVersion, 7, 50, 13, 0);
  PutLine(8, 50, 13,
          F("посл.модиф.встр.ПО=%02d.%02d.%d", b.SoftModifDay, b.SoftModifMonth, b.SoftModifYear),
          0);
  PutLine(10, 50, 13,
          F("последн.калибровка=%02d.%02d.%d", b.CalibrDay, b.CalibrMonth, b.CalibrYear), 0);
  PutLine(11, 50, 15, F("      текущая_дата=%02d.%02d.%d", todayDay_, todayMonth_, todayYear_), 0);
  PutLine(2, 1, 15, "", 0);
}

// Draws a title and exactly seven rows from row 3. The shorter drawings are padded with blank
// rows, which wipe what remains of a taller one shown before.
void Vrkcal::Diagram(int colour, const char* const rows[7]) {
  PutMarkup(Cp866("Схема:"), colour, colour, colour, 0, 2, 1);
  for (int i = 0; i < 7; ++i) PutMarkup(Cp866(rows[i]), colour, colour, colour, 0, 3 + i, 1);
}

void Vrkcal::ShowGeneratorDiagram() {
  static const char* const kRows[7] = {"┌─────┐     ┌──────────┐",    "│VRK-5├>>─>>┤эталонный │",
                                       "│   (\x1A│     │измеритель│", "│     │     │уровня и  │",
                                       "│     ├>>─>>┤частоты   │",    "└─────┘     └──────────┘",
                                       "                        "};
  Diagram(13, kRows);
}

void Vrkcal::ShowMeterDiagramHighZ() {
  static const char* const kRows[7] = {"┌───────┐        ┌─────┐",    "│эталон-├>>─┬──>>┤VRK-5│",
                                       "│ный ге-│   █    │(\x1B   │", "│нератор├>>─┴──>>┤40ком│",
                                       "└───────┘  600ом └─────┘",    "                        ",
                                       "                        "};
  Diagram(12, kRows);
}

void Vrkcal::ShowMeterDiagram600() {
  static const char* const kRows[7] = {"┌───────┐        ┌─────┐",    "│эталон-├>>────>>┤VRK-5│",
                                       "│ный ге-│        │(\x1B   │", "│нератор├>>────>>┤600ом│",
                                       "└───────┘        └─────┘",    "                        ",
                                       "                        "};
  Diagram(14, kRows);
}

int Vrkcal::ToggleInputImpedance() {
  if (InputImpedance == 600) {
    InputImpedance = 40000;
    C().SetMode(147);
    ShowMeterDiagramHighZ();
  } else {
    InputImpedance = 600;
    C().SetMode(131);
    ShowMeterDiagram600();
  }
  return C().SendCurrentMode();
}

// The block goes out with 12, then 17 with 0 awaits autoprogram block 0 and 14 commits it; the
// write is taken only when each step and the 14 itself were acknowledged. At the first step that
// failed nothing more is sent: the row-2 text says so, and a lost analyser ends the program.
bool Vrkcal::WriteSequence() {
  // r carries the outcome along the chain: 1 lets the next step run, and any other value skips the
  // rest and selects the message below.
  int r = link_.WriteIdentBlock() ? 1 : 0;
  if (r == 1) r = link_.ReadAutoprogram(0);
  if (r == 1) r = link_.FinishWrite() ? 1 : 0;
  if (r == 1) r = link_.WaitReady();
  if (r == 1) return true;
  blockRead_ = false;  // what the analyser holds now is not known
  RowTwo(Cp866(r == kBlockWrongSize ? "Блок_калибровки_не_записан:_ответ_анализатора_неверной_длины"
                                    : "Блок_калибровки_не_записан:_анализатор_не_ответил"),
         12, 1);
  if (link_.AnalyserLost() || link_.LineLoss()) LostAnalyserEnd();
  return false;
}

// Both calibration steps call this every time, so that a correction starts from a fresh read and
// not from a change whose write failed. On failure it tells the operator, and the caller must
// stop.
bool Vrkcal::BlockReadable() {
  const int r = link_.ReadIdentBlock();
  if (r == 1) {
    blockRead_ = true;
    return true;
  }
  RowTwo(Cp866("Блок_калибровки_не_прочитан:_шаг_отменен"), 12, 1);
  return false;
}

// Corrects the output level and the sampling frequencies from two readings on reference
// instruments. The checks all come before the first change to the block, so a refused step leaves
// it as read.
void Vrkcal::GeneratorCalibration() {
  if (GeneratorLevel < -20) {
    RowTwo("", 15, 1);
    RowTwo(F("Уровень_Генератора_[%4.0fГц;%+3.0fдБм]_ниже_-20дБм",
             static_cast<double>(GeneratorFrequency), static_cast<double>(GeneratorLevel)),
           15, 1);
    return;
  }
  // A frequency of 0 or below has no tolerance window: no reading could ever be taken.
  if (GeneratorFrequency <= 0) {
    RowTwo(Cp866("Калибровка_невозможна:_нулевая_частота_-_шаг_отменен"), 12, 1);
    return;
  }
  if (!BlockReadable()) return;
  IdentScreen(0);
  ShowGeneratorDiagram();
  float f = GeneratorFrequency;
  for (;;) {
    f = InputFloat(Cp866("Калибровка_генератора:_показание_эталонного_частотомера,Гц="), f, 1, 1,
                   14, 1);
    // Accepts readings within 1 %: at 1020 Hz that is about 1009.8 to 1030.2. Anything else
    // repeats the prompt with the typed value in it.
    if (f >= 0.99f * GeneratorFrequency && f <= 1.01f * GeneratorFrequency) break;
  }
  float level = GeneratorLevel;
  const std::string levelPrompt =
      F("показание_эталонного_измерителя_уровня[допуск_от_%+2.0f_до_%+2.0f],дБм=",
        static_cast<double>(GeneratorLevel - 1), static_cast<double>(GeneratorLevel + 1));
  for (;;) {
    level = InputFloat(levelPrompt, level, 2, 1, 14, 1);
    if (level >= GeneratorLevel - 1 && level <= GeneratorLevel + 1) break;
  }
  Calibr& b = Block();
  // A zero reading or sampling frequency has no defined correction, and a factor must stay a
  // positive word: such a step is refused and nothing is written.
  if (f == 0 || GeneratorFrequency == 0 || b.ADC_Fs_plus == 0) {
    RowTwo(Cp866("Калибровка_невозможна:_нулевая_частота_-_шаг_отменен"), 12, 1);
    return;
  }
  // Scales the factor by the level error as a voltage ratio and rounds. Set 10 dBm and read 10.5:
  // the ratio is 10^(-0.025) = 0.944, so a factor of 20000 becomes 18881.
  const double att =
      std::trunc(b.Generator_Att * std::pow(10.0, (GeneratorLevel - level) / 20.0) + 0.5);
  // Turns the frequency error into a change of the sampling frequency, rounded half away from
  // zero. Set 1020 and read 1021 with ADC_Fs_plus at 10000: -9.79 becomes -10.29 and truncates to
  // D = -10.
  double d = b.ADC_Fs_plus * (static_cast<double>(GeneratorFrequency) / f - 1.0);
  d = d >= 0 ? d + 0.5 : d - 0.5;
  const int D = static_cast<int>(std::trunc(d));
  // The whole-number ratio of the two sampling frequencies, taken before either changes. With
  // 20000 and 10000, R is 2, so D = -10 gives 19980 and 9990 and the ratio is kept.
  const int R =
      static_cast<int>(std::trunc(static_cast<double>(b.DAC_Fs_plus) / b.ADC_Fs_plus + 0.5));
  if (att < 1 || att > 32767) {
    RowTwo(Cp866("Калибровка_невозможна:_поправка_вне_диапазона_-_шаг_отменен"), 12, 1);
    return;
  }
  b.Generator_Att = static_cast<int16_t>(att);
  b.ADC_Fs_plus = static_cast<int16_t>(static_cast<uint16_t>(b.ADC_Fs_plus + D));
  b.DAC_Fs_plus = static_cast<int16_t>(static_cast<uint16_t>(b.DAC_Fs_plus + R * D));
  if (!WriteSequence()) return;
  // After the write the analyser goes through mode 0 back to the mode for the impedance in use,
  // then gets the tone again, with a second's pause after each stage.
  C().SetMode(0);
  C().SendCurrentMode();
  PauseMs(1000);
  C().SetMode(InputImpedance == 600 ? 131 : 147);
  C().SendCurrentMode();
  PauseMs(1000);
  C().SetGenSine(GeneratorLevel, GeneratorFrequency);
  PauseMs(1000);
  C().SendMeasureMode();
  RowTwo("", 15, 1);
  Mark(24, 50,
       F("Генератор_[%4.0fГц;%+3.0fдБм]", static_cast<double>(GeneratorFrequency),
         static_cast<double>(GeneratorLevel)));
  CalibrationSteps[0] = true;
}

// Corrects the factor of the current range and impedance, then moves on to the next. Starting at
// 20 dBm and 600 ohm, six successful steps cover 20, 0 and -20 dBm at 600 ohm and then the same at
// 40000.
void Vrkcal::MeterCalibration() {
  // Turns the analyser's own generator down to -200 dBm once per run. As the frame count restarts
  // here and no frame is read inside this method, this first call ends at the waiting message and
  // the key has to be pressed again.
  if (GeneratorLevel > -100 && !autoBlockDone_) {
    GeneratorLevel = -200;
    C().SetGenSine(-200, GeneratorFrequency);
    SineFrameCount = 0;
    PutLine(28, 50, 12, Cp866("Автоблокировка_генератора"), 0);
    PauseMs(2000);
    PutLine(28, 50, 11, "", 0);
    autoBlockDone_ = true;
  }
  if (SineFrameCount < 2) {
    waitingColour_ = waitingColour_ == 14 ? 12 : 14;
    RowTwo(Cp866("С_калибровкой_измерителя_следует_еще_немного_подождать..."), waitingColour_, 1);
    return;
  }
  if (InputImpedance == 600)
    ShowMeterDiagram600();
  else
    ShowMeterDiagramHighZ();
  referenceLevel_ = InputFloat(Cp866("Калибровка_измерителя._Номинал_эталонного_уровня,дБм="),
                               referenceLevel_, 2, 1, 14, 1);
  if (!BlockReadable()) return;
  IdentScreen(0);
  const float measured = E().MeasureResults()[3];
  const double delta = referenceLevel_ - measured;
  // The finite test is needed because a NaN compares false with 2 and would otherwise slip through
  // to the factor.
  if (!std::isfinite(delta) || std::fabs(delta) > 2) {
    RowTwo(Cp866("ВНИМАНИЕ!_Расхождение_номинального_и_измеренного_уровней_свыше_2_дБ_!!!"), 14,
           -1);
    RowTwo("", 14, 0);
    return;
  }
  // The level difference as a voltage ratio. Reference -25 and measured -25.5 give delta 0.5 and k
  // = 1.0593, so a factor of 10000 becomes 10593.
  const double k = std::pow(10.0, delta / 20.0);
  Calibr& b = Block();
  const bool high = InputImpedance != 600;
  // Maximum levels of 20, 0 and -20 give ranges 0, 1 and 2. The same number selects the factor,
  // the row of the mark and the entry in CalibrationSteps.
  const int range = MaxLevel > 19 ? 0 : MaxLevel > -1 ? 1 : 2;
  int16_t* factor = nullptr;
  switch (range) {
    case 0:
      factor = high ? &b.Meter_20kohm_20dB_Att : &b.Meter_600ohm_20dB_Att;
      break;
    case 1:
      factor = high ? &b.Meter_20kohm__0dB_Att : &b.Meter_600ohm__0dB_Att;
      break;
    default:
      factor = high ? &b.Meter_20kohm_Amp20dB : &b.Meter_600ohm_Amp20dB;
      break;
  }
  const double corrected = std::trunc(*factor * k + 0.5);
  if (corrected < 1 || corrected > 32767) {
    RowTwo(Cp866("Калибровка_невозможна:_поправка_вне_диапазона_-_шаг_отменен"), 12, 1);
    return;
  }
  *factor = static_cast<int16_t>(corrected);
  // The ADC zero is adjusted in one of the six combinations only, 0 dBm at 600 ohm. The cast drops
  // the fraction, so a mean of 3.7 adds 3.
  if (range == 1 && !high)
    b.Meter_ADC_null = static_cast<int16_t>(b.Meter_ADC_null + static_cast<int>(E().BlockMean()));
  // Marked, counted and moved to the next range only once the analyser took the block.
  if (!WriteSequence()) return;
  const std::string mark = high ? F("Изм40000_%+2.0fдБм", static_cast<double>(MaxLevel))
                                : F("Изм600_%+2.0fдБм", static_cast<double>(MaxLevel));
  Mark(25 + range, high ? 65 : 50, mark);
  // For example, the -20 dBm range at high impedance gives 1 + 2 + 3 = 6, the last entry.
  CalibrationSteps[1 + range + (high ? 3 : 0)] = true;
  switch (range) {
    case 0:
      PutLine(28, 50, 11, Cp866("Автопереключение диапазона"), 0);
      MaxLevel = C().SetInputRange(0, MinLevel);
      PutLine(28, 50, 11, "", 0);
      break;
    case 1:
      PutLine(28, 50, 10, Cp866("Автопереключение диапазона"), 0);
      MaxLevel = C().SetInputRange(-20, MinLevel);
      PutLine(28, 50, 10, "", 0);
      break;
    default:
      PutLine(28, 50, 11, Cp866("Автопереключение диапазона"), 0);
      PutLine(29, 50, 10, Cp866("Автопереключение импеданса"), 0);
      MaxLevel = C().SetInputRange(20, MinLevel);
      // After the lowest range the impedance changes as well, which also redraws the wiring
      // diagram for the operator.
      ToggleInputImpedance();
      PutLine(28, 50, 11, "", 0);
      PutLine(29, 50, 10, "", 0);
      break;
  }
  C().SendCurrentMode();
  PauseMs(1000);
  C().SetGenSine(GeneratorLevel, GeneratorFrequency);
}

// Shows the fields first, then asks for the code and allows editing. The block is written back in
// either case; without an accepted code its fields are unchanged.
void Vrkcal::Identification() {
  // After a write the analyser did not confirm, the block is read again first.
  if (!blockRead_ && !BlockReadable()) return;
  IdentScreen(0);
  IdentScreen(1);
  if (!accessError_.empty()) {
    // Named without its folder, so that the reason fits before the status field.
    std::string why = accessError_;
    const std::string path = AccessCodePath();
    if (why.rfind(path, 0) == 0) why.replace(0, path.size(), "vrkcal.access");
    RowTwo(Cp866("Код_не_принят:_" + why), 12, 1);
  }
  if (!WriteSequence()) return;
  PauseMs(1000);
  C().SetGenSine(GeneratorLevel, GeneratorFrequency);
}

void Vrkcal::DateStamp() {
  if (!blockRead_ && !BlockReadable()) {
    PutLine(2, 1, 12, Cp866("Дата_калибровки_не_записана"), -1);
    return;
  }
  Calibr& b = Block();
  // The date was taken in StartUp, so a session that runs past midnight is stamped with the day it
  // began.
  b.CalibrDay = static_cast<int16_t>(todayDay_);
  b.CalibrMonth = static_cast<int16_t>(todayMonth_);
  b.CalibrYear = static_cast<int16_t>(todayYear_);
  IdentScreen(0);
  if (!WriteSequence()) {
    // Shown until a key: the program ends right after.
    PutLine(2, 1, 12, Cp866("Дата_калибровки_не_записана"), -1);
    return;
  }
  C().SetGenSine(GeneratorLevel, GeneratorFrequency);
  for (int f : {100, 200, 300}) {
    Beep(f, 100);
    PauseMs(1000);
  }
}

// Owns the whole run and turns each way of ending into an exit code: 7 for no memory, 1 for no
// graphics or font, otherwise the code carried by ProgramExit.
int Vrkcal::Run(int argc, char** argv) {
  try {
    ResetTextUi();  // the running time counts from the program's start
    ParseArguments(argc, argv);
    Print(F("\n%s %d %ld\n", argv[0], port_ + 1, speed_));
    // A Vrkwin.ini that cannot be read maps no port: said here, the ports are found without it.
    if (const std::string notice = ComMapNotice(); !notice.empty())
      Print(Cp866("Vrkcal: " + notice + "\n"));
    if (!link_.AllocResultBuffers()) {
      Print(Cp866("\nVrkcal: для задачи не может быть выделена память в системе\n") + "\a");
      return 7;
    }
    ProgramKeys keys;  // terminal, key script and window keys for the program's run
    // Connected first, on the terminal, then the screen: the window shows no black wait.
    Connect();
    std::string error;
    // The font is looked up only if graphics started. An empty error text below therefore means
    // that graphics failed, and GraphicsError supplies the reason.
    const DosFont* font = InitGraphics(1) < 0 ? nullptr : ScreenFont(8, &error);
    if (!font) {
      Print("\nVrkcal: " + (error.empty() ? GraphicsError() : Cp866(error)) + "\n");
      sio_.SIOExit();
      return 1;
    }
    SetFont(font->bitmaps.data(), 8, 0);
    StartUp();
    MainLoop();
  } catch (const ProgramExit& e) {
    // Reached both before graphics were opened, as from Usage or Connect, and after ExitSequence
    // or LinkLossEnd already closed them, so CloseGraphics has to bear either case.
    CloseGraphics();
    return e.code;
  }
  return 0;
}

}  // namespace

// Accepts no arguments at all or a port and a speed; a port alone is refused, and words after the
// second are ignored. args is filled only when everything has passed, so a failure leaves it
// untouched.
bool ParseVrkcalArguments(int argc, const char* const* argv, VrkcalArguments& args) {
  if (argc <= 1) return true;
  if (argc == 2) return false;
  // The number each word starts with; a port number past the int range is no COM 1 to 4
  // (read into an int it would wrap round to one).
  char* end = nullptr;
  const long com = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || com < 1 || com > 4) return false;
  const long speed = std::strtol(argv[2], &end, 10);
  if (end == argv[2]) return false;
  static const long kSpeeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
  int index = 0;
  // The index counts from 1 so that 0 can mean "not in the list". "1 57600" gives port 0 and speed
  // index 6.
  for (int i = 0; i < 7; ++i)
    if (kSpeeds[i] == speed) index = i + 1;
  if (index == 0) return false;
  args.port = static_cast<int>(com - 1);
  args.speed = speed;
  args.speedIndex = index;
  return true;
}

MainLoopStats VrkcalMainLoopStats() {
  return gStats;
}

int VrkcalMain(int argc, char** argv, PortOpener opener) {
  // Handled before the program object exists, so setting the code needs no port and no analyser.
  if (argc >= 2 && std::strcmp(argv[1], "--set-access-code") == 0)
    return SetAccessCodeInteractively();
  Vrkcal program(std::move(opener));
  return program.Run(argc, argv);
}

}  // namespace vrk::dos
