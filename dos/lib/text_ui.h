// The service programs' text interface on the 80 x 60 cell grid: lines and colour markup, the
// measurement's status messages, a blinking cell, the running time, the echo row for text the
// analyser sends outside frames, and edit fields for numbers. Texts are code page 866 bytes;
// rows and columns count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/lib/status_sink.h"

namespace vrk::dos {

// The console keyboard as the interface reads it: a test for a waiting key and an unechoed read
// of one key (an extended key reads as 0, then its scan code). ReadKey waits for a key. The
// process's key queue serves unless another keyboard is installed.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;
  virtual int ReadKey() = 0;
};
void SetKeyboard(Keyboard* keyboard);
Keyboard& CurrentKeyboard();

// Code page 866 bytes of a UTF-8 text, for the programs' literal texts.
std::string Cp866(std::string_view utf8);

// While it is off (at start), the line, status, echo and running-time outputs draw nothing.
void SetScreenOutput(bool on);
bool ScreenOutput();
// Puts every state of the interface back to its start value (tests, a program's start).
void ResetTextUi();

void Beep(int frequency, int ms);
void PutLine(int row, int column, int colour, std::string_view text, int beeps);
// '$' switches to colour b, '#' to colour c, '@' back to colour a; they are not drawn.
void PutMarkup(std::string_view text, int a, int b, int c, int background, int row, int column);
void Blink(int row, int column, int colour, std::string_view text);
void ShowStatus(int code);
void EchoTextByte(uint16_t state);
void ShowElapsed(int row, int column, int colour);
int ElapsedBelow(uint32_t startTicks, double limitSeconds);

float InputFloat(std::string_view prompt, float value, int row, int column, int colour,
                 int editable);
int16_t InputInt(std::string_view prompt, int16_t value, int row, int column, int colour,
                 int editable);
uint16_t InputHex(std::string_view prompt, uint16_t value, int row, int column, int colour,
                  int editable);

int EditString(char* buffer, int length, int row, int column, int colour, int editable);
int DrawField(const char* buffer, int length, int cursor, int row, int column, int colour,
              int cursorColour);
int DeleteChar(char* buffer, int length, int index);
int ReplaceChar(char* buffer, int length, int index, int ch);
int InsertChar(char* buffer, int length, int index, int ch);
int InputNumber(int16_t* value, int minimum, int maximum, int colour, int fieldColour,
                int background, int row, int column, int editable);
int PromptNumber(std::string_view prompt, int row, int column, int colour, int fieldColour,
                 int background, int16_t* value, int minimum, int maximum, int fieldRow,
                 int fieldColumn, int editable);

// The link's status messages and echoed text on this screen. A long wait for the analyser is
// shown on row 1 (on the console, under the program's name, before the screen is up).
class TextScreenStatus : public StatusSink {
 public:
  explicit TextScreenStatus(std::string program = "") : program_(std::move(program)) {}
  void ShowStatus(int16_t code) override;
  void EchoTextByte(uint16_t state) override;
  void WaitingForAnalyser(int seconds, int limitSeconds) override;

 private:
  std::string program_;
  bool consoleNotice_ = false;
};

}  // namespace vrk::dos
