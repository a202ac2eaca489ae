#include "dos/vrkcal/core/access_code.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/program_folder.h"
#include "platform/replace_file.h"

namespace vrk::dos {
namespace {

bool ValidDigits(const std::string& d) {
  if (d.empty() || d.size() > 5) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return std::stol(d) <= 65535;
}

// Leading zeros do not make another code.
std::string Canonical(const std::string& d) {
  return std::to_string(std::stol(d));
}

}  // namespace

std::string AccessCodePath() {
  return ProgramFile("vrkcal.access");
}

bool IsAccessCode(const std::string& digits) {
  if (!ValidDigits(digits)) return false;
  std::ifstream in(AccessCodePath());
  std::string hash;
  if (!in || !std::getline(in, hash) || hash.empty())
    return std::stol(digits) == kDefaultAccessCode;
  crypt_data data{};
  const char* result = crypt_r(Canonical(digits).c_str(), hash.c_str(), &data);
  return result && result[0] != '*' && hash == result;
}

std::string StoreAccessCode(const std::string& digits) {
  if (!ValidDigits(digits)) return "the access code is a number from 0 to 65535";
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt))
    return std::string("no salt for the code: ") + std::strerror(errno);
  crypt_data data{};
  const char* hash = crypt_r(Canonical(digits).c_str(), salt, &data);
  if (!hash || hash[0] == '*') return "the code could not be hashed";
  const std::string text = std::string(hash) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(ProgramFolder(), ec);
  const int err = WriteFileReplacing(AccessCodePath(), text.data(), text.size(), 0600);
  if (err) return AccessCodePath() + ": " + std::strerror(err);
  return {};
}

int SetAccessCodeInteractively() {
  termios saved{};
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  auto ask = [&](const char* prompt) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    if (tty) {
      termios quiet = saved;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    return line;
  };
  const std::string first = ask("Vrkcal: new access code: ");
  const std::string second = ask("Vrkcal: the same code again: ");
  if (first != second) {
    std::fputs("Vrkcal: the two codes differ; nothing was changed\n", stderr);
    return 1;
  }
  const std::string error = StoreAccessCode(first);
  if (!error.empty()) {
    std::fprintf(stderr, "Vrkcal: %s; nothing was changed\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "Vrkcal: the access code is kept in %s\n", AccessCodePath().c_str());
  return 0;
}

}  // namespace vrk::dos
