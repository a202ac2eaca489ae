/*
 * Checks a typed service code against a salted SHA-512 crypt hash kept in one small file, and
 * replaces that hash with a new one. IsAccessCode reads the file through ReadAccessSetting and
 * ParseAccessFile, which sort it into Delivered, Set or Damaged, and then compares.
 * StoreAccessCode is the writing side, and SetAccessCodeInteractively puts the terminal prompts in
 * front of it. Both sides take the digits through ValidDigits and then Canonical before hashing,
 * so they must change together.
 */
#include "dos/vrkcal/core/access_code.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "dos/platform/console.h"
#include "platform/code_page.h"
#include "platform/program_folder.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace vrk::dos {
namespace {

bool ValidDigits(const std::string& d) {
  // The length limit also keeps std::stol in range: the largest code, 99999999, fits a 32-bit
  // long.
  if (d.empty() || d.size() > kAccessCodeDigits) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return true;
}

// Leading zeros do not make another code.
std::string Canonical(const std::string& d) {
  // "0042" becomes "42" and "000" becomes "0". std::stol throws on empty text, so ValidDigits must
  // have passed first.
  return std::to_string(std::stol(d));
}

bool HashCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '/';
}

// Each typed code is hashed with the stored rounds while the program waits: more than this
// (about a second) would freeze it, up to 20 minutes at the most a hash can name.
constexpr long kMaxHashRounds = 1000000;

// "$6$" [ "rounds=N$" ] salt (1 to 16 characters) "$" and 86 characters of hash, as the code is
// stored.
bool IsStoredHash(std::string_view h) {
  if (h.substr(0, 3) != "$6$") return false;
  h.remove_prefix(3);
  if (h.substr(0, 7) == "rounds=") {
    const size_t end = h.find('$');
    // Counted from "rounds=", whose length is 7: end == 7 means no digits, and end up to 16 allows
    // nine. "rounds=5000$" has end 11.
    if (end == std::string_view::npos || end == 7 || end > 16) return false;
    long rounds = 0;
    for (char c : h.substr(7, end - 7)) {
      if (c < '0' || c > '9') return false;
      rounds = rounds * 10 + (c - '0');  // at most 9 digits: no overflow
    }
    if (rounds > kMaxHashRounds) return false;
    h.remove_prefix(end + 1);
  }
  const size_t dollar = h.find('$');
  // The position of "$" is the length of the salt, so these bounds are the 1 to 16 characters.
  if (dollar == std::string_view::npos || dollar == 0 || dollar > 16) return false;
  const std::string_view salt = h.substr(0, dollar), hash = h.substr(dollar + 1);
  if (hash.size() != 86) return false;
  for (char c : salt)
    if (!HashCharacter(c)) return false;
  // A further "$" or a line end is no hash character, so text after the hash fails here or at the
  // length check.
  for (char c : hash)
    if (!HashCharacter(c)) return false;
  return true;
}

AccessSetting Damaged(const std::string& message) {
  AccessSetting s;
  s.state = AccessSetting::State::Damaged;
  s.error = message;
  return s;
}

std::string ToConsole(const std::string& utf8) {
  return FromUtf8(utf8, CodePage::Cp866);
}

}  // namespace

std::string AccessCodePath() {
  return ProgramFile("vrkcal.access");
}

AccessSetting ParseAccessFile(std::string_view text, const std::string& path) {
  if (text.empty()) return Damaged(path + ": файл пуст");
  // One line; its line end (LF or CR LF) and nothing after it.
  std::string_view line = text;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // LF goes first because it stands last in CR LF. A file of a single LF leaves an empty line
  // here, hence the second test for empty.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!IsStoredHash(line)) return Damaged(path + ": в файле нет кода доступа");
  AccessSetting s;
  s.state = AccessSetting::State::Set;
  s.hash = std::string(line);
  return s;
}

AccessSetting ReadAccessSetting() {
  const std::string path = AccessCodePath();
  // Non-blocking, so that a FIFO planted there cannot hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Only a missing file means the delivered code. Any other failure to open, such as denied
    // permission, is Damaged and does not bring the delivered code back.
    if (errno == ENOENT) return {};
    return Damaged(SystemErrorMessage(path, errno));
  }
  struct stat st {};
  // Each branch below fills result and falls through to the one close at the end; an early return
  // would leak the descriptor.
  AccessSetting result;
  if (::fstat(fd, &st) != 0) {
    result = Damaged(SystemErrorMessage(path, errno));
  } else if (S_ISDIR(st.st_mode)) {
    result = Damaged(SystemErrorMessage(path, EISDIR));
  } else if (!S_ISREG(st.st_mode)) {
    result = Damaged(path + ": не обычный файл");
  } else if (st.st_size > kAccessFileLimit) {
    result = Damaged(SystemErrorMessage(path, EFBIG));
  } else {
    // One byte more than the limit: a file that grew after fstat fills the buffer with 1025 bytes
    // and is still refused as too large.
    char buf[kAccessFileLimit + 1];
    size_t used = 0;
    for (;;) {
      const ssize_t n = ::read(fd, buf + used, sizeof buf - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = Damaged(SystemErrorMessage(path, errno));
        break;
      }
      used += static_cast<size_t>(n);
      // Zero bytes is the end of the file. Short reads go round again, adding to used.
      if (n == 0 || used == sizeof buf) {
        result = used > static_cast<size_t>(kAccessFileLimit)
                     ? Damaged(SystemErrorMessage(path, EFBIG))
                     : ParseAccessFile(std::string_view(buf, used), path);
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

// The file is read on every call, so a newly stored code counts at once. After a false result a
// non-empty why means a damaged file, an empty one just a wrong code.
bool IsAccessCode(const std::string& digits, std::string* why) {
  const AccessSetting s = ReadAccessSetting();
  if (s.state == AccessSetting::State::Damaged) {
    if (why) *why = s.error;
    return false;
  }
  if (why) why->clear();
  if (!ValidDigits(digits)) return false;
  // Compared as numbers, so leading zeros do not matter here either.
  if (s.state == AccessSetting::State::Delivered) return std::stol(digits) == kDefaultAccessCode;
  crypt_data data{};
  const char* result = crypt_r(Canonical(digits).c_str(), s.hash.c_str(), &data);
  // crypt_r reports failure by null or by a string that begins with "*". Its output repeats the
  // method and salt it was given, so the whole stored line can be compared.
  return result && result[0] != '*' && s.hash == result;
}

std::string StoreAccessCode(const std::string& digits) {
  if (!ValidDigits(digits))
    return "код доступа - от 1 до " + std::to_string(kAccessCodeDigits) + " цифр";
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // Count 0 takes the library's default cost, and the null random bytes make it draw its own. The
  // result must keep the form IsStoredHash accepts, or the new code would read back as Damaged.
  if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt))
    return "нет соли для кода: " + SystemErrorText(errno);
  crypt_data data{};
  const char* hash = crypt_r(Canonical(digits).c_str(), salt, &data);
  if (!hash || hash[0] == '*') return "код не удалось зашифровать";
  const std::string text = std::string(hash) + "\n";
  std::error_code ec;
  // An error here is not reported by itself: without the folder the write below fails and gives
  // the message.
  std::filesystem::create_directories(ProgramFolder(), ec);
  const int err = WriteFileReplacing(AccessCodePath(), text.data(), text.size(), 0600);
  if (err) return SystemErrorMessage(AccessCodePath(), err);
  return {};
}

int SetAccessCodeInteractively() {
  Console& console = Console::Get();
  termios saved{};
  // False when the input is a pipe or a file; the prompts then work without touching the echo.
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  auto ask = [&](const std::string& prompt) {
    console.Write(ToConsole(prompt));
    if (tty) {
      termios quiet = saved;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      // TCSAFLUSH also drops input typed before the prompt appeared.
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the cursor has to be moved on here.
    console.Write("\n");
    return line;
  };
  const std::string first =
      ask("Vrkcal: новый код доступа (от 1 до " + std::to_string(kAccessCodeDigits) + " цифр): ");
  const std::string second = ask("Vrkcal: тот же код еще раз: ");
  // Compared as typed, so "042" and "42" differ here though they are one code. The digits are
  // checked only in StoreAccessCode; at end of input both lines are empty and it refuses them.
  if (first != second) {
    console.Write(ToConsole("Vrkcal: коды не совпадают; код доступа не изменен\n"));
    return 1;
  }
  const std::string error = StoreAccessCode(first);
  if (!error.empty()) {
    console.Write(ToConsole("Vrkcal: " + error + "; код доступа не изменен\n"));
    return 1;
  }
  console.Write(ToConsole("Vrkcal: код доступа сохранен в " + AccessCodePath() + "\n"));
  return 0;
}

}  // namespace vrk::dos
