#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/core/mask.h"
#include "tests/platform/sparse_file.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(VRK_TEST_DATA) + "/masks/" + name;
}

std::vector<MaskPoint> Points(const MaskCurve& c, int n) {
  return {c.begin(), c.begin() + n};
}

MATCHER_P2(Pt, x, y, "") {
  return arg.x == static_cast<float>(x) && arg.y == static_cast<float>(y);
}

using ::testing::ElementsAre;

TEST(MaskFileRead, Fixtures) {
  // The editor's template holds one point per list: too few, so both lists are empty.
  MaskFileData t = ReadMaskFile(Fixture("template.mFD"));
  EXPECT_EQ(t.UpperCount, 0);
  EXPECT_EQ(t.LowerCount, 0);

  // Header lines are skipped up to the first data line, so the lower points become the upper.
  MaskFileData e = ReadMaskFile(Fixture("upper_empty.mFD"));
  EXPECT_THAT(Points(e.Upper, e.UpperCount), ElementsAre(Pt(300, -1.5), Pt(3400, -2.5)));
  EXPECT_EQ(e.LowerCount, 0);

  MaskFileData s = ReadMaskFile(Fixture("no_separator.mSR"));
  EXPECT_EQ(s.UpperCount, 0);
  EXPECT_EQ(s.LowerCount, 0);
  MaskFileData c = ReadMaskFile(Fixture("no_closing.mSR"));
  EXPECT_THAT(Points(c.Upper, c.UpperCount), ElementsAre(Pt(10, 1), Pt(20, 2)));
  EXPECT_EQ(c.LowerCount, 0);

  MaskFileData b = ReadMaskFile(Fixture("blank_points.mKN"));
  EXPECT_THAT(Points(b.Upper, b.UpperCount), ElementsAre(Pt(0, 0), Pt(7, 0), Pt(5, 6)));
  EXPECT_THAT(Points(b.Lower, b.LowerCount), ElementsAre(Pt(1, 1), Pt(2, 2)));

  MaskFileData m = ReadMaskFile(Fixture("301_points.mFZ"));
  EXPECT_EQ(m.UpperCount, 300);
  EXPECT_THAT(m.Upper[299], Pt(299, 598));

  // A 200-character line is one point, not three pieces.
  MaskFileData l = ReadMaskFile(Fixture("long_line.mFR"));
  EXPECT_THAT(Points(l.Upper, l.UpperCount), ElementsAre(Pt(1.25, 2.5), Pt(5, 6)));

  MaskFileData n = ReadMaskFile(Fixture("numbers.mFP"));
  EXPECT_THAT(Points(n.Upper, n.UpperCount),
              ElementsAre(Pt(100, 0), Pt(-5, 1.5), Pt(2, 3), Pt(0, 0)));

  MaskFileData missing = ReadMaskFile(Fixture("no such file.mFD"));
  EXPECT_EQ(missing.UpperCount + missing.LowerCount, 0);
}

TEST(MaskFileRead, NumberScanner) {
  struct Case {
    const char* text;
    double value;
    size_t used;
  } cases[] = {
      {"+1e2", 100, 4},   {"0x10", 0, 1},  {"-.5", -0.5, 3},       {"1.5e", 1.5, 3},
      {"1e-2x", 0.01, 4}, {"inf", 0, 0},   {"nan", 0, 0},          {".", 0, 0},
      {"-", 0, 0},        {"12,5", 12, 2}, {"1e400", HUGE_VAL, 5}, {"1e-400", 0, 6},
  };
  for (const Case& c : cases) {
    size_t used = 99;
    EXPECT_EQ(ScanMaskNumber(c.text, &used), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

MaskCurve Curve(std::initializer_list<MaskPoint> pts) {
  MaskCurve c{};
  std::copy(pts.begin(), pts.end(), c.begin());
  return c;
}

TEST(MaskCombine, SumOnTheUnionOfAbscissas) {
  MaskCurve p{};
  int32_t n = 0;
  AddMaskCurve(0, n, p, Curve({{0, 10}, {100, 20}}), 2);
  AddMaskCurve(1, n, p, Curve({{50, 1}, {150, 3}}), 2);
  EXPECT_THAT(Points(p, n), ElementsAre(Pt(0, 10), Pt(50, 16), Pt(100, 22), Pt(150, 3)));

  // Disjoint ranges concatenate.
  AddMaskCurve(0, n, p, Curve({{0, 1}, {10, 2}}), 2);
  AddMaskCurve(1, n, p, Curve({{20, 5}, {30, 6}}), 2);
  EXPECT_THAT(Points(p, n), ElementsAre(Pt(0, 1), Pt(10, 2), Pt(20, 5), Pt(30, 6)));

  // An empty later file leaves the curve; an empty first file empties it.
  AddMaskCurve(1, n, p, MaskCurve{}, 0);
  EXPECT_EQ(n, 4);
  AddMaskCurve(0, n, p, MaskCurve{}, 0);
  EXPECT_EQ(n, 0);
}

TEST(MaskCombine, KeepsTheFirst300ByX) {
  MaskCurve a{}, b{};
  for (int i = 0; i < 200; ++i) a[i] = {static_cast<float>(2 * i), 1};
  for (int i = 0; i < 200; ++i) b[i] = {static_cast<float>(2 * i + 1), 1};
  MaskCurve p{};
  int32_t n = 0;
  AddMaskCurve(0, n, p, a, 200);
  AddMaskCurve(1, n, p, b, 200);
  ASSERT_EQ(n, 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i].x, static_cast<float>(i));
}

TEST(MaskCombine, FilesOfAKind) {
  test::TempFolder dir;
  std::ofstream(dir.File("a.mFD"), std::ios::binary)
      << "==\r\n0 10\r\n100 20\r\n==\r\n0 -10\r\n100 -20\r\n==\r\n";
  // Found whatever the letter case of its stored name.
  std::ofstream(dir.File("B.MFD"), std::ios::binary) << "==\r\n50 1\r\n150 3\r\n==\r\n==\r\n";
  TMASK m;
  m.Files = {{"a.mFD", dir.Path()}, {"a.mFD", dir.Path()}};
  CombineMasks(m);
  EXPECT_THAT(Points(m.Upper, m.UpperCount), ElementsAre(Pt(0, 20), Pt(100, 40)));
  EXPECT_THAT(Points(m.Lower, m.LowerCount), ElementsAre(Pt(0, -20), Pt(100, -40)));

  m.Files = {{"a.mFD", dir.Path()}, {"b.mfd", dir.Path()}, {"gone.mFD", dir.Path()}};
  CombineMasks(m);
  EXPECT_THAT(Points(m.Upper, m.UpperCount),
              ElementsAre(Pt(0, 10), Pt(50, 16), Pt(100, 22), Pt(150, 3)));
  EXPECT_EQ(m.LowerCount, 2);

  // No files: the curves stay.
  m.Files.clear();
  CombineMasks(m);
  EXPECT_EQ(m.UpperCount, 4);
}

// A file far larger than any mask (a valid mask at its start) is refused by its size before a
// byte of it is read, counts as empty and is named to the caller.
TEST(MaskCombine, AFileTooLargeToBeAMaskIsNotRead) {
  test::TempFolder dir;
  const std::string mask = "==\r\n0 10\r\n100 20\r\n==\r\n==\r\n";
  std::ofstream(dir.File("a.mFD"), std::ios::binary) << mask;
  ASSERT_TRUE(test::MakeSparseFile(dir.File("huge.mFD"), mask + "0 99\r\n"));
  const long long before = test::BytesReadSoFar();
  int error = 0;
  const MaskFileData d = ReadMaskFile(dir.File("huge.mFD"), &error);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(d.UpperCount, 0);

  TMASK m;
  m.Files = {{"a.mFD", dir.Path()}, {"huge.mFD", dir.Path()}};
  std::vector<std::string> tooLarge;
  CombineMasks(m, &tooLarge);
  EXPECT_LT(test::BytesReadSoFar() - before, test::kReadNothingMuch);
  EXPECT_THAT(tooLarge, ElementsAre(dir.File("huge.mFD")));
  EXPECT_THAT(Points(m.Upper, m.UpperCount), ElementsAre(Pt(0, 10), Pt(100, 20)));
  EXPECT_EQ(ReadMaskFile(dir.File("a.mFD"), &error).UpperCount, 2);
  EXPECT_EQ(error, 0);
}

TEST(MaskFileWrite, CombinedMaskRoundTrip) {
  TMASK m;
  m.Upper[0] = {0, 10};
  m.Upper[1] = {100, 20.5f};
  m.UpperCount = 2;
  const auto lines = CombinedMaskLines(m, "/home/оператор/MASKS/сумма.mFD", "Маска", "ед.изм");
  EXPECT_THAT(lines, ElementsAre("==Маска /home/оператор/MASKS/сумма.mFD ", "==ед.изм1==ед.изм2 ",
                                 "   0.000000    10.000000", "   100.000000    20.500000",
                                 "==ед.изм1==ед.изм2 ", "====================="));
  const std::string bytes = MaskTextBytes(lines);
  EXPECT_EQ(bytes.substr(0, 4), "==\xCC\xE0");  // windows-1251 "Ма"
  EXPECT_NE(bytes.find("10.000000\r\n   100"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "=\r\n");
  EXPECT_EQ(MaskTextLines(bytes), lines);
  // What it writes reads back; with no upper points the lower ones read as the upper.
  MaskFileData d = ParseMaskFile(bytes);
  EXPECT_THAT(Points(d.Upper, d.UpperCount), ElementsAre(Pt(0, 10), Pt(100, 20.5)));
  EXPECT_EQ(d.LowerCount, 0);
}

TEST(MaskEditorText, Normalizer) {
  using Lines = std::vector<std::string>;
  struct Case {
    Lines in, out;
  } cases[] = {
      // The template is left as it is.
      {{"==Маска ________", "==ограничение сверху", "      0      0.0", "==ограничение снизу",
        "      0      0.0", "==========================="},
       {"==Маска ________", "==ограничение сверху", "      0      0.0", "==ограничение снизу",
        "      0      0.0", "==========================="}},
      // Headers get "=="; a single '=' separator gets "==" in front.
      {{"Маска", "=x", "1 1", "=ограничение снизу", "2 2", "=="},
       {"==Маска", "===x", "1 1", "===ограничение снизу", "2 2", "=="}},
      // A data line holding '=' becomes a separator; a missing last line is added.
      {{"==", "==", "1 1", "2 = 2", "3 3"}, {"==", "==", "1 1", "==2 = 2", "3 3", "=="}},
      {{"==", "==", "1 1", "2 2"}, {"==", "==", "1 1", "2 2", "==", "=="}},
      // An empty line ends the pass; what follows stays as typed.
      {{"==", "==", "1 1", "", "=a"}, {"==", "==", "1 1", "==", "=a"}},
      // Texts of fewer than two lines.
      {{}, {"==", "==", "==", "=="}},
      {{"5 5"}, {"==5 5", "==", "==", "=="}},
  };
  for (const Case& c : cases) {
    Lines l = c.in;
    NormalizeMaskText(l);
    EXPECT_EQ(l, c.out);
  }
}

}  // namespace
}  // namespace vrk
