// The program's command line: up to four words, each classified on its upper-case form into a
// request. A word is one argument as the program received it, so a path with blanks is one
// word.
#pragma once

#include <string>
#include <vector>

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
CommandLineRequests ParseCommandLine(const std::vector<std::string>& words);

// Result-file kind of a name by the three letters after the last point of its file-name part:
// 1 this program's pair, 0 the DOS version's, -1 neither.
int ResultFileKind(const std::string& path);

}  // namespace vrk
