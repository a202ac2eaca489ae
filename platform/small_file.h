// Reading a small file whole with its size checked first: a loader of a small text or record
// file refuses a file far larger than its format holds without reading a byte of it, so a
// mistaken or planted huge file costs neither time nor memory.
#pragma once

#include <cstddef>
#include <string>

namespace vrk {

// Reads path into bytes. Returns 0, the errno of the open or the read, or EFBIG when the file
// holds more than limit bytes (bytes stays empty; size, when given, gets the file's length).
// Only a regular file's length is known before reading; anything else is read up to limit + 1
// bytes, never waiting for a writer.
int ReadSmallFile(const std::string& path, size_t limit, std::string& bytes,
                  long long* size = nullptr);

// The reason a file was refused, e.g. "файл слишком велик (1024 МБ при допустимых 1 МБ)".
std::string TooLargeFileText(long long size, size_t limit);

}  // namespace vrk
