/*
 * Bytes from the reader thread pass through OnByte, which tells frames from raw control bytes;
 * OnFrame acknowledges and logs a frame, and Handle applies it. Answers are not written there:
 * they enter a queue ordered by due time, which the writer thread empties, asking the stream
 * source for packets on the way. Both threads and the public calls share one mutex, which the
 * writer releases while it writes to the descriptor. The stream source is called with that mutex
 * held, so it must not call the simulator's public methods that lock.
 */
#include "sim/vrk5sim/core/analyser_sim.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/frame_codec.h"

namespace vrk::sim {
namespace {

uint64_t SteadyNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The analyser's own speed list: digit '0' is 1200 bit/s.
constexpr uint32_t kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

constexpr uint16_t kPrefixCode = 10;
constexpr uint16_t kReadCalibrCode = 13;
// Packet types are negative numbers sent as unsigned words: -11 travels as 65525.
constexpr uint16_t kCalibrationPacket = static_cast<uint16_t>(-11);
constexpr uint16_t kRemoteReceipt = static_cast<uint16_t>(-14);
constexpr uint16_t kAutoprogramPacket = static_cast<uint16_t>(-13);
constexpr char kStartText[] = "Start of autoprogram";

}  // namespace

AnalyserSim::AnalyserSim(std::string identificationText)
    : ident_(std::move(identificationText)),
      startNs_(SteadyNs()),
      calibration_(DefaultCalibration(0)) {
  // Each stored block starts with its packet type and its own number; the other 55 words stay
  // zero.
  for (int n = 0; n < kAutoprograms; ++n) {
    autoprograms_[n][0] = static_cast<int16_t>(kAutoprogramPacket);
    autoprograms_[n][1] = static_cast<int16_t>(n);
  }
}

AnalyserSim::~AnalyserSim() {
  Stop();
}

// Items not set here are zero.
std::array<int16_t, 25> AnalyserSim::DefaultCalibration(int16_t commutatorChannels) {
  std::array<int16_t, 25> items{};
  // Unit gain factors (16384) and the sampling rates of a calibrated analyser.
  for (int i : {0, 1, 2, 4, 21, 22, 23}) items[static_cast<size_t>(i)] = 16384;
  items[5] = 12800;
  items[6] = 25600;
  items[17] = 0x01FF;  // every measurement kind available
  items[24] = commutatorChannels;
  return items;
}

// Counts from construction, not from Start, so times in the log keep rising across a Stop and a
// new Start.
uint64_t AnalyserSim::NowMs() const {
  return (SteadyNs() - startNs_) / 1000000;
}

// Stops first because assigning to a std::thread that is still joinable ends the program. The
// descriptor and the flag are set before the threads start, since both loops read them at once.
void AnalyserSim::Start(int fd) {
  Stop();
  fd_ = fd;
  running_ = true;
  reader_ = std::thread([this] { ReaderLoop(); });
  writer_ = std::thread([this] { WriterLoop(); });
}

// The exchange lets only one call do the joining, so a repeated Stop, or the destructor after it,
// does nothing. Both loops wait for short times only and then look at the flag again.
void AnalyserSim::Stop() {
  if (!running_.exchange(false)) return;
  outChanged_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

void AnalyserSim::SetFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = f;
}

Faults AnalyserSim::GetFaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

void AnalyserSim::SetCalibration(const std::array<int16_t, 25>& items) {
  std::lock_guard<std::mutex> lock(mutex_);
  calibration_ = items;
}

void AnalyserSim::SetCommutatorChannels(int16_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  calibration_[24] = n;
}

// The source is not owned and must live until it is replaced or the simulator is stopped; null
// detaches it. Both threads call it under this lock, so once this returns no call to the previous
// source is still running.
void AnalyserSim::SetStreamSource(StreamSource* source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = source;
}

// Takes the lock that QueuePacket needs. The mutex is not recursive, so code that runs under it,
// such as Handle, has to call QueuePacket directly.
void AnalyserSim::SendPacket(const std::vector<uint16_t>& words) {
  std::lock_guard<std::mutex> lock(mutex_);
  QueuePacket(words);
}

void AnalyserSim::SendRaw(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue(bytes);
}

std::array<int16_t, 25> AnalyserSim::Calibration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calibration_;
}

std::array<int16_t, 57> AnalyserSim::Autoprogram(int n) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A number outside 0 to 8 gives a block of zeros, without even the packet type.
  return n >= 0 && n < kAutoprograms ? autoprograms_[n] : std::array<int16_t, 57>{};
}

void AnalyserSim::SetAutoprogram(int n, const std::array<int16_t, 57>& words) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (n >= 0 && n < kAutoprograms) autoprograms_[n] = words;
}

AnalyserState AnalyserSim::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

std::vector<LoggedCommand> AnalyserSim::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// n counts from the start of the log, not from this call, so commands already logged satisfy it at
// once. The wait releases the lock, which lets the reader go on logging; false means the time ran
// out.
bool AnalyserSim::WaitForCommands(size_t n, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return logChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return log_.size() >= n; });
}

// Called with the lock held. Keeps the queue ordered by due time, first come first out.
void AnalyserSim::Queue(std::vector<uint8_t> bytes, uint32_t delayMs) {
  // Silence is applied on entry: answers queued earlier still go out, and frames are still decoded
  // and logged.
  if (faults_.silent) return;
  const uint64_t due = NowMs() + delayMs;
  // Searches from the back and stops at an equal due time, which keeps the order of arrival. With
  // 100 and 300 queued, a new entry due at 100 lands between them.
  auto it = out_.end();
  while (it != out_.begin() && std::prev(it)->dueMs > due) --it;
  out_.insert(it, Outgoing{due, std::move(bytes)});
  outChanged_.notify_all();
}

void AnalyserSim::QueuePacket(const std::vector<uint16_t>& words, uint32_t delayMs) {
  const std::vector<uint8_t> payload = WordsToBytes(words.data(), words.size());
  Queue(EncodeFrame(payload.data(), payload.size(), /*escapeAck=*/true), delayMs);
}

void AnalyserSim::ReaderLoop() {
  uint8_t buf[512];
  while (running_) {
    pollfd p{fd_, POLLIN, 0};
    // The 20 ms limit is what lets the loop notice Stop on a quiet line.
    const int r = ::poll(&p, 1, 20);
    if (r <= 0) continue;
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      // No program on the other side (or a hang-up): wait for the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Held for the whole chunk, so OnByte and everything it calls may use the shared state without
    // locking.
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t i = 0; i < n; ++i) OnByte(buf[i]);
  }
}

void AnalyserSim::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (running_) {
    const uint64_t now = NowMs();
    if (source_ && state_.ready) {
      // The source sees only state_, so the block in force is copied there before each poll;
      // otherwise a calibration set or committed since would not reach it.
      state_.calibration.assign(calibration_.begin(), calibration_.end());
      std::vector<std::vector<uint16_t>> packets;
      source_->Poll(state_, now, packets);
      for (const auto& p : packets) QueuePacket(p);
    }
    if (out_.empty() || out_.front().dueMs > now) {
      // Never more than 10 ms, so the source is polled regularly even when the next answer is
      // seconds away.
      const uint64_t wait = out_.empty() ? 10 : std::min<uint64_t>(10, out_.front().dueMs - now);
      outChanged_.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    // Taken out of the queue before unlocking, because the reader may insert entries or clear the
    // queue during the write. An entry taken here is sent even if a reset follows.
    Outgoing item = std::move(out_.front());
    out_.pop_front();
    lock.unlock();
    size_t done = 0;
    // A write may take only part of the bytes. The flag is tested too, so a full descriptor cannot
    // hold up Stop.
    while (done < item.bytes.size() && running_) {
      const ssize_t w = ::write(fd_, item.bytes.data() + done, item.bytes.size() - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        break;  // nobody listening: the bytes are lost, as on a real line
      } else {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 20);
      }
    }
    lock.lock();
  }
}

void AnalyserSim::OnByte(uint8_t b) {
  if (inFrame_) {
    // An STX inside a frame drops what was collected and starts again, so a frame cut off halfway
    // does not spoil the next one.
    if (b == kStx) {
      frame_.clear();
      dle_ = false;
    } else if (b == kCr) {
      inFrame_ = false;
      OnFrame();
    } else if (b == kDle) {
      dle_ = true;
    } else {
      // The byte after a DLE was sent with bit 5 flipped, and the same XOR restores it.
      if (dle_) b ^= 0x20;
      dle_ = false;
      // Bytes beyond 4096 are dropped, which bounds the memory of a frame that never ends; a later
      // CR still delivers the first 4096.
      if (frame_.size() < 4096) frame_.push_back(b);
    }
    return;
  }
  if (b == kStx) {
    inFrame_ = true;
    dle_ = false;
    frame_.clear();
    // Forgets a half-received ESC or "$S" sequence, so it cannot go on after the frame.
    raw_ = 0;
    return;
  }
  OnRawByte(b);
}

// raw_ goes back to 0 before the byte is judged, and a byte that does not fit falls through to the
// checks at the end, where it may open a new sequence. ESC ESC 'Z' therefore still resets.
void AnalyserSim::OnRawByte(uint8_t b) {
  switch (raw_) {
    case 1:
      raw_ = 0;
      if (b == 'Z') {
        Reset();
        return;
      }
      if (b == 'Q') {
        Queue({kEsc});  // the identification link's probe
        return;
      }
      break;
    case 2:
      raw_ = 0;
      if (b == 'S') {
        raw_ = 3;
        return;
      }
      break;
    case 3: {
      raw_ = 0;
      if (b < '0' || b > '7') break;
      uint8_t echo = b;
      switch (faults_.speedEcho) {
        case SpeedEchoFault::None:
          // Only a correct echo changes the speed; '3' selects 9600. The faulty echoes leave baud
          // as it was.
          state_.baud = kSpeeds[b - '0'];
          break;
        case SpeedEchoFault::WrongDigit:
          // Stays within the valid digits: '5' is echoed as '4', and '0' as '1'.
          echo = b > '0' ? b - 1 : b + 1;
          break;
        case SpeedEchoFault::Short:
          Queue({'$', 'S'});
          return;
        case SpeedEchoFault::Silent:
          return;
      }
      Queue({'$', 'S', echo});
      return;
    }
    default:
      break;
  }
  if (b == kEsc) {
    raw_ = 1;
  } else if (b == '$') {
    raw_ = 2;
  } else if (b == kCr) {
    // The ready exchange: CR back, then the identification text at once.
    std::vector<uint8_t> answer{kCr};
    std::string text = ident_;
    switch (faults_.ident) {
      case IdentFault::None:
        break;
      case IdentFault::Short:
        text.resize(text.size() ? text.size() - 1 : 0);
        break;
      case IdentFault::Wrong:
        // A last letter that is already X becomes Y, so the text differs from the real one
        // whatever it ends with.
        if (!text.empty()) text.back() = text.back() == 'X' ? 'Y' : 'X';
        break;
      case IdentFault::Silent:
        text.clear();
        break;
    }
    answer.insert(answer.end(), text.begin(), text.end());
    Queue(std::move(answer));
    // A short or wrong text still makes the analyser ready, which is what starts the polling of
    // the stream source.
    state_.ready = faults_.ident != IdentFault::Silent;
  }
}

// Called with the lock held: the answer to 13 or 17 with the faults that go with it.
void AnalyserSim::QueueBlockAnswer(std::vector<uint16_t> packet) {
  if (faults_.oversizeFrame) {
    std::vector<uint16_t> big(550, 0x4141);
    // The long frame carries the same type word as the real answer that follows it.
    big[0] = packet[0];
    QueuePacket(big);
  }
  QueuePacket(packet);
  if (faults_.strayCr) Queue({kCr});
}

// Only the line and measurement settings fall back; calibration, autoprograms, lastCommand and the
// log are kept. The higher reset count is how a stream source learns of it.
void AnalyserSim::Reset() {
  state_.baud = 9600;
  state_.ready = false;
  state_.lineMode = 0;
  state_.generatorCommand = 0;
  state_.measureModeBin = 0;
  state_.commutatorChannel = 256;
  ++state_.resets;
  // Answers from before the reset must not reach a program that is starting over.
  out_.clear();
}

void AnalyserSim::OnFrame() {
  ++framesReceived_;
  if (faults_.dropAcks > 0) {
    --faults_.dropAcks;
  } else {
    // With ackDelayMs at 300, a block answer queued without delay overtakes this ACK; with 0 the
    // ACK goes first, as it is queued first.
    Queue({kAck}, faults_.ackDelayMs);
    ++acksSent_;
  }
  const std::vector<uint16_t> words = BytesToWords(frame_.data(), frame_.size());
  frame_.clear();
  // A frame without words is acknowledged and counted, but neither logged nor handled.
  if (words.empty()) return;
  log_.push_back(LoggedCommand{NowMs(), words});
  logChanged_.notify_all();
  // A prefix frame is logged and goes no further, so it changes no state and the stream source
  // does not hear of it.
  if (words[0] != kPrefixCode) Handle(words);
}

void AnalyserSim::Handle(const std::vector<uint16_t>& w) {
  const uint16_t code = w[0];
  // Words missing from a short command read as 0.
  auto word = [&](size_t i) -> uint16_t { return i < w.size() ? w[i] : 0; };
  state_.lastCommand[code] = w;
  switch (code) {
    case 0:
      state_.measureModeBin = word(1);
      break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 16:
      state_.generatorCommand = code;
      break;
    case 15:
      state_.lineMode = word(1);
      break;
    case 22:
      state_.commutatorChannel = word(1);
      break;
    case kReadCalibrCode: {
      if (faults_.noBlockAnswer) break;
      std::vector<uint16_t> packet{kCalibrationPacket};
      for (int16_t item : calibration_) packet.push_back(static_cast<uint16_t>(item));
      // 26 is the type and 25 items; a smaller count cuts items off, a larger one adds zeros. The
      // lower limit of 1 also keeps a negative count from turning into a huge size.
      packet.resize(static_cast<size_t>(std::max(1, faults_.calibrationWords)), 0);
      if (faults_.malformedCalibration) packet.pop_back();
      QueueBlockAnswer(std::move(packet));
      break;
    }
    case 12:
      // Kept aside; command 14 makes it the stored block.
      if (w.size() == 26) {
        // Word 0 is the command code, so item i comes from word i + 1.
        for (size_t i = 0; i < 25; ++i) pendingCalibration_[i] = static_cast<int16_t>(w[i + 1]);
        calibrationPending_ = true;
      }
      break;
    case 14:
      // Without a block waiting, 14 changes nothing, and a second 14 in a row has no effect.
      if (calibrationPending_) calibration_ = pendingCalibration_;
      calibrationPending_ = false;
      break;
    case 17: {
      const uint16_t n = word(1);
      if (faults_.noBlockAnswer || n >= kAutoprograms) break;  // the fixed ones cannot be read
      std::vector<uint16_t> packet(autoprograms_[n].begin(), autoprograms_[n].end());
      // SetAutoprogram stores word 0 as given, so the type is set again here.
      packet[0] = kAutoprogramPacket;
      if (faults_.autoprogram60) packet.resize(60, 0);
      QueueBlockAnswer(std::move(packet));
      break;
    }
    case 18: {
      const uint16_t n = word(1);
      // The code and 56 words; another length, or a number above 8, leaves the stored block as it
      // was.
      if (w.size() != 57 || n >= kAutoprograms) break;
      auto& block = autoprograms_[n];
      // The command code in word 0 is replaced by the packet type, so the block is stored in the
      // form that 17 sends.
      block[0] = static_cast<int16_t>(kAutoprogramPacket);
      for (size_t i = 1; i < 57; ++i) block[i] = static_cast<int16_t>(w[i]);
      break;
    }
    case 19: {
      state_.startedAutoprogram = static_cast<int16_t>(word(1));
      if (faults_.startRings < 0) break;  // waits for rings that never come
      // sizeof counts the closing zero byte, which is not sent.
      std::vector<uint8_t> text(kStartText, kStartText + sizeof kStartText - 1);
      if (faults_.startTrailerCrLf) text.insert(text.end(), {kCr, 0x0A});
      // Two rings of 5000 ms make the text due after 10000 ms; the queue holds it while other
      // answers pass.
      Queue(std::move(text), static_cast<uint32_t>(faults_.startRings) * faults_.ringPeriodMs);
      break;
    }
    case 20:
      state_.remoteReply = -1;
      QueuePacket({kRemoteReceipt, static_cast<uint16_t>(faults_.remoteNotExecuted ? 2 : 1)},
                  faults_.remoteReceiptDelayMs);
      break;
    default:
      break;
  }
  // Every case ends here, also for a command that was ignored, and state_ already shows what the
  // command set.
  if (source_) source_->CommandApplied(state_, w);
}

}  // namespace vrk::sim
