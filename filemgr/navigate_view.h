// One directory of a file system as a checkable report list: walking through directories,
// sorting by column with directories on top, checking by key or mask, and the file
// operations of a two-pane file manager.
#pragma once

#include <QTreeWidget>
#include <functional>

#include "filemgr/file_system.h"

namespace vrk::fm {

class TComboBoxConnect;

// True when Src is Dst or one of its ancestors, by whole path components ('/' and '\' alike,
// blanks and doubled separators folded).
bool IsSubPath(const QString& src, const QString& dst);

class TNavigateView : public QTreeWidget, public ViewSink {
 public:
  explicit TNavigateView(QWidget* parent = nullptr);

  // ViewSink
  void ClearItems() override;
  void AddItem(int image, const QString& caption, const QStringList& subItems,
               uint32_t stamp) override;
  int FindCaption(const QString& caption) const override;
  bool HasProgress() const override { return static_cast<bool>(OnProgress); }
  void Progress(const QString& name, int pos) override {
    if (OnProgress) OnProgress(name, pos);
  }
  TFileSystem* FileSystem() const override { return Fs; }
  void SetFileSystem(TFileSystem* fs) { Fs = fs; }

  void UpdateDir(const QString& path);
  virtual void ChangeDir();
  void ChangeSort(int column);
  // Negative, zero or positive as item a goes before, with or after item b.
  virtual int Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
  void SelectDeselect(const QString& mask, bool check);
  void CountCheckedFiles();
  void UpdateStringPath();
  void SetPrevDirPosition(const QString& name);
  void SetPrevDir(const QString& name) { SetPrevDirPosition(name); }
  void SetWidthStringPath(int width);
  int GetWidthPath() const { return WidthPath; }
  // Measures the path with the window title font instead of the view's own.
  void SetPathInCaption(bool inCaption);
  bool GetPathInCaption() const { return PathInCaption; }
  // Binds the drive combo box and lets it bind and list its current choice.
  void SetConnectDrive(TComboBoxConnect* combo);
  TComboBoxConnect* ConnectDrive() const { return ConnectDrive_; }
  // The focused file's full path, when a file (not a folder, not "..") is focused on a bound
  // file system.
  bool IsViewEditor(QString& fileName) const;

  // The operations on items; nothing happens without a bound file system.
  void MakeDir(const QString& path);
  void MakeFile(const QString& path);
  virtual void DeleteObj(QWidget* progressForm = nullptr);
  // Each true when the file system reports the whole object done.
  bool CopyObj(int index, const QString& dest, TNavigateView* view);
  bool MoveRenameObj(int index, const QString& dest, TNavigateView* view, int inPlace);
  bool ConvertObjCfg(int index, const QString& dest, TNavigateView* view, int param,
                     const Converter& conv, QStringList* list);
  // The full path of item index in the current directory, and its name there.
  QString SourcePath(int index) const;
  QString ItemName(int index) const;

  QString PathText;
  QString CheckedText;
  bool HasChecked = false;
  int SortColumn = -1;
  bool SortAscending = true;
  std::function<void()> OnUpdate, OnUpdateChecked;
  std::function<void(const QString&, int)> OnProgress;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Sort();
  static bool IsParent(const QTreeWidgetItem* item) { return item->text(0) == ".."; }
  static bool IsDir(const QTreeWidgetItem* item) { return item->text(1) == "<DIR>"; }

  // Refuses, with its message, a folder copied into itself or one of its own subfolders.
  bool RefusedIntoItself(const QTreeWidgetItem* item, const QString& src, const QString& dest);

  TFileSystem* Fs = nullptr;
  TComboBoxConnect* ConnectDrive_ = nullptr;
  int WidthPath = 0;
  bool PathInCaption = false;
};

}  // namespace vrk::fm
