/*
 * Converts text between UTF-8 and two single-byte code pages by table lookup. TableFor fills a
 * page's table in both directions on first use, asking iconv for one byte at a time, and ToUtf8
 * and FromUtf8 then work from that table alone. Utf8Of stands apart and encodes a code point by
 * bit arithmetic.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace vrk {

namespace {

const char* IconvName(CodePage page) {
  return page == CodePage::Windows1251 ? "WINDOWS-1251" : "CP866";
}

// Converts a short text; false when iconv stops on an invalid or unconvertible sequence.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv's signature wants a non-const pointer, though it does not write to the input.
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  std::array<char, 16> buf;
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    // E2BIG just means buf is full: src and srcLeft have moved on, and the next round continues
    // with an empty buffer.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

// A code page maps single bytes, so the 256 decodings are computed once per code page.
struct Table {
  std::array<std::string, 256> toUtf8;
  std::unordered_map<std::string, char> fromUtf8;
};

const Table& TableFor(CodePage page) {
  static Table tables[2];
  static std::once_flag once[2];
  int i = page == CodePage::Windows1251 ? 0 : 1;
  // Concurrent first callers wait here until the table is complete; after that it is only read, so
  // lookups need no lock.
  std::call_once(once[i], [&] {
    Table& t = tables[i];
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      std::string s;
      // ASCII maps to itself without iconv, so it converts even when iconv_open fails.
      bool defined =
          b < 0x80 ? (s = std::string(1, c), true)
                   : Convert("UTF-8", IconvName(page), std::string_view(&c, 1), s) && !s.empty();
      if (!defined) {
        // The control character of the same number (two UTF-8 bytes for 0x80..0xFF).
        s.clear();
        // For 0x98 this gives 0xC0 | 2 = C2 and 0x80 | 0x18 = 98, the UTF-8 form of U+0098.
        s += static_cast<char>(0xC0 | (b >> 6));
        s += static_cast<char>(0x80 | (b & 0x3F));
      }
      t.toUtf8[b] = s;
      // The key is the whole UTF-8 sequence; should two bytes decode alike, emplace keeps the
      // lower one.
      t.fromUtf8.emplace(s, c);
    }
  });
  return tables[i];
}

// Length of the UTF-8 sequence starting with lead, 0 when lead cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, CodePage page) {
  const Table& t = TableFor(page);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) out += t.toUtf8[b];
  return out;
}

std::string FromUtf8(std::string_view utf8, CodePage page) {
  const Table& t = TableFor(page);
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    size_t len = SequenceLength(static_cast<unsigned char>(utf8[i]));
    // A bad lead byte or a sequence cut off by the end of the text is taken as a single byte,
    // which is no key in the table and so becomes '?'.
    if (len == 0 || i + len > utf8.size()) len = 1;
    auto it = t.fromUtf8.find(std::string(utf8.substr(i, len)));
    out += it == t.fromUtf8.end() ? '?' : it->second;
    i += len;
  }
  return out;
}

// Picks one to four bytes by the size of c: 0x416 gives D0 96. The range is not checked, so c must
// be a valid code point.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace vrk
