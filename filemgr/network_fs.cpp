/*
 * Presents mounted SMB shares as a tree of servers and their shares, on top of the local folder
 * listing. ReadNetShares() fills Shares from the mount table and the user mount folder, and
 * ReadDir() chooses by the form of the path: empty lists the servers, "//HOST" that host's shares,
 * a mount point goes through ReadShare(), and other paths go to TWin_FS. ParentDir() climbs the
 * same levels. Both use ShareAt() to tell a mount point from an ordinary folder, so Shares must be
 * filled first; the constructor does so, and each top or server listing refills it.
 */
#include "filemgr/network_fs.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "controls/dialogs.h"

namespace vrk::fm {

namespace {

void ErrorBox(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, QString::fromUtf8("Ошибка!"), MsgButtons::Ok,
                              MsgIcon::Error);
}

QString ServerPath(const QString& host) {
  return "//" + host;
}

// Takes the comma-separated pairs after the 10-character prefix: "smb-share:server=srv,share=data"
// gives host "srv" and share "data". Pairs without '=' and other keys are skipped; both values
// must be non-empty to succeed.
bool ParseUserMount(const QString& name, QString& host, QString& share) {
  if (!name.startsWith("smb-share:")) return false;
  for (const QString& kv : name.mid(10).split(',')) {
    const int eq = kv.indexOf('=');
    if (eq < 0) continue;
    const QString key = kv.left(eq);
    if (key == "server") host = kv.mid(eq + 1);
    if (key == "share") share = kv.mid(eq + 1);
  }
  return !host.isEmpty() && !share.isEmpty();
}

}  // namespace

// Decodes at byte level and converts to UTF-8 only at the end, so a multi-byte character written
// as several escapes comes out whole.
QString UnescapeMountField(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: "\040" gives 0*64 + 4*8 + 0 = 32.
    // A backslash without three such digits after it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return QString::fromUtf8(out);
}

// The list is emptied first, so a false result leaves it empty, and the user mounts are not looked
// at then either.
bool ReadNetShares(const TNetworkSources& sources, std::vector<TNetShare>& shares) {
  shares.clear();
  QFile table(sources.MountTable);
  if (!table.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() < 3) continue;
    if (f[2] != "cifs" && f[2] != "smb3") continue;
    // The device is "//HOST/SHARE[/SUBFOLDER]".
    const QString device = UnescapeMountField(f[0]);
    if (!device.startsWith("//")) continue;
    const int slash = device.indexOf('/', 2);
    // Rejects a device with no host or no share. For "//srv/data/sub" slash is 5, which gives host
    // "srv" and share "data/sub".
    if (slash <= 2 || slash + 1 >= device.size()) continue;
    shares.push_back({device.mid(2, slash - 2), device.mid(slash + 1), UnescapeMountField(f[1])});
  }
  QString userDir = sources.UserMounts;
  if (userDir.isEmpty()) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) userDir = QString::fromUtf8(runtime) + "/gvfs";
  }
  if (!userDir.isEmpty()) {
    // Only the names are read: entering a share that has gone away must not block here.
    if (DIR* d = ::opendir(userDir.toUtf8().constData())) {
      while (dirent* e = ::readdir(d)) {
        QString host, share;
        const QString name = QString::fromUtf8(e->d_name);
        if (ParseUserMount(name, host, share))
          shares.push_back({host, share, userDir + "/" + name});
      }
      ::closedir(d);
    }
  }
  // Shares of one server must end up side by side whatever the case of their names, because
  // ReadDir() finds repeated servers by looking only at the last entry it added.
  std::stable_sort(shares.begin(), shares.end(), [](const TNetShare& a, const TNetShare& b) {
    const int h = a.Host.compare(b.Host, Qt::CaseInsensitive);
    return h != 0 ? h < 0 : a.Share.compare(b.Share, Qt::CaseInsensitive) < 0;
  });
  return true;
}

TNetwork_FS::TNetwork_FS(ViewSink* view, TNetworkSources sources)
    : TWin_FS(view), Sources(std::move(sources)) {
  if (!ReadNetShares(Sources, Shares))
    ErrorBox(QString::fromUtf8("Не могу определить провайдера сети!"));
}

// Compares cleaned paths, so a trailing slash does not matter. The pointer leads into Shares and
// is valid only until the list is read again.
const TNetShare* TNetwork_FS::ShareAt(const QString& mountPoint) const {
  const QString clean = QDir::cleanPath(mountPoint);
  for (const TNetShare& s : Shares)
    if (QDir::cleanPath(s.MountPoint) == clean) return &s;
  return nullptr;
}

// A server's parent is the empty path, the top level; a mount point's is its server, not the
// folder above it. Otherwise the last component is cut: "/mnt/a" gives "/mnt", and "/mnt" gives
// "/".
void TNetwork_FS::ParentDir(const QString& path, QString& parent) {
  parent.clear();
  if (path.isEmpty() || path.startsWith("//")) return;  // the top, or a server
  if (const TNetShare* s = ShareAt(path)) {
    parent = ServerPath(s->Host);
    return;
  }
  const QString clean = QDir::cleanPath(path);
  const int slash = clean.lastIndexOf('/');
  parent = slash <= 0 ? QString("/") : clean.left(slash);
}

void TNetwork_FS::Unreachable(const QString& path) {
  ErrorBox(QString::fromUtf8("Устройство по ") + path + QString::fromUtf8(" недоступно!"));
}

bool TNetwork_FS::ReadDir(const QString& pathArg) {
  // A copy: the path may be one of the view's own items, which the listing clears.
  const QString path = pathArg;
  const bool top = path.isEmpty();
  if (top || path.startsWith("//")) {
    // The mount table is read again, so that shares mounted meanwhile show up.
    const bool readable = ReadNetShares(Sources, Shares);
    if (View) View->ClearItems();
    ProcessMessages();
    std::vector<std::pair<QString, QString>> entries;  // caption, full name
    if (readable) {
      const QString host = path.mid(2);
      for (const TNetShare& s : Shares) {
        if (top) {
          // Sorted shares let one look back remove duplicates: "SRV" followed by "srv" yields a
          // single server entry.
          if (entries.empty() || entries.back().first.compare(s.Host, Qt::CaseInsensitive) != 0)
            entries.push_back({s.Host, ServerPath(s.Host)});
        } else if (s.Host.compare(host, Qt::CaseInsensitive) == 0) {
          entries.push_back({s.Host + "/" + s.Share, s.MountPoint});
        }
      }
    }
    // The view has already been cleared here, so a failed top or server listing leaves it empty,
    // and SetPath() is not reached.
    if (entries.empty()) {
      SetDirValid(false);
      if (!top)
        Unreachable(path);  // an unknown server
      else if (!readable)
        ErrorBox(QString::fromUtf8("Сетевое окружение: не могу прочитать список подключённых "
                                   "файловых систем ") +
                 Sources.MountTable);
      else
        ErrorBox(
            QString::fromUtf8("Сетевое окружение пусто: не подключено ни одной сетевой "
                              "папки (SMB/CIFS).\n\nПодключите общую папку (mount -t cifs "
                              "или в файловом менеджере рабочего стола), и она появится "
                              "здесь."));
      return false;
    }
    // The empty full name in the last column is the path of the top level, so ".." on a server
    // leads back to the server list.
    if (!top && View) View->AddItem(kImageParent, "..", {"<DIR>", "", "", ""}, 0);
    for (const auto& [caption, full] : entries)
      if (View) View->AddItem(kImageDir, caption, {"<DIR>", "", "", full}, 0);
    SetDirValid(true);
    SetPath(path);
    return true;
  }
  // Must come before the local listing, which knows nothing of servers and would not lead ".."
  // back to one.
  if (const TNetShare* s = ShareAt(path)) return ReadShare(*s);
  return TWin_FS::ReadDir(path);
}

bool TNetwork_FS::ReadShare(const TNetShare& share) {
  const QString unc = ServerPath(share.Host) + "/" + share.Share;
  // Collected first, so that a share's listing reaches the view only when it succeeded and
  // with its ".." leading back to the server.
  TItemBuffer sink(View);
  // TWin_FS::ReadDir() writes to whatever View points at, so View is diverted to the buffer for
  // that call. It has to be restored before anything below uses it or the function returns, as the
  // buffer is local.
  ViewSink* const view = View;
  View = &sink;
  // The local listing's own message would name the mount point's folder, not the share.
  DIR* probe = ::opendir(share.MountPoint.toUtf8().constData());
  bool ok = probe != nullptr;
  if (probe) {
    ::closedir(probe);
    ok = TWin_FS::ReadDir(share.MountPoint);
  }
  View = view;
  if (!ok) {
    // The former listing stays on the screen.
    Reachable = false;
    Unreachable(unc);
    return false;
  }
  Reachable = true;
  if (View) {
    View->ClearItems();
    View->AddItem(kImageParent, "..", {"<DIR>", "", "", ServerPath(share.Host)}, 0);
    // The local listing's own ".." is left out, since the entry leading to the server has already
    // been added above.
    for (const auto& item : sink.items)
      if (item.caption != "..") View->AddItem(item.image, item.caption, item.sub, item.stamp);
  }
  return true;
}

}  // namespace vrk::fm
