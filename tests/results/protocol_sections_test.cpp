// The protocol's text sections, letter for letter, with the texts written out by hand from the
// formats, and the file's bytes (windows-1251, CR LF).
#include "results/core/protocol_sections.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "controls/string_table.h"

namespace vrk {
namespace {

// Checks the plain-text sections of a measurement protocol by setting known readings, settings and
// mask answers, running one section writer and comparing the whole text or a telling fragment of
// it. The fixture holds the data, points a ProtocolSources at it and gives that to a
// ProtocolSections writer, whose output piles up in Text() until Clear() empties it. Settings
// sections take live state such as the line type and generator from block, while result sections
// take their readings from snap. Tests without the fixture cover the free helpers for numbers,
// times, escaping and file bytes.
const std::string kRule = "  " + std::string(73, '-');
const std::string kRule2 = "  " + std::string(73, '=');
// Date and time prefix of the line type, meter settings and own generator sections. The record
// header spaces the same two values differently, so its test spells them out instead of using this
// constant.
const std::string kHead = " 01.02.2026    10:20:30  ";

// Puts -999, the value the writers treat as "not measured", into each float-sized slot of the
// block. Integer fields are overwritten with the same bit pattern, so call this first and set the
// readings a test needs afterwards.
void Unmeasured(TResultsBlock& r) {
  float* f = reinterpret_cast<float*>(&r);
  for (size_t i = 0; i < sizeof r / sizeof(float); ++i) f[i] = -999.0f;
}

// The writer w is built from src while src is still empty; the constructor body and the tests fill
// src later. The expected texts therefore depend on w seeing later changes to src, and src has to
// be declared before w because members are initialised in declaration order.
struct Sections : ::testing::Test {
  TResultsBlock block{}, snap{};
  DeviceSettings set{};
  // Mask file names by mask kind. A kind that was not set yields an empty list, which the settings
  // section prints as "нет".
  std::map<int, std::vector<std::string>> masks;
  // Each entry is one point that counts as outside its mask; a table marks that point with XXX.
  std::vector<std::tuple<int, float, float>> violated;  // kind, value, freq
  ProtocolSources src;
  ProtocolSections w{src};

  Sections() {
    src.Block = &block;
    src.Snapshot = &snap;
    src.Settings = &set;
    src.Text = [](int id) { return StringTableEntry(id); };
    src.MaskFiles = [this](int kind) { return masks[kind]; };
    // The match is exact float equality, so an entry must hold the very value the writer passes.
    // In the multi-frequency table that is the limited value: a delay of 1234.5 has to be listed
    // as 999.999.
    src.MaskViolated = [this](int kind, float v, float f) {
      for (auto& [k, vv, ff] : violated)
        if (k == kind && vv == v && ff == f) return true;
      return false;
    };
    src.Date = "01.02.2026";
    src.Time = "10:20:30";
  }
};

// Codes 11 and 255 have no name and still give the full line, with nothing after the colon. In the
// record header the fallback is a name instead: -8, -4, 80 and -10 share the harmonic signal
// title.
TEST_F(Sections, LineTypeAndRecordHeaderNames) {
  struct Case {
    int lineType;
    const char* name;
  } lines[] = {{0, "PSTN_2_G600"},
               {3, "LL_2_G600"},
               {9, "PSTN_2_G600_M40000"},
               {10, "Отключение анализатора"},
               {11, ""},
               {255, ""}};
  for (const Case& c : lines) {
    // Without this the next section would be appended to the text of the previous case and the
    // full comparison would fail.
    w.Clear();
    block.LineType = static_cast<uint8_t>(c.lineType);
    w.WriteProtocolLineType();
    EXPECT_EQ(w.Text(), kRule2 + "\n" + kHead + "Тип подключения к линии: " + c.name + "\n")
        << c.lineType;
  }
  struct Kind {
    int s;
    const char* name;
  } kinds[] = {{0, "Шум"},
               {-1, "МНОГОЧАСТОТНЫЙ СИГНАЛ"},
               {-2, "O.131"},
               {-3, "O.42"},
               {-6, "Эхо"},
               {-7, "Импеданс"},
               {-9, "O.81"},
               {-8, "ГАРМОНИЧЕСКИЙ СИГНАЛ"},
               {-4, "ГАРМОНИЧЕСКИЙ СИГНАЛ"},
               {80, "ГАРМОНИЧЕСКИЙ СИГНАЛ"},
               {-10, "ГАРМОНИЧЕСКИЙ СИГНАЛ"}};
  src.RecordNo = 12;
  for (const Kind& k : kinds) {
    w.Clear();
    snap.SignalType = static_cast<int16_t>(k.s);
    w.WriteProtocolRecordHeader();
    EXPECT_EQ(w.Text(), kRule2 + "\n  Запись №12 в протоколе измерений\n" + kRule +
                            "\n  01.02.2026   10:20:30     " + k.name + "\n")
        << k.s;
  }
}

// Signal type 80 gives the fullest form of the section: timer, averaging time, signal limits, four
// dead time and threshold rows, five masks and the commutator.
TEST_F(Sections, MeterSettingsOfASineWithMasksAndCommutator) {
  snap.SignalType = 80;
  // 90061 seconds, printed as 25:01:01: hours run past 24 and are not turned into days.
  set.Rand_T = 25 * 3600 + 61;
  set.Aver_T = 5;
  set.Maxsig = 0, set.Minsig = -50, set.Minsignoise = 20;
  set.Fi_tm = 1, set.Fi_Porog = 20, set.Am_tm = 2, set.Am_Porog = 3;
  set.P_tm = 4, set.P_Porog = -100, set.I_tm = 5, set.I_Porog = -40;
  // Two files show the comma-separated list, and the angle brackets in the second name show that
  // file names are escaped for HTML.
  masks[2] = {"a.vma", "b<1>.vma"};
  // This flag brings in the closing rule and the commutator line. The next test leaves it unset
  // and expects neither. The ampersand in the text must come out escaped, like the file names.
  src.CommutatorHasItems = true;
  src.CommutatorText = "K1 & 2";
  w.WriteProtocolMeterSettings();
  EXPECT_EQ(w.Text(), kRule2 + "\n" + kHead + "НАСТРОЙКИ ИЗМЕРИТЕЛЯ:\n" +
                          "  Таймер случайных событий: 25:01:01"
                          "  Время усреднения: 00:00:05\n\n"
                          "  Максимальный сигнал,дБм.................   0\n"
                          "  Минимальный сигнал,дБм.................. -50\n"
                          "  Минимальное соотношение сигнал/шум,дБ...  20\n"
                          "\n           \"Мертвое\" время,мс       Пороги регистрации\n"
                          "  Скачки фазы.........\t   1.0  ...........   20.0  град.\n"
                          "  Скачки амплитуды....\t   2.0  ...........    3.0  дБ\n"
                          "  Импульсные помехи...\t   4.0  ........... -100.0  дБм\n"
                          "  Перерывы связи......\t   5.0  ...........  -40.0  дБм\n"
                          "  Маска С/Ш(L),дБ..... a.vma, b&lt;1&gt;.vma\n"
                          "  Маска С/Шпс(L),дБ... нет\n"
                          "  Маска С/Ш(f),дБ..... нет\n"
                          "  Маска С/Шпс(f),дБ... нет\n"
                          "  Маска A(f),дБ....... нет\n" +
                          kRule + "\n  КОММУТАТОР: K1 &amp; 2\n");
}

// Shows which parts each signal type gets. Type -6 has only the heading, -9 has reference
// frequencies without averaging, and -8 stops after the signal limits although its record title is
// the same as for type 80.
TEST_F(Sections, MeterSettingsByKind) {
  set.StateGVP = 1800, set.StateAPC = 1000;
  const std::string head = kRule2 + "\n" + kHead + "НАСТРОЙКИ ИЗМЕРИТЕЛЯ:\n";
  // Begins without a line break because the random event timer, when present, stands before it on
  // the same line, as in the case for type 0.
  const std::string avg =
      "  Время усреднения: 00:00:00\n\n"
      "  Максимальный сигнал,дБм.................   0\n"
      "  Минимальный сигнал,дБм..................   0\n"
      "  Минимальное соотношение сигнал/шум,дБ...   0\n";
  const std::string refs =
      "\n  Опорная частота ГВП,Гц... 1800\n  Опорная частота АЧХ,Гц... 1000\n"
      "  Маска ГВП... нет\n  Маска АЧХ... нет\n";
  struct Case {
    int s;
    std::string text;
  } cases[] = {
      {-6, head},
      {-9, head + refs},
      {-1, head + avg + refs},
      {-7, head + avg + "  Маска импеданса Z(F)... нет\n"},
      {-2, head + avg + "  Маска С/Ш(L),дБ..... нет\n"},
      {-3, head + avg + "  Маска нелинейных искажений по О.42(L),%... нет\n"},
      {-8, head + avg},
      {0, head + "  Таймер случайных событий: 00:00:00" + avg +
              "\n           \"Мертвое\" время,мс       Пороги регистрации\n"
              "  Импульсные помехи...\t   0.0  ...........    0.0  дБм\n"},
  };
  for (const Case& c : cases) {
    w.Clear();
    snap.SignalType = static_cast<int16_t>(c.s);
    w.WriteProtocolMeterSettings();
    EXPECT_EQ(w.Text(), c.text) << c.s;
  }
}

// GeneratorType picks the heading and the group of settings to print. The groups hold different
// numbers, so a value taken from the wrong group would show up in the text.
TEST_F(Sections, OwnGenerator) {
  set.SIN_LEV = -10, set.SIN_FREQ = 1020;
  set.ECHO_LEV = -5, set.ECHO_FREQ = 800, set.ECHO_T1 = 100, set.ECHO_T2 = 200, set.ECHO_T = 300;
  set.O81_LEV = -3, set.O81_FREQ = 1800, set.O81_F1 = 200, set.O81_F2 = 3400, set.O81_FT = 50;
  // Used by the automatic mode, type 7, where level and frequency come from the block and not from
  // the SIN settings: -7.5 is expected there, -10.0 for type 0.
  block.GenLevel = -7.5f, block.GenFreq = 1500;
  const std::string head = kRule + "\n" + kHead + "НАСТРОЙКИ ГЕНЕРАТОРА: ";
  // The argument is the number already padded to six characters, so the expected texts also fix
  // the column alignment.
  auto level = [](const char* v) {
    return std::string("  Уровень сигнала,дБм............................ ") + v + "\n";
  };
  auto freq = [](const char* v) {
    return std::string("  Частота сигнала,Гц............................. ") + v + "\n";
  };
  // The owner matters for type 7, where it selects the name after "Авто:". Owner 3 prints a level
  // but no frequency line. The O.81 text ends in two spaces with no line break, and the comparison
  // includes them.
  struct Case {
    int g, owner;
    std::string text;
  } cases[] = {
      {0, 0, head + "SIN\n" + level(" -10.0") + freq("1020.0")},
      {6, 0, head + "БЛОКИРОВАН\n"},
      {7, 1, head + "Авто:SIN\n" + level("  -7.5") + freq("1500.0")},
      {7, 3, head + "Авто:O.42\n" + level("  -7.5")},
      {5, 0,
       head + "Эхо\n" + level("  -5.0") + freq(" 800.0") +
           "  Длительность импульса,мс.......................    100\n"
           "  Длительность паузы,мс..........................    200\n"
           "  Время измерения,мс.............................    300\n"},
      {8, 0,
       head + "O.81\n" + level("  -3.0") +
           "  Эталонная частота сигнала,Гц...................   1800\n"
           "  Начальная частота измерительного диапазона,Гц..    200\n"
           "  Конечная частота измерительного диапазона,Гц...   3400\n"
           "  Скорость изменения частоты,Гц/с................     50\n  "},
  };
  for (const Case& c : cases) {
    w.Clear();
    block.GeneratorType = static_cast<int16_t>(c.g);
    set.SweepOwner = static_cast<uint8_t>(c.owner);
    w.WriteProtocolGeneratorSettings();
    EXPECT_EQ(w.Text(), c.text) << c.g;
  }
}

// RemoteReply selects the text. Replies 0 and 99 both read as blocked, and 80 takes its four
// numbers from the ECHO_REMOTE settings, not from the generator's own ECHO ones.
TEST_F(Sections, RemoteGenerator) {
  set.ECHO_REMOTE_LEV = -6, set.ECHO_REMOTE_FREQ = 900;
  set.ECHO_REMOTE_T1 = 10, set.ECHO_REMOTE_T2 = 20;
  const std::string head = kRule + "\n  НАСТРОЙКИ УДАЛЕННОГО ГЕНЕРАТОРА VRK-5-G: ";
  // The programme number loses its fraction, so 5.7 gives 5 and not 6; 1e30, which no integer type
  // here could hold, gives 0.
  struct Case {
    int reply;
    float autoRemote;
    std::string text;
  } cases[] = {
      {30, 5.7f, head + "Автопрограмма: 5\n"},
      {30, 1e30f, head + "Автопрограмма: 0\n"},
      {99, 0, head + "БЛОКИРОВАН\n"},
      {0, 0, head + "БЛОКИРОВАН\n"},
      {10, 0, head + "Шлейф 0 дБ\n"},
      {80, 0,
       head + "Эхо\n  Уровень сигнала,дБм............................   -6.0\n"
              "  Частота сигнала,Гц.............................  900.0\n"
              "  Длительность импульса,мс.......................     10\n"
              "  Длительность паузы,мс..........................     20\n"},
  };
  for (const Case& c : cases) {
    w.Clear();
    block.RemoteReply = static_cast<int16_t>(c.reply);
    set.AUTO_REMOTE = c.autoRemote;
    w.WriteProtocolRemoteGenerator();
    EXPECT_EQ(w.Text(), c.text) << c.reply;
  }
}

TEST(ProtocolTexts, ValueRelativeTimeAndTimer) {
  EXPECT_EQ(FormatProtocolValue(-999), "  -----");
  // A large negative number is still a number: -900 is printed, while -999 in the line before
  // becomes dashes. Both results are seven characters wide, so columns hold.
  EXPECT_EQ(FormatProtocolValue(-900), "-900.00");
  EXPECT_EQ(FormatProtocolValue(1.5f), "   1.50");
  // The exponent has no leading zero, unlike printf's "%e", which would end in e-03.
  EXPECT_EQ(RelativeTimeText(0.0012f), "1.2e-3");
  EXPECT_EQ(RelativeTimeText(0), "0.0e+0");
  // 3725.9 seconds loses its fraction, and 3725 = 1*3600 + 2*60 + 5. The flag chooses three digits
  // for the hours instead of two.
  EXPECT_EQ(RegistrationTimerText(3725.9f, true), "001:02:05");
  EXPECT_EQ(RegistrationTimerText(3725.9f, false), "01:02:05");
  // Negative time, and time too large to convert, both come out as zero.
  EXPECT_EQ(RegistrationTimerText(-5, true), "000:00:00");
  EXPECT_EQ(RegistrationTimerText(1e30f, false), "00:00:00");
  // Quotes and backslashes pass through unchanged; only the angle brackets and the ampersand are
  // replaced.
  EXPECT_EQ(EscapeHtml("<p><IMG SRC=\".\\a\" & b>"), "&lt;p&gt;&lt;IMG SRC=\".\\a\" &amp; b&gt;");
}

// The Cyrillic letters become one byte each, and each line feed gains a carriage return, including
// the one that ends the empty line.
TEST(ProtocolTexts, FileBytesAreWindows1251WithCrLf) {
  EXPECT_EQ(ProtocolFileBytes("Шум\n a\n\n"), "\xD8\xF3\xEC\r\n a\r\n\r\n");
}

TEST(ProtocolTexts, FrameTimeRoundsTheMillisecondsInTheZone) {
  const ZoneRule eastern(ZoneKind::DosEastern);
  std::string d, t;
  ResultStartTime start;
  // Start plus the 10 second offset lands on 01:59:59, the last second before the zone's clocks go
  // forward. With 499 ms the time stays there; with 500 ms it rounds up to the next second, which
  // reads 03:00:00 because the hour from two to three does not exist that day. Rounding therefore
  // has to come before the conversion to local time.
  start.time = 954658799 - 10;
  start.millitm = 499;
  FormatFrameTime(eastern, start, 10, d, t);
  EXPECT_EQ(d + " " + t, "02.04.2000 01:59:59");
  start.millitm = 500;
  FormatFrameTime(eastern, start, 10, d, t);
  EXPECT_EQ(d + " " + t, "02.04.2000 03:00:00");
}

// Compares the entire sine section, so a change to any spacing, tab or dot leader in it fails
// here.
TEST_F(Sections, SineResults) {
  TResultsBlock& r = snap;
  r.SineMain.SignalLevel = -10, r.SineMain.Frequency = 1020, r.SineMain.Noise = -60.5f;
  r.SineMain.FrequencyShift = -999, r.SineMain.SignalNoise = 50.5f;
  r.SineMain.KPercent[0] = 0.12f, r.SineMain.KPercent[1] = -999, r.SineMain.KPercent[2] = 0.5f;
  r.SineMain.NoisePs = -62.25f, r.SineMain.SignalNoisePs = 52.25f;
  r.LevelMeter[2] = 0.03f;
  r.SineMain.PhaseJitter[0] = 1.5f, r.SineMain.PhaseJitter[1] = 2,
  r.SineMain.PhaseJitter[2] = 3.25f;
  r.SineMain.AmplJitter[0] = 0.1f, r.SineMain.AmplJitter[1] = 0.2f, r.SineMain.AmplJitter[2] = 0.3f;
  r.Events.ElapsedTime = 3725.9f;
  r.PhaseHitTotal = 2, r.GainHitTotal = 3;
  // The five duration classes get 1 to 5, which makes the sums distinguishable: 15 in total, 14
  // without the shortest class, 6 for the first three and 9 for the last two.
  for (int k = 0; k < 5; ++k) r.InterruptionTotals[k] = k + 1;
  r.Events.Total = 7, r.Events.Percent = 1.5f, r.Events.RelTime = 0.0012f;
  r.Events.Impulses = 4, r.Events.ImpulsePercent = 0.25f, r.Events.ImpulseRelTime = 0;
  r.SineEvents.InterruptionPercent = 2.5f, r.SineEvents.InterruptionRelTime = 1.5e-5f;
  // Index 8 is the centre and each step is 50 Hz, so index i lies at (i - 8) * 50 Hz. The upper
  // row runs from index 7 down to 0, the lower one from 9 up to 16. With equal values the minimum
  // is reported at index 0, hence -400 Hz.
  for (float& p : r.ParasiticMod) p = 999.0f;
  r.ParasiticMod[8] = -999;  // the tone itself never counts
  // Lands in the last column, +400 Hz, and is printed in full as 1000.00, without being cut to the
  // column width.
  r.ParasiticMod[16] = 1000;
  const std::string row999 =
      " 999.00\t999.00 999.00 999.00 999.00 999.00 999.00 999.00  Затухание,дБ";
  w.WriteProtocolSinResults();
  EXPECT_EQ(w.Text(),
            kRule +
                "\n"
                "  Уровень сигнала,дБм...... -10.00      Частота сигнала,Гц..... 1020.00\n"
                "  Уровень шума,дБм......... -60.50      Изменение частоты,Гц...   -----\n"
                "  Сигнал/шум,дБ............  50.50      2-я гармоника,%........    0.12\n"
                "  Уровень шума псоф.,дБм... -62.25      3-я гармоника,%........   -----\n"
                "  Сигнал/шум псоф.,дБ......  52.25      2+3 гармоники,%........    0.50\n"
                "  СКО сигнала,дБ...........   0.03\n" +
                kRule +
                "\n"
                "  Диапазон частот дрожания,Гц...   4-20    20-300   4-300\n"
                "  Размах дрожания фазы,град.....   1.50     2.00     3.25\n"
                "  Размах дрожания амплитуды,%...   0.10     0.20     0.30\n" +
                kRule +
                "\n"
                "  Фактическое время регистрации случайных событий: 001:02:05\n\n"
                "\t       Количество,шт\t-------------------------------------------\n"
                "  Скачки фазы..........    2    Сумма перерывов свыше 3 мс,шт........   14\n"
                "  Скачки амплитуды.....    3    Испорченные сек.,%  Отн.время действия,ед.\n"
                "  Помехи и перерывы....    7    ......  1.50  ...........\t1.2e-3\n"
                "  Импульсные помехи....    4    ......  0.25  ...........\t0.0e+0\n"
                "  Перерывы связи.......   15    ......  2.50  ...........\t1.5e-5\n"
                "  от    0.3  до 3 мс...    1    -------------------------------------------\n"
                "  от    3    до 30 мс..    2    Сумма перерывов от 0.3 до 300 мс,шт..    6\n"
                "  от   30    до 300 мс.    3    Сумма скачков, помех и перерывов,шт..   15\n"
                "  от  300 мс до 1 мин..    4    -------------------------------------------\n"
                "         свыше 1 мин...    5    Сумма перерывов свыше 300 мс,шт......    9\n" +
                kRule +
                "\n"
                "  Затухание продуктов паразитной модуляции:  min ->999.00 дБ (Oтстройка -400 Гц)"
                "\n\n   -50\t  -100\t -150\t-200   -250   -300   -350   -400   Oтстройка,Гц\n" +
                row999 +
                "\n\n    50\t   100\t  150\t 200\t250    300    350    400   Oтстройка,Гц\n"
                " 999.00\t999.00 999.00 999.00 999.00 999.00 999.00 1000.00  Затухание,дБ\n");
}

// Indices 3 and 12 hold the same minimum, at (3 - 8) * 50 = -250 Hz and (12 - 8) * 50 = +200 Hz.
// The text must name -250 Hz, so a later equal value must not replace the earlier one.
TEST_F(Sections, SineParasiticMinimumTakesTheFirstOfEqualValues) {
  for (float& p : snap.ParasiticMod) p = 50.0f;
  snap.ParasiticMod[3] = 20.0f;
  snap.ParasiticMod[12] = 20.0f;
  w.WriteProtocolSinResults();
  EXPECT_NE(w.Text().find("min -> 20.00 дБ (Oтстройка -250 Гц)"), std::string::npos);
}

TEST_F(Sections, NoiseResultsWithNoBandMeasured) {
  // Leaves the bands at -999, so there is no maximum to report and both selective noise lines show
  // dashes for level and frequency.
  Unmeasured(snap);
  snap.NoiseMain.Noise = -70, snap.NoiseMain.NoisePs = -72.5f;
  // The same time as in the sine test, but the noise section prints the hours with two digits.
  snap.Events.ElapsedTime = 3725.9f;
  snap.Events.Impulses = 0, snap.Events.ImpulsePercent = 0, snap.Events.ImpulseRelTime = 0;
  w.WriteProtocolNoiseResults();
  EXPECT_EQ(w.Text(), kRule +
                          "\n  Уровень шума,дБм......... -70.00\n"
                          "  Уровень шума псоф.,дБм... -72.50\n" +
                          kRule +
                          "\n  Таймер случайных событий: 01:02:05\n\n"
                          "\t      Количество,шт Испорченные сек.,%  Отн.время действия,ед.\n"
                          "  Импульсные помехи....    0    ......  0.00  ...........\t0.0e+0\n" +
                          kRule +
                          "\n  Уровни селективных помех:\t\t    дБм    Частота,Гц\n"
                          "  Максимальная невзвешенная помеха.......  ----- ...  -----\n"
                          "  Максимальная псофометрическая помеха...  ----- ...  -----\n");
  // The first of equal maxima wins.
  snap.BandNoise[3] = -20, snap.BandFreq[3] = 100;
  snap.BandNoise[7] = -20, snap.BandFreq[7] = 200;
  w.Clear();
  w.WriteProtocolNoiseResults();
  EXPECT_NE(w.Text().find("помеха....... -20.00 ... 100.00\n"), std::string::npos);
}

// These short sections treat missing values differently: the O.42 product sum prints -999.00 as an
// ordinary number, while the echo loss replaces -999 with a tab and four dashes.
TEST_F(Sections, O131O42AndEcho) {
  snap.O131.Signal = -10, snap.O131.Noise = -55, snap.O131.SignalNoise = 45;
  w.WriteProtocolO131Results();
  EXPECT_EQ(w.Text(), kRule +
                          "\n  Уровень сигнала,дБм......... -10.00\n"
                          "  Уровень шума,дБм............ -55.00\n"
                          "  Сигнал/шум,дБ...............  45.00\n");
  w.Clear();
  snap.O42.Signal = -13, snap.O42.Noise = -60, snap.O42.SignalNoise = 47;
  snap.O42.ProductsPercent[0] = 0.5f, snap.O42.ProductsPercent[1] = 1.25f;
  snap.O42.ProductsPercent[2] = -999;
  w.WriteProtocolO42Results();
  EXPECT_EQ(w.Text(),
            kRule +
                "\n  Уровень сигнала,дБм...... -13.00    Продукт 2-го порядка,%.........  0.50\n"
                "  Уровень шума,дБм......... -60.00    Продукт 3-го порядка,%.........  1.25\n"
                "  Сигнал/шум,дБ............  47.00    Сумма 2-го и 3-го продуктов,%..-999.00\n");
  // The value -900 lies next to the missing marker yet must be printed, which pins dashes to -999
  // and not to large negative losses in general.
  for (auto [loss, text] :
       {std::pair{-999.0f, "\t----"}, std::pair{-900.0f, "-900.00"}, std::pair{12.5f, " 12.50"}}) {
    w.Clear();
    snap.EchoLoss = loss;
    w.WriteProtocolEchoResults();
    EXPECT_EQ(w.Text(), kRule + "\n  Затухание эхо,дБ..." + text + "\n");
  }
}

// Unlike the multi-frequency table, a tone without a reading keeps its row here and gets dashes in
// the columns concerned.
TEST_F(Sections, ImpedanceTable) {
  float freq[kResponseTones];
  for (int i = 0; i < kResponseTones; ++i) {
    freq[i] = 100.0f * (i + 1);
    // Capacitance is printed a thousand times larger, 0.0025 as 2.5. An inductance of 12000 is too
    // large for its column and gives dashes, whereas 5.5 in the second row is printed.
    snap.ImpedanceZ[i] = 600, snap.ImpedanceC[i] = 0.0025f, snap.ImpedanceL[i] = 12000;
  }
  src.ImpedanceFreq = freq;
  snap.ImpedanceZ[1] = -999, snap.ImpedanceC[1] = -999, snap.ImpedanceL[1] = 5.5f;
  // Each row but the second has the impedance 600, so only the frequency separates this point from
  // the others, and XXX may appear at 300 Hz alone.
  violated.emplace_back(8, 600.0f, 300.0f);
  w.WriteProtocolImpedanceTable();
  const std::string& t = w.Text();
  const std::string heading =
      kRule + "\n  Частота,Гц  Импеданс,Ом    Ёмкость,нФ    Индуктивность,мГн\n";
  // Stops the test on a mismatch, because the row count below cuts the text at the heading's
  // length, and substr throws if the text is shorter than that.
  ASSERT_EQ(t.substr(0, heading.size()), heading);
  EXPECT_NE(t.find("\n   100 .......  600.0 .......   2.5 ....... ---- \n"), std::string::npos);
  EXPECT_NE(t.find("\n   200 ....... ------ .......  ---- .......   5.5\n"), std::string::npos);
  EXPECT_NE(t.find("\n   300 ...XXX.  600.0 .......   2.5 ....... ---- \n"), std::string::npos);
  // Writing the table also changes the snapshot: the missing impedance is replaced by -10 and the
  // missing capacitance by -0.01. Code that reads these fields afterwards no longer finds -999.
  EXPECT_FLOAT_EQ(snap.ImpedanceZ[1], -10.0f);
  EXPECT_FLOAT_EQ(snap.ImpedanceC[1], -0.01f);
  size_t rows = 0;
  for (char c : t.substr(heading.size())) rows += c == '\n';
  EXPECT_EQ(rows, 38u);
}

// In both tables a row needs its readings: frequencies left at -999 give no row, and a missing
// value in a printed column drops the whole row.
TEST_F(Sections, MultiFrequencyAndO81Tables) {
  Unmeasured(snap);
  snap.McsMain.Signal = -10, snap.McsMain.Noise = -50, snap.McsMain.SignalNoise = 40;
  ResponseSeriesImage& m = snap.McsSeries;
  m.Freq[0] = 200, m.GroupDelay[0] = 1234.5f, m.Attenuation[0] = -0.5f, m.SignalNoise[0] = 40;
  // Only the signal to noise ratio is missing, yet the 400 Hz row disappears from the expected
  // text.
  m.Freq[1] = 400, m.GroupDelay[1] = 1, m.Attenuation[1] = 2, m.SignalNoise[1] = -999;
  // Both values exceed their columns and are limited: the delay of -150 becomes -99.999 and the
  // attenuation of 1500 becomes 999.9.
  m.Freq[2] = 600, m.GroupDelay[2] = -150, m.Attenuation[2] = 1500, m.SignalNoise[2] = 30;
  // Kind 1 is asked about delay and kind 0 about attenuation, each with the limited value, so the
  // two marks fall in different columns of different rows.
  violated.emplace_back(1, 999.999f, 200.0f);
  violated.emplace_back(0, 999.9f, 600.0f);
  w.WriteProtocolMfsResults();
  EXPECT_EQ(w.Text(), kRule +
                          "\n  Уровень сигнала,дБм... -10.00\n"
                          "  Уровень шума,дБм...... -50.00\n"
                          "  Сигнал/шум,дБ.........  40.00\n" +
                          kRule + "\n  Частота,Гц\tГВП,мс\t      АЧХ,дБ\t  Сиг/Шум,дБ\n" +
                          "   200 ...XXX.999.999 ....... -0.5 ....... 40.0\n"
                          "   600 .......-99.999 ...XXX.999.9 ....... 30.0\n");
  w.Clear();
  ResponseSeriesImage& o = snap.O81Series;
  // Entries 0 to 4 are still unmeasured, so the writer must skip gaps and not stop at the first
  // one. The signal to noise ratio of this entry is also -999, but the table has no such column
  // and keeps the row.
  o.Freq[5] = 1000, o.GroupDelay[5] = 0.25f, o.Attenuation[5] = -1;
  o.Freq[6] = 1200, o.GroupDelay[6] = -999, o.Attenuation[6] = 0;
  w.WriteProtocolO81Table();
  EXPECT_EQ(w.Text(), kRule + "\n  Частота,Гц\tГВП,мс\t      АЧХ,дБ\n" +
                          "  1000 .......  0.250 ....... -1.0\n");
}

// The numeric locale belongs to the whole process, so a writer that followed it would print
// "12,50" where the protocol needs a point.
TEST_F(Sections, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because later setlocale calls may overwrite the buffer behind the
  // returned pointer.
  const std::string saved = old ? old : "C";
  // Without a locale that uses a decimal comma the check would prove nothing, so the test is
  // skipped. Failed setlocale calls leave the locale as it was, and nothing has to be restored on
  // that path.
  if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  snap.EchoLoss = 12.5f;
  w.WriteProtocolEchoResults();
  // Restored before the check, so that the result and the tests that follow run under the original
  // locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_NE(w.Text().find(" 12.50"), std::string::npos);
}

}  // namespace
}  // namespace vrk
