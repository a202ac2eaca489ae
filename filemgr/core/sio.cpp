/*
 * Runs a full-duplex, sequence-numbered link over a serial port: callers fill one ring and empty
 * another, and a link thread does the port traffic between them. Open or StartLink resets the
 * sequence state and starts that thread last. LinkLoop pulls bytes through NextByte, feeds the
 * parser and hands completed frames to HandleFrame, which mostly notes what is due; ServiceLink
 * puts it on the line once the receive buffer is empty. The ring indexes count modulo 8 and cross
 * threads as atomics. Close joins the thread before it releases the trace and the port.
 */
#include "filemgr/core/sio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/byte_order.h"
#include "platform/clock.h"

namespace vrk::fm {

namespace {

// Steps forward from one index to another on the 8-slot circle, so wrapped indexes compare
// correctly: from 6 to 1 is (1 - 6) & 7 = 3.
int Dist(int from, int to) {
  return (to - from) & 7;
}

}  // namespace

TIoThread::TIoThread(std::function<void()> method)
    : thread_([m = std::move(method)](Thread&) { m(); }) {
  thread_.Resume();
}

// The method must already be on its way out when this runs, which is why Close clears Running and
// wakes the link thread's wait first.
TIoThread::~TIoThread() {
  thread_.Terminate();
  thread_.WaitFor();
}

TSio::TSio(MessageLoop& loop)
    : loop_(loop), opener_([](int port, int* error) { return OpenComPort(port, error); }) {
  // Must exist before the window procedure is made, since the lambda keeps its own copy. A message
  // delivered after destruction then finds false and stops before it touches this object.
  alive_ = std::make_shared<bool>(true);
  window_ = loop_.Allocate([this, alive = alive_](SioMessage& m) {
    if (*alive) WndProc(m);
  });
  ResetState();
}

TSio::~TSio() {
  Close();
  *alive_ = false;
  loop_.Release(window_);
}

// Starts both directions at frame 0. The indexes that mean "last one done" begin at 7, the slot
// before 0, and those that mean "next one" begin at 0. Both peers must start this way, or the
// first frame looks out of order. The link thread must not be running here, as most of these
// fields are plain variables.
void TSio::ResetState() {
  RejectSent = false;
  ExpectedNS = 0;
  OwnNR = 7;
  RecvConsumer = 7;
  RejectPending = PollAnswerPending = PollOutstanding = false;
  LastSentNS = 7;
  MaxSentNS = 7;
  NextToSend = 0;
  PeerNR = 7;
  PeerConsumer = 7;
  SendProducer = 0;
  LastSendTick = 0;
  sentCtl1_ = 7;
  sentCtl2_ = 7;
  breakPending_ = false;
  parser_.Reset();
  // Reset leaves the statistics alone, so the SYN count is cleared separately.
  parser_.synCount = 0;
  rxPos_ = rxCount_ = 0;
  txFill_ = 0;
  traceFill_ = 0;
  traceCol_ = 0;
  recvSobCnt_ = recvErrCnt_ = recvReqCnt_ = sendErrCnt_ = sendReqCnt_ = 0;
  comRdErrCnt_ = comWrErrCnt_ = 0;
  BreakReceived = false;
  SilenceMs = 0;
  TimeoutMs = 0;
}

// Brings the link up in a fixed order: port, line settings, modem lines, handshake, trace file,
// thread. The handshake has the port to itself because the link thread starts last. Returns the
// code of the first step that fails, and a nonzero handshake result is passed on as it is.
int TSio::Open(int port, bool trace) {
  Close();
  trace_ = trace;
  ResetState();
  int err = 0;
  port_ = opener_(port, &err);
  if (!port_) return kSioPortOpen;
  PortSettings s;
  s.baud = 115200;
  s.dataBits = 8;
  s.parity = Parity::None;
  s.stopBits = 1;
  s.rtsCts = false;
  s.dtr = true;
  if (!port_->Configure(s)) return kSioSystemCall;
  Clock& clock = GetClock();
  clock.Sleep(100);
  const uint32_t start = clock.TickCount();
  ModemLines lines;
  // Waits up to 500 ms for both DSR and CTS, reading the lines at least once. The unsigned
  // difference stays right when the tick counter wraps. The last reading then decides which error
  // is returned, DSR before CTS.
  for (;;) {
    if (!port_->ModemStatus(lines)) return kSioSystemCall;
    if (lines.dsr && lines.cts) break;
    if (clock.TickCount() - start >= 500) break;
    IdleStep();
  }
  if (!lines.dsr) return kSioDsrOff;
  if (!lines.cts) return kSioCtsOff;
  if (int r = Handshake(); r != 0) return r;
  if (trace_) {
    const CalendarTime t = clock.Now();
    char name[64];
    // Port 3 at 09:05:07 gives "3_090507.txt".
    std::snprintf(name, sizeof name, "%d_%02d%02d%02d.txt", port, t.hour, t.minute, t.second);
    tracePath_ = traceFolder_.empty() ? name : traceFolder_ + "/" + name;
    // Never through a symlink someone left in the folder.
    traceFd_ =
        ::open(tracePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (traceFd_ < 0) return kSioTraceFile;
  }
  ctsOn_ = true;
  // Set before the thread starts, because LinkLoop ends at once when it finds Running false.
  Running = true;
  linkThread_ = std::make_unique<TIoThread>([this] { LinkLoop(); });
  return kSioOk;
}

void TSio::StartLink(std::unique_ptr<SerialPort> port, bool trace, int tracePort) {
  Close();
  ResetState();
  port_ = std::move(port);
  trace_ = false;
  if (trace) {
    const CalendarTime t = GetClock().Now();
    char name[64];
    std::snprintf(name, sizeof name, "%d_%02d%02d%02d.txt", tracePort, t.hour, t.minute, t.second);
    tracePath_ = traceFolder_.empty() ? name : traceFolder_ + "/" + name;
    traceFd_ =
        ::open(tracePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Unlike in Open, a trace file that can't be created only turns tracing off; the link still
    // starts.
    trace_ = traceFd_ >= 0;
  }
  ctsOn_ = true;
  Running = true;
  linkThread_ = std::make_unique<TIoThread>([this] { LinkLoop(); });
}

// Clears the flag first, then wakes both waits so that neither sits out its step, then joins the
// link thread. The trace buffer and the port have no lock of their own, so they are released only
// after the join. It may be called with nothing open, as Open and StartLink do.
void TSio::Close() {
  Running = false;
  WakeServer();
  NotifyWork();
  linkThread_.reset();
  FinishTrace();
  ClosePort();
}

void TSio::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

// --- callers' side ---

int TSio::FreeSlots() {
  if (!Running) return 0;
  return Dist(SendProducer.load(std::memory_order_acquire), PeerNR.load(std::memory_order_acquire));
}

// Copies the frame into the producer's slot and then moves the index. The release store publishes
// the finished slot to the link thread, so it must come after the copy. Data beyond 256 bytes is
// cut off, and the return value tells how much was taken.
int TSio::WriteFrame(const void* data, unsigned len, int cmd) {
  std::lock_guard<std::recursive_mutex> lock(sendMutex_);
  if (!Running || cmd < 1 || cmd > kMaxCommand) return -1;
  const int slot = SendProducer.load(std::memory_order_relaxed);
  // The ring is full when the producer reaches the last acknowledged slot: from a reset, frames 0
  // to 6 fit, then the index is 7 and equals PeerNR.
  if (slot == PeerNR.load(std::memory_order_acquire)) return -1;
  const int n = len > kMaxFrameData ? kMaxFrameData : static_cast<int>(len);
  TSioFrame& f = sendRing_[slot];
  f.cmd = cmd;
  f.len = n;
  if (n) std::memcpy(f.data, data, static_cast<size_t>(n));
  SendProducer.store((slot + 1) & 7, std::memory_order_release);
  NotifyWork();
  return n;
}

bool TSio::CanWrite() {
  return Running &&
         SendProducer.load(std::memory_order_acquire) != PeerNR.load(std::memory_order_acquire);
}

// Checks for room every idle step for up to 5 seconds. False means either the time ran out or the
// link ended.
bool TSio::WaitCanWrite() {
  Clock& clock = GetClock();
  const uint32_t start = clock.TickCount();
  while (Running) {
    if (CanWrite()) return true;
    if (clock.TickCount() - start >= 5000) return false;
    IdleStep();
  }
  return false;
}

// A Break is reported ahead of waiting frames and is used up by the exchange. A frame's command
// stays in place, so repeated calls give the same one until ReadFrame or SkipFrame moves on.
// Finding a frame also restarts the silence and timeout counts.
int TSio::PeekCommand() {
  if (!Running) return 0;
  if (BreakReceived.exchange(false)) return kBreakCommand;
  // RecvConsumer is the last slot taken, so the next one holds a frame unless it is the slot the
  // link thread will fill next. After a reset, (7 + 1) & 7 = 0 equals ExpectedNS: nothing waits.
  const int next = (RecvConsumer.load(std::memory_order_relaxed) + 1) & 7;
  if (next == ExpectedNS.load(std::memory_order_acquire)) return 0;
  SilenceMs = 0;
  TimeoutMs = 0;
  return recvRing_[next].cmd;
}

int TSio::WaitingCommand() {
  const int next = (RecvConsumer.load(std::memory_order_relaxed) + 1) & 7;
  if (next == ExpectedNS.load(std::memory_order_acquire)) return 0;
  return recvRing_[next].cmd;
}

// The buffer must have room for 256 bytes, as no size is passed. A result of 0 means either no
// frame or a frame without data; PeekCommand tells them apart beforehand.
int TSio::ReadFrame(void* buf) {
  const int next = (RecvConsumer.load(std::memory_order_relaxed) + 1) & 7;
  if (next == ExpectedNS.load(std::memory_order_acquire)) return 0;
  const TSioFrame& f = recvRing_[next];
  const int n = f.len < 0 ? 0 : f.len > kMaxFrameData ? kMaxFrameData : f.len;
  if (n) std::memcpy(buf, f.data, static_cast<size_t>(n));
  RecvConsumer.store(next, std::memory_order_release);
  // Taking a frame changes the consumer index the peer may be waiting for, so the link thread is
  // woken to report it.
  NotifyWork();
  return n;
}

void TSio::SkipFrame() {
  const int next = (RecvConsumer.load(std::memory_order_relaxed) + 1) & 7;
  if (next == ExpectedNS.load(std::memory_order_acquire)) return;
  RecvConsumer.store(next, std::memory_order_release);
  NotifyWork();
}

// While a link thread object exists, even after its loop has ended, the answer is the value that
// thread last stored. Without one, the port is asked directly.
bool TSio::IsCtsOn() {
  if (linkThread_) return ctsOn_;
  ModemLines lines;
  return port_ && port_->ModemStatus(lines) && lines.cts;
}

void TSio::PostEvent(unsigned msg, int32_t wParam, int32_t lParam) {
  loop_.Post(window_, SioMessage{msg, wParam, lParam});
}

void TSio::IdleStep() {
  GetClock().Sleep(kIdleStepMs);
}

// The count is read under the lock and compared in the wait, so a spurious wakeup doesn't end the
// step. A wake from before the call is not remembered; that costs one idle step at most.
uint32_t TSio::ServerIdleStep() {
  Clock& clock = GetClock();
  const uint32_t start = clock.TickCount();
  std::unique_lock<std::mutex> lock(wakeMutex_);
  const uint64_t seen = wakeCount_;
  clock.WaitCondition(wakeCv_, lock, kIdleStepMs, [&] { return wakeCount_ != seen; });
  return clock.TickCount() - start;
}

void TSio::WakeServer() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  ++wakeCount_;
  wakeCv_.notify_all();
}

// --- raw port for the handshake ---

int TSio::ReadByte(uint32_t waitMs) {
  if (!port_) return -1;
  uint8_t b = 0;
  const int n = port_->Read(&b, 1, waitMs);
  if (n < 0) {
    ++comRdErrCnt_;
    return -1;
  }
  return n == 1 ? b : -1;
}

void TSio::PutRawByte(uint8_t b) {
  // Bytes beyond the 1024 of the buffer are dropped.
  if (txFill_ < sizeof txBuf_) txBuf_[txFill_++] = b;
}

// Sends the collected handshake bytes and empties the buffer even when the write fails. A short
// write counts as a failure. Since the error count must be zero, one failure makes later calls
// return false too, until the next reset.
bool TSio::FlushRaw() {
  bool ok = port_ != nullptr;
  if (ok && txFill_) ok = port_->Write(txBuf_, txFill_, 1000) == static_cast<int>(txFill_);
  txFill_ = 0;
  if (ok) ok = port_->Flush(1000);
  if (!ok) ++comWrErrCnt_;
  return ok && comWrErrCnt_ == 0;
}

// --- link thread ---

bool TSio::NextByte(uint8_t& b) {
  Clock& clock = GetClock();
  while (rxPos_ == rxCount_) {
    if (!Running) return false;
    rxPos_ = rxCount_ = 0;
    const int n = port_->Read(rxBuf_, sizeof rxBuf_, 0);
    if (n < 0) ++comRdErrCnt_;
    if (n > 0) {
      rxCount_ = n;
      break;
    }
    ModemLines lines;
    if (!port_->ModemStatus(lines) || !lines.cts) {
      ctsOn_ = false;
      // The exchange lets one path alone report the end: if Close or a disconnect frame has
      // already cleared Running, nothing is posted here.
      if (Running.exchange(false)) PostEvent(kMsgLinkEnded, 1, 0);
      WakeServer();
      return false;
    }
    ServiceLink();
    // The idle step is for a link with nothing to do: frames that may go out go back to back,
    // and work of this side that is about to come (a woken producer's frames, the reader
    // taking a frame, whose consumer index the peer waits for) is waited for, not the line.
    const bool woken = std::exchange(slotsFreed_, false);
    if (!WorkReady()) {
      if (woken || Unconsumed()) {
        AwaitWork();
      } else {
        // The idle step ends early when a byte arrives, so a reply is not held back 30 ms.
        const int first = port_->Read(rxBuf_, 1, kIdleStepMs);
        // The waiting read asks for one byte so that it returns at the first arrival; the second
        // read collects whatever else is there without waiting.
        if (first == 1) {
          const int more = port_->Read(rxBuf_ + 1, sizeof rxBuf_ - 1, 0);
          rxCount_ = 1 + (more > 0 ? more : 0);
        } else if (first < 0) {
          ++comRdErrCnt_;
          // A failed read returns at once; keep the step's length.
          clock.Sleep(kIdleStepMs);
        }
      }
    }
    ServiceLink();
  }
  b = rxBuf_[rxPos_++];
  return true;
}

void TSio::LinkLoop() {
  uint8_t b = 0;
  while (Running) {
    if (!NextByte(b)) break;
    // Sampled before Push, which may change the state; otherwise the last byte of a frame would
    // pass for line noise.
    const bool hunting = parser_.Hunting();
    const auto r = parser_.Push(b);
    recvSobCnt_.store(parser_.synCount, std::memory_order_relaxed);
    if (hunting && b != kSyn) OnLineNoise(b);
    if (r != SioFrameParser::kNone) HandleFrame(r);
  }
}

// Accepts an N(R) from the last acknowledged frame up to the farthest one sent. With PeerNR 5 and
// MaxSentNS 0 the span is 3, so 5, 6, 7 and 0 pass while 1, at distance 4, is refused.
bool TSio::ValidPeerNR(int nr) const {
  const int peer = PeerNR.load(std::memory_order_relaxed);
  return Dist(peer, nr) <= Dist(peer, MaxSentNS);
}

void TSio::CountBadFrame(const char* token, int ns, int nr, int consumer) {
  // One reject per gap: the frames already on their way behind a lost one would each ask for
  // another go-back. The flag is cleared by the next frame in sequence or by a poll.
  if (RejectSent) return;
  RejectSent = true;
  RejectPending = true;
  ++recvErrCnt_;
  Trace(token, ns, nr, consumer);
}

void TSio::HandleFrame(SioFrameParser::Result r) {
  if (r == SioFrameParser::kBad) {
    if (Running) CountBadFrame("####", -1, -1, -1);
    return;
  }
  const int nr = parser_.ctl1 & 7;
  const int consumer = parser_.ctl2 & 7;
  if (r == SioFrameParser::kGoodI && parser_.cmd == kMaxCommand) {
    // The peer's disconnect frame ends the link whatever its sequence; short data reads as 0.
    uint8_t v[4] = {0, 0, 0, 0};
    std::memcpy(v, parser_.data, static_cast<size_t>(parser_.len < 4 ? parser_.len : 4));
    const int16_t err = le::GetI16(v);
    const int16_t val = le::GetI16(v + 2);
    if (Running.exchange(false)) PostEvent(kMsgLinkEnded, err, val);
    WakeServer();
    return;
  }
  // The same three bits hold the sequence number of an information frame and the type of a
  // supervisory one.
  const int ns = (parser_.ctl1 >> 3) & 7;
  if (!ValidPeerNR(nr)) {
    // An acknowledgement of frames never sent would free slots still queued.
    CountBadFrame("####", -1, -1, -1);
    return;
  }
  const bool freed = nr != PeerNR.load(std::memory_order_relaxed);
  PeerNR.store(nr, std::memory_order_release);
  PeerConsumer = consumer;
  if (freed && producerWaiting_) {
    // Room in the send ring for a producer that waits for it.
    slotsFreed_ = true;
    WakeServer();
  }
  // An acknowledgement may overtake a go-back (a reject of a repeated frame, then the frames
  // after it taken after all): the frames up to N(R) are done, so sending resumes after them
  // and never touches a slot the producer may already be filling again.
  const int next = (nr + 1) & 7;
  // With N(R) 4 and a producer at 6, next is 5. A NextToSend of 2 is 5 steps away against 1 for
  // the producer, so it lies behind and moves to 5. A NextToSend of 6 is 1 step away and stays.
  if (Dist(next, NextToSend) > Dist(next, SendProducer.load(std::memory_order_acquire))) {
    NextToSend = next;
    LastSentNS = nr;
  }
  if (r == SioFrameParser::kGoodS) {
    const int type = ns;
    switch (type) {
      case kAck:
        Trace("rA", nr, consumer);
        break;
      case kReject:
        Trace("rE", nr, consumer);
        // Goes back to the first frame the peer lacks; everything from there on is sent again.
        LastSentNS = nr;
        NextToSend = (nr + 1) & 7;
        ++sendErrCnt_;
        break;
      case kPollAnswer:
        Trace("r=", nr, consumer);
        // The answer lifts the hold on information frames, and sending restarts after the last
        // frame the peer confirmed.
        PollOutstanding = false;
        LastSentNS = nr;
        NextToSend = (nr + 1) & 7;
        break;
      case kPoll:
        Trace("r?", nr, consumer);
        // The peer polls when it is unsure what arrived, so a gap that persists may be rejected
        // once more.
        RejectSent = false;
        PollAnswerPending = true;
        ++recvReqCnt_;
        break;
      case kBreak:
        Trace("rB", nr, consumer);
        BreakReceived = true;
        WakeServer();
        break;
      default:
        break;
    }
    return;
  }
  const int expected = ExpectedNS.load(std::memory_order_relaxed);
  // A full ring (7 frames unread) takes nothing more, whatever the peer believes.
  const bool full = expected == RecvConsumer.load(std::memory_order_acquire);
  if (ns == expected && !full) {
    TSioFrame& f = recvRing_[expected];
    f.cmd = parser_.cmd;
    f.len = parser_.len;
    std::memcpy(f.data, parser_.data, static_cast<size_t>(parser_.len));
    RejectSent = false;
    // OwnNR stays one behind ExpectedNS: taking frame 0 makes them 0 and 1. The release store that
    // follows publishes the filled slot to the reader.
    OwnNR = (OwnNR + 1) & 7;
    ExpectedNS.store((expected + 1) & 7, std::memory_order_release);
    Trace("r", ns, nr, consumer);
    WakeServer();
  } else {
    // Reached by a gap, a repeated frame or a full ring. The reject carries OwnNR, so the peer
    // resumes at the frame expected here.
    CountBadFrame("#", ns, nr, consumer);
  }
}

// Sends at most one frame per call, by priority: break, reject, poll answer, poll, data, Ack.
// Every frame carries OwnNR and the consumer index, so the plain Ack comes last and goes out only
// when the values last sent are out of date.
void TSio::ServiceLink() {
  const uint32_t now = GetClock().TickCount();
  if (breakPending_.exchange(false)) {
    SendS(kBreak);
    return;
  }
  if (RejectPending) {
    RejectPending = false;
    SendS(kReject);
    Trace("sE", sentCtl1_ & 7, sentCtl2_ & 7);
    return;
  }
  if (PollAnswerPending) {
    PollAnswerPending = false;
    SendS(kPollAnswer);
    Trace("s=", sentCtl1_ & 7, sentCtl2_ & 7);
    return;
  }
  const int peer = PeerNR.load(std::memory_order_relaxed);
  const int producer = SendProducer.load(std::memory_order_acquire);
  // A poll whose answer was lost is repeated, and a frame held by the peer's consumer index
  // asks for it again: when the peer's Ack that moved the index is lost, nothing else would
  // ever be sent.
  const bool held = NextToSend != producer && NextToSend == PeerConsumer;
  if ((LastSentNS != peer || PollOutstanding || held) && now - LastSendTick > kPollIntervalMs) {
    ++sendReqCnt_;
    PollOutstanding = true;
    LastSendTick = now;
    SendS(kPoll);
    Trace("s?", sentCtl1_ & 7, sentCtl2_ & 7);
    return;
  }
  // No data goes out while a poll is open, as its answer decides where to resume. A slot equal to
  // PeerConsumer would overfill the peer's ring: with PeerConsumer 7, frames 0 to 6 may go and 7
  // must wait.
  if (!PollOutstanding && NextToSend != producer && NextToSend != PeerConsumer) {
    LastSendTick = now;
    SendI(NextToSend);
    return;
  }
  if ((sentCtl1_ & 7) != OwnNR || (sentCtl2_ & 7) != RecvConsumer.load()) {
    SendS(kAck);
    Trace("sA", sentCtl1_ & 7, sentCtl2_ & 7);
  }
}

// Repeats the conditions under which ServiceLink reaches SendI; the two must change together, or
// the link thread waits with a frame ready or skips its wait for nothing.
bool TSio::IFrameReady() const {
  if (RejectPending || PollAnswerPending || PollOutstanding) return false;
  const int producer = SendProducer.load(std::memory_order_acquire);
  return NextToSend != producer && NextToSend != PeerConsumer;
}

bool TSio::WorkReady() const {
  // An Ack is due when the frames taken or accepted since the last report are news.
  return IFrameReady() || (sentCtl1_ & 7) != OwnNR ||
         (sentCtl2_ & 7) != RecvConsumer.load(std::memory_order_acquire);
}

bool TSio::Unconsumed() const {
  return ((RecvConsumer.load(std::memory_order_acquire) + 1) & 7) !=
         ExpectedNS.load(std::memory_order_relaxed);
}

// The count is taken before the check. Producers and readers move their index first and notify
// afterwards, so a change that comes too late for the check still raises the count and ends the
// wait.
void TSio::AwaitWork() {
  std::unique_lock<std::mutex> lock(workMutex_);
  const uint64_t seen = workCount_;
  // What the wait is for may have happened already.
  if (WorkReady()) return;
  GetClock().WaitCondition(workCv_, lock, kIdleStepMs,
                           [&] { return workCount_ != seen || !Running; });
}

void TSio::NotifyWork() {
  {
    std::lock_guard<std::mutex> lock(workMutex_);
    ++workCount_;
  }
  workCv_.notify_all();
}

void TSio::SendS(int type) {
  const int consumer = RecvConsumer.load(std::memory_order_acquire);
  const size_t n = EncodeSFrame(txBuf_, type, OwnNR, consumer);
  // Keeps the control bytes as sent; their low three bits are the N(R) and consumer index the peer
  // was last told, which decide whether an Ack is due.
  sentCtl1_ = txBuf_[1];
  sentCtl2_ = txBuf_[2];
  TransmitFrame(n);
}

void TSio::SendI(int slot) {
  const TSioFrame& f = sendRing_[slot];
  const int consumer = RecvConsumer.load(std::memory_order_acquire);
  const size_t n = EncodeIFrame(txBuf_, slot, OwnNR, consumer, f.cmd, f.data, f.len);
  sentCtl1_ = txBuf_[1];
  sentCtl2_ = txBuf_[2];
  LastSentNS = slot;
  const int peer = PeerNR.load(std::memory_order_relaxed);
  // Moves forward only. After a go-back with PeerNR 2 and MaxSentNS 6, resending 3 compares 1 with
  // 4 and leaves 6, so a late acknowledgement of the first sending is still valid.
  if (Dist(peer, slot) > Dist(peer, MaxSentNS)) MaxSentNS = slot;
  NextToSend = (slot + 1) & 7;
  Trace("s", slot, OwnNR, consumer);
  TransmitFrame(n);
}

// A failure is only counted. The sequence state has already moved on, so a lost information frame
// is recovered by the poll like one damaged on the line.
void TSio::TransmitFrame(size_t n) {
  if (!port_->Flush(1000) || port_->Write(txBuf_, n, 1000) != static_cast<int>(n)) ++comWrErrCnt_;
}

// --- trace ---

void TSio::Trace(const char* token, int a, int b, int c) {
  if (!trace_ || traceFd_ < 0) return;
  char tok[16];
  size_t n = 0;
  for (const char* p = token; *p && n < 8; ++p) tok[n++] = *p;
  for (int d : {a, b, c})
    if (d >= 0) tok[n++] = static_cast<char>('0' + (d & 7));
  tok[n++] = ' ';
  std::memcpy(traceBuf_ + traceFill_, tok, n);
  traceFill_ += n;
  traceCol_ += static_cast<int>(n);
  if (traceCol_ > 70) {
    traceBuf_[traceFill_++] = '\r';
    traceBuf_[traceFill_++] = '\n';
    traceCol_ = 0;
  }
  // An entry adds at most 8 + 3 + 1 characters plus a line end, 14 in all. Starting from 1003 or
  // less, the fill stays within the 1024 bytes, and the closing mark of FinishTrace fits as well.
  if (traceFill_ >= 1004) TraceFlush();
}

void TSio::TraceFlush() {
  size_t done = 0;
  while (done < traceFill_) {
    const ssize_t w = ::write(traceFd_, traceBuf_ + done, traceFill_ - done);
    if (w < 0 && errno == EINTR) continue;
    // Any other error drops the rest, so the buffer is free again and tracing can't hold up the
    // link.
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  traceFill_ = 0;
}

void TSio::FinishTrace() {
  if (traceFd_ < 0) return;
  static const char kStop[] = "STOP\r\n";
  std::memcpy(traceBuf_ + traceFill_, kStop, sizeof kStop - 1);
  traceFill_ += sizeof kStop - 1;
  TraceFlush();
  ::fsync(traceFd_);
  ::close(traceFd_);
  traceFd_ = -1;
}

}  // namespace vrk::fm
