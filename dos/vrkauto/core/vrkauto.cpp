/*
 * Runs the full-screen utility that installs, shows, edits and tries the analyser's autoprograms
 * over a serial port. Run goes through Connect, Checks, Screen and Menu in that order, since each
 * needs what the one before set up: an answering port, a read identification block, a graphics
 * screen. The link's Autoprogram and Values are the one working record: reads fill it,
 * EditAutoprogram shows or changes it, and writes send it. The passport writer works through the
 * same record by way of the PassportHost methods. Every way out of the menu throws ProgramExit,
 * which VrkautoMain turns into the exit code.
 */
#include "dos/vrkauto/core/vrkauto.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/lib/graphics.h"
#include "dos/lib/link_commands.h"
#include "dos/lib/queue_keyboard.h"
#include "dos/lib/text_ui.h"
#include "dos/platform/bios_clock.h"
#include "dos/platform/console.h"
#include "dos/platform/dos_font.h"
#include "dos/vrkauto/core/passport.h"

namespace vrk::dos {
namespace {

// Ends the program with a code from anywhere inside it.
struct ProgramExit {
  // 0 is a normal end, 1 a wrong command line or no memory or graphics, 2 an analyser not ready, 3
  // unsuitable firmware, 4 the operator's Esc while connecting.
  int code;
};

// Both numbers are always passed as long, so a format may use none, one or two %ld but no other
// conversion. Text beyond 255 UTF-8 bytes is cut.
std::string Fmt(const char* utf8Format, long a = 0, long b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, utf8Format, a, b);
  return Cp866(buf);
}

void Print(const std::string& cp866) {
  Console::Get().Write(cp866);
}

// Why autoprogram index could not be read (a block read's result).
std::string NotRead(int index, int result) {
  return Fmt(result == kBlockWrongSize
                 ? "Автопрограмма номер %ld не прочитана: блок от анализатора неверной длины"
                 : "Автопрограмма номер %ld не прочитана: анализатор не ответил",
             index + 2);
}

bool IsKey(int k, std::initializer_list<int> keys) {
  for (int x : keys)
    if (k == x) return true;
  return false;
}
// Key lists hold a Russian letter of the menu in both cases in code page 866, and the Latin letter
// on the same key, so the keyboard layout does not matter. Here 130 and 162 are В and в, 68 and
// 100 are D and d.
const std::initializer_list<int> kExitKeys = {68, 100, 130, 162};

class Vrkauto : public PassportHost {
 public:
  explicit Vrkauto(SerialFossil::Opener opener)
      : fossil_(std::move(opener)), sio_(fossil_), status_("Vrkauto"), link_(sio_, status_) {}

  int Run(int argc, char** argv);

  // PassportHost
  int ReadAutoprogram(int16_t index) override { return link_.ReadAutoprogram(index); }
  const AutoprogramBlock& Block() override { return link_.Autoprogram; }
  const AutoprogramValues& Values() override { return link_.Values; }
  void ShowLine(int row, int colour, const std::string& cp866) override {
    PutLine(row, 1, colour, cp866, 0);
  }
  // InputInt with a last argument of 0 serves to show a prompt and number, not to ask. The
  // autoprogram must already be in the link's record, as EditAutoprogram displays whatever is
  // there.
  void ShowAutoprogram(int index, bool installed) override {
    if (installed) {
      EditAutoprogram(index, 0);
      PutLine(4, 1, 11, "", 0);
      InputInt(Cp866("Автопрограмма номер "), static_cast<int16_t>(index + 2), 4, 1, 11, 0);
    } else {
      PutLine(4, 1, 11, "", 0);
      InputInt(Cp866("Не установлена автопрограмма номер "), static_cast<int16_t>(index + 2), 4, 1,
               13, 0);
    }
  }
  void Beep(int f, int ms) override { dos::Beep(f, ms); }

 private:
  [[noreturn]] void Usage(int argc, char** argv);
  void Connect();
  void Checks();
  void Screen();
  void Menu();
  void Install();
  void View();
  void Edit();
  void EditAutoprogram(int index, int editable);
  void ClearAutoprogram();
  void Try();
  void TryFixed(int index);
  [[noreturn]] void PowerCycleEnd();
  [[noreturn]] void EndAfterTry();
  [[noreturn]] void Exit();
  int AskNumber(const char* prompt, int row, int offered, int lo, int hi);
  // Drops keys typed ahead, so that they do not answer a later question or choose a menu command.
  void EmptyKeys() {
    while (CurrentKeyboard().KeyWaiting()) CurrentKeyboard().ReadKey();
  }

  // The order matters: sio_ is built on fossil_, and link_ on sio_ and status_. C++ initialises
  // members as declared, whatever the constructor's list says, so moving link_ up would hand it
  // objects not yet constructed.
  SerialFossil fossil_;
  Sio sio_;
  TextScreenStatus status_;
  DosLink link_;
  // Counted from 0, so the default is COM2; messages add 1.
  int port_ = 1;
  long speed_ = 115200;
  // Must match speed_: in ParseVrkautoArguments 115200 is the fifth speed and gets index 7.
  int speedIndex_ = 7;
  // Indexes from 0, offered to the operator as index + 2 the next time the same command is chosen.
  int lastViewed_ = 0, lastEdited_ = 0, lastTried_ = 0;
  int32_t ringWait_ = 60;
  int blink_ = 12;
  int menuBackground_ = 8;
  // The second in which the menu was last drawn; -1 matches no current time and so forces a redraw
  // on the next pass.
  int64_t lastSecond_ = -1;
};

// Called before the port is opened and the screen switched, so there is nothing to close before
// the throw.
void Vrkauto::Usage(int argc, char** argv) {
  std::string s = Cp866("\a\nНеверный вызов программы: ");
  for (int i = 0; i < argc; ++i) s += std::string(argv[i]) + " ";
  s += Cp866("\a\n\nФормат командной строки:  Vrkauto COM Speed\n");
  s += Cp866("\nНапример:                 Vrkauto 1 115200\n");
  Print(s);
  throw ProgramExit{1};
}

// Repeats the initialisation until the analyser answers, with no limit on attempts; the only other
// way out is Esc.
void Vrkauto::Connect() {
  for (;;) {
    const int r = sio_.SIOInit(port_, speedIndex_, 0);
    const char* text = nullptr;
    switch (r) {
      case 0:
        text = "\nVrkauto: Анализатор успешно инициализирован на COM%ld\n";
        break;
      case 2:
        text = "\n\aVrkauto: Устройство на COM%ld не подключено\n";
        break;
      case 4:
        text = "\n\aVrkauto: Устройство на COM%ld выключено\n";
        break;
      case 5:
        text = "\n\aVrkauto: Hyжен перезапyск yстройства на COM%ld\n";
        break;
      default:
        text = "\n\aVrkauto: Hа COM%ld установлено неопознанное устройство\n";
        break;
    }
    Print(Fmt(text, port_ + 1));
    // A port that could not be opened at all is named with the system's reason.
    if (r == kSioNoDriver) Print("Vrkauto: " + Cp866(PortOpenFailure(fossil_, port_)) + "\n");
    // Waits for the calendar second to change, so attempts start at most once a second. The wait
    // lasts a full second or less: one begun at 0.9 s ends after 0.1 s.
    const int64_t second = CalendarSeconds();
    while (CalendarSeconds() == second) {
      if (CurrentKeyboard().KeyWaiting()) {
        // Other keys are read and dropped; left in the queue they would hide an Esc typed after
        // them.
        if (CurrentKeyboard().ReadKey() == 27) {
          Print(Cp866("\nVrkauto: программа снята оператором\n\a"));
          throw ProgramExit{4};
        }
      } else {
        PauseMs(10);
      }
    }
    // Tested after the wait, so the success message also stays for a moment and Esc still works
    // during it.
    if (r == 0) return;
  }
}

// Each failure closes the port itself before throwing, because the handler in VrkautoMain only
// returns the code. The version is tested last, since it comes from the block read just before.
void Vrkauto::Checks() {
  if (!link_.AllocResultBuffers()) {
    Print(Cp866("\nVrkauto: для задачи не может быть выделена память в системе\n\a"));
    // Leave the analyser at its start speed for the next run.
    sio_.SIOExit();
    throw ProgramExit{1};
  }
  if (!link_.WaitIdentText()) {
    Print(Cp866("\nVrkauto: анализатор не готов\n\a"));
    sio_.SIOExit();
    throw ProgramExit{2};
  }
  // Without its block the version is unknown: that is an analyser not ready, not a wrong one.
  if (link_.ReadIdentBlock() != 1) {
    Print(Cp866("\nVrkauto: анализатор не готов\n\a"));
    sio_.SIOExit();
    throw ProgramExit{2};
  }
  // Versions are compared as whole numbers: F.301 is refused and F.302 is accepted.
  if (link_.Calibration.SoftVersion < 302) {
    Print(Fmt("\nVrkauto: F.%ld - несоответствующая версия встроенного ПО\n\a",
              link_.Calibration.SoftVersion));
    sio_.SIOExit();
    throw ProgramExit{3};
  }
}

void Vrkauto::Screen() {
  // The error goes to the console, as there is no graphics screen to show it on.
  if (InitGraphics(1) < 0) {
    Print(Cp866("\nVrkauto: ") + GraphicsError() + "\n\a");
    sio_.SIOExit();
    throw ProgramExit{1};
  }
  SetScreenOutput(true);
  std::string error;
  // Not finding the font does not stop the program; SetFont is simply not called.
  if (const DosFont* font = ScreenFont(8, &error)) SetFont(font->bitmaps.data(), 8, 0);
  PutLine(1, 1, 11, Cp866("Анализатор готов"), 0);
  PauseMs(1000);
  static const char* const kIntro[] = {
      " #Vrkauto@. Данная  утилита  предназначена для установки и контроля автопрограмм ",
      " - программ  формирования  измерительного  сигнала  в #автономном режиме работы@ ",
      " #анализатора Ortix VRK-5@, а также формирования $паспорта@ анализатора.           ",
      "          Для автопрограмм с номерами от 2 до 10 возможна их $установка@ с пред- ",
      " определенными значениями параметров сигнала, $просмотр@  и  $редактирование@ этих ",
      " значений.                                                                     ",
      "          Отредактированная автопрограмма может быть  оперативно  запущена  на ",
      " выполнение - $опробована@.  Причем автопрограммы,  подготовленные для работы на ",
      " ТфОП (PSTN), будут ожидать поступления заданного количества звонков.          ",
      "          Автопрограммы с номерами  от 11 до 15 - фиксированные - не могут ре- ",
      " дактироваться, но могут быть $опробованы@.                                      ",
  };
  // The count must match kIntro. Its 11 lines take rows 47 to 57, below the rows 2 to 46 that
  // TryFixed clears, so the help text stays up during a trial.
  for (int i = 0; i < 11; ++i) PutMarkup(Cp866(kIntro[i]), 11, 14, 12, 8, 47 + i, 1);
  EmptyKeys();
}

// Puts starting values into the record rather than zeros everywhere. Install relies on them for
// what its table does not carry, such as the frequencies, the echo pulse and pause and the ring
// count.
void Vrkauto::ClearAutoprogram() {
  AutoprogramValues v;
  v.SinLevel = v.O132Level = v.MultiLevel = v.O131Level = v.O42Level = -23;
  v.EchoLevel = 0;
  v.SinFreq = 1800;
  v.O132Freq = 1020;
  v.EchoFreq = 1600;
  v.EchoPulse = v.EchoPause = 5;
  link_.Values = v;
  link_.Autoprogram.LineType = kLineVfc;
  link_.Autoprogram.RingCount = 2;
}

// One routine for showing and editing, so both use the same rows. With editable 0 the same calls
// only display; with 1 each accepted answer goes straight into the link's record. Nothing is sent
// to the analyser here: the caller writes the block afterwards.
void Vrkauto::EditAutoprogram(int index, int editable) {
  const int colour = editable ? 12 : 14;
  AutoprogramBlock& b = link_.Autoprogram;
  AutoprogramValues& v = link_.Values;
  b.ProgramIndex = static_cast<int16_t>(index);
  PutLine(5, 1, 11, "", 0);
  const std::string typePrompt =
      Cp866("тип линии (ТфОП(PSTN)=109 Выделенная(LL)=101 Канал_ТЧ(VFC)=83)=");
  for (;;) {
    b.LineType = static_cast<int16_t>(
        InputHex(typePrompt, static_cast<uint16_t>(b.LineType), 5, 1, colour, editable));
    // Showing passes once whatever the type is. Editing asks again until the block counts as
    // installed, so an edit cannot end with a line type that means an absent autoprogram.
    if (!editable || b.Installed()) break;
    Beep(100, 100);
  }
  // Cleared for every line type, so the ring count of a PSTN autoprogram shown earlier does not
  // stay on the screen for a leased line.
  PutLine(6, 1, 11, "", 0);
  if (b.LineType == kLinePstn)
    b.RingCount = InputInt(Cp866("количество активирующих звонков(PSTN)="), b.RingCount, 6, 26,
                           colour, editable);
  struct Row {
    int row;
    const char* prompt;
    // The rows use 1 to 24; index 0 is the total time, which is asked separately at the end.
    int value;  // index into the values record
  };
  static const char* const kTime = "                   время генерации, c=";
  static const char* const kLevel = "                         уровень, дБм=";
  static const char* const kFreq = "                          частота, Гц=";
  static const Row kRows[] = {
      {7, "        SIN   время предблокировки, c=", 1},
      {8, kTime, 2},
      {9, kLevel, 3},
      {10, kFreq, 4},
      {12, "        O.132 время предблокировки, c=", 5},
      {13, kTime, 6},
      {14, kLevel, 7},
      {15, kFreq, 8},
      {17, "        МЧС   время предблокировки, c=", 9},
      {18, kTime, 10},
      {19, kLevel, 11},
      {21, "        O.131 время предблокировки, c=", 12},
      {22, kTime, 13},
      {23, kLevel, 14},
      {25, "        O.42  время предблокировки, c=", 15},
      {26, kTime, 16},
      {27, kLevel, 17},
      {29, "        Эхо   время предблокировки, c=", 18},
      {30, "             длительность импульса, c=", 19},
      {31, "                длительность паузы, c=", 20},
      {32, kTime, 21},
      {33, "              уровень в импульсе, дБм=", 22},
      {34, "               частота заполнения, Гц=", 23},
      {36, "                  время блокировки, c=", 24},
  };
  for (const Row& r : kRows) {
    PutLine(r.row, 1, 11, "", 0);
    const std::string prompt = Cp866(r.prompt);
    for (;;) {
      const float x = InputFloat(prompt, v.Get(r.value), r.row, 26, colour, editable);
      // What the block cannot hold is asked again, so no wrapped word is ever sent.
      if (editable && !AutoprogramValueFits(r.value, x)) {
        Beep(100, 100);
        continue;
      }
      // Stored only after the check, so a refused entry leaves the old value in place and the
      // question offers that value again.
      v.Set(r.value, x);
      break;
    }
  }
  PutLine(38, 1, 11, "", 0);
  // Worked out from the values just entered, hence never editable. It stands on the screen before
  // the total time is asked.
  InputFloat(Cp866("     время однократного выполнения, c="), static_cast<float>(OnePassTime(v)),
             38, 26, colour - 1, 0);
  PutLine(40, 1, 11, "", 0);
  const std::string totalPrompt = Cp866(" полное время выполнения программы, c=");
  for (;;) {
    const float x = InputFloat(totalPrompt, v.TotalTime, 40, 26, colour, editable);
    if (editable && !AutoprogramValueFits(0, x)) {
      Beep(100, 100);
      continue;
    }
    v.TotalTime = x;
    break;
  }
}

// Sends autoprograms 2 to 10 one by one and stops at the first one not taken. Those before it stay
// written: a failure at 5 leaves 2, 3 and 4 in the analyser.
void Vrkauto::Install() {
  struct Predefined {
    int16_t line;
    float total;
    float sinTime, sinLevel, o132Time, o132Level, multiTime, multiLevel;
    float o42Pre, o42Time, echoTime, echoLevel, block;
  };
  // Entry i is autoprogram i + 2. In the PSTN entries the total is the sum of the parts: 70 + 20 +
  // 20 = 110 for autoprogram 4, and with 60 of echo and 60 of blocking 230 for autoprogram 7.
  // Change a part and the total must follow.
  static const Predefined kTable[9] = {
      {kLineVfc, 2147483, 0, -23, 2147483, -23, 0, -23, 0, 0, 0, 0, 0},
      {kLineVfc, 2147483, 0, -23, 0, -23, 2147483, -23, 0, 0, 0, 0, 0},
      {kLinePstn, 110, 70, 0, 20, 0, 20, -5, 0, 0, 0, 0, 0},
      {kLinePstn, 110, 70, -5, 20, -5, 20, -10, 0, 0, 0, 0, 0},
      {kLinePstn, 110, 70, -10, 20, -10, 20, -15, 0, 0, 0, 0, 0},
      {kLinePstn, 230, 70, 0, 20, 0, 20, -5, 0, 0, 60, 0, 60},
      {kLinePstn, 230, 70, -5, 20, -5, 20, -10, 0, 0, 60, -5, 60},
      {kLinePstn, 230, 70, -10, 20, -10, 20, -15, 0, 0, 60, -10, 60},
      {kLineVfc, 2147483, 0, -23, 20, -23, 20, -23, 20, 20, 0, 0, 0},
  };
  for (int n = 2; n <= 10; ++n) {
    const int index = n - 2;
    PutLine(1, 1, 11, "", 0);
    InputInt(Cp866("Устанавливается предопределенная автопрограмма номер "),
             static_cast<int16_t>(n), 1, 1, 13, 0);
    Beep(100, 100);
    // Resets the record on each pass; otherwise fields outside the table would keep what an
    // earlier view or edit left there.
    ClearAutoprogram();
    const Predefined& p = kTable[index];
    AutoprogramValues& v = link_.Values;
    link_.Autoprogram.LineType = p.line;
    v.TotalTime = p.total;
    v.SinTime = p.sinTime;
    v.SinLevel = p.sinLevel;
    v.O132Time = p.o132Time;
    v.O132Level = p.o132Level;
    v.MultiTime = p.multiTime;
    v.MultiLevel = p.multiLevel;
    v.O42Preblock = p.o42Pre;
    v.O42Time = p.o42Time;
    v.EchoTime = p.echoTime;
    v.EchoLevel = p.echoLevel;
    v.BlockTime = p.block;
    // Besides showing the values, this sets the block's ProgramIndex, so it must come before the
    // write.
    EditAutoprogram(index, 0);
    // A write succeeds with 2, a read with 1; the two results must not be tested alike.
    if (link_.WriteAutoprogram(static_cast<int16_t>(index)) != 2) {
      // Success is shown only for what the analyser took; the text stays until a key, as the
      // menu would cover row 1 within the second.
      PutLine(1, 1, 12, Fmt("Автопрограмма номер %ld не установлена: анализатор не ответил", n), 0);
      Beep(1000, 500);
      // Emptied first, so that only a key pressed after the message appeared dismisses it.
      EmptyKeys();
      CurrentKeyboard().ReadKey();
      lastSecond_ = -1;
      return;
    }
  }
  PutLine(1, 1, 12, Cp866("Предопределенные программы автогенерации (автопрограммы) установлены "),
          0);
  Beep(100, 2000);
}

// offered is an autoprogram number, while lo, hi and the result are indexes. With 0 and 8 the
// operator may enter 2 to 10, and an answer of 10 returns 8. Anything else is asked again, and
// there is no way to cancel.
int Vrkauto::AskNumber(const char* prompt, int row, int offered, int lo, int hi) {
  for (;;) {
    const int n = InputInt(Cp866(prompt), static_cast<int16_t>(offered), row, 1, 13, 1);
    if (n - 2 >= lo && n - 2 <= hi) return n - 2;
  }
}

void Vrkauto::View() {
  PutLine(2, 1, 11, "", 0);
  const int index =
      AskNumber("Номер просматриваемой автопрограммы (2...10) ", 2, lastViewed_ + 2, 0, 8);
  // Kept before the read, so after a failure the same number is offered again.
  lastViewed_ = index;
  if (const int r = link_.ReadAutoprogram(static_cast<int16_t>(index)); r != 1) {
    PutLine(2, 1, 12, NotRead(index, r), 1);
    return;
  }
  EditAutoprogram(index, 0);
}

// Starts from what the working record holds, not from a fresh read of the chosen autoprogram.
// After viewing 3, editing 5 offers the values of 3 and writes the result as 5; to change an
// installed autoprogram, view it first.
void Vrkauto::Edit() {
  PutLine(3, 1, 11, "", 0);
  const int index =
      AskNumber("Номер  редактируемой  автопрограммы (2...10) ", 3, lastEdited_ + 2, 0, 8);
  lastEdited_ = index;
  // The first call fills the screen with all the values, the second asks for them row by row, so
  // the whole set is visible before the first answer.
  EditAutoprogram(index, 0);
  EditAutoprogram(index, 1);
  if (link_.WriteAutoprogram(static_cast<int16_t>(index)) != 2) {
    PutLine(3, 1, 12, Fmt("Автопрограмма номер %ld не занесена: анализатор не ответил", index + 2),
            0);
    Beep(1000, 500);
    return;
  }
  // The analyser has already taken the block; the messages and pauses from here on only inform the
  // operator.
  PutLine(3, 1, 11, Cp866("Автопрограмма отредактирована"), 0);
  Beep(100, 100);
  PauseMs(1000);
  const auto n = static_cast<int16_t>(index + 2);
  InputInt(Cp866("Занесение автопрограммы номер "), n, 3, 1, 11, 0);
  Beep(100, 100);
  PauseMs(1000);
  InputInt(Cp866("Занесение автопрограммы номер "), n, 3, 1, 13, 0);
  Beep(100, 100);
  PauseMs(1000);
  InputInt(Cp866("В анализатор внесена программа автогенерации "), n, 3, 1, 11, 0);
}

// Ends the program after a trial that ran out or never started. The pause leaves the last message
// readable before the graphics screen closes.
void Vrkauto::EndAfterTry() {
  Beep(1000, 100);
  PauseMs(5000);
  Beep(100, 100);
  sio_.SIOExit();
  CloseGraphics();
  EmptyKeys();
  throw ProgramExit{0};
}

// Used when the operator breaks off a trial. Unlike EndAfterTry and Exit it does not call SIOExit,
// and asks for the analyser to be switched off and on instead.
void Vrkauto::PowerCycleEnd() {
  PutLine(3, 1, 14, Cp866("Перед следующим вызовом Vrkauto выключите и вновь включите анализатор"),
          0);
  Beep(1000, 100);
  PauseMs(5000);
  Beep(100, 100);
  CloseGraphics();
  EmptyKeys();
  throw ProgramExit{0};
}

// Does not return: the loop has no end of its own and is left only by the throw in PowerCycleEnd.
void Vrkauto::TryFixed(int index) {
  for (int row = 2; row <= 46; ++row) PutLine(row, 1, 11, "", 0);
  link_.StartAutoprogram(static_cast<int16_t>(index), 0);
  for (;;) {
    blink_ = blink_ == 12 ? 13 : 12;
    InputInt(Cp866("Выполняется фиксированная автопрограмма номер "),
             static_cast<int16_t>(index + 2), 3, 1, blink_, 0);
    PauseMs(500);
    if (CurrentKeyboard().KeyWaiting()) {
      if (IsKey(CurrentKeyboard().ReadKey(), kExitKeys)) PowerCycleEnd();
      Beep(1000, 100);
    }
    EmptyKeys();
  }
}

void Vrkauto::Try() {
  PutLine(3, 1, 11, "", 0);
  const int index =
      AskNumber("Номер   опробуемой   автопрограммы  (2...15) ", 3, lastTried_ + 2, 0, 13);
  lastTried_ = index;
  // Index 9 is autoprogram 11, the first fixed one. As TryFixed never comes back, the code below
  // deals only with 2 to 10, which can be read and shown.
  if (index >= 9) TryFixed(index);
  PutLine(2, 1, 11, "", 0);
  if (const int r = link_.ReadAutoprogram(static_cast<int16_t>(index)); r != 1) {
    PutLine(3, 1, 12, NotRead(index, r), 1);
    return;
  }
  EditAutoprogram(index, 0);
  PutLine(3, 1, 11, "", 0);
  const bool pstn = link_.Autoprogram.LineType == kLinePstn;
  if (pstn) {
    ringWait_ = InputInt(Cp866("Автопрограмма для ТфОП. Время ожидания активирующего звонка, с "),
                         static_cast<int16_t>(ringWait_), 3, 1, 13, 1);
  } else {
    ringWait_ = 2;
  }
  PutLine(3, 1, 14, Cp866("Ожидание начала выполнения автопрограммы..."), 0);
  // A start that did not happen ends the whole program rather than going back to the menu.
  if (!link_.StartAutoprogram(static_cast<int16_t>(index), ringWait_)) {
    PutLine(3, 1, 11, Cp866("...автопрограмма так и не начала работать"), 0);
    EndAfterTry();
  }
  // Taken after the start is confirmed, so the time spent waiting for a ring does not count as
  // running time.
  const int64_t t0 = CalendarSeconds();
  int64_t shown = 0;
  PutLine(3, 1, 11, "", 0);
  InputInt(Cp866("Выполнение автопрограммы "), static_cast<int16_t>(index + 2), 3, 1, 13, 0);
  PutLine(3, 36, 11, Cp866("Отработано/Осталось, с "), 0);
  for (;;) {
    if (CurrentKeyboard().KeyWaiting()) {
      if (IsKey(CurrentKeyboard().ReadKey(), kExitKeys)) PowerCycleEnd();
      Beep(1000, 100);
    }
    const int64_t elapsed = CalendarSeconds() - t0;
    // The fraction of the total is dropped. With a total of 110, after 30 seconds the screen shows
    // 30/80, and the loop ends at 110.
    const auto remaining =
        static_cast<int32_t>(static_cast<int64_t>(link_.Values.TotalTime) - elapsed);
    if (elapsed != shown) {
      shown = elapsed;
      blink_ = blink_ == 12 ? 13 : 12;
      // Blanks the field first, because the text can get shorter: going from 10/100 to 11/99 would
      // otherwise leave an old character behind.
      PutMarkup(std::string(20, ' '), 10, blink_, blink_ - 1, 0, 3, 59);
      PutMarkup(Fmt(" $%ld@/#%ld@ ", static_cast<long>(elapsed), static_cast<long>(remaining)), 10,
                blink_, blink_ - 1, 8, 3, 59);
    }
    if (remaining <= 0) break;
    PauseMs(10);
  }
  PutLine(3, 1, 11, "", 0);
  InputInt(Cp866("Закончено  опробование  автопрограммы  номер "), static_cast<int16_t>(index + 2),
           3, 1, 14, 0);
  Beep(1000, 200);
  // After a PSTN autoprogram the program ends; for other line types control returns to the menu.
  if (pstn) EndAfterTry();
}

void Vrkauto::Exit() {
  // Mode 0 is only set here and sent by the next call, so both must come before SIOExit closes the
  // port.
  link_.Dsp.Commands.SetMode(0);
  link_.Dsp.Commands.SendCurrentMode();
  PauseMs(1000);
  sio_.SIOExit();
  CloseGraphics();
  EmptyKeys();
  throw ProgramExit{0};
}

// Polls the clock and the keyboard by turns, so the menu line keeps changing colour while no key
// is pressed. Commands run inside the loop, and the line stands still until they return.
void Vrkauto::Menu() {
  for (;;) {
    const int64_t now = CalendarSeconds();
    if (now != lastSecond_) {
      lastSecond_ = now;
      menuBackground_ = menuBackground_ == 8 ? 9 : 8;
      PutMarkup(Cp866("  $З@анести_предопределенные_программы  про$С@мотр $Р@едактор про$Б@а  "
                      "$П@аспорт  $В@ыход  "),
                12, 14, 13, menuBackground_, 1, 1);
      PutMarkup("", 12, 14, 13, 0, 2, 1);
    }
    // The short pause keeps the waiting loop from taking a whole processor.
    if (!CurrentKeyboard().KeyWaiting()) {
      PauseMs(10);
      continue;
    }
    const int k = CurrentKeyboard().ReadKey();
    if (IsKey(k, {80, 112, 135, 167})) {
      Install();
    } else if (IsKey(k, {67, 99, 145, 225})) {
      View();
    } else if (IsKey(k, {72, 104, 144, 224})) {
      Edit();
    } else if (IsKey(k, {44, 60, 129, 161})) {
      // Б shares its key with the comma, so its Latin codes are 44 for ',' and 60 for '<' instead
      // of a letter's two cases.
      Try();
    } else if (IsKey(k, {71, 103, 143, 175})) {
      const int full =
          InputInt(Cp866("Формировать полный паспорт (=1) или сокращенный (=0) "), 0, 2, 1, 11, 1);
      // The result is not needed, as WritePassport has already shown a failure on row 3. Reading
      // for the passport refills the working record, so after a complete run a later Edit starts
      // from autoprogram 10.
      WritePassport(full, link_.Calibration, *this, "", GetClock().Now());
    } else if (IsKey(k, kExitKeys)) {
      Exit();
    } else {
      Beep(100, 100);
      Beep(1000, 50);
      Beep(100, 100);
      Beep(1000, 100);
    }
  }
}

// Without arguments the members' defaults stand, COM2 at 115200; with any argument the command
// line must be complete.
int Vrkauto::Run(int argc, char** argv) {
  if (argc >= 2) {
    VrkautoArguments args;
    if (!ParseVrkautoArguments(argc, argv, args)) Usage(argc, argv);
    port_ = args.port;
    speed_ = args.speed;
    speedIndex_ = args.speedIndex;
    Print(std::string("\n") + argv[0] + Fmt(" %ld %ld\n", port_ + 1, speed_));
    PauseMs(1000);
  }
  // A Vrkwin.ini that cannot be read maps no port: said here, the ports are found without it.
  if (const std::string notice = ComMapNotice(); !notice.empty())
    Print(Cp866("\nVrkauto: " + notice + "\n"));
  Connect();
  Checks();
  Screen();
  Menu();
  // Not reached, since Menu is left only by an exception.
  return 0;
}

}  // namespace

// Returns true with args unchanged when nothing was given. On false args is unchanged too, as it
// is filled only after every check. For "1 115200" it gives port 0 and speed index 7.
bool ParseVrkautoArguments(int argc, const char* const* argv, VrkautoArguments& args) {
  if (argc < 2) return true;
  char* end = nullptr;
  const long com = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || com < 1 || com > 4) return false;
  // A port without a speed is refused, as is anything after the speed.
  if (argc > 3 || argc == 2) return false;
  const long speed = std::strtol(argv[2], &end, 10);
  if (end == argv[2]) return false;
  static const long kSpeeds[] = {9600, 19200, 38400, 57600, 115200};
  // 0 stands for a speed not in the list; found ones get 3 for 9600 up to 7 for 115200, so the two
  // cannot be confused.
  int index = 0;
  for (int i = 0; i < 5; ++i)
    if (kSpeeds[i] == speed) index = 3 + i;
  if (!index) return false;
  args.port = static_cast<int>(com - 1);
  args.speed = speed;
  args.speedIndex = index;
  return true;
}

int VrkautoMain(int argc, char** argv, SerialFossil::Opener opener) {
  // Declared before program, so it is destroyed after it and lasts for the whole run.
  ProgramKeys keys;
  ResetTextUi();
  Vrkauto program(std::move(opener));
  try {
    return program.Run(argc, argv);
  } catch (const ProgramExit& e) {
    // Only ProgramExit is turned into a code; any other exception passes on to the caller.
    return e.code;
  }
}

}  // namespace vrk::dos
