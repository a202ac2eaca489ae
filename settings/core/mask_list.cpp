/*
 * Converts lists of mask names to and from length-prefixed binary records, in memory or in an open
 * file. Both readers share the template ReadList and differ only in the callback that fetches
 * bytes, so the rules for damaged records are the same for both. The two writers must keep to one
 * layout.
 */
#include <cstring>

#include "platform/byte_order.h"
#include "platform/code_page.h"
#include "settings/core/mask.h"

namespace vrk {

namespace {

void PutLe16(std::string& out, int v) {
  uint8_t b[2];
  le::PutU16(b, static_cast<uint16_t>(v));
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}

// Reads through a callback that fills exactly n bytes or fails.
template <typename Read>
MaskListRead ReadList(Read&& read) {
  MaskListRead r;
  uint8_t b[2];
  if (!read(b, 2)) return r;
  const int16_t n = le::GetI16(b);
  if (n < 0) return r;
  r.HaveCount = true;
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    // From here on a failure returns the names read so far, with HaveCount set and Complete still
    // false.
    if (!read(b, 2)) return r;
    const int16_t len = le::GetI16(b);
    if (len <= 0) return r;
    bytes.resize(static_cast<size_t>(len));
    if (!read(bytes.data(), bytes.size())) return r;
    // Without a NUL, find gives npos and substr takes the whole name.
    const size_t nul = bytes.find('\0');
    r.Names.push_back(ToUtf8(std::string_view(bytes).substr(0, nul), CodePage::Windows1251));
  }
  r.Complete = true;
  return r;
}

}  // namespace

std::string EncodeMaskList(const std::vector<std::string>& utf8Names) {
  std::string out;
  PutLe16(out, static_cast<int>(utf8Names.size()));
  for (const std::string& name : utf8Names) {
    const std::string bytes = FromUtf8(name, CodePage::Windows1251);
    // The stored length includes the NUL: "a.mFD" has 5 bytes, is stored with length 6 and takes 8
    // bytes in all.
    PutLe16(out, static_cast<int>(bytes.size()) + 1);
    out += bytes;
    out.push_back('\0');
  }
  return out;
}

bool WriteMaskList(std::FILE* file, const std::vector<std::string>& utf8Names, int32_t& byteCount) {
  // The record is written item by item so that a failed write ends it where it happened.
  auto put = [&](const void* data, size_t n) {
    if (std::fwrite(data, 1, n, file) != n) return false;
    // Only items written in full are counted.
    byteCount += static_cast<int32_t>(n);
    return true;
  };
  std::string head;
  PutLe16(head, static_cast<int>(utf8Names.size()));
  if (!put(head.data(), 2)) return false;
  for (const std::string& name : utf8Names) {
    std::string bytes = FromUtf8(name, CodePage::Windows1251);
    std::string len;
    PutLe16(len, static_cast<int>(bytes.size()) + 1);
    if (!put(len.data(), 2)) return false;
    bytes.push_back('\0');
    if (!put(bytes.data(), bytes.size())) return false;
  }
  return true;
}

MaskListRead ReadMaskListFrom(std::FILE* file) {
  return ReadList([file](void* dst, size_t n) { return std::fread(dst, 1, n, file) == n; });
}

MaskListRead DecodeMaskList(const uint8_t* data, size_t size, size_t* used) {
  size_t pos = 0;
  MaskListRead r = ReadList([&](void* dst, size_t n) {
    // pos never exceeds size, so the subtraction cannot wrap, whereas pos + n could.
    if (size - pos < n) return false;
    std::memcpy(dst, data + pos, n);
    pos += n;
    return true;
  });
  if (used) *used = pos;
  return r;
}

// The ".." is refused anywhere in the name, so "a..b.mFD" fails too.
bool IsSafeMaskName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace vrk
