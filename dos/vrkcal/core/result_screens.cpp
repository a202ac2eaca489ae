/*
 * Draws the measurement results held by e_ as text at fixed screen cells and as graphs in the
 * lower part of the screen. The Show methods print through Text, and those with a graph first call
 * Frame, which clears the area, draws the grid and hands back the plot rectangle. In it y0 is the
 * top and y1 the bottom, so y falls as a value grows. Captions and curves have to come after Frame
 * or it wipes them. ShowMainResults, ShowLevelMeter and ShowRandomEvents draw even when enabled_
 * is false; the other Show methods then return at once.
 */
#include "dos/vrkcal/core/result_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "dos/lib/graphics.h"
#include "dos/lib/text_ui.h"

namespace vrk::dos {
namespace {

// The level scale of ShowSpectrum and ShowBandNoise. Both give Frame 13 divisions, so one is (20 +
// 110) / 13 = 10 dB; another range needs another count to keep round labels.
constexpr double kLow = -110.0, kHigh = 20.0;

// Formats a UTF-8 pattern and draws it in code page 866 at a text cell.
void Text(int row, int column, int colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Text(int row, int column, int colour, const char* format, ...) {
  // The text is formatted in UTF-8 and converted afterwards. vsnprintf cuts it at 511 bytes, and a
  // Cyrillic letter takes two of them.
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  SetTextColor(colour);
  GotoCell(row, column);
  PutText(Cp866(buf));
}

int Trunc(double v) {
  // A NaN or infinite value becomes offset 0, which in the bar graphs means no bar.
  if (!std::isfinite(v)) return 0;
  // Casting a double outside the range of int is undefined, so the value is limited first.
  return static_cast<int>(std::clamp(v, -1e6, 1e6));  // toward zero
}

void VLine(int x, int ya, int yb) {
  GrLine(x, ya, x, yb);
}

}  // namespace

// Fills column 1 from row 10 down, below the seven lines ShowLevelMeter writes in rows 3 to 9, and
// the middle column with the parasitic modulation table.
void ResultScreens::ShowMainResults(int colour) {
  const float* m = e_.MeasureResults();
  static const struct {
    const char* format;
    // Slot in MeasureResults. The table is in screen order, not slot order: the noise levels in
    // slots 1 and 2 come after the distortion figures.
    int index;
  } kRows[] = {
      {"Сигнал(1-я гарм),дБм=%8.3f", 3},   {"затух.2-й гарм.,__дБ=%7.2f", 4},
      {"затух.3-й гарм.,__дБ=%7.2f", 5},   {"затух.2+3-й_гарм,_дБ=%7.2f", 6},
      {"коэффиц.2-й_гарм,__%%=%7.2f", 7},  {"коэффиц.3-й_гарм,__%%=%7.2f", 8},
      {"сум.коэф.нелин.иск.%%=%7.2f", 9},  {"уровень_Шума,____дБм=%7.2f", 1},
      {"уров.Псоф.Шума,__дБм=%7.2f", 2},   {"Сигнал/Шум,_______дБ=%7.2f", 10},
      {"Сигнал/ПсофШум,___дБ=%7.2f", 11},  {"Фаз.дрож.4__20Гц,грд=%7.2f", 12},
      {"        20_300Гц,грд=%7.2f", 13},  {"         4_300Гц,грд=%7.2f", 14},
      {"Амп.дрож.4__20Гц,__%%=%7.2f", 15}, {"        20_300Гц,__%%=%7.2f", 16},
      {"         4_300Гц,__%%=%7.2f", 17}, {"Частота_сигнала,Гц=%10.5f", 18},
      {"Изм.частоты,____Гц=%+10.5f", 19},
  };
  int row = 10;
  // The 19 entries take rows 10 to 28. A further entry moves nothing else, it just runs on to row
  // 29.
  for (const auto& r : kRows) Text(row++, 1, colour, r.format, static_cast<double>(m[r.index]));
  Text(3, 27, colour, "Затухание_паразитн.мо-");
  Text(4, 27, colour, "дуляц.гармониками_50Гц");
  Text(5, 27, colour, "отстройка,Гц затух.,дБ");
  // The 17 pairs take rows 6 to 22, just above the mean in row 23. Columns 27 to 31 are left as
  // they were.
  for (int i = 0; i < 17; ++i)
    Text(6 + i, 32, colour, "%7.0f____%6.1f", static_cast<double>(e_.ParasiticModFreq()[i]),
         static_cast<double>(e_.ParasiticMod()[i]));
  Text(23, 31, colour, "АЦП_сред,ед=%6.1f ", static_cast<double>(e_.BlockMean()));
}

// Draws an empty graph with the scale low to high on the left and returns its rectangle. The
// caller must map its values with the same low and high, or the curve will not agree with the
// labels.
void ResultScreens::Frame(double low, double high, int divisions, int& x0, int& y0, int& x1,
                          int& y1) {
  ScreenInfo info{};
  GetScreenInfo(info);
  const int W = info.width, H = info.height, R = info.rows;
  x0 = 0;
  x1 = W - 1;
  y1 = H - 1;
  // On a screen 480 pixels high the graph reaches from y0 = 270 down to y1 = 479.
  y0 = H / 2 + 30;
  SetDrawColor(0);
  // x0 is still 0 here, so the label margin is cleared along with the graph, and so are the 25
  // pixels above it. Only then does x0 move to 40, the left edge of the plot.
  DrawBox(true, x0, y1, x1, y0 - 25);
  x0 = 40;
  SetDrawColor(7);
  // Negative, since the loop climbs from the bottom line. With 480 pixels and 13 divisions it is
  // -209 / 13, about -16 pixels a step.
  const double dy = static_cast<double>(y0 - y1) / divisions;
  double label = low;
  const double step = (high - low) / divisions;
  for (double y = y1; y > y0; y += dy) {
    const int iy = Trunc(y + 0.5);
    GrLine(0, iy, x1, iy);
    Text(R * iy / H, 1, 7, "%4.0f", label);
    label += step;
  }
  // 40 strips whatever the graph shows. On an axis of 4000 Hz each is 100 Hz wide.
  const double dx = static_cast<double>(x1 - 40) / 40;
  for (double x = 40; x < x1; x += dx) {
    const int ix = Trunc(x + 0.5);
    VLine(ix, y1, y0);
  }
  SetDrawColor(7);
  DrawBox(false, x0, y1, x1, y0);
}

void ResultScreens::ShowSpectrum(int bandColour, int outsideColour) {
  if (!enabled_) return;
  ScreenInfo info{};
  GetScreenInfo(info);
  const int W = info.width, H = info.height, R = info.rows, C = info.columns;
  int x0, y0, x1, y1;
  Frame(kLow, kHigh, 13, x0, y0, x1, y1);
  SetDrawColor(7);
  // Ten grid strips, that is 1000 Hz, between two labels.
  const double fx = 10.0 * (x1 - 40) / 40;
  double hz = 0;
  for (double x = 40; x < x1; x += fx) {
    const int ix = Trunc(x);
    GrLine(ix, y0, ix, y0 - 5);
    // Two columns to the left, so that the four-character number sits about its tick.
    Text(R * (y0 - 2) / H, C * ix / W - 2, 7, "%4.0f", hz);
    hz += 1000;
  }
  Text(33, 1, 7, "дБм");
  Text(33, 78, 7, "Гц");
  const float* s = e_.SpectrumBuffer();
  // Without data the empty frame and its captions stay on the screen.
  if (!s) return;
  for (int i = 0; i < 1280; ++i) {
    // 1280 lines over 4000 Hz are 3.125 Hz each, so 96 is 300 Hz and 1088 is 3400 Hz: bandColour
    // marks the speech band.
    SetDrawColor(i >= 96 && i < 1088 ? bandColour : outsideColour);
    // A level of -45 dBm lies 65 of 130 dB up, so its bar ends halfway between y1 and y0.
    int y = y1 + Trunc((y0 - y1) * (static_cast<double>(s[i]) - kLow) / (kHigh - kLow) + 0.5);
    // Levels at or below the bottom of the scale draw nothing; those above the top are cut at y0
    // so they do not run into the text.
    if (y < y1) {
      const int x = 40 + Trunc(i / 1280.0 * (x1 - 40) + 0.5);
      y = std::max(y, y0);
      GrLine(x, y1, x, y);
    }
  }
}

void ResultScreens::ShowOperativeFrame(int colour) {
  if (!enabled_) return;
  const auto& p = e_.LevelMeterPacket;
  Text(3, 1, colour, "Оперативн.кадр %9.2fс", static_cast<double>(p[0]));
  static const char* const kLines[] = {"%7.2f=Уров25Ў6000Гц,дБм", "%7.2f=СКО_уровня,____дБ",
                                       "%7.2f=Уровень_min,__дБм", "%7.2f=Уровень_max,__дБм",
                                       "%7.2f=Ампл.скач.max,_дБ", "%7.2f=Фазы_скач.max,грд",
                                       "%7.2f=Частота,_______Гц", "%+7.2f=Изм.частоты,___Гц"};
  // p[0] is the time in the heading, so line i shows p[i + 1]: p[1] to p[8] in rows 4 to 11.
  for (int i = 0; i < 8; ++i) Text(4 + i, 1, colour, kLines[i], static_cast<double>(p[i + 1]));
}

// Shows a choice of the event packet: of the impulse noise figures only slots 2, 4 and 6, which
// ShowRandomEvents labels as the unloaded channel. Slots 3, 5 and 7 for the loaded one appear only
// there.
void ResultScreens::ShowEventCounts(int colour) {
  if (!enabled_) return;
  const auto& p = e_.EventPacket;
  // Brings a float into the range of unsigned before the cast, which would be undefined outside
  // it: -1 gives 0 and 5e9 gives 4000000000. The order of the arguments matters, as it also turns
  // NaN into 0.
  auto u = [](float v) { return static_cast<unsigned>(std::max(0.0f, std::min(v, 4e9f))); };
  Text(3, 50, colour, "Случайные_события(O.62,71,95)");
  Text(4, 50, colour, "%10.1f=интервал_счета,___с", static_cast<double>(p[0]));
  Text(5, 50, colour, "%10u=счет_импульсн.помех", u(p[2]));
  Text(6, 50, colour, "%10.1e=относит.время.помех", static_cast<double>(p[4]));
  Text(7, 50, colour, "%10.4f=%%сек_с_имп.помехами", static_cast<double>(p[6]));
  // The interruptions from ">60 s" on, as the random-event screen reads the packet.
  Text(8, 50, colour, "%10u=более 60с  |   счет", u(p[8]));
  Text(9, 50, colour, "%10u=300мс-60с  |  пере-", u(p[9]));
  Text(10, 50, colour, "%10u= 30мс-300мс|  рывов", u(p[10]));
  Text(11, 50, colour, "%10u=  3мс--30мс|  связи", u(p[11]));
  Text(12, 50, colour, "%10u= 0.3мс--3мс|       ", u(p[12]));
  Text(13, 50, colour, "%10.1e=отн.время_перерывов", static_cast<double>(p[13]));
  Text(14, 50, colour, "%10.4f=%%сек_с_перерывами_", static_cast<double>(p[14]));
  Text(15, 50, colour, "%10.4f=%%сек_с_помех&перер", static_cast<double>(p[17]));
  Text(16, 50, colour, "%10u=счет_скачков_амплит", u(p[18]));
  Text(17, 50, colour, "%10u=счет_скачков_фазы__", u(p[19]));
  Text(18, 50, colour, "%10.1f=порог_помех,____дБм", static_cast<double>(p[20]));
  Text(19, 50, colour, "%10.1f=порог_перерывов,дБм", static_cast<double>(p[21]));
  Text(20, 50, colour, "%10.1f=порог_скач.ампл.,дБ", static_cast<double>(p[22]));
  Text(21, 50, colour, "%10.1f=порог_скач.фазы,грд", static_cast<double>(p[23]));
}

// Row 27 is the heading with the frequency ranges for ShowLevelJitter too, whose row 29 lines up
// under it. Level jitter shown alone has no heading.
void ResultScreens::ShowPhaseJitter(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  Text(27, 1, colour, "   диапазон_частот,_Гц   4Ў20 20Ў300  4Ў300");
  Text(28, 1, colour, "Дрожание_фазы(O.91),гр%7.2f%7.2f%7.2f", static_cast<double>(m[12]),
       static_cast<double>(m[13]), static_cast<double>(m[14]));
}

void ResultScreens::ShowLevelJitter(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  Text(29, 1, colour, "Дрожание_уровня,_____%%%7.2f%7.2f%7.2f", static_cast<double>(m[15]),
       static_cast<double>(m[16]), static_cast<double>(m[17]));
}

void ResultScreens::ShowO131Results(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  Text(3, 27, colour, "Соотношение_С/Ш(O.131)");
  Text(4, 27, colour, "%7.2f=Уров.Сигн.,дБм", static_cast<double>(m[3]));
  Text(5, 27, colour, "%7.2f=Шум_ТЧ,____дБм", static_cast<double>(m[1]));
  Text(6, 27, colour, "%7.2f=Сигн/Шум_ТЧ,дБ", static_cast<double>(m[10]));
  // Attenuation is the level sent less the level received: -10 dBm sent and -17 dBm received give
  // 7 dB. generatorLevel_ therefore has to match what the far generator really sends.
  Text(7, 27, colour, "%7.2f=Затух.уров.,дБ", static_cast<double>(generatorLevel_ - m[3]));
}

// Writes rows 8 to 12, right below the block of ShowO131Results, so both can stand on the screen
// together. The graph takes the lower part.
void ResultScreens::ShowMultiToneResults(int textColour, int delayColour, int responseColour,
                                         int snColour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  Text(8, 27, textColour, "МногоЧастотный_Сигнал ");
  Text(9, 27, textColour, "%7.2f=Уров.Сигн.,дБм", static_cast<double>(m[3]));
  Text(10, 27, textColour, "%7.2f=Шум_ТЧ,____дБм", static_cast<double>(m[1]));
  Text(11, 27, textColour, "%7.2f=Сигн/Шум_ТЧ,дБ", static_cast<double>(m[10]));
  Text(12, 27, textColour, "%7.2f=Затух.уров.,дБ", static_cast<double>(generatorLevel_ - m[3]));
  ShowMultiToneGraph(textColour, delayColour, responseColour, snColour);
}

void ResultScreens::ShowO42Results(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  static const struct {
    const char* format;
    int index;
  } kRows[] = {{"%7.2f=Уров.Сигн.,дБм", 3},  {"%7.2f=Сигн/Гарм2,_дБ", 4},
               {"%7.2f=Сигн/Гарм3,_дБ", 5},  {"%7.2f=Сигн/Гар2+3,дБ", 6},
               {"%7.2f=Сигн/Гарм2,__%%", 7}, {"%7.2f=Сигн/Гарм3,__%%", 8},
               {"%7.2f=Сигн/Гар2+3,_%%", 9}, {"%7.2f=Сигн/Шум_ТЧ,дБ", 10}};
  Text(13, 27, colour, "Нелин.искажения (O.42)");
  int row = 14;
  // The eight entries take rows 14 to 21. Attenuation follows in row 22 outside the table because
  // it is computed, not read from a slot.
  for (const auto& r : kRows) Text(row++, 27, colour, r.format, static_cast<double>(m[r.index]));
  Text(22, 27, colour, "%7.2f=Затух.уров.,дБ", static_cast<double>(generatorLevel_ - m[3]));
}

// Rows 23 to 25 of this column are also written by ShowEcho and ShowO81, so whichever is called
// last is the one seen.
void ResultScreens::ShowNoiseLevels(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  Text(23, 27, colour, "Уровни_Шума(O.41)______");
  Text(24, 27, colour, "%7.2f=Шум_ТЧ,_____дБм", static_cast<double>(m[1]));
  Text(25, 27, colour, "%7.2f=ШумПсофомет,дБм", static_cast<double>(m[2]));
}

void ResultScreens::ShowBandNoise(int colourA, int colourB) {
  if (!enabled_) return;
  int x0, y0, x1, y1;
  Frame(kLow, kHigh, 13, x0, y0, x1, y1);
  Text(33, 1, 7, "дБм");
  Text(33, 78, 7, "Гц");
  // With no bands the loop does not run, so the division by n is never reached with zero.
  const int n = static_cast<int>(e_.BandNoise.size());
  for (int i = 0; i < n; ++i) {
    const int x = x0 + Trunc(static_cast<double>(i) / n * (x1 - x0) + 0.5);
    // Only the top is limited here; a value below the scale gives y at or under y1 and is left out
    // by the test before GrLine.
    const int y = std::max(
        y0, y1 + Trunc((y0 - y1) * (e_.BandNoise[static_cast<size_t>(i)] - kLow) / (kHigh - kLow)));
    SetDrawColor(i % 2 ? colourB : colourA);
    if (y < y1) GrLine(x, y1, x, y);
    // A label for every tenth band keeps the numbers apart. x / 8 + 1 counts on text cells 8
    // pixels wide.
    if (i % 10 == 0)
      Text(34, x / 8 + 1, 7, "%-4.0f", static_cast<double>(e_.BandFreq[static_cast<size_t>(i)]));
  }
}

void ResultScreens::ShowO132Results(int colour) {
  if (!enabled_) return;
  const float* m = e_.MeasureResults();
  static const struct {
    const char* format;
    int index;
  } kRows[] = {{"%7.2f=Сигнал(гарм1)_дБм", 3},  {"%7.2f=Сигнал/Гарм2,__дБ", 4},
               {"%7.2f=Сигнал/Гарм3,__дБ", 5},  {"%7.2f=Сигнал/Гарм2+3,дБ", 6},
               {"%7.2f=Сигнал/Гарм2,___%%", 7}, {"%7.2f=Сигнал/Гарм3,___%%", 8},
               {"%7.2f=Сигнал/Гарм2+3,_%%", 9}, {"%7.2f=Шум_ТЧ,_______дБм", 1},
               {"%7.2f=ШумПсофометр,_дБм", 2},  {"%7.2f=Сигнал/Шум_ТЧ,_дБ", 10},
               {"%7.2f=Сигнал/ШумПсоф,дБ", 11}, {"%7.2f=Частота,_______Гц", 18},
               {"%+7.2f=Изм.частоты,___Гц", 19}};
  Text(12, 1, colour, "Нелин.искаж.+С/Ш(O.132)");
  int row = 13;
  // The 13 entries take rows 13 to 25, and the computed attenuation has row 26.
  for (const auto& r : kRows) Text(row++, 1, colour, r.format, static_cast<double>(m[r.index]));
  Text(26, 1, colour, "%7.2f=Затухан.уровня,дБ", static_cast<double>(generatorLevel_ - m[3]));
}

// The same table as in ShowMainResults, but written from column 27 with leading blanks, so it also
// clears the cells left of the numbers.
void ResultScreens::ShowParasiticModulation(int colour) {
  if (!enabled_) return;
  Text(3, 27, colour, "Затухание_паразитн.мо-");
  Text(4, 27, colour, "дуляц.гармониками_50Гц");
  Text(5, 27, colour, "отстройка,Гц затух.,дБ");
  for (int i = 0; i < 17; ++i)
    Text(6 + i, 27, colour, "     %7.0f_____%5.1f", static_cast<double>(e_.ParasiticModFreq()[i]),
         static_cast<double>(e_.ParasiticMod()[i]));
}

void ResultScreens::ShowMultiToneGraph(int textColour, int delayColour, int responseColour,
                                       int snColour) {
  if (!enabled_) return;
  int x0, y0, x1, y1;
  // The frame carries the scale of the group delay, 2 units a division. The other two curves run
  // from -10 to 40 on the same grid, 5 units a division.
  Frame(-2, 18, 10, x0, y0, x1, y1);
  const auto& r = e_.ResponseSeries;
  auto plot = [&](const float* v, double low, double high, int colour) {
    SetDrawColor(colour);
    for (int i = 1; i < kTones; ++i) {
      // Points stand at their true frequency on an axis of 4000 Hz: 1000 Hz is a quarter of the
      // way across.
      auto px = [&](int k) { return x0 + Trunc(r.Freq[k] / 4000.0 * (x1 - x0) + 0.5); };
      auto py = [&](int k) {
        // A delay of 8 on the scale -2 to 18 is 10 / 20, half the height. Values off the scale run
        // along the edge of the graph.
        return std::clamp(y1 + Trunc((y0 - y1) * (v[k] - low) / (high - low) + 0.5), y0, y1);
      };
      // A tone without a frequency has no place on the axis. It removes the segments on both its
      // sides, leaving a gap instead of a false line.
      if (r.Freq[i] > 0 && r.Freq[i - 1] > 0) GrLine(px(i - 1), py(i - 1), px(i), py(i));
    }
  };
  plot(r.GroupDelay, -2, 18, delayColour);
  plot(r.Attenuation, -10, 40, responseColour);
  plot(r.SignalNoise, -10, 40, snColour);
  Text(33, 1, delayColour, "ГВП");
  Text(33, 10, snColour, "С/Ш");
  Text(33, 20, responseColour, "АЧХ");
  for (int k = 0; k <= 10; k += 2) Text(34 + k, 75, textColour, "%5.2f", -10.0 + 5.0 * k);
}

void ResultScreens::ShowHistogram(int barColour, bool accumulate) {
  if (!enabled_) return;
  // With accumulate the counts of earlier calls stay and the new block is added; mean and
  // deviation below still cover the current block alone.
  if (!accumulate) std::fill(std::begin(histogram_), std::end(histogram_), 0);
  double sum = 0, sum2 = 0;
  constexpr int n = 4096;
  for (int i = 0; i < n; ++i) {
    const double v = e_.Oscillogram(i);
    // Spreads the 16-bit range over 101 bins: -32768 gives bin 0, 0 gives bin 50 and 32767 rounds
    // to bin 100.
    const int bin = std::clamp(static_cast<int>(std::lround((v + 32768) / 65536 * 100)), 0, 100);
    ++histogram_[bin];
    sum += v;
    sum2 += v * v;
  }
  int x0, y0, x1, y1;
  Frame(0, 100, 10, x0, y0, x1, y1);
  // Bars are scaled to the fullest bin, so the 0 to 100 of the frame is a percentage of that bin,
  // not of all samples.
  const int top = std::max(1, *std::max_element(std::begin(histogram_), std::end(histogram_)));
  SetDrawColor(barColour);
  for (int b = 0; b <= 100; ++b) {
    const int x = x0 + b * (x1 - x0) / 100;
    const int y = y1 - (y1 - y0) * histogram_[b] / top;
    if (y < y1) GrLine(x, y1, x, y);
  }
  Text(33, 1, 7, "Гистограмма распределения мгновенных амплитуд");
  const double mean = sum / n;
  // The deviation of a sample, hence n - 1. For a nearly constant signal rounding can make the
  // difference slightly negative, and the square root would then give NaN.
  const double sd = std::sqrt(std::max(0.0, (sum2 - n * mean * mean) / (n - 1)));
  InputFloat(Cp866("a_m="), static_cast<float>(mean), 33, 50, 12, 0);
  InputFloat(Cp866("a_d="), static_cast<float>(sd), 33, 65, 12, 0);
}

// Takes its curve from the same SpectrumBuffer as ShowSpectrum but draws it from -100 to 0 dB over
// a time axis, so the buffer must hold echo data when this is called.
void ResultScreens::ShowEcho(int colour) {
  if (!enabled_) return;
  Text(23, 27, colour, "Эхо-сигнал:___%7.2fс", static_cast<double>(e_.EchoTime));
  Text(24, 27, colour, "%7.2f=Затухание,__дБ", static_cast<double>(e_.EchoLoss));
  int x0, y0, x1, y1;
  Frame(-100, 0, 10, x0, y0, x1, y1);
  Text(33, 1, 7, "Эхо");
  Text(33, 10, 7, "дБ");
  Text(33, 78, 7, "мс");
  const float* s = e_.SpectrumBuffer();
  if (!s) return;
  SetDrawColor(colour);
  for (int i = 0; i < 1280; ++i) {
    const int x = x0 + Trunc(i / 1280.0 * (x1 - x0) + 0.5);
    // -100 dB is the bottom and 0 dB the top; -25 dB reaches three quarters of the height.
    const int y = std::max(y0, y1 + Trunc((y0 - y1) * (s[i] + 100.0) / 100.0 + 0.5));
    if (y < y1) GrLine(x, y1, x, y);
  }
}

void ResultScreens::ShowImpedance(int colour) {
  if (!enabled_) return;
  const auto& z = e_.ImpedanceSeries;
  // State 0 is the automatic zero setting: there are no values yet, so a notice takes the cells
  // where the results will stand.
  if (z.State == 0) {
    // Each call takes the next colour from 10 to 14 and then starts at 10 again, so the notice
    // changes colour as long as the zero setting lasts.
    impedanceColour_ = impedanceColour_ >= 14 ? 10 : impedanceColour_ + 1;
    Text(22, 51, impedanceColour_, "                    ");
    Text(23, 51, impedanceColour_, " Автоустановка_нуля ");
    Text(24, 51, impedanceColour_, "измерителя_импеданса");
    Text(25, 51, impedanceColour_, "                    ");
    return;
  }
  int x0, y0, x1, y1;
  Frame(0, 2000, 10, x0, y0, x1, y1);
  Text(33, 1, 7, "Импеданс");
  Text(34, 1, 7, "      Ом");
  SetDrawColor(colour);
  for (int i = 1; i < kTones; ++i) {
    // Spaced by tone number, not by frequency as in ShowMultiToneGraph. The last point ends one
    // step short of the right edge.
    auto px = [&](int k) { return x0 + k * (x1 - x0) / kTones; };
    auto py = [&](int k) {
      // 500 ohm lies at a quarter of the height; anything above 2000 ohm runs along the top.
      return std::clamp(y1 + Trunc((y0 - y1) * z.Z[k] / 2000.0 + 0.5), y0, y1);
    };
    GrLine(px(i - 1), py(i - 1), px(i), py(i));
  }
  // The tone whose values are printed. The captions below say 1000 Hz, so this index and the tone
  // table have to agree.
  constexpr int t = 9;
  Text(21, 51, colour, "Импеданс[%7.2fс]:", static_cast<double>(z.Stamp));
  // The replacement texts are eight characters wide like the %8.1f and %8.4f fields, so a new
  // value covers the old one completely.
  if (z.Z[t] >= 100000)
    Text(22, 51, 14, ">100000.=Z(1000Гц),Ом");
  else
    Text(22, 51, 14, "%8.1f=Z(1000Гц),Ом", static_cast<double>(z.Z[t]));
  // Resistance, capacitance and inductance each have three cases: too large, zero or negative
  // shown as XXXXXXXX, and a number. The impedance above has no second case.
  if (z.R[t] >= 10000)
    Text(23, 51, 12, " >10000.=R(1000Гц),Ом");
  else if (z.R[t] <= 0)
    Text(23, 51, 12, "XXXXXXXX=R(1000Гц),Ом");
  else
    Text(23, 51, 12, "%8.1f=R(1000Гц),Ом", static_cast<double>(z.R[t]));
  // A capacitance too large to show reads like its sister lines' too-large case.
  if (z.C[t] >= 5)
    Text(24, 51, 13, "     >5.=C(1000Гц),мкФ");
  else if (z.C[t] <= 0)
    Text(24, 51, 13, "XXXXXXXX=C(1000Гц),мкФ");
  else
    Text(24, 51, 13, "%8.4f=C(1000Гц),мкФ", static_cast<double>(z.C[t]));
  if (z.L[t] >= 10000)
    Text(25, 51, 9, " >10000.=L(1000Гц),мГн");
  else if (z.L[t] <= 0)
    Text(25, 51, 9, "XXXXXXXX=L(1000Гц),мГн");
  else
    Text(25, 51, 9, "%8.1f=L(1000Гц),мГн", static_cast<double>(z.L[t]));
}

// Shows the packet of ShowOperativeFrame in another layout: minimum and maximum share row 6, and
// p[8], the frequency change, is left out.
void ResultScreens::ShowLevelMeter(int colour) {
  const auto& p = e_.LevelMeterPacket;
  Text(3, 1, colour, "Оперативн.кадр,_с%8.2f", static_cast<double>(p[0]));
  Text(4, 1, colour, "Уров25_6000Гц,дБм=%7.2f", static_cast<double>(p[1]));
  Text(5, 1, colour, "СКО_уровня,_дБм=%9.4f", static_cast<double>(p[2]));
  Text(6, 1, colour, "MinС_MaxП,дБм=%5.1f_%5.1f", static_cast<double>(p[3]),
       static_cast<double>(p[4]));
  Text(7, 1, colour, "скачок_Уровня,_дБ=%7.2f", static_cast<double>(p[5]));
  Text(8, 1, colour, "скачок_Фазы,_град=%7.2f", static_cast<double>(p[6]));
  Text(9, 1, colour, "Частота,_____Гц=%9.5f", static_cast<double>(p[7]));
}

void ResultScreens::ShowRandomEvents(int colour) {
  const auto& p = e_.EventPacket;
  // Counts are printed here as floating-point numbers, so they need no limiting as in
  // ShowEventCounts.
  auto d = [&](int i) { return static_cast<double>(p[static_cast<size_t>(i)]); };
  Text(3, 51, colour, "Случайные_события(O.62,71,95)");
  // The minus sign aligns to the left and pads with blanks, which wipe the rest of a longer number
  // drawn before.
  Text(4, 51, colour, "интервал_счета,___с=%-8.1f", d(0));
  Text(5, 51, colour, "незагр.канал:помех=%4.0f ", d(2));
  Text(6, 51, colour, "   отн.время_помех=%-10.1e", d(4));
  Text(7, 51, colour, "  %%_сек_с_помехами=%-10.4f", d(6));
  Text(8, 51, colour, "загруж.канал:помех=%4.0f ", d(3));
  Text(9, 51, colour, "   отн.время_помех=%-10.1e", d(5));
  Text(10, 51, colour, "  %%_сек_с_помехами=%-10.4f", d(7));
  Text(11, 51, colour, "   перерывов >60_с=%4.0f ", d(8));
  Text(12, 51, colour, "      300мс...60_с=%4.0f ", d(9));
  Text(13, 51, colour, "       30мс..300мс=%4.0f ", d(10));
  Text(14, 51, colour, "        3мс...30мс=%4.0f ", d(11));
  Text(15, 51, colour, "      0.3мс....3мс=%4.0f ", d(12));
  Text(16, 51, colour, "отн.длит.перерывов_=%-10.1e", d(13));
  Text(17, 51, colour, "%%_сек_с_перерывами_=%-10.4f", d(14));
  Text(18, 51, colour, "счет_помех&перерыв=%4.0f ", d(15));
  Text(19, 51, colour, "отн.вр.помех&перер_=%-10.1e", d(16));
  Text(20, 51, colour, "%%_сек_с_помех&перер=%-10.4f", d(17));
  Text(21, 51, colour, "скачков_уровня____=%4.0f ", d(18));
  Text(22, 51, colour, "скачков_фазы______=%4.0f ", d(19));
  Text(23, 51, colour, "порог_имп.помех,дБм=%6.2f", d(20));
  Text(24, 51, colour, "порог_перерывов,дБм=%6.2f", d(21));
  Text(25, 51, colour, "порог_скач.уров.,дБ=%6.2f", d(22));
  Text(26, 51, colour, "порог_скач.фазы,грд=%6.2f", d(23));
}

// Prints the current point, v[0] to v[5], and with graph also draws it. Without graph the lower
// part of the screen is left alone.
void ResultScreens::ShowO81(int colourA, int colourB, bool graph) {
  if (!enabled_) return;
  const auto& v = e_.O81PointValues;
  auto d = [&](int i) { return static_cast<double>(v[static_cast<size_t>(i)]); };
  Text(23, 27, colourA, "O.81:____%7.2fс", d(0));
  Text(24, 27, colourA, "эталон,Гц=%7.1f", d(1));
  Text(25, 27, colourA, "измер.,Гц=%7.1f", d(2));
  Text(26, 27, colourA, "АЧХ,___дБ=%7.2f", d(3));
  Text(27, 27, colourA, "ГВП,___мс=%7.3f", d(4));
  Text(28, 27, colourA, "шаг,___Гц=%7.2f", d(5));
  if (!graph) return;
  int x0, y0, x1, y1;
  Frame(-10, 40, 10, x0, y0, x1, y1);
  Text(33, 1, colourB, "ГВП");
  Text(33, 10, colourA, "АЧХ");
  // The line stands at the measured frequency v[2], not at the reference v[1]; 2000 Hz is the
  // middle of the axis.
  const int x = x0 + Trunc(d(2) / 4000.0 * (x1 - x0) + 0.5);
  SetDrawColor(colourA);
  // 15 dB on the scale -10 to 40 is 25 / 50, half the height. The clamp keeps the end inside the
  // frame.
  GrLine(x, y1, x, std::clamp(y1 + Trunc((y0 - y1) * (d(3) + 10) / 50 + 0.5), y0, y1));
}

// Builds the thickness from parallel thin lines: width 4 gives offsets -2 to 1. Width has to be at
// least 2 for anything to appear.
void ResultScreens::DrawThickLine(int x1, int y1, int x2, int y2, int width) {
  for (int off = -width / 2; off < width / 2; ++off) {
    GrLine(x1, y1 + off, x2, y2 + off);
    // The sideways copies are needed for steep lines: a vertical line shifted only up and down
    // would cover itself and stay thin.
    GrLine(x1 + off, y1, x2 + off, y2);
  }
}

}  // namespace vrk::dos
