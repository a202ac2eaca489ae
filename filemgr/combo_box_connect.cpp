/*
 * Fills a combo box with mounts, the network and serial ports, and binds the file system of the
 * chosen entry to the file list view. The first show builds the list through AdjustItemHeight; a
 * user's choice then runs SelectDrive, SetDrive, SetDriveConnect and ConnectFileSystem in that
 * order, with FDrive carrying the value between them. SetDriveConnect needs the entries in place,
 * since it turns a mount's text into its path by searching them. Waiting for an instrument lets
 * events run, so ConnectFileSystem can be entered again from within itself; the counter
 * Connections lets the outer call notice.
 */
#include "filemgr/combo_box_connect.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <set>

#include "filemgr/lcd_fs.h"
#include "filemgr/navigate_view.h"
#include "filemgr/qt_message_loop.h"
#include "platform/serial_port.h"

namespace vrk::fm {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
constexpr int kDeviceRole = Qt::UserRole + 3;

QString Cased(const QString& text, TEditCharCase c) {
  return c == TEditCharCase::ecUpperCase   ? text.toUpper()
         : c == TEditCharCase::ecLowerCase ? text.toLower()
                                           : text;
}

// The added slash keeps "/home2" from counting as below "/home"; the root "/" already ends in one
// and is used as it is.
bool Under(const QString& path, const QString& dir) {
  return path == dir || path.startsWith(dir.endsWith('/') ? dir : dir + "/");
}

// The pictures of the entry kinds: a floppy, a hard disk, a disc, a network drive, the
// neighbourhood and a port connector.
QPixmap KindPicture(int kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  switch (kind) {
    case kDriveRemovable:
      p.setBrush(QColor(60, 60, 140));
      p.drawRect(1, 1, 13, 13);
      p.setBrush(Qt::lightGray);
      p.drawRect(4, 1, 7, 5);
      p.setBrush(Qt::white);
      p.drawRect(3, 9, 9, 5);
      break;
    case kDriveFixed:
      p.setBrush(Qt::lightGray);
      p.drawRect(1, 5, 13, 7);
      p.setBrush(Qt::green);
      p.drawEllipse(QPoint(11, 9), 1, 1);
      break;
    case kDriveCd:
      p.setBrush(QColor(200, 200, 230));
      p.drawEllipse(QPoint(8, 8), 7, 7);
      p.setBrush(Qt::white);
      p.drawEllipse(QPoint(8, 8), 2, 2);
      break;
    case kDriveRemote:
      p.setBrush(Qt::lightGray);
      p.drawRect(1, 2, 13, 6);
      p.drawLine(8, 8, 8, 13);
      p.drawLine(2, 13, 14, 13);
      break;
    case kDriveNetwork:
      p.setBrush(QColor(120, 170, 230));
      p.drawRect(0, 2, 7, 5);
      p.drawRect(8, 8, 7, 5);
      p.drawLine(3, 7, 3, 11);
      p.drawLine(3, 11, 8, 11);
      break;
    case kDrivePort:
      p.setBrush(QColor(90, 90, 90));
      p.drawPolygon(QPolygon({QPoint(1, 4), QPoint(15, 4), QPoint(13, 12), QPoint(3, 12)}));
      p.setPen(Qt::yellow);
      // Two staggered rows of pins, five at x = 4 to 12 and four at x = 5 to 11, make a nine-pin
      // connector.
      for (int x = 4; x <= 12; x += 2) p.drawPoint(x, 7);
      for (int x = 5; x <= 11; x += 2) p.drawPoint(x, 10);
      break;
    default:
      break;
  }
  return pm;
}

// Draws an entry as the box wants it: the picture two pixels in, the text six pixels after
// it (after 16 without a picture), both centred, no mnemonics.
class DrawItemDelegate : public QStyledItemDelegate {
 public:
  // Height is a reference to the box's ItemHeight, so a later font change reaches sizeHint without
  // a new delegate.
  DrawItemDelegate(TComboBoxConnect* box, const int& height)
      : QStyledItemDelegate(box), Box(box), Height(height) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const int kind = index.data(kKindRole).toInt();
    int w = 16;
    if (kind >= 0 && kind < 6 && !Box->Icon(kind).isNull()) {
      const QPixmap& pm = Box->Icon(kind);
      w = pm.width();
      p->drawPixmap(r.left() + 2, r.top() + (r.height() - pm.height()) / 2, pm);
    }
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p->setFont(option.font);
    const QRect text(r.left() + w + 6, r.top(), r.width() - w - 6, r.height());
    QString caption = index.data(Qt::DisplayRole).toString();
    // A port's entry keeps its text ("Порт:3"); its device stands beside it in the list.
    if (const QString device = index.data(kDeviceRole).toString(); !device.isEmpty())
      caption += " (" + device + ")";
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(Height);
    return s;
  }

 private:
  TComboBoxConnect* Box;
  const int& Height;
};

bool RemovableDevice(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  // Resolving links first turns names such as those under /dev/mapper into the kernel's own block
  // name, which /sys uses. A device that doesn't exist resolves to an empty name and counts as not
  // removable.
  const QString name = QFileInfo(QString::fromUtf8(device)).canonicalFilePath().section('/', -1);
  if (name.isEmpty()) return false;
  const QString sys = "/sys/class/block/" + name;
  // A partition reports nothing itself: its disk (the folder above it) does.
  for (const QString& f : {sys + "/removable", sys + "/../removable"}) {
    QFile file(QFileInfo(f).absoluteFilePath());
    if (file.open(QIODevice::ReadOnly)) return file.readAll().trimmed() == "1";
  }
  return false;
}

// "Порт:N": the ':' is the fifth character.
bool IsPortValue(const QString& value) {
  // The first ':' must stand at index 4, as in "Порт:3". A path such as "/mnt:x" has it there too,
  // hence the test for the leading slash.
  return value.indexOf(':') == kPortPrefix.size() - 1 && !value.startsWith('/');
}

// Runs one round of the event loop. WaitForMoreEvents would block for as long as nothing happens,
// so the timer supplies an event after 200 ms and lets the caller look at its conditions again.
void WaitStep() {
  QEventLoop wait;
  QTimer::singleShot(200, &wait, [] {});
  wait.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

// The order of the tests decides where several fit: a tmpfs at /run/user/1000 is excluded by its
// path before its type can make it kDriveRam, while one at /tmp is kDriveRam; an iso9660 disc
// under /media is kDriveCd, not kDriveRemovable.
int MountKind(const QByteArray& fsType, const QString& rootPath, bool removable) {
  static const std::set<QByteArray> pseudo = {
      "proc",       "sysfs",   "devtmpfs", "devpts",   "cgroup",          "cgroup2",
      "securityfs", "pstore",  "debugfs",  "tracefs",  "mqueue",          "hugetlbfs",
      "configfs",   "fusectl", "bpf",      "autofs",   "binfmt_misc",     "efivarfs",
      "rpc_pipefs", "nsfs",    "rootfs",   "squashfs", "fuse.gvfsd-fuse", "fuse.portal",
      "selinuxfs",  "none"};
  static const std::set<QByteArray> remote = {"cifs",       "smb3",  "smbfs", "nfs", "nfs4",
                                              "fuse.sshfs", "sshfs", "9p",    "afs", "ceph"};
  if (pseudo.count(fsType)) return kDriveExcluded;
  for (const char* dir : {"/proc", "/sys", "/dev"})
    if (Under(rootPath, dir)) return kDriveExcluded;
  if (Under(rootPath, "/run") && !Under(rootPath, "/run/media")) return kDriveExcluded;
  if (fsType == "iso9660" || fsType == "udf") return kDriveCd;
  if (remote.count(fsType)) return kDriveRemote;
  if (fsType == "tmpfs" || fsType == "ramfs") return kDriveRam;
  if (removable || Under(rootPath, "/media") || Under(rootPath, "/run/media"))
    return kDriveRemovable;
  return kDriveFixed;
}

std::vector<TMountEntry> LocalMounts() {
  std::vector<TMountEntry> out;
  std::set<QString> seen;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid()) continue;
    const QString root = s.rootPath();
    // Containers mount single files too; only folders can be browsed.
    if (!QFileInfo(root).isDir() || seen.count(root)) continue;
    const int kind = MountKind(s.fileSystemType(), root, RemovableDevice(s.device()));
    if (kind == kDriveExcluded) continue;
    seen.insert(root);
    out.push_back({root, s.name(), kind});
  }
  std::sort(out.begin(), out.end(),
            [](const TMountEntry& a, const TMountEntry& b) { return a.Path < b.Path; });
  return out;
}

QString VolumeText(const TMountEntry& mount) {
  return mount.Path + " [" + mount.Label + "]";
}

TComboBoxConnect::TComboBoxConnect(QWidget* parent) : QComboBox(parent) {
  Mounts = LocalMounts;
  Probe = [](int n) { return ProbeComPort(n); };
  setItemDelegate(new DrawItemDelegate(this, ItemHeight));
  // The activated signal comes only from the user's choice, also when the same entry is chosen
  // again, so setCurrentIndex in SetDrive doesn't start SelectDrive.
  connect(this, &QComboBox::activated, this, [this](int) { SelectDrive(); });
}

TComboBoxConnect::TComboBoxConnect(QWidget* parent, int iconMask) : TComboBoxConnect(parent) {
  FIconMask = iconMask;
  setIconSize(QSize(16, 16));
  LoadIcons();
}

TComboBoxConnect::~TComboBoxConnect() {
  FreeIcons();
  // The view is unbound before its file system is deleted; a file system that this box didn't make
  // is left bound. FNavigateView is null when the view has already been destroyed.
  if (FNavigateView) {
    TFileSystem* bound = FNavigateView->FileSystem();
    if (bound && (bound == FWinFS || bound == FNetworkFS || bound == FLcdFS))
      FNavigateView->SetFileSystem(nullptr);
  }
  delete FWinFS;
  delete FNetworkFS;
  if (FLcdFS) TLCD_FS::Dispose(FLcdFS);
}

void TComboBoxConnect::LoadIcons() {
  // Bit k of the mask stands for kind k: 0x1F loads kinds 0 to 4, 0x20 only kind 5. A kind left
  // out keeps a null picture, and AddDriveItem then lists it without one.
  for (int k = 0; k < 6; ++k)
    if (FIconMask & (1 << k)) FIcons[static_cast<size_t>(k)] = KindPicture(k);
}

void TComboBoxConnect::FreeIcons() {
  for (QPixmap& pm : FIcons) pm = QPixmap();
}

void TComboBoxConnect::AdjustItemHeight() {
  ItemHeight = std::max(fontMetrics().height(), 16);
  // As when the window is made anew: the entries again, and the current drive chosen again.
  GetAllDrives();
  // With a view set this goes on to ConnectFileSystem, so rebuilding the list also ends an open
  // instrument connection.
  SetDrive(GetCurrentDrive());
}

void TComboBoxConnect::AddDriveItem(const QString& text, int kind, const QString& path) {
  // Adding the first item to an empty combo box makes it current, and the blocker keeps that from
  // being signalled as a change.
  const QSignalBlocker block(this);
  const bool pictured = kind >= 0 && kind < 6 && !FIcons[static_cast<size_t>(kind)].isNull();
  if (pictured)
    addItem(QIcon(FIcons[static_cast<size_t>(kind)]), Cased(text, FCharCase));
  else
    addItem(Cased(text, FCharCase));
  setItemData(count() - 1, path, kPathRole);
  setItemData(count() - 1, pictured ? kind : -1, kKindRole);
  setItemData(count() - 1, text, kValueRole);
}

QString TComboBoxConnect::EntryPath(int index) const {
  return itemData(index, kPathRole).toString();
}

QString TComboBoxConnect::EntryValue(int index) const {
  return itemData(index, kValueRole).toString();
}

QString TComboBoxConnect::EntryDevice(int index) const {
  return itemData(index, kDeviceRole).toString();
}

void TComboBoxConnect::SetCharCase(TEditCharCase charCase) {
  FCharCase = charCase;
  const QSignalBlocker block(this);
  // Starts from the stored value, not the shown text, so going back to ecNormal restores the
  // original letters.
  for (int i = 0; i < count(); ++i) setItemText(i, Cased(EntryValue(i), charCase));
}

void TComboBoxConnect::EnumComPorts(int kind) {
  for (int n = 1; n <= 64; ++n) {
    if (!Probe || !Probe(n)) continue;
    AddDriveItem(kPortPrefix + QString::number(n), kind);
    setItemData(count() - 1, QString::fromStdString(ComPortPath(n)), kDeviceRole);
  }
}

void TComboBoxConnect::AddMountEntries() {
  if (!Mounts) return;
  for (const TMountEntry& m : Mounts())
    AddDriveItem(VolumeText(m), m.Kind == kDriveRam ? -1 : m.Kind, m.Path);
}

QString TComboBoxConnect::CurrentMountEntry() const {
  if (!Mounts) return {};
  const QString cwd = QDir::currentPath();
  const TMountEntry* best = nullptr;
  // The pointer best refers into this vector, so the vector must outlive the loop. The longest
  // matching path wins: in /home/u with mounts / and /home, the result is the text of /home.
  const std::vector<TMountEntry> mounts = Mounts();
  for (const TMountEntry& m : mounts)
    if (Under(cwd, m.Path) && (!best || m.Path.size() > best->Path.size())) best = &m;
  return best ? VolumeText(*best) : QString();
}

QString TComboBoxConnect::MountOfValue(const QString& value) const {
  // Only a whole entry text is translated, "/home [data]" to "/home"; a plain path, or any value
  // while the list is still empty, comes back unchanged.
  for (int i = 0; i < count(); ++i)
    if (EntryValue(i) == value && !EntryPath(i).isEmpty()) return EntryPath(i);
  return value;
}

void TComboBoxConnect::SetDrive(const QString& value) {
  // Set first because SetDriveConnect may replace it, as when a mount's text becomes its path; the
  // network entry has neither ':' nor a leading '/' and keeps this value.
  FDrive = value;
  {
    const QSignalBlocker block(this);
    setCurrentIndex(-1);
    // Every string starts with an empty one, so an empty value would pick the first entry; it is
    // skipped and leaves nothing chosen.
    if (!value.isEmpty()) {
      for (int i = 0; i < count(); ++i) {
        if (EntryValue(i).startsWith(value)) {
          setCurrentIndex(i);
          break;
        }
      }
    }
    // A folder below a mount point shows that mount's entry.
    if (currentIndex() < 0 && value.startsWith('/')) {
      int best = -1;
      for (int i = 0; i < count(); ++i) {
        const QString path = EntryPath(i);
        if (!path.isEmpty() && Under(value, path) &&
            (best < 0 || path.size() > EntryPath(best).size()))
          best = i;
      }
      setCurrentIndex(best);
    }
  }
  if (value.contains(':') || value.startsWith('/')) SetDriveConnect(value);
  ConnectFileSystem();
}

void TComboBoxConnect::SetNavigateView(TNavigateView* view) {
  if (view != FNavigateView) {
    // The file systems report to the view they were made for.
    if (FNavigateView) {
      TFileSystem* bound = FNavigateView->FileSystem();
      if (bound && (bound == FWinFS || bound == FNetworkFS || bound == FLcdFS))
        FNavigateView->SetFileSystem(nullptr);
    }
    // FreeLcd compares with the old view, so it must run before FNavigateView is changed.
    // ConnectFileSystem then makes a new file system for the new view.
    FreeLcd();
    delete FWinFS;
    delete FNetworkFS;
    FWinFS = nullptr;
    FNetworkFS = nullptr;
  }
  FNavigateView = view;
  ConnectFileSystem();
}

void TComboBoxConnect::FreeLcd() {
  if (!FLcdFS) return;
  // The view must not keep the ended connection.
  if (FNavigateView && FNavigateView->FileSystem() == FLcdFS) FNavigateView->SetFileSystem(nullptr);
  TLCD_FS* lcd = FLcdFS;
  // Cleared before Dispose, so that a call arriving here while the connection ends finds nothing
  // to free.
  FLcdFS = nullptr;
  TLCD_FS::Dispose(lcd);
}

void TComboBoxConnect::ConnectFileSystem() {
  TNavigateView* view = FNavigateView;
  if (!view) return;
  FreeLcd();
  const unsigned mine = ++Connections;
  if (FDrive.startsWith('/')) {
    if (!FWinFS) FWinFS = new TWin_FS(view);
    view->SetFileSystem(FWinFS);
    view->UpdateDir(FDrive);
  } else if (FDrive == kNetworkEntry) {
    if (!FNetworkFS) FNetworkFS = new TNetwork_FS(view, NetSources);
    view->SetFileSystem(FNetworkFS);
    view->UpdateDir({});
  } else if (FDrive.startsWith(kPortPrefix)) {
    bool ok = false;
    const int port = FDrive.mid(kPortPrefix.size()).toInt(&ok);
    // "Порт:" without a number names no port.
    if (!ok || port < 1) return;
    bool connected = false;
    auto* lcd = new TLCD_FS(view, port, connected, Loop ? *Loop : QtMessageLoop::Instance());
    if (!connected) {
      delete lcd;
    } else {
      // Stored before the wait, so a nested ConnectFileSystem or the destructor can find the link
      // and dispose of it.
      FLcdFS = lcd;
      const QPointer<TComboBoxConnect> self(this);
      // The identification comes as an event; the wait ends early when the link closes.
      while (self && Connections == mine && lcd->IdentPending() && lcd->Server()) WaitStep();
      // Another choice (or the box's end) came meanwhile and has dealt with this one.
      if (!self || Connections != mine || !FNavigateView) return;
    }
    view->SetFileSystem(FLcdFS);
    view->UpdateDir("Z3:");
  } else {
    return;
  }
  if (view->topLevelItemCount() > 0) {
    view->setCurrentItem(view->topLevelItem(0));
    view->topLevelItem(0)->setSelected(true);
  }
}

void TComboBoxConnect::SelectDrive() {
  SetDrive(currentIndex() < 0 ? GetCurrentDrive() : EntryValue(currentIndex()));
}

void TComboBoxConnect::CreateWnd() {
  // From here on font changes rebuild the list; until then changeEvent ignores them, as
  // AdjustItemHeight reads the font anyway when the box is first shown.
  Created = true;
  AdjustItemHeight();
}

void TComboBoxConnect::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::FontChange && Created) AdjustItemHeight();
}

void TComboBoxConnect::showEvent(QShowEvent* event) {
  if (!Created) CreateWnd();
  QComboBox::showEvent(event);
}

void TDriveComboBoxConnect::GetAllDrives() {
  TComboBoxConnect::GetAllDrives();
  AddMountEntries();
  AddDriveItem(kNetworkEntry, kDriveNetwork);
}

void TDriveComboBoxConnect::SetDriveConnect(const QString& value) {
  // ConnectFileSystem takes FDrive as the folder to list, so the label has to go: "/home [data]"
  // becomes "/home".
  if (value.startsWith('/')) FDrive = MountOfValue(value);
}

void TPortComboBoxConnect::GetAllDrives() {
  TComboBoxConnect::GetAllDrives();
  EnumComPorts(kDrivePort);
}

void TPortComboBoxConnect::SetDriveConnect(const QString& value) {
  if (IsPortValue(value)) FDrive = value;
}

void TPortDriveComboBoxConnect::GetAllDrives() {
  // The inherited version clears the list before it adds mounts and network, so the ports must
  // follow it.
  TDriveComboBoxConnect::GetAllDrives();
  EnumComPorts(kDrivePort);
}

void TPortDriveComboBoxConnect::SetDriveConnect(const QString& value) {
  TDriveComboBoxConnect::SetDriveConnect(value);
  if (IsPortValue(value)) FDrive = value;
}

}  // namespace vrk::fm
