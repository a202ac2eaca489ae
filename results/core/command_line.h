// The program's command line: up to four blank-separated words, each classified on its
// upper-case form into a request.
#pragma once

#include <string>

namespace vrk {

struct CommandLineRequests {
  bool ConfigRequested = false;
  std::string ConfigFileArg;
  bool PortRequested = false;
  int PortArg = 0;
  bool SpeedRequested = false;
  int SpeedArg = 0;
  bool AutoStartRequested = false;
  bool ResultFileRequested = false;
  std::string ResultFileArg;  // the word as typed: file names keep their case
};

void ParseCommandWord(const std::string& word, CommandLineRequests& req);
CommandLineRequests ParseCommandLine(const std::string& text);

// Result-file kind of a name by the three letters after the last point of its file-name part:
// 1 this program's pair, 0 the DOS version's, -1 neither.
int ResultFileKind(const std::string& path);

}  // namespace vrk
