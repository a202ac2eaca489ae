/*
 * Reads mask files into pairs of limit curves, sums the curves of several files into one mask, and
 * turns a mask back into text lines. CombineMasks drives the reading: it finds each file by name,
 * reads and parses it, and adds the upper and lower curves to those gathered so far. The parser
 * works on views into the text passed in, so that text must stay alive while its lines are in use.
 * The text helpers convert between windows-1251 bytes and UTF-8 lines, and NormalizeMaskText puts
 * in the '=' separators that the parser relies on to tell the two lists apart.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/code_page.h"
#include "platform/small_file.h"
#include "settings/core/mask.h"

namespace vrk {

namespace {

constexpr int32_t kAqua = 0xFFFF00;
constexpr int32_t kRed = 0x0000FF;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Splits into lines at LF, without the CR of a CR LF end; a last line without its end counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

// Converting a double beyond the range of float is undefined in C++, so such a value becomes an
// infinity first: 1e39 gives plus infinity. NaN fails both tests and goes through the cast.
float ToF32(double v) {
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Takes x and y from one line: "  300 -1.5" gives (300, -1.5). Characters stuck to the x are
// passed over with it, so "12abc 5" gives (12, 5), and a line with one number gets y = 0.
MaskPoint ParsePoint(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const double x = ScanMaskNumber(line.substr(i));
  // The y follows the run of non-white characters that holds x, and the blanks after it.
  while (i < line.size() && !IsBlank(line[i])) ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const double y = ScanMaskNumber(line.substr(i));
  return {ToF32(x), ToF32(y)};
}

bool IsHeader(std::string_view line) {
  return !line.empty() && (line[0] == '=' || line[0] == ';');
}

// Reads one list from line index i on, up to its '=' line. False when the file ends first.
bool ReadList(const std::vector<std::string_view>& lines, size_t& i, MaskCurve& out, int& count) {
  int n = 0;
  for (; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line[0] == '=') {
      // A single point forms no segment to test against or draw, so such a list counts as empty.
      count = n >= 2 ? n : 0;
      ++i;
      return true;
    }
    if (!line.empty() && line[0] == ';') continue;
    // Points past the 300th are dropped, but the loop goes on because the closing '=' line must
    // still be found for the list to count.
    if (n >= kMaskPoints) continue;
    out[n++] = ParsePoint(line);
  }
  // count is left untouched here, so the caller's 0 stands even though out may already hold
  // points.
  return false;
}

}  // namespace

void InitMaskTable(MaskTable& table) {
  for (int k = 0; k < kMaskTableSize; ++k) {
    TMASK& m = table[k];
    m.Active = false;
    m.UpperCount = 0;
    m.LowerCount = 0;
    m.Recheck = false;
    m.Files.clear();
    m.Color = (k == 0 || k == 3 || k == 8) ? kAqua : kRed;
  }
}

std::string MaskPattern(int kind, bool alternate) {
  static const char* const kPatterns[kMaskKinds] = {"*.mFD", "*.mGD", "*.mSR", "*.mSP", "*.m1R",
                                                    "*.mKN", "*.mFR", "*.mFP", "*.mFZ"};
  if (kind == 0 && alternate) return "*.vma";
  if (kind == 1 && alternate) return "*.vmd";
  if (kind < 0 || kind >= kMaskKinds) return "*.*";
  return kPatterns[kind];
}

// Measures the longest number at the start of text by hand and only then converts it, so the
// accepted syntax is fixed here and does not depend on the locale.
double ScanMaskNumber(std::string_view text, size_t* used) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t mantissa = i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A lone sign or point has no digits and is no number; nothing counts as taken, not even the
  // sign.
  if (digits == 0) {
    if (used) *used = 0;
    return 0;
  }
  size_t end = i;
  bool negativeExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool neg = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) neg = text[j++] == '-';
    // The exponent belongs to the number only if a digit follows: "5e+" reads as 5 with one
    // character used, while "5e+2" reads as 500 with four.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      end = j;
      negativeExponent = neg;
    }
  }
  if (used) *used = end;
  // The sign is left out of the copy because from_chars rejects a leading '+'; it is applied on
  // return.
  std::string number(text.substr(mantissa, end - mantissa));
  if (number[0] == '.') number.insert(number.begin(), '0');
  double value = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves value unchanged when the result is out of range, so it is set here: 1e400
  // becomes infinity and 1e-400 becomes 0.
  if (r.ec == std::errc::result_out_of_range)
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -value : value;
}

// The '=' line that ends the upper list may also be the heading of the lower one; ReadList steps
// past it, and further heading lines are skipped before the lower points. Each early return leaves
// the counts not yet reached at 0.
MaskFileData ParseMaskFile(std::string_view text) {
  MaskFileData d;
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && IsHeader(lines[i])) ++i;
  if (i == lines.size()) return d;
  int count = 0;
  if (!ReadList(lines, i, d.Upper, count)) return d;
  d.UpperCount = count;
  while (i < lines.size() && IsHeader(lines[i])) ++i;
  if (i == lines.size()) return d;
  count = 0;
  if (ReadList(lines, i, d.Lower, count)) d.LowerCount = count;
  return d;
}

MaskFileData ReadMaskFile(const std::string& path, int* error) {
  std::string bytes;
  const int err = ReadSmallFile(path, kMaskFileLimit, bytes);
  if (error) *error = err;
  if (err != 0) return {};
  return ParseMaskFile(bytes);
}

// Merges two curves that are both sorted by ascending x. Where only one has a point, the other is
// interpolated there; outside the other's range the point is copied unchanged. With p = (0,1),
// (10,3) and q = (0,2), (20,4) the result is (0,3), (10,6), (20,4): at x = 10 q gives 3, added to
// p's 3.
void AddMaskCurve(int index, int32_t& count, MaskCurve& p, const MaskCurve& q, int m) {
  m = std::clamp(m, 0, kMaskPoints);
  // The first file replaces the curve even when it is empty, so the points of an earlier selection
  // do not survive.
  if (index == 0) {
    std::copy_n(q.begin(), m, p.begin());
    count = m;
    return;
  }
  const int n = std::clamp<int>(count, 0, kMaskPoints);
  // The old points are copied because p is overwritten while they are still being read.
  const MaskCurve o = p;
  // Slope of a curve between two of its points; a vertical step adds nothing in between.
  auto slope = [](const MaskPoint& a, const MaskPoint& b) {
    const float dx = b.x - a.x;
    return dx != 0 ? (b.y - a.y) / dx : 0.0f;
  };
  int i = 0, k = 0, j = 0;
  while ((k < n || j < m) && i < kMaskPoints) {
    if (j == m) {
      p[i] = o[k++];
    } else if (k == n) {
      p[i] = q[j++];
    } else if (o[k].x > q[j].x) {
      if (k == 0) {
        p[i] = q[j];
      } else {
        const float s = slope(o[k - 1], o[k]);
        p[i] = {q[j].x, (q[j].x - o[k - 1].x) * s + (o[k - 1].y + q[j].y)};
      }
      // Only the curve whose point was used moves on; the other keeps its point for the next
      // comparison.
      ++j;
    } else if (o[k].x == q[j].x) {
      p[i] = {o[k].x, o[k].y + q[j].y};
      ++k;
      ++j;
    } else {
      if (j == 0) {
        p[i] = o[k];
      } else {
        const float s = slope(q[j - 1], q[j]);
        p[i] = {o[k].x, (o[k].x - q[j - 1].x) * s + (q[j - 1].y + o[k].y)};
      }
      ++k;
    }
    ++i;
  }
  count = i;
}

std::string ResolveMaskFile(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  const std::string exact = folder + "/" + name;
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact;
  // Letters are folded byte by byte; the cast to unsigned char is needed because tolower is
  // undefined for negative values other than EOF.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const std::string want = lower(name);
  // The error_code forms make a missing or unreadable folder end the search with an empty result
  // instead of an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == want && it->is_regular_file(ec))
      return it->path().string();
  }
  return {};
}

void CombineMasks(TMASK& mask, std::vector<std::string>* tooLarge) {
  for (size_t i = 0; i < mask.Files.size(); ++i) {
    const MaskFileRef& f = mask.Files[i];
    const std::string path = ResolveMaskFile(f.Folder, f.Name);
    int error = 0;
    // A file that is not found still goes through AddMaskCurve as two empty lists, so that in
    // first place it clears the curves and later it adds nothing.
    const MaskFileData d = path.empty() ? MaskFileData{} : ReadMaskFile(path, &error);
    if (error == EFBIG && tooLarge) tooLarge->push_back(path);
    AddMaskCurve(static_cast<int>(i), mask.UpperCount, mask.Upper, d.Upper, d.UpperCount);
    AddMaskCurve(static_cast<int>(i), mask.LowerCount, mask.Lower, d.Lower, d.LowerCount);
  }
}

namespace {

// to_chars writes a '.' whatever the locale, which ScanMaskNumber needs to read the number back.
// The longest finite float takes 47 characters here, so the buffer is large enough.
std::string FixedPoint(float v) {
  char buf[64];
  auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buf, r.ptr);
}

std::string PointLine(const MaskPoint& p) {
  return "   " + FixedPoint(p.x) + "    " + FixedPoint(p.y);
}

}  // namespace

std::vector<std::string> CombinedMaskLines(const TMASK& mask, const std::string& path,
                                           const std::string& maskText,
                                           const std::string& unitText) {
  std::vector<std::string> lines;
  lines.push_back("==" + maskText + " " + path + " ");
  const std::string units = "==" + unitText + "1==" + unitText + "2 ";
  lines.push_back(units);
  for (int i = 0; i < std::clamp<int>(mask.UpperCount, 0, kMaskPoints); ++i)
    lines.push_back(PointLine(mask.Upper[i]));
  // Read back, this second unit line closes the upper list and separates it from the lower one.
  lines.push_back(units);
  for (int i = 0; i < std::clamp<int>(mask.LowerCount, 0, kMaskPoints); ++i)
    lines.push_back(PointLine(mask.Lower[i]));
  // Without a closing '=' line ReadList fails and the lower list would read back as empty.
  lines.push_back(std::string(21, '='));
  return lines;
}

std::string MaskTextBytes(const std::vector<std::string>& utf8Lines) {
  std::string out;
  for (const std::string& l : utf8Lines) {
    out += FromUtf8(l, CodePage::Windows1251);
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> MaskTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::string_view l : SplitLines(bytes)) lines.push_back(ToUtf8(l, CodePage::Windows1251));
  return lines;
}

// The first two lines become headings; after them s counts separator lines, and "==" lines are
// appended until there are two.
void NormalizeMaskText(std::vector<std::string>& lines) {
  while (lines.size() < 2) lines.push_back("==");
  for (int i = 0; i < 2; ++i)
    if (lines[i].rfind("==", 0) != 0) lines[i].insert(0, "==");
  int s = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    std::string& l = lines[i];
    // The first empty line becomes a separator and ends the scan: the lines after it stay as they
    // are and nothing is appended.
    if (l.empty()) {
      l = "==";
      s = 2;
      break;
    }
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    ++s;
    // A line such as "ab=cd" gets "==" in front because the parser looks only at the first
    // character; one that starts with '=' and contains "==" is left alone.
    if (eq != 0 || l.find("==") == std::string::npos) l.insert(0, "==");
  }
  while (s < 2) {
    lines.push_back("==");
    ++s;
  }
}

}  // namespace vrk
