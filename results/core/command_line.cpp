/*
 * Tests a word for a configuration name first, then for leading digits, then for the start switch
 * and result-file names. The requests gather in one struct, so a later word of the same kind
 * replaces the earlier one.
 */
#include "results/core/command_line.h"

#include <cctype>
#include <climits>

#include "results/core/pair_files.h"

namespace vrk {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Has(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

}  // namespace

void ParseCommandWord(const std::string& word, CommandLineRequests& req) {
  if (word.empty()) return;
  const std::string up = Upper(word);
  if (Has(up, ".CFG")) {
    req.ConfigRequested = true;
    req.ConfigFileArg = word;
    return;
  }
  long long n = 0;
  // Reads leading digits only: "16abc" gives 16, a port, and "9600" a speed. Growth stops once n
  // reaches INT_MAX, so a long run of digits cannot overflow. No digits, or zero, leads to the
  // text tests.
  for (size_t i = 0; i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])); ++i)
    n = n < INT_MAX ? n * 10 + (up[i] - '0') : n;
  if (n > INT_MAX) n = INT_MAX;
  if (n <= 0) {
    // The switch is a word of its own: a path through a folder such as "onboard" is a path.
    if (up == "/ON") {
      req.AutoStartRequested = true;
    } else if (Has(up, ".VWR") || Has(up, ".VWD") || Has(up, ".VDD") || Has(up, ".VDR")) {
      req.ResultFileRequested = true;
      req.ResultFileArg = word;
    }
  } else if (n > 16) {
    req.SpeedRequested = true;
    req.SpeedArg = static_cast<int>(n);
  } else {
    req.PortRequested = true;
    req.PortArg = static_cast<int>(n);
  }
}

CommandLineRequests ParseCommandLine(const std::vector<std::string>& words) {
  CommandLineRequests req;
  for (size_t i = 0; i < words.size() && i < 4; ++i) ParseCommandWord(words[i], req);
  return req;
}

int ResultFileKind(const std::string& path) {
  const std::string name = FileNamePart(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return -1;
  // At most three letters count, so "a.vwrx" is kind 1; a point at the very end gives an empty
  // extension and -1.
  const std::string ext = Upper(name.substr(dot + 1, 3));
  if (ext == "VWD" || ext == "VWR") return 1;
  if (ext == "VDD" || ext == "VDR") return 0;
  return -1;
}

}  // namespace vrk
