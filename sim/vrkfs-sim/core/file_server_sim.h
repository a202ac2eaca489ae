// The simulated instrument: a file server on a pseudo-terminal. It answers the wake-up bytes
// on the raw line, then runs the framed link from the instrument's side (the link layer is
// the client's own), identifies its version, keeps the line alive and serves requests on a
// FlashDisk. After a bye it hangs up and publishes a fresh port. Faults for tests and for
// trying the client by hand are switched on through the options and the methods below.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filemgr/core/message_loop.h"
#include "filemgr/core/sio.h"
#include "platform/pty.h"
#include "sim/vrkfs-sim/core/flash_disk.h"
#include "sim/vrkfs-sim/core/sim_ports.h"

namespace vrk::fm::sim {

enum class HandshakeMode { Ready, OldServer, OtherFirmware, Silent, WrongByte, LoneThree };

struct FsSimOptions {
  std::string root;      // the flash disk's host folder (must exist)
  std::string linkPath;  // also publish the port as this symlink
  HandshakeMode handshake = HandshakeMode::Ready;
  uint32_t version = 822;
  uint32_t keepAliveMs = 3000;
  uint32_t paceBps = 0;  // 0: as fast as the pseudo-terminal goes
  uint64_t diskBytes = 64ull << 20;
  int maxEntries = 0;              // 0: no limit on the name table
  bool oversized = false;          // result replies padded past their records
  bool unterminatedNames = false;  // listing names without their NUL
  bool longCurrentDir = false;     // a current-directory text past 2048 bytes after identifying
  FrameFaults faults;
  // Names no disk can hold, added to every listing as files that read as the name's own
  // bytes (a client must not use them locally).
  std::vector<std::string> bogusNames;
  std::string traceFolder;  // with a folder: the instrument's side writes a link trace there
};

class FileServerSim {
 public:
  explicit FileServerSim(FsSimOptions options);
  ~FileServerSim();

  bool Start();
  void Stop();
  const std::string& PortPath() const { return portPath_; }
  const std::string& LastError() const { return error_; }

  // Faults on the frames going out (this connection and the next ones).
  void SetFrameFaults(const FrameFaults& f);
  int FaultsApplied();
  void SetHandshake(HandshakeMode m) { handshake_ = m; }
  // One-off faults, acted on by the serving thread.
  void SendBreak() { breakAsked_ = true; }
  void SendDisconnect(int16_t err, int16_t v);
  // Nothing at all goes out for ms (no replies, no keep-alive).
  void Silence(uint32_t ms);
  // The final replies of the next n requests are never sent (keep-alives go on).
  void SwallowReplies(int n) { swallow_ = n; }

  int Connections() const { return connections_; }
  int Byes() const { return byes_; }
  bool LinkUp() const { return linkUp_; }

 private:
  class Peer;
  void Serve();
  bool AwaitWake();
  void RunLink();
  bool Reply(int cmd, const void* data, unsigned len, bool final = true);
  bool ReplyResult(int cmd, int32_t result);
  bool ReplyWords(int cmd, const int32_t* w, int n);
  bool Queue(const void* data, unsigned len, int cmd);
  // Reads one request's frames of one command up to the NUL (or count bytes).
  bool ReadPath(int cmd, std::string& out);
  bool ReadRecord(int cmd, uint8_t* out, size_t n);
  bool WaitFrame(uint32_t ms);
  void Handle(int cmd);
  void DoRdFile(const std::string& path);
  void DoWrFile(const uint8_t* header, const std::string& path);
  void DoFind(uint32_t mask, const std::string& path);
  bool Pause();

  FsSimOptions options_;
  FlashDisk disk_;
  PtyPair pty_;
  std::string portPath_;
  std::string error_;
  PumpedMessageLoop loop_;
  std::unique_ptr<Peer> peer_;
  FaultPort* faultPort_ = nullptr;
  std::mutex faultMutex_;
  FrameFaults faults_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<HandshakeMode> handshake_;
  std::atomic<bool> breakAsked_{false};
  std::atomic<bool> disconnectAsked_{false};
  std::atomic<int32_t> disconnectWords_{0};
  std::atomic<uint64_t> silentUntil_{0};
  std::atomic<int> swallow_{0};
  std::atomic<int> connections_{0}, byes_{0};
  std::atomic<bool> linkUp_{false};
  uint32_t lastSent_ = 0;
  bool bye_ = false;
};

}  // namespace vrk::fm::sim
