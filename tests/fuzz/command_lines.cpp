// The programs' own readers of their command lines on arbitrary words: Vrkwin's requests,
// Vrkcal's and Vrkauto's port and speed, dspburn's switches and image names. The first byte
// picks the program, the rest are the words, separated by zero bytes. What a reader takes is
// what the words say.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dspburn/core/dspburn.h"
#include "dos/vrkauto/core/vrkauto.h"
#include "dos/vrkcal/core/vrkcal.h"
#include "results/core/command_line.h"
#include "tests/fuzz/fuzz_check.h"

using vrk::test::Check;

namespace {

std::string Upper(std::string s) {
  // The cast keeps bytes from 0x80 up from reaching toupper as negative values, for which it is
  // undefined.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool OneOf(const std::string& word, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (w == word) return true;
  return false;
}

// The number a word starts with, as the service programs read it.
long Number(const std::string& word) {
  // Reading stops at the first character that is not a digit, so "12abc" gives 12, and a word
  // without a leading number gives 0.
  return std::strtol(word.c_str(), nullptr, 10);
}

void Vrkwin(const std::vector<std::string>& words) {
  const vrk::CommandLineRequests r = vrk::ParseCommandLine(words);
  // Size alone tells the two numbers apart: 16 can still be a port, 17 can only be a speed.
  if (r.PortRequested) Check(r.PortArg >= 1 && r.PortArg <= 16);
  if (r.SpeedRequested) Check(r.SpeedArg > 16);
  if (r.ConfigRequested) Check(Upper(r.ConfigFileArg).find(".CFG") != std::string::npos);
  if (r.ResultFileRequested) {
    const std::string up = Upper(r.ResultFileArg);
    Check(up.find(".VW") != std::string::npos || up.find(".VD") != std::string::npos);
    const int kind = vrk::ResultFileKind(r.ResultFileArg);
    Check(kind >= -1 && kind <= 1);
  }
  // Each word taken is one of the first four arguments, as typed.
  const std::vector<std::string> read(
      words.begin(), words.begin() + static_cast<long>(std::min<size_t>(words.size(), 4)));
  // Compared without changing case, so the reader must hand the word over exactly as typed.
  if (r.ConfigRequested) Check(OneOf(r.ConfigFileArg, read));
  if (r.ResultFileRequested) Check(OneOf(r.ResultFileArg, read));
}

template <typename Args, typename Parse>
void ServiceProgram(const std::vector<std::string>& words, Parse parse,
                    std::initializer_list<long> speeds, int firstIndex) {
  // The pointers borrow from words, which must stay unchanged while they are in use. The first
  // entry stands for the program name that real arguments begin with.
  std::vector<const char*> argv{"program"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  Args args;
  // A refused line ends the check; only accepted values are compared with the words.
  if (!parse(static_cast<int>(argv.size()), argv.data(), args)) return;
  if (words.empty()) {
    Check(args.port == 1 && args.speed == 115200 && args.speedIndex == 7);
    return;
  }
  Check(words.size() >= 2);
  // Ports are typed from 1 but stored from 0, so "4" becomes 3.
  Check(Number(words[0]) == args.port + 1 && args.port >= 0 && args.port <= 3);
  Check(Number(words[1]) == args.speed);
  // firstIndex is the index of the first speed in the list. 115200 is at position 6 for Vrkcal and
  // 4 for Vrkauto, and 6+1 and 4+3 both give 7. The lower bound is tested first, so the difference
  // is not negative when it is cast and used as an index.
  Check(args.speedIndex >= firstIndex &&
        static_cast<size_t>(args.speedIndex - firstIndex) < speeds.size() &&
        speeds.begin()[args.speedIndex - firstIndex] == args.speed);
}

void Dspburn(const std::vector<std::string>& words) {
  using vrk::dos::burn::DspburnWord;
  for (const std::string& w : words) {
    // No real port is -1, so the value shows below whether a word other than a port switch changed
    // it.
    int port = -1;
    const DspburnWord kind = vrk::dos::burn::ClassifyDspburnWord(w, &port);
    if (!w.empty() && w[0] == '-') Check(kind != DspburnWord::Image);
    // A word starting with '/' is left open by these two checks, since it may be a switch or an
    // absolute path.
    if (w.empty() || (w[0] != '-' && w[0] != '/')) Check(kind == DspburnWord::Image);
    if (kind == DspburnWord::Image) {
      const std::string name = vrk::dos::burn::ImageFileName(w);
      // A dot anywhere in the word keeps the extension off. The 79-character limit counts the
      // extension: 75 characters without a dot just fit, 76 make 80 and give an empty name.
      const std::string full = w.find('.') == std::string::npos ? w + ".bnm" : w;
      Check(name == (full.size() > 79 ? std::string() : full));
      continue;
    }
    const char s =
        w.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(w[1]))) : '\0';
    if (kind == DspburnWord::Port) {
      Check(s >= '1' && s <= '4' && port == s - '1');
    } else {
      Check(port == -1);
      const char* const letters = "ghvwz";
      // strchr also finds the closing zero of the string, so a bare "-" would pass for a known
      // letter without the test of s.
      const char* at = s ? std::strchr(letters, s) : nullptr;
      Check((kind == DspburnWord::Illegal) == (at == nullptr));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> words;
  std::string word;
  // Eight words are more than the four Vrkwin reads, so words past its limit are tried too.
  // Neighbouring zero bytes give empty words.
  for (size_t i = 1; i < size && words.size() < 8; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  // The last word needs no zero byte after it.
  if (!word.empty() && words.size() < 8) words.push_back(word);
  switch (data[0] % 4) {
    case 0:
      Vrkwin(words);
      break;
    case 1:
      ServiceProgram<vrk::dos::VrkcalArguments>(words, vrk::dos::ParseVrkcalArguments,
                                                {2400, 4800, 9600, 19200, 38400, 57600, 115200}, 1);
      break;
    case 2:
      ServiceProgram<vrk::dos::VrkautoArguments>(words, vrk::dos::ParseVrkautoArguments,
                                                 {9600, 19200, 38400, 57600, 115200}, 3);
      break;
    default:
      Dspburn(words);
      break;
  }
  return 0;
}
