/*
 * Serves a local disk to the file manager through POSIX calls, reporting failures mostly in
 * message boxes. A copy or conversion goes in two hops: GetTempCopy puts the source in one private
 * temporary file, then the target file system's PutTempCopy stores it under the new name. As that
 * file is shared by the whole process, each get must be finished by its put before the next
 * begins. Folder operations recurse over a sorted snapshot of the entries and stop once AbortAll
 * is set, which PutTempCopy does when the user presses Cancel.
 */
#include "filemgr/local_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "controls/dialogs.h"
#include "filemgr/core/text_file.h"
#include "platform/code_page.h"
#include "platform/system_error.h"

namespace vrk::fm {

namespace {

const char kError[] = "Ошибка!";

// The bytes are a temporary, so constData() of the result holds only until the end of the full
// expression that makes the system call.
QByteArray Local(const QString& path) {
  return path.toUtf8();
}

void ErrorBox(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, QString::fromUtf8(kError), MsgButtons::Ok,
                              MsgIcon::Error);
}

void ShowMessage(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, QCoreApplication::applicationName(), MsgButtons::Ok,
                              MsgIcon::None);
}

struct Entry {
  QString name;
  bool dir;
};

// The order of a listing: by name whatever the case ("..", which goes first, apart).
bool ListedBefore(const QString& a, const QString& b) {
  // When both names are ".." this test falls through and the comparison below finds them equal, as
  // std::sort requires.
  if ((a == "..") != (b == "..")) return a == "..";
  const int c = a.compare(b, Qt::CaseInsensitive);
  // Names that differ only in case are ordered by code unit, so "B.txt" comes before "b.txt" on
  // each listing instead of in chance order.
  return c != 0 ? c < 0 : a < b;
}

// The entries of a folder except "." and "..", in the listing's order (readdir's is the file
// system's hash order), so that walks go as the user sees the folder; a symlink counts as a
// file, so no walk ever leaves the tree it was given.
std::vector<Entry> Entries(const QString& dir) {
  std::vector<Entry> out;
  DIR* d = ::opendir(Local(dir).constData());
  // A folder that cannot be opened gives the same empty list as an empty folder.
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const QString name = QString::fromUtf8(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool isDir =
        ::lstat(Local(dir + "/" + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    out.push_back({name, isDir});
  }
  ::closedir(d);
  // The whole folder has been read and closed by now, so callers may delete or add entries while
  // they go through the list.
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return ListedBefore(a.name, b.name); });
  return out;
}

// Adds the owner's write permission before a deletion. Symlinks are left out because chmod follows
// them and would change the mode of a file elsewhere.
void ClearAttributes(const QString& path) {
  struct stat st {};
  if (::lstat(Local(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
    ::chmod(Local(path).constData(), st.st_mode | S_IWUSR);
}

// How a copy failed: the errno (kNotAFile for a source that is no regular file), and whether
// reading the source or writing the target did.
constexpr int kNotAFile = -1;
// True means failure, so !CopyFileKeepingTime(...) reads as success. The reading flag lets
// GetTempCopy blame either the source or the temporary folder in its message.
struct CopyFailure {
  int err = 0;  // 0: the copy is made
  bool reading = false;
  explicit operator bool() const { return err != 0; }
};

QString Reason(int err) {
  if (err == kNotAFile) return QString::fromUtf8("это не обычный файл");
  return QString::fromStdString(SystemErrorText(err));
}

// Copies a file keeping its modification time (the upload sends the copy's date); written
// beside the target and renamed over it, so a failed copy leaves the target as it was.
CopyFailure CopyFileKeepingTime(const QString& from, const QString& to) {
  // Not blocking: a named pipe in a copied tree would wait for a writer for ever.
  const int in = ::open(Local(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return {errno, true};
  struct stat st {};
  // Opening a folder read-only succeeds, so the type has to be checked here, and on the open
  // descriptor rather than the path. A symlink to a folder, which walks count as a file, ends here
  // with EISDIR.
  const int statErr = ::fstat(in, &st) != 0  ? errno
                      : S_ISDIR(st.st_mode)  ? EISDIR
                      : !S_ISREG(st.st_mode) ? kNotAFile
                                             : 0;
  if (statErr) {
    ::close(in);
    return {statErr, true};
  }
  // The temporary name is in the target's own folder because rename cannot cross file systems.
  // mkstemp writes the final name over the X's, so tmp must stay a writable buffer and is used
  // again for the rename.
  QByteArray tmp = Local(to) + ".vrkfm-XXXXXX";
  const int out = ::mkstemp(tmp.data());
  if (out < 0) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    ::close(in);
    return {err, false};
  }
  CopyFailure failed;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = {errno, true};
    if (n <= 0) break;
    // A write may take fewer bytes than asked: with n = 65536 and a first w of 40000, the next
    // turn writes the other 25536 from offset 40000.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write that returns 0 sets no errno, so a full disk is reported; a 0 left in err would
        // count as success.
        failed = {w < 0 ? errno : ENOSPC, false};
        break;
      }
      done += w;
    }
    // The break above leaves only the inner loop; this one stops the reading too.
    if (failed) break;
  }
  ::fchmod(out, st.st_mode & 07777);
  // The times are set after the last write, because each write would move the modification time to
  // now.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (!failed && ::futimens(out, times) != 0) failed = {errno, false};
  // A full disk may show only when the data reach it.
  if (::close(out) != 0 && !failed) failed = {errno, false};
  ::close(in);
  if (!failed && ::rename(tmp.constData(), Local(to).constData()) != 0) failed = {errno, false};
  if (failed) ::unlink(tmp.constData());
  return failed;
}

// Uses lstat, so a symlink counts as existing even when its target is gone.
bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(Local(path).constData(), &st) == 0;
}

// Bytes under a folder (no links followed).
int64_t FolderBytes(const QString& dir) {
  // Adds up file lengths, not allocated blocks. A symlink adds its own length, and an entry that
  // cannot be examined adds nothing.
  int64_t total = 0;
  for (const Entry& e : Entries(dir)) {
    const QString p = dir + "/" + e.name;
    if (e.dir) {
      total += FolderBytes(p);
    } else {
      struct stat st {};
      if (::lstat(Local(p).constData(), &st) == 0) total += st.st_size;
    }
  }
  return total;
}

// The freedesktop Trash that serves the file system of path, or empty when none exists.
QString TrashFor(const QString& path) {
  struct stat here {};
  if (::stat(Local(path).constData(), &here) != 0) return {};
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (home.isEmpty()) home = QDir::homePath() + "/.local/share";
  const QString homeTrash = home + "/Trash";
  struct stat st {};
  // The home trash serves only files on its own device; for others the trash folders at the top of
  // their mount are tried below.
  if (::stat(Local(homeTrash).constData(), &st) == 0 && st.st_dev == here.st_dev) return homeTrash;
  // The top of the mount: the last folder up on the same device.
  QString top = QDir(path).absolutePath();
  // With a disk mounted at /mnt/usb, a start at /mnt/usb/a/b climbs to /mnt/usb/a and /mnt/usb,
  // then stops because /mnt has another st_dev.
  for (;;) {
    const QString up = QDir::cleanPath(top + "/..");
    if (up == top || ::stat(Local(up).constData(), &st) != 0 || st.st_dev != here.st_dev) break;
    top = up;
  }
  const QString uid = QString::number(::getuid());
  for (const QString& t : {top + "/.Trash/" + uid, top + "/.Trash-" + uid})
    if (::stat(Local(t).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return t;
  return {};
}

}  // namespace

QString TempCopyPath() {
  // Built once, on the first call, and the same for the rest of the process. If the folder cannot
  // be made the path stays empty for good, which GetTempCopy tests for.
  static const QString path = [] {
    QByteArray pattern = QDir::tempPath().toUtf8() + "/vrkfm-XXXXXX";
    // mkdtemp makes the folder 0700: no other user, and no symlink planted beforehand.
    if (!::mkdtemp(pattern.data())) return QString();
    const QString dir = QString::fromUtf8(pattern);
    // atexit takes a plain function, so the lambda can capture nothing and reads a static instead.
    // Being constructed before the atexit call, the static is destroyed only after the handler has
    // run.
    static const QString remove = dir;
    std::atexit([] { QDir(remove).removeRecursively(); });
    return dir + "/tmp000";
  }();
  return path;
}

// Packs local time as a DOS stamp: years since 1980, month and day in the high word, hour, minute
// and half seconds in the low one. 15 March 2024 10:30:20 gives 0x586F and 0x53CA, so 0x586F53CA.
// Stamps compare in time order as unsigned numbers.
uint32_t DosStampOf(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm p{};
  localtime_r(&t, &p);
  // tm_year counts from 1900, so 80 is 1980. Anything earlier becomes 1 January 1980, 0:00: year
  // 0, month 1 << 5, day 1 make 0x21 in the high word.
  if (p.tm_year < 80) return 0x00210000;
  // The year has 7 bits, at most 127 past 1980, which is 2107; a larger one would overflow the
  // 32-bit stamp.
  if (p.tm_year > 207) p.tm_year = 207;
  const uint32_t date =
      static_cast<uint32_t>((p.tm_year - 80) << 9 | (p.tm_mon + 1) << 5 | p.tm_mday);
  const uint32_t time = static_cast<uint32_t>(p.tm_hour << 11 | p.tm_min << 5 | p.tm_sec / 2);
  return date << 16 | time;
}

// Fills the view with one folder. The current path changes only on success, so after a failure the
// view is empty but GetPath() still gives the earlier folder.
bool TWin_FS::ReadDir(const QString& path) {
  // Copied before the items go: the path may be one of them.
  const QString dirPath = path.isEmpty() ? QString("/") : path;
  if (View) View->ClearItems();
  DIR* d = ::opendir(Local(dirPath).constData());
  if (!d) {
    SetDirValid(false);
    // The message names the folder above the one that failed: for "/mnt/usb" it shows "/mnt/".
    const int slash = dirPath.lastIndexOf('/');
    ErrorBox(QString::fromUtf8("Устройство по ") + dirPath.left(slash + 1) +
             QString::fromUtf8(" недоступно!"));
    Reachable = false;
    return false;
  }
  ProcessMessages();
  const bool root = QDir::cleanPath(dirPath) == "/";
  std::vector<QString> names;
  while (dirent* e = ::readdir(d)) names.push_back(QString::fromUtf8(e->d_name));
  ::closedir(d);
  // readdir gives the file system's hash order, so folders (which the view keeps in listing
  // order) and ".." would land anywhere: list ".." first, then the names in order.
  std::sort(names.begin(), names.end(), ListedBefore);
  for (const QString& name : names) {
    if (name == "." || (name == ".." && root)) continue;
    const QString full = Join(dirPath, name);
    struct stat st {};
    // stat follows links, so a link to a folder is listed as a folder. lstat then catches links
    // whose target is gone, and an entry that fails both, such as one just deleted, is left out.
    if (::stat(Local(full).constData(), &st) != 0 && ::lstat(Local(full).constData(), &st) != 0)
      continue;
    uint32_t stamp = DosStampOf(st.st_mtime);
    // Unsigned: a date from 2044 on has the top bit set and is no earlier than 1985.
    if (stamp < kOldestStamp) stamp = kOldestStamp;
    const QString date = DosStampText(stamp);
    if (S_ISDIR(st.st_mode)) {
      if (name == "..") {
        const int slash = QDir::cleanPath(dirPath).lastIndexOf('/');
        // The last column of a folder row holds the path it leads to. For ".." in "/home/user/"
        // the cleaned path has its last slash at 5, giving "/home"; in "/home" the slash is at 0,
        // giving "/".
        const QString parent = slash <= 0 ? QString("/") : QDir::cleanPath(dirPath).left(slash);
        if (View) View->AddItem(kImageParent, name, {"<DIR>", "", date, parent}, stamp);
      } else if (View) {
        View->AddItem(kImageDir, name, {"<DIR>", "", date, full}, stamp);
      }
    } else {
      QString caption, ext;
      // Only files have their name split into caption and extension; a folder with a dot in its
      // name is shown whole.
      SplitFileName(name, caption, ext);
      if (View)
        View->AddItem(kImageFile, caption,
                      {ext, QString::number(static_cast<qint64>(st.st_size)), date, ""}, stamp);
    }
  }
  SetDirValid(true);
  SetPath(dirPath);
  Reachable = true;
  return true;
}

bool TWin_FS::MakeDir(const QString& path) {
  return ::mkdir(Local(path).constData(), 0777) == 0;
}

// Empties a folder depth first, since rmdir takes only an empty one. A file that cannot be deleted
// ends the loop for its folder, while the outcome of a subfolder is not looked at. For a folder
// the result is true even if rmdir fails; the message is then the only sign. A symlink is unlinked
// itself, never its target.
bool TWin_FS::DeleteObj(const QString& path, int isDir) {
  if (isDir == 1) {
    for (const Entry& e : Entries(path)) {
      if (AbortAll) break;
      if (e.dir)
        DeleteObj(Join(path, e.name), 1);
      else if (!DeleteObj(Join(path, e.name), 0))
        break;
    }
    ClearAttributes(path);
    if (::rmdir(Local(path).constData()) != 0)
      ShowMessage(QString::fromUtf8("Не могу удалить каталог ") + path);
    return true;
  }
  Report(QString::fromUtf8("Удаление ") + path, 0);
  ClearAttributes(path);
  if (::unlink(Local(path).constData()) != 0) {
    ShowMessage(QString::fromUtf8("Не могу удалить файл ") + path +
                " Err=" + QString::number(errno));
    return false;
  }
  Report(QString::fromUtf8("Удаление ") + path, 100);
  return true;
}

bool TWin_FS::ReadToStrings(const QString& path, QStringList& lines) {
  const int fd = ::open(Local(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  QByteArray bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<int>(n));
  }
  ::close(fd);
  std::string text = bytes.toStdString();
  // Cleared only once the file has been opened, so a failed open leaves the caller's list as it
  // was.
  lines.clear();
  for (const std::string& line : TextFileLines(text)) lines << QString::fromStdString(line);
  // Built from pointer and length, so zero bytes inside the text are kept. The zero appended next
  // makes the buffer one byte longer than the text.
  TextBuffer = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  TextBuffer.append('\0');
  return true;
}

bool TWin_FS::WriteFromStrings(const QString& path, const QStringList& lines) {
  QString text;
  for (const QString& l : lines) text += l + "\n";
  // Each line, the last included, ends in a newline before the text is converted to Windows-1251.
  // An empty list gives an empty file.
  const std::string bytes = FromUtf8(text.toStdString(), CodePage::Windows1251);
  // A new file beside the old one, renamed over it: a failed write loses nothing.
  QByteArray tmp = Local(path) + ".vrkfm-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  ::fchmod(fd, 0644);
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(tmp.constData(), Local(path).constData()) == 0;
  if (!ok) ::unlink(tmp.constData());
  return ok;
}

bool TWin_FS::MakeFile(const QString& path) {
  // Only the last part of the given path is used, and the file is made in the current folder:
  // "/x/new.txt" while "/home/a" is shown makes "/home/a/new.txt".
  const QString full = Join(GetPath(), path.mid(path.lastIndexOf('/') + 1));
  // Never empties a file that is there already.
  const int fd = ::open(Local(full).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    ErrorBox(QString::fromUtf8("Не могу создать файл по ") + full +
             QString::fromUtf8("\n\nВозможно длина пути превышает 256 символов."));
    return false;
  }
  ::close(fd);
  return true;
}

bool TWin_FS::GetTempCopy(const QString& path) {
  const QString tmp = TempCopyPath();
  // Without a temporary folder EACCES stands in as a write failure, so the message below blames
  // the folder and not the source. Otherwise the old copy is removed first, so that a failed read
  // cannot leave an earlier file's data to be stored under this name.
  const CopyFailure failed = tmp.isEmpty() ? CopyFailure{EACCES, false} : [&] {
    ::unlink(Local(tmp).constData());
    return CopyFileKeepingTime(path, tmp);
  }();
  if (!failed) return true;
  // The private copy is no name of the user's: a failure there is the temporary folder's.
  ErrorBox(failed.reading
               ? QString::fromUtf8("Не могу прочитать файл ") + path + ": " + Reason(failed.err)
               : QString::fromUtf8("Не могу скопировать файл ") + path +
                     QString::fromUtf8(" во временную папку ") + QDir::tempPath() + ": " +
                     Reason(failed.err));
  return false;
}

bool TWin_FS::PutTempCopy(const QString& path) {
  const QString tmp = TempCopyPath();
  // Stays Yes when the target does not exist, so the user is asked only before an overwrite.
  int answer = IdYes;
  if (Exists(path)) {
    answer = CurrentDialogs().MessageBox(
        nullptr,
        QString::fromUtf8("Файл ") + path +
            QString::fromUtf8(" уже существует!\n\nКнопка \"Да\"  - перезаписать\n\nКнопка "
                              "\"Нет\" - не перезаписывать\n\nКнопка \"Отмена\" - отменить "
                              "все действия.\n"),
        QString::fromUtf8("Предупреждение!"), MsgButtons::YesNoCancel, MsgIcon::Warning);
  }
  bool written = false;
  if (answer == IdYes) {
    const CopyFailure failed = CopyFileKeepingTime(tmp, path);
    written = !failed;
    if (failed)
      ErrorBox(QString::fromUtf8("Не могу записать файл ") + path + ": " + Reason(failed.err));
  }
  ::unlink(Local(tmp).constData());
  // Cancel ends the whole operation through AbortAll, while No skips just this file. Both return
  // false, and the temporary copy is gone whatever the answer.
  if (answer == IdCancel) AbortAll = true;
  return written;
}

// Shared by CopyObj and ConvertObj, which call back into it for subfolders; conv decides which of
// them handles each entry. The target folder is made and its names joined by the target's own file
// system, which may be of another class.
bool TWin_FS::CopyTree(const QString& src, const QString& dst, ViewSink* destView, int param,
                       const Converter* conv, QStringList* list) {
  TFileSystem* d = destView ? destView->FileSystem() : nullptr;
  if (!d) return false;
  // A local target refuses a folder that already exists, so a tree is not merged into an old one.
  if (!d->MakeDir(dst)) {
    ErrorBox(QString::fromUtf8("Не могу создать каталог по ") + dst +
             QString::fromUtf8("\n\nДлина пути превышает 256 символов."));
    return false;
  }
  bool all = true;
  const std::vector<Entry> entries = Entries(src);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (AbortAll) {
      // Counts the entries of this folder not yet begun: an abort seen at i = 4 of 10 adds 6. Each
      // enclosing folder adds its own remainder as the recursion returns.
      SkippedByAbort += static_cast<int>(entries.size() - i);
      return false;
    }
    const Entry& e = entries[i];
    const QString s = Join(src, e.name), t = d->Join(dst, e.name);
    bool ok;
    if (conv)
      ok = ConvertObj(s, t, destView, param, e.dir ? 1 : 0, *conv, list);
    else
      ok = CopyObj(s, t, destView, e.dir ? 1 : 0);
    // A declined or failed file does not stop the others, but the tree is not whole.
    all = all && ok;
  }
  // An abort during the last entry is not seen by the test at the head of the loop, so it is
  // checked once more.
  return all && !AbortAll;
}

bool TWin_FS::CopyObj(const QString& src, const QString& dst, ViewSink* destView, int isDir) {
  TFileSystem* d = destView ? destView->FileSystem() : nullptr;
  if (!d) return false;
  if (isDir == 1) return CopyTree(src, dst, destView, 0, nullptr, nullptr);
  Report(QString::fromUtf8("Чтение из ") + src, 0);
  const bool read = GetTempCopy(src);
  Report(QString::fromUtf8("Чтение из ") + src, 100);
  Report(QString::fromUtf8("Запись в ") + dst, 0);
  // PutTempCopy would have removed the temporary copy; when it is not going to be called, the copy
  // is removed here.
  if (AbortAll || !read) {
    ::unlink(Local(TempCopyPath()).constData());
    return false;
  }
  const bool written = d->PutTempCopy(dst);
  Report(QString::fromUtf8("Запись в ") + dst, 100);
  return written;
}

bool TWin_FS::ConvertObj(const QString& src, const QString& dst, ViewSink* destView, int param,
                         int isDir, const Converter& conv, QStringList* list) {
  TFileSystem* d = destView ? destView->FileSystem() : nullptr;
  if (!d) return false;
  if (isDir == 1) return CopyTree(src, dst, destView, param, &conv, list);
  Report(QString::fromUtf8("Чтение из ") + src, 0);
  const bool read = GetTempCopy(src);
  Report(QString::fromUtf8("Чтение из ") + src, 100);
  Report(QString::fromUtf8("Конвертация в ") + dst, 0);
  // The converter runs only after a good read, and an empty one counts as a failure. What
  // PutTempCopy stores afterwards is whatever the temporary copy holds once conv has returned.
  const bool r = read && conv && conv(param, src, dst, list, d);
  Report(QString::fromUtf8("Конвертация в ") + dst, 0);
  if (AbortAll || !r) {
    ::unlink(Local(TempCopyPath()).constData());
    return false;
  }
  const bool written = d->PutTempCopy(dst);
  Report(QString::fromUtf8("Запись в ") + dst, 100);
  return written;
}

bool TWin_FS::MoveRenameObj(const QString& src, const QString& dst) {
  const QString what = QString::fromUtf8("Переименование/Перемещение ") + src;
  Report(what, 0);
  bool ok = ::rename(Local(src).constData(), Local(dst).constData()) == 0;
  // errno is tested before Exists, whose lstat could change it. Across file systems an existing
  // target is refused, whereas a plain rename replaces a file of that name.
  if (!ok && errno == EXDEV && !Exists(dst)) {
    // Another file system: a copy, then the source goes only when the copy is whole.
    struct stat st {};
    const bool dir = ::lstat(Local(src).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (dir) {
      // CopyTree finds its target only through a view, so this empty one hands it the present file
      // system and ignores everything else.
      struct Self : ViewSink {
        TFileSystem* fs;
        void ClearItems() override {}
        void AddItem(int, const QString&, const QStringList&, uint32_t) override {}
        int FindCaption(const QString&) const override { return -1; }
        bool HasProgress() const override { return false; }
        void Progress(const QString&, int) override {}
        TFileSystem* FileSystem() const override { return fs; }
      } self;
      self.fs = this;
      ok = CopyTree(src, dst, &self, 0, nullptr, nullptr);
      // Reached only when each entry was copied; one declined or failed file keeps the entire
      // source.
      if (ok) DeleteObj(src, 1);
    } else {
      // The source is unlinked only after a good copy. If the unlink fails, both files remain and
      // the error is shown.
      ok = !CopyFileKeepingTime(src, dst) && ::unlink(Local(src).constData()) == 0;
    }
  }
  if (!ok)
    ErrorBox(QString::fromUtf8("Не могу переименовать ") + src + QString::fromUtf8(" в ") + dst);
  Report(what, 100);
  // True even after a failure, which the user has already been told of by the message.
  return true;
}

void TWin_FS::TrashMessage() {
  ErrorBox(QString::fromUtf8("Работа с корзиной для диска ") + GetDriveOfPath(QDir::currentPath()) +
           QString::fromUtf8(" не предусмотрена."));
}

void TWin_FS::EmptyTrash() {
  // Called for its message alone; the count is dropped.
  GetTrashCount();
}

int TWin_FS::GetTrashCount() {
  TrashMessage();
  return -1;
}

bool TWin_FS::FindTrash(const QString& path, const QString& mask, QStringList* target,
                        int inTrash) {
  if (inTrash) {
    TrashMessage();
    return false;
  }
  QString nameMask, extMask;
  SplitMask(mask, nameMask, extMask);
  ProcessMessages();
  for (const Entry& e : Entries(path)) {
    if (AbortAll) break;
    // Split at the last dot, so "a.tar.gz" is matched as name "a.tar" and extension "gz".
    const int dot = e.name.lastIndexOf('.');
    const QString namePart = dot < 0 ? QString() : e.name.left(dot);
    const QString extPart = dot < 0 ? QString() : e.name.mid(dot + 1);
    const QString full = Join(path, e.name);
    if (MatchesMask(nameMask, namePart) && MatchesMask(extMask, extPart) && target)
      target->append(e.dir ? "<DIR> " + full : full);
    // Goes into each folder whether or not its own name matched, so deeper matches are found.
    // Links to folders count as files and are not entered, which rules out endless loops.
    if (e.dir) FindTrash(full, mask, target, 0);
  }
  return true;
}

TDiskSpace TWin_FS::GetDiskSpace() {
  const QString at = GetPath().isEmpty() ? QString("/") : GetPath();
  struct statvfs vfs {};
  TDiskSpace s;
  if (::statvfs(Local(at).constData(), &vfs) == 0) {
    s.DiskSize = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
    // f_bavail leaves out blocks reserved for the superuser, so these count as used in DataSize.
    // Both block counts are in units of f_frsize.
    s.FreeSize = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  }
  const QString trash = TrashFor(at);
  s.TrashSize = trash.isEmpty() ? -1 : FolderBytes(trash + "/files");
  // The test keeps the -1 for "no trash" out of the sum. With a size of 100, 40 free and 10 in the
  // trash the data are 50; with no trash they are 60.
  s.DataSize = s.TrashSize > 0 ? s.DiskSize - s.FreeSize - s.TrashSize : s.DiskSize - s.FreeSize;
  DiskSpace = s;
  return DiskSpace;
}

}  // namespace vrk::fm
