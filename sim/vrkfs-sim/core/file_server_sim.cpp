/*
 * Plays the instrument's end of a file-transfer link on a pseudo-terminal, carrying out a client's
 * requests on a simulated disk. Start opens the port and runs Serve on a thread, which alternates
 * between AwaitWake, waiting for the eight wake-up bytes, and RunLink, which builds a Peer and
 * passes each waiting request to Handle. Answers go through Reply to Queue, which waits while the
 * send ring is full. Calls from outside leave breaks, disconnects and silences as requests that
 * the link's thread picks up, while frame faults reach the running port under faultMutex_. Stop
 * must join the thread before it closes the port.
 */
#include "sim/vrkfs-sim/core/file_server_sim.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/clock.h"

namespace vrk::fm::sim {

namespace {

// Both AwaitWake and Peer::OnLineNoise look for this sequence. Its eight values all differ, and
// the matcher in OnLineNoise depends on that: after a mismatch, the only prefix that can still be
// alive is a single 0x01.
const uint8_t kWake[8] = {0x01, 0x10, 0x02, 0x20, 0x04, 0x40, 0x08, 0x80};

// Keeps the polling loops from taking a whole processor while nothing arrives.
void Nap() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// The instrument's end of the link; it notices a client that starts over with the wake-up
// bytes while the link still runs (a client that went away without a bye).
class FileServerSim::Peer : public TSio {
 public:
  using TSio::TSio;
  // Raised by the matcher and read by RunLink's loop. Nothing clears it, because each link gets a
  // new Peer.
  std::atomic<bool> rewake{false};

  // Waits for room in the send ring, woken as soon as the client frees slots.
  void WaitForRoom() {
    // The flag is up for just one idle step. Waking does not promise a free slot, so Queue tries
    // its frame again and comes back here if needed.
    SetProducerWaiting(true);
    ServerIdleStep();
    SetProducerWaiting(false);
  }

 protected:
  // Counts how many wake-up bytes have come in a row. A byte that breaks the run may itself begin
  // a new one, hence 1 rather than 0: in 01 10 01 10 02 the third byte sets the count back to 1
  // and the match goes on from there.
  void OnLineNoise(uint8_t b) override {
    if (b == kWake[matched_])
      ++matched_;
    else
      matched_ = b == kWake[0] ? 1 : 0;
    if (matched_ == 8) {
      // These eight bytes are used up here. RunLink then ends, and AwaitWake answers the next
      // complete wake-up the client sends.
      rewake = true;
      matched_ = 0;
    }
  }

 private:
  int matched_ = 0;
};

// The later members read options_, not the parameter, which has been moved from by then. This
// needs options_ to be declared before them in the class.
FileServerSim::FileServerSim(FsSimOptions options)
    : options_(std::move(options)),
      disk_(options_.root, options_.diskBytes, options_.maxEntries),
      faults_(options_.faults),
      handshake_(options_.handshake) {}

// Destroying a std::thread that is still joinable would terminate the program, so the thread is
// joined first.
FileServerSim::~FileServerSim() {
  Stop();
}

// The port is opened on the caller's thread, so a failure can be returned with its reason in
// error_, and portPath_ is set before the thread exists.
bool FileServerSim::Start() {
  if (!pty_.Open(options_.linkPath)) {
    error_ = std::strerror(pty_.LastError());
    return false;
  }
  portPath_ = pty_.SlavePath();
  // Has to precede the thread; after an earlier Stop the flag is still true and Serve would return
  // at once.
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void FileServerSim::Stop() {
  stop_ = true;
  // The check makes Stop harmless without a Start and when called twice, as happens when the
  // destructor follows an explicit Stop.
  if (thread_.joinable()) thread_.join();
  pty_.Close();
}

// The faults are kept for links still to come and also given to the running port. The lock keeps
// RunLink from withdrawing faultPort_ between the test and the call.
void FileServerSim::SetFrameFaults(const FrameFaults& f) {
  std::lock_guard<std::mutex> lock(faultMutex_);
  faults_ = f;
  if (faultPort_) faultPort_->SetFaults(f);
}

// The count belongs to the current link's port, so it reads 0 between links and starts afresh with
// each one.
int FileServerSim::FaultsApplied() {
  std::lock_guard<std::mutex> lock(faultMutex_);
  return faultPort_ ? faultPort_->FaultsApplied() : 0;
}

// Packs err into the low half and v into the high half. Going through uint16_t stops a negative
// err from filling the high half with ones: err -1 and v 2 give 0x0002FFFF.
void FileServerSim::SendDisconnect(int16_t err, int16_t v) {
  disconnectWords_ = static_cast<int32_t>(static_cast<uint16_t>(err) |
                                          static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
  // Set after the words, so the link's thread finds them ready when it sees the flag.
  disconnectAsked_ = true;
}

// Each call replaces the deadline, so a shorter silence cuts a longer one and 0 ends it.
void FileServerSim::Silence(uint32_t ms) {
  silentUntil_ = GetClock().Milliseconds() + ms;
}

void FileServerSim::Serve() {
  while (!stop_) {
    // AwaitWake returns false only when stopping, so this leads straight out of the loop.
    if (!AwaitWake()) continue;
    RunLink();
    // A link that ended in another way, such as a new wake-up or a disconnect, keeps the same port
    // and just waits for the next wake-up.
    if (bye_ && !stop_) {
      // The client sees the line drop; a fresh port takes the published name.
      ++byes_;
      pty_.Close();
      if (!pty_.Open(options_.linkPath)) {
        error_ = std::strerror(pty_.LastError());
        // Without a port there is nothing left to serve, so the thread ends with the reason in
        // error_.
        return;
      }
      portPath_ = pty_.SlavePath();
    }
  }
}

// Slides the last eight bytes through a window, so a wake-up is found at any offset and across
// reads. Only Ready leads to a link; the other modes answer in their own way, or not at all, and
// go on listening.
bool FileServerSim::AwaitWake() {
  uint8_t window[8] = {};
  int have = 0;
  while (!stop_) {
    uint8_t buf[64];
    const int n = pty_.Read(buf, sizeof buf, 20);
    if (n <= 0) {
      // A failed read may return at once, so the nap keeps the loop from spinning.
      if (n < 0) Nap();
      continue;
    }
    for (int i = 0; i < n; ++i) {
      std::memmove(window, window + 1, 7);
      window[7] = buf[i];
      if (have < 8) ++have;
      if (have < 8 || std::memcmp(window, kWake, 8) != 0) continue;
      // Demands eight new bytes before the next match, so one wake-up is answered once.
      have = 0;
      // Read afresh at each wake-up, so a changed mode applies from the next one.
      switch (handshake_.load()) {
        case HandshakeMode::Ready:
          pty_.Write("3\x89", 2);
          return true;
        case HandshakeMode::OldServer:
          pty_.Write("3\x88", 2);
          break;
        case HandshakeMode::OtherFirmware:
          pty_.Write("2", 1);
          break;
        case HandshakeMode::Silent:
          break;
        case HandshakeMode::WrongByte:
          pty_.Write("x", 1);
          break;
        case HandshakeMode::LoneThree:
          pty_.Write("3", 1);
          break;
      }
    }
  }
  return false;
}

bool FileServerSim::Queue(const void* data, unsigned len, int cmd) {
  // A Break asked for goes out in the middle of a reply too, not only between requests.
  if (breakAsked_.exchange(false)) peer_->RequestBreak();
  // A negative result means the frame found no room, so it is tried again until it fits. The test
  // of the link and of stop_ inside the loop keeps a vanished client from holding the thread here.
  while (peer_->WriteFrame(data, len, cmd) < 0) {
    if (breakAsked_.exchange(false)) peer_->RequestBreak();
    if (!peer_->IsRunning() || stop_) return false;
    peer_->WaitForRoom();
  }
  // Any frame sent postpones the keep-alive in RunLink.
  lastSent_ = GetClock().TickCount();
  return true;
}

bool FileServerSim::Reply(int cmd, const void* data, unsigned len, bool final) {
  // A swallowed reply reports success, so the handler carries on as if the client had received it.
  // Frames that are not final, such as sizes, records and progress, are neither swallowed nor
  // padded here.
  if (final && swallow_ > 0) {
    --swallow_;
    return true;
  }
  // A 4-byte result goes out as 256 bytes, the last 252 of them 0x5A.
  if (options_.oversized && final && len < 256) {
    uint8_t padded[256] = {};
    std::memcpy(padded, data, len);
    std::memset(padded + len, 0x5A, sizeof padded - len);
    return Queue(padded, sizeof padded, cmd);
  }
  return Queue(data, len, cmd);
}

bool FileServerSim::ReplyResult(int cmd, int32_t result) {
  uint8_t w[4];
  le::PutU32(w, static_cast<uint32_t>(result));
  return Reply(cmd, w, 4);
}

bool FileServerSim::ReplyWords(int cmd, const int32_t* words, int n) {
  uint8_t w[20];
  if (n < 0 || n > 5) return false;  // a reply holds at most five words
  for (int i = 0; i < n; ++i) le::PutU32(w + 4 * i, static_cast<uint32_t>(words[i]));
  // Command 22 reports progress while the trash is emptied; the closing answer is 23, so 22 is not
  // final.
  return Reply(cmd, w, static_cast<unsigned>(4 * n), cmd != 22);
}

// Only looks for a frame and leaves it unread for the caller. It gives up early when the link ends
// or Stop is called.
bool FileServerSim::WaitFrame(uint32_t ms) {
  Clock& clock = GetClock();
  const uint32_t start = clock.TickCount();
  while (!stop_ && peer_->IsRunning()) {
    if (peer_->PeekCommand() != 0) return true;
    if (clock.TickCount() - start >= ms) return false;
    Nap();
  }
  return false;
}

// Joins the frames of one command until a zero byte ends the path. A path of 300 characters with
// its zero may come as 256 and 45 bytes. A frame of another command ends the read with false and
// stays queued for RunLink.
bool FileServerSim::ReadPath(int cmd, std::string& out) {
  out.clear();
  uint8_t buf[256];
  for (;;) {
    if (!WaitFrame(5000) || peer_->PeekCommand() != cmd) return false;
    const int n = peer_->ReadFrame(buf);
    for (int i = 0; i < n; ++i) {
      if (buf[i] == 0) return true;
      out += static_cast<char>(buf[i]);
    }
    // Bounds a path whose terminator never comes.
    if (out.size() > 1100) return false;
  }
}

// A short frame returns false and leaves zeros in the rest of out, because buf starts out cleared.
// n may be at most 256, the size of buf.
bool FileServerSim::ReadRecord(int cmd, uint8_t* out, size_t n) {
  if (!WaitFrame(5000) || peer_->PeekCommand() != cmd) return false;
  uint8_t buf[256] = {};
  const int got = peer_->ReadFrame(buf);
  std::memcpy(out, buf, n);
  return got >= static_cast<int>(n);
}

// True while a silence lasts. RunLink then skips both requests and keep-alives, and a waiting
// request is handled once the silence is over.
bool FileServerSim::Pause() {
  if (GetClock().Milliseconds() >= silentUntil_) return false;
  Nap();
  return true;
}

void FileServerSim::RunLink() {
  auto port = std::make_unique<FaultPort>(std::make_unique<PtyMasterPort>(pty_, options_.paceBps));
  peer_ = std::make_unique<Peer>(loop_);
  {
    std::lock_guard<std::mutex> lock(faultMutex_);
    // A plain pointer for the fault calls, since ownership of the port passes to the peer below.
    // Setting it and the faults under one lock means a concurrent SetFrameFaults is never missed.
    faultPort_ = port.get();
    port->SetFaults(faults_);
  }
  if (!options_.traceFolder.empty()) peer_->SetTraceFolder(options_.traceFolder);
  peer_->StartLink(std::move(port), !options_.traceFolder.empty(), 3);
  ++connections_;
  linkUp_ = true;
  bye_ = false;
  uint8_t v[4];
  le::PutU32(v, options_.version);
  // The version goes out as command 2 before any request is looked at.
  Queue(v, 4, 2);
  if (options_.longCurrentDir) {
    uint8_t text[256];
    std::memset(text, 'D', sizeof text);
    // Twelve frames of 256 bytes make 3072 characters with no terminator, followed by a normal
    // result.
    for (int i = 0; i < 12; ++i) Queue(text, sizeof text, 17);
    ReplyResult(18, 0);
  }
  bool ending = false;
  uint32_t endAt = 0;
  Clock& clock = GetClock();
  while (!stop_ && peer_->IsRunning() && !peer_->rewake && !bye_) {
    loop_.Pump();
    if (breakAsked_.exchange(false)) peer_->RequestBreak();
    if (disconnectAsked_.exchange(false)) {
      uint8_t w[4];
      le::PutU32(w, static_cast<uint32_t>(disconnectWords_.load()));
      Queue(w, 4, kMaxCommand);
      // The link stays up for a while after the disconnect is queued, so that the frame can leave
      // before Close.
      ending = true;
      endAt = clock.TickCount();
    }
    if (ending && clock.TickCount() - endAt > 1000) break;
    // Comes after the break and disconnect checks, so those still go out during a silence.
    if (Pause()) continue;
    const int cmd = peer_->PeekCommand();
    if (cmd == 0 || cmd == 127) {
      // Measured from the last frame of any kind, so a busy link carries no keep-alives.
      if (clock.TickCount() - lastSent_ >= options_.keepAliveMs) {
        const uint8_t dbg[4] = {0, 0, 0, 0};
        Queue(dbg, 4, 1);
      }
      Nap();
      continue;
    }
    Handle(cmd);
  }
  peer_->Close();
  {
    std::lock_guard<std::mutex> lock(faultMutex_);
    // Withdrawn before the peer is destroyed, so that SetFrameFaults and FaultsApplied cannot
    // reach a port that is gone.
    faultPort_ = nullptr;
  }
  peer_.reset();
  linkUp_ = false;
}

// Every case must take its frame off the queue, or RunLink would meet the same one again. Request
// and reply numbers are separate sets: 9 is a request to restore and also the reply to request 7.
void FileServerSim::Handle(int cmd) {
  std::string path, other;
  switch (cmd) {
    case 3:
      if (ReadPath(3, path))
        DoRdFile(path);
      else
        ReplyResult(6, kFsBadPath);
      return;
    case 4: {
      uint8_t head[12] = {};
      if (!ReadRecord(4, head, sizeof head) || !ReadPath(5, path)) {
        ReplyResult(8, kFsBadPath);
        return;
      }
      DoWrFile(head, path);
      return;
    }
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15: {
      // This choice and the one that runs the disk operation list the same commands, so a new one
      // must be added to both and to the case labels.
      const int reply = cmd == 7    ? 9
                        : cmd == 8  ? 10
                        : cmd == 9  ? 11
                        : cmd == 13 ? 14
                        : cmd == 14 ? 15
                                    : 16;
      if (!ReadPath(cmd, path)) {
        ReplyResult(reply, kFsBadPath);
        return;
      }
      const int32_t r = cmd == 7    ? disk_.Check(path)
                        : cmd == 8  ? disk_.DeleteFile(path)
                        : cmd == 9  ? disk_.Restore(path, false)
                        : cmd == 13 ? disk_.CreateDir(path)
                        : cmd == 14 ? disk_.RemoveDir(path)
                                    : disk_.Restore(path, true);
      ReplyResult(reply, r);
      return;
    }
    case 10:
      if (!ReadPath(10, path) || !ReadPath(11, other)) {
        ReplyResult(12, kFsBadPath);
        return;
      }
      ReplyResult(12, disk_.Rename(path, other));
      return;
    case 18: {
      uint8_t mask[4] = {};
      if (!ReadRecord(18, mask, sizeof mask) || !ReadPath(19, path)) {
        ReplyResult(21, kFsBadPath);
        return;
      }
      DoFind(le::GetU32(mask), path);
      return;
    }
    case 20: {
      peer_->SkipFrame();
      int32_t n = 0;
      // Counted before emptying, since the final answer reports how many entries there were.
      disk_.TrashCount(n);
      disk_.EmptyTrash([&](uint32_t i, uint32_t total) {
        const int32_t w[2] = {static_cast<int32_t>(total), static_cast<int32_t>(i)};
        ReplyWords(22, w, 2);
      });
      const int32_t end[2] = {0, n};
      ReplyWords(23, end, 2);
      return;
    }
    case 21: {
      peer_->SkipFrame();
      int32_t n = 0;
      const int32_t r = disk_.TrashCount(n);
      const int32_t w[2] = {r, n};
      ReplyWords(24, w, 2);
      return;
    }
    case 22: {
      peer_->SkipFrame();
      int32_t w[5] = {0};
      // w[0] stays 0 as the result word, and the disk fills the other four.
      disk_.Space(w[1], w[2], w[3], w[4]);
      ReplyWords(25, w, 5);
      return;
    }
    case 23:
      peer_->SkipFrame();
      // No reply is sent; RunLink ends and Serve replaces the port.
      bye_ = true;
      return;
    default:
      // Stray frames (an abort outside a transfer, data after one) are dropped.
      peer_->SkipFrame();
      return;
  }
}

void FileServerSim::DoRdFile(const std::string& path) {
  // A listed name no disk holds reads as its own bytes.
  for (const std::string& name : options_.bogusNames) {
    // The name must be the whole last component: for "AB", a path ending in "\AB" matches but
    // "\XAB" does not. The length test comes first because it keeps the index of the backslash
    // from going below zero.
    if (path.size() <= name.size() || path.compare(path.size() - name.size(), name.size(), name) ||
        path[path.size() - name.size() - 1] != '\\')
      continue;
    uint8_t w[4];
    le::PutU32(w, static_cast<uint32_t>(name.size()));
    if (Reply(4, w, 4, false) && Queue(name.data(), static_cast<unsigned>(name.size()), 5))
      ReplyResult(6, kFsOk);
    return;
  }
  std::string host;
  uint64_t size = 0;
  if (int32_t e = disk_.OpenRead(path, host, size)) {
    ReplyResult(6, e);
    return;
  }
  // O_NOFOLLOW refuses a symbolic link as the file itself.
  const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ReplyResult(6, kFsNoFile);
    return;
  }
  uint8_t w[4];
  le::PutU32(w, static_cast<uint32_t>(size));
  Reply(4, w, 4, false);
  uint8_t buf[256];
  for (;;) {
    // Looked at before each block, so the client can abort a long read with command 2. A file of
    // 600 bytes goes out as 256, 256 and 88.
    if (peer_->PeekCommand() == 2) {
      peer_->SkipFrame();
      ::close(fd);
      ReplyResult(6, kFsAborted);
      return;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    if (!Queue(buf, static_cast<unsigned>(n), 5)) break;
  }
  ::close(fd);
  ReplyResult(6, kFsOk);
}

void FileServerSim::DoWrFile(const uint8_t* head, const std::string& path) {
  const uint32_t attr = le::GetU32(head), stamp = le::GetU32(head + 4), size = le::GetU32(head + 8);
  std::string temp;
  // The data goes to a temporary file first. Once this succeeds, each way out must call AbortWrite
  // or CommitWrite.
  if (int32_t e = disk_.BeginWrite(path, attr, stamp, size, temp)) {
    ReplyResult(8, e);
    return;
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    disk_.AbortWrite();
    ReplyResult(8, kFsDiskFull);
    return;
  }
  // The empty frame tells the client that the write was accepted. For a size of 0 the loop is
  // skipped and the file is committed at once.
  Reply(7, nullptr, 0, false);
  uint32_t received = 0;
  uint8_t buf[256];
  bool ok = true;
  while (received < size) {
    if (!WaitFrame(35000)) {
      ok = false;
      break;
    }
    const int cmd = peer_->PeekCommand();
    if (cmd != 6) {
      // An abort is consumed here; any other command stays queued and is handled after this write
      // has been answered.
      if (cmd == 2) peer_->SkipFrame();
      ok = false;
      break;
    }
    const int n = peer_->ReadFrame(buf);
    // Bytes beyond the announced size are dropped: for 300 bytes sent as two full frames, the
    // second contributes 44.
    const uint32_t take =
        static_cast<uint32_t>(n) < size - received ? static_cast<uint32_t>(n) : size - received;
    // A failed write does not stop the loop, so the client's remaining frames are still taken
    // before it gets the error.
    if (::write(fd, buf, take) != static_cast<ssize_t>(take)) ok = false;
    received += take;
  }
  ::close(fd);
  if (!ok) {
    disk_.AbortWrite();
    ReplyResult(8, kFsAborted);
    return;
  }
  ReplyResult(8, disk_.CommitWrite());
}

void FileServerSim::DoFind(uint32_t mask, const std::string& path) {
  std::vector<FlashEntry> entries;
  if (int32_t e = disk_.List(path, mask, entries)) {
    ReplyResult(21, e);
    return;
  }
  // Added after the listing, so these names appear whatever the mask and path.
  for (const std::string& name : options_.bogusNames)
    entries.push_back({name, 0x20, FlashDisk::DosStamp(0x5E0BE100), name.size()});
  for (const FlashEntry& e : entries) {
    uint8_t rec[256] = {};
    le::PutU32(rec, e.attr);
    le::PutU32(rec + 4, e.stamp);
    le::PutU32(rec + 8, static_cast<uint32_t>(e.size));
    size_t len;
    if (options_.unterminatedNames) {
      // Repeats the name up to byte 119 with no zero: "AB" becomes "ABAB...".
      for (size_t i = 12; i < 120; ++i)
        rec[i] = static_cast<uint8_t>(e.name[(i - 12) % e.name.size()]);
      len = options_.oversized ? 256 : 120;
    } else {
      // At most 107 characters, so that with 12 bytes of header and the zero a record stays within
      // 120. A name of 8 gives 21 bytes.
      const size_t n = e.name.size() < 107 ? e.name.size() : 107;
      std::memcpy(rec + 12, e.name.data(), n);
      len = options_.oversized ? 256 : 12 + n + 1;
      if (options_.oversized) std::memset(rec + 12 + n + 1, 'X', 256 - 13 - n);
    }
    if (!Reply(20, rec, static_cast<unsigned>(len), false)) return;
  }
  // A finished listing ends with this code rather than kFsOk, even when it had no entries.
  ReplyResult(21, kFsSearchDone);
}

}  // namespace vrk::fm::sim
