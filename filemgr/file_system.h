// The file system behind a file list view: listing, making, deleting, copying through the
// temporary file, moving, text files, searching, disk space and the trash. One object serves
// one view, reached through the narrow ViewSink; copies between two views pass through the
// private temporary file "tmp000".
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "filemgr/core/listing.h"

namespace vrk::fm {

struct TDiskSpace {
  int64_t DiskSize = 0;
  int64_t DataSize = 0;
  int64_t FreeSize = 0;
  int64_t TrashSize = 0;  // -1 when unknown
};

// Cancels everything: every loop over entries or checked items tests it before each step.
// Only the application clears it.
extern bool AbortAll;

class TFileSystem;

// What a file system needs of its list view.
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  virtual void ClearItems() = 0;
  // Adds an unchecked item: image, caption, the four sub-items and the DOS date-time stamp
  // its date column shows (0 for none), which the date order compares.
  virtual void AddItem(int image, const QString& caption, const QStringList& subItems,
                       uint32_t stamp) = 0;
  // Index of the item with this caption, or -1.
  virtual int FindCaption(const QString& caption) const = 0;
  virtual bool HasProgress() const = 0;
  virtual void Progress(const QString& name, int pos) = 0;
  // The file system bound to this view (null when none).
  virtual TFileSystem* FileSystem() const = 0;
};

// A listing held in memory: what a file system put out, before or instead of a real view.
// Progress and the bound file system are those of Forward (none when null).
struct TListItem {
  int image;
  QString caption;
  QStringList sub;
  uint32_t stamp = 0;
};

class TItemBuffer : public ViewSink {
 public:
  explicit TItemBuffer(ViewSink* forward = nullptr) : Forward(forward) {}
  void ClearItems() override { items.clear(); }
  void AddItem(int image, const QString& caption, const QStringList& subItems,
               uint32_t stamp) override {
    items.push_back({image, caption, subItems, stamp});
  }
  int FindCaption(const QString& caption) const override {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].caption == caption) return static_cast<int>(i);
    return -1;
  }
  bool HasProgress() const override { return Forward && Forward->HasProgress(); }
  void Progress(const QString& name, int pos) override {
    if (Forward) Forward->Progress(name, pos);
  }
  TFileSystem* FileSystem() const override { return Forward ? Forward->FileSystem() : nullptr; }

  std::vector<TListItem> items;

 private:
  ViewSink* Forward;
};

using Converter = std::function<bool(int param, const QString& src, const QString& dst,
                                     QStringList* list, TFileSystem* destFs)>;

// Lets the application process pending events between the steps of a long operation.
void ProcessMessages();
void SetProcessMessagesHook(std::function<void()> hook);

class TFileSystem {
 public:
  explicit TFileSystem(ViewSink* view) : View(view) {}
  virtual ~TFileSystem() = default;

  // Stores Path without a trailing separator, except a root ("Z3:\" gives "Z3:", "/" stays).
  void SetPath(const QString& path);
  QString GetPath() const { return Path; }
  // The separator of this file system's paths and the child path of a directory.
  virtual QChar Separator() const { return '\\'; }
  QString Join(const QString& dir, const QString& name) const;

  virtual void ParentDir(const QString& path, QString& parent);
  virtual void SetDirValid(bool valid) { DirValid = valid; }
  virtual bool ReadDir(const QString&) { return false; }
  virtual bool GetDirValid() { return DirValid; }
  virtual bool MakeDir(const QString&) { return true; }
  virtual bool DeleteObj(const QString&, int) { return true; }
  virtual bool ReadToStrings(const QString&, QStringList&) { return false; }
  virtual bool WriteFromStrings(const QString&, const QStringList&) { return false; }
  virtual bool MakeFile(const QString&) { return false; }
  // Fill and empty the temporary file; true when the copy was made (written, or left alone
  // on the user's word for PutTempCopy, which then returns false).
  virtual bool GetTempCopy(const QString&) { return false; }
  virtual bool PutTempCopy(const QString&) { return false; }
  virtual bool CopyObj(const QString&, const QString&, ViewSink*, int) { return true; }
  virtual bool MoveRenameObj(const QString&, const QString&) { return true; }
  virtual void EmptyTrash() {}
  virtual void AbortChain() {}
  virtual bool FindTrash(const QString&, const QString&, QStringList*, int) { return true; }
  virtual TDiskSpace GetDiskSpace() { return DiskSpace; }
  virtual void RestoreObj(const QString&, bool) {}
  virtual bool ConvertObj(const QString&, const QString&, ViewSink*, int, int, const Converter&,
                          QStringList*) {
    return true;
  }
  virtual int GetTrashCount() { return -1; }

  bool Reachable = true;
  QByteArray TextBuffer;  // the last file read, with a zero byte after it
  // Entries a copy's walk passed over untried because AbortAll was set; the application
  // clears it before a command and tells the user after an aborted one.
  int SkippedByAbort = 0;

 protected:
  // Progress to the view when it listens, then pending events.
  void Report(const QString& name, int pos);

  QString Path;
  bool DirValid = false;
  ViewSink* View;
  TDiskSpace DiskSpace;
};

// Wildcard test: '*' any run, '?' one character; texts compared lower-case; an empty mask
// never matches.
bool MatchesMask(const QString& mask, const QString& name);
// Collapses every run of '*' and '?' that holds a '*' into one '*'.
void NormalizeMask(QString& mask);
// Splits a mask at its first '.' into name and extension masks, both normalised.
void SplitMask(const QString& mask, QString& nameMask, QString& extMask);
// "Z3:" for the instrument's paths, the drive or "/" for others.
QString GetDriveOfPath(const QString& path);
// Replaces Find until it no longer occurs (CR CR LF with CR LF -> LF gives one LF).
QString ReplaceAll(QString text, const QString& find, const QString& replacement);
// "dd.mm.yy hh:mm" of a DOS date-time stamp (DosDateTimeText of filemgr/core/listing.h).
QString DosStampText(uint32_t stamp);
// The stamp's date and time as seconds on one calendar (no time zone), so two stamps of any
// years 1980 to 2107 compare and subtract.
int64_t DosStampSeconds(uint32_t stamp);
// SplitFileName and PlainName of filemgr/core/listing.h on Qt texts.
void SplitFileName(const QString& name, QString& caption, QString& ext);
bool PlainName(const QString& name);

}  // namespace vrk::fm
