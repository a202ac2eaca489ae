/*
 * Finds one key's value in INI text and turns it into plain UTF-8. IniValueInText walks the text
 * with NextLine, which hands out one logical line at a time; a header goes through SectionOf to
 * switch the wanted section on or off, and a matching key's value passes through UnescapeValue,
 * then TextOf. Names and values are decoded in UTF-16, whose units the numeric escapes name, and
 * go back to UTF-8 at the end. ReadIniValue feeds the same path from a file after the size check;
 * IniFileUnreadReason explains separately why a file would not be read.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/code_page.h"
#include "platform/system_error.h"

namespace vrk {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool IsLineSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsSpecial(char c) {
  return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// UTF-8 into UTF-16; a byte that starts no valid sequence becomes U+FFFD.
void AppendUtf8(std::u16string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int more = 0;
    char32_t cp = 0, least = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3, cp = b & 0x07, least = 0x10000;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    bool valid = i + static_cast<size_t>(more) < s.size();
    for (int k = 1; valid && k <= more; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80)
        valid = false;
      else
        cp = (cp << 6) | (c & 0x3F);
    }
    // The value must need the length it was written in: C0 AF decodes to 0x2F, below the least
    // 0x80, and is refused. Only the lead byte is passed over, so AF is tried next and gives a
    // second U+FFFD.
    if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper ten bits 0x3D give D83D, its lower ten 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(more) + 1;
  }
}

// UTF-16 into UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    out += Utf8Of(cp);
  }
  return out;
}

int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next logical line from pos: its start and length, and where its first '=' outside quotes
// is. A quoted newline and a newline after '\' continue the line; ';' at its start makes a
// comment line, elsewhere outside quotes it ends the line.
bool NextLine(std::string_view d, size_t& pos, size_t& start, size_t& length, size_t& equals) {
  const size_t n = d.size();
  bool inQuotes = false;
  equals = kNone;
  start = pos;
  while (start < n && IsLineSpace(d[start])) ++start;
  size_t i = start;
  bool ended = false;
  while (i < n && !ended) {
    if (!IsSpecial(d[i])) {
      ++i;
      continue;
    }
    const char ch = d[i++];
    if (ch == '=') {
      if (!inQuotes && equals == kNone) equals = i - 1;
    } else if (ch == '\n' || ch == '\r') {
      if (i == start + 1) {
        ++start;
      } else if (!inQuotes) {
        --i;
        ended = true;
      }
    } else if (ch == '\\') {
      if (i < n) {
        // The character after '\' is passed over unseen, so \" does not toggle the quotes; a CR LF
        // or LF CR pair counts as one line break.
        const char next = d[i++];
        if (i < n && ((next == '\n' && d[i] == '\r') || (next == '\r' && d[i] == '\n'))) ++i;
      }
    } else if (ch == '"') {
      inQuotes = !inQuotes;
    } else if (i == start + 1) {  // ';' opening a comment line
      while (i < n && d[i] != '\n' && d[i] != '\r') ++i;
      while (i < n && IsLineSpace(d[i])) ++i;
      start = i;
    } else if (!inQuotes) {  // ';' opening a comment after the value
      // Leaving ';' unread makes it the first character of the next call, which drops it as a
      // comment line: "a=1 ; note" yields "a=1 " and then nothing of the note.
      --i;
      ended = true;
    }
  }
  pos = i;
  length = i - start;
  return length > 0;
}

// A section or key name: '\' stands for '/', %XX and %UXXXX for a character.
std::string NameOf(std::string_view raw) {
  std::u16string in, out;
  AppendUtf8(in, raw);
  size_t i = 0;
  while (i < in.size()) {
    const char16_t ch = in[i];
    if (ch == '\\') {
      out += u'/';
      ++i;
      continue;
    }
    if (ch != '%' || i + 1 == in.size()) {
      out += ch;
      ++i;
      continue;
    }
    // %20 takes two digits from i + 1, %U0416 four from i + 2. When digits are missing or wrong,
    // only the '%' is copied and the rest is read as ordinary text, so "50%z" stays as it is.
    size_t first = i + 1, digits = 2;
    if (in[first] == 'U') ++first, digits = 4;
    bool ok = first + digits <= in.size();
    char16_t value = 0;
    for (size_t k = 0; ok && k < digits; ++k) {
      const int v = HexValue(in[first + k]);
      if (v < 0) ok = false;
      value = static_cast<char16_t>(value * 16 + v);
    }
    if (!ok) {
      out += u'%';
      ++i;
      continue;
    }
    // This is one UTF-16 unit: %UD83D%UDE00 adds two, which Utf16ToUtf8 joins into one character.
    out += value;
    i = first + digits;
  }
  return Utf16ToUtf8(out);
}

void ChopTrailingBlanks(std::u16string& s, size_t limit) {
  while (s.size() > limit && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
}

struct RawValue {
  std::u16string text;
  bool list = false;  // an unquoted ',' makes the value a list
};

// The value after '=': outer blanks dropped unless quoted, "..." quoting (which may stop and
// start again), '\' escapes (\a \b \f \n \r \t \v \" \? \' \\, \x hex, octal, a line break
// continuing the line; '\' before anything else is dropped), ',' outside quotes separating the
// items of a list. A direct port of the Qt side's state machine, jumps included.
RawValue UnescapeValue(std::string_view s) {
  static const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                     {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                     {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  RawValue value;
  std::u16string& out = value.text;
  const size_t n = s.size();
  size_t i = 0, chopLimit = 0;
  bool inQuotes = false, quoted = false;
  char16_t escape = 0;
  char ch = 0;

skipBlanks:
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
normal:
  // chopLimit protects what an escape produced: for a\t followed by two blanks, out is 2 long
  // here, so only the blanks go at the end and the tab stays.
  chopLimit = out.size();
  while (i < n) {
    switch (s[i]) {
      case '\\':
        ++i;
        if (i >= n) goto end;
        ch = s[i++];
        for (const auto& e : kEscapes) {
          if (ch == e[0]) {
            out += static_cast<char16_t>(e[1]);
            goto normal;
          }
        }
        if (ch == 'x') {
          escape = 0;
          if (i >= n) goto end;
          if (HexValue(static_cast<unsigned char>(s[i])) >= 0) goto hex;
        } else if (ch >= '0' && ch <= '7') {
          escape = static_cast<char16_t>(ch - '0');
          goto octal;
        } else if (ch == '\n' || ch == '\r') {
          if (i < n && (s[i] == '\n' || s[i] == '\r') && s[i] != ch) ++i;
        }
        // Reached after a line break and after any character that forms no escape: i is already
        // past both characters, so \q adds nothing to out.
        chopLimit = out.size();
        break;
      case '"':
        ++i;
        quoted = true;
        inQuotes = !inQuotes;
        // Blanks after a closing quote vanish, so "a" "b" reads as ab.
        if (!inQuotes) goto skipBlanks;
        break;
      case ',':
        if (!inQuotes) {
          value.list = true;
          // Each new item starts afresh, so text ends up holding the last item alone; TextOf looks
          // at list first and does not use it.
          out.clear();
          quoted = false;
          ++i;
          goto skipBlanks;
        }
        [[fallthrough]];
      default: {
        // Starting at i + 1 takes s[i] unconditionally, which is how a comma inside quotes gets
        // copied as text.
        size_t j = i + 1;
        while (j < n && s[j] != '\\' && s[j] != '"' && s[j] != ',') ++j;
        AppendUtf8(out, s.substr(i, j - i));
        i = j;
      }
    }
  }
  if (!quoted) ChopTrailingBlanks(out, chopLimit);
  goto end;

hex:
  if (i >= n) {
    out += escape;
    goto end;
  }
  if (const int v = HexValue(static_cast<unsigned char>(s[i])); v >= 0) {
    // Hex digits are taken as long as they come and the value wraps to 16 bits: \x12345 gives
    // 0x2345.
    escape = static_cast<char16_t>((escape << 4) + v);
    ++i;
    goto hex;
  }
  out += escape;
  goto normal;

octal:
  if (i >= n) {
    out += escape;
    goto end;
  }
  if (s[i] >= '0' && s[i] <= '7') {
    escape = static_cast<char16_t>((escape << 3) + (s[i] - '0'));
    ++i;
    goto octal;
  }
  out += escape;
  goto normal;

end:
  return value;
}

bool StartsWith(const std::u16string& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && std::u16string_view(s).substr(0, prefix.size()) == prefix;
}

// A value as text: "@@" stands for a leading '@'; the typed forms "@String(...)" and
// "@ByteArray(...)" hold text, the other typed forms none.
std::string TextOf(const RawValue& raw) {
  if (raw.list) return {};
  const std::u16string& s = raw.text;
  if (!s.empty() && s[0] == u'@') {
    if (s.back() == u')') {
      // Eight characters of prefix and the closing ')' go: @String(ab) is 11 long and leaves
      // substr(8, 2).
      if (StartsWith(s, u"@String(")) return Utf16ToUtf8(s.substr(8, s.size() - 9));
      if (StartsWith(s, u"@ByteArray(")) {
        std::string bytes;
        // Each unit stands for one byte, and the bytes together are read as UTF-8: \xd0\x96
        // unescapes to two units, then becomes the one character U+0416.
        for (char16_t c : s.substr(11, s.size() - 12))
          bytes += c <= 0xFF ? static_cast<char>(c) : '?';
        std::u16string text;
        AppendUtf8(text, bytes);
        return Utf16ToUtf8(text);
      }
      for (std::u16string_view typed :
           {u"@Variant(", u"@DateTime(", u"@Rect(", u"@Size(", u"@Point("})
        if (StartsWith(s, typed)) return {};
      if (s == u"@Invalid()") return {};
    }
    if (StartsWith(s, u"@@")) return Utf16ToUtf8(s.substr(1));
  }
  return Utf16ToUtf8(s);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The name a section header gives: "general" is the top level, "%general" the section named so.
std::string SectionOf(std::string_view header) {
  std::string_view inside = header.substr(1);
  // Text after ']' is ignored; without a ']' the rest of the line is the name.
  if (const size_t close = inside.find(']'); close != kNone) inside = inside.substr(0, close);
  inside = Trimmed(inside);
  if (SameName(std::string(inside), "general")) return {};
  // Checked before NameOf, which would keep the '%' because "ge" is no pair of hex digits. The
  // spelling is kept: [%General] gives "General".
  if (SameName(std::string(inside), "%general")) return std::string(inside.substr(1));
  return NameOf(inside);
}

}  // namespace

long long OversizedIniFile(const std::string& path) {
  struct stat st;
  // A missing path, a directory or a device counts as not oversized; the callers' own opening
  // deals with those.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > kIniFileSizeLimit ? static_cast<long long>(st.st_size) : 0;
}

std::string IniFileUnreadReason(const std::string& path) {
  if (const long long size = OversizedIniFile(path); size != 0)
    return "слишком велик: " + std::to_string(size) + " байт, а допустимо не больше " +
           std::to_string(kIniFileSizeLimit);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string() : SystemErrorText(errno);
  struct stat st;
  int err = 0;
  // A directory opens read-only without error, so it has to be told apart here. The error is saved
  // before close, which may change errno.
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  ::close(fd);
  return err != 0 ? SystemErrorText(err) : std::string();
}

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section,
                                        const std::string& key) {
  if (OversizedIniFile(path) != 0) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return IniValueInText(text, section, key);
}

std::optional<std::string> IniValueInText(std::string_view text, const std::string& section,
                                          const std::string& key) {
  // Left in place, the mark would hide a '[' or become part of the first key's name.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<std::string> found;
  // Lines before the first header belong to the top level, which callers name with an empty
  // section.
  bool inSection = section.empty();
  size_t pos = 0, start = 0, length = 0, equals = 0;
  while (NextLine(text, pos, start, length, equals)) {
    const std::string_view line = text.substr(start, length);
    if (line.front() == '[') {
      // A section may appear several times; each header decides anew, so all its parts are
      // searched.
      inSection = SameName(SectionOf(line), section);
      continue;
    }
    if (!inSection || equals == kNone) continue;
    const size_t at = equals - start;
    if (!SameName(NameOf(Trimmed(line.substr(0, at))), key)) continue;
    found = TextOf(UnescapeValue(line.substr(at + 1)));  // the last of a key counts
  }
  return found;
}

}  // namespace vrk
