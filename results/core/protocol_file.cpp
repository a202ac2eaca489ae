/*
 * Builds the measurement protocol, an HTML page that grows record by record in a temporary file,
 * and saves it under a name the user picks. WriteProtocol collects the text of one record in
 * record_, and Finish writes it to the temporary file. CheckAutoProtocol and CheckSettingsChanged
 * decide when a record is due, comparing the live block with two older copies, snapshot_ and
 * prev_. SaveProtocol closes the page, and SaveAs copies it to its final place together with its
 * pictures. The open flag and the record number are reached through pointers, so they may belong
 * to the caller.
 */
#include "results/core/protocol_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/system_error.h"
#include "results/core/pair_files.h"
#include "settings/core/program_options.h"

namespace vrk {

// WriteProtocolPicture writes this marker and SaveAs searches for it, so both must use the same
// text. The reference is relative to the page, which is why the pictures have to end up in the
// page's own folder.
const char TProtocol::kPictureMarker[] = "<p><IMG SRC=\".\\";

namespace {

const char kHead[] =
    "<HTML>\n"
    "<HEAD>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\n"
    "</HEAD>\n"
    "<BODY>\n"
    "<FONT FACE=\"Courier New\" SIZE=2>\n"
    "<pre>";

// Gives an empty string when no text source is set or the source returns null, so callers can
// concatenate the result directly.
std::string Text(const ProtocolSources& src, int id) {
  const char* t = src.Text ? src.Text(id) : nullptr;
  return t ? t : "";
}

std::string Printf(const char* format, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

// Field by field and bit for bit, so that a NaN setting does not count as a change each time.
template <class T>
bool Differs(const T& a, const T& b) {
  // Comparing bits also means that 0.0 and -0.0 count as different.
  return std::memcmp(&a, &b, sizeof a) != 0;
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " '" + path + "': " + SystemErrorText(err);
}

// shown: the name the texts give (the user's name of a file staged under another).
bool WriteWhole(const std::string& path, const char* mode, const std::string& bytes,
                std::string& error, const std::string& shown = {}) {
  const std::string& name = shown.empty() ? path : shown;
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) {
    error = ErrnoText("Не открыть файл", name, errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                       std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  // Kept before fclose, which may change errno. The message uses this value when the write, flush
  // or sync failed, and the newer errno when only the close failed.
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = ErrnoText("Ошибка записи файла", name, written ? errno : err);
    return false;
  }
  return true;
}

// Appends to bytes rather than replacing them, so the caller passes an empty string. After a read
// error, bytes may hold the part read so far.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = ErrnoText("Не открыть файл", path, errno);
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  const int err = errno;
  std::fclose(f);
  if (!ok) error = ErrnoText("Ошибка чтения файла", path, err);
  return ok;
}

}  // namespace

// True for any LineType except 0 and 3, and for signal types -9 to -6 whatever the line type.
// WriteProtocol uses it to decide whether a record gets results, pictures and a number.
bool CarriesResults(const TResultsBlock& r) {
  return (r.LineType != 0 && r.LineType != 3) || (r.SignalType >= -9 && r.SignalType <= -6);
}

LocalTime ProtocolHost::Today() const {
  const CalendarTime t = GetClock().Now();
  LocalTime l;
  l.year = t.year, l.month = t.month, l.day = t.day;
  l.hour = t.hour, l.minute = t.minute, l.second = t.second;
  return l;
}

// block must not be null: it is copied here and read again by later calls. Each counter pointer
// left null is aimed at a member of this object, so the rest of the code can dereference them
// without checks.
TProtocol::TProtocol(ProtocolHost& host, std::string programDir, int instance, TResultsBlock* block,
                     ProtocolCounters counters)
    : host_(host), dir_(std::move(programDir)), instance_(instance), block_(block), c_(counters) {
  if (!c_.Open) c_.Open = &ownOpen_;
  if (!c_.RecordNo) c_.RecordNo = &ownRecordNo_;
  if (!c_.EventLatch) c_.EventLatch = &ownLatch_;
  if (!c_.LastRefreshType) c_.LastRefreshType = &ownLastRefresh_;
  if (!c_.RemoteEvent) c_.RemoteEvent = &ownRemote_;
  snapshot_ = prev_ = *block_;
}

std::string TProtocol::TempPath() const {
  return dir_ + "REPORT/protocol" + std::to_string(instance_) + ".vrk";
}

// For example, instance 1, record 3 and kind 0 give "REPORT/pict1__3.w0" under the program
// directory. Record and kind together keep the names within one protocol apart.
std::string TProtocol::PicturePath(int record, int kind) const {
  return dir_ + "REPORT/pict" + std::to_string(instance_) + "__" + std::to_string(record) + ".w" +
         std::to_string(kind);
}

// Both history copies start from the current block, so the first check sees no signal change. With
// the times at zero, the first automatic interval counts from the start of the session.
void TProtocol::StartSession(const DeviceSettings& settings) {
  snapshot_ = prev_ = *block_;
  snapshot_.TimeSec = prev_.TimeSec = 0;
  checked_ = settings;
  LastIntervalTime = 0;
  reported_ = false;
}

// Only the first failure of a session reaches the user; StartSession arms the report again.
// Otherwise a full disk would raise a message with every automatic record.
void TProtocol::ReportOnce(const std::string& text) {
  if (reported_) return;
  reported_ = true;
  host_.Report(text);
}

// ---------------------------------------------------------------------------------------------
// Records

void TProtocol::Prepare() {
  // Block, snapshot and settings are passed by pointer, but the record number and the formatted
  // time are copied. They go stale once the number or snapshot_ changes, so each section calls
  // Prepare first.
  src_.Block = block_;
  src_.Snapshot = &snapshot_;
  src_.Settings = &settings_;
  src_.RecordNo = *c_.RecordNo;
  FormatFrameTime(host_.Zone(), host_.StartTime(), snapshot_.TimeSec, src_.Date, src_.Time);
}

void TProtocol::Take() {
  record_ += sections_.Text();
  sections_.Clear();
}

void TProtocol::LineType() {
  Prepare();
  sections_.WriteProtocolLineType();
  Take();
}

void TProtocol::Header() {
  Prepare();
  sections_.WriteProtocolRecordHeader();
  Take();
}

void TProtocol::Meter() {
  Prepare();
  sections_.WriteProtocolMeterSettings();
  Take();
}

void TProtocol::Generator() {
  Prepare();
  sections_.WriteProtocolGeneratorSettings();
  Take();
}

// Writes nothing unless the reply code is within 0 to 98.
void TProtocol::Remote() {
  if (block_->RemoteReply < 0 || block_->RemoteReply > 98) return;
  Prepare();
  sections_.WriteProtocolRemoteGenerator();
  Take();
}

// Returns the option kind of the snapshot's signal type, which WriteProtocolPictures uses as its
// index into the Graphs options.
int TProtocol::WriteModeSection() {
  Prepare();
  sections_.WriteResultsOf(snapshot_.SignalType);
  Take();
  return OptionKindOf(snapshot_.SignalType);
}

std::string TProtocol::Title() {
  LocalTime d;
  // A replay is dated by the recording's start time plus the snapshot's offset in seconds, a live
  // measurement by today's clock.
  if (host_.Replaying())
    d = host_.Zone().ToLocal(static_cast<int64_t>(host_.StartTime().time) + snapshot_.TimeSec);
  else
    d = host_.Today();
  std::string t = "  " + Text(src_, 186) + Printf(" %02d.%02d.%04d", d.day, d.month, d.year);
  t += "\n  " + std::string(30, '=');
  char ids[64];
  std::snprintf(ids, sizeof ids, ":%d, F.%d, V.", host_.SerialNumber(), host_.SoftVersion());
  t += "\n\n  " + Text(src_, 187) + " (" + Text(src_, 188) + ids + EscapeHtml(host_.DataVersion()) +
       ")\n\n";
  return t;
}

void TProtocol::OpenProtocol() {
  if (*c_.Open) return;
  // The first record of a session starts a fresh file; pictures of an earlier protocol are no
  // longer this one's.
  recreate_ = true;
  pictures_.clear();
  // Assigns instead of appending, so this must run before any section of the record is added.
  record_ = kHead + Title();
  *c_.Open = 1;
}

// Shows the current number and then advances it. It must come last in a record, because the header
// data and the picture names use the number before the step.
void TProtocol::ShowProtocolRecord() {
  std::string text = Text(src_, 185);
  char buf[256];
  std::snprintf(buf, sizeof buf, text.c_str(), *c_.RecordNo);
  ++*c_.RecordNo;
  host_.ShowRecordStatus(buf);
}

// kind becomes the last part of the picture's file name. Without a chart window nothing is
// written, and after a failure the page gets no reference to the picture. The caption is escaped
// here, but subtitle is inserted as it is, so the caller has to pass it ready for HTML.
void TProtocol::WriteProtocolPicture(ProtocolChart chart, int kind, const std::string& subtitle) {
  const std::string path = PicturePath(*c_.RecordNo, kind);
  std::string caption, error;
  switch (host_.WritePicture(chart, path, caption, error)) {
    case ProtocolHost::Picture::NoWindow:
      return;
    case ProtocolHost::Picture::Failed:
      ReportOnce("Рисунок протокола не записан: " + error);
      return;
    case ProtocolHost::Picture::Written:
      break;
  }
  const std::string name = FileNamePart(path);
  record_ += "  <p><align=center>" + EscapeHtml(caption) + "\n";
  if (!subtitle.empty()) record_ += "  <br>" + subtitle + "\n";
  record_ += std::string("  ") + kPictureMarker + name + "\" align=\"center\"></P>\n";
  pictures_.push_back(name);
}

// Each bit of the mode's mask selects one chart. The bits from 0x10 up depend on the signal type:
// 0x40 is the distortion diagram as kind 4 for type -3, but as kind 6 for positive types. With a
// mask of 0x11, a positive type and SinDiagrams on, the oscillogram goes to ".w0" and the level
// diagram to ".w4".
void TProtocol::WriteProtocolPictures(int mode) {
  const ProtocolRecordOptions o = host_.Options();
  if (!o.Pictures || mode < 0 || mode >= static_cast<int>(o.Graphs.size())) return;
  const uint8_t g = o.Graphs[mode];
  const int T = snapshot_.SignalType;
  const std::string freq =
      Text(src_, 184) + ": " + EscapeHtml(host_.FrequencyText()) + " " + Text(src_, 140);
  using C = ProtocolChart;
  if (g & 0x01) WriteProtocolPicture(C::Oscillogram, 0, {});
  if (g & 0x02) WriteProtocolPicture(C::Spectrum, 1, {});
  if (g & 0x04) WriteProtocolPicture(C::Trends, 2, {});
  if (g & 0x08) WriteProtocolPicture(C::Table, 3, {});
  if (T == -3 && o.O42Diagram && (g & 0x40)) WriteProtocolPicture(C::DistortionDiagram, 4, {});
  if (T == -2 && o.O131Diagram && (g & 0x10)) WriteProtocolPicture(C::LevelDiagram, 4, {});
  if (T > 0 && o.SinDiagrams) {
    if (g & 0x10) WriteProtocolPicture(C::LevelDiagram, 4, freq);
    if (g & 0x20) WriteProtocolPicture(C::FrequencyDiagram, 5, {});
    if (g & 0x40) WriteProtocolPicture(C::DistortionDiagram, 6, freq);
  }
}

void TProtocol::WriteSnapshotPictures(int mode) {
  // The charts show the latest frame; the record pictures the snapshot, so the charts are
  // redrawn from it for the pictures and the frame is put back afterwards.
  TResultsBlock kept = *block_;
  *block_ = snapshot_;
  host_.RefreshCharts();
  WriteProtocolPictures(mode);
  *block_ = kept;
}

// Kinds outside 0 to 3 are ignored. Every accepted kind reaches Finish, even when its case breaks
// off early because of the signal or line type.
void TProtocol::WriteProtocol(int kind) {
  if (kind < 0 || kind > 3) return;
  ::mkdir((dir_ + "REPORT").c_str(), 0777);
  record_.clear();
  recreate_ = false;
  settings_ = host_.Settings();
  src_ = {};
  host_.FillSources(src_);
  const TResultsBlock& B = *block_;
  // Writes the results held in snapshot_ as a numbered record of their own. An event record can
  // therefore use two numbers: N for the state before the event and N + 1 for the state after it.
  auto resultsOfSnapshot = [this] {
    if (!CarriesResults(snapshot_) || snapshot_.LineType == 10) return;
    Header();
    const int mode = WriteModeSection();
    WriteSnapshotPictures(mode);
    ShowProtocolRecord();
  };
  switch (kind) {
    case 0:  // manual record: the frame as it is shown
      if (B.SignalType < -9) break;
      OpenProtocol();
      snapshot_ = prev_ = B;
      LineType();
      if (B.LineType == 10) break;
      if (CarriesResults(B)) Header();
      Generator();
      Remote();
      if (CarriesResults(B)) {
        Meter();
        const int mode = WriteModeSection();
        WriteProtocolPictures(mode);
        ShowProtocolRecord();
      }
      break;
    case 1:  // event record: the state before the event and after it
      if (snapshot_.SignalType < -9) break;
      OpenProtocol();
      resultsOfSnapshot();
      // Must follow resultsOfSnapshot, which still needs the old state. From here on the sections
      // describe the current block, and because both copies are equal the next check does not see
      // the same signal change again.
      snapshot_ = prev_ = B;
      if (CarriesResults(snapshot_) && snapshot_.LineType != 10) {
        Meter();
        Header();
        const int mode = WriteModeSection();
        WriteSnapshotPictures(mode);
        ShowProtocolRecord();
      }
      break;
    case 2:  // change record: the results so far, then the settings from now on
      if (snapshot_.SignalType < -9) break;
      OpenProtocol();
      resultsOfSnapshot();
      LineType();
      if (CarriesResults(B) && B.LineType != 10) Meter();
      if (B.LineType != 10) {
        Generator();
        Remote();
      }
      break;
    case 3:  // start record: the connection and the settings, no results
      if (B.SignalType < -9) break;
      OpenProtocol();
      LineType();
      if (B.LineType == 10) break;
      if (CarriesResults(B)) Meter();
      Generator();
      Remote();
      break;
  }
  Finish();
}

void TProtocol::Finish() {
  std::string error;
  // A record that writes nothing still leaves the (possibly empty) file behind.
  if (!WriteWhole(TempPath(), recreate_ ? "wb" : "ab", ProtocolFileBytes(record_), error)) {
    ReportOnce("Протокол измерений не записан: " + error);
    // A head that did not reach the file is written again with the next record.
    if (recreate_) *c_.Open = 0;
  }
  record_.clear();
  recreate_ = false;
}

// ---------------------------------------------------------------------------------------------
// Automatic records

void TProtocol::CheckAutoProtocol() {
  const ProtocolRecordOptions o = host_.Options();
  // Measured in the recording's own seconds, not clock time. With an interval of 60 and the last
  // record at 120, the next is due once the snapshot reaches 180.
  if (o.AutoRecord && o.ByInterval &&
      static_cast<int64_t>(snapshot_.TimeSec) - LastIntervalTime >= o.IntervalSec) {
    WriteProtocol(2);
    LastIntervalTime = snapshot_.TimeSec;
  }
  bool periodEnded = false;
  if (snapshot_.SignalType >= 0) {
    const float set = static_cast<float>(snapshot_.Events.RegistrationTime);
    const float elapsed = snapshot_.Events.ElapsedTime;
    // The latch makes the end of a period fire once. With a set time of 10, elapsed 9.5 clears it,
    // 10.0 fires and sets it, and 10.5 does nothing until elapsed falls below 10 again. It is kept
    // up even while automatic records are off, so switching them on later does not report a period
    // that had already ended.
    if (set <= elapsed && !*c_.EventLatch) {
      periodEnded = true;
      *c_.EventLatch = 1;
    } else if (set > elapsed) {
      *c_.EventLatch = 0;
    }
  }
  if (o.AutoRecord && o.ByEvent) {
    // prev_ is the newer of the two copies, so this compares two successive stored states. Types
    // of -10 and below never count as a change.
    const bool signalChanged = prev_.SignalType != snapshot_.SignalType && prev_.SignalType > -10 &&
                               snapshot_.SignalType > -10;
    if (signalChanged || (snapshot_.SignalType >= 0 && periodEnded)) WriteProtocol(1);
  }
  // Moves the history on by one: the snapshot becomes the former prev_, and prev_ the current
  // block. Blocks with a signal type of -10 or below are left out, so the last usable state
  // survives them.
  if (block_->SignalType > -10) {
    snapshot_ = prev_;
    prev_ = *block_;
  }
}

// Compares the settings with those seen at the last check, and the generator values with prev_.
// The echo and O81 settings count only while the signal type that goes with them, -6 or -9, is
// being measured.
void TProtocol::CheckSettingsChanged() {
  const DeviceSettings u = host_.Settings();
  const DeviceSettings& c = checked_;
  const TResultsBlock& B = *block_;
  bool changed = false;
  using D = DeviceSettings;
  for (float D::*f :
       {&D::Minsignoise, &D::Maxsig, &D::Minsig, &D::P_Porog, &D::I_Porog, &D::Am_Porog,
        &D::Fi_Porog, &D::P_tm, &D::I_tm, &D::Am_tm, &D::Fi_tm, &D::StateGVP, &D::StateAPC})
    changed |= Differs(u.*f, c.*f);
  changed |= u.Rand_T != c.Rand_T || u.Aver_T != c.Aver_T;
  if (B.SignalType == -6)
    for (float D::*f : {&D::ECHO_T1, &D::ECHO_PHASE1, &D::ECHO_T2, &D::ECHO_LEV2, &D::ECHO_FREQ2,
                        &D::ECHO_PHASE2, &D::ECHO_T})
      changed |= Differs(u.*f, c.*f);
  if (B.SignalType == -9)
    for (float D::*f : {&D::O81_F1, &D::O81_F2, &D::O81_FT}) changed |= Differs(u.*f, c.*f);
  changed |= u.CommutatorChannel != c.CommutatorChannel;
  changed |= prev_.GeneratorType != B.GeneratorType;
  // While the remote event flag is set, changes of generator level and frequency do not call for a
  // record, though a change of generator type still does.
  if (!*c_.RemoteEvent)
    changed |= Differs(prev_.GenLevel, B.GenLevel) || Differs(prev_.GenFreq, B.GenFreq);
  const ProtocolRecordOptions o = host_.Options();
  if (changed && o.AutoRecord && o.ByEvent) WriteProtocol(2);
  // Taken over even when no record was written, so each change is judged once and switching
  // automatic records on later does not bring up old ones.
  checked_ = u;
  // Only the generator fields move on. The signal type in prev_ has to stay, because
  // CheckAutoProtocol finds a signal change by comparing it with the snapshot.
  prev_.GeneratorType = B.GeneratorType;
  prev_.GenLevel = B.GenLevel;
  prev_.GenFreq = B.GenFreq;
}

// bit is a mask from the same set that WriteProtocolPictures tests. A changed signal type asks for
// the chart whatever the options say, except between two positive types: from -3 to -2 gives true
// at once, while from 3 to 5 the options decide.
bool TProtocol::IsGraphWanted(int bit) const {
  const int mode = OptionKindOf(block_->SignalType);
  if (mode < 0) return false;
  const int last = *c_.LastRefreshType, t = block_->SignalType;
  if (last != t && !(last > 0 && t > 0)) return true;
  const ProtocolRecordOptions o = host_.Options();
  return o.Pictures && (o.Graphs[mode] & bit) != 0;
}

// ---------------------------------------------------------------------------------------------
// Saving

bool TProtocol::SaveProtocol() {
  // The protocol is closed before the user is asked for a name. If the user cancels, a second call
  // returns false, and the next record starts a fresh file.
  if (!*c_.Open) return false;
  *c_.RecordNo = 1;
  *c_.Open = 0;
  std::string error;
  const std::string tail = "  " + std::string(73, '=') + " \n</BODY>\n</HTML>\n";
  if (!WriteWhole(TempPath(), "ab", ProtocolFileBytes(tail), error))
    host_.Report("Протокол измерений не дописан: " + error);
  // Refusing to overwrite and a failed save both lead back to the question for a name; only
  // success or an empty name ends the loop.
  for (;;) {
    std::string name = host_.AskSaveName();
    if (name.empty()) return false;  // the protocol and its pictures stay in REPORT
    if (FileNamePart(name).find('.') == std::string::npos) name += ".html";
    if (FileExists(name) && !host_.AskOverwrite(name)) continue;
    error.clear();
    if (SaveAs(name, error)) {
      // A successful save can still carry a text: the page is in place, but some pictures could
      // not be moved.
      if (!error.empty()) host_.Report(error);
      pictures_.clear();
      return true;
    }
    host_.Report("Протокол измерений не сохранен: " + error);
  }
}

// Returns false only when the page itself could not be saved. Pictures are moved after that, so a
// failure before the rename leaves them all in REPORT for another try.
bool TProtocol::SaveAs(const std::string& name, std::string& error) {
  const std::string file = FileNamePart(name);
  const std::string folder = name.substr(0, name.size() - file.size());  // "" or ends in '/'
  std::string prefix = file;
  // Five characters are the length of ".html". "run.html" gives the prefix "run_", so
  // "pict1__3.w0" becomes "run_pict1__3.w0" and pages saved in one folder under different base
  // names keep their pictures apart.
  if (const size_t dot = prefix.rfind('.'); dot != std::string::npos) prefix.erase(dot, 5);
  prefix += "_";

  std::string text;
  if (!ReadWhole(TempPath(), text, error)) return false;
  // Only the references to pictures this protocol wrote are rewritten and moved: a marker in a
  // printed name is text like any other.
  std::vector<std::string> moved;
  std::string out;
  out.reserve(text.size() + 256);
  const std::string marker = kPictureMarker;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    const size_t m = line.find(marker);
    // Looking at the first marker is enough, since WriteProtocolPicture puts each reference on a
    // line of its own.
    if (m != std::string::npos) {
      const size_t from = m + marker.size();
      const size_t to = line.find("\" align", from);
      // The name ends at the quote before the align attribute, as WriteProtocolPicture writes it.
      // Changing that tag there means changing this search too.
      if (to != std::string::npos) {
        const std::string picture = line.substr(from, to - from);
        for (const std::string& p : pictures_)
          if (p == picture) {
            line.replace(from, to - from, prefix + picture);
            moved.push_back(picture);
            break;
          }
      }
    }
    out += line;
  }
  // The new page is complete beside its name before it replaces an older one.
  const std::string part = name + ".part";
  if (!WriteWhole(part, "wb", out, error, name)) {
    ::unlink(part.c_str());
    return false;
  }
  if (::rename(part.c_str(), name.c_str()) != 0) {
    error = ErrnoText("Не переименовать в", name, errno);
    ::unlink(part.c_str());
    return false;
  }
  // A picture that cannot be moved does not undo the saved page. The failures are gathered one to
  // a line and returned in error along with true.
  std::string failures;
  for (const std::string& p : moved) {
    std::string e;
    if (!MoveFileInto(dir_ + "REPORT/" + p, folder + prefix + p, e))
      failures += (failures.empty() ? "" : "\n") + e;
  }
  if (!failures.empty()) error = "Рисунки протокола не перенесены:\n" + failures;
  return true;
}

}  // namespace vrk
