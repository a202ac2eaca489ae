// The two-pane file manager of vrkfm-demo: each pane has its drive and port box, its file
// list, its path, the summary of its checked files and its progress; the commands act from the
// active pane (the one last focused) into the other.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>

#include "filemgr/combo_box_connect.h"
#include "filemgr/navigate_view.h"

namespace vrk::fm {

// What the program's start-up does once its application exists: its name, and Qt's own texts
// (the buttons of the questions) in Russian like every other text.
void PrepareDemoApplication();

class TFileManagerDemo : public QWidget {
 public:
  struct Pane {
    TPortDriveComboBoxConnect* Combo = nullptr;
    TNavigateView* View = nullptr;
    QLabel* Path = nullptr;
    QLabel* Checked = nullptr;
    QLabel* ProgressText = nullptr;
    QProgressBar* Progress = nullptr;
    TFileSystem* Fs() const { return View->FileSystem(); }
  };
  enum Command {
    kCopy,
    kMove,
    kRename,
    kMkDir,
    kMakeFile,
    kDelete,
    kSelectMask,
    kDiskSpace,
    kTrashList,
    kRestore,
    kEmptyTrash,
    kCancel
  };

  explicit TFileManagerDemo(QWidget* parent = nullptr);

  // Builds both boxes' entries and chooses each pane's drive (a folder, a mount or "Порт:N";
  // empty: the current directory's mount).
  void Start(const QString& leftDrive, const QString& rightDrive);

  Pane& Left() { return Panes[0]; }
  Pane& Right() { return Panes[1]; }
  Pane& Active() { return Panes[ActivePane]; }
  Pane& Other() { return Panes[1 - ActivePane]; }
  void SetActive(int pane);
  QPushButton* Button(Command c) const { return Buttons.at(c); }
  // Runs a command as its button does.
  void Run(Command c);
  bool Busy() const { return Running; }

  // Where the commands ask for a text or a choice; tests answer them.
  std::function<bool(const QString& title, const QString& label, QString& text)> AskText;
  std::function<bool(const QString& title, const QStringList& items, QString& chosen)> ChooseItem;
  // Called by each progress report (after the pane shows it).
  std::function<void(const QString& name, int pos)> OnProgress;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildPane(int index, QWidget* box);
  // The items a transfer takes: the checked ones, else the focused one; never "..".
  std::vector<int> Chosen(const Pane& p) const;
  void Transfer(bool move);
  void Rename();
  void MakeNew(bool dir);
  void SelectMask();
  void DiskSpace();
  QStringList TrashEntries();
  void TrashList();
  void Restore();
  void EmptyTrash();
  void Cancel();
  void Refresh(Pane& p);
  void SetRunning(bool running);
  void ResetProgress();

  Pane Panes[2];
  int ActivePane = 0;
  std::map<Command, QPushButton*> Buttons;
  bool Running = false;
};

}  // namespace vrk::fm
