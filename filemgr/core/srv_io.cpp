/*
 * Requests check that nothing is pending and the link can be written, reset the shared counters,
 * queue their frames and mark themselves pending. The server loop peeks at each waiting reply,
 * stores its content in replies_ or the local file, and posts a message. WndProc turns that
 * message into an event and, when it is the final one, frees the client for the next request. Busy
 * flags keep the loop from overwriting a buffer that an event handler is still reading. Connect
 * has to succeed before a request can work, since the loop and the events depend on
 * serverRunning_.
 */
#include "filemgr/core/srv_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace vrk::fm {

// Zero in winError_ means no local failure, so a zero err is turned into EIO and the result is
// nonzero either way. An err of 28, for example, becomes 0x2000001C.
int32_t LocalError(int err) {
  return (err ? err : EIO) | kLocalErrorBit;
}

TSrvIo::TSrvIo(MessageLoop& loop) : TSio(loop) {}

// The server loop runs on a captured this, so the thread object has to be released before the
// members it uses are destroyed.
TSrvIo::~TSrvIo() {
  Disconnect();
}

// --- connection ---

int TSrvIo::Handshake() {
  // Bytes left over from earlier traffic are read away first, otherwise one of them could be taken
  // for the answer.
  while (ReadByte() >= 0) {
  }
  static const uint8_t kWake[] = {0x01, 0x10, 0x02, 0x20, 0x04, 0x40, 0x08, 0x80};
  for (uint8_t b : kWake) PutRawByte(b);
  if (!FlushRaw()) return kSioHandshakeWrite;
  Clock& clock = GetClock();
  const uint32_t start = clock.TickCount();
  // Returns the next byte, or -1 once 500 ms have passed. The start time is shared by both calls,
  // so the limit covers the whole answer and not each byte. The unsigned difference stays right
  // when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is 32.
  auto next = [&]() -> int {
    // Each idle step waits on the line, so an answer is taken as soon as it comes.
    for (;;) {
      if (clock.TickCount() - start >= 500) return -1;
      const int b = ReadByte(kIdleStepMs);
      if (b >= 0) return b;
    }
  };
  const int first = next();
  if (first < 0) return kSioNoAnswer;
  if (first == '1' || first == '2' || first == '4') return kSioOtherFirmware;
  if (first != '3') return kSioWrongAnswer;
  // A second byte that never comes is -1 here and ends as kSioWrongAnswer; kSioNoAnswer is kept
  // for a missing first byte.
  const int second = next();
  if (second == 0x89) return kSioOk;
  if (second == 0x88) return kSioOldFirmware;
  return kSioWrongAnswer;
}

int TSrvIo::Connect(int port, bool trace) {
  // The old loop has to be stopped before the fields below are reset, because it reads and writes
  // the same ones.
  StopServer();
  dbgVectBusy_ = currDirBusy_ = findBusy_ = false;
  requestPending_ = false;
  downloading_ = false;
  winError_ = 0;
  armSize_ = 0;
  doneSize_ = 0;
  replies_.blockFill = 0;
  replies_.currDirLen = 0;
  replies_.currDir[0] = 0;
  currDirTaken_ = false;
  localFile_ = -1;
  const int r = Open(port, trace);
  if (r != kSioOk) {
    ClosePort();
    return r;
  }
  // Set before the thread starts: the loop tests this flag first and would return at once if it
  // were still false.
  serverRunning_ = true;
  serverThread_ = std::make_unique<TIoThread>([this] { ServerLoop(); });
  return kSioOk;
}

void TSrvIo::StopServer() {
  // The flag changes before the wake-up, so that a loop roused from its idle wait finds it false
  // and leaves.
  serverRunning_ = false;
  WakeServer();
  serverThread_.reset();
}

// Clearing serverRunning_ first makes the loop stop and makes WndProc pass queued messages to the
// base class. The farewell goes out while the port is still open, and only then are the link and
// the thread taken down.
void TSrvIo::Disconnect() {
  serverRunning_ = false;
  WakeServer();
  if (WaitCanWrite()) {
    WriteFrame(nullptr, 0, kReqBye);
    Clock& clock = GetClock();
    const uint32_t start = clock.TickCount();
    // Waits for the CTS line to drop after the farewell, but for no longer than 3 seconds.
    while (clock.TickCount() - start < 3000) {
      IdleStep();
      if (!IsCtsOn()) break;
    }
  }
  Close();
  StopServer();
  requestPending_ = false;
}

// --- requests ---

bool TSrvIo::Prepare(int fd, bool keepArmSize) {
  // A refusal changes nothing, so the values of a running request survive a second call. Success
  // does not mark the request pending; the caller does that once its frames are queued, and a
  // failed queueing therefore leaves the client free.
  if (requestPending_ || !CanWrite()) return false;
  winError_ = 0;
  localFile_ = fd;
  downloading_ = false;
  if (!keepArmSize) armSize_ = 0;
  // The reply buffers belong to the server thread, which starts them afresh itself.
  doneSize_ = 0;
  // An abort asked for too late for the previous transfer would otherwise cut this one.
  abortRequested_ = false;
  requestIdleMs_ = 0;
  return true;
}

bool TSrvIo::SendRequest(int cmd) {
  if (!Prepare(-1, false)) return false;
  if (WriteFrame(nullptr, 0, cmd) < 0) return false;
  requestPending_ = true;
  return true;
}

bool TSrvIo::QueuePath(const std::string& path, int cmd, const void* head, unsigned headLen,
                       int headCmd) {
  // An embedded NUL would send another path than the one asked for.
  if (path.empty() || path.size() > kMaxPathChars || path.find('\0') != std::string::npos)
    return false;
  // The terminating NUL travels too, so the longest path takes 1024 bytes. The division rounds up:
  // one byte more than kMaxFrameData needs two frames.
  const size_t total = path.size() + 1;
  const int frames = static_cast<int>((total + kMaxFrameData - 1) / kMaxFrameData);
  // The mutex is recursive because Rename already holds it when it calls this method.
  std::lock_guard<std::recursive_mutex> lock(sendMutex_);
  // All frames of the request or none: a half-sent path would run into the next request.
  if (FreeSlots() < frames + (head ? 1 : 0)) return false;
  if (head && WriteFrame(head, headLen, headCmd) < 0) return false;
  const char* p = path.c_str();
  for (size_t done = 0; done < total;) {
    const unsigned n =
        static_cast<unsigned>(total - done < kMaxFrameData ? total - done : kMaxFrameData);
    if (WriteFrame(p + done, n, cmd) < 0) return false;
    done += n;
  }
  return true;
}

bool TSrvIo::SendNameRequest(const std::string& path, int cmd, int fd) {
  if (!Prepare(fd, cmd == kReqWrPath)) return false;
  // Set before the request goes out: its size reply may come at once.
  downloading_ = cmd == kReqRdFile;
  if (!QueuePath(path, cmd, nullptr, 0, 0)) {
    // Withdrawn again, so that the loop does not accept size or data frames for a download that
    // was not asked for.
    downloading_ = false;
    return false;
  }
  requestPending_ = true;
  return true;
}

bool TSrvIo::RdFile(const std::string& path, int fd) {
  return SendNameRequest(path, kReqRdFile, fd);
}

bool TSrvIo::WrFile(const std::string& path, int fd, int attr, int dateTime) {
  if (requestPending_ || !CanWrite()) return false;
  // Seeking to the end gives the size and seeking back puts the descriptor at the start, where
  // WrStream begins to read. The size travels as 32 bits, so 4294967295 bytes is the largest file
  // accepted; a larger one is refused with EFBIG.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  const int endErr = errno;
  const off_t start = end >= 0 ? ::lseek(fd, 0, SEEK_SET) : -1;
  if (end < 0 || start != 0 || end > off_t{0xFFFFFFFF}) {
    winError_ = LocalError(end < 0 ? endErr : end > off_t{0xFFFFFFFF} ? EFBIG : errno);
    armSize_ = end < 0 || end > off_t{0xFFFFFFFF} ? 0 : static_cast<uint32_t>(end);
    // Nothing reached the instrument, so there is no instrument result to report.
    armError_ = 0;
    // A local failure still ends through the usual message: the request counts as pending until
    // WndProc handles kMsgWrFile and calls OnWrFile. That is why the method returns true here.
    requestPending_ = true;
    PostEvent2(kMsgWrFile, static_cast<int32_t>(armSize_.load()),
               static_cast<uint16_t>(winError_ & 0xFFFF), 0);
    return true;
  }
  if (!Prepare(fd, false)) return false;
  // Set before anything is queued, since WrStream uses it as the number of bytes to send.
  armSize_ = static_cast<uint32_t>(end);
  uint8_t head[12];
  const uint32_t words[3] = {static_cast<uint32_t>(attr), static_cast<uint32_t>(dateTime),
                             armSize_.load()};
  // Attribute, date-time and size are packed low byte first, whatever the byte order of the host.
  // A size of 0x00012345 fills bytes 8 to 11 with 45 23 01 00.
  for (int w = 0; w < 3; ++w)
    for (int i = 0; i < 4; ++i) head[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
  if (!QueuePath(path, kReqWrPath, head, sizeof head, kReqWrHeader)) return false;
  requestPending_ = true;
  return true;
}

bool TSrvIo::Rename(const std::string& oldPath, const std::string& newPath) {
  if (!Prepare(-1, false)) return false;
  if (newPath.empty() || newPath.size() > kMaxPathChars) return false;
  // Gives the same count as in QueuePath: the added NUL and the rounding term kMaxFrameData - 1
  // together make kMaxFrameData.
  const size_t newFrames = (newPath.size() + kMaxFrameData) / kMaxFrameData;
  std::lock_guard<std::recursive_mutex> lock(sendMutex_);
  const size_t oldFrames = (oldPath.size() + kMaxFrameData) / kMaxFrameData;
  // Room for both paths is checked together, because the check in QueuePath sees only one path at
  // a time.
  if (static_cast<size_t>(FreeSlots()) < oldFrames + newFrames) return false;
  if (!QueuePath(oldPath, kReqRenameOld, nullptr, 0, 0)) return false;
  if (!QueuePath(newPath, kReqRenameNew, nullptr, 0, 0)) return false;
  requestPending_ = true;
  return true;
}

bool TSrvIo::Find(const std::string& pathMask, int attrMask) {
  if (!Prepare(-1, false)) return false;
  uint8_t mask[4];
  for (int i = 0; i < 4; ++i)
    mask[i] = static_cast<uint8_t>(static_cast<uint32_t>(attrMask) >> (8 * i));
  if (!QueuePath(pathMask, kReqFindPath, mask, sizeof mask, kReqFindMask)) return false;
  // The request stays pending through all its entries; only kMsgFindEnd releases it.
  requestPending_ = true;
  return true;
}

void TSrvIo::AbortTransfer() {
  // Only leaves a note for the server thread: RdData and WrStream look at it between blocks and
  // send the abort frame themselves.
  if (requestPending_) abortRequested_ = true;
}

// --- server thread ---

int TSrvIo::PeekWaiting() {
  return WaitingCommand();
}

bool TSrvIo::WriteLocal(const uint8_t* data, uint32_t n) {
  uint32_t done = 0;
  // write may take only part of the data, so the rest is offered again. An interrupted call is
  // repeated, and a call that takes nothing counts as a full disk. doneSize_ grows only when the
  // whole block is written.
  while (done < n) {
    const ssize_t w = ::write(localFile_, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      winError_ = LocalError(w < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<uint32_t>(w);
  }
  doneSize_ += n;
  return true;
}

bool TSrvIo::QueueAbort() {
  return WriteFrame(nullptr, 0, kReqAbort) >= 0;
}

void TSrvIo::RdData() {
  const int n = ReadFrame(frame_);
  if (replies_.AppendBlock(frame_, n)) {
    // After the first local failure winError_ stays set, so later blocks are dropped instead of
    // leaving a gap in the file. The abort flag then tells the instrument to stop sending.
    if (winError_ == 0 && !WriteLocal(replies_.block, replies_.blockFill)) abortRequested_ = true;
    replies_.blockFill = 0;
    PostEvent(kMsgRdProgress, static_cast<int32_t>(armSize_.load()),
              static_cast<int32_t>(doneSize_.load()));
  }
  if (abortRequested_) {
    // The abort frame is offered until the send queue takes it. If the end reply is already
    // waiting, there is nothing left to abort. The download itself still ends in ServerLoop, at
    // kRepRdEnd.
    while (serverRunning_ && Running) {
      if (PeekWaiting() == kRepRdEnd || QueueAbort()) break;
      IdleStep();
    }
    abortRequested_ = false;
  }
}

void TSrvIo::WrStream() {
  SkipFrame();
  PostEvent(kMsgWrProgress, static_cast<int32_t>(armSize_.load()),
            static_cast<int32_t>(doneSize_.load()));
  // The whole upload runs inside this one call, so ServerLoop handles no replies meanwhile. The
  // loop therefore has to look out for an early kRepWrEnd itself, and leaves that frame for
  // ServerLoop to read.
  while (serverRunning_ && doneSize_ < armSize_) {
    if (abortRequested_ || PeekWaiting() == kRepWrEnd) break;
    // Blocks are at most 1024 bytes, the size of sendBlock_: a file of 2500 bytes goes as 1024,
    // 1024 and 452.
    const uint32_t want = armSize_ - doneSize_ < 1024 ? armSize_ - doneSize_ : 1024;
    uint32_t got = 0;
    while (got < want) {
      const ssize_t r = ::read(localFile_, sendBlock_ + got, want - got);
      if (r < 0 && errno == EINTR) continue;
      // The file ending before armSize_ bytes were read means it shrank after WrFile measured it.
      // This is reported as EIO and the transfer is aborted.
      if (r <= 0) {
        winError_ = LocalError(r < 0 ? errno : EIO);
        abortRequested_ = true;
        break;
      }
      got += static_cast<uint32_t>(r);
    }
    // Only the bytes actually read go out.
    uint32_t queued = 0;
    while (queued < got && serverRunning_) {
      const unsigned n = got - queued < kMaxFrameData ? got - queued : kMaxFrameData;
      if (WriteFrame(sendBlock_ + queued, n, kReqWrData) >= 0) {
        queued += n;
      } else {
        // With the link down no slot will come free, so waiting would not end. While it is up, the
        // thread waits for room and offers the same piece again.
        if (!Running) break;
        SetProducerWaiting(true);
        ServerIdleStep();
        SetProducerWaiting(false);
      }
    }
    // Counts bytes handed to the send queue, which may be ahead of what the instrument has
    // received.
    doneSize_ += queued;
    PostEvent(kMsgWrProgress, static_cast<int32_t>(armSize_.load()),
              static_cast<int32_t>(doneSize_.load()));
    if (queued < got) break;
  }
  // Repeats the abort until it is queued, the instrument ends the upload itself, or the link or
  // the server stops.
  while (abortRequested_ && serverRunning_ && Running && PeekWaiting() != kRepWrEnd) {
    if (QueueAbort())
      abortRequested_ = false;
    else
      IdleStep();
  }
  // Silence is measured afresh from the end of the upload, not from before it.
  SilenceMs = 0;
  TimeoutMs = 0;
}

void TSrvIo::ServerLoop() {
  while (serverRunning_) {
    const int cmd = PeekCommand();
    // Debug and identification frames do not count as progress of a request. An instrument that
    // sends only those still runs into the limit for a missing final reply.
    if (cmd != 0 && cmd != kRepDebug && cmd != kRepIdent) requestIdleMs_ = 0;
    switch (cmd) {
      case 0: {
        if (!Running) {
          // The link has ended; its own message reports why.
          ServerIdleStep();
          break;
        }
        if (SilenceMs > kSrvSilenceMs || (requestPending_ && requestIdleMs_ > kSrvSilenceMs)) {
          // Silence, or a final reply that never came while frames went on: the connection
          // is given up as timed out.
          PostEvent(kMsgDisconnect, 2, 0);
          return;
        }
        // TimeoutMs starts again after each notice while SilenceMs runs on, so a silent link gives
        // a notice about every 5 seconds until the 30 second limit ends it.
        if (TimeoutMs > kSrvTimeoutMs) {
          PostEvent(kMsgSrvTimeout, 0, 0);
          TimeoutMs = 0;
        }
        const uint32_t spent = ServerIdleStep();
        SilenceMs += spent;
        TimeoutMs += spent;
        if (requestPending_) requestIdleMs_ += spent;
        break;
      }
      case kRepDebug:
        // While a handler still reads the buffer, the frame stays unread in the queue and is
        // peeked at again on the next turn. Directory text and find entries are held back in the
        // same way.
        if (dbgVectBusy_) {
          ServerIdleStep();
        } else {
          dbgVectBusy_ = true;
          replies_.TakeDebug(frame_, ReadFrame(frame_));
          PostEvent(kMsgDbgVect, static_cast<int32_t>(replies_.debugLen), 0);
        }
        break;
      case kRepIdent:
        replies_.vsrv = ReplyU32(frame_, ReadFrame(frame_), 0);
        PostEvent(kMsgIdent, 0, 0);
        break;
      case kRepRdSize: {
        // The frame is read before the check below, so that a stray one leaves the queue as well.
        const uint32_t size = ReplyU32(frame_, ReadFrame(frame_), 0);
        // Only a download has a size to announce: a stray one during an upload would set how
        // much of the local file goes out, and a cut upload would end as whole.
        if (!downloading_) break;
        replies_.blockFill = 0;
        armSize_ = size;
        PostEvent(kMsgRdProgress, static_cast<int32_t>(armSize_.load()),
                  static_cast<int32_t>(doneSize_.load()));
        break;
      }
      case kRepRdData:
        // Data after the end of a download would go to a descriptor its owner may have closed
        // (and the system given to another file) by now.
        if (downloading_)
          RdData();
        else
          SkipFrame();
        break;
      case kRepRdEnd:
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        // Holds the tail of the file, at most 1023 bytes, which never reached the flush limit in
        // RdData.
        if (downloading_ && replies_.blockFill && winError_ == 0)
          WriteLocal(replies_.block, replies_.blockFill);
        // Cleared before the final message is posted: its handler may close the descriptor, and
        // later data frames must not be written to it.
        downloading_ = false;
        replies_.blockFill = 0;
        PostEvent(kMsgRdFile, static_cast<int32_t>(armSize_.load()),
                  static_cast<int32_t>(doneSize_.load()));
        break;
      case kRepWrGo:
        WrStream();
        break;
      case kRepWrEnd:
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        PostEvent(kMsgWrFile, static_cast<int32_t>(armSize_.load()),
                  static_cast<int32_t>(doneSize_.load()));
        break;
      case kRepCheckFile:
      case kRepDeleteFile:
      case kRepRestoreFile:
      case kRepRename:
      case kRepCheckDir:
      case kRepCreateDir:
      case kRepRemoveDir:
      case kRepRestoreDir:
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        // Replies 9 to 16 map in order onto messages from kMsgCheckFile. Reply 12, the rename,
        // gives 0x804E + 3 = 0x8051, which WndProc turns back into index 3 of its table.
        PostEvent(kMsgCheckFile + static_cast<unsigned>(cmd - kRepCheckFile), 0, 0);
        break;
      case kRepCurrDirText:
        if (currDirBusy_) {
          ServerIdleStep();
        } else {
          // The delivered text is cleared only when new text arrives and the window has let go of
          // it, not at the moment the end reply is handled.
          if (currDirTaken_) {
            replies_.currDirLen = 0;
            replies_.currDir[0] = 0;
            currDirTaken_ = false;
          }
          const int n = ReadFrame(frame_);
          replies_.AppendCurrDir(frame_, n);
        }
        break;
      case kRepCurrDirEnd:
        // A second end while the window still reads the first one's text waits its turn: the
        // next text would be written under the reader.
        if (currDirBusy_) {
          ServerIdleStep();
          break;
        }
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        currDirBusy_ = true;
        currDirTaken_ = true;
        PostEvent(kMsgGetCurrentDir, 0, 0);
        break;
      case kRepSetCurrDir:
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        PostEvent(kMsgSetCurrentDir, 0, 0);
        break;
      case kRepFindEntry:
        if (findBusy_) {
          ServerIdleStep();
        } else {
          const int n = ReadFrame(frame_);
          replies_.TakeFind(frame_, n);
          findBusy_ = true;
          PostEvent(kMsgFind, 0, 0);
        }
        break;
      case kRepFindEnd:
        armError_ = static_cast<int32_t>(ReplyU32(frame_, ReadFrame(frame_), 0));
        PostEvent(kMsgFindEnd, 0, 0);
        break;
      case kRepTrashProgress: {
        const int n = ReadFrame(frame_);
        PostEvent(kMsgEmptyTrashProgress, static_cast<int32_t>(ReplyU32(frame_, n, 0)),
                  static_cast<int32_t>(ReplyU32(frame_, n, 4)));
        break;
      }
      case kRepTrashEnd:
      case kRepTrashCount:
      case kRepDiskSpace: {
        const int n = ReadFrame(frame_);
        int32_t* rec = cmd == kRepTrashEnd     ? replies_.trashEnd
                       : cmd == kRepTrashCount ? replies_.trashCount
                                               : replies_.diskSpace;
        {
          std::lock_guard<std::mutex> lock(wordsLock_);
          // The first word is the instrument's result and the rest are counts, four for disk space
          // and one for the trash replies. The lock keeps WndProc from copying a record that is
          // half old and half new.
          replies_.TakeWords(rec, cmd == kRepDiskSpace ? 5 : 2, frame_, n);
          armError_ = rec[0];
        }
        PostEvent(cmd == kRepTrashEnd     ? kMsgEmptyTrash
                  : cmd == kRepTrashCount ? kMsgTrashFileCnt
                                          : kMsgDiskSpace,
                  0, 0);
        break;
      }
      case kBreakCommand:
        // A Break drops the oldest waiting frame only when nothing waits for it: a reply of
        // the running request (a file's data, a listing's entries) and the identification stay.
        if (const int waiting = PeekWaiting(); waiting != 0 && !Awaited(waiting)) SkipFrame();
        break;
      default:
        // Unknown commands are taken off the queue, otherwise the same frame would be peeked at
        // forever.
        SkipFrame();
        break;
    }
  }
}

bool TSrvIo::Awaited(int reply) const {
  if (reply == kRepIdent) return true;
  // The range 4 to 25 spans the replies that belong to requests. Debug frames lie below it, so a
  // Break may drop them.
  return requestPending_ && reply >= kRepRdSize && reply <= kRepDiskSpace;
}

// --- window procedure ---

void TSrvIo::ClearBusy(std::atomic<bool>& flag) {
  // The flag falls before the wake-up, so the woken loop can take the frame it had held back.
  flag = false;
  WakeServer();
}

void TSrvIo::WndProc(SioMessage& m) {
  // After Disconnect (or the end of the connection) queued messages reach no event.
  if (!serverRunning_) return TSio::WndProc(m);
  // A handler may destroy this object. The token outlives it and tells whether members may still
  // be touched after the event.
  const auto alive = AliveToken();
  const unsigned wp = static_cast<unsigned>(m.wParam);
  const unsigned lp = static_cast<unsigned>(m.lParam);
  switch (m.msg) {
    case kMsgDisconnect:
      // Everything is shut down before OnDisconnect is called, so its handler meets a closed, idle
      // client.
      serverRunning_ = false;
      WakeServer();
      Close();
      requestPending_ = false;
      if (OnDisconnect)
        OnDisconnect(this, static_cast<short>(m.wParam & 0xFFFF),
                     static_cast<short>(m.lParam & 0xFFFF));
      return;
    case kMsgSrvTimeout:
      if (OnSrvTimeout) OnSrvTimeout(this);
      return;
    case kMsgDbgVect:
      if (OnDbgVect) OnDbgVect(this, replies_.debug, wp);
      if (*alive) ClearBusy(dbgVectBusy_);
      return;
    case kMsgIdent:
      if (OnIdent) OnIdent(this, replies_.vsrv);
      return;
    case kMsgRdFile:
    case kMsgWrFile: {
      // Released before the event, so that the handler can start the next request from inside it.
      // The other final messages do the same.
      requestPending_ = false;
      auto& ev = m.msg == kMsgRdFile ? OnRdFile : OnWrFile;
      if (ev) ev(this, wp, lp, winError_, armError_);
      return;
    }
    case kMsgRdProgress:
      if (OnRdProgress) OnRdProgress(this, wp, lp);
      return;
    case kMsgWrProgress:
      if (OnWrProgress) OnWrProgress(this, wp, lp);
      return;
    case kMsgEmptyTrashProgress:
      if (OnEmptyTrashProgress) OnEmptyTrashProgress(this, wp, lp);
      return;
    case kMsgGetCurrentDir:
      requestPending_ = false;
      if (OnGetCurrentDir) OnGetCurrentDir(this, replies_.currDir, armError_);
      if (*alive) ClearBusy(currDirBusy_);
      return;
    case kMsgFind:
      if (OnFind)
        OnFind(this, replies_.find.name, static_cast<int>(replies_.find.attr),
               static_cast<int>(replies_.find.dateTime), static_cast<int>(replies_.find.size));
      if (*alive) ClearBusy(findBusy_);
      return;
    case kMsgEmptyTrash:
    case kMsgTrashFileCnt:
    case kMsgDiskSpace: {
      requestPending_ = false;
      int32_t w[5];
      {
        std::lock_guard<std::mutex> lock(wordsLock_);
        const int32_t* rec = m.msg == kMsgEmptyTrash     ? replies_.trashEnd
                             : m.msg == kMsgTrashFileCnt ? replies_.trashCount
                                                         : replies_.diskSpace;
        // The words are copied under the lock and the events run after it is released, so a slow
        // handler does not hold up the server thread.
        std::copy(rec, rec + (m.msg == kMsgDiskSpace ? 5 : 2), w);
      }
      if (m.msg == kMsgEmptyTrash && OnEmptyTrash) OnEmptyTrash(this, w[1], w[0]);
      if (m.msg == kMsgTrashFileCnt && OnTrashFileCnt) OnTrashFileCnt(this, w[1], w[0]);
      if (m.msg == kMsgDiskSpace && OnDiskSpace) OnDiskSpace(this, w[1], w[2], w[3], w[4], w[0]);
      return;
    }
    default:
      break;
  }
  if (m.msg >= kMsgCheckFile && m.msg <= kMsgRestoreDir) {
    requestPending_ = false;
    // The order must match replies 9 to 16, because the index comes from the message number alone.
    ResultEvent* events[] = {&OnCheckFile, &OnDeleteFile, &OnRestoreFile, &OnRename,
                             &OnCheckDir,  &OnCreateDir,  &OnRemoveDir,   &OnRestoreDir};
    ResultEvent& ev = *events[m.msg - kMsgCheckFile];
    if (ev) ev(this, armError_);
    return;
  }
  if (m.msg == kMsgSetCurrentDir || m.msg == kMsgFindEnd) {
    requestPending_ = false;
    ResultEvent& ev = m.msg == kMsgFindEnd ? OnFindEnd : OnSetCurrentDir;
    if (ev) ev(this, armError_);
    return;
  }
  TSio::WndProc(m);
}

}  // namespace vrk::fm
