/*
 * Carries out file operations on an instrument behind a COM port through TSrvIo, which answers by
 * callbacks. An operation encodes the path with Wire, sends the request, raises its Wait flag and
 * stays in WaitWhileBusy until the callback installed by Hook lowers the flag and leaves a result
 * in a member. File contents pass through private local files, filled by Download and sent by
 * Upload. CloseLink lowers all the flags, so a lost link ends the waits too; after any wait or
 * message box Server_ may therefore be null and has to be tested again before use.
 */
#include "filemgr/lcd_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <cstdio>

#include "controls/dialogs.h"
#include "filemgr/local_fs.h"
#include "platform/code_page.h"
#include "platform/system_error.h"

namespace vrk::fm {

namespace {

// With withPath set, FsErrorText puts the object's path before the text, which is why those texts
// start with a line break.
struct ErrorBody {
  int code;
  bool withPath;
  const char* text;
};

const ErrorBody kBodies[] = {
    {90, false,
     "Недопустимый номер версии файловой системы \nили файловая система отсутствует (новая "
     "микросхема памяти)."},
    {91, false, "Недостаточный размер flash-диска."},
    {92, false, "Недопустимый размер записи содержащей\nтаблицу имен файлов и директорий (FTB)."},
    {93, false, "Недопустимый размер таблицы распределения\nсекторов данных по файлам (FAT)"},
    {94, false, "Ошибка чтения таблицы имен файлов и директорий (FTB)."},
    {95, false, "Отсутствует метка тома"},
    {96, false, "Недопустимое имя корневого каталога"},
    {100, false, "Активация файловой системы не выполнена."},
    {101, false, "Цепочка файловых операций прервана по команде ПК."},
    {102, true, "\nЗадан неправильный путь"},
    {103, true,
     "\nНедопустимое имя при попытке создания файла или каталога.\nИмя содержит недопустимые "
     "символы, либо его длина превышает\n47 символов (для файлов длина учитывает расширение)."},
    {104, false, "Недопустимый указатель файла\n\nНапример: файл ранее был закрыт."},
    {105, false, "Задан неверный путь.\n Каталог не найден."},
    {106, false, "Задан неверный путь.\n Файл не найден."},
    {107, false, "Задан неверный путь.\n Каталог либо файл не найден."},
    {108, true, "\nКаталог уже существует."},
    {109, true, "\nФайл уже существует."},
    {110, true, "\nФайл или каталог с таким именем уже существует."},
    {111, true, "\nНельзя переместить каталог в собственный подкаталог"},
    {112, true, "\nФайл открыт (занят другим процессом)"},
    {113, false,
     "Нет места для записи в таблице имен файлов и каталогов\nНеобходимо очистить корзину,\nесли "
     "не помогает - число файлов достигло максимально-возможного,\nнужно удалить неиспользуемые и "
     "снова очистить корзину."},
    {114, false,
     "Попытка пользователя изменить защищенные служебные записи\nв таблице имен файлов и каталогов "
     "(FTB)."},
    {115, false, "Неудачная попытка записи на полный диск."},
    {116, false, "На диске недостаточно места для записи"},
    {117, false, "Запрещенная попытка удалить или переименовать корневой каталог."},
    {118, true, "\nКаталог не пустой"},
    {119, false,
     "Неправильная последовательность секторов данных в файле.\nНеобходимо отформатировать "
     "flash-диск."},
    {120, false,
     "Недопустимый номер сектора данных в файле.\nНеобходимо отформатировать flash-диск."},
    {121, false, "Попытка позиционирования за пределы файла."},
    {122, false, "Недопустимый код режима доступа к файлу при открытии."},
    {123, true, "\nФайл открыт только для чтения."},
    {124, true, "\nНедопустимое позиционирование в файле."},
    {125, true, "\nФайл открыт только для записи."},
    {126, false, "Ошибка в процедуре поиска."},
    {127, false, "Поиск успешно завершен."},
};

QString U(const char* s) {
  return QString::fromUtf8(s);
}

void ShowMessage(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, QCoreApplication::applicationName(), MsgButtons::Ok,
                              MsgIcon::None);
}

// ": " and the system's reason for err, in Russian.
QString Why(int err) {
  return ": " + QString::fromStdString(SystemErrorText(err));
}

}  // namespace

// Code 0 gives no body and codes below 90 share one text. From 90 on the number itself is the body
// unless the table knows it: 98 shows "98", while 108 for "Z3:\A" shows that path and the table's
// text below it.
QString FsErrorText(int code, const QString& path) {
  QString body;
  if (code == 0) {
  } else if (code < 90) {
    body =
        U("Ошибка эмулятора диска,вызванная невозможностью\nчтения или записи данных "
          "flash-памяти.");
  } else {
    body = QString::number(code);
    for (const ErrorBody& b : kBodies)
      if (b.code == code) body = (b.withPath ? path : QString()) + U(b.text);
  }
  return U("Код ошибки=") + QString::number(code) + "\n\n" + body;
}

// Texts for the non-zero results of TSrvIo::Connect. Code 8 has no text of its own and takes the
// default.
QString ConnectText(int code) {
  switch (code) {
    case 1:
      return U("COM-порт недоступен или отсутствует в системе ");
    case 2:
      return U("Системная ошибка ");
    case 3:
      return U("Устройство отключено от ПК (DSR=0) ");
    case 4:
      return U("Процессор устройства не работает (CTS=0) ");
    case 5:
      return U("Не создан файл протокола отладки ");
    case 6:
      return U("Ошибка записи в порт при загрузке ");
    case 7:
      return U("Ошибка чтения порта при загрузке ");
    case 9:
      return U("Недопустимая версия встроенного ПО ");
    case 10:
      return U("Устройство отвечает неправильно");
    case 11:
      return U("Устройство не отвечает ");
    default:
      return U(" Unknown Error ");
  }
}

// The object is complete even when the connection fails: Server_ is then null, connected is false,
// and later operations report it through CheckConnected. A caller that passes its own step decides
// how the waits pass the time.
TLCD_FS::TLCD_FS(ViewSink* view, int port, bool& connected, MessageLoop& loop, WaitStep step)
    : TFileSystem(view), Port(port), loop_(loop), step_(std::move(step)) {
  if (!step_) {
    // Wakes at the first event (the awaited message is one) or after 200 ms.
    step_ = [] {
      QEventLoop wait;
      // The local loop is the timer's context, so a timer that has not fired yet is dropped when
      // the loop object goes.
      QTimer::singleShot(200, &wait, [] {});
      wait.processEvents(QEventLoop::WaitForMoreEvents);
    };
  }
  connected = ConnectServer() == 0;
}

// Deletes the object only when none of its waits is on the stack, since WaitWhileBusy would return
// into freed memory. Otherwise CloseLink lowers the flags so that the waits can end, and a zero
// timer tries again; repeated tries are harmless, as CloseLink does nothing without a server.
void TLCD_FS::Dispose(TLCD_FS* fs) {
  if (!fs) return;
  if (!fs->InWait()) {
    delete fs;
    return;
  }
  fs->CloseLink();
  QTimer::singleShot(0, [fs] { Dispose(fs); });
}

TLCD_FS::~TLCD_FS() {
  // CloseLink moves the client into dying_ and does not free it, so the reset has to come second.
  CloseLink();
  dying_.reset();
}

void TLCD_FS::Box(const QString& text) {
  CurrentDialogs().MessageBox(nullptr, text, U("Ошибка!"), MsgButtons::Ok, MsgIcon::Error);
}

void TLCD_FS::ErrorBox(int code, const QString& path) {
  Box(U("Порт:") + QString::number(Port) + " " + FsErrorText(code, path));
}

int TLCD_FS::ConnectServer() {
  Server_ = std::make_unique<TSrvIo>(loop_);
  // The callbacks are installed before Connect, so events that come during the connection already
  // find their handlers.
  Hook();
  const int r = Server_->Connect(Port, false);
  if (r != 0) {
    // The failed client is dropped before the message box opens; anything started from the box's
    // event loop then sees no connection.
    Server_.reset();
    if (View) View->ClearItems();
    Box(U("Порт:") + QString::number(Port) + " " + ConnectText(r));
  }
  return r;
}

// Ends the connection from any state; a second call returns at once. The waiting operations wake
// with the result they had set beforehand, mostly -1, and so count as failed.
void TLCD_FS::CloseLink() {
  if (!Server_) return;
  identPending_ = true;
  WaitFind = WaitRename = WaitCreateDir = WaitRemoveDir = WaitDeleteFile = WaitWrFile = WaitRdFile =
      WaitEmptyTrash = WaitDiskSpace = WaitRestoreDir = WaitRestoreFile = WaitCheckFile =
          WaitTrashFileCnt = false;
  Server_->Disconnect();
  // This may run inside one of the client's own events: it is freed later, outside them.
  dying_ = std::move(Server_);
}

bool TLCD_FS::CheckConnected() {
  // With no wait on the stack, a client closed earlier from inside its own event can be freed
  // here.
  if (!waits_) dying_.reset();
  if (Server_) {
    Reachable = true;
    return true;
  }
  Box(U("Устройство Порт:") + QString::number(Port) + U(" недоступно!"));
  Reachable = false;
  return false;
}

// The caller raises the flag first; it must be a member, because the callback lowers it from
// elsewhere. There is no time limit here: the wait ends by the answer or by CloseLink. Waits can
// nest when an event starts another operation, so waits_ counts them and the closed client is
// freed only when the outermost one ends.
void TLCD_FS::WaitWhileBusy(bool& flag) {
  ++waits_;
  while (flag) step_();
  --waits_;
  if (!waits_) dying_.reset();
}

// The bytes are returned even when ok is false, so callers must test ok before they send them. The
// user has been told by then.
std::string TLCD_FS::Wire(const QString& path, bool& ok) {
  const std::string bytes = FromUtf8(path.toStdString(), CodePage::Windows1251);
  // A name windows-1251 cannot hold would reach the instrument as another name.
  ok = QString::fromStdString(ToUtf8(bytes, CodePage::Windows1251)) == path;
  if (!ok) Box(U("Недопустимое имя ") + path);
  return bytes;
}

// The callbacks hold a plain pointer to this object, so the client must not outlive it. That is
// why both Server_ and dying_ are owned here.
void TLCD_FS::Hook() {
  TSrvIo& s = *Server_;
  const QString port = U("Порт:") + QString::number(Port);
  // Dividing by n + 1 avoids a zero divisor, and 64 bits keep i * 100 from overflowing. With n =
  // 9, i = 5 gives 50 and i = 9 gives 90; the final 100 is reported elsewhere.
  auto progress = [this](TSrvIo*, unsigned n, unsigned i) {
    if (View && View->HasProgress())
      View->Progress({}, static_cast<int>(uint64_t{i} * 100 / (uint64_t{n} + 1)));
  };
  s.OnDisconnect = [this, port](TSrvIo*, short err, short) {
    // The link is closed before the box is shown, so that nothing started while the box is open
    // uses the broken connection.
    CloseLink();
    QString why = err == 1   ? "CTS = 0"
                  : err == 2 ? "TIMEOUT"
                             : "Fatal Error " + QString::number(err);
    Box(port + "- DISCONNECT " + why);
  };
  // This only warns. No flag is lowered and the link stays, so the operation goes on waiting for
  // its answer.
  s.OnSrvTimeout = [port](TSrvIo*) {
    CurrentDialogs().MessageBox(nullptr, port + U("- Нет кадров от сервера"), U("Внимание!"),
                                MsgButtons::Ok, MsgIcon::Warning);
  };
  s.OnIdent = [this, port](TSrvIo*, unsigned v) {
    if (v >= RequiredServerVersion) {
      identPending_ = false;
    } else {
      CloseLink();
      Box(port + U("- Используется устаревшая версия программы Z3.bin"));
    }
  };
  s.OnFind = [this](TSrvIo*, const char* name, int attr, int dt, int size) {
    // The int arguments carry unsigned values: a date stamp from 2044 on has its top bit set and
    // would be negative as an int.
    const auto a = static_cast<uint32_t>(attr), d = static_cast<uint32_t>(dt),
               n = static_cast<uint32_t>(size);
    // Find answers both kinds of search here, one entry per call. Mode 0 gathers entries for
    // Collect and adds nothing to the view; otherwise each entry becomes a row of the listing.
    if (FindMode == 0) {
      if (const auto entry = FlashCollectedName(name))
        FindList.push_back({QString::fromStdString(*entry), a, d, n});
      return;
    }
    if (!View) return;
    // ListPath is used and not Path, because ReadDir stores the new Path only after the search has
    // ended.
    const auto row = FlashListingRow(name, a, d, n, ListPath.toStdString());
    if (!row) return;
    auto q = [](const std::string& text) { return QString::fromStdString(text); };
    View->AddItem(row->image, q(row->caption),
                  {q(row->ext), q(row->size), q(row->date), q(row->link)}, d);
  };
  s.OnFindEnd = [this](TSrvIo*, int e) {
    WaitFind = false;
    // A search ends normally with code 127, which is stored as 0 so that success looks the same as
    // in the other operations.
    lastResult_ = e == 127 ? 0 : e;
    if (e != 127) ErrorBox(e, ObjName);
  };
  // Builds the end handler for both directions; read selects the flag and the texts. The waiting
  // operation goes on only after the handler returns, and so after its boxes are closed.
  auto transferEnd = [this, port](bool read) {
    return [this, port, read](TSrvIo*, unsigned armSize, unsigned doneSize, int winError,
                              int armError) {
      (read ? WaitRdFile : WaitWrFile) = false;
      lastWinError_ = winError;
      lastResult_ = armError;
      lastCut_ = false;
      // The local error and the instrument's error are told separately, as one transfer may bring
      // both. The marker bit is taken off before the system's text is looked up.
      if (winError) {
        // The local side of a transfer is the private copy: the user's file and the reason.
        const int err = winError & ~kLocalErrorBit;
        ShowMessage((read ? U("RdFileEnd Win32 File Error\n\nНе могу сохранить копию файла ") +
                                ObjName + U(" во временной папке ") + QDir::tempPath()
                          : U("WrFileEnd Win32 File Error\n\nНе могу прочитать копию файла ") +
                                ObjName + U(" для записи на прибор")) +
                    Why(err));
      }
      // Code 101 is the answer to an abort asked for from the PC, so it is not shown as an error.
      // Any other code stops the whole command, not just this file.
      if (armError != 0 && armError != 101) {
        AbortAll = true;
        AbortChain();
        ShowMessage(port + " " + FsErrorText(armError, ObjName));
      } else if (armError == 0 && winError == 0 && doneSize != armSize) {
        // The instrument's "done" does not make a file whole that lost bytes on the way.
        lastCut_ = true;
        // Both codes are 0 here, so lastCut_ is the only sign of the loss: with 900 of 1000 bytes,
        // Download and Upload count the file as failed because of it.
        Box(port + U(" Файл ") + ObjName +
            (read ? U(" получен не полностью: ") : U(" передан не полностью: ")) +
            QString::number(doneSize) + U(" из ") + QString::number(armSize) + U(" байт."));
      }
    };
  };
  s.OnRdFile = transferEnd(true);
  s.OnWrFile = transferEnd(false);
  s.OnRdProgress = s.OnWrProgress = s.OnEmptyTrashProgress = progress;
  // For steps whose failure must stop the rest of the command. The flag is captured by reference
  // and has to be a member, since the callback runs long after Hook has returned.
  auto fatal = [this](bool& flag) {
    return [this, &flag](TSrvIo*, int e) {
      flag = false;
      lastResult_ = e;
      if (e) {
        AbortAll = true;
        AbortChain();
        ErrorBox(e, ObjName);
      }
    };
  };
  // For steps whose failure is told but leaves AbortAll alone, so a loop over further items goes
  // on.
  auto plain = [this](bool& flag) {
    return [this, &flag](TSrvIo*, int e) {
      flag = false;
      lastResult_ = e;
      if (e) ErrorBox(e, ObjName);
    };
  };
  s.OnDeleteFile = fatal(WaitDeleteFile);
  s.OnRename = fatal(WaitRename);
  s.OnRemoveDir = fatal(WaitRemoveDir);
  s.OnCreateDir = plain(WaitCreateDir);
  s.OnRestoreFile = plain(WaitRestoreFile);
  s.OnRestoreDir = plain(WaitRestoreDir);
  // No box here: an error code is an ordinary answer that the file was not found. The callers read
  // 0 as "the name is in use".
  s.OnCheckFile = [this](TSrvIo*, int e) {
    WaitCheckFile = false;
    CheckResult = e;
  };
  s.OnTrashFileCnt = [this](TSrvIo*, int start, int end) {
    // A negative count means failure, and the second number is then the error code.
    TrashCount = start;
    WaitTrashFileCnt = false;
    if (start < 0) ErrorBox(end, {});
  };
  s.OnEmptyTrash = [this](TSrvIo*, int, int end) {
    // The running reports stop short of 100, so the bar is filled here.
    if (View && View->HasProgress()) View->Progress({}, 100);
    WaitEmptyTrash = false;
    lastResult_ = end;
    if (end) ErrorBox(end, {});
  };
  s.OnDiskSpace = [this](TSrvIo*, int disk, int data, int free, int trash, int e) {
    WaitDiskSpace = false;
    // Sizes come in sectors of 512 bytes: 2048 sectors are 1048576 bytes. The product is taken in
    // 64 bits because 4194304 sectors would already overflow an int. A negative number counts as
    // 0.
    auto bytes = [](int sectors) { return sectors < 0 ? int64_t{0} : int64_t{sectors} * 512; };
    DiskSpace.DiskSize = bytes(disk);
    DiskSpace.DataSize = bytes(data);
    DiskSpace.FreeSize = bytes(free);
    DiskSpace.TrashSize = bytes(trash);
    if (e) ErrorBox(e, {});
  };
}

// Fills the view through OnFind while it waits. True means that the request was accepted; an error
// that ends the search is shown by OnFindEnd and does not change the return value.
bool TLCD_FS::ReadDir(const QString& path) {
  ListPath = path;
  FindMode = 1;
  if (View) View->ClearItems();
  ProcessMessages();
  bool ok = false;
  const std::string wire = Wire(path + "\\*.*", ok);
  if (CheckConnected() && ok && Server_->Find(wire, 0x37)) {
    // ObjName is what the callbacks name in their messages, so each operation sets it before it
    // waits.
    ObjName = path;
    WaitFind = true;
    WaitWhileBusy(WaitFind);
    SetDirValid(true);
    SetPath(path);
    return true;
  }
  SetDirValid(false);
  // Without a server CheckConnected has already told the user, so a second box is avoided.
  if (Server_) Box(U("Порт:") + QString::number(Port) + U(" - Не выполнена Find"));
  SetPath(path);
  return false;
}

// Reads a directory into the caller's vector and leaves the view alone. False means that the
// search was not started, with out empty. FindMode goes back to 1 on both ways out, or the next
// listing would add no rows.
bool TLCD_FS::Collect(const QString& dir, int mask, std::vector<Found>& out) {
  out.clear();
  FindMode = 0;
  FindList.clear();
  bool ok = false;
  const std::string wire = Wire(dir + "\\*.*", ok);
  if (!Server_ || !ok || !Server_->Find(wire, mask)) {
    FindMode = 1;
    return false;
  }
  ObjName = dir;
  WaitFind = true;
  WaitWhileBusy(WaitFind);
  FindMode = 1;
  // FindList is shared by all searches, so the entries are copied out before a recursive walk
  // starts the next one.
  out = FindList;
  return true;
}

bool TLCD_FS::MakeDir(const QString& path) {
  if (!CheckConnected()) return false;
  bool ok = false;
  const std::string wire = Wire(path, ok);
  if (!ok || !Server_->CreateDir(wire)) return false;
  ObjName = path;
  // Set to failure first: if the link drops, CloseLink ends the wait without an answer and -1
  // remains.
  lastResult_ = -1;
  WaitCreateDir = true;
  WaitWhileBusy(WaitCreateDir);
  return lastResult_ == 0;
}

// Works from the bottom up, because the instrument refuses to remove a directory that is not
// empty. Bit 0x10 of an entry's attributes marks a directory and selects the recursive branch.
bool TLCD_FS::DeleteObj(const QString& path, int isDir) {
  if (!CheckConnected()) return false;
  bool ok = false;
  if (isDir == 1) {
    std::vector<Found> entries;
    Collect(path, 0x37, entries);
    for (const Found& e : entries) {
      if (AbortAll) break;
      // A name that is not a single component could point to something outside this directory, so
      // it is passed over.
      if (!PlainName(e.name)) continue;
      DeleteObj(path + "\\" + e.name, (e.attr & 0x10) ? 1 : 0);
    }
    // The calls above wait for answers, and the link may have been lost in any of them.
    if (!Server_) return false;
    const std::string wire = Wire(path, ok);
    if (!ok || !Server_->RemoveDir(wire)) {
      ShowMessage(U("Не могу удалить каталог ") + path);
      return false;
    }
    ObjName = path;
    lastResult_ = -1;
    WaitRemoveDir = true;
    WaitWhileBusy(WaitRemoveDir);
    return lastResult_ == 0;
  }
  Report(U("Удаление ") + path, 0);
  const std::string wire = Wire(path, ok);
  bool done = false;
  if (!ok || !Server_->DeleteFile(wire)) {
    ShowMessage(U("Не могу удалить файл ") + path);
  } else {
    ObjName = path;
    lastResult_ = -1;
    WaitDeleteFile = true;
    WaitWhileBusy(WaitDeleteFile);
    done = lastResult_ == 0;
  }
  Report(U("Удаление ") + path, 100);
  return done;
}

// Reads an instrument's file into a new local file and returns true only for a complete one. The
// old local file is removed before the connection is tested, so a failed read does not leave
// earlier contents to be taken for the new copy.
bool TLCD_FS::Download(const QString& path, const QString& local) {
  const QByteArray l = local.toUtf8();
  ::unlink(l.constData());
  if (!CheckConnected()) return false;
  // The folder is private; the mode is that of any new file, and a copy keeps it.
  const int fd = ::open(l.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ShowMessage(U("Не создан ") + local + U(" (копия ") + path + ")" + Why(errno));
    return false;
  }
  bool ok = false;
  const std::string wire = Wire(path, ok);
  // If the request is refused or the link is lost, no callback sets a result, and this value makes
  // the copy count as failed.
  lastResult_ = -1;
  lastWinError_ = 0;
  if (ok && Server_->RdFile(wire, fd)) {
    ObjName = path;
    WaitRdFile = true;
    // The descriptor stays open until the wait is over, since the data arrive during it.
    WaitWhileBusy(WaitRdFile);
  } else {
    ShowMessage(U("Не выдан RdFile"));
  }
  ::close(fd);
  // A read cut short (an abort, a full local disk, bytes lost on the way) is no copy.
  const bool whole = lastResult_ == 0 && lastWinError_ == 0 && !lastCut_;
  if (!whole) ::unlink(l.constData());
  return whole;
}

// Sends a local file under the given path, replacing a file of that name; callers that must not
// overwrite ask CheckFile first. The local file is left for the caller to remove.
bool TLCD_FS::Upload(const QString& local, const QString& path) {
  const int fd = ::open(local.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ShowMessage(U("Не открыт ") + local + Why(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ShowMessage(U("Нет атрибутов ") + local + Why(errno));
    ::close(fd);
    return false;
  }
  bool ok = false;
  const std::string wire = Wire(path, ok);
  bool written = false;
  if (ok && Server_) {
    lastResult_ = -1;
    lastWinError_ = 0;
    // Bit 0x20 is set in every case and 0x01 is added when the owner may not write: mode 0644
    // gives 0x20 and mode 0444 gives 0x21.
    const int attr = 0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01);
    if (Server_->WrFile(wire, fd, attr, static_cast<int>(DosStampOf(st.st_mtime)))) {
      ObjName = path;
      WaitWrFile = true;
      WaitWhileBusy(WaitWrFile);
      // The result is kept before the clean-up below, whose own answer overwrites lastResult_ and
      // would turn a cut file into a success.
      written = lastResult_ == 0 && lastWinError_ == 0 && !lastCut_;
      // A file the instrument kept although bytes are missing goes to its trash.
      if (lastCut_ && Server_ && Server_->DeleteFile(wire)) {
        WaitDeleteFile = true;
        WaitWhileBusy(WaitDeleteFile);
      }
    } else {
      ShowMessage(U("Не выдан WrFile"));
    }
  }
  ::close(fd);
  return written;
}

namespace {

// Local files of the text operations live beside the temporary copy, where nobody else goes.
QString PrivateFile(const char* name) {
  const QString tmp = TempCopyPath();
  // The slash is kept, so "/x/tmp000" and "text000" give "/x/text000".
  return tmp.left(tmp.lastIndexOf('/') + 1) + name;
}

}  // namespace

bool TLCD_FS::GetTempCopy(const QString& path) {
  return Download(path, TempCopyPath());
}

// The text takes its own local file, so a temporary copy waiting in "tmp000" is not overwritten. A
// local file system without a view does the decoding, and its TextBuffer is taken over because
// callers look for it in this object.
bool TLCD_FS::ReadToStrings(const QString& path, QStringList& lines) {
  const QString local = PrivateFile("text000");
  if (!Download(path, local)) return false;
  TWin_FS reader(nullptr);
  const bool ok = reader.ReadToStrings(local, lines);
  TextBuffer = reader.TextBuffer;
  ::unlink(local.toUtf8().constData());
  return ok;
}

bool TLCD_FS::WriteFromStrings(const QString& path, const QStringList& lines) {
  if (!CheckConnected()) return false;
  const QString local = PrivateFile("text000");
  QString text;
  // Each line gets CR LF, the last one too: "a" and "b" become six bytes, and an empty list makes
  // an empty file.
  for (const QString& l : lines) text += l + "\r\n";
  const std::string bytes = FromUtf8(text.toStdString(), CodePage::Windows1251);
  {
    std::FILE* f = std::fopen(local.toUtf8().constData(), "wb");
    if (!f) {
      ShowMessage(U("Не открыт ") + local);
      return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write. Closing flushes the last bytes, so a full disk
    // may show only here.
    if (std::fclose(f) != 0 || !ok) {
      ::unlink(local.toUtf8().constData());
      ShowMessage(U("Не открыт ") + local);
      return false;
    }
  }
  const bool written = Upload(local, path);
  ::unlink(local.toUtf8().constData());
  return written;
}

bool TLCD_FS::MakeFile(const QString& path) {
  if (!CheckConnected()) return false;
  // The file is made in the current directory: only the last component of the argument is used.
  // With "Z3:\B" current, "Z3:\A\n.txt" makes "Z3:\B\n.txt".
  const QString full = GetPath() + "\\" + path.mid(path.lastIndexOf('\\') + 1);
  bool ok = false;
  const std::string wire = Wire(full, ok);
  if (!ok) return false;
  // An upload replaces a file: a name in use is refused, not emptied.
  CheckResult = -1;
  if (Server_->CheckFile(wire)) {
    WaitCheckFile = true;
    WaitWhileBusy(WaitCheckFile);
  }
  // Only an answer of 0 refuses the name; the -1 set beforehand lets the upload go on.
  if (CheckResult == 0) {
    ErrorBox(109, full);
    return false;
  }
  const QString local = PrivateFile("new000");
  // The new file is made by sending an empty local one. Its mode has the owner's write bit, so
  // Upload does not mark it read-only.
  const int fd = ::open(local.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ShowMessage(U("Не открыт ") + local);
    return false;
  }
  ::close(fd);
  const bool written = Upload(local, full);
  ::unlink(local.toUtf8().constData());
  return written;
}

// Sends the temporary copy to the instrument, asking first when the name is in use. The copy is
// opened and examined before that, so a missing one is reported without troubling the user; Upload
// opens it again for the data.
bool TLCD_FS::PutTempCopy(const QString& path) {
  const QString tmpPath = TempCopyPath();
  const QByteArray tmp = tmpPath.toUtf8();
  const int fd = ::open(tmp.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ShowMessage(U("Не открыт ") + tmpPath + U(" (копия для ") + path + ")" + Why(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ShowMessage(U("Нет атрибутов ") + tmpPath + Why(errno));
    ::close(fd);
    return false;
  }
  bool written = false;
  // Yes is the starting answer, so a name that is free is written without a question.
  int answer = IdYes;
  bool ok = false;
  const std::string wire = Wire(path, ok);
  if (!CheckConnected() || !ok) {
    answer = IdNo;
  } else {
    CheckResult = -1;
    if (Server_->CheckFile(wire)) {
      WaitCheckFile = true;
      WaitWhileBusy(WaitCheckFile);
    } else {
      ShowMessage(U("Не могу выполнить CheckFile для ") + path);
    }
    if (CheckResult == 0) {
      answer = CurrentDialogs().MessageBox(
          nullptr,
          U("Файл ") + path +
              U(" уже существует!\nКнопка \"Да\"  - перезаписать\n\nКнопка \"Нет\" - не "
                "перезаписывать\n\nКнопка \"Отмена\" - отменить все действия.\n"),
          U("Предупреждение!"), MsgButtons::YesNoCancel, MsgIcon::Warning);
    }
  }
  ::close(fd);
  // The server is tested again because the link may have gone during the check or while the
  // question was open.
  if (answer == IdYes && Server_) written = Upload(tmpPath, path);
  // Once the question is settled the copy is removed whatever the answer, so it cannot be taken
  // for the next file's.
  if (::unlink(tmp.constData()) != 0)
    ShowMessage(U("Не могу удалить файл ") + tmpPath + " Err=" + QString::number(errno));
  // Cancel means all remaining files, and AbortAll stops the loops of the callers.
  if (answer == IdCancel) AbortAll = true;
  return written;
}

// Copies or converts a directory, calling back into CopyObj or ConvertObj for each entry, which
// return here for subdirectories. The destination directory is made before its contents. The
// callers have checked that destView has a file system.
bool TLCD_FS::CopyTree(const QString& src, const QString& dst, ViewSink* destView, int param,
                       const Converter* conv) {
  TFileSystem* d = destView->FileSystem();
  if (!d->MakeDir(dst)) {
    Box(U("Не могу создать каталог по ") + dst + U("\n\nДлина пути превышает 256 символов."));
    return false;
  }
  std::vector<Found> entries;
  Collect(src, 0x37, entries);
  bool all = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (AbortAll) {
      // The current entry counts as skipped as well: a stop at i = 4 of 10 adds 6. Each level of
      // the tree adds its own rest.
      SkippedByAbort += static_cast<int>(entries.size() - i);
      return false;
    }
    const Found& e = entries[i];
    if (!PlainName(e.name)) {
      // Such a name would put the copy somewhere else than the destination folder.
      Box(U("Недопустимое имя ") + src + "\\" + e.name);
      all = false;
      continue;
    }
    // The source is on the instrument and uses backslashes, while the destination may have another
    // separator, so its own Join builds the path.
    const QString s = src + "\\" + e.name, t = d->Join(dst, e.name);
    const int isDir = (e.attr & 0x10) ? 1 : 0;
    QStringList own;
    const bool ok = conv ? ConvertObj(s, t, destView, param, isDir, *conv, &own)
                         : CopyObj(s, t, destView, isDir);
    // One failed entry does not keep the others from being copied; it only makes the result of the
    // whole directory false.
    all = ok && all;
  }
  return all && !AbortAll;
}

bool TLCD_FS::LocalNameOk(const QString& src) {
  // The instrument's name becomes the copy's name: one component, or the copy would land
  // outside its destination folder.
  if (PlainName(src.mid(src.lastIndexOf('\\') + 1))) return true;
  Box(U("Недопустимое имя ") + src);
  return false;
}

bool TLCD_FS::CopyObj(const QString& src, const QString& dst, ViewSink* destView, int isDir) {
  TFileSystem* d = destView ? destView->FileSystem() : nullptr;
  // The tests stop at the first that fails, so the user sees at most one message.
  if (!d || !CheckConnected() || !LocalNameOk(src)) return false;
  if (isDir == 1) return CopyTree(src, dst, destView, 0, nullptr);
  Report(U("Чтение из ") + src, 0);
  const bool read = GetTempCopy(src);
  Report(U("Чтение из ") + src, 100);
  Report(U("Запись в ") + dst, 0);
  if (AbortAll || !read) {
    ::unlink(TempCopyPath().toUtf8().constData());
    return false;
  }
  // The destination's file system takes the temporary copy from here on, so the same code serves a
  // local folder and another instrument.
  const bool written = d->PutTempCopy(dst);
  Report(U("Запись в ") + dst, 100);
  return written;
}

// Works like CopyObj with one step between reading and writing: the converter runs while the
// temporary copy is in place, and PutTempCopy then sends what the temporary file holds. Each file
// gets a list of its own for the converter.
bool TLCD_FS::ConvertObj(const QString& src, const QString& dst, ViewSink* destView, int param,
                         int isDir, const Converter& conv, QStringList*) {
  TFileSystem* d = destView ? destView->FileSystem() : nullptr;
  if (!d || !CheckConnected() || !LocalNameOk(src)) return false;
  if (isDir == 1) return CopyTree(src, dst, destView, param, &conv);
  QStringList own;
  Report(U("Чтение из ") + src, 0);
  const bool read = GetTempCopy(src);
  Report(U("Чтение из ") + src, 100);
  Report(U("Конвертация в ") + dst, 0);
  // A failed read or an empty converter makes this false without a call, and the temporary file is
  // removed below.
  const bool r = read && conv && conv(param, src, dst, &own, d);
  Report(U("Конвертация в ") + dst, 0);
  if (AbortAll || !r) {
    ::unlink(TempCopyPath().toUtf8().constData());
    return false;
  }
  const bool written = d->PutTempCopy(dst);
  Report(U("Запись в ") + dst, 100);
  return written;
}

// The return value tells only that the instrument was connected. A refused rename is reported by
// OnRename, which also sets AbortAll.
bool TLCD_FS::MoveRenameObj(const QString& src, const QString& dst) {
  if (!CheckConnected()) return false;
  Report(U("Переименование/Перемещение из ") + src, 0);
  bool ok1 = false, ok2 = false;
  const std::string a = Wire(src, ok1), b = Wire(dst, ok2);
  if (ok1 && ok2 && Server_->Rename(a, b)) {
    // Messages name the target, since a conflict such as an existing name concerns it.
    ObjName = dst;
    WaitRename = true;
    WaitWhileBusy(WaitRename);
  }
  Report(U("Переименование/Перемещение из ") + src, 100);
  return true;
}

// Only asks for the end. The transfer's flag stays up until its end callback arrives.
void TLCD_FS::AbortChain() {
  if (Server_) Server_->AbortTransfer();
}

// Returns the number of objects in the trash, 0 after telling the user that it is empty, or a
// negative number on failure. FoundCount is reset here because FindTrash measures its progress
// against this count.
int TLCD_FS::GetTrashCount() {
  FoundCount = 0;
  if (!CheckConnected() || !Server_->TrashFileCnt()) return -1;
  ObjName.clear();
  WaitTrashFileCnt = true;
  WaitWhileBusy(WaitTrashFileCnt);
  if (TrashCount != 0) return TrashCount;
  CurrentDialogs().MessageBox(nullptr,
                              U("Корзина диска ") + GetDriveOfPath(GetPath()) + U(" пуста."),
                              U("Внимание!"), MsgButtons::Ok, MsgIcon::Information);
  return 0;
}

void TLCD_FS::EmptyTrash() {
  if (GetTrashCount() <= 0 || !Server_) return;
  const int answer = CurrentDialogs().MessageBox(
      nullptr,
      U("После очистки корзины восстановление \nудаленных ранее файлов и каталогов будет "
        "невозможно.\nПроизвести очистку корзины сейчас?"),
      U("Предупреждение!"), MsgButtons::YesNo, MsgIcon::Error);
  // Both the answer and the link are tested, as the link may drop while the question is open.
  if (answer != IdYes || !Server_) return;
  lastResult_ = -1;
  if (!Server_->EmptyTrash()) return;
  WaitEmptyTrash = true;
  WaitWhileBusy(WaitEmptyTrash);
  if (lastResult_ == 0)
    CurrentDialogs().MessageBox(nullptr, U("Очистка корзины успешно завершена."), U("Внимание!"),
                                MsgButtons::Ok, MsgIcon::Information);
}

// Walks the tree below path and appends matches to target. A search of the trash relies on a
// GetTrashCount before it: TrashCount is its total, and FoundCount runs on through the recursive
// calls.
bool TLCD_FS::FindTrash(const QString& path, const QString& mask, QStringList* target,
                        int inTrash) {
  if (!CheckConnected()) return true;
  QString nameMask, extMask;
  SplitMask(mask, nameMask, extMask);
  auto report = [&] {
    // 3 found of 12 show as 25; without a count the bar stays at 0.
    const int pct = TrashCount > 0 ? static_cast<int>(FoundCount * 100.0 / TrashCount) : 0;
    if (View && View->HasProgress()) View->Progress(U("Поиск файлов корзины в ") + path, pct);
    ProcessMessages();
  };
  if (inTrash) report();
  std::vector<Found> entries;
  // Bit 0x8000 marks an object in the trash. The trash search also asks for directories, 0x10,
  // because deleted files may lie in directories that still exist.
  Collect(path, inTrash ? 0x8010 : 0x37, entries);
  for (const Found& e : entries) {
    if (AbortAll) break;
    const int dot = e.name.lastIndexOf('.');
    const QString namePart = dot < 0 ? QString() : e.name.left(dot);
    const QString extPart = dot < 0 ? QString() : e.name.mid(dot + 1);
    const bool hit = inTrash ? (e.attr & 0x8000) != 0
                             : MatchesMask(nameMask, namePart) && MatchesMask(extMask, extPart);
    const QString full = path + "\\" + e.name;
    if (hit) {
      if (inTrash) ++FoundCount;
      if (target) target->append((e.attr & 0x10) ? "<DIR> " + full : full);
    }
    // Deleted directories are not entered, and a trash search stops descending as soon as all the
    // counted objects are found, which saves slow requests.
    if ((e.attr & 0x10) && !(e.attr & 0x8000) && PlainName(e.name) &&
        (!inTrash || FoundCount < TrashCount))
      FindTrash(full, mask, target, inTrash);
  }
  if (inTrash) report();
  return true;
}

// If the request fails, the figures from the last answer are returned, or zeros when there has
// been none.
TDiskSpace TLCD_FS::GetDiskSpace() {
  if (CheckConnected() && Server_->DiskSpace()) {
    WaitDiskSpace = true;
    WaitWhileBusy(WaitDiskSpace);
  }
  return DiskSpace;
}

void TLCD_FS::RestoreObj(const QString& path, bool isDir) {
  if (!CheckConnected()) return;
  bool ok = false;
  const std::string wire = Wire(path, ok);
  if (!ok) return;
  if (isDir ? Server_->RestoreDir(wire) : Server_->RestoreFile(wire)) {
    ObjName = path;
    // A reference and not a copy: the callback lowers the member itself, and a copied flag would
    // keep the wait going for ever.
    bool& flag = isDir ? WaitRestoreDir : WaitRestoreFile;
    flag = true;
    WaitWhileBusy(flag);
  }
}

}  // namespace vrk::fm
