/*
 * Shows one folder of a file system as a five-column list and carries out the user's commands on
 * its rows. Most commands build a path from a row, hand it to Fs and then go through UpdateDir,
 * which has Fs read the folder, sorts the rows, shortens the path text and recounts the check
 * marks. Rows are addressed by index or pointer, and both are good only until the next reread, so
 * paths are taken out first. Bulk changes block the view's signals and end in one
 * CountCheckedFiles, which sets HasChecked, the flag DeleteObj relies on.
 */
#include "filemgr/navigate_view.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "controls/dialogs.h"
#include "filemgr/combo_box_connect.h"
#include "filemgr/local_fs.h"

namespace vrk::fm {

namespace {

// The pictures of the list: sort arrows, a file, a folder and the way up.
QIcon Picture(int index) {
  QPixmap pm(16, 16);
  // A new pixmap holds undefined pixels, so it has to be cleared before anything is drawn on it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:
    case 1: {
      const QPolygon up({QPoint(8, 3), QPoint(13, 12), QPoint(3, 12)});
      const QPolygon down({QPoint(3, 4), QPoint(13, 4), QPoint(8, 13)});
      p.setBrush(Qt::darkGray);
      p.drawPolygon(index == 0 ? up : down);
      break;
    }
    case kImageFile:
      p.setBrush(Qt::white);
      p.drawRect(3, 1, 10, 14);
      break;
    case kImageDir:
      p.setBrush(QColor(230, 190, 80));
      p.drawRect(1, 4, 14, 10);
      break;
    // Any index without a case of its own gets the folder with an arrow, the way up.
    default:
      p.setBrush(QColor(230, 190, 80));
      p.drawRect(1, 4, 14, 10);
      p.drawLine(8, 12, 8, 6);
      p.drawLine(8, 6, 5, 9);
      p.drawLine(8, 6, 11, 9);
      break;
  }
  return QIcon(pm);
}

// Brings a path to one form for comparison. Backslashes are turned before double slashes are
// collapsed, so mixed separators collapse too: "a\b\" becomes "a/b". The size test keeps the root
// "/" from being cut to nothing.
QString NormalizePath(QString path) {
  path = ReplaceAll(path, "  ", " ");
  path.replace('\\', '/');
  path = ReplaceAll(path, "//", "/");
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

// The stamp an item was listed with: its date column read back as text would lose the century.
constexpr int kStampRole = Qt::UserRole + 1;

int64_t SecondsOf(const QTreeWidgetItem* item) {
  return DosStampSeconds(item->data(3, kStampRole).toUInt());
}

}  // namespace

namespace {

// The caption and the type column together make the name on disk: "notes" and "txt" give
// "notes.txt". An empty type or the "<DIR>" mark adds no dot.
QString FullName(const QTreeWidgetItem* item) {
  const QString ext = item->text(1);
  return ext.isEmpty() || ext == "<DIR>" ? item->text(0) : item->text(0) + "." + ext;
}

void ErrorBox(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, QString::fromUtf8("Ошибка!"), MsgButtons::Ok,
                              MsgIcon::Error);
}

}  // namespace

// True also when both paths are the same folder. An empty source contains nothing.
bool IsSubPath(const QString& src, const QString& dst) {
  const QString s = NormalizePath(src), d = NormalizePath(dst);
  if (s.isEmpty()) return false;
  // The slash is added so that only whole components match: "/a/b" contains "/a/b/c" but not
  // "/a/bc". The root already ends in one, and a second would match nothing.
  return d == s || d.startsWith(s.endsWith('/') ? s : s + "/");
}

TNavigateView::TNavigateView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setColumnCount(5);
  setHeaderLabels({"Имя", "Тип", "Размер", "Дата", "Путь"});
  // The view sorts itself (folders on top, its own compare): Qt's sorting stays off, but the
  // header still takes clicks.
  setSortingEnabled(false);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int c) { ChangeSort(c); });
  // Column 0 carries the check box, so a click on it arrives here. Code that changes many rows
  // blocks this signal and counts once at the end.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == 0) CountCheckedFiles();
  });
  ChangeSort(0);
}

// Deletes the items, so a row pointer kept from before is dangling afterwards.
void TNavigateView::ClearItems() {
  clear();
}

// The sub-items fill columns 1 to 4: type, size, date and path; further ones are dropped. The
// picture index and the stamp are stored as data beside the texts, since the texts alone do not
// give them back.
void TNavigateView::AddItem(int image, const QString& caption, const QStringList& subItems,
                            uint32_t stamp) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, caption);
  for (int i = 0; i < subItems.size() && i < 4; ++i) item->setText(i + 1, subItems[i]);
  item->setData(3, kStampRole, stamp);
  item->setIcon(0, Picture(image));
  item->setData(0, Qt::UserRole, image);
  item->setCheckState(0, Qt::Unchecked);
  const QSignalBlocker block(this);
  addTopLevelItem(item);
}

// Compares the caption exactly, without the type column. With "a.txt" and "a.dat" in the list, "a"
// finds whichever stands first; -1 means no such row.
int TNavigateView::FindCaption(const QString& caption) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->text(0) == caption) return i;
  return -1;
}

// The path text and the count are refreshed even when the read fails, because both describe the
// rows and would otherwise remain from the previous folder.
void TNavigateView::UpdateDir(const QString& path) {
  if (Fs) {
    Fs->ReadDir(path);
    Sort();
  }
  UpdateStringPath();
  CountCheckedFiles();
}

void TNavigateView::ChangeDir() {
  QTreeWidgetItem* item = currentItem();
  if (!Fs || !item) return;
  // All that is needed from the row is copied before UpdateDir, since a reread can delete the
  // item.
  const QString target = item->text(4);
  const QString current = Fs->GetPath();
  const bool up = IsParent(item);
  // Going down puts the cursor on the ".." row. Going up looks for the folder just left, so from
  // "/home/user" the name is "user".
  QString name = "..";
  if (up) {
    const int sep = current.lastIndexOf(Fs->Separator());
    name = sep < 0 ? QString() : current.mid(sep + 1);
  }
  if (IsDir(item)) {
    UpdateDir(target);
    if (!Fs->GetDirValid()) return;
    // Going up selects the folder just left by its path first: a share's caption is not the
    // name of its folder.
    for (int i = 0; up && i < topLevelItemCount(); ++i) {
      if (IsDir(topLevelItem(i)) && !IsParent(topLevelItem(i)) &&
          topLevelItem(i)->text(4) == current) {
        name = topLevelItem(i)->text(0);
        break;
      }
    }
    SetPrevDirPosition(name);
    return;
  }
  // Pages and programs only open from a local disk; elsewhere a beep.
  const QString ext = item->text(1);
  const QString file = Fs->Join(current, FullName(item));
  const bool local = dynamic_cast<TWin_FS*>(Fs) != nullptr;
  // "Contains" lets "html" through as well as "htm". A successful start returns; a failed one
  // falls through to the beep.
  if (local && (ext.contains("htm") || ext.contains("HTM"))) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
  } else if (local && (ext.toLower() == "exe" || ext.toLower() == "com")) {
    // Started directly, without a shell, and only when it may be run.
    if (QFileInfo(file).isExecutable() && QProcess::startDetached(file, {})) return;
  }
  QApplication::beep();
}

// An empty or unknown name selects the first row, so a list that has rows does not stay without a
// cursor.
void TNavigateView::SetPrevDirPosition(const QString& name) {
  if (topLevelItemCount() == 0) return;
  int i = name.isEmpty() ? -1 : FindCaption(name);
  if (i < 0) i = 0;
  QTreeWidgetItem* item = topLevelItem(i);
  setCurrentItem(item);
  item->setSelected(true);
}

// A second click on the same column turns the order round; another column starts ascending.
void TNavigateView::ChangeSort(int column) {
  if (column == SortColumn) {
    SortAscending = !SortAscending;
  } else {
    SortColumn = column;
    SortAscending = true;
  }
  // The arrow stands in the sorted column's header only.
  auto* head = headerItem();
  for (int c = 0; c < columnCount(); ++c) head->setIcon(c, QIcon());
  head->setIcon(column, Picture(SortAscending ? 0 : 1));
  Sort();
}

// Folders are decided before the direction is applied, so they stay on top in descending order
// too. Among themselves they are equal, and the stable sort leaves them in the order in which they
// were added.
int TNavigateView::Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const {
  const bool da = IsDir(a), db = IsDir(b);
  if (da || db) return da == db ? 0 : (da ? -1 : 1);
  int r = 0;
  switch (SortColumn) {
    case 0:
      r = QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive);
      break;
    case 2: {
      const qint64 d = a->text(2).toLongLong() - b->text(2).toLongLong();
      r = d < 0 ? -1 : (d > 0 ? 1 : 0);
      break;
    }
    case 3:
      // Whole days apart (truncated); files less than a day apart compare equal.
      r = static_cast<int>((SecondsOf(a) - SecondsOf(b)) / 86400);
      break;
    default:
      r = QString::compare(a->text(SortColumn), b->text(SortColumn), Qt::CaseInsensitive);
      break;
  }
  // Only the sign is turned, so equal rows remain equal and keep their order in both directions.
  return SortAscending ? r : -r;
}

// The rows are taken out, not deleted, so check marks, stamps and the focused pointer survive the
// sort.
void TNavigateView::Sort() {
  QTreeWidgetItem* focused = currentItem();
  // This holds back only the widget's own signals; its model still reports the moved rows, so the
  // display follows.
  const QSignalBlocker block(this);
  std::vector<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
  std::stable_sort(items.begin(), items.end(),
                   [this](auto* a, auto* b) { return Compare(a, b) < 0; });
  for (auto* item : items) addTopLevelItem(item);
  // Taking the rows out moved the cursor elsewhere, so it is put back on the same item.
  if (focused) setCurrentItem(focused);
}

// Both halves of the mask must match. Rows that do not match keep their state, so several masks in
// turn add up; the way up is never touched.
void TNavigateView::SelectDeselect(const QString& mask, bool check) {
  QString nameMask, extMask;
  SplitMask(mask, nameMask, extMask);
  {
    const QSignalBlocker block(this);
    for (int i = 0; i < topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = topLevelItem(i);
      if (IsParent(item)) continue;
      if (MatchesMask(nameMask, item->text(0)) && MatchesMask(extMask, item->text(1)))
        item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    }
  }
  CountCheckedFiles();
}

void TNavigateView::CountCheckedFiles() {
  int n = 0;
  int64_t s = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = topLevelItem(i);
    if (IsParent(item) || item->checkState(0) != Qt::Checked) continue;
    ++n;
    // A folder counts as one object but adds no bytes.
    if (!IsDir(item)) s += item->text(2).toLongLong();
  }
  HasChecked = n > 0;
  // Whole kilobytes, rounded down: 1023 bytes are still shown in bytes, while 2100 bytes are shown
  // as 2 k.
  const int64_t k = s / 1024;
  if (n == 0)
    CheckedText.clear();
  else if (k == 0)
    CheckedText = QString::fromUtf8("%1 байт в %2 выделенных файлах").arg(s).arg(n);
  else
    CheckedText = QString::fromUtf8("%1 k в %2 выделенных файлах").arg(k).arg(n);
  // Checked items are drawn red.
  const QSignalBlocker block(this);
  // Without the blocker, colouring column 0 would raise itemChanged and call this method again
  // from inside the loop.
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    const QBrush brush = item->checkState(0) == Qt::Checked ? QBrush(Qt::red) : QBrush();
    for (int c = 0; c < columnCount(); ++c) item->setForeground(c, brush);
  }
  // The blocker is still in force here, so changes the callback makes to this view raise none of
  // its signals.
  if (OnUpdateChecked) OnUpdateChecked();
}

void TNavigateView::SetWidthStringPath(int width) {
  WidthPath = width;
  UpdateStringPath();
}

void TNavigateView::SetPathInCaption(bool inCaption) {
  PathInCaption = inCaption;
  UpdateStringPath();
}

void TNavigateView::SetConnectDrive(TComboBoxConnect* combo) {
  ConnectDrive_ = combo;
  if (combo) combo->ConnectFileSystem();
}

// False leaves fileName as it was; only a file under the cursor gives a name.
bool TNavigateView::IsViewEditor(QString& fileName) const {
  const QTreeWidgetItem* item = currentItem();
  if (!Fs || !item || IsParent(item) || IsDir(item)) return false;
  fileName = Fs->Join(Fs->GetPath(), FullName(item));
  return true;
}

// Shortens a path that is too wide by replacing its middle with dots, keeping the start and as
// many last components as fit. "C:\A\B" splits into the head "C:" and the tails "\B" and "\A", and
// may become "C:\...\B".
void TNavigateView::UpdateStringPath() {
  QString text = Fs ? Fs->GetPath() : QString();
  const QFontMetrics fm(PathInCaption ? QFontDatabase::systemFont(QFontDatabase::TitleFont)
                                      : font());
  if (Fs && fm.horizontalAdvance(text) > WidthPath) {
    const QChar sep = Fs->Separator();
    QStringList tails;  // the last component first
    QString head = text;
    int cut;
    // A separator at position 0 ends the loop and is handled below: "/home/user" gives the tails
    // "/user" and "/home", an empty head and the lead "/...".
    while ((cut = head.lastIndexOf(sep)) > 0) {
      tails.push_back(head.mid(cut));
      head.truncate(cut);
    }
    if (cut == 0) {  // a path from the root keeps an empty first component
      tails.push_back(head);
      head.clear();
    }
    const QString lead = head + sep + "...";
    QString taken;
    for (const QString& tail : tails) {
      // Stops at the first component that does not fit, so what is shown after the dots has no
      // gaps. If none fits, the lead alone remains.
      if (fm.horizontalAdvance(lead + tail + taken) >= WidthPath) break;
      taken = tail + taken;
    }
    text = lead + taken;
  }
  PathText = text;
  if (OnUpdate) OnUpdate();
}

// An index outside the list gives an empty path. The index must be used before the next sort or
// reread, which may put another row there.
QString TNavigateView::SourcePath(int index) const {
  const QTreeWidgetItem* item = topLevelItem(index);
  if (!Fs || !item) return {};
  return Fs->Join(Fs->GetPath(), FullName(item));
}

QString TNavigateView::ItemName(int index) const {
  const QTreeWidgetItem* item = topLevelItem(index);
  return item ? FullName(item) : QString();
}

void TNavigateView::MakeDir(const QString& path) {
  if (!Fs) return;
  if (!Fs->MakeDir(path))
    ErrorBox(QString::fromUtf8("Не могу создать каталог по ") + path +
             QString::fromUtf8("\n\nДлина пути превышает 256 символов."));
  // The folder is reread after a failure too, so the list shows what is really there.
  UpdateDir(Fs->GetPath());
  SetPrevDirPosition(path.mid(path.lastIndexOf(Fs->Separator()) + 1));
}

void TNavigateView::MakeFile(const QString& path) {
  if (!Fs) return;
  Fs->MakeFile(path);
  UpdateDir(Fs->GetPath());
  const QString name = path.mid(path.lastIndexOf(Fs->Separator()) + 1);
  // Captions leave out the extension, so the cursor looks for "notes" after "notes.txt" was made.
  const int dot = name.lastIndexOf('.');
  SetPrevDirPosition(dot < 0 ? name : name.left(dot));
}

void TNavigateView::DeleteObj(QWidget* progressForm) {
  if (!Fs) return;
  const QString current = Fs->GetPath();
  QString question;
  QTreeWidgetItem* focused = currentItem();
  // Checked rows take precedence over the cursor. Without any, the row under the cursor is meant,
  // and the way up cannot be deleted.
  if (HasChecked) {
    question = QString::fromUtf8("Удалить выделенные объекты из ") + current + "?";
  } else {
    if (!focused || IsParent(focused)) return;
    question = IsDir(focused) ? QString::fromUtf8("Удалить каталог ") + focused->text(0) +
                                    QString::fromUtf8(" из ") + current + "?"
                              : QString::fromUtf8("Удалить файл ") + FullName(focused) +
                                    QString::fromUtf8(" из ") + current + "?";
  }
  if (CurrentDialogs().MessageBox(nullptr, question, QString::fromUtf8("Удаление объекта"),
                                  MsgButtons::YesNo, MsgIcon::None) != IdYes)
    return;
  if (progressForm) progressForm->show();
  if (HasChecked) {
    // The paths are taken first: the file system may report and pump events meanwhile.
    std::vector<std::pair<QString, int>> doomed;
    for (int i = 0; i < topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = topLevelItem(i);
      if (!IsParent(item) && item->checkState(0) == Qt::Checked)
        doomed.push_back({SourcePath(i), IsDir(item) ? 1 : 0});
    }
    for (const auto& [path, isDir] : doomed) {
      // Tested before each object: an abort spares the remaining ones, but those already deleted
      // are gone.
      if (AbortAll) break;
      Fs->DeleteObj(path, isDir);
    }
  } else {
    Fs->DeleteObj(SourcePath(indexOfTopLevelItem(focused)), IsDir(focused) ? 1 : 0);
  }
  UpdateDir(current);
}

bool TNavigateView::CopyObj(int index, const QString& dest, TNavigateView* view) {
  const QTreeWidgetItem* item = topLevelItem(index);
  if (!Fs || !item) return false;
  const QString src = SourcePath(index);
  if (RefusedIntoItself(item, src, dest)) return false;
  return Fs->CopyObj(src, dest, view, IsDir(item) ? 1 : 0);
}

// True means refused, with the message already shown, so callers just give up. Files always pass;
// a folder copied onto itself is refused as well.
bool TNavigateView::RefusedIntoItself(const QTreeWidgetItem* item, const QString& src,
                                      const QString& dest) {
  // Either view: a folder copied into its own subfolder would never end.
  if (!IsDir(item) || !IsSubPath(src, dest)) return false;
  ErrorBox(QString::fromUtf8("Нельзя копировать каталог ") + src +
           QString::fromUtf8(" в собственный подкаталог ") + dest);
  return true;
}

bool TNavigateView::ConvertObjCfg(int index, const QString& dest, TNavigateView* view, int param,
                                  const Converter& conv, QStringList* list) {
  const QTreeWidgetItem* item = topLevelItem(index);
  if (!Fs || !item) return false;
  const QString src = SourcePath(index);
  if (RefusedIntoItself(item, src, dest)) return false;
  return Fs->ConvertObj(src, dest, view, param, IsDir(item) ? 1 : 0, conv, list);
}

bool TNavigateView::MoveRenameObj(int index, const QString& dest, TNavigateView* view,
                                  int inPlace) {
  const QTreeWidgetItem* item = topLevelItem(index);
  if (!Fs || !item) return false;
  const QString src = SourcePath(index);
  // In place, the file system renames by itself. Otherwise the move is a copy followed by a
  // delete, as the target may belong to another view.
  if (inPlace) return Fs->MoveRenameObj(src, dest);
  const int isDir = IsDir(item) ? 1 : 0;
  if (RefusedIntoItself(item, src, dest)) return false;
  // The source goes only after a true copy.
  if (!Fs->CopyObj(src, dest, view, isDir) || AbortAll || dest == src) return false;
  // Reached only after a successful copy without an abort and to a different path; every earlier
  // return skips this delete.
  return Fs->DeleteObj(src, isDir);
}

void TNavigateView::keyPressEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ChangeDir();
      return;
    case Qt::Key_Insert:
      if (QTreeWidgetItem* item = currentItem()) {
        {
          const QSignalBlocker block(this);
          item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        const int i = indexOfTopLevelItem(item);
        // Insert marks and steps down, so repeated presses mark a run of rows; on the last row the
        // cursor stays.
        if (i + 1 < topLevelItemCount()) {
          setCurrentItem(topLevelItem(i + 1));
          topLevelItem(i + 1)->setSelected(true);
        }
      }
      CountCheckedFiles();
      return;
    case Qt::Key_Asterisk:
    case Qt::Key_Slash:
      // On the main keyboard these characters go to the base class like other typing.
      if (!keypad) break;
      {
        const QSignalBlocker block(this);
        for (int i = 0; i < topLevelItemCount(); ++i) {
          QTreeWidgetItem* item = topLevelItem(i);
          if (IsParent(item)) continue;
          // The asterisk checks every row, while the slash inverts: a checked row is cleared and
          // an unchecked one is set.
          const bool on = event->key() == Qt::Key_Asterisk || item->checkState(0) != Qt::Checked;
          item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
      }
      CountCheckedFiles();
      return;
    default:
      break;
  }
  QTreeWidget::keyPressEvent(event);
}

void TNavigateView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click beside the rows finds no item, which clears the cursor, and ChangeDir then does
  // nothing.
  setCurrentItem(itemAt(event->position().toPoint()));
  ChangeDir();
}

}  // namespace vrk::fm
