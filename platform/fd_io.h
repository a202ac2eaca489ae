// Reads and writes on a non-blocking descriptor with a total time-out on the process clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrk {

struct FdIoResult {
  int count = 0;        // bytes moved, or -1 when the call failed with nothing moved
  int error = 0;        // errno of the failure
  bool hungUp = false;  // the other side has gone (end of file, EIO or POLLHUP)
};

// Reads until n bytes arrived (untilFull) or any bytes arrived, or timeoutMs passed.
FdIoResult ReadWithDeadline(int fd, void* buf, size_t n, uint32_t timeoutMs, bool untilFull);
// Writes until n bytes went out or timeoutMs passed.
FdIoResult WriteWithDeadline(int fd, const void* buf, size_t n, uint32_t timeoutMs);

}  // namespace vrk
