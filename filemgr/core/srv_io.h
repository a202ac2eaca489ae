// The PC side of an instrument's file server over the framed link: the start-up handshake on
// the raw port, one request at a time (files, folders, trash, disk space), a server thread
// that collects replies, streams file data between a local file and the link and watches for
// silence, and a window procedure that turns posted messages into events on the main thread.
// Paths are windows-1251 bytes of at most 1023 characters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "filemgr/core/sio.h"
#include "filemgr/core/srv_records.h"

namespace vrk::fm {

enum SrvRequest : int {
  kReqAbort = 2,
  kReqRdFile = 3,
  kReqWrHeader = 4,
  kReqWrPath = 5,
  kReqWrData = 6,
  kReqCheckFile = 7,
  kReqDeleteFile = 8,
  kReqRestoreFile = 9,
  kReqRenameOld = 10,
  kReqRenameNew = 11,
  kReqCreateDir = 13,
  kReqRemoveDir = 14,
  kReqRestoreDir = 15,
  kReqFindMask = 18,
  kReqFindPath = 19,
  kReqEmptyTrash = 20,
  kReqTrashFileCnt = 21,
  kReqDiskSpace = 22,
  kReqBye = 23,
};

enum SrvReply : int {
  kRepDebug = 1,
  kRepIdent = 2,
  kRepRdSize = 4,
  kRepRdData = 5,
  kRepRdEnd = 6,
  kRepWrGo = 7,
  kRepWrEnd = 8,
  kRepCheckFile = 9,
  kRepDeleteFile = 10,
  kRepRestoreFile = 11,
  kRepRename = 12,
  kRepCheckDir = 13,
  kRepCreateDir = 14,
  kRepRemoveDir = 15,
  kRepRestoreDir = 16,
  kRepCurrDirText = 17,
  kRepCurrDirEnd = 18,
  kRepSetCurrDir = 19,
  kRepFindEntry = 20,
  kRepFindEnd = 21,
  kRepTrashProgress = 22,
  kRepTrashEnd = 23,
  kRepTrashCount = 24,
  kRepDiskSpace = 25,
};

enum SrvIoMessage : unsigned {
  kMsgDisconnect = 0x8046,
  kMsgSrvTimeout = 0x8047,
  kMsgDbgVect = 0x8048,
  kMsgIdent = 0x8049,
  kMsgRdFile = 0x804A,
  kMsgRdProgress = 0x804B,
  kMsgWrFile = 0x804C,
  kMsgWrProgress = 0x804D,
  kMsgCheckFile = 0x804E,  // .. 0x8055 for replies 9 to 16
  kMsgRestoreDir = 0x8055,
  kMsgGetCurrentDir = 0x8056,
  kMsgSetCurrentDir = 0x8057,
  kMsgFind = 0x8058,
  kMsgFindEnd = 0x8059,
  kMsgEmptyTrash = 0x805A,
  kMsgEmptyTrashProgress = 0x805B,
  kMsgTrashFileCnt = 0x805C,
  kMsgDiskSpace = 0x805D,
};

inline constexpr size_t kMaxPathChars = 1023;
inline constexpr int32_t kLocalErrorBit = 0x20000000;
inline constexpr uint32_t kSrvTimeoutMs = 5000;
inline constexpr uint32_t kSrvSilenceMs = 30000;

// errno of the last local file failure with the application bit set.
int32_t LocalError(int err);

class TSrvIo : public TSio {
 public:
  using ResultEvent = std::function<void(TSrvIo*, int armError)>;
  using SizeEvent =
      std::function<void(TSrvIo*, unsigned armSize, unsigned rdSize, int winError, int armError)>;
  using ProgressEvent = std::function<void(TSrvIo*, unsigned n, unsigned i)>;
  using IndexEvent = std::function<void(TSrvIo*, int startIndex, int endIndex)>;

  explicit TSrvIo(MessageLoop& loop);
  ~TSrvIo() override;

  int Connect(int port, bool trace);
  void Disconnect();

  // Requests: true when queued (the request is then pending until its final event).
  // RdFile writes into fd; WrFile reads fd from its start. The caller owns both.
  bool RdFile(const std::string& path, int fd);
  bool WrFile(const std::string& path, int fd, int attr, int dateTime);
  bool CheckFile(const std::string& path) { return SendNameRequest(path, kReqCheckFile, -1); }
  bool DeleteFile(const std::string& path) { return SendNameRequest(path, kReqDeleteFile, -1); }
  bool RestoreFile(const std::string& path) { return SendNameRequest(path, kReqRestoreFile, -1); }
  bool CreateDir(const std::string& path) { return SendNameRequest(path, kReqCreateDir, -1); }
  bool RemoveDir(const std::string& path) { return SendNameRequest(path, kReqRemoveDir, -1); }
  bool RestoreDir(const std::string& path) { return SendNameRequest(path, kReqRestoreDir, -1); }
  bool Rename(const std::string& oldPath, const std::string& newPath);
  bool Find(const std::string& pathMask, int attrMask);
  bool EmptyTrash() { return SendRequest(kReqEmptyTrash); }
  bool TrashFileCnt() { return SendRequest(kReqTrashFileCnt); }
  bool DiskSpace() { return SendRequest(kReqDiskSpace); }
  void AbortTransfer();

  bool RequestPending() const { return requestPending_; }
  bool Connected() const { return serverRunning_; }
  uint32_t ServerVersion() const { return replies_.vsrv; }

  std::function<void(TSrvIo*, short err, short v)> OnDisconnect;
  std::function<void(TSrvIo*)> OnSrvTimeout;
  std::function<void(TSrvIo*, const void* data, unsigned dataSz)> OnDbgVect;
  std::function<void(TSrvIo*, unsigned vsrv)> OnIdent;
  SizeEvent OnRdFile;
  ProgressEvent OnRdProgress;
  SizeEvent OnWrFile;
  ProgressEvent OnWrProgress;
  ResultEvent OnCheckFile, OnDeleteFile, OnRestoreFile, OnRename, OnCheckDir, OnCreateDir,
      OnRemoveDir, OnRestoreDir;
  std::function<void(TSrvIo*, const char* currDir, int armError)> OnGetCurrentDir;
  ResultEvent OnSetCurrentDir;
  std::function<void(TSrvIo*, const char* name, int attr, int dateTime, int size)> OnFind;
  ResultEvent OnFindEnd;
  IndexEvent OnEmptyTrash;
  ProgressEvent OnEmptyTrashProgress;
  IndexEvent OnTrashFileCnt;
  std::function<void(TSrvIo*, int diskSectCnt, int dataSectCnt, int freeSectCnt, int trashSectCnt,
                     int armError)>
      OnDiskSpace;

 protected:
  int Handshake() override;
  void WndProc(SioMessage& m) override;

 private:
  bool Prepare(int fd, bool keepArmSize);
  bool SendRequest(int cmd);
  bool SendNameRequest(const std::string& path, int cmd, int fd);
  // Queues path frames (with the NUL) after an optional header frame, all or nothing.
  bool QueuePath(const std::string& path, int cmd, const void* head, unsigned headLen, int headCmd);
  void StopServer();
  void ServerLoop();
  int PeekWaiting();
  // Whether a waiting reply is one the running request (or the owner) still waits for.
  bool Awaited(int reply) const;
  bool WriteLocal(const uint8_t* data, uint32_t n);
  void RdData();
  void WrStream();
  bool QueueAbort();
  void ClearBusy(std::atomic<bool>& flag);

  std::unique_ptr<TIoThread> serverThread_;
  std::atomic<bool> serverRunning_{false};
  std::atomic<bool> dbgVectBusy_{false}, currDirBusy_{false}, findBusy_{false};
  std::atomic<bool> abortRequested_{false};
  std::atomic<bool> requestPending_{false};
  std::atomic<int32_t> winError_{0};
  std::atomic<int> localFile_{-1};
  std::atomic<uint32_t> armSize_{0};
  std::atomic<bool> downloading_{false};  // a RdFile runs: its size and data are taken
  std::atomic<uint32_t> doneSize_{0};
  std::atomic<uint32_t> requestIdleMs_{0};
  bool currDirTaken_ = false;  // server thread: the next text starts a new one
  SrvReplyStore replies_;
  // The trash and disk-space words: the next reply may come while the window reads the last.
  std::mutex wordsLock_;
  std::atomic<int32_t> armError_{0};
  uint8_t frame_[kMaxFrameData] = {};
  uint8_t sendBlock_[1024] = {};
};

}  // namespace vrk::fm
