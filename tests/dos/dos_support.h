// Helpers of the service-program tests: an in-memory analyser line that answers the opening
// on its own, a status recorder, and a clock that lets a simulator on a pseudo-terminal keep up.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dos/lib/link_commands.h"
#include "dos/lib/sio.h"
#include "dos/platform/fossil.h"
#include "platform/clock.h"
#include "platform/memory_port.h"

namespace vrk::dos::test {

// The frames in bytes a program sent, de-stuffed, as words.
inline std::vector<std::vector<uint16_t>> SentFramesOf(const std::vector<uint8_t>& bytes) {
  std::vector<std::vector<uint16_t>> frames;
  std::vector<uint8_t> cur;
  bool in = false, dle = false;
  for (uint8_t b : bytes) {
    if (b == 0x02) {
      in = true;
      cur.clear();
    } else if (b == 0x0D && in) {
      std::vector<uint16_t> w;
      for (size_t i = 0; i + 1 < cur.size(); i += 2)
        w.push_back(static_cast<uint16_t>(cur[i] | (cur[i + 1] << 8)));
      frames.push_back(w);
      in = false;
    } else if (in && b == 0x10) {
      dle = true;
    } else if (in) {
      cur.push_back(dle ? b ^ 0x20 : b);
      dle = false;
    }
  }
  return frames;
}

inline std::vector<std::vector<uint16_t>> SentFrames(const std::vector<uint8_t>& bytes) {
  return SentFramesOf(bytes);
}

// End A of an in-memory line as the program's port. It answers a CR with a CR and the speed
// switch with its echo at once (through end B), like an analyser that is switched on, and can
// drop DSR on chosen status reads.
class AnsweringPort : public SerialPort {
 public:
  AnsweringPort(std::unique_ptr<MemoryPortPair::End> a, MemoryPortPair::End& b)
      : a_(std::move(a)), b_(b) {}

  bool Configure(const PortSettings& s) override { return a_->Configure(s); }
  int Read(void* buf, size_t n, uint32_t t) override { return a_->Read(buf, n, t); }
  int Write(const void* buf, size_t n, uint32_t t) override {
    const int r = a_->Write(buf, n, t);
    const auto* p = static_cast<const uint8_t*>(buf);
    for (size_t i = 0; i < n; ++i) Answer(p[i]);
    return r;
  }
  bool PurgeBuffers(bool in, bool out) override { return a_->PurgeBuffers(in, out); }
  bool Flush(uint32_t t) override { return a_->Flush(t); }
  int Available() override { return a_->Available(); }
  bool ModemStatus(ModemLines& lines) override {
    const bool ok = a_->ModemStatus(lines);
    ++statusReads;
    if (dsrOff && dsrOff(statusReads)) lines.dsr = false;
    if (ctsOff && ctsOff(statusReads)) lines.cts = false;
    return ok;
  }
  bool SetDtr(bool on) override { return a_->SetDtr(on); }
  bool Close() override { return a_->Close(); }
  bool IsOpen() const override { return a_->IsOpen(); }
  int LastError() const override { return a_->LastError(); }

  bool answerCr = true;
  bool answerSpeed = true;
  bool answerEscQ = true;
  bool answerReset = false;  // STX STX STX after ESC 'Z', CR after LF
  bool ackFrames = true;     // every frame after the ready exchange acknowledged
  // Bytes the analyser sends after acknowledging a frame (its words given).
  using Words = std::vector<uint16_t>;
  std::function<std::vector<uint8_t>(const Words&)> reply;
  int statusReads = 0;
  std::function<bool(int)> dsrOff;  // DSR reads off at these status reads
  std::function<bool(int)> ctsOff;

 private:
  void Answer(uint8_t b) {
    seen_.push_back(b);
    const bool afterEsc = seen_.size() >= 2 && seen_[seen_.size() - 2] == 0x1B;
    if (answerReset && afterEsc && b == 'Z') {
      const uint8_t run[3] = {0x02, 0x02, 0x02};
      b_.Write(run, 3, 0);
    } else if (answerReset && b == 0x0A) {
      const uint8_t cr = 0x0D;
      b_.Write(&cr, 1, 0);
    } else if (afterEsc && b == 'Q' && answerEscQ) {
      const uint8_t esc = 0x1B;
      b_.Write(&esc, 1, 0);
    } else if (seen_.size() >= 3 && seen_[seen_.size() - 3] == '$' &&
               seen_[seen_.size() - 2] == 'S' && answerSpeed) {
      b_.Write(seen_.data() + seen_.size() - 3, 3, 0);
    } else if (b == 0x0D && answerCr) {
      const uint8_t cr = 0x0D;
      b_.Write(&cr, 1, 0);
      answerCr = false;  // the ready exchange happens once
    } else if (b == 0x0D && ackFrames) {
      // A raw CR after the opening ends a frame (a payload CR travels stuffed).
      const uint8_t ack = 0x06;
      b_.Write(&ack, 1, 0);
      if (reply) {
        const auto frames = SentFramesOf(seen_);
        const std::vector<uint8_t> answer = reply(frames.empty() ? Words{} : frames.back());
        if (!answer.empty()) b_.Write(answer.data(), answer.size(), 0);
      }
      seen_.clear();
    }
  }

  std::unique_ptr<MemoryPortPair::End> a_;
  MemoryPortPair::End& b_;
  std::vector<uint8_t> seen_;
};

// The driver over an in-memory line; Peer() is the analyser's end.
struct MemoryLine {
  MemoryPortPair pair;
  MemoryPortPair::End& peer = pair.B();
  AnsweringPort* port = nullptr;
  int opens = 0;
  SerialFossil fossil{[this](int, int*) -> std::unique_ptr<SerialPort> {
    ++opens;
    auto a = pair.TakeA();
    if (!a) return nullptr;
    auto p = std::make_unique<AnsweringPort>(std::move(a), pair.B());
    port = p.get();
    return p;
  }};

  void Feed(const std::vector<uint8_t>& bytes) { peer.Write(bytes.data(), bytes.size(), 0); }
  // What the program sent since the last call.
  std::vector<uint8_t> Sent() {
    std::vector<uint8_t> out(4096);
    const int n = peer.Read(out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }
};

// What a dropping port saw; kept by the test, as the program frees its port when it ends.
struct DropAckLog {
  bool dropped = false;
  uint64_t commandMs = 0;  // when the frame whose ACK is dropped went out
  uint64_t resetMs = 0;    // when the program reset the analyser (ESC 'Z') last
  std::vector<std::vector<uint16_t>> framesAfter;  // frames written after that one
};

// The program's port with the analyser's acknowledgement of one command dropped: the first ACK
// after a frame that starts with the word `dropAfter` never reaches the program. What the
// program wrote is timed on the process clock. switchOffAfterMs after that frame the analyser
// reads as switched off (DSR and CTS off), so that a program that never stops waiting still ends.
class DropAckPort : public SerialPort {
 public:
  DropAckPort(std::unique_ptr<SerialPort> inner, uint16_t dropAfter, uint64_t switchOffAfterMs,
              DropAckLog& log)
      : inner_(std::move(inner)), dropAfter_(dropAfter), switchOff_(switchOffAfterMs), log_(log) {}

  bool Configure(const PortSettings& s) override { return inner_->Configure(s); }
  int Read(void* buf, size_t n, uint32_t t) override {
    int r = inner_->Read(buf, n, t);
    if (armed_ && r > 0) {
      auto* p = static_cast<uint8_t*>(buf);
      for (int i = 0; i < r; ++i) {
        if (p[i] != 0x06) continue;
        std::copy(p + i + 1, p + r, p + i);
        --r;
        armed_ = false;
        log_.dropped = true;
        break;
      }
    }
    return r;
  }
  int Write(const void* buf, size_t n, uint32_t t) override {
    const auto* p = static_cast<const uint8_t*>(buf);
    for (size_t i = 0; i < n; ++i) Watch(p[i]);
    return inner_->Write(buf, n, t);
  }
  bool PurgeBuffers(bool in, bool out) override { return inner_->PurgeBuffers(in, out); }
  bool Flush(uint32_t t) override { return inner_->Flush(t); }
  int Available() override { return inner_->Available(); }
  bool ModemStatus(ModemLines& lines) override {
    const bool ok = inner_->ModemStatus(lines);
    if (log_.dropped && GetClock().Milliseconds() - log_.commandMs > switchOff_) lines = {};
    return ok;
  }
  bool SetDtr(bool on) override { return inner_->SetDtr(on); }
  bool Close() override { return inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  int LastError() const override { return inner_->LastError(); }

 private:
  void Watch(uint8_t b) {
    if (last_ == 0x1B && b == 'Z') log_.resetMs = GetClock().Milliseconds();
    last_ = b;
    frame_.push_back(b);
    if (b != 0x0D) return;
    const auto frames = SentFramesOf(frame_);
    frame_.clear();
    if (frames.empty() || frames.back().empty()) return;
    if (log_.commandMs) {
      log_.framesAfter.push_back(frames.back());
    } else if (frames.back()[0] == dropAfter_) {
      log_.commandMs = GetClock().Milliseconds();
      armed_ = true;
    }
  }

  std::unique_ptr<SerialPort> inner_;
  uint16_t dropAfter_;
  uint64_t switchOff_;
  DropAckLog& log_;
  bool armed_ = false;
  uint8_t last_ = 0;
  std::vector<uint8_t> frame_;
};

// The device at path as a program's port, with the acknowledgement after the command `word`
// dropped; what it saw goes to log.
inline SerialFossil::Opener DroppingAckOf(const std::string& path, uint16_t word, DropAckLog& log) {
  return [path, word, &log](int, int* error) -> std::unique_ptr<SerialPort> {
    auto inner = OpenSerialDevice(path, error);
    if (!inner) return nullptr;
    return std::make_unique<DropAckPort>(std::move(inner), word, 400000, log);
  };
}

class RecordingStatus : public StatusSink {
 public:
  void ShowStatus(int16_t code) override { codes.push_back(code); }
  void EchoTextByte(uint16_t state) override { echoed.push_back(static_cast<char>(state & 0xFF)); }
  void WaitingForAnalyser(int seconds, int limit) override { waits.emplace_back(seconds, limit); }
  std::vector<int16_t> codes;
  std::string echoed;
  std::vector<std::pair<int, int>> waits;  // seconds waited (-1: over) and the limit
};

// Virtual time for a peer on a pseudo-terminal: pauses let some real time pass (the idle
// millisecond of a polling loop a tenth of it), so the simulator answers within the windows
// while long time-outs still pass quickly.
class PtyClock : public ManualClock {
 public:
  PtyClock() : ManualClock(1000000, 20) {}
  void Sleep(uint32_t ms) override {
    const auto real = ms < 10 ? std::chrono::microseconds(100 * ms)
                              : std::chrono::microseconds(1000 * (ms < 20 ? ms : 20));
    std::this_thread::sleep_for(real);
    ManualClock::Sleep(ms);
  }
};

// Little-endian bytes of words.
inline std::vector<uint8_t> Bytes(const std::vector<int16_t>& words) {
  std::vector<uint8_t> out;
  for (int16_t w : words) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(w) >> 8) & 0xFF));
  }
  return out;
}

// A frame as the analyser sends it: STX, stuffed payload, CR.
inline std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out{0x02};
  for (uint8_t b : payload) {
    if (b == 0x02 || b == 0x0A || b == 0x0D || b == 0x10 || b == 0x1B) {
      out.push_back(0x10);
      out.push_back(b ^ 0x20);
    } else {
      out.push_back(b);
    }
  }
  out.push_back(0x0D);
  return out;
}

}  // namespace vrk::dos::test
