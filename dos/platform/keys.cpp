/*
 * Gathers key codes from registered sources into one byte queue, which programs read through
 * ReadKey and KeyWaiting. Both pump the display's events and then poll the sources, so keys arrive
 * only while a program asks for them. Terminal input is translated buffer by buffer, while script
 * text is parsed into steps as it comes and played back by later polls. The saved terminal
 * settings are shared by the destructor, the exit hook and the signal handler.
 */
#include "dos/platform/keys.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "dos/platform/bios_clock.h"
#include "dos/platform/console.h"
#include "dos/platform/event_pump.h"
#include "platform/clock.h"
#include "platform/code_page.h"

namespace vrk::dos {
namespace {

// The terminal's settings before raw mode, for the exit and signal paths.
termios gSavedTerm;
// Set only after tcgetattr has filled gSavedTerm, so no path restores settings that were never
// read. The type is one that a signal handler may read.
volatile sig_atomic_t gTermSaved = 0;

void RestoreTerminal() {
  if (gTermSaved) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerm);
}

// The default action goes back before the raise, so the process ends by the signal itself and its
// parent sees that in the exit status.
void OnTerminatingSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// A function-local static is built on first use, so the probe may be set or asked during static
// initialisation too.
std::function<bool(const std::string&)>& Probe() {
  static std::function<bool(const std::string&)> probe;
  return probe;
}

std::vector<uint8_t> TextKeys(std::string_view utf8) {
  const std::string cp = FromUtf8(utf8, CodePage::Cp866);
  return std::vector<uint8_t>(cp.begin(), cp.end());
}

// The whole string must be a number: "12x" leaves end at the x and fails. On failure out keeps its
// old value.
bool ParseNumber(const std::string& s, long lo, long hi, long& out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

KeyQueue& KeyQueue::Get() {
  static KeyQueue queue;
  return queue;
}

void KeyQueue::AddSource(KeySource* source) {
  // Null and repeated registrations are ignored, so a source is polled once per pass.
  if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void KeyQueue::RemoveSource(KeySource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// A source must not add or remove sources from its own Poll, as that would invalidate this loop's
// iterators.
void KeyQueue::PollSources() {
  for (KeySource* s : sources_) s->Poll(*this);
}

bool KeyQueue::KeyWaiting() {
  PumpEvents();  // the window's keys arrive through the display's events
  PollSources();
  return !keys_.empty();
}

int KeyQueue::ReadKey() {
  while (!KeyWaiting()) PauseMs(1);
  // One byte per call: an extended key such as Left takes two reads, 0 and then 75.
  const uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyQueue::Discard() {
  // Polling first pulls in what the terminal already holds, so that it is dropped as well instead
  // of turning up at the next read.
  PollSources();
  keys_.clear();
}

// Text is collected in runs because a UTF-8 character may span several bytes, and each run is
// flushed before a control code or sequence to keep the typed order. "ab" followed by ESC [ D
// gives the codes of a and b, then 0, 75.
std::vector<uint8_t> TerminalBytesToKeys(std::string_view b) {
  std::vector<uint8_t> out;
  std::string text;
  auto flushText = [&] {
    if (text.empty()) return;
    const auto keys = TextKeys(text);
    out.insert(out.end(), keys.begin(), keys.end());
    text.clear();
  };
  for (size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<uint8_t>(b[i]);
    // A sequence needs at least one byte after the introducer; a shorter ESC falls through to the
    // control codes below and becomes 27.
    if (c == 0x1B && i + 2 < b.size() && (b[i + 1] == '[' || b[i + 1] == 'O')) {
      flushText();
      // CSI: parameters, then a final byte.
      size_t j = i + 2;
      std::string params;
      while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) params += b[j++];
      if (j >= b.size()) break;
      const char final = b[j];
      // The loop's own increment then steps past the final byte. ESC [ 3 ~ has params "3" and
      // gives 0, 83; a sequence not listed here gives no key.
      i = j;
      if (final == 'D') out.insert(out.end(), {0, kScanLeft});
      if (final == 'C') out.insert(out.end(), {0, kScanRight});
      if (final == '~' && params == "2") out.insert(out.end(), {0, kScanInsert});
      if (final == '~' && params == "3") out.insert(out.end(), {0, kScanDelete});
      continue;
    }
    // Bytes from 0x80 up are parts of UTF-8 characters and go on to the text run. Terminals send
    // either 0x7F or 0x08 for Backspace, so both become 8.
    if (c < 0x20 || c == 0x7F) {
      flushText();
      if (c == '\r' || c == '\n')
        out.push_back(kKeyEnter);
      else if (c == 0x7F || c == 0x08)
        out.push_back(kKeyBackspace);
      else
        out.push_back(c);
      continue;
    }
    text.push_back(static_cast<char>(c));
  }
  flushText();
  return out;
}

TerminalKeys::TerminalKeys() {
  // With input that is no terminal raw_ stays false, and Poll leaves piped data unread.
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &gSavedTerm) != 0) return;
  gTermSaved = 1;
  termios raw = gSavedTerm;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl+C still ends
  // Without ICRNL Enter arrives as a carriage return; without IXON Ctrl+S and Ctrl+Q reach the
  // program instead of stopping the output.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  // Zero for both makes read return at once with whatever is there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  raw_ = true;
  // Covers a call to exit that never runs this object's destructor.
  std::atexit(RestoreTerminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, OnTerminatingSignal);
}

TerminalKeys::~TerminalKeys() {
  if (raw_) RestoreTerminal();
}

void TerminalKeys::Poll(KeyQueue& queue) {
  if (!raw_) return;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return;
  char buf[256];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) return;
  for (uint8_t k : TerminalBytesToKeys(std::string_view(buf, static_cast<size_t>(n))))
    queue.Push(k);
}

void SetScreenTextProbe(std::function<bool(const std::string&)> probe) {
  Probe() = std::move(probe);
}

bool ScreenShows(const std::string& utf8) {
  // An unset probe is empty and must not be called; the console's own text is asked next.
  if (Probe() && Probe()(utf8)) return true;
  return Console::Get().Shows(utf8);
}

// A chunk may end anywhere: "type a", a newline and "wa" parse the first line and keep "wa" for
// the next call.
void KeyScript::Append(std::string_view text) {
  partial_.append(text);
  size_t nl;
  while ((nl = partial_.find('\n')) != std::string::npos) {
    std::string line = partial_.substr(0, nl);
    partial_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ParseLine(line);
  }
}

void KeyScript::ParseLine(const std::string& line) {
  if (line.empty() || line[0] == '#') return;
  // Only the first space separates, so further spaces belong to the argument. Without a space the
  // whole line is the verb.
  const size_t sp = line.find(' ');
  const std::string verb = line.substr(0, sp);
  const std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  long n = 0;
  Step step{Step::Keys, {}, {}, 0};
  if (verb == "type") {
    std::string text;
    for (size_t i = 0; i < arg.size(); ++i) {
      // A backslash that ends the line stands for itself. Otherwise the next character is taken,
      // and one that names no key is kept as text, which is how a doubled backslash gives one.
      if (arg[i] != '\\' || i + 1 >= arg.size()) {
        text += arg[i];
        continue;
      }
      const char e = arg[++i];
      const uint8_t code = e == 'r' ? kKeyEnter : e == 'e' ? kKeyEsc : e == 'b' ? kKeyBackspace : 0;
      if (code) {
        const auto keys = TextKeys(text);
        step.keys.insert(step.keys.end(), keys.begin(), keys.end());
        text.clear();
        step.keys.push_back(code);
      } else {
        text += e;
      }
    }
    const auto keys = TextKeys(text);
    step.keys.insert(step.keys.end(), keys.begin(), keys.end());
  } else if (verb == "key" && ParseNumber(arg, 0, 255, n)) {
    step.keys.push_back(static_cast<uint8_t>(n));
  } else if (verb == "ext" && ParseNumber(arg, 0, 255, n)) {
    step.keys = {0, static_cast<uint8_t>(n)};
  } else if (verb == "wait" && !arg.empty()) {
    step.kind = Step::Wait;
    step.text = arg;
  } else if (verb == "pause" && ParseNumber(arg, 0, 3600000, n)) {
    step.kind = Step::Pause;
    step.ms = static_cast<uint32_t>(n);
  } else if (const size_t gap = arg.find(' ');
             verb == "until" && gap != std::string::npos && gap + 1 < arg.size() &&
             ParseNumber(arg.substr(0, gap), 1, 3600000, n) && !lastKeys_.empty()) {
    // Reached only when an earlier line left keys to repeat. They are copied into the step, so
    // later key lines do not change what this one retypes.
    step.kind = Step::Until;
    step.ms = static_cast<uint32_t>(n);
    step.text = arg.substr(gap + 1);
    step.keys = lastKeys_;
  } else {
    // Only the first bad line is remembered; it adds no step and the lines after it still run.
    if (error_.empty()) error_ = line;
    return;
  }
  // Wait and pause leave this alone, so an until after them still repeats the latest key line.
  if (step.kind == Step::Keys) lastKeys_ = step.keys;
  steps_.push_back(std::move(step));
}

// Passes over finished steps in one call, and returns at the first that must hold or after typing
// a single key.
void KeyScript::Poll(KeyQueue& queue) {
  while (!steps_.empty()) {
    Step& s = steps_.front();
    if (s.kind == Step::Wait) {
      if (!ScreenShows(s.text)) return;
      steps_.pop_front();
      continue;
    }
    if (s.kind == Step::Until) {
      // Dropping the timer here lets the next timed step start its own period.
      if (ScreenShows(s.text)) {
        pauseStarted_ = false;
        steps_.pop_front();
        continue;
      }
      // The keys went in with the line before: the first retry waits a whole period.
      const uint64_t now = GetClock().Milliseconds();
      if (!pauseStarted_) {
        pauseStarted_ = true;
        pauseEnd_ = now + s.ms;
      }
      // Keys are repeated only once the program has taken the earlier ones, so retries do not pile
      // up in the queue.
      if (now < pauseEnd_ || !queue.Empty()) return;
      pauseStarted_ = false;
      // The until step stays right behind the new key step and begins a fresh period when it is in
      // front again. With 500 ms first polled at 1000, the retry comes at 1500 at the earliest.
      Step again{Step::Keys, s.keys, {}, 0};
      steps_.push_front(std::move(again));
      continue;
    }
    if (s.kind == Step::Pause) {
      const uint64_t now = GetClock().Milliseconds();
      // The first poll starts the clock and later ones compare. Only the front step runs, so pause
      // and until can share these two fields.
      if (!pauseStarted_) {
        pauseStarted_ = true;
        pauseEnd_ = now + s.ms;
      }
      if (now < pauseEnd_) return;
      pauseStarted_ = false;
      steps_.pop_front();
      continue;
    }
    if (s.keys.empty()) {
      steps_.pop_front();
      continue;
    }
    if (!queue.Empty()) return;
    // An extended key goes in whole.
    const size_t take = s.keys[0] == 0 && s.keys.size() > 1 ? 2 : 1;
    // A 0 with a code after it counts as an extended key: 0, 75, 13 goes in as 0 and 75 now, and
    // 13 at a later poll.
    for (size_t i = 0; i < take; ++i) queue.Push(s.keys[i]);
    s.keys.erase(s.keys.begin(), s.keys.begin() + static_cast<long>(take));
    if (s.keys.empty()) steps_.pop_front();
    return;
  }
}

// An object comes back even when the file could not be opened; IsOpen tells the two apart.
std::unique_ptr<FileKeyScript> FileKeyScript::FromEnvironment() {
  const char* path = std::getenv("VRK_KEYS");
  if (!path || !*path) return nullptr;
  return std::make_unique<FileKeyScript>(path);
}

FileKeyScript::FileKeyScript(const std::string& path) {
  // Non-blocking, so that opening a FIFO does not wait for its writer.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

FileKeyScript::~FileKeyScript() {
  if (fd_ >= 0) ::close(fd_);
}

void FileKeyScript::Poll(KeyQueue& queue) {
  // The descriptor stays open at end of file, so text appended later is read by a later poll from
  // where this one stopped.
  if (fd_ >= 0) {
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) script_.Append(std::string_view(buf, n));
  }
  script_.Poll(queue);
}

}  // namespace vrk::dos
