/*
 * Draws text, status lines and editable fields on a character screen and reads keys for them
 * through one replaceable keyboard. Display state such as the output switch, alternating colours,
 * echo position and insert mode sits in one shared structure that lasts between calls. The field
 * editors share a cycle: draw the text, blink the cursor cell until a key waits, read the key,
 * change the text and start again. Status and progress output is dropped or sent to the console
 * while screen output is off, whereas the field editors draw regardless of that switch.
 */
#include "dos/lib/text_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dos/lib/graphics.h"
#include "dos/lib/queue_keyboard.h"
#include "dos/lib/status_sink.h"
#include "dos/platform/bios_clock.h"
#include "dos/platform/console.h"
#include "dos/platform/event_pump.h"
#include "dos/platform/keys.h"
#include "dos/platform/speaker.h"
#include "platform/code_page.h"

namespace vrk::dos {
namespace {

struct UiState {
  uint32_t startTicks = BiosTicks();  // the running time counts from here
  bool screenOutput = false;
  int statusColour = 14;
  int echoColumn = 1;
  int echoColour = 12;
  bool insertMode = false;
  int cursorColour = 12;
};

UiState& U() {
  static UiState s;
  return s;
}

// Returns a reference to the pointer itself, so SetKeyboard can replace it while CurrentKeyboard
// only follows it.
Keyboard*& KeyboardSlot() {
  // The process's key queue (terminal, key scripts, the window), unless a program or a test
  // installs another keyboard.
  static QueueKeyboard queue(KeyQueue::Get());
  static Keyboard* k = &queue;
  return k;
}

int Mod16(int c) {
  // The second step brings negative remainders into 0 to 15: -1 gives 15. A colour of 0 minus 1
  // therefore wraps instead of going negative.
  return ((c % 16) + 16) % 16;
}

void DrawAt(int row, int column, int colour, std::string_view text) {
  SetTextColor(colour);
  GotoCell(row, column);
  PutText(text);
}

// Removes what is already waiting without blocking, so that the next read needs a fresh key press.
void DiscardWaitingKeys() {
  Keyboard& k = CurrentKeyboard();
  while (k.KeyWaiting()) k.ReadKey();
}

// The format must hold exactly one conversion, and that for a double; output beyond 511 characters
// is cut.
std::string Format(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

enum class FieldKind { Float, Int, Hex };

struct FieldSpec {
  int width;
  const char* allowed;
};

FieldSpec SpecOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Float:
      return {13, ".0123456789+-Ee"};
    case FieldKind::Int:
      return {8, "0123456789+-."};
    case FieldKind::Hex:
      return {8, "0123456789ABCDEFabcdef"};
  }
  return {8, ""};
}

// The fixed-point text of a float by its size; "%g" where the fixed-point text would not fit.
std::string FloatText(double v, bool allowG, int width) {
  const double a = std::fabs(v);
  std::string text;
  if (allowG && a > 10000) {
    text = Format("%g", v);
  } else if (a > 1) {
    text = Format("%-8.2f", v);
  } else if (a > 0.1) {
    text = Format("%-8.3f", v);
  } else if (a > 0.01) {
    text = Format("%-8.4f", v);
  } else {
    text = Format("%-8.5f", v);
  }
  // Even without allowG the text must fit the field: 1e12 in fixed point has 16 characters, more
  // than 13, and becomes "1e+12".
  if (static_cast<int>(text.size()) > width) text = Format("%g", v);
  return text;
}

std::string ValueText(FieldKind kind, double v, bool first, int width) {
  char text[64];
  switch (kind) {
    case FieldKind::Float:
      return FloatText(v, first, width);
    case FieldKind::Int:
      // The sign counts as one of the six places, so -5 gives "-00005".
      std::snprintf(text, sizeof text, "%06d", static_cast<int>(v));
      return text;
    case FieldKind::Hex:
      std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
      return text;
  }
  return {};
}

// The number in the field text up to its first '_'; false when nothing parses.
bool ParseField(FieldKind kind, const std::string& text, double& out) {
  // The underscores are the field's empty cells, so the number ends at the first one. With none
  // present, find returns npos and the whole text is used.
  const std::string number = text.substr(0, text.find('_'));
  switch (kind) {
    case FieldKind::Float: {
      float f;
      if (std::sscanf(number.c_str(), "%g", &f) != 1) return false;
      out = f;
      return true;
    }
    case FieldKind::Int: {
      int i;
      if (std::sscanf(number.c_str(), "%d", &i) != 1) return false;
      // Eight characters always fit an int; the narrowing to 16 bits happens here. The Hex case
      // does the same unsigned, so 12345 comes back as 0x2345.
      out = static_cast<int16_t>(i);
      return true;
    }
    case FieldKind::Hex: {
      unsigned u;
      if (std::sscanf(number.c_str(), "%X", &u) != 1) return false;
      out = static_cast<uint16_t>(u);
      return true;
    }
  }
  return false;
}

double ValueField(FieldKind kind, std::string_view prompt, double value, int row, int column,
                  int colour, int editable) {
  const FieldSpec spec = SpecOf(kind);
  // A negative row or column means the current cursor position; GetCell fills in both.
  if (row < 0 || column < 0) GetCell(row, column);
  PutMarkup(prompt, Mod16(colour - 1), Mod16(colour), Mod16(colour), 0, row, column);
  // The field starts after the prompt's full byte length, in which colour markers count although
  // PutMarkup does not print them.
  const int field = column + static_cast<int>(prompt.size());
  std::string text = ValueText(kind, value, true, spec.width);
  if (!editable) {
    PutMarkup(text, Mod16(colour), Mod16(colour), Mod16(colour), 0, row, field);
    return value;
  }
  // Padding to the full width gives every cursor position a character to overwrite or blink.
  if (static_cast<int>(text.size()) < spec.width) text.resize(static_cast<size_t>(spec.width), '_');
  int cursor = 0;
  Keyboard& keys = CurrentKeyboard();
  for (;;) {
    cursor = std::clamp(cursor, 0, spec.width - 1);
    PutMarkup(text, Mod16(colour), Mod16(colour), Mod16(colour), 0, row, field);
    // Blink returns once a key is waiting and leaves it in the queue for the read below.
    Blink(row, field + cursor, Mod16(colour + 1),
          std::string_view(&text[static_cast<size_t>(cursor)], 1));
    const int key = keys.ReadKey();
    if (key == 0) {
      // A zero announces an extended key, whose scan code is the next read. Left (75) and Del (83)
      // both only step back; Right (77) steps forward.
      const int scan = keys.ReadKey();
      if (scan == 75 || scan == 83) {
        --cursor;
      } else if (scan == 77) {
        ++cursor;
      } else {
        Beep(2000, 10);
      }
    } else if (key == 13) {
      break;
    } else if (key == ' ') {
      // Space clears from the cursor to the end. In the first cell it leaves a 0 there, so the
      // field parses as zero instead of falling back to the old value.
      std::fill(text.begin() + cursor, text.end(), '_');
      if (cursor == 0) {
        text[0] = '0';
        cursor = 1;
      }
    } else if (key > 0 && key < 256 && std::strchr(spec.allowed, key)) {
      text[static_cast<size_t>(cursor)] = static_cast<char>(key);
      ++cursor;
    } else {
      Beep(2000, 10);
    }
  }
  double parsed = value;
  if (!ParseField(kind, text, parsed)) parsed = value;  // a lone sign or point keeps the value
  if (kind == FieldKind::Float) parsed = static_cast<float>(parsed);
  // With first false, a large float is shown in fixed point if it fits: 25000.5 starts editing as
  // "25000.5" and is shown afterwards as "25000.50".
  std::string shown = ValueText(kind, parsed, false, spec.width);
  if (static_cast<int>(shown.size()) < spec.width)
    shown.resize(static_cast<size_t>(spec.width), ' ');
  PutMarkup(shown, Mod16(colour), Mod16(colour), Mod16(colour), 0, row, field);
  return parsed;
}

}  // namespace

void SetKeyboard(Keyboard* keyboard) {
  static QueueKeyboard queue(KeyQueue::Get());
  // A null pointer brings back a keyboard over the process key queue. This adapter and the one in
  // KeyboardSlot share that queue, so either will do. A keyboard passed in is not owned and must
  // stay alive until it is replaced.
  KeyboardSlot() = keyboard ? keyboard : &queue;
}

Keyboard& CurrentKeyboard() {
  return *KeyboardSlot();
}

std::string Cp866(std::string_view utf8) {
  return FromUtf8(utf8, CodePage::Cp866);
}

void SetScreenOutput(bool on) {
  U().screenOutput = on;
}

bool ScreenOutput() {
  return U().screenOutput;
}

void ResetTextUi() {
  // Restarts the running time and turns screen output off, along with resetting colours, echo
  // position and insert mode. The installed keyboard stays.
  U() = UiState{};
}

void Beep(int frequency, int ms) {
  SpeakerBeep(frequency, ms);
}

void PutLine(int row, int column, int colour, std::string_view text, int beeps) {
  if (!U().screenOutput) return;
  SetTextColor(colour);
  GotoCell(row, column);
  // Blanks from the column through column 80 so a shorter message leaves no remains: column 56
  // gives 25 spaces.
  PutText(std::string(static_cast<size_t>(std::max(0, 81 - column)), ' '));
  GotoCell(row, column);
  PutText(text);
  for (int i = 0; i < std::abs(beeps); ++i) Beep(1000, 40);
  // A negative count sounds as often as its size and then waits for a key. Keys pressed earlier
  // are dropped first, or they would end the wait unseen.
  if (beeps < 0) {
    DiscardWaitingKeys();
    CurrentKeyboard().ReadKey();
  }
}

void PutMarkup(std::string_view text, int a, int b, int c, int background, int row, int column) {
  GrSetTextBackground(std::max(background, 0), 0);
  SetTextColor(a);
  GotoCell(row, column);
  std::string run;
  // The three marker characters are not printed: '$' switches to b, '#' to c and '@' back to a.
  // The text collected so far has to go out before the colour changes.
  for (char ch : text) {
    if (ch == '$' || ch == '#' || ch == '@') {
      PutText(run);
      run.clear();
      SetTextColor(ch == '$' ? b : ch == '#' ? c : a);
    } else {
      run += ch;
    }
  }
  PutText(run);
}

// Shows the text for 200 ms and blacks it out for 100 ms until a key waits. The key is not read,
// and the text is left visible with the cursor on its first cell.
void Blink(int row, int column, int colour, std::string_view text) {
  Keyboard& keys = CurrentKeyboard();
  DrawAt(row, column, colour, text);
  for (;;) {
    DrawAt(row, column, colour, text);
    PauseMs(200);
    if (keys.KeyWaiting()) break;
    DrawAt(row, column, 0, text);
    PauseMs(100);
    if (keys.KeyWaiting()) break;
  }
  DrawAt(row, column, colour, text);
  GotoCell(row, column);
}

void ShowStatus(int code) {
  UiState& u = U();
  // The colour alternates on each call, even for a code without a message, so two equal messages
  // in a row can be told apart.
  u.statusColour = u.statusColour == 14 ? 12 : 14;
  const StatusMessage m = StatusText(static_cast<int16_t>(code));
  if (!m.text) return;
  PutLine(2, 56, m.colour ? m.colour : u.statusColour, Cp866(m.text), m.beeps);
}

void EchoTextByte(uint16_t state) {
  UiState& u = U();
  if (!u.screenOutput) return;
  const char ch = static_cast<char>(state & 0xFF);
  DrawAt(30, u.echoColumn, u.echoColour, std::string_view(&ch, 1));
  // Past column 80 the echo returns to column 1 of the same row and changes colour, which sets new
  // text off from the old text it overwrites.
  if (++u.echoColumn > 80) {
    u.echoColumn = 1;
    u.echoColour = u.echoColour == 12 ? 14 : 12;
  }
}

void ShowElapsed(int row, int column, int colour) {
  if (!U().screenOutput) return;
  // The subtraction is taken as unsigned 32-bit, so the difference stays right if the tick count
  // wraps.
  const double s = static_cast<uint32_t>(BiosTicks() - U().startTicks) / kTicksPerSecond;
  GotoCell(row, column);
  SetTextColor(colour);
  // From 99999 s on the decimal is dropped to keep the field at seven characters.
  PutText(Format(s < 99999 ? "%7.1f" : "%7.0f", s) + Cp866("с"));
}

int ElapsedBelow(uint32_t startTicks, double limitSeconds) {
  // The time is checked whether or not it is shown; the carriage return makes each output
  // overwrite the last on the same line.
  const double s = static_cast<uint32_t>(BiosTicks() - startTicks) / kTicksPerSecond;
  if (U().screenOutput) {
    // Appended piece by piece: "literal" + string trips GCC 12's -Wrestrict at -O3.
    std::string line = "\r";
    line += Format("%8.1f", s);
    line += "с";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  return s < limitSeconds ? 1 : 0;
}

float InputFloat(std::string_view prompt, float value, int row, int column, int colour,
                 int editable) {
  return static_cast<float>(
      ValueField(FieldKind::Float, prompt, value, row, column, colour, editable));
}

int16_t InputInt(std::string_view prompt, int16_t value, int row, int column, int colour,
                 int editable) {
  return static_cast<int16_t>(
      ValueField(FieldKind::Int, prompt, value, row, column, colour, editable));
}

uint16_t InputHex(std::string_view prompt, uint16_t value, int row, int column, int colour,
                  int editable) {
  return static_cast<uint16_t>(
      ValueField(FieldKind::Hex, prompt, value, row, column, colour, editable));
}

int DrawField(const char* buffer, int length, int cursor, int row, int column, int colour,
              int cursorColour) {
  const size_t n = strnlen(buffer, static_cast<size_t>(std::max(length, 0)));
  PutMarkup(std::string_view(buffer, n), colour, cursorColour, cursorColour, 0, row, column);
  // A cursor outside the field, such as the -1 of a read-only display, returns without blinking.
  // With a valid cursor the call lasts until a key waits.
  if (cursor < 0 || cursor >= length) return -1;
  const char ch = static_cast<size_t>(cursor) < n ? buffer[cursor] : ' ';
  Blink(row, column + cursor, cursorColour, std::string_view(&ch, 1));
  return 0;
}

int DeleteChar(char* buffer, int length, int index) {
  if (index < 0 || index >= length || length < 2) return -1;
  // length includes the terminator, so the last text cell is length - 2. With length 7, deleting
  // index 2 of "123456" gives "12456_".
  for (int i = index; i < length - 2; ++i) buffer[i] = buffer[i + 1];
  buffer[length - 2] = '_';
  return 0;
}

int ReplaceChar(char* buffer, int length, int index, int ch) {
  if (index < 0 || index >= length || ch < 0x20) return -1;
  buffer[index] = static_cast<char>(ch);
  return 0;
}

int InsertChar(char* buffer, int length, int index, int ch) {
  if (index < 0 || index >= length || ch < 0x20 || length < 2) return -1;
  // Shifts from the right end so that no character is overwritten before it has moved; the last
  // one drops out. Inserting '9' at index 1 of "123456" gives "192345".
  for (int i = length - 2; i > index; --i) buffer[i] = buffer[i - 1];
  buffer[index] = static_cast<char>(ch);
  return 0;
}

// Edits in place; length is the buffer size with its terminator. Enter returns the text length
// plus one and Esc the same number negated, so an empty text still gives 1 or -1. Zero means
// nothing was edited.
int EditString(char* buffer, int length, int row, int column, int colour, int editable) {
  if (!editable) {
    DrawField(buffer, length, -1, row, column, colour, colour);
    return 0;
  }
  if (length < 2) return 0;
  UiState& u = U();
  for (int i = 0; i <= length - 2; ++i) {
    const auto b = static_cast<unsigned char>(buffer[i]);
    // Blanks, control bytes and an early terminator become '_', which makes every cell up to the
    // last one visible and reachable.
    if (b <= 0x20) buffer[i] = '_';
  }
  buffer[length - 1] = '\0';
  const int last = length - 2;
  // Cuts the text at its first empty cell: "12_4__" becomes "12", and the result is 3.
  auto endText = [&] {
    int i = 0;
    while (i <= last) {
      const auto b = static_cast<unsigned char>(buffer[i]);
      if (b <= 0x20 || b == '_') break;
      ++i;
    }
    buffer[i] = '\0';
    return i + 1;
  };
  Keyboard& keys = CurrentKeyboard();
  int cursor = 0;
  for (;;) {
    DrawField(buffer, length, cursor, row, column, colour, u.cursorColour);
    int key = keys.ReadKey();
    if (key == 0) {
      switch (keys.ReadKey()) {
        case 77:
          cursor = std::min(cursor + 1, last);
          break;
        case 75:
          cursor = std::max(cursor - 1, 0);
          break;
        case 157:
          cursor = std::min(cursor + 5, last);
          break;
        case 155:
          cursor = std::max(cursor - 5, 0);
          break;
        case 83:
          DeleteChar(buffer, length, cursor);
          break;
        case 82:
          // The mode lives in the shared state, so it carries over to the next field; the cursor
          // colour shows which mode is on.
          u.insertMode = !u.insertMode;
          u.cursorColour = u.insertMode ? 14 : 12;
          break;
        default:
          break;
      }
      continue;
    }
    if (key == 8) {
      if (cursor - 1 >= 0) {
        --cursor;
        DeleteChar(buffer, length, cursor);
      }
    } else if (key == 13) {
      return endText();
    } else if (key == 27) {
      return -endText();
    } else {
      // A typed space is stored as an empty cell, so the text will end there when editing
      // finishes.
      if (key == ' ') key = '_';
      if (u.insertMode) {
        InsertChar(buffer, length, cursor, key);
      } else {
        ReplaceChar(buffer, length, cursor, key);
      }
      cursor = std::min(cursor + 1, last);
    }
  }
}

int InputNumber(int16_t* value, int minimum, int maximum, int colour, int fieldColour,
                int background, int row, int column, int editable) {
  // The result is 1 unless Esc was pressed in one of the rounds; a field that is only displayed
  // also gives 1.
  int result = 1;
  if (editable) {
    GrSetTextBackground(0, 0);
    for (;;) {
      char text[8] = {};  // six digits (or a sign and five) and the terminator
      std::snprintf(text, 7, "%06d", *value);
      PutMarkup(text, fieldColour, fieldColour, fieldColour, 0, row, column);
      // Keys typed ahead must not end up in the field, neither at the start nor after a rejected
      // entry.
      DiscardWaitingKeys();
      const int edited = EditString(text, 7, row, column, fieldColour, 1);
      // Esc changes only the result. The text still goes through the parsing and range check
      // below, as with Enter.
      if (edited < 0) result = 0;
      int parsed = *value;
      // A number out of range is replaced by the nearer limit and offered again after a beep: with
      // limits 1 and 100, 250 comes back as 000100. Text that does not parse leaves the value as
      // it was and also repeats.
      if (std::sscanf(text, "%d", &parsed) == 1) {
        if (parsed >= minimum && parsed <= maximum) {
          *value = static_cast<int16_t>(parsed);
          break;
        }
        *value = static_cast<int16_t>(parsed < minimum ? minimum : maximum);
      }
      Beep(1000, 30);
    }
  }
  char shown[16];
  std::snprintf(shown, sizeof shown, "%6d", *value);
  GrSetTextBackground(std::max(background, 0), 0);
  DrawAt(row, column, colour, shown);
  return result;
}

int PromptNumber(std::string_view prompt, int row, int column, int colour, int fieldColour,
                 int background, int16_t* value, int minimum, int maximum, int fieldRow,
                 int fieldColumn, int editable) {
  PutMarkup(prompt, colour, fieldColour, fieldColour, background, row, column);
  // Only exactly 1 allows editing here, while InputNumber itself accepts any nonzero value.
  return InputNumber(value, minimum, maximum, colour, fieldColour, background, fieldRow,
                     fieldColumn, editable == 1);
}

void TextScreenStatus::ShowStatus(int16_t code) {
  // The qualifier is needed: inside the class the plain name finds this method, which would call
  // itself.
  dos::ShowStatus(code);
}

void TextScreenStatus::EchoTextByte(uint16_t state) {
  dos::EchoTextByte(state);
}

void TextScreenStatus::WaitingForAnalyser(int seconds, int limitSeconds) {
  char text[160];
  if (!U().screenOutput) {
    // Without a screen the notice is written once per wait. The flag holds it back until a
    // negative seconds value ends the wait and clears it.
    if (seconds >= 0 && !consoleNotice_) {
      std::snprintf(text, sizeof text, "\n%s: ожидание ответа анализатора (не более %d с)...\n",
                    program_.c_str(), limitSeconds);
      Console::Get().Write(Cp866(text));
    }
    consoleNotice_ = seconds >= 0;
    return;
  }
  if (seconds < 0) {
    // An empty text blanks the whole row, which removes the notice once the wait is over.
    PutLine(1, 1, 14, "", 0);
    return;
  }
  std::snprintf(text, sizeof text, "Ожидание ответа анализатора: %d с (не более %d с)", seconds,
                limitSeconds);
  PutLine(1, 1, 14, Cp866(text), 0);
}

}  // namespace vrk::dos
