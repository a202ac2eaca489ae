// Writing a whole file so that a failed write never leaves a half-written file over a good one:
// the data go to a temporary file beside the target, which replaces the target only when it is
// complete and on disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vrk {

// Returns 0, or the errno of the step that failed (the old file is then left as it was). The
// temporary file is never followed through a symbolic link.
// mode is the new file's permission bits (owner-only for secrets).
int WriteFileReplacing(const std::string& path, const void* data, size_t size,
                       unsigned mode = 0644);
inline int WriteFileReplacing(const std::string& path, std::string_view data) {
  return WriteFileReplacing(path, data.data(), data.size());
}

}  // namespace vrk
