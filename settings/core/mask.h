#pragma once
// Masks: pairs of limit curves that measured characteristics are tested against and drawn
// beside. One mask per characteristic kind; each is the point-by-point sum of the mask files
// the operator chose for the kind. Plain C++ so that the file and list readers can be fuzzed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

inline constexpr int kMaskPoints = 300;    // points per limit curve
inline constexpr int kMaskKinds = 9;       // kinds 0 to 8
inline constexpr int kMaskTableSize = 10;  // the table keeps one spare entry

struct MaskPoint {
  float x = 0;
  float y = 0;
};
using MaskCurve = std::array<MaskPoint, kMaskPoints>;

// One chosen mask file: the bare name as shown and stored, and the folder it was found in,
// where it is opened.
struct MaskFileRef {
  std::string Name;    // UTF-8, no folder
  std::string Folder;  // without a trailing slash
  bool operator==(const MaskFileRef&) const = default;
};

struct TMASK {
  MaskCurve Upper{};
  MaskCurve Lower{};
  int32_t UpperCount = 0;
  int32_t LowerCount = 0;
  bool Active = false;
  std::vector<MaskFileRef> Files;  // combined in this order
  bool Recheck = false;            // changed since the charts last tested their points
  int32_t Color = 0;               // TColor (0x00BBGGRR)
};
using MaskTable = std::array<TMASK, kMaskTableSize>;

// The table as the settings dialog builds it: every kind inactive and empty, kinds 0, 3 and 8
// aqua, the others red.
void InitMaskTable(MaskTable& table);

// The characteristic kinds.
enum MaskKind : int {
  kMaskAf = 0,          // A(f)
  kMaskGd = 1,          // group delay
  kMaskSnL = 2,         // S/N(L), sine
  kMaskSnPsL = 3,       // psophometric S/N(L), sine
  kMaskSnL131 = 4,      // S/N(L), O.131
  kMaskDistortion = 5,  // K+(L)
  kMaskSnF = 6,         // S/N(f), sine
  kMaskSnPsF = 7,       // psophometric S/N(f), sine
  kMaskZ = 8,           // Z(f)
};

// The file pattern of a kind, "*.mFD" ...; for kinds 0 and 1 the second extension when
// alternate is set ("*.vma", "*.vmd").
std::string MaskPattern(int kind, bool alternate = false);

// --- Mask files -------------------------------------------------------------------------------

struct MaskFileData {
  MaskCurve Upper{};
  MaskCurve Lower{};
  int UpperCount = 0;  // 0 for a list with fewer than 2 points or without its ending '=' line
  int LowerCount = 0;
};

// Reads the text of a mask file (any byte content; lines end in LF or CR LF).
MaskFileData ParseMaskFile(std::string_view text);
// Two lists of 300 points with their header lines take some 20 KB: a file far larger than
// this is no mask and is not read.
inline constexpr size_t kMaskFileLimit = 1 << 20;

// Reads a mask file from disk; a file that cannot be opened gives two empty lists. error, when
// given, gets 0, the errno of the open or the read, or EFBIG for a file larger than
// kMaskFileLimit, which is refused before a byte of it is read.
MaskFileData ReadMaskFile(const std::string& path, int* error = nullptr);

// A number at the start of text as the mask reader takes it: sign, digits, point and exponent
// only; text that is no number reads 0. used is the number of characters taken.
double ScanMaskNumber(std::string_view text, size_t* used = nullptr);

// Adds a file's curve q (m points) to the curve p (count n, in/out): the first file (index 0)
// replaces it, later ones are summed on the union of the abscissas, at most 300 points.
void AddMaskCurve(int index, int32_t& count, MaskCurve& p, const MaskCurve& q, int m);

// Rebuilds a kind's curves from its files (in list order). A kind without files keeps its
// curves. tooLarge, when given, gets the files refused for their size (they count as empty).
void CombineMasks(TMASK& mask, std::vector<std::string>* tooLarge = nullptr);

// The path a chosen file is opened under: the name in its folder, matched without regard to
// letter case when no file of exactly that name exists. Empty when there is none.
std::string ResolveMaskFile(const std::string& folder, const std::string& name);

// The lines of the combined-mask file (without line ends, UTF-8): the header with the full path
// of the file, the unit line, the upper points, the unit line again, the lower points, the
// closing line. unitText is the string table's "ед.изм".
std::vector<std::string> CombinedMaskLines(const TMASK& mask, const std::string& path,
                                           const std::string& maskText,
                                           const std::string& unitText);

// Lines as a file of the Windows program: windows-1251, each line ended by CR LF.
std::string MaskTextBytes(const std::vector<std::string>& utf8Lines);
// The lines of a windows-1251 text (LF or CR LF line ends) in UTF-8.
std::vector<std::string> MaskTextLines(std::string_view bytes);
// The editor's separator repair before a save (a text of fewer than two lines is first padded
// with "==" lines).
void NormalizeMaskText(std::vector<std::string>& lines);

// --- Mask lists in configuration and result files ---------------------------------------------

// Names as a MaskList record: int16 count, then per name int16 length + 1 and the name in
// windows-1251 with its NUL.
std::string EncodeMaskList(const std::vector<std::string>& utf8Names);

// Writes a kind's list to an open binary file; byteCount grows by the bytes written. False at
// the first failed write (where it stops).
bool WriteMaskList(std::FILE* file, const std::vector<std::string>& utf8Names, int32_t& byteCount);

struct MaskListRead {
  bool HaveCount = false;          // the count could be read
  bool Complete = false;           // every name could be read
  std::vector<std::string> Names;  // the names read, UTF-8, up to each one's first NUL
};
// Reads one MaskList from the file's current position. A negative count or a length of 0 or
// less ends the read as a failed one.
MaskListRead ReadMaskListFrom(std::FILE* file);
MaskListRead DecodeMaskList(const uint8_t* data, size_t size, size_t* used = nullptr);

// A name from a stored list that may be opened: no folder part and no "..".
bool IsSafeMaskName(const std::string& name);

// --- Mask test and drawing --------------------------------------------------------------------

// True when value lies on or beyond the mask's upper or lower limit at x. Values of -999 or
// below (not measured) and NaN are never tested; an inactive mask is never violated.
bool MaskViolated(const TMASK& mask, float value, float x);

int ClipOutcode(double x, double y, double xmin, double xmax, double ymin, double ymax);
// Clips the segment to the rectangle in place. A segment wholly beyond one side is flattened
// onto the rectangle and true returned; false when the clipped segment lies inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double xmax,
                 double ymin, double ymax);

struct MaskVertex {
  double x = 0;
  double y = 0;
};
// The polygon of one limit curve in axis values: the curve clipped to the visible ranges
// [xL, xR] x [yB, yT], closed to the top (upper) or bottom edge; 2n + 2 vertices, none for
// fewer than 2 points. The y of the points are multiplied by yScale first.
std::vector<MaskVertex> MaskPolygon(const MaskPoint* p, int n, bool upper, double yScale, double xL,
                                    double xR, double yB, double yT);

// The y factor of the unit scaling: 1000 for group delay shown in microseconds
// (multi-frequency signal -1 with mcsDelayFactor > 1, O.81 -9 with o81DelayFactor > 1), 0.001
// for impedance (-7) in kilohms, else 1; 1 when scaling is off.
double MaskUnitScale(bool scaling, int signalType, double mcsDelayFactor, double o81DelayFactor,
                     double zUnitFactor);

// Which windows show a kind after its mask changed, by the current frame's signal type.
enum MaskRefreshTarget : unsigned {
  kRefreshFreqDiagram = 1,
  kRefreshFreqTable = 2,
  kRefreshLevelDiagram = 4,        // re-test and repaint
  kRefreshDistortionRetest = 8,    // re-test the distortion diagram
  kRefreshDistortionRepaint = 16,  // repaint it
};
unsigned MaskRefreshTargets(int kind, int signalType);

}  // namespace vrk
