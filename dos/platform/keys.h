// The DOS key queue: ordinary keys as their code page 866 byte, extended keys as 0 followed by
// the scan code. Sources feed it when it is polled: the terminal in raw mode, a key script (in
// process, or from the file or FIFO that VRK_KEYS names) and the window's keys.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vrk::dos {

inline constexpr uint8_t kKeyEnter = 13, kKeyEsc = 27, kKeyBackspace = 8;
inline constexpr uint8_t kScanLeft = 75, kScanRight = 77, kScanInsert = 82, kScanDelete = 83;

class KeyQueue;

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void Poll(KeyQueue& queue) = 0;
};

class KeyQueue {
 public:
  // The process's queue, which the programs read.
  static KeyQueue& Get();

  void Push(uint8_t code) { keys_.push_back(code); }
  void PushExtended(uint8_t scan) {
    keys_.push_back(0);
    keys_.push_back(scan);
  }
  // Polls the sources, then tells whether a key waits.
  bool KeyWaiting();
  // The next code, waiting (on the process clock, pumping the display) until there is one.
  int ReadKey();
  // Drops the keys typed ahead; a script's keys not yet typed stay in the script.
  void Discard();
  bool Empty() const { return keys_.empty(); }

  // The source stays owned by the caller and must outlive its registration.
  void AddSource(KeySource* source);
  void RemoveSource(KeySource* source);

 private:
  void PollSources();
  std::deque<uint8_t> keys_;
  std::vector<KeySource*> sources_;
};

// Terminal bytes (raw mode) as DOS codes: Enter, Esc, Backspace, the cursor and editing keys'
// sequences, and UTF-8 text in code page 866. A lone ESC at the end counts as the Esc key.
std::vector<uint8_t> TerminalBytesToKeys(std::string_view bytes);

// The standard input as a key source: raw mode (signals kept) while it is a terminal, restored
// at exit and on a terminating signal.
class TerminalKeys : public KeySource {
 public:
  TerminalKeys();
  ~TerminalKeys() override;
  void Poll(KeyQueue& queue) override;
  bool IsTerminal() const { return raw_; }

 private:
  bool raw_ = false;
};

// Where script waits look for their text: the screen and the console output.
void SetScreenTextProbe(std::function<bool(const std::string& utf8)> probe);
bool ScreenShows(const std::string& utf8);

// A key script, one step a line:
//   type TEXT   the characters of TEXT (UTF-8) as keys; \r Enter, \e Esc, \b Backspace, \\ '\'
//   key N       the code N          ext N   0 and the scan code N
//   wait TEXT   holds the next steps until the screen or the console shows TEXT
//   pause MS    holds the next steps for MS milliseconds
//   until MS TEXT   types the keys of the line before again every MS milliseconds until the
//               screen or the console shows TEXT (for a prompt that comes only once the
//               program is ready for it)
// Empty lines and lines starting with '#' are skipped. A key is typed only when the queue is
// empty, as a person types after the program has read the key before.
class KeyScript : public KeySource {
 public:
  KeyScript() = default;
  explicit KeyScript(std::string_view text) { Append(text); }
  // More script text; a line takes effect once its newline has come.
  void Append(std::string_view text);
  void Poll(KeyQueue& queue) override;
  bool Finished() const { return steps_.empty() && partial_.empty(); }
  // The first line that was not understood, if any.
  const std::string& Error() const { return error_; }

 private:
  struct Step {
    enum Kind { Keys, Wait, Pause, Until } kind;
    std::vector<uint8_t> keys;
    std::string text;
    uint32_t ms = 0;
  };
  void ParseLine(const std::string& line);

  std::deque<Step> steps_;
  std::string partial_;
  std::string error_;
  bool pauseStarted_ = false;
  uint64_t pauseEnd_ = 0;
  std::vector<uint8_t> lastKeys_;  // the keys of the last key line, for `until`
};

// The script in the file or FIFO named by VRK_KEYS, read as it grows; null when unset.
class FileKeyScript : public KeySource {
 public:
  static std::unique_ptr<FileKeyScript> FromEnvironment();
  explicit FileKeyScript(const std::string& path);
  ~FileKeyScript() override;
  void Poll(KeyQueue& queue) override;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  KeyScript script_;
};

}  // namespace vrk::dos
