/*
 * Records measured frames into a temporary pair of files, an index and a data file, offers that
 * pair for saving, and replays saved pairs. RecordFrame appends one record and its index entry; at
 * the end of a session SaveResults passes the pair to OfferPair, which leads to the comment and
 * file dialogs. For a replay, OpenResultFile opens both files and creates the play form, and
 * ReadRecord then takes the entry at session_.Replay.Entry, moves that position on and decodes
 * into the shared results block. Settings are copied out and back under SettingsLock, and
 * ReplayEnded restores the save options.
 */
#include "results/result_files.h"

#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "controls/dialogs.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/string_table.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "results/core/command_line.h"
#include "results/core/pair_files.h"
#include "results/core/schedule.h"
#include "results/form_save.h"
#include "results/play_form.h"
#include "session/session.h"
#include "settings/set_device_form.h"

namespace vrk {

const char TResultFiles::kDamagedPairText[] =
    "Файл результатов поврежден: воспроизводятся только записи, которые удалось прочитать.";
const char TResultFiles::kUnsavedPairText[] =
    "Результаты прошлого сеанса не сохранены. Сохранить их перед новым сеансом?";
const char TResultFiles::kSaveAgainText[] =
    "Выберите другую папку или другое имя. Если сохранение отменить, результаты сеанса будут "
    "предложены для сохранения при следующем пуске.";
const char TResultFiles::kUnfinishedSaveText[] =
    "Результаты того сеанса будут предложены для сохранения при следующем пуске.";

namespace {

std::string Std(const QString& s) {
  return s.toStdString();
}

QString FromCp1251(const std::string& bytes) {
  return QString::fromStdString(ToUtf8(bytes, CodePage::Windows1251));
}

// The pointer is taken by reference and cleared, so closing the same stream twice does nothing the
// second time.
void CloseStream(std::FILE*& f) {
  if (f) std::fclose(f);
  f = nullptr;
}

void CutTo(const std::string& path, long long length) {
  if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0) return;
}

void SetCaption(QWidget* w, const QString& text) {
  SetDataCaption(w, text);
}

}  // namespace

TResultFiles::TResultFiles(Session& session)
    : QObject(session.Window().Widget()), session_(session) {}

TResultFiles::~TResultFiles() {
  // The form holds a reference to this object and uses it in its handlers, so it must not live
  // longer.
  if (playForm_) delete playForm_.data();
}

TPlayForm* TResultFiles::PlayForm() const {
  return playForm_.data();
}

std::string TResultFiles::TempIndex() const {
  return TempIndexName(Std(session_.ProgramDir), session_.InstanceNumber);
}

std::string TResultFiles::TempData() const {
  return TempDataName(Std(session_.ProgramDir), session_.InstanceNumber);
}

void TResultFiles::MoveReplay(int entry) {
  // Entry is set directly as well as through the bar, because the bar's valueChanged signal does
  // not fire for an unchanged value and there may be no play form at all.
  session_.Replay.Entry = entry;
  if (playForm_) playForm_->Play_Bar->setValue(entry);
}

void TResultFiles::Warn(const QString& text) {
  CurrentDialogs().MessageBox(session_.Window().Widget(), text, LoadStr(7), MsgButtons::Ok,
                              MsgIcon::Warning);
}

// ---------------------------------------------------------------------------------------------
// Recording

int TResultFiles::RecordFrame(QString* reason) {
  // Returns 1 when the frame was stored or nothing had to be recorded, and 0 when writing failed.
  // The caller may pass a null reason if it does not want the text.
  auto& S = session_.SessionState;
  const CalendarTime t = GetClock().Now();
  const double now = OleDate(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
  int enabled = 0, inside = 0;
  if (ScheduleWindows)
    for (const ScheduleWindow& w : ScheduleWindows())
      InRecordingWindow(w.checked, w.start, w.end, enabled, inside, now);
  // Once at least one window is enabled, the schedule decides the flag anew at each frame: enabled
  // 2 and inside 1 records, enabled 2 and inside 0 does not. With enabled 0 the flag stays as it
  // was set elsewhere.
  if (enabled > 0) {
    S.Recording = inside > 0 ? 1 : 0;
    session_.Window().ShowRecording(S.Recording);
  }
  // The header that goes out with the first record contains the start time, so no frame is stored
  // before that time is known.
  if (!S.Recording || !session_.StartTimeKnown) return 1;
  // A frame that did not reach the disk fails this one: the recording stops with the box.
  if (std::string failed = sync_.TakeError(); !failed.empty()) {
    if (reason) *reason = QString::fromStdString(failed);
    return 0;
  }

  const bool first = !ResultHeaderWritten;
  if (first) S.ContentFlags = kRecorderFlags;  // what was flagged before the first record goes
  // Later records also carry the flags gathered since the last one. ContentFlags goes back to 0
  // only after a successful append, so a failed write does not lose them.
  S.ContentFlags |= kRecorderFlags;
  if (S.CommutatorPresent) S.ContentFlags |= kHasChannel;

  const TResultsBlock& r = session_.Link().ResultsBlock;
  DeviceSettings ui;
  {
    // The settings are copied so that the lock is not held while the record is encoded and written
    // to the disk.
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    ui = session_.Link().UiSettings;
  }
  RecordExtras extras;
  // Channel names are stored in Windows-1251; the replay turns them back with FromCp1251.
  extras.channel = FromUtf8(Std(session_.Window().ChannelText()), CodePage::Windows1251);
  extras.meterState = S.MeterState;
  if (MaskFiles)
    for (int kind : MaskKindsOf(r.SignalType)) extras.masks[kind] = MaskFiles(kind);
  const std::vector<std::uint8_t> record =
      EncodeWinRecord(S.ContentFlags, RecordItems, r, ui, extras);

  ResultHeader header;
  header.start = {S.StartTime.time, S.StartTime.millitm, S.StartTime.timezone, S.StartTime.dstflag};
  header.magic = S.FileMagic;
  header.calibr = session_.DeviceCalibr;
  header.version = std::string(S.DataVersion, strnlen(S.DataVersion, sizeof S.DataVersion));
  header.commutator = S.CommutatorPresent;
  const auto headerBytes = EncodeHeader(header);

  QDir().mkpath(session_.ProgramDir + "DATA");
  ResultIndexEntry entry{r.TimeSec, r.ResultCode, S.ContentFlags, 0};
  std::string error;
  // The header is passed only for the first frame of a pair; later frames pass null.
  if (!AppendFrame(TempIndex(), TempData(), first ? &headerBytes : nullptr, entry, record, error)) {
    if (reason) *reason = QString::fromStdString(error);
    return 0;
  }
  // An error of this request is not seen here. TakeError picks it up at a later frame, which then
  // fails with that text.
  sync_.Request(TempIndex(), TempData());
  // These flags change only after the append succeeded, so a first frame that failed leaves the
  // header to be written by the next one.
  if (first) {
    ResultHeaderWritten = 1;
    S.RecordingStarted = 1;
  }
  // The offset just behind this record: one that starts at 1000 and takes 250 bytes gives 1250.
  S.DataOffset = static_cast<std::int32_t>(entry.offset + record.size());
  S.ContentFlags = 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Session files and saving

void TResultFiles::ClearSessionFiles() {
  // A pair of an earlier run that was never saved (or of a process that was killed) is offered
  // before it goes.
  if (FileSize(TempIndex()) >= static_cast<long long>(kIndexEntrySize) &&
      FileSize(TempData()) > static_cast<long long>(kHeaderSize) &&
      CurrentDialogs().MessageBox(session_.Window().Widget(), QString::fromUtf8(kUnsavedPairText),
                                  LoadStr(7), MsgButtons::YesNo, MsgIcon::Warning) == IdYes)
    OfferPair();
  const std::string dir = Std(session_.ProgramDir);
  // The instance number is part of the file names, which keeps the temporary files of several
  // running instances apart.
  const std::string n = std::to_string(session_.InstanceNumber);
  std::remove((dir + "REPORT/protocol" + n + ".vrk").c_str());
  // The results of remove are ignored because the files may well be missing, for instance after a
  // save has moved the pair away.
  std::remove(TempIndex().c_str());
  std::remove(TempData().c_str());
  // The next record starts a new pair with its header.
  ResultHeaderWritten = 0;
  session_.SessionState.RecordingStarted = 0;
}

void TResultFiles::SaveResults() {
  auto& S = session_.SessionState;
  if (!S.RecordingStarted) return;
  // The flags are cleared before the dialogs open, so a second call made while they are still
  // showing returns at the first test. The cleared header flag makes the next recorded frame start
  // a new pair.
  S.RecordingStarted = 0;
  S.Recording = 0;
  ResultHeaderWritten = 0;
  OfferPair();
}

bool TResultFiles::OfferPair() {
  sync_.Flush();  // the pair on the disk before it is moved
  // A pair offered again (its save cancelled at the end of a session or at an exit) ends in the
  // comment of that offer: it comes off, so that this offer's comment is the pair's only one,
  // its last 32 bytes.
  const std::string data = TempData();
  const long long end = RecordsEnd();
  const long long size = FileSize(data);
  const long long extra = size - end;
  // Only whole comments are cut off. With records ending at 5000, a size of 5064 leaves 64 bytes,
  // two comments of 32, and the file is cut to 5000; a size of 5040 leaves 40 bytes and nothing is
  // cut. An end of -1, where the records could not be followed, also leaves the file alone.
  if (end > 0 && extra > 0 && extra % static_cast<long long>(kCommentSize) == 0) CutTo(data, end);
  return SavePair();
}

namespace {

// A source that counts what it has read.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(std::FILE* f) : in_(f) {}
  bool Read(void* p, size_t n) override {
    // A failed read adds nothing, so the count covers only the pieces that were read in full.
    if (!in_.Read(p, n)) return false;
    count_ += static_cast<long long>(n);
    return true;
  }
  long long Count() const { return count_; }

 private:
  StreamSource in_;
  long long count_ = 0;
};

}  // namespace

// Returns the offset just behind the last record, or -1 when a file cannot be opened, the index
// holds no whole entry or the last record cannot be decoded.
long long TResultFiles::RecordsEnd() const {
  // The records lie one after the other; the last one's length is what reading it takes. Its
  // signal type, which chooses its mask lists, is the one a replay reaching it would hold.
  std::FILE* index = std::fopen(TempIndex().c_str(), "rb");
  if (!index) return -1;
  std::vector<ResultIndexEntry> entries;
  std::uint8_t bytes[kIndexEntrySize];
  // An incomplete entry at the end of the index gives a short read and ends the loop without being
  // stored.
  while (std::fread(bytes, 1, sizeof bytes, index) == sizeof bytes)
    entries.push_back(DecodeIndexEntry(bytes));
  std::fclose(index);
  if (entries.empty()) return -1;
  const ResultIndexEntry& last = entries.back();
  int signalType = -999;
  // This repeats what the replay does to the signal type: -10 resets it, -5 and -4 keep it, and
  // any other code becomes the type. The codes 3, -5, -10, 1 give 3, 3, -999 here, and the test
  // after the loop then sets 1 for the last entry.
  for (size_t k = 0; k + 1 < entries.size(); ++k) {
    const ResultIndexEntry& e = entries[k];
    if (e.resultCode == -10)
      signalType = -999;
    else if (e.resultCode != -5 && e.resultCode != -4)
      signalType = e.resultCode;
  }
  // A last entry of -10 keeps the type before it, because ReadRecordWin resets the type only after
  // such a record has been decoded.
  if (last.resultCode != -10 && last.resultCode != -5 && last.resultCode != -4)
    signalType = last.resultCode;
  std::FILE* data = std::fopen(TempData().c_str(), "rb");
  if (!data) return -1;
  long long end = -1;
  std::uint8_t head[kHeaderSize];
  ResultHeader header;
  if (std::fread(head, 1, sizeof head, data) == sizeof head && last.offset >= 0 &&
      std::fseek(data, last.offset, SEEK_SET) == 0) {
    DecodeHeader(head, header);
    // The decoding goes into scratch copies, so that measuring the record changes neither the live
    // results nor the settings or save options.
    auto scratch = std::make_unique<TResultsBlock>();
    scratch->SignalType = static_cast<std::int16_t>(signalType);
    RecordItemSet items = RecordItems;
    DeviceSettings ui{};
    RecordExtras extras;
    RecordSeen seen;
    CountingSource source(data);
    // The end is the record's start plus the bytes its decoding took: offset 4000 and 600 bytes
    // read give 4600.
    if (DecodeWinRecord(source, last.flags, last.resultCode, IsOldResultLayout(header.version),
                        items, *scratch, ui, extras, seen))
      end = static_cast<long long>(last.offset) + source.Count();
  }
  std::fclose(data);
  return end;
}

// Returns true only when the pair has been saved under the chosen name. After false, the temporary
// pair is still in its place.
bool TResultFiles::SavePair() {
  std::string comment;
  if (AskComment) {
    comment = AskComment();
  } else {
    TFormSave dialog(session_.Window().Widget());
    // The dialog hands its text over through this callback. If it closes without calling it, the
    // comment stays empty and is appended all the same.
    dialog.AppendTrailer = [&comment](const std::string& text) { comment = text; };
    dialog.exec();
  }
  std::string error;
  // The comment is appended once, ahead of the name loop, so that choosing another name after a
  // failure does not add a second one.
  if (!AppendComment(TempData(), comment, error)) {
    CurrentDialogs().MessageBox(session_.Window().Widget(), QString::fromStdString(error),
                                LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  FileDialogRequest request;
  request.title = LoadStr(275);
  request.defaultExt = "vwr";
  request.fileName = "noname";
  request.filter = LoadStr(276) + "( *.vwr;*.vwd)|*.vwr;*.vwd|" + LoadStr(96) + " (*.*)|*.*";
  request.folder = session_.ProgramDir + "DATA";
  // Repeats until the pair is saved or the dialog is cancelled; a refused overwrite or a failed
  // save asks for a name again.
  for (;;) {
    const QString chosen = CurrentDialogs().SaveFile(session_.Window().Widget(), request);
    if (chosen.isEmpty()) return false;  // the temporary pair stays; the next start offers it
    const PairNames names = SavedPairNames(Std(chosen));
    // One chosen name stands for two files, so the question is asked if either of them exists.
    if (FileExists(names.index) || FileExists(names.data)) {
      if (!AskReplaceFile(session_.Window().Widget(), chosen)) continue;
    }
    if (!SavePairFiles(TempIndex(), TempData(), names, SaveJournal(), error)) {
      // The session's pair is still whole: another folder or name may take it.
      CurrentDialogs().MessageBox(session_.Window().Widget(),
                                  QString::fromUtf8("Результаты не сохранены. ") +
                                      QString::fromStdString(error) + QString::fromUtf8(".\n") +
                                      QString::fromUtf8(kSaveAgainText),
                                  LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
      continue;
    }
    return true;
  }
}

std::string TResultFiles::SaveJournal() const {
  // SavePairFiles and FinishInterruptedSave must be given the same journal name, since a save that
  // was broken off is found again through it.
  return SaveJournalName(Std(session_.ProgramDir), session_.InstanceNumber);
}

void TResultFiles::FinishInterruptedSave() {
  // The vrk:: prefix is needed to reach the free function; the bare name would find this member.
  // Outcomes other than Failed are not reported to the user.
  const InterruptedSave found = vrk::FinishInterruptedSave(SaveJournal(), TempIndex(), TempData());
  if (found.kind != InterruptedSave::Failed) return;
  Warn(QString::fromUtf8("Прерванное сохранение результатов в '") +
       QString::fromStdString(found.names.index) + QString::fromUtf8("' не завершено. ") +
       QString::fromStdString(found.error) + QString::fromUtf8(".\n") +
       QString::fromUtf8(kUnfinishedSaveText));
}

// ---------------------------------------------------------------------------------------------
// Opening a pair for replay

void TResultFiles::Open_ButtonClick() {
  // Nothing is opened while Start is disabled or while a replay is already on.
  if (!session_.Window().StartEnabled() || session_.SessionState.ReplayMode) return;
  FileDialogRequest request;
  request.filter = LoadStr(147) + " ( *.vwd;*.vwr)|*.vwd;*.vwr|" + LoadStr(148) +
                   " (*.vdd;*.vdr)|*.vdd;*.vdr|" + LoadStr(96) + " (*.*)|*.*";
  request.folder = session_.ProgramDir + "DATA";
  session_.SessionState.Recording = 0;
  session_.Window().RaiseSaveButton();
  const QString chosen = CurrentDialogs().OpenFile(session_.Window().Widget(), request);
  if (chosen.isEmpty()) {
    session_.Window().RaiseOpenButton();
    return;
  }
  OpenResultFile(chosen);
}

void TResultFiles::OpenResultFile(const QString& name) {
  auto& S = session_.SessionState;
  S.ReplayMode = 1;
  session_.Window().ShowReplayCommands();
  const int kind = ResultFileKind(Std(name));
  // The codes are 0 for opened, 1 for a file that is missing or cannot be opened, and 2 for an
  // unknown format. A name whose extension is not recognised keeps the 2 and opens nothing.
  int result = 2;
  if (kind >= 0) {
    // ReadRecord later chooses between the Windows and the DOS reader by this value.
    S.WinFileReplay = static_cast<std::uint8_t>(kind);
    result = OpenRecordFiles(Std(name), kind == 1);
  }
  if (result != 0) {
    CurrentDialogs().MessageBox(nullptr, LoadStr(result == 1 ? 282 : 283), LoadStr(5),
                                MsgButtons::Ok, MsgIcon::Warning);
    S.ReplayMode = 0;
    session_.Window().ReplayRefused();
    return;
  }
  // The save options the pair's records bring are the replay's own.
  savedItems_ = RecordItems;
  itemsSaved_ = true;
  session_.Window().LockCommandsForReplay();
  // Deleting the old form bypasses its closeEvent, so neither End_ButtonClick nor PlayFormClosed
  // runs for it.
  if (playForm_) delete playForm_.data();
  playForm_ = new TPlayForm(session_, *this);
  playFormExists_ = true;
  session_.Window().ShowClock();
  playForm_->PlayLabel->setText(
      FromCp1251(std::string(S.FileComment, strnlen(S.FileComment, sizeof S.FileComment))));
  playForm_->setWindowTitle(name);
  // The integer division drops an incomplete last entry: with 12-byte entries, an index of 1210
  // bytes has 100 entries.
  session_.Replay = {0, S.IndexFileSize / static_cast<int>(kIndexEntrySize)};
  // The range ends one past the last entry; Play_BarScroll turns that end position into 0. The bar
  // stays disabled until ReplayStarted enables it.
  playForm_->Play_Bar->setRange(0, session_.Replay.Entries);
  playForm_->Play_Bar->setValue(0);
  playForm_->Play_Bar->setEnabled(false);
  playForm_->show();
  session_.Window().SetTrendSpanLimit(144000);
  TResultsBlock& r = session_.Link().ResultsBlock;
  // The offsets run from -400 at index 0 to 400 at index 16 in steps of 50. Index 8 would come out
  // as 0 and is left untouched.
  for (int i = 0; i < 17; ++i)
    if (i != 8) r.ParasiticModFreq[i] = 50.0f * i - 400.0f;
  // The band frequencies go from 25 at index 0 to 6375 at index 254.
  for (int k = 0; k < 255; ++k) r.BandFreq[k] = 25.0f * k + 25.0f;
  if (SwitchSweepsOff) SwitchSweepsOff();
  {
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    session_.Link().UiSettings.SinSweepBits = 0;
    session_.Link().UiSettings.SweepOwner = 0;
  }
  session_.Window().HighlightGenerator(GeneratorPanel::Block, Qt::green);
}

int TResultFiles::OpenRecordFiles(const std::string& path, bool winPair) {
  auto& S = session_.SessionState;
  // The streams of an earlier replay are closed first, so a failed open leaves both pointers null
  // instead of pointing at the old pair.
  CloseStream(S.IndexFile);
  CloseStream(S.DataFile);
  // The typed name is opened as it is; its partner is found beside it whatever its case.
  const char* indexExt = winPair ? ".vwd" : ".vdd";
  const char* dataExt = winPair ? ".vwr" : ".vdr";
  // The last letter tells the two files apart, D for the index and R for the data. For run.VWR the
  // typed name is the data file, and its partner is looked for with .vwd.
  const bool typedIsIndex = ResultFileKind(path) >= 0 &&
                            (path.size() >= 3 && (std::toupper(path[path.size() - 1]) == 'D'));
  const std::string indexPath = typedIsIndex ? path : FindPartner(path, indexExt);
  const std::string dataPath = typedIsIndex ? FindPartner(path, dataExt) : path;
  if (indexPath.empty() || dataPath.empty()) return 1;
  S.IndexFile = std::fopen(indexPath.c_str(), "rb");
  if (!S.IndexFile) return 1;
  S.DataFile = std::fopen(dataPath.c_str(), "rb");
  if (!S.DataFile) {
    CloseStream(S.IndexFile);
    return 1;
  }
  const long long indexSize = FileSize(indexPath);
  const long long dataSize = FileSize(dataPath);
  // The stored sizes have 32 bits and are capped at INT32_MAX; the checks below use the full
  // 64-bit values.
  S.IndexFileSize = static_cast<std::int32_t>(std::min<long long>(indexSize, INT32_MAX));
  dataSize_ = static_cast<std::int32_t>(std::min<long long>(dataSize, INT32_MAX));
  bool damaged = false;
  if (!winPair) {
    std::uint8_t bytes[kDosTrailerSize];
    DosTrailer trailer;
    const bool read =
        dataSize >= static_cast<long long>(kDosTrailerSize) &&
        std::fseek(S.DataFile, static_cast<long>(dataSize - kDosTrailerSize), SEEK_SET) == 0 &&
        std::fread(bytes, 1, sizeof bytes, S.DataFile) == sizeof bytes;
    if (read) DecodeDosTrailer(bytes, trailer);
    // A DOS pair is recognised by the magic number in the trailer at the end of its data file.
    // Without a readable trailer the pair is refused with 2.
    if (!read || trailer.magic != kDosFileMagic) {
      CloseStream(S.IndexFile);
      CloseStream(S.DataFile);
      return 2;
    }
    // The trailer is left out of the size, so that ReadRecordDos cannot take its bytes for record
    // data.
    dataSize_ = static_cast<std::int32_t>(dataSize - kDosTrailerSize);
    S.StartTime = {trailer.start.time, trailer.start.millitm, trailer.start.timezone,
                   trailer.start.dstflag};
    S.FileMagic = trailer.magic;
    std::memset(S.FileComment, 0, sizeof S.FileComment);
    std::memcpy(S.FileComment, trailer.comment.data(),
                std::min(trailer.comment.size(), sizeof S.FileComment - 1));
    session_.DeviceCalibr[9] = trailer.serialNumber;
    session_.DeviceCalibr[10] = trailer.softVersion;
    S.CommutatorPresent = trailer.commutator;
    zone_ = ZoneRule(ZoneKind::DosEastern);
    dosState_ = DosReaderState{};  // a new pair: no channel or mask seen yet
    std::rewind(S.IndexFile);
    std::rewind(S.DataFile);
    if (S.CommutatorPresent) session_.Window().SetupCommutator(0);
    session_.Window().ShowInstrumentInfo(session_.DeviceCalibr);
    session_.Link().ResultsBlock.TimeSec = 0;
    return 0;
  }
  std::memset(S.FileComment, 0, sizeof S.FileComment);
  // In a Windows pair the comment is the last kCommentSize bytes of the data file. A shorter file
  // leaves the comment empty.
  if (dataSize >= static_cast<long long>(kCommentSize)) {
    std::uint8_t comment[kCommentSize];
    if (std::fseek(S.DataFile, static_cast<long>(dataSize - kCommentSize), SEEK_SET) == 0 &&
        std::fread(comment, 1, sizeof comment, S.DataFile) == sizeof comment) {
      const std::string text = DecodeComment(comment);
      std::memcpy(S.FileComment, text.data(), std::min(text.size(), sizeof S.FileComment - 1));
    }
  }
  ResultHeader header;
  // The table is preset with the current calibration because it is copied back below. A file too
  // short for a header thus keeps the session's values.
  header.calibr = session_.DeviceCalibr;
  std::uint8_t bytes[kHeaderSize];
  std::rewind(S.DataFile);
  if (std::fread(bytes, 1, sizeof bytes, S.DataFile) == sizeof bytes) {
    DecodeHeader(bytes, header);
    if (header.magic != kWinFileMagic) {  // no header the recorder writes: another format
      // The comment was taken from the file's tail before its format was known, so it has to be
      // cleared when the header turns out to be foreign.
      std::memset(S.FileComment, 0, sizeof S.FileComment);
      CloseStream(S.IndexFile);
      CloseStream(S.DataFile);
      return 2;
    }
  } else {
    // A data file shorter than its header is not refused. It counts as damaged, and the version
    // set here then decides which record layout is expected.
    damaged = true;
    header.version = "6.10";
  }
  S.StartTime = {header.start.time, header.start.millitm, header.start.timezone,
                 header.start.dstflag};
  S.FileMagic = header.magic;
  session_.DeviceCalibr = header.calibr;
  std::memset(S.DataVersion, 0, sizeof S.DataVersion);
  std::memcpy(S.DataVersion, header.version.data(),
              std::min(header.version.size(), sizeof S.DataVersion - 1));
  S.CommutatorPresent = header.commutator;
  zone_ = ZoneRule(ZoneKind::Local);
  oldLayout_ = IsOldResultLayout(header.version);
  // Entries past the data or an index cut inside an entry: said once, the rest replays.
  if (indexSize % static_cast<long long>(kIndexEntrySize) != 0) damaged = true;
  std::rewind(S.IndexFile);
  std::uint8_t entry[kIndexEntrySize];
  // The scan stops at the first bad entry, since one is enough for the warning.
  while (!damaged && std::fread(entry, 1, sizeof entry, S.IndexFile) == sizeof entry) {
    const ResultIndexEntry e = DecodeIndexEntry(entry);
    // Records begin behind the header, so an offset below kHeaderSize cannot be one. An offset
    // past the end of the data is just as impossible.
    if (e.offset < static_cast<std::int32_t>(kHeaderSize) || e.offset > dataSize) damaged = true;
  }
  std::rewind(S.IndexFile);
  std::rewind(S.DataFile);
  if (S.CommutatorPresent) session_.Window().SetupCommutator(0);
  session_.Window().ShowInstrumentInfo(session_.DeviceCalibr);
  session_.Link().ResultsBlock.TimeSec = 0;
  if (damaged) Warn(QString::fromUtf8(kDamagedPairText));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Replay steps

int TResultFiles::ReadRecord() {
  // A step still under way when the end of the session was asked reads nothing, not even the
  // start again (which would empty the charts the session leaves).
  if (session_.Window().Ending()) return 0;
  // Both readers return 1 for a completed step and 0 for one that gave no record.
  return session_.SessionState.WinFileReplay ? ReadRecordWin() : ReadRecordDos();
}

namespace {

// The data file up to a limit (the DOS pair's trailer is not record data).
class BoundedStream : public ByteSource {
 public:
  BoundedStream(std::FILE* f, long long left) : f_(f), left_(left) {}
  bool Read(void* p, size_t n) override {
    // A request for more than is left fails before anything is read, so a cut record cannot run on
    // into the trailer.
    if (static_cast<long long>(n) > left_ || std::fread(p, 1, n, f_) != n) return false;
    left_ -= static_cast<long long>(n);
    return true;
  }

 private:
  std::FILE* f_;
  long long left_;
};

}  // namespace

// Fetches the entry at the replay position and puts its time and code into the results block. The
// units turn the entry's time into seconds: DOS entries count milliseconds, so 12500 with 1000
// gives 12, while Windows entries are in seconds already and pass 1.
bool TResultFiles::ReadIndexEntryAtBar(int unitsPerSecond, ResultIndexEntry& entry, int& position) {
  auto& S = session_.SessionState;
  TPlayForm* play = playForm_.data();
  if (!S.IndexFile || !S.DataFile || !play) return false;
  const ReplayPosition& at = session_.Replay;
  // Entry 0 means that the replay starts or has wrapped round, so the data of the previous pass is
  // cleared before the first record is read.
  if (at.Entry == 0) {
    session_.Link().ResultsBlock.SignalType = -999;
    session_.Window().ClearSessionData();
  }
  // The position is copied because the reference follows the live value, which MoveReplay changes.
  position = at.Entry;
  std::uint8_t bytes[kIndexEntrySize];
  if (std::fseek(S.IndexFile, static_cast<long>(position) * 12L, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, S.IndexFile) != sizeof bytes) {
    // A position behind the last entry gives a short read; the replay then returns to the start
    // and this step yields nothing.
    MoveReplay(0);
    return false;
  }
  entry = DecodeIndexEntry(bytes);
  TResultsBlock& r = session_.Link().ResultsBlock;
  r.TimeSec = entry.timeSec / unitsPerSecond;
  r.ResultCode = entry.resultCode;
  return true;
}

int TResultFiles::ReadRecordDos() {
  ResultIndexEntry e;
  int position = 0;
  if (!ReadIndexEntryAtBar(1000, e, position)) return 0;
  // While the user scrolls, only the time and result code are refreshed. The position stays where
  // it is and no record is decoded.
  if (Advance == 0) return 1;
  auto& S = session_.SessionState;
  TResultsBlock& r = session_.Link().ResultsBlock;
  const ReplayPosition& at = session_.Replay;
  const bool seek =
      e.offset >= 0 && e.offset <= dataSize_ && std::fseek(S.DataFile, e.offset, SEEK_SET) == 0;
  // The position moves on even when the seek failed, so a bad entry is passed over at the next
  // step rather than tried again. With 100 entries, 98 leads to 99 and 99 leads to 0.
  MoveReplay(position + 1 >= at.Entries ? 0 : position + 1);
  // This must come before the captions and the decoding, since both go by the RecordItems that
  // belong to this record.
  SaveFlagsFromWord(e.flags);
  // The codes -10, -5 and -4 do not name a signal type, so the one in force stays.
  if (e.resultCode != -10 && e.resultCode != -5 && e.resultCode != -4) r.SignalType = e.resultCode;
  if (!seek) return 0;

  const QString noData = LoadStr(149);
  QWidget* result = session_.Forms.View(ViewWindow::Result);
  QWidget* table = session_.Forms.View(ViewWindow::Modul);
  const auto& it = RecordItems;
  SetCaption(result, it[0] ? LoadStr(119) : noData);
  SetCaption(session_.Forms.View(ViewWindow::Rand), it[0] ? LoadStr(120) : noData);
  if (TForm_SetDevice* dialog = session_.Forms.Form_SetDevice) {
    SetCaption(dialog->TabSheet2, it[1] ? LoadStr(121) : noData);
    SetCaption(dialog->TabSheet1, it[1] ? LoadStr(122) : noData);
    SetCaption(dialog->TabSheet3, it[2] ? LoadStr(123) : noData);
  }
  if (e.resultCode > 0) SetCaption(table, it[3] ? LoadStr(150) : noData);
  if (e.resultCode == 0) SetCaption(table, it[4] ? LoadStr(151) : noData);
  // For code -6 the caption set from item 0 above is replaced by one that depends on item 8.
  if (e.resultCode == -6) SetCaption(result, it[8] ? LoadStr(119) : noData);

  DeviceSettings ui;
  {
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    ui = session_.Link().UiSettings;
  }
  DosRecordOut out;
  // The source ends where the record data does: with dataSize_ 5000 and an offset of 4800, at most
  // 200 bytes can be read.
  BoundedStream source(S.DataFile, static_cast<long long>(dataSize_) - e.offset);
  const bool ok = DecodeDosRecord(source, e.resultCode, RecordItems, S.CommutatorPresent, r, ui,
                                  dosState_, out);
  {
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    // The settings are stored before ok is looked at, so whatever the decoder left in them also
    // counts for a record that failed.
    session_.Link().UiSettings = ui;
  }
  if (out.remoteEvent) S.RemoteEvent = 1;
  if (out.channelChanged) {
    if (out.channel != 0) {
      session_.Window().ShowReplayedChannel(FromCp1251(out.channelName));
    } else {
      session_.Window().SetChannelIndex(0);
    }
  }
  if (out.meterState > 0) {
    const int v = out.meterState;
    // States 1 to 4 become messages 1001 to 1004 and higher ones share 1000: 3 gives 1003, 7 gives
    // 1000.
    session_.Window().ShowMeterWarning(v <= 4 ? 1000 + v : 1000, r.LineType, r.ResultCode,
                                       session_.Options.PrecisionMessages,
                                       session_.Options.BeepFlags[0]);
  }
  for (int kind = 0; kind < 2; ++kind) {
    if (!out.maskGiven[kind] || !LoadDosMask) continue;
    // Only the name: a folder part from the file is not followed.
    std::string name = out.maskName[kind];
    // Both slashes and the drive colon end a folder part, so C:MASKS/A1 becomes A1.
    if (const size_t slash = name.find_last_of("/\\:"); slash != std::string::npos)
      name = name.substr(slash + 1);
    LoadDosMask(name, kind == 0 ? ".vma" : ".vmd", kind, dosState_.lastMask[kind]);
  }
  return ok ? 1 : 0;
}

int TResultFiles::ReadRecordWin() {
  ResultIndexEntry e;
  int position = 0;
  // Windows index entries already hold whole seconds, hence the divisor 1.
  if (!ReadIndexEntryAtBar(1, e, position)) return 0;
  if (Advance == 0) return 1;
  auto& S = session_.SessionState;
  TResultsBlock& r = session_.Link().ResultsBlock;
  const ReplayPosition& at = session_.Replay;
  const bool seek = e.offset >= 0 && std::fseek(S.DataFile, e.offset, SEEK_SET) == 0;
  MoveReplay(position + 1 >= at.Entries ? 0 : position + 1);
  if (e.resultCode != -10 && e.resultCode != -5 && e.resultCode != -4) r.SignalType = e.resultCode;
  // Without a signal type the record's mask lists could not be followed, so after a seek or a -10
  // record the steps yield nothing until an entry brings a type. The position has already moved on
  // by then.
  if (r.SignalType == -999 || !seek) return 0;

  DeviceSettings ui;
  {
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    ui = session_.Link().UiSettings;
  }
  // Kept from before the decoding, which may overwrite it. The test near the end raises
  // RemoteEvent only if the reply differs.
  const std::int16_t lastReply = r.RemoteReply;
  RecordExtras extras;
  RecordSeen seen;
  StreamSource source(S.DataFile);
  const bool ok =
      DecodeWinRecord(source, e.flags, e.resultCode, oldLayout_, RecordItems, r, ui, extras, seen);
  {
    std::lock_guard<std::mutex> guard(session_.Link().SettingsLock);
    session_.Link().UiSettings = ui;
  }
  // Windows records carry the save flags only at times; the captions stay as they are until a
  // record brings new ones.
  if (seen.saveFlags) {
    const QString noData = LoadStr(149);
    QWidget* result = session_.Forms.View(ViewWindow::Result);
    QWidget* rand = session_.Forms.View(ViewWindow::Rand);
    if (r.SignalType == -6) {
      SetCaption(result, RecordItems[8] ? LoadStr(119) : noData);
    } else {
      SetCaption(result, RecordItems[0] ? LoadStr(119) : noData);
      SetCaption(rand, RecordItems[0] ? LoadStr(120) : noData);
    }
    if (TForm_SetDevice* dialog = session_.Forms.Form_SetDevice) {
      SetCaption(dialog->TabSheet2, RecordItems[1] ? LoadStr(121) : noData);
      SetCaption(dialog->TabSheet1, RecordItems[1] ? LoadStr(122) : noData);
      SetCaption(dialog->TabSheet3, RecordItems[2] ? LoadStr(123) : noData);
    }
  }
  if (seen.channel) {
    session_.Window().ShowReplayedChannel(FromCp1251(extras.channel));
  }
  if (seen.meterWarning) {
    // The state is stored also when it is 0, but a warning is shown only for other values.
    S.MeterState = extras.meterState;
    const int v = extras.meterState;
    if (v != 0)
      session_.Window().ShowMeterWarning(v <= 4 ? 1000 + v : 1000, r.LineType, r.ResultCode,
                                         session_.Options.PrecisionMessages,
                                         session_.Options.BeepFlags[0]);
  }
  if (ApplyMaskList)
    for (int kind = 0; kind < kMaskKindCount; ++kind)
      if (seen.masks[kind]) ApplyMaskList(kind, extras.masks[kind]);
  if (seen.generatorSettings && r.RemoteReply != lastReply) S.RemoteEvent = 1;
  // The result is tested only here, so the parts that were read before a record broke off have
  // already been applied.
  if (!ok) return 0;
  // The reset follows the decoding because the -10 record itself is still read with the old type.
  // RecordsEnd relies on the same order.
  if (e.resultCode == -10) r.SignalType = -999;
  return 1;
}

void TResultFiles::ShowClockText(std::int64_t seconds) {
  // The zone was set when the pair was opened, so one instant can read differently in a DOS and in
  // a Windows replay.
  const LocalTime t = zone_.ToLocal(seconds);
  const QString time = QString::fromStdString(ClockTimeText(t));
  const QString date = QString::fromStdString(ClockDateText(t));
  session_.Window().ShowClockText(time, date);
  if (playForm_) {
    playForm_->Play_Panel->SetCaption(time);
    playForm_->Date_Panel->SetCaption(date);
  }
}

void TResultFiles::ShowReplayClock() {
  const auto& st = session_.SessionState.StartTime;
  ShowClockText(ReplayClockSeconds({st.time, st.millitm, st.timezone, st.dstflag},
                                   session_.Link().ResultsBlock.TimeSec));
}

// Shows the time of an entry without touching the results block or the replay position, so the
// clock can follow the slider while the display is held. A position without a readable entry
// leaves the clock as it was.
void TResultFiles::ShowEntryTime(int position) {
  auto& S = session_.SessionState;
  if (!S.IndexFile) return;
  // An entry begins with its time, so its first four bytes are enough. A DOS value of 90500 is
  // divided by 1000 and adds 90 seconds to the start.
  std::uint8_t bytes[4];
  const long at = static_cast<long>(position) * 12L;
  if (std::fseek(S.IndexFile, at, SEEK_SET) != 0 ||
      std::fread(bytes, 1, sizeof bytes, S.IndexFile) != sizeof bytes)
    return;
  std::fseek(S.IndexFile, at, SEEK_SET);
  const std::int32_t entry = le::GetI32(bytes);
  // Whole seconds: the start's milliseconds are not added here.
  ShowClockText(static_cast<std::int64_t>(S.StartTime.time) +
                (S.WinFileReplay ? entry : entry / 1000));
}

void TResultFiles::ReplayStarted() {
  if (!playForm_) return;
  // Play is checked only if the user has not already chosen pause or is holding the step button,
  // so an early click is kept.
  if (!playForm_->ToolButton2->isChecked() && !playForm_->ToolButton4->isDown())
    playForm_->ToolButton1->setChecked(true);
  playForm_->Play_Bar->setEnabled(true);
}

void TResultFiles::ReplayEnded() {
  // The settings boxes come first if they can supply the options; the copy made at opening is the
  // fallback. Clearing itemsSaved_ keeps that copy from being used for a second end.
  if (RecordItemsFromBoxes)
    RecordItemsFromBoxes();
  else if (itemsSaved_)
    RecordItems = savedItems_;
  itemsSaved_ = false;
  zone_ = ZoneRule(ZoneKind::Local);
  // ReplayMode should be off by now; otherwise closeEvent would call End_ButtonClick again.
  if (playForm_) playForm_->close();
}

void TResultFiles::PlayFormClosed() {
  playFormExists_ = false;
  // Cleared as soon as the close is accepted, ahead of the form's own deletion, so that later
  // calls such as MoveReplay no longer reach it.
  playForm_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The command line

void TResultFiles::ProcessCommandLine() {
  // The requests are carried out in a fixed order, with the automatic start last, so that it
  // begins with the file, configuration, port and speed already in place.
  std::vector<std::string> words;
  for (const QString& word : session_.CommandLineText) words.push_back(Std(word));
  CommandLineRequests req = ParseCommandLine(words);
  // A name without a folder is in the start folder; one that is not there as typed is looked
  // for in its folder without regard to case.
  auto complete = [this](const std::string& name) {
    QString path = QString::fromStdString(name);
    if (!path.contains('/')) path = session_.StartDir + "/" + path;
    if (!QFileInfo::exists(path)) {
      const std::string file = FileNamePart(Std(path));
      const size_t dot = file.rfind('.');
      // The search is given the name's own extension, so for a missing run.VWR it can find run.vwr
      // in the same folder.
      const std::string found =
          FindPartner(Std(path), dot == std::string::npos ? std::string() : file.substr(dot));
      if (!found.empty()) path = QString::fromStdString(found);
    }
    return path;
  };
  auto notFound = [this, &req](const QString& path) {
    CurrentDialogs().MessageBox(session_.Window().Widget(),
                                LoadStr(279) + " " + path + " " + LoadStr(280), "Vrkwin",
                                MsgButtons::Ok, MsgIcon::None);
    // A missing file also cancels the automatic start, which would otherwise run without what was
    // asked for.
    req.AutoStartRequested = false;
  };
  if (req.ResultFileRequested) {
    const QString path = complete(req.ResultFileArg);
    if (QFileInfo::exists(path))
      OpenResultFile(path);
    else
      notFound(path);
  }
  if (req.ConfigRequested) {
    const QString path = complete(req.ConfigFileArg);
    if (!QFileInfo::exists(path))
      notFound(path);
    else if (LoadConfig)
      LoadConfig(path);
  }
  if (req.PortRequested) {
    session_.StartPort = static_cast<std::int16_t>(req.PortArg);
    if (SetPort) SetPort(req.PortArg);
  }
  if (req.SpeedRequested) {
    // Only these speeds are accepted: 57600 sets StartBaud, while 9600 leaves it unchanged and
    // brings up a message. A refused speed does not cancel the automatic start.
    static const int kSpeeds[] = {19200, 38400, 57600, 115200};
    bool found = false;
    for (int speed : kSpeeds) {
      if (QString::number(req.SpeedArg) == QString::number(speed)) {
        session_.StartBaud = speed;
        found = true;
        break;
      }
    }
    if (!found)
      CurrentDialogs().MessageBox(session_.Window().Widget(),
                                  LoadStr(80) + " - " + QString::number(req.SpeedArg), "Vrkwin",
                                  MsgButtons::Ok, MsgIcon::None);
  }
  if (req.AutoStartRequested) session_.Window().StartClick();
}

}  // namespace vrk
