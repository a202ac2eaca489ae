#pragma once
// The machine's load average (1, 5 and 15 minutes) as /proc/loadavg gives it: printed beside
// every figure, which another engineer's build on the same machine moves.
#include <fstream>
#include <string>

namespace vrk::bench {

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace vrk::bench
