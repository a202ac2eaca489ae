/*
 * Appends failure messages to a log that is opened and closed for each entry. A mutex covers both
 * the started flag and the writing, so entries from several threads stay whole and one alone
 * empties the file.
 */
#include "platform/debug_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/program_folder.h"

namespace vrk {

namespace {

std::mutex gTraceMutex;
bool gTraceStarted = false;

}  // namespace

void DebugTrace(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 2);
  // The added newline ends the entry: "a\nb" is written as a CR LF b CR LF.
  for (char c : text + "\n") {
    if (c == '\n') line += '\r';
    line += c;
  }
  std::lock_guard<std::mutex> lock(gTraceMutex);
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  flags |= gTraceStarted ? O_APPEND : O_TRUNC;
  int fd = ::open(ProgramFile("debug.txt").c_str(), flags, 0644);
  if (fd < 0) return;
  // Only an emptied file starts the run, so the log never mixes in an older run's lines.
  gTraceStarted = true;
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // write may take just part of the line, so the loop goes on with the rest.
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
  ::close(fd);
}

void ResetDebugTraceRun() {
  std::lock_guard<std::mutex> lock(gTraceMutex);
  gTraceStarted = false;
}

}  // namespace vrk
