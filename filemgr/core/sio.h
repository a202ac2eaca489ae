// The link layer to an instrument's file server: opens the COM port, lets a derived class run
// its start-up exchange on the raw port, then a link thread moves information frames both ways
// through two 8-slot rings with go-back-N recovery (reject and poll). Callers never block and
// never touch the port while the link runs; the end of the link is posted to the component's
// hidden window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "filemgr/core/message_loop.h"
#include "filemgr/core/sio_codec.h"
#include "platform/serial_port.h"
#include "platform/thread.h"

namespace vrk::fm {

// Results of opening a connection; 6 to 11 come from the file-server handshake.
enum SioOpenResult : int {
  kSioOk = 0,
  kSioPortOpen = 1,
  kSioSystemCall = 2,
  kSioDsrOff = 3,
  kSioCtsOff = 4,
  kSioTraceFile = 5,
  kSioHandshakeWrite = 6,
  kSioHandshakeRead = 7,
  kSioOldFirmware = 8,
  kSioOtherFirmware = 9,
  kSioWrongAnswer = 10,
  kSioNoAnswer = 11,
};

inline constexpr unsigned kMsgLinkEnded = 0x8046;  // wParam reason, lParam value
inline constexpr int kRingSlots = 8;
inline constexpr uint32_t kIdleStepMs = 30;
inline constexpr uint32_t kPollIntervalMs = 800;
// What PeekCommand gives once after the peer's Break frame.
inline constexpr int kBreakCommand = 127;

struct TSioFrame {
  int32_t cmd = 0;
  int32_t len = 0;
  uint8_t data[kMaxFrameData] = {};
};

// A worker that calls one method once and ends when it returns. It starts at construction;
// its owner clears the loop's running flag, then stops and joins it.
class TIoThread {
 public:
  explicit TIoThread(std::function<void()> method);
  ~TIoThread();
  void Terminate() { thread_.Terminate(); }
  bool WaitFor(uint32_t ms = Thread::kInfinite) { return thread_.WaitFor(ms); }

 private:
  Thread thread_;
};

class TSio {
 public:
  using PortOpener = std::function<std::unique_ptr<SerialPort>(int port, int* error)>;

  explicit TSio(MessageLoop& loop);
  virtual ~TSio();
  TSio(const TSio&) = delete;
  TSio& operator=(const TSio&) = delete;

  // Where COM n comes from (the port map by default); tests hand in memory ports.
  void SetPortOpener(PortOpener opener) { opener_ = std::move(opener); }
  // Folder of the trace file (the current directory when empty).
  void SetTraceFolder(std::string folder) { traceFolder_ = std::move(folder); }

  int Open(int port, bool trace);
  // The peer's side: runs the link on a port that is already set up, with no modem checks and
  // no handshake.
  void StartLink(std::unique_ptr<SerialPort> port, bool trace = false, int tracePort = 0);
  void Close();
  void ClosePort();

  // Queues one information frame: the bytes taken (min(len, 256)), or -1 when refused (link
  // down, ring full, command outside 1..511).
  int WriteFrame(const void* data, unsigned len, int cmd);
  bool CanWrite();
  bool WaitCanWrite();
  // Free send slots.
  int FreeSlots();

  int PeekCommand();
  int ReadFrame(void* buf);
  void SkipFrame();
  bool IsCtsOn();
  bool IsRunning() const { return Running.load(); }

  void PostEvent(unsigned msg, int32_t wParam, int32_t lParam);
  void PostEvent2(unsigned msg, int32_t wParam, uint16_t lo, uint16_t hi) {
    PostEvent(msg, wParam, static_cast<int32_t>((uint32_t{hi} << 16) + lo));
  }

  uint32_t RecvSobCnt() const { return recvSobCnt_; }
  uint32_t RecvErrCnt() const { return recvErrCnt_; }
  uint32_t RecvReqCnt() const { return recvReqCnt_; }
  uint32_t SendErrCnt() const { return sendErrCnt_; }
  uint32_t SendReqCnt() const { return sendReqCnt_; }
  uint32_t ComRdErrCnt() const { return comRdErrCnt_; }
  uint32_t ComWrErrCnt() const { return comWrErrCnt_; }
  // Path of the trace file of the last Open with tracing (empty when none).
  const std::string& TracePath() const { return tracePath_; }

  // The peer sends a Break frame at its next opportunity (simulated instruments only).
  void RequestBreak() { breakPending_ = true; }

 protected:
  virtual int Handshake() { return 0; }
  virtual void WndProc(SioMessage&) {}
  // A byte the receiver passed over while looking for a frame.
  virtual void OnLineNoise(uint8_t) {}

  // Raw port access for the handshake, before the link runs.
  // One byte, or -1 when none came within waitMs.
  int ReadByte(uint32_t waitMs = 0);
  void PutRawByte(uint8_t b);
  bool FlushRaw();
  void IdleStep();
  // The command of the oldest waiting frame, 0 when none (a Break is not reported here).
  int WaitingCommand();

  // The server side's idle wait: returns early when the link or the main thread calls
  // WakeServer. Returns the milliseconds that passed.
  uint32_t ServerIdleStep();
  void WakeServer();
  // A producer that waits for room in the send ring says so: the link thread then wakes it as
  // soon as the peer frees slots, and sends what it queues without an idle step in between.
  void SetProducerWaiting(bool waiting) { producerWaiting_ = waiting; }

  std::atomic<bool> Running{false};
  std::atomic<uint32_t> SilenceMs{0};
  std::atomic<uint32_t> TimeoutMs{0};
  std::atomic<bool> BreakReceived{false};
  // Producers of the send ring (main thread, server thread) take turns here.
  std::recursive_mutex sendMutex_;
  // False once the component is gone: a procedure whose handler destroyed it stops there.
  std::shared_ptr<bool> AliveToken() const { return alive_; }

 private:
  void ResetState();
  void LinkLoop();
  bool NextByte(uint8_t& b);
  void HandleFrame(SioFrameParser::Result r);
  void CountBadFrame(const char* token, int ns, int nr, int consumer);
  void ServiceLink();
  // An information frame may go out now (step 4 of ServiceLink applies).
  bool IFrameReady() const;
  // ServiceLink has something to send: an information frame, or an Ack with news.
  bool WorkReady() const;
  // Received frames wait for the reader.
  bool Unconsumed() const;
  // Waits, at most an idle step, until a producer queues a frame or the reader takes one.
  void AwaitWork();
  void NotifyWork();
  void SendS(int type);
  void SendI(int slot);
  void TransmitFrame(size_t n);
  void Trace(const char* token, int a = -1, int b = -1, int c = -1);
  void TraceFlush();
  void FinishTrace();
  bool ValidPeerNR(int nr) const;

  MessageLoop& loop_;
  MessageLoop::Handle window_;
  PortOpener opener_;
  std::string traceFolder_;
  std::string tracePath_;
  bool trace_ = false;
  int traceFd_ = -1;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<TIoThread> linkThread_;

  TSioFrame sendRing_[kRingSlots];
  TSioFrame recvRing_[kRingSlots];

  // Sequence state. The link thread writes all but SendProducer (the producers) and
  // RecvConsumer (the reader); a slot is filled before the index that publishes it moves.
  bool RejectSent = false;
  std::atomic<int> ExpectedNS{0};
  int OwnNR = 7;
  std::atomic<int> RecvConsumer{7};
  bool RejectPending = false, PollAnswerPending = false, PollOutstanding = false;
  int LastSentNS = 7;
  int MaxSentNS = 7;  // the farthest frame sent since PeerNR: a valid N(R) lies up to it
  int NextToSend = 0;
  std::atomic<int> PeerNR{7};
  int PeerConsumer = 7;
  std::atomic<int> SendProducer{0};
  uint32_t LastSendTick = 0;
  uint8_t sentCtl1_ = 7, sentCtl2_ = 7;
  std::atomic<bool> breakPending_{false};
  // CTS as the link thread last saw it; the port is the link thread's while it runs.
  std::atomic<bool> ctsOn_{true};

  SioFrameParser parser_;
  uint8_t rxBuf_[2048];
  int rxPos_ = 0, rxCount_ = 0;
  uint8_t txBuf_[1024];
  size_t txFill_ = 0;
  char traceBuf_[1024];
  size_t traceFill_ = 0;
  int traceCol_ = 0;

  std::atomic<uint32_t> recvSobCnt_{0}, recvErrCnt_{0}, recvReqCnt_{0}, sendErrCnt_{0},
      sendReqCnt_{0}, comRdErrCnt_{0}, comWrErrCnt_{0};

  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  uint64_t wakeCount_ = 0;

  // Frames queued or taken so far: the link thread waits on it for work of its own side.
  std::mutex workMutex_;
  std::condition_variable workCv_;
  uint64_t workCount_ = 0;
  std::atomic<bool> producerWaiting_{false};
  bool slotsFreed_ = false;  // link thread: freed slots woke a waiting producer

  std::shared_ptr<bool> alive_;
};

}  // namespace vrk::fm
