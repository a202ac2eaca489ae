#pragma once

// The result files of the session: the recorder of live frames into the instance's temporary
// pair, its saving at the end of a session, the replay of a saved pair through the display
// thread, and the command line.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "results/core/dos_codec.h"
#include "results/core/pair_sync.h"
#include "results/core/result_codec.h"
#include "results/core/zone_rule.h"

class QWidget;

namespace vrk {

class Session;
class TPlayForm;

// One recording window of the program settings dialog.
struct ScheduleWindow {
  bool checked = false;
  std::string start, end;  // "dd.mm.yyyy; hh:mm:ss"
};

class TResultFiles : public QObject {
  Q_OBJECT

 public:
  // Owned by the main window of the session.
  explicit TResultFiles(Session& session);
  ~TResultFiles() override;

  // What the settings dialogs and the configuration give; empty ones give nothing.
  std::function<std::vector<ScheduleWindow>()> ScheduleWindows;
  std::function<std::vector<std::string>(int kind)> MaskFiles;  // names of a mask kind
  std::function<void(int kind, const std::vector<std::string>& names)> ApplyMaskList;
  std::function<void()> SwitchSweepsOff;                // the settings dialog's sweep check boxes
  std::function<void(const QString& file)> LoadConfig;  // a configuration named on the line
  std::function<void(int port)> SetPort;                // the settings dialog's port
  // A DOS record's mask (base name and extension, windows-1251) for its kind; last is the name
  // loaded last for that kind, kept up to date by the loader.
  std::function<void(const std::string& name, const char* ext, int kind, std::string& last)>
      LoadDosMask;
  // The comment of the results being saved (windows-1251); by default TFormSave asks.
  std::function<std::string()> AskComment;

  // Appends the current frame when recording is on (the schedule may switch it); 1 when
  // written or nothing to do, 0 when the write failed, with the file and the reason in reason.
  int RecordFrame(QString* reason = nullptr);
  void SaveResults();
  // The start of a live run: a pair left unsaved is offered for saving, then the temporary
  // files go.
  void ClearSessionFiles();
  // The program's start: a save that a kill interrupted is completed, or undone with the
  // session's pair kept for the offer at the next run (said when it could not be completed).
  void FinishInterruptedSave();

  void Open_ButtonClick();
  void OpenResultFile(const QString& name);
  // 0 open, 1 a file of the pair is missing, 2 not a result pair.
  int OpenRecordFiles(const std::string& path, bool winPair);
  int ReadRecordWin();
  int ReadRecordDos();
  int ReadRecord();
  void ShowReplayClock();
  // A paused drag: the date and time of the entry at position.
  void ShowEntryTime(int position);
  void ReplayStarted();
  void ReplayEnded();
  void PlayFormClosed();
  void ProcessCommandLine();

  TPlayForm* PlayForm() const;
  // The replay window's state as the display thread asks for it.
  bool PlayWindowExists() const { return playFormExists_; }
  bool ReplayShowFlag() const { return Advance != 0; }
  // 1: the next replay step reads its record and moves on; 0: the user is scrolling the bar.
  std::atomic<std::uint8_t> Advance{1};
  // The temporary pair has its header: the next frame is appended.
  std::uint8_t ResultHeaderWritten = 0;
  std::string TempIndex() const;
  std::string TempData() const;
  std::string SaveJournal() const;
  const ZoneRule& Zone() const { return zone_; }
  bool OldResultLayout() const { return oldLayout_; }

  static const char kDamagedPairText[];
  static const char kUnsavedPairText[];
  static const char kSaveAgainText[];
  static const char kUnfinishedSaveText[];

 private:
  bool SavePair();
  // SavePair, after taking off the comment of an earlier offer.
  bool OfferPair();
  // The end of the temporary pair's last record in its data file; -1 when it cannot be told.
  long long RecordsEnd() const;
  // A replay step's index entry at the replay bar's position (the first position clears the
  // session's data), its time (in the index's units a second) and result code into the record;
  // false at the index's end or on a read error, the bar back at the start.
  bool ReadIndexEntryAtBar(int unitsPerSecond, ResultIndexEntry& entry, int& position);
  void ShowClockText(std::int64_t seconds);
  void Warn(const QString& text);
  // The replay window's position moved by a replay step (the bar shows it).
  void MoveReplay(int entry);

  Session& session_;
  QPointer<TPlayForm> playForm_;
  std::atomic<bool> playFormExists_{false};
  ZoneRule zone_;
  bool oldLayout_ = false;
  RecordItemSet savedItems_{};
  bool itemsSaved_ = false;
  std::int32_t dataSize_ = 0;  // the records' part of the data file
  DosReaderState dosState_;
  PairSync sync_;  // the temporary pair to the disk, behind the recorder
};

}  // namespace vrk
