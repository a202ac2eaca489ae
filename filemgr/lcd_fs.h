// The flash disk "Z3:" of an instrument on a COM port, over one file-server connection. Each
// operation sends one request and waits on the main thread, processing events, until the
// request's final event has come; the instrument's errors are shown with their texts.
#pragma once

#include <functional>
#include <memory>

#include "filemgr/core/srv_io.h"
#include "filemgr/file_system.h"

namespace vrk::fm {

QString FsErrorText(int code, const QString& path);
// The message of a failed connection by its code.
QString ConnectText(int code);

class TLCD_FS : public TFileSystem {
 public:
  static constexpr unsigned RequiredServerVersion = 822;
  // One step of a wait: processes events for at most 200 ms and returns early when one came.
  using WaitStep = std::function<void()>;

  TLCD_FS(ViewSink* view, int port, bool& connected, MessageLoop& loop, WaitStep step = {});
  ~TLCD_FS() override;

  int ConnectServer();
  void CloseLink();
  bool CheckConnected();
  bool IdentPending() const { return identPending_; }
  TSrvIo* Server() const { return Server_.get(); }
  bool InWait() const { return waits_ > 0; }
  // Frees the object, but never inside one of its own waits: then the connection closes at
  // once (every wait ends) and the object goes when the event loop next runs.
  static void Dispose(TLCD_FS* fs);

  void ParentDir(const QString& path, QString& parent) override {
    TFileSystem::ParentDir(path, parent);
  }
  bool ReadDir(const QString& path) override;
  bool MakeDir(const QString& path) override;
  bool DeleteObj(const QString& path, int isDir) override;
  bool ReadToStrings(const QString& path, QStringList& lines) override;
  bool WriteFromStrings(const QString& path, const QStringList& lines) override;
  bool MakeFile(const QString& path) override;
  bool ConvertObj(const QString& src, const QString& dst, ViewSink* destView, int param, int isDir,
                  const Converter& conv, QStringList* list) override;
  bool GetTempCopy(const QString& path) override;
  bool PutTempCopy(const QString& path) override;
  bool CopyObj(const QString& src, const QString& dst, ViewSink* destView, int isDir) override;
  bool MoveRenameObj(const QString& src, const QString& dst) override;
  void EmptyTrash() override;
  void AbortChain() override;
  bool FindTrash(const QString& path, const QString& mask, QStringList* target,
                 int inTrash) override;
  TDiskSpace GetDiskSpace() override;
  void RestoreObj(const QString& path, bool isDir) override;
  int GetTrashCount() override;

 private:
  struct Found {
    QString name;
    uint32_t attr;
    uint32_t dateTime;
    uint32_t size;
  };
  void Hook();
  void WaitWhileBusy(bool& flag);
  void ErrorBox(int code, const QString& path);
  void Box(const QString& text);
  bool Collect(const QString& dir, int mask, std::vector<Found>& out);
  std::string Wire(const QString& path, bool& ok);
  // Refuses, with its message, a source whose last name is no single local name.
  bool LocalNameOk(const QString& src);
  // The instrument's file into a local one and back, with the instrument's and the local
  // result both good.
  bool Download(const QString& path, const QString& local);
  bool Upload(const QString& local, const QString& path);
  bool CopyTree(const QString& src, const QString& dst, ViewSink* destView, int param,
                const Converter* conv);

  int Port;
  MessageLoop& loop_;
  WaitStep step_;
  std::unique_ptr<TSrvIo> Server_;
  // A closed client waits here until no event of its own is running any more.
  std::unique_ptr<TSrvIo> dying_;
  bool identPending_ = true;
  int FindMode = 1;
  int CheckResult = 0;
  bool WaitFind = false, WaitRename = false, WaitCreateDir = false, WaitRemoveDir = false,
       WaitDeleteFile = false, WaitWrFile = false, WaitRdFile = false, WaitEmptyTrash = false,
       WaitDiskSpace = false, WaitRestoreDir = false, WaitRestoreFile = false,
       WaitCheckFile = false, WaitTrashFileCnt = false;
  QString ListPath;
  std::vector<Found> FindList;
  int TrashCount = 0;
  int FoundCount = 0;
  QString ObjName;
  int lastResult_ = 0;  // the instrument's result of the last request, 0 when none came
  int lastWinError_ = 0;
  bool lastCut_ = false;  // the last transfer ended "done" with bytes missing
  int waits_ = 0;
};

}  // namespace vrk::fm
