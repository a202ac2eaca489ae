/*
 * Builds the passport text in memory and writes the file in a single step at the end.
 * WritePassport starts with PassportHead, then has the host read each programmable autoprogram in
 * turn and adds either its PassportSection or only a verdict. A failed read returns before the
 * file is touched. Literals here are UTF-8, but each piece is turned into code page 866 as it is
 * made, so the pieces can simply be joined. Line ends stay "\n" until CrLf runs over the finished
 * text.
 */
#include "dos/vrkauto/core/passport.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "dos/lib/link_commands.h"
#include "platform/code_page.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace vrk::dos {
namespace {

std::string Cp(const std::string& utf8) {
  return FromUtf8(utf8, CodePage::Cp866);
}

// printf with a UTF-8 format; the result in code page 866.
std::string Format(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));
// String arguments must be UTF-8 like the format, because the finished text is converted as a
// whole. The 512-byte limit counts UTF-8 bytes before conversion, where a Russian letter takes
// two.
std::string Format(const char* utf8Format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, utf8Format);
  const int n = std::vsnprintf(buf, sizeof buf, utf8Format, ap);
  va_end(ap);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text needs, not what it stored. A length of 40 takes 40
  // bytes; a length of 600 takes the 511 that buf holds before its terminator.
  return Cp(std::string(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1).c_str());
}

// "%+6.3f (%d)" of a factor; a factor of 0 or below has no decibel value.
std::string FactorText(int16_t v) {
  double db = 0;
  // The six dashes are as wide as a value such as +0.125, so the raw factor in brackets stays in
  // its column.
  if (!FactorDb(v, db)) return Format("------ (%d)", v);
  return Format("%+6.3f (%d)", db, v);
}

// MonthName answers in code page 866, while Format converts its whole result from UTF-8. Without
// this way back the month's letters would be converted twice.
std::string Utf8Month(int m) {
  return ToUtf8(MonthName(m), CodePage::Cp866);
}

// Line feeds as CR LF, as a text-mode file has them.
std::string CrLf(const std::string& s) {
  std::string out;
  // Room for one line feed in 16 characters; a text with more of them only makes the string grow
  // again.
  out.reserve(s.size() + s.size() / 16);
  for (char ch : s) {
    // A '\r' already standing before the '\n' is not looked for, so a text must pass through here
    // only once.
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// Why autoprogram n could not be documented.
std::string ReadFailure(int result, int n) {
  // Any result other than kBlockWrongSize is reported as no answer, so callers must come here only
  // after a failed read.
  return result == kBlockWrongSize
             ? Format("Паспорт не сформирован: блок автопрограммы %d неверной длины", n)
             : Format("Паспорт не сформирован: нет ответа на чтение автопрограммы %d", n);
}

}  // namespace

std::string PassportFileName(const Calibr& c) {
  char name[32];
  // The widths are minimums: modification 5 and serial number 42 give V0050042.psp, and longer
  // numbers lengthen the name instead of being cut.
  std::snprintf(name, sizeof name, "V%03d%04d.psp", c.HardModification, c.SerialNumber);
  return name;
}

std::string MonthName(int month) {
  static const char* const kNames[12] = {"января",   "февраля", "марта",  "апреля",
                                         "мая",      "июня",    "июля",   "августа",
                                         "сентября", "октября", "ноября", "декабря"};
  // The range check guards the table index. A month word of 0 or 13 is printed as that number, so
  // a damaged date stays visible in the passport.
  if (month >= 1 && month <= 12) return Cp(kNames[month - 1]);
  return std::to_string(month);
}

std::string ModeText(int n) {
  std::string s;
  // Goes from the highest bit down: 10 is binary 1010 and gives 1_0_1_0. Only four bits are shown,
  // which is enough for numbers up to 15.
  for (int bit = 3; bit >= 0; --bit) {
    if (!s.empty()) s += '_';
    s += (n >> bit) & 1 ? '1' : '0';
  }
  return s;
}

std::string PassportHead(const Calibr& c, const CalendarTime& now) {
  std::string s;
  s += Format("%u %s %u года     %02u:%02u:%02u", static_cast<unsigned>(now.day),
              Utf8Month(now.month).c_str(), static_cast<unsigned>(now.year),
              static_cast<unsigned>(now.hour), static_cast<unsigned>(now.minute),
              static_cast<unsigned>(now.second));
  s += Cp("\n\nДанные анализатора телефонных каналов Ortix VRK-5:");
  s += Format("\n  код типа устройства.......... %d", c.DeviceType);
  s += Format("\n  код модификации устройства... H.%d", c.HardModification);
  s += Format("\n  серийный номер устройства.... N%04d", c.SerialNumber);
  s += Format("\n  код версии встроенного ПО.... F.%d", c.SoftVersion);
  // Dates are 16-bit words printed unsigned.
  s += Format("\n  дата последней модификации встроенного ПО.. %u %s %u года",
              static_cast<uint16_t>(c.SoftModifDay), Utf8Month(c.SoftModifMonth).c_str(),
              static_cast<uint16_t>(c.SoftModifYear));
  // The casts keep each mode to four hex digits. A word of -1 widened to int with its sign would
  // print as FFFFFFFF instead of FFFF.
  s += Format("\n  коды режимов устройства.................... %04X, %04X, %04X, %04X ",
              static_cast<uint16_t>(c.Mode0), static_cast<uint16_t>(c.Mode1),
              static_cast<uint16_t>(c.Mode2), static_cast<uint16_t>(c.Mode3));
  s += Format("\n\nДанные последней калибровки, проведенной %u %s %u года:",
              static_cast<uint16_t>(c.CalibrDay), Utf8Month(c.CalibrMonth).c_str(),
              static_cast<uint16_t>(c.CalibrYear));
  s += Cp("\n  коррекция уровня генератора,.........................дБ ") +
       FactorText(c.Generator_Att);
  s += Cp("\n  коррекция измерителя без аттенюатора при Rвх=600 Ом, дБ ") +
       FactorText(c.Meter_600ohm__0dB_Att);
  s += Cp("\n  коррекция измерителя с аттенюатором при Rвх=600 Ом,..дБ ") +
       FactorText(c.Meter_600ohm_20dB_Att);
  s += Cp("\n  коррекция измерителя с усилителем при Rвх=600 Ом,....дБ ") +
       FactorText(c.Meter_600ohm_Amp20dB);
  s += Cp("\n  коррекция измерителя без аттенюатора при Rвх>20кОм,..дБ ") +
       FactorText(c.Meter_20kohm__0dB_Att);
  s += Cp("\n  коррекция измерителя с аттенюатором при Rвх>20кОм,...дБ ") +
       FactorText(c.Meter_20kohm_20dB_Att);
  s += Cp("\n  коррекция измерителя с усилителем при Rвх>20кОм,.....дБ ") +
       FactorText(c.Meter_20kohm_Amp20dB);
  s += Format("\n  коррекция нуля АЦП без усилителя,.................е.м.р %d", c.Meter_ADC_null);
  s += Format("\n  частота квантования АЦП,.............................Гц %d", c.ADC_Fs_plus);
  s += Format("\n  частота квантования ЦАП,.............................Гц %d", c.DAC_Fs_plus);
  if (c.ChannelsInCommutator != 0)
    s += Format("\n\nДоступное количество каналов во встроенном коммутаторе %d",
                c.ChannelsInCommutator);
  else
    s += Cp("\n\nВстроенный коммутатор не установлен");
  s += Cp("\n\nОсобые отметки:");
  for (int i = 0; i < 2; ++i)
    s += "\n  ........................................................................";
  return s;
}

// Writes the rows of one autoprogram from its block and its decoded values. The caller must have
// checked that it is installed, and both arguments must come from the same read.
std::string PassportSection(int n, const AutoprogramBlock& b, const AutoprogramValues& v) {
  std::string s;
  s += Format("\n\nАвтопрограмма N%d [MODE=%s]", n, ModeText(n).c_str());
  // The first three codes are a fixed legend of the possible line types; only the last one is read
  // from the block.
  s += Format("  \n  код подключения (ТфОП=%04X Выделенная=%04X Канал_ТЧ=%04X)...%04X", 0x109,
              0x101, 0x83, static_cast<uint16_t>(b.LineType));
  if (b.LineType == kLinePstn)
    s += Format("\n  количество активирующих звонков для ТфОП....................%d", b.RingCount);
  s += Format("  \n  полное время выполнения программы, с.......%9.1f", v.TotalTime);
  // Without always, a time of 0 leaves no row at all. The rows inside a signal's group pass true
  // because the test around the group has already been made.
  auto time = [&s](const char* label, float t, bool always) {
    if (always || t > 0) s += Format("\n%s%9.1f", label, t);
  };
  // Three spaces and %7.2f put the decimal point in the eighth place after the label, just where
  // %9.1f puts it for the times, so the column lines up.
  auto value = [&s](const char* label, float x) { s += Format("\n%s   %7.2f", label, x); };
  time("    SIN: время предблокировки, c.............", v.SinPreblock, false);
  // The generation time decides whether a signal's other rows appear. The pre-blocking time is
  // tested on its own above, so it can be printed for a signal that is not generated.
  if (v.SinTime > 0) {
    time("    SIN: время генерации, c..................", v.SinTime, true);
    value("    SIN: уровень, дБм........................", v.SinLevel);
    value("    SIN: частота, Гц.........................", v.SinFreq);
  }
  time("  O.132: время предблокировки, c.............", v.O132Preblock, false);
  if (v.O132Time > 0) {
    time("  O.132: время генерации, c..................", v.O132Time, true);
    value("  O.132: уровень, дБм........................", v.O132Level);
    value("  O.132: частота, Гц.........................", v.O132Freq);
  }
  time("    МЧС: время предблокировки, c.............", v.MultiPreblock, false);
  if (v.MultiTime > 0) {
    time("    МЧС: время генерации, c..................", v.MultiTime, true);
    value("    МЧС: уровень, дБм........................", v.MultiLevel);
  }
  time("  O.131: время предблокировки, c.............", v.O131Preblock, false);
  if (v.O131Time > 0) {
    time("  O.131: время генерации, c..................", v.O131Time, true);
    value("  O.131: уровень, дБм........................", v.O131Level);
  }
  time("   O.42: время предблокировки, c.............", v.O42Preblock, false);
  if (v.O42Time > 0) {
    time("   O.42: время генерации, c..................", v.O42Time, true);
    value("   O.42: уровень, дБм........................", v.O42Level);
  }
  time("    Эхо: время предблокировки, c.............", v.EchoPreblock, false);
  if (v.EchoTime > 0) {
    // Pulse and pause are printed even when 0, since a running echo signal is described by both.
    time("    Эхо: длительность импульса, c............", v.EchoPulse, true);
    time("    Эхо: длительность паузы, c...............", v.EchoPause, true);
    time("    Эхо: время генерации, c..................", v.EchoTime, true);
    value("    Эхо: уровень в импульсе, дБм.............", v.EchoLevel);
    value("    Эхо: частота заполнения, Гц..............", v.EchoFreq);
  }
  time("  время блокировки, c........................", v.BlockTime, false);
  // Computed from the same values as the rows above, not read from the block, so it agrees with
  // them.
  s += Format("\n  суммарное время однократного выполнения, c %9.1f", OnePassTime(v));
  return s;
}

// Any full other than 0 selects the long form. The host's records are overwritten by each read, so
// afterwards they hold the last autoprogram read and not the one held before the call.
std::string WritePassport(int full, const Calibr& c, PassportHost& host, const std::string& folder,
                          const CalendarTime& now) {
  const std::string name = PassportFileName(c);
  const std::string dir = folder.empty() ? "." : folder;
  const std::string path = dir + "/" + name;
  host.ShowLine(3, 11, Format("Формирование паспорта VRK-5 (%s)...", name.c_str()));
  // Shows the reason, sounds it and hands it back, so each failing path can end with a single
  // return. The text must already be in code page 866.
  auto fail = [&](const std::string& why) {
    host.ShowLine(3, 12, why);
    host.Beep(100, 500);
    return why;
  };

  std::string text = PassportHead(c, now);
  if (!full) {
    // One missing autoprogram settles the verdict, but the loop goes on so that the others are
    // still read and shown and each missing one is sounded.
    bool all = true;
    for (int index = 0; index < kProgrammableAutoprograms; ++index) {
      // The link counts from 0 and the operator from 2: index 0 is autoprogram 2 and index 8 is
      // autoprogram 10.
      const int n = index + 2;
      // A block that did not come must not be documented with the previous one's values.
      if (const int r = host.ReadAutoprogram(static_cast<int16_t>(index)); r != 1)
        return fail(ReadFailure(r, n));
      host.ShowLine(2, 11, "");
      const bool installed = host.Block().Installed();
      host.ShowAutoprogram(index, installed);
      if (!installed) {
        all = false;
        host.Beep(100, 100);
      }
    }
    text += all ? Cp("\n\nМодифицируемые программы автономной генерации установлены.")
                : Cp("\n\nМодифицируемые программы автономной генерации не установлены.");
  } else {
    text += Cp("\n\nДанные модифицируемых программ автономной генерации (2...10):");
    for (int index = 0; index < kProgrammableAutoprograms; ++index) {
      const int n = index + 2;
      host.Beep(100, 100);
      if (const int r = host.ReadAutoprogram(static_cast<int16_t>(index)); r != 1)
        return fail(ReadFailure(r, n));
      host.ShowLine(2, 11, "");
      const bool installed = host.Block().Installed();
      host.ShowAutoprogram(index, installed);
      if (installed) {
        // The section must be taken before the next pass, because the next read replaces the
        // contents of Block() and Values().
        text += PassportSection(n, host.Block(), host.Values());
      } else {
        host.Beep(100, 100);
        // A missing autoprogram gets one line and does not stop the full passport, unlike a failed
        // read.
        text += Format("\n\nАвтопрограмма N%d [MODE=%s] не установлена", n, ModeText(n).c_str());
      }
    }
    text += "\n\n--------------------------------------------------------------------------";
  }
  // The form feed makes a printer eject the page after the passport.
  text += "\n\f";

  // Written beside the old passport (never through a link planted there) and renamed over it
  // when complete; created as any file of the user, under his umask.
  const std::string data = CrLf(text);
  const int err = WriteFileReplacing(path, data.data(), data.size(), 0666);
  if (err) return fail(Cp("Паспорт не сформирован: " + SystemErrorMessage(path, err)));
  host.ShowLine(3, 14,
                full ? Format("Сформирован полный паспорт VRK-5 (%s)", name.c_str())
                     : Format("Сформирован сокращенный паспорт VRK-5 (%s)", name.c_str()));
  host.Beep(100, 500);
  host.Beep(1000, 50);
  host.Beep(100, 500);
  host.Beep(1000, 50);
  return {};
}

}  // namespace vrk::dos
