/*
 * Builds the text of a measurement record as fixed-width rows, appending one section after another
 * to the buffer out_. The writers pull their data from the shared ProtocolSources: the line type,
 * generator and remote sections look at Block, while the record header, meter settings and results
 * look at Snapshot. The caller must therefore set those pointers, Settings and the Date and Time
 * texts before calling a writer that uses them. No writer clears the buffer, so the order of the
 * calls is the order in the record. Numbers pass through VFormat, which holds the C locale while
 * it formats, and ProtocolFileBytes turns finished text into file bytes.
 */
#include "results/core/protocol_sections.h"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/code_page.h"

namespace vrk {
namespace {

// Both rules are 75 characters wide: a two-space indent, as in the table rows, and 73 signs. The
// double rule opens the line type, record header and meter sections; the single rule separates the
// parts below them.
const std::string kDoubleRule = "  " + std::string(73, '=');
const std::string kSingleRule = "  " + std::string(73, '-');

// Formats in the C locale for this thread only: the Qt side sets the user's locale, whose
// decimal comma must not reach the protocol.
class CNumericScope {
 public:
  // The members are initialised in declaration order, so c_ must stay declared before old_:
  // uselocale(c_) needs the finished locale, and its return value is the thread's former one.
  CNumericScope() : c_(newlocale(LC_NUMERIC_MASK, "C", nullptr)), old_(uselocale(c_)) {}
  // The former locale goes back first, because a locale must not be freed while the thread still
  // uses it.
  ~CNumericScope() {
    uselocale(old_);
    freelocale(c_);
  }
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
  locale_t c_;
  locale_t old_;
};

// Formats in two passes: the first measures the text, the second writes it. The measuring pass
// runs on a copy because vsnprintf consumes the argument list. A formatting error and an empty
// result both give an empty string.
std::string VFormat(const char* format, va_list args) {
  CNumericScope c;
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // The measured length leaves out the terminating zero that vsnprintf writes, so the buffer has
  // one character more, which the resize below cuts off again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = VFormat(format, args);
  va_end(args);
  return out;
}

// Splits seconds into hours, minutes and seconds for a format with three int conversions. Hours do
// not wrap at a day: 3725 gives 1, 2, 5 and 90000 gives 25, 0, 0.
std::string Hms(int64_t s, const char* format) {
  return Format(format, static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                static_cast<int>(s % 60));
}

// A negative setting shows as 00:00:00, since the divisions in Hms would otherwise put a minus
// sign into the fields.
std::string Duration(int32_t s) {
  return Hms(s < 0 ? 0 : s, "%02d:%02d:%02d");
}

// NaN passes through unchanged, because both comparisons are false for it.
float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Writes a piece at a fixed character position of a table row, over what stood there.
void PutAt(std::string& row, size_t pos, const std::string& piece) {
  // The resize works both ways: a short row is padded with blanks up to pos, and a longer one
  // loses its tail there. Columns must therefore be placed from left to right.
  row.resize(pos, ' ');
  row += piece;
}

// Overwrites three characters in the dots between two columns, so the row keeps its length. From
// position 10, "  1000 ......." becomes "  1000 ...XXX.". A row that ends earlier is marked only
// as far as it reaches.
void MarkX(std::string& row, size_t from) {
  for (size_t i = from; i < from + 3 && i < row.size(); ++i) row[i] = 'X';
}

}  // namespace

// Both texts come from one local time, so a frame just past midnight or a zone change cannot pair
// the old date with the new time.
void FormatFrameTime(const ZoneRule& rule, const ResultStartTime& start, int32_t timeSec,
                     std::string& date, std::string& time) {
  const LocalTime t = rule.ToLocal(ReplayClockSeconds(start, timeSec));
  date = ClockDateText(t);
  time = ClockTimeText(t);
}

// NaN also fails the comparison and prints as dashes. Both forms are seven characters wide for
// ordinary values, which keeps the columns aligned. The results code uses -999 for "no value",
// well below the limit.
std::string FormatProtocolValue(float value) {
  return value >= -900.0f ? Format("%7.2f", static_cast<double>(value)) : "  -----";
}

std::string RelativeTimeText(float value) {
  const std::string t = Format("%5.1e", static_cast<double>(value));
  // Two exponent digits are dropped to one; a longer text (negative or huge) stays whole.
  if (t.size() == 7) return t.substr(0, 5) + t.substr(6, 1);
  return t;
}

// Fractions are cut, not rounded: 3725.9 gives "001:02:05" with wide hours and "01:02:05" without.
std::string RegistrationTimerText(float seconds, bool wideHours) {
  // Out of range or NaN counts as 0 like a negative time: the cast would be undefined.
  int64_t s = 0;
  if (seconds > 0 && seconds < 2.0e9f) s = static_cast<int64_t>(seconds);
  return Hms(s, wideHours ? "%03d:%02d:%02d" : "%02d:%02d:%02d");
}

// Works in one pass over the source, so the ampersand of an entity just written is not escaped
// again. UTF-8 letters outside ASCII pass intact, because their bytes never equal these three
// signs.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// The code page conversion comes first, and the line ends are then expanded on single bytes. The
// input must hold bare "\n": a "\r\n" would come out with two carriage returns. The reserve is
// just an estimate of one line end per 16 bytes.
std::string ProtocolFileBytes(const std::string& utf8) {
  const std::string bytes = FromUtf8(utf8, CodePage::Windows1251);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The arguments must match the conversions in number order and type, as for printf; a std::string
// has to be passed by c_str(). String-table texts are joined into the format itself, so a percent
// sign in them acts as a conversion, while a literal one is written %% here.
void ProtocolSections::PutFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  out_ += VFormat(format, args);
  va_end(args);
}

// Gives an empty text when no lookup is set or the entry is null, so the callers can join the
// result without checking.
std::string ProtocolSections::R(int id) const {
  const char* t = s_.Text ? s_.Text(id) : nullptr;
  return t ? t : "";
}

// Joins the mask file names with commas, or gives entry 111 when there is no lookup or no name.
// The names are escaped for the HTML page, and callers pass the list as a %s argument, so a
// percent sign in a file name is not read as a conversion.
std::string ProtocolSections::MaskList(int kind) const {
  std::vector<std::string> names;
  if (s_.MaskFiles) names = s_.MaskFiles(kind);
  if (names.empty()) return R(111);
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += EscapeHtml(names[i]);
  }
  return out;
}

void ProtocolSections::WriteProtocolLineType() {
  // The position in this table is the line type code, so the order must not change. Code 10 takes
  // its name from the string table, and higher codes leave the name empty.
  static const char* const kNames[] = {"PSTN_2_G600",       "PSTN_2_M600",       "PSTN_2_M40000",
                                       "LL_2_G600",         "LL_2_M600",         "LL_2_M40000",
                                       "VFC_4_G600_M600",   "VFC_4_G600_M40000", "LL_2_G600_M40000",
                                       "PSTN_2_G600_M40000"};
  const int code = s_.Block->LineType;
  std::string name;
  if (code < 10)
    name = kNames[code];
  else if (code == 10)
    name = R(192);
  Put("%s\n %s    %s  " + R(351) + ": %s\n", kDoubleRule.c_str(), s_.Date.c_str(), s_.Time.c_str(),
      name.c_str());
}

void ProtocolSections::WriteProtocolRecordHeader() {
  // The format shows one %s for two arguments: the conversion for the record number has to come
  // from entry 185 itself, and must be one for an int.
  Put("%s\n  " + R(185) + "\n", kDoubleRule.c_str(), s_.RecordNo);
  std::string kind;
  // Positive signal types share the default name with the negative ones that have no case here.
  switch (s_.Snapshot->SignalType) {
    case 0:
      kind = R(152);
      break;
    case -1:
      kind = R(189);
      break;
    case -2:
      kind = "O.131";
      break;
    case -3:
      kind = "O.42";
      break;
    case -6:
      kind = R(142);
      break;
    case -7:
      kind = R(144);
      break;
    case -9:
      kind = "O.81";
      break;
    default:
      kind = R(190);
      break;
  }
  Put("%s\n  %s   %s     %s\n", kSingleRule.c_str(), s_.Date.c_str(), s_.Time.c_str(),
      kind.c_str());
}

// The signal type of the snapshot decides which settings appear, since a setting without effect on
// that measurement would mislead the reader. Zero and positive types get the registration time and
// the impulse threshold row; positive ones add the other three threshold rows.
void ProtocolSections::WriteProtocolMeterSettings() {
  const DeviceSettings& u = *s_.Settings;
  const int S = s_.Snapshot->SignalType;
  auto d = [](float v) { return static_cast<double>(v); };
  Put("%s\n %s    %s  " + R(191) + ":\n", kDoubleRule.c_str(), s_.Date.c_str(), s_.Time.c_str());
  // Has no line end on purpose: the next block runs for types 0 and above too, and continues on
  // the same line.
  if (S >= 0) Put("  " + R(233) + ": %s", Duration(u.Rand_T).c_str());
  if (S != -6 && S != -9)
    Put("  " + R(193) + ": %s\n\n  " + R(194) + ".................%4.0f\n  " + R(195) +
            "..................%4.0f\n  " + R(196) + "...%4.0f\n",
        Duration(u.Aver_T).c_str(), d(u.Maxsig), d(u.Minsig), d(u.Minsignoise));
  if (S >= 0) Put("\n           " + R(197) + "," + R(143) + "       " + R(198) + "\n");
  if (S > 0)
    Put("  " + R(199) + ".........\t%6.1f  ........... %6.1f  " + R(200) + "\n  " + R(201) +
            "....\t%6.1f  ........... %6.1f  " + R(107) + "\n",
        d(u.Fi_tm), d(u.Fi_Porog), d(u.Am_tm), d(u.Am_Porog));
  if (S >= 0)
    Put("  " + R(202) + "...\t%6.1f  ........... %6.1f  " + R(2) + "\n", d(u.P_tm), d(u.P_Porog));
  if (S > 0)
    Put("  " + R(203) + "......\t%6.1f  ........... %6.1f  " + R(2) + "\n", d(u.I_tm),
        d(u.I_Porog));
  // The second argument is the mask kind, which must agree with the kinds given to MaskViolated in
  // the tables below: 0 for attenuation, 1 for group delay and 8 for impedance. Types 0 and -6
  // list no masks.
  auto list = [&](const std::string& format, int kind) { Put(format, MaskList(kind).c_str()); };
  if (S == -9 || S == -1) {
    Put("\n  " + R(204) + "... %4.0f\n  " + R(205) + "... %4.0f\n", d(u.StateGVP), d(u.StateAPC));
    list("  " + R(91) + "... %s\n", 1);
    list("  " + R(89) + "... %s\n", 0);
  } else if (S == -2) {
    list("  " + R(92) + "(L)," + R(107) + "..... %s\n", 4);
  } else if (S == -3) {
    list("  " + R(206) + "(L),%%... %s\n", 5);
  } else if (S == -7) {
    list("  " + R(207) + " Z(F)... %s\n", 8);
  } else if (S > 0) {
    list("  " + R(92) + "(L)," + R(107) + "..... %s\n", 2);
    list("  " + R(93) + "(L)," + R(107) + "... %s\n", 3);
    list("  " + R(92) + "(f)," + R(107) + "..... %s\n", 6);
    list("  " + R(93) + "(f)," + R(107) + "... %s\n", 7);
    list("  " + R(95) + " A(f)," + R(107) + "....... %s\n", 0);
  }
  if (s_.CommutatorHasItems)
    Put("%s\n  " + R(208) + ": %s\n", kSingleRule.c_str(), EscapeHtml(s_.CommutatorText).c_str());
}

// Picks name, level and frequency by the generator type of the current frame, then prints the
// lines that apply to it. Values come from the settings, except in a sweep. An unknown type leaves
// the name empty and prints level 0.
void ProtocolSections::WriteProtocolGeneratorSettings() {
  const DeviceSettings& u = *s_.Settings;
  const TResultsBlock& b = *s_.Block;
  const int G = b.GeneratorType;
  std::string name;
  float level = 0, freq = 0;
  // A separate flag is needed because a sweep has a frequency to show only when its owner is 1, so
  // the generator type alone does not decide it.
  bool hasFreq = false;
  switch (G) {
    case 0:
      name = "SIN", level = u.SIN_LEV, freq = u.SIN_FREQ, hasFreq = true;
      break;
    case 1:
      name = "O.131", level = u.O131;
      break;
    case 2:
      name = R(141), level = u.MTTS;
      break;
    case 3:
      name = "O.42", level = u.O42;
      break;
    case 4:
      name = R(144), level = u.Impedans;
      break;
    case 5:
      name = R(142), level = u.ECHO_LEV, freq = u.ECHO_FREQ, hasFreq = true;
      break;
    case 6:
      name = R(209);
      break;
    case 7:
      // In a sweep the level and frequency change as it runs, so they are taken from the frame and
      // not from the settings. The comma operators below keep the whole assignment under its if;
      // splitting one with a semicolon would make the rest unconditional.
      level = b.GenLevel;
      if (u.SweepOwner == 1) name = R(146) + ":SIN", freq = b.GenFreq, hasFreq = true;
      if (u.SweepOwner == 2) name = R(146) + ":O.131";
      if (u.SweepOwner == 3) name = R(146) + ":O.42";
      break;
    case 8:
      name = "O.81", level = u.O81_LEV;
      break;
    default:
      break;
  }
  Put("%s\n %s    %s  " + R(210) + ": %s\n", kSingleRule.c_str(), s_.Date.c_str(), s_.Time.c_str(),
      name.c_str());
  if (G != 6)
    Put("  " + R(211) + "............................ %6.1f\n", static_cast<double>(level));
  if (hasFreq)
    Put("  " + R(212) + "............................. %6.1f\n", static_cast<double>(freq));
  if (G == 5)
    Put("  " + R(213) + ".......................%7.0f\n  " + R(214) +
            "..........................%7.0f\n  " + R(215) + ".............................%7.0f\n",
        static_cast<double>(u.ECHO_T1), static_cast<double>(u.ECHO_T2),
        static_cast<double>(u.ECHO_T));
  if (G == 8)
    Put("  " + R(216) + "...................%7.0f\n  " + R(217) + "..%7.0f\n  " + R(218) +
            "...%7.0f\n  " + R(219) + "................%7.0f\n  ",
        static_cast<double>(u.O81_FREQ), static_cast<double>(u.O81_F1),
        static_cast<double>(u.O81_F2), static_cast<double>(u.O81_FT));
}

// Reports the remote generator by the reply code in the current frame, with its own set of remote
// settings. Codes without a case get entry 209, the name the local generator section gives to type
// 6.
void ProtocolSections::WriteProtocolRemoteGenerator() {
  const DeviceSettings& u = *s_.Settings;
  // The trailing underscore keeps this local from hiding the member function R, which is called
  // throughout the switch.
  const int R_ = s_.Block->RemoteReply;
  std::string name;
  float level = 0, freq = 0;
  switch (R_) {
    case 10:
      name = R(127);
      break;
    case 20:
      name = R(138);
      break;
    case 30: {
      // Out of the int range (or NaN) prints 0: the plain cast would be undefined.
      const float a = u.AUTO_REMOTE;
      const int n = (a > -2.0e9f && a < 2.0e9f) ? static_cast<int>(a) : 0;
      name = R(139) + ": " + std::to_string(n);
      break;
    }
    case 40:
      name = "SIN", level = u.SIN_REMOTE_LEV, freq = u.SIN_REMOTE_FREQ;
      break;
    case 50:
      name = "O.131", level = u.O131_REMOTE;
      break;
    case 60:
      name = R(141), level = u.MTTS_REMOTE;
      break;
    case 70:
      name = "O.42", level = u.O42_REMOTE;
      break;
    case 80:
      name = R(142), level = u.ECHO_REMOTE_LEV, freq = u.ECHO_REMOTE_FREQ;
      break;
    default:
      name = R(209);
      break;
  }
  Put("%s\n  " + R(220) + ": %s\n", kSingleRule.c_str(), name.c_str());
  // Replies 10, 20 and 30 carry no level, so the range starts above 30; of the cases above, 40 to
  // 80 fall into it.
  if (R_ > 30 && R_ < 90)
    Put("  " + R(211) + "............................ %6.1f\n", static_cast<double>(level));
  if (R_ == 40 || R_ == 80)
    Put("  " + R(212) + "............................. %6.1f\n", static_cast<double>(freq));
  if (R_ == 80)
    Put("  " + R(213) + ".......................%7.0f\n  " + R(214) +
            "..........................%7.0f\n",
        static_cast<double>(u.ECHO_REMOTE_T1), static_cast<double>(u.ECHO_REMOTE_T2));
}

// Prints the sine results as one large two-column page. Derived counts and texts are prepared
// first, then a single format receives them in reading order.
void ProtocolSections::WriteProtocolSinResults() {
  const TResultsBlock& r = *s_.Snapshot;
  auto d = [](float v) { return static_cast<double>(v); };
  const std::string timer = RegistrationTimerText(r.Events.ElapsedTime, true);
  const std::string shift = FormatProtocolValue(r.SineMain.FrequencyShift);
  const std::string sd = FormatProtocolValue(r.LevelMeter[2]);
  const std::string k0 = FormatProtocolValue(r.SineMain.KPercent[0]);
  const std::string k1 = FormatProtocolValue(r.SineMain.KPercent[1]);
  const std::string k2 = FormatProtocolValue(r.SineMain.KPercent[2]);
  // The five counters are interruptions by duration, shortest first. S1 sums the three shorter
  // classes, S2 the two longer, T is the total and T3 the total without the shortest class. Counts
  // of 5, 3, 2, 1, 1 give S1 = 10, S2 = 2, T = 12 and T3 = 7.
  const int32_t* c = r.InterruptionTotals;
  const int32_t S1 = c[0] + c[1] + c[2], S2 = c[3] + c[4], T = S1 + S2, T3 = T - c[0];
  // Adds impulses, phase hits and gain hits to the shorter interruptions; the longer ones in S2
  // stay out. With S1 = 10, 4 impulses, 1 phase hit and 2 gain hits it is 17.
  const int32_t H = S1 + r.Events.Impulses + r.PhaseHitTotal + r.GainHitTotal;
  const std::string ipRel = RelativeTimeText(r.Events.RelTime);
  const std::string pRel = RelativeTimeText(r.Events.ImpulseRelTime);
  const std::string iRel = RelativeTimeText(r.SineEvents.InterruptionRelTime);
  // Finds the lowest of the 16 side values and its offset, which is -400 + 50 * i: index 7 is -50
  // and index 10 is 100. The first of equal values wins. If none is below 999, the page shows
  // 999.00 at -400.
  float m = 999.0f;
  int det = -400;
  for (int i = 0; i <= 16; ++i) {
    // Index 8 is offset 0, the signal itself and not a side component, so it takes no part in the
    // search and is not printed either.
    if (i == 8) continue;
    if (r.ParasiticMod[i] < m) m = r.ParasiticMod[i], det = -400 + 50 * i;
  }
  const float* p = r.ParasiticMod;
  const std::string rule = kSingleRule;
  // The conversions run along each line across both columns, so the arguments of left and right
  // alternate. Adding or moving a field here needs the same change at the same place in the Put
  // below; a mismatch would shift the values that follow it.
  const std::string f =
      "%s\n  " + R(211) + "......%7.2f      " + R(212) + "..... %7.2f\n  " + R(221) +
      ".........%7.2f      " + R(226) + "... %s\n  " + R(222) + "............%7.2f      " + R(227) +
      ",%%........ %s\n  " + R(223) + "...%7.2f      " + R(228) + ",%%........ %s\n  " + R(224) +
      "......%7.2f      " + R(229) + ",%%........ %s\n  " + R(225) + "...........%s\n%s\n  " +
      R(230) + "...   4-20    20-300   4-300\n  " + R(231) + ".....  %5.2f    %5.2f    %5.2f\n  " +
      R(232) + "...  %5.2f    %5.2f    %5.2f\n%s\n  " + R(410) + ": %s\n\n\t       " + R(234) +
      "\t-------------------------------------------\n  " + R(199) + "..........%5d    " + R(236) +
      "........%5d\n  " + R(201) + ".....%5d    " + R(237) + ",%%  " + R(238) + "\n  " + R(235) +
      "....%5d    ......%6.2f  ...........\t%s\n  " + R(202) +
      "....%5d    ......%6.2f  ...........\t%s\n  " + R(203) +
      ".......%5d    ......%6.2f  ...........\t%s\n  " + R(243) + "    0.3  " + R(244) + " 3 " +
      R(143) + "...%5d    -------------------------------------------\n  " + R(243) + "    3    " +
      R(244) + " 30 " + R(143) + "..%5d    " + R(239) + "..%5d\n  " + R(243) + "   30    " +
      R(244) + " 300 " + R(143) + ".%5d    " + R(240) + "..%5d\n  " + R(243) + "  300 " + R(143) +
      " " + R(244) + " 1 " + R(246) + ".%5d    -------------------------------------------\n" +
      "         " + R(245) + " 1 " + R(246) + "..%5d    " + R(241) + "......%5d\n%s\n  " + R(150) +
      ":  min ->%6.2f " + R(107) + " (" + R(242) + " %d " + R(140) +
      ")\n\n   -50\t  -100\t -150\t-200   -250   -300   -350   -400   " + R(242) + "," + R(140) +
      "\n %6.2f\t%6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f  " + R(10) +
      "\n\n    50\t   100\t  150\t 200\t250    300    350    400   " + R(242) + "," + R(140) +
      "\n %6.2f\t%6.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f  " + R(10) + "\n";
  // The side values run outwards from the signal in both rows: indexes 7 down to 0 for -50 to
  // -400, then 9 up to 16 for 50 to 400, matching the headings in the format.
  Put(f, rule.c_str(), d(r.SineMain.SignalLevel), d(r.SineMain.Frequency), d(r.SineMain.Noise),
      shift.c_str(), d(r.SineMain.SignalNoise), k0.c_str(), d(r.SineMain.NoisePs), k1.c_str(),
      d(r.SineMain.SignalNoisePs), k2.c_str(), sd.c_str(), rule.c_str(),
      d(r.SineMain.PhaseJitter[0]), d(r.SineMain.PhaseJitter[1]), d(r.SineMain.PhaseJitter[2]),
      d(r.SineMain.AmplJitter[0]), d(r.SineMain.AmplJitter[1]), d(r.SineMain.AmplJitter[2]),
      rule.c_str(), timer.c_str(), r.PhaseHitTotal, T3, r.GainHitTotal, r.Events.Total,
      d(r.Events.Percent), ipRel.c_str(), r.Events.Impulses, d(r.Events.ImpulsePercent),
      pRel.c_str(), T, d(r.SineEvents.InterruptionPercent), iRel.c_str(), c[0], c[1], S1, c[2], H,
      c[3], c[4], S2, rule.c_str(), d(m), det, d(p[7]), d(p[6]), d(p[5]), d(p[4]), d(p[3]), d(p[2]),
      d(p[1]), d(p[0]), d(p[9]), d(p[10]), d(p[11]), d(p[12]), d(p[13]), d(p[14]), d(p[15]),
      d(p[16]));
}

void ProtocolSections::WriteProtocolNoiseResults() {
  const TResultsBlock& r = *s_.Snapshot;
  const std::string timer = RegistrationTimerText(r.Events.ElapsedTime, false);
  const std::string pRel = RelativeTimeText(r.Events.ImpulseRelTime);
  // Searches the 255 bands for the strongest value of each of the two noise series and keeps the
  // band frequency with it. The start of -999 doubles as "no value": if no band exceeds it,
  // FormatProtocolValue prints dashes for both level and frequency. Equal maxima keep the lower
  // index.
  float mx = -999.0f, mxF = -999.0f, ps = -999.0f, psF = -999.0f;
  for (int i = 0; i < 255; ++i) {
    if (r.BandNoise[i] > mx) mx = r.BandNoise[i], mxF = r.BandFreq[i];
    if (r.BandNoisePs[i] > ps) ps = r.BandNoisePs[i], psF = r.BandFreq[i];
  }
  const std::string rule = kSingleRule;
  Put("%s\n  " + R(221) + ".........%7.2f\n  " + R(223) + "...%7.2f\n%s\n  " + R(233) +
          ": %s\n\n\t      " + R(234) + " " + R(237) + ",%%  " + R(238) + "\n  " + R(202) +
          "....%5d    ......%6.2f  ...........\t%s\n%s\n  " + R(247) + ":\t\t    " + R(2) + "    " +
          R(106) + "\n  " + R(248) + ".......%s ...%s\n  " + R(249) + "...%s ...%s\n",
      rule.c_str(), static_cast<double>(r.NoiseMain.Noise),
      static_cast<double>(r.NoiseMain.NoisePs), rule.c_str(), timer.c_str(), r.Events.Impulses,
      static_cast<double>(r.Events.ImpulsePercent), pRel.c_str(), rule.c_str(),
      FormatProtocolValue(mx).c_str(), FormatProtocolValue(mxF).c_str(),
      FormatProtocolValue(ps).c_str(), FormatProtocolValue(psF).c_str());
}

void ProtocolSections::WriteProtocolO131Results() {
  const TResultsBlock& r = *s_.Snapshot;
  Put("%s\n  " + R(211) + ".........%7.2f\n  " + R(221) + "............%7.2f\n  " + R(222) +
          "...............%7.2f\n",
      kSingleRule.c_str(), static_cast<double>(r.O131.Signal), static_cast<double>(r.O131.Noise),
      static_cast<double>(r.O131.SignalNoise));
}

// Pairs a level on the left with a product percentage on the right in each row, so the arguments
// alternate between the two groups.
void ProtocolSections::WriteProtocolO42Results() {
  const TResultsBlock& r = *s_.Snapshot;
  auto d = [](float v) { return static_cast<double>(v); };
  Put("%s\n  " + R(211) + "......%7.2f    " + R(250) + ",%%.........%6.2f\n  " + R(221) +
          ".........%7.2f    " + R(251) + ",%%.........%6.2f\n  " + R(222) +
          "............%7.2f    " + R(252) + ",%%..%6.2f\n",
      kSingleRule.c_str(), d(r.O42.Signal), d(r.O42.ProductsPercent[0]), d(r.O42.Noise),
      d(r.O42.ProductsPercent[1]), d(r.O42.SignalNoise), d(r.O42.ProductsPercent[2]));
}

void ProtocolSections::WriteProtocolEchoResults() {
  const float e = s_.Snapshot->EchoLoss;
  // NaN fails the comparison as well and is shown as dashes.
  const std::string v = e >= -900.0f ? Format("%6.2f", static_cast<double>(e)) : "\t----";
  Put("%s\n  " + R(253) + "...%s\n", kSingleRule.c_str(), v.c_str());
}

// Prints one row per tone and also changes the snapshot: unusable values are replaced in place,
// which is why the pointer is not const. Running it again gives the same rows.
void ProtocolSections::WriteProtocolImpedanceTable() {
  TResultsBlock& r = *s_.Snapshot;
  Put("%s\n  " + R(106) + "  " + R(144) + "," + R(254) + "    " + R(258) + "," + R(255) + "    " +
          R(259) + "," + R(256) + "\n",
      kSingleRule.c_str());
  for (int i = 0; i < kResponseTones; ++i) {
    // Written as a negated comparison so that NaN is caught together with negative values. The
    // marker for C is -0.01 because C is scaled by 1000 for display, which makes it -10 like the
    // other two. Zero is kept, though the row prints dashes for it.
    if (!(r.ImpedanceZ[i] >= 0)) r.ImpedanceZ[i] = -10.0f;
    if (!(r.ImpedanceC[i] >= 0)) r.ImpedanceC[i] = -0.01f;
    if (!(r.ImpedanceL[i] >= 0)) r.ImpedanceL[i] = -10.0f;
    const float Z = r.ImpedanceZ[i], C = r.ImpedanceC[i], L = r.ImpedanceL[i];
    const float freq = s_.ImpedanceFreq ? s_.ImpedanceFreq[i] : 0.0f;
    // This piece fills 14 characters, the next one 15 and the third 14, which gives the fixed
    // positions 14, 29 and 43 below. The dash texts have the same widths as the numbers they stand
    // in for.
    std::string row = Format("  %4.0f .......", static_cast<double>(freq));
    PutAt(row, 14,
          (Z > 0 && Z < 12000) ? Format("%7.1f .......", static_cast<double>(Z))
                               : std::string(" ------ ......."));
    // The limit applies before scaling: 0.0123 prints as 12.3, and values just under 3 still fit
    // the six-character field.
    PutAt(row, 29,
          (C > 0 && C < 3.0f) ? Format("%6.1f .......", static_cast<double>(C) * 1000.0)
                              : std::string("  ---- ......."));
    PutAt(row, 43,
          (L > 0 && L < 12000) ? Format("%6.1f", static_cast<double>(L)) : std::string(" ---- "));
    // The check gets Z after the replacement above, so a tone without a usable value is tested as
    // -10.
    if (s_.MaskViolated && s_.MaskViolated(8, Z, freq)) MarkX(row, 10);
    Put("%s\n", row.c_str());
  }
}

void ProtocolSections::WriteProtocolMfsResults() {
  const TResultsBlock& r = *s_.Snapshot;
  Put("%s\n  " + R(211) + "...%7.2f\n  " + R(221) + "......%7.2f\n  " + R(222) + ".........%7.2f\n",
      kSingleRule.c_str(), static_cast<double>(r.McsMain.Signal),
      static_cast<double>(r.McsMain.Noise), static_cast<double>(r.McsMain.SignalNoise));
  WriteProtocolMfsTable();
}

// Writes one row of a frequency response, with a third column only when sn is given. The limits
// are the widest numbers that fit the fields, such as -99.999 and 999.999 in seven characters; a
// longer one would push the later columns and the X marks out of place.
void ProtocolSections::ResponseRow(float freq, float g0, float a0, const float* sn) {
  const float g = Clamp(g0, -99.999f, 999.999f), a = Clamp(a0, -99.9f, 999.9f);
  std::string row = Format("  %4.0f .......%7.3f .......%5.1f", static_cast<double>(freq),
                           static_cast<double>(g), static_cast<double>(a));
  if (sn) row += Format(" .......%5.1f", static_cast<double>(Clamp(*sn, -99.9f, 999.9f)));
  // The masks are tested with the clamped values. The marks at 10 and 25 fall into the dots before
  // the group delay and the attenuation, so each X group stands left of the value it concerns.
  if (s_.MaskViolated && s_.MaskViolated(1, g, freq)) MarkX(row, 10);
  if (s_.MaskViolated && s_.MaskViolated(0, a, freq)) MarkX(row, 25);
  Put("%s\n", row.c_str());
}

void ProtocolSections::WriteProtocolMfsTable() {
  const ResponseSeriesImage& m = s_.Snapshot->McsSeries;
  Put("%s\n  " + R(106) + "\t" + R(349) + "," + R(143) + "\t      " + R(350) + "," + R(107) +
          "\t  " + R(103) + "," + R(107) + "\n",
      kSingleRule.c_str());
  for (int i = 0; i < kResponseTones; ++i) {
    // A tone is left out entirely when one of its three values is below -900, so the table may
    // have fewer rows than there are tones.
    if (m.Attenuation[i] < -900 || m.GroupDelay[i] < -900 || m.SignalNoise[i] < -900) continue;
    ResponseRow(m.Freq[i], m.GroupDelay[i], m.Attenuation[i], &m.SignalNoise[i]);
  }
}

void ProtocolSections::WriteProtocolO81Table() {
  const ResponseSeriesImage& o = s_.Snapshot->O81Series;
  Put("%s\n  " + R(106) + "\t" + R(349) + "," + R(143) + "\t      " + R(350) + "," + R(107) + "\n",
      kSingleRule.c_str());
  for (int i = 0; i < kResponseTones; ++i) {
    // Signal to noise is not part of this table, so two values decide whether the tone is shown,
    // and the null pointer below drops the third column.
    if (o.Attenuation[i] < -900 || o.GroupDelay[i] < -900) continue;
    ResponseRow(o.Freq[i], o.GroupDelay[i], o.Attenuation[i], nullptr);
  }
}

// Chooses the writer from the argument, while the writers take their numbers from Snapshot; the
// two must describe the same frame. Types such as -4, -5 and -8 match no branch and add nothing to
// the record.
void ProtocolSections::WriteResultsOf(int signalType) {
  if (signalType == 0)
    WriteProtocolNoiseResults();
  else if (signalType > 0)
    WriteProtocolSinResults();
  else if (signalType == -1)
    WriteProtocolMfsResults();
  else if (signalType == -2)
    WriteProtocolO131Results();
  else if (signalType == -3)
    WriteProtocolO42Results();
  else if (signalType == -6)
    WriteProtocolEchoResults();
  else if (signalType == -7)
    WriteProtocolImpedanceTable();
  else if (signalType == -9)
    WriteProtocolO81Table();
}

}  // namespace vrk
