// The passport: its name, head, sections and verdicts, and the file that replaces the old one
// only when complete.
#include "dos/vrkauto/core/passport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/code_page.h"
#include "platform/system_error.h"
#include "tests/platform/file_permissions.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos {
namespace {

std::string U(const std::string& cp866) {
  return ToUtf8(cp866, CodePage::Cp866);
}

Calibr Analyser() {
  Calibr c;
  // The head turns these three readings into decibels. The expected lines fit 20*log10(x/16384):
  // 16384 gives +0.000, 8192 is half of it and gives -6.021, and 0 has no logarithm and must print
  // as dashes.
  c.Generator_Att = 16384;
  c.Meter_600ohm__0dB_Att = 8192;
  c.Meter_600ohm_20dB_Att = 0;
  c.DeviceType = 7;
  c.HardModification = 5;
  c.SerialNumber = 123;
  c.SoftVersion = 302;
  c.SoftModifYear = 2003;
  c.SoftModifMonth = 1;
  c.SoftModifDay = 9;
  c.CalibrYear = 2004;
  c.CalibrMonth = 12;
  c.CalibrDay = 31;
  // 0xABCD is 43981, above the int16_t maximum, so the field holds -21555. The head must still
  // print the four digits ABCD, without sign extension to eight.
  c.Mode0 = static_cast<int16_t>(0xABCD);
  return c;
}

// A fixed time makes the passport repeatable, which the byte comparison with the reference files
// depends on.
CalendarTime Now() {
  CalendarTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 1;
  return t;
}

TEST(PassportTest, NameMonthsAndHead) {
  EXPECT_EQ(PassportFileName(Analyser()), "V0050123.psp");
  EXPECT_EQ(U(MonthName(1)), "января");
  EXPECT_EQ(U(MonthName(12)), "декабря");
  EXPECT_EQ(MonthName(13), "13");  // a month the table lacks prints its number
  EXPECT_EQ(ModeText(2), "0_0_1_0");
  EXPECT_EQ(ModeText(10), "1_0_1_0");
  const std::string head = U(PassportHead(Analyser(), Now()));
  for (const char* line : {
           "7 марта 2026 года     09:05:01\n\nДанные анализатора",
           "\n  серийный номер устройства.... N0123",
           "\n  код модификации устройства... H.5",
           "\n  дата последней модификации встроенного ПО.. 9 января 2003 года",
           "коды режимов устройства.................... ABCD, 0000, 0000, 0000 \n",
           "проведенной 31 декабря 2004 года:",
           "коррекция уровня генератора,.........................дБ +0.000 (16384)\n",
           "без аттенюатора при Rвх=600 Ом, дБ -6.021 (8192)\n",
           "с аттенюатором при Rвх=600 Ом,..дБ ------ (0)\n",
           "\n\nВстроенный коммутатор не установлен\n\nОсобые отметки:",
       }) {
    EXPECT_NE(head.find(line), std::string::npos) << line;
  }
  Calibr c = Analyser();
  c.ChannelsInCommutator = 8;
  EXPECT_NE(U(PassportHead(c, Now())).find("коммутаторе 8\n"), std::string::npos);
}

TEST(PassportTest, SectionKeepsOnlyTheLinesOfParts) {
  AutoprogramBlock b;
  b.LineType = kLinePstn;
  b.RingCount = 2;
  AutoprogramValues v;
  // The total time checked below is not this field but the sum of the parts: SinPreblock 1.5 +
  // MultiTime 20 + BlockTime 5 = 26.5.
  v.TotalTime = 110;
  v.SinPreblock = 1.5f;  // the sine part itself is off: time 0
  v.MultiTime = 20;
  v.MultiLevel = -23.25f;
  v.BlockTime = 5;
  const std::string s = U(PassportSection(4, b, v));
  EXPECT_EQ(s.rfind("\n\nАвтопрограмма N4 [MODE=0_1_0_0]  \n  код подключения (ТфОП=0109 "
                    "Выделенная=0101 Канал_ТЧ=0083)...0109",
                    0),
            0u);
  EXPECT_NE(s.find("звонков для ТфОП....................2"), std::string::npos);
  EXPECT_NE(s.find("    SIN: время предблокировки, c.............      1.5"), std::string::npos);
  // SinTime is 0, so the time and frequency lines are dropped although the pre-blocking line above
  // stays.
  EXPECT_EQ(s.find("SIN: время генерации"), std::string::npos);
  EXPECT_EQ(s.find("SIN: частота"), std::string::npos);
  EXPECT_NE(s.find("    МЧС: уровень, дБм........................    -23.25"), std::string::npos);
  EXPECT_EQ(s.find("O.132"), std::string::npos);
  EXPECT_NE(s.find("\n  суммарное время однократного выполнения, c      26.5"), std::string::npos);
  b.LineType = kLineVfc;
  EXPECT_EQ(U(PassportSection(4, b, v)).find("звонков"), std::string::npos);
}

// Autoprograms kept in memory; a read can be made to fail.
struct Host : PassportHost {
  // Index i stands for autoprogram N(i+2): blocks[4] is N6 and blocks[8] is N10. A block whose
  // LineType is 0 counts as not installed.
  std::array<AutoprogramBlock, 9> blocks{};
  AutoprogramBlock block;
  AutoprogramValues values;
  int failAt = -1;
  std::vector<std::string> lines;
  int beeps = 0;
  // A failed read returns 0 before anything is copied, so block and values still hold the previous
  // autoprogram. A successful one fills both. Block() and Values() hand out references to them, so
  // what the caller sees changes with the next read.
  int ReadAutoprogram(int16_t i) override {
    if (i == failAt) return 0;
    block = blocks[i];
    DecodeAutoprogramBlock(block, values);
    return 1;
  }
  const AutoprogramBlock& Block() override { return block; }
  const AutoprogramValues& Values() override { return values; }
  void ShowLine(int, int, const std::string& t) override { lines.push_back(U(t)); }
  void ShowAutoprogram(int, bool) override {}
  void Beep(int, int) override { ++beeps; }
};

// Binary mode keeps CR LF and the form feed as written. A file that cannot be opened reads as an
// empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PassportTest, ShortAndFullFilesReplaceTheOldOneOnlyWhenComplete) {
  test::TempFolder dir;
  const std::string path = dir.File("V0050123.psp");
  Host host;
  for (auto& b : host.blocks) b.LineType = kLineVfc;
  // The first argument selects the short passport with 0 and the full one with 1. An empty result
  // means success; other text is the reason for the failure.
  ASSERT_EQ(WritePassport(0, Analyser(), host, dir.Path(), Now()), "");
  std::string text = Read(path);
  EXPECT_EQ(text.substr(text.size() - 3), "\r\n\f");
  EXPECT_NE(U(text).find("\r\n\r\nМодифицируемые программы автономной генерации установлены."),
            std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);  // every line feed as CR LF
  EXPECT_EQ(host.lines.back(), "Сформирован сокращенный паспорт VRK-5 (V0050123.psp)");

  host.blocks[4].LineType = 0;
  ASSERT_EQ(WritePassport(0, Analyser(), host, dir.Path(), Now()), "");
  EXPECT_NE(U(Read(path)).find("генерации не установлены."), std::string::npos);

  ASSERT_EQ(WritePassport(1, Analyser(), host, dir.Path(), Now()), "");
  const std::string fullText = U(Read(path));
  EXPECT_NE(fullText.find("Автопрограмма N6 [MODE=0_1_1_0] не установлена"), std::string::npos);
  EXPECT_NE(fullText.find("Автопрограмма N10 [MODE=1_0_1_0]  \r\n"), std::string::npos);
  EXPECT_NE(fullText.find("\r\n\r\n-----"), std::string::npos);

  // A lost answer stops the passport; the old file stays as it was.
  const std::string before = Read(path);
  // The read fails partway, at N5, when part of the new passport may already be produced. The byte
  // comparison shows that none of it reached the old file.
  host.failAt = 3;
  EXPECT_NE(WritePassport(1, Analyser(), host, dir.Path(), Now()), "");
  EXPECT_EQ(Read(path), before);
  // Without this reset the next call could fail on the read, and the folder error would go
  // untested.
  host.failAt = -1;

  // A folder that cannot be written to: the reason, and the old file.
  {
    // The old passport itself stays writable; what 0555 forbids is making or renaming entries in
    // the folder. The write must fail there, so it cannot be overwriting the old file in place.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    std::string why;
    {
      const vrk::test::ScopedFilePermissions permissions;  // binds root too
      why = U(WritePassport(0, Analyser(), host, dir.Path(), Now()));
    }
    chmod(dir.Path().c_str(), 0755);
    EXPECT_NE(why.find(SystemErrorMessage(path, EACCES)), std::string::npos) << why;
    EXPECT_EQ(Read(path), before);
  }
  // Only the passport is left in the folder.
  int files = 0;
  // A temporary file left by the failed read or the refused write would raise the count to 2.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1);
}

// The passport is a file of the user like any other: its permissions follow his umask.
TEST(PassportTest, CreatedUnderTheUsersUmask) {
  test::TempFolder dir;
  Host host;
  for (auto& b : host.blocks) b.LineType = kLineVfc;
  // umask has no pure query: it returns the old mask while setting a new one. The mask belongs to
  // the whole process, so it is put back after the loop.
  const mode_t saved = ::umask(022);
  // The expected mode is 0666 without the mask's bits: 0666 & ~022 = 0644. The file is replaced on
  // each pass, so the second pass also shows that 0600 is not carried over from the first file.
  for (const auto& [mask, mode] :
       {std::pair<mode_t, mode_t>{077, 0600}, {022, 0644}, {002, 0664}}) {
    ::umask(mask);
    ASSERT_EQ(WritePassport(0, Analyser(), host, dir.Path(), Now()), "");
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("V0050123.psp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "umask " << std::oct << mask;
  }
  ::umask(saved);
}

// The whole file against references written out by hand: the short passport with all nine
// autoprograms and with one missing, and a full one with sections of each kind.
TEST(PassportTest, FilesEqualTheReferences) {
  struct Given : Host {
    std::array<AutoprogramValues, 9> given{};
    // Values come straight from the test instead of being decoded from the block, so blocks[i] and
    // given[i] must be filled as a pair.
    int ReadAutoprogram(int16_t i) override {
      block = blocks[i];
      values = given[i];
      return 1;
    }
  };
  test::TempFolder dir;
  const std::string path = dir.File("V0050123.psp");
  auto reference = [](const char* name) {
    return Read(std::string(VRK_TEST_DATA) + "/dos/" + name);
  };
  Given host;
  for (auto& b : host.blocks) b.LineType = kLineLeased;
  ASSERT_EQ(WritePassport(0, Analyser(), host, dir.Path(), Now()), "");
  EXPECT_EQ(Read(path), reference("passport_short_all.psp"));
  // The last index is the one removed, so a check that stopped early would still report all nine
  // as installed.
  host.blocks[8].LineType = 0;
  ASSERT_EQ(WritePassport(0, Analyser(), host, dir.Path(), Now()), "");
  EXPECT_EQ(Read(path), reference("passport_short_missing.psp"));

  for (auto& b : host.blocks) b.LineType = 0;
  host.blocks[0].LineType = kLinePstn;
  host.blocks[0].RingCount = 2;
  AutoprogramValues& two = host.given[0];
  two.TotalTime = 110;
  two.SinPreblock = 1.5f;  // the sine part itself is off: only its pre-blocking is printed
  // Level and frequency are set while SinTime stays 0, so it is the zero time that must suppress
  // their lines, not zero values.
  two.SinLevel = -10;
  two.SinFreq = 1020;
  two.MultiTime = 20;
  two.MultiLevel = -23.25f;
  two.BlockTime = 5;
  host.blocks[1].LineType = kLineLeased;
  AutoprogramValues& three = host.given[1];
  three.TotalTime = 230;
  three.SinTime = 30;
  three.SinLevel = -10;
  three.SinFreq = 1020;
  three.EchoPreblock = 2;
  three.EchoPulse = 0.5f;
  three.EchoPause = 1.5f;
  three.EchoTime = 60;
  three.EchoLevel = -13;
  three.EchoFreq = 800;
  host.blocks[8].LineType = kLineVfc;
  AutoprogramValues& ten = host.given[8];
  ten.TotalTime = 80;
  ten.O132Time = 10;
  ten.O132Level = -10;
  ten.O132Freq = 1020;
  ten.O42Time = 70;
  ten.O42Level = -20;
  ASSERT_EQ(WritePassport(1, Analyser(), host, dir.Path(), Now()), "");
  EXPECT_EQ(Read(path), reference("passport_full.psp"));
}

}  // namespace
}  // namespace vrk::dos
