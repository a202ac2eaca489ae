/*
 * Runs file commands between two panes and keeps a second one from starting in the middle of the
 * first. Each button leads to Run, which clears AbortAll, disables the other controls, calls the
 * handler and enables them again. A file system such as TLCD_FS pumps events while it waits, so a
 * cancel click or a window close can arrive inside a running command; Cancel then raises AbortAll
 * and calls AbortChain, and the loops end by themselves. Transfers go from Active to Other, and
 * eventFilter makes the pane that gains the focus the active one.
 */
#include "filemgr/demo/demo_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QVBoxLayout>

#include "controls/dialogs.h"
#include "controls/qt_translation.h"

namespace vrk::fm {

void PrepareDemoApplication() {
  QApplication::setApplicationName("vrkfm-demo");
  LoadQtTranslation();  // English buttons where the translation is not installed
}

namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

void Inform(const QString& text, const QString& caption) {
  CurrentDialogs().MessageBox(nullptr, text, caption, MsgButtons::Ok, MsgIcon::Information);
}

// A name typed for a new or renamed object: one component.
bool TypedNameOk(const QString& name) {
  // The message is shown here, so a caller has only to return when the answer is false.
  if (!PlainName(name)) {
    CurrentDialogs().MessageBox(nullptr, U("Недопустимое имя ") + name, U("Ошибка!"),
                                MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  return true;
}

}  // namespace

TFileManagerDemo::TFileManagerDemo(QWidget* parent) : QWidget(parent) {
  setWindowTitle(U("VRK-5: файловый менеджер"));
  // The text passed in is the field's first value and is replaced only on OK, so a cancelled
  // question leaves the caller's text as it was.
  AskText = [this](const QString& title, const QString& label, QString& text) {
    bool ok = false;
    const QString t = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
    if (ok) text = t;
    return ok;
  };
  // Unlike AskText, this assigns chosen even when the dialog is cancelled; the return value alone
  // tells whether the user picked something.
  ChooseItem = [this](const QString& title, const QStringList& items, QString& chosen) {
    bool ok = false;
    chosen = QInputDialog::getItem(this, title, title, items, 0, false, &ok);
    return ok;
  };

  auto* top = new QVBoxLayout(this);
  auto* panes = new QHBoxLayout;
  top->addLayout(panes, 1);
  // The panes come before the buttons and the calls at the end: SetRunning touches both drive
  // boxes and SetActive both path labels.
  for (int i = 0; i < 2; ++i) {
    auto* box = new QWidget(this);
    BuildPane(i, box);
    panes->addWidget(box, 1);
  }

  // The order here is the order in the button grid. A command without an entry in keys below has a
  // button but no shortcut.
  const std::pair<Command, const char*> commands[] = {{kCopy, "Копировать F5"},
                                                      {kMove, "Переместить F6"},
                                                      {kRename, "Переименовать F2"},
                                                      {kMkDir, "Каталог F7"},
                                                      {kMakeFile, "Файл"},
                                                      {kDelete, "Удалить F8"},
                                                      {kSelectMask, "Выделить по маске"},
                                                      {kDiskSpace, "Место на диске"},
                                                      {kTrashList, "Корзина"},
                                                      {kRestore, "Восстановить"},
                                                      {kEmptyTrash, "Очистить корзину"},
                                                      {kCancel, "Отмена"}};
  const std::map<Command, QKeySequence> keys = {{kCopy, Qt::Key_F5},   {kMove, Qt::Key_F6},
                                                {kRename, Qt::Key_F2}, {kMkDir, Qt::Key_F7},
                                                {kDelete, Qt::Key_F8}, {kCancel, Qt::Key_Escape}};
  auto* grid = new QGridLayout;
  int n = 0;
  for (const auto& [c, text] : commands) {
    auto* b = new QPushButton(U(text), this);
    b->setFocusPolicy(Qt::NoFocus);  // the file lists keep the focus
    if (keys.count(c)) b->setShortcut(keys.at(c));
    // The command is copied into the lambda under its own name: a structured binding cannot be
    // captured directly in C++17, and the loop variable is gone when the click comes.
    connect(b, &QPushButton::clicked, this, [this, c = c] { Run(c); });
    Buttons[c] = b;
    // Six buttons to a row: kTrashList is the ninth, so n is 8 and it goes to row 1, column 2.
    grid->addWidget(b, n / 6, n % 6);
    ++n;
  }
  top->addLayout(grid);
  SetRunning(false);
  SetActive(0);
  resize(1200, 720);
}

// The callbacks set here keep a reference to the pane. Panes is an array inside the window, so its
// elements do not move while the window lives; a container that reallocates would break them.
void TFileManagerDemo::BuildPane(int index, QWidget* box) {
  Pane& p = Panes[index];
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  p.Combo = new TPortDriveComboBoxConnect(box);
  p.Path = new QLabel(box);
  p.Path->setMinimumWidth(50);
  // The label's own text must not widen the pane: with the Ignored policy the layout gives the
  // width, and eventFilter passes that width to the view as the room for the path.
  p.Path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  p.View = new TNavigateView(box);
  p.View->setColumnHidden(4, true);
  p.View->header()->resizeSection(0, 220);
  p.Checked = new QLabel(box);
  p.ProgressText = new QLabel(box);
  p.ProgressText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  p.Progress = new QProgressBar(box);
  p.Progress->setRange(0, 100);
  p.Progress->setValue(0);
  for (QWidget* w : std::initializer_list<QWidget*>{p.Combo, p.Path, p.View, p.Checked,
                                                    p.ProgressText, p.Progress})
    l->addWidget(w, w == p.View ? 1 : 0);

  p.View->OnUpdate = [&p] { p.Path->setText(p.View->PathText); };
  p.View->OnUpdateChecked = [&p] { p.Checked->setText(p.View->CheckedText); };
  // An empty name means that only the position changed, as in the transfer reports of TLCD_FS; the
  // name shown by the report before it then stays.
  p.View->OnProgress = [this, &p](const QString& name, int pos) {
    if (!name.isEmpty()) p.ProgressText->setText(name);
    p.Progress->setValue(std::clamp(pos, 0, 100));
    if (OnProgress) OnProgress(name, pos);
  };
  p.View->installEventFilter(this);
  p.Combo->installEventFilter(this);
  p.Path->installEventFilter(this);
  p.Combo->SetNavigateView(p.View);
}

// To be called once the constructor has built the panes. CreateWnd runs before SetDrive for each
// box, and an empty drive text leaves the choice to the box.
void TFileManagerDemo::Start(const QString& leftDrive, const QString& rightDrive) {
  const QString drives[2] = {leftDrive, rightDrive};
  for (int i = 0; i < 2; ++i) {
    Pane& p = Panes[i];
    p.Combo->CreateWnd();
    if (!drives[i].isEmpty()) p.Combo->SetDrive(drives[i]);
  }
  // The focus event this causes passes through eventFilter, which makes the left pane active.
  Panes[0].View->setFocus();
}

// The bold path shows the user which pane the next command takes its files from.
void TFileManagerDemo::SetActive(int pane) {
  ActivePane = pane;
  for (int i = 0; i < 2; ++i) {
    QFont f = Panes[i].Path->font();
    f.setBold(i == pane);
    Panes[i].Path->setFont(f);
  }
}

// The events are only watched: the base class's answer is returned, so the list, the box and the
// label still handle them.
bool TFileManagerDemo::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < 2; ++i) {
    const Pane& p = Panes[i];
    // The drive box counts as well as the list, so changing a drive also makes its pane active.
    if (event->type() == QEvent::FocusIn && (watched == p.View || watched == p.Combo)) SetActive(i);
    if (event->type() == QEvent::Resize && watched == p.Path)
      p.View->SetWidthStringPath(p.Path->width());
  }
  return QWidget::eventFilter(watched, event);
}

void TFileManagerDemo::closeEvent(QCloseEvent* event) {
  // A command still waits on its file system: it is cancelled first, the window stays.
  if (Running) {
    // The command's own calls are still on the stack below this event, so the window cannot go
    // yet. Cancel only asks for the end; the user closes the window again once the command has
    // returned.
    Cancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TFileManagerDemo::SetRunning(bool running) {
  Running = running;
  // The cancel button is the reverse of the others: it is enabled only while a command runs.
  for (auto& [c, b] : Buttons) b->setEnabled(c == kCancel ? running : !running);
  // A drive change in the middle of a command would pull its file system away.
  for (Pane& p : Panes) p.Combo->setEnabled(!running);
}

void TFileManagerDemo::Run(Command c) {
  // Cancelling is handled before the Running test, because it has to work exactly when another
  // command is under way.
  if (c == kCancel) {
    Cancel();
    return;
  }
  if (Running) return;
  // A cancel or a fatal error of an earlier command leaves AbortAll set, and the loops of the new
  // command would stop at their first step.
  AbortAll = false;
  SetRunning(true);
  ResetProgress();
  switch (c) {
    case kCopy:
      Transfer(false);
      break;
    case kMove:
      Transfer(true);
      break;
    case kRename:
      Rename();
      break;
    case kMkDir:
      MakeNew(true);
      break;
    case kMakeFile:
      MakeNew(false);
      break;
    case kDelete:
      Active().View->DeleteObj();
      break;
    case kSelectMask:
      SelectMask();
      break;
    case kDiskSpace:
      DiskSpace();
      break;
    case kTrashList:
      TrashList();
      break;
    case kRestore:
      Restore();
      break;
    case kEmptyTrash:
      EmptyTrash();
      break;
    case kCancel:
      break;
  }
  // The instrument's last report of a transfer may stop short of 100.
  ResetProgress();
  SetRunning(false);
}

void TFileManagerDemo::ResetProgress() {
  for (Pane& p : Panes) {
    p.Progress->setValue(0);
    p.ProgressText->clear();
  }
}

// Both file systems are told, since a copy may be waiting on the source or on the destination at
// this moment.
void TFileManagerDemo::Cancel() {
  AbortAll = true;
  for (Pane& p : Panes)
    if (p.Fs()) p.Fs()->AbortChain();
}

// Returns row numbers in ascending order. They hold only as long as the list is not rebuilt, so
// Transfer refreshes the source after its loop and not within it.
std::vector<int> TFileManagerDemo::Chosen(const Pane& p) const {
  std::vector<int> out;
  const TNavigateView* v = p.View;
  if (v->HasChecked) {
    for (int i = 0; i < v->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = v->topLevelItem(i);
      if (item->text(0) != ".." && item->checkState(0) == Qt::Checked) out.push_back(i);
    }
  } else if (QTreeWidgetItem* item = v->currentItem(); item && item->text(0) != "..") {
    out.push_back(v->indexOfTopLevelItem(item));
  }
  return out;
}

void TFileManagerDemo::Refresh(Pane& p) {
  if (!p.Fs()) return;
  const QTreeWidgetItem* item = p.View->currentItem();
  // The name is copied before UpdateDir, because the item need not outlive the new listing.
  const QString focused = item ? item->text(0) : QString();
  p.View->UpdateDir(p.Fs()->GetPath());
  p.View->SetPrevDirPosition(focused);
}

void TFileManagerDemo::Transfer(bool move) {
  Pane& s = Active();
  Pane& d = Other();
  const std::vector<int> items = Chosen(s);
  if (!s.Fs() || !d.Fs() || items.empty()) {
    QApplication::beep();
    return;
  }
  // Between two local folders a move is a rename (which copies across devices itself).
  const bool inPlace = dynamic_cast<TWin_FS*>(s.Fs()) && dynamic_cast<TWin_FS*>(d.Fs());
  // The walks of directory trees add to this counter, so it starts from zero for each transfer.
  s.Fs()->SkippedByAbort = 0;
  int untried = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    if (AbortAll) {
      // With five items and a cancel during the second, the loop stops at k = 2 and counts 5 - 2 =
      // 3. Entries skipped inside a half-copied directory are added after the loop.
      untried = static_cast<int>(items.size() - k);
      break;
    }
    const int i = items[k];
    const QString dest = d.Fs()->Join(d.Fs()->GetPath(), s.View->ItemName(i));
    if (move)
      s.View->MoveRenameObj(i, dest, d.View, inPlace ? 1 : 0);
    else
      s.View->CopyObj(i, dest, d.View);
  }
  untried += s.Fs()->SkippedByAbort;
  // The lists are refreshed after an abort too, as the items before it may already have been
  // transferred.
  Refresh(d);
  if (move) Refresh(s);
  // What an abort left untried is told; the item that caused it has told its own failure.
  if (AbortAll && untried > 0)
    CurrentDialogs().MessageBox(nullptr,
                                (move ? U("Перемещение прервано. Не перемещено объектов: ")
                                      : U("Копирование прервано. Не скопировано объектов: ")) +
                                    QString::number(untried) + ".",
                                U("Внимание!"), MsgButtons::Ok, MsgIcon::Warning);
}

// Works on the focused row alone, whatever is checked. ItemName is used for the old name because
// the first column may hold just the caption without the extension.
void TFileManagerDemo::Rename() {
  Pane& p = Active();
  QTreeWidgetItem* item = p.View->currentItem();
  if (!p.Fs() || !item || item->text(0) == "..") {
    QApplication::beep();
    return;
  }
  const int index = p.View->indexOfTopLevelItem(item);
  const QString old = p.View->ItemName(index);
  QString name = old;
  // The tests run in this order so that a cancelled or unchanged name ends without a message and
  // only a new name is checked.
  if (!AskText(U("Переименование"), U("Новое имя ") + old + ":", name) || name == old ||
      !TypedNameOk(name))
    return;
  p.View->MoveRenameObj(index, p.Fs()->Join(p.Fs()->GetPath(), name), p.View, 1);
  p.View->UpdateDir(p.Fs()->GetPath());
  QString caption, ext;
  SplitFileName(name, caption, ext);
  // The renamed row may show the whole name or the caption alone in its first column, so the whole
  // name is looked for first.
  p.View->SetPrevDirPosition(p.View->FindCaption(name) >= 0 ? name : caption);
}

void TFileManagerDemo::MakeNew(bool dir) {
  Pane& p = Active();
  if (!p.Fs()) {
    QApplication::beep();
    return;
  }
  QString name;
  if (!AskText(dir ? U("Новый каталог") : U("Новый файл"), U("Имя:"), name) || !TypedNameOk(name))
    return;
  const QString path = p.Fs()->Join(p.Fs()->GetPath(), name);
  if (dir)
    p.View->MakeDir(path);
  else
    p.View->MakeFile(path);
}

void TFileManagerDemo::SelectMask() {
  QString mask = "*.*";
  if (AskText(U("Выделение по маске"), U("Маска:"), mask))
    Active().View->SelectDeselect(mask, true);
}

void TFileManagerDemo::DiskSpace() {
  TFileSystem* fs = Active().Fs();
  if (!fs) {
    QApplication::beep();
    return;
  }
  const TDiskSpace s = fs->GetDiskSpace();
  // Whole division, so 1536 bytes show as "1 k". An unknown trash size of -1 would come out as "0
  // k", hence the separate test below.
  const auto kb = [](int64_t bytes) { return QString::number(bytes / 1024) + " k"; };
  Inform(U("Размер диска: ") + kb(s.DiskSize) + U("\nДанные: ") + kb(s.DataSize) +
             U("\nСвободно: ") + kb(s.FreeSize) + U("\nКорзина: ") +
             (s.TrashSize < 0 ? U("неизвестно") : kb(s.TrashSize)),
         U("Диск ") + GetDriveOfPath(fs->GetPath()));
}

QStringList TFileManagerDemo::TrashEntries() {
  TFileSystem* fs = Active().Fs();
  if (!fs) {
    QApplication::beep();
    return {};
  }
  // The count first: it also says when the trash is empty or there is none.
  if (fs->GetTrashCount() <= 0) return {};
  QStringList list;
  // The count asked for above also prepares this search in TLCD_FS: it resets the number found and
  // sets the total at which the search stops going into further directories.
  fs->FindTrash(GetDriveOfPath(fs->GetPath()), "*.*", &list, 1);
  return list;
}

void TFileManagerDemo::TrashList() {
  const QStringList list = TrashEntries();
  if (list.isEmpty()) return;
  Inform(list.join("\n"), U("Корзина диска ") + GetDriveOfPath(Active().Fs()->GetPath()));
}

void TFileManagerDemo::Restore() {
  const QStringList list = TrashEntries();
  QString chosen;
  // ChooseItem can be replaced from outside, so its answer is accepted only if it is one of the
  // entries offered.
  if (list.isEmpty() || !ChooseItem(U("Восстановить из корзины"), list, chosen) ||
      !list.contains(chosen))
    return;
  // FindTrash marks a directory with the six characters "<DIR> ". They are cut off here, so "<DIR>
  // Z3:\A" is restored as the directory "Z3:\A".
  const bool isDir = chosen.startsWith("<DIR> ");
  Active().Fs()->RestoreObj(isDir ? chosen.mid(6) : chosen, isDir);
  Refresh(Active());
}

void TFileManagerDemo::EmptyTrash() {
  if (TFileSystem* fs = Active().Fs()) {
    // No question is asked here: TLCD_FS counts the trash, asks for confirmation and reports the
    // result itself.
    fs->EmptyTrash();
    Refresh(Active());
  } else {
    QApplication::beep();
  }
}

}  // namespace vrk::fm
