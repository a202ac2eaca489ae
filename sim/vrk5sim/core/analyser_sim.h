// The simulated VRK-5 analyser: the analyser's side of the serial bytes on a pseudo-terminal
// master (or any non-blocking descriptor). It answers the reset, the speed switch, the ready
// exchange and the identification, acknowledges and decodes every frame, keeps the state the
// commands set and logs each command. Reading and writing run on two threads of their own, on
// real time, so the simulator never holds the program up and ignores the program's clock.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vrk::sim {

enum class SpeedEchoFault { None, WrongDigit, Short, Silent };
enum class IdentFault { None, Short, Wrong, Silent };

struct Faults {
  SpeedEchoFault speedEcho = SpeedEchoFault::None;
  IdentFault ident = IdentFault::None;
  int dropAcks = 0;                     // the next n frames get no acknowledgement
  uint32_t ackDelayMs = 0;              // every acknowledgement this late
  uint32_t remoteReceiptDelayMs = 200;  // receipt {-14, 1} after a remote command
  bool remoteNotExecuted = false;       // the receipt says "not executed" ({-14, 2})
  bool malformedCalibration = false;    // the calibration packet one word short
  int calibrationWords = 26;            // words of the calibration packet (with the type)
  bool noBlockAnswer = false;           // commands 13 and 17 get no answer beyond the ACK
  bool oversizeFrame = false;           // a frame of 1100 bytes before each block answer
  bool strayCr = false;                 // a CR outside any frame after each block answer
  bool autoprogram60 = false;           // autoprogram blocks of 60 words instead of 57
  int startRings = 0;                   // rings before 19 answers; -1: no ring ever comes
  uint32_t ringPeriodMs = 5000;         // one ring
  bool startTrailerCrLf = false;        // CR LF after "Start of autoprogram"
  bool silent = false;                  // answers nothing at all, acknowledgements included
};

// What the commands have set. Words as received; the generator and meter values are decoded
// only as far as the simulator itself needs them.
struct AnalyserState {
  uint32_t baud = 9600;           // logical speed of the analyser's side
  bool ready = false;             // the identification went out since the last reset
  uint16_t lineMode = 0;          // word of command 15 (range flag included)
  uint16_t generatorCommand = 0;  // code of the last generator command (1, 2, 3, 4, 9, 16)
  uint16_t measureModeBin = 0;
  uint16_t commutatorChannel = 256;
  int16_t remoteReply = 0;
  int resets = 0;
  int16_t startedAutoprogram = -1;  // index of the last command 19
  // The last frame of every command code.
  std::map<uint16_t, std::vector<uint16_t>> lastCommand;
  // The calibration block in force (a written block counts once 14 commits it).
  std::vector<int16_t> calibration;
};

struct LoggedCommand {
  uint64_t ms;  // since the simulator started
  std::vector<uint16_t> words;
};

// The measurement streams of the signal engine plug in here. Both calls come from the
// simulator's threads with its state lock held: keep them short.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // After every command the analyser took.
  virtual void CommandApplied(const AnalyserState& state, const std::vector<uint16_t>& words) {
    (void)state;
    (void)words;
  }
  // While the analyser is ready, about every 10 ms: append the packets due by nowMs (word 0 is
  // the packet type).
  virtual void Poll(const AnalyserState& state, uint64_t nowMs,
                    std::vector<std::vector<uint16_t>>& packets) = 0;
};

class AnalyserSim {
 public:
  explicit AnalyserSim(std::string identificationText);
  ~AnalyserSim();
  AnalyserSim(const AnalyserSim&) = delete;
  AnalyserSim& operator=(const AnalyserSim&) = delete;

  // Serves fd (not owned, non-blocking) until Stop.
  void Start(int fd);
  void Stop();

  void SetFaults(const Faults& f);
  Faults GetFaults() const;
  // The 25 calibration items; item 17 is the measurement mask, item 24 the commutator's channels.
  void SetCalibration(const std::array<int16_t, 25>& items);
  void SetCommutatorChannels(int16_t n);
  void SetStreamSource(StreamSource* source);
  // Sends a frame as the analyser would (escaped, ACK included).
  void SendPacket(const std::vector<uint16_t>& words);
  // Sends raw bytes outside any frame (tests of the PC's receiver).
  void SendRaw(const std::vector<uint8_t>& bytes);

  AnalyserState State() const;
  std::vector<LoggedCommand> Commands() const;
  // Real-time wait until at least n commands are logged.
  bool WaitForCommands(size_t n, uint32_t timeoutMs) const;
  uint64_t AcksSent() const { return acksSent_.load(); }
  uint64_t FramesReceived() const { return framesReceived_.load(); }

  // The calibration items as command 13 answers them (a written block counts after 14).
  std::array<int16_t, 25> Calibration() const;
  // Stored autoprogram n (0..8) as command 17 answers it: 57 words, type -13 first.
  std::array<int16_t, 57> Autoprogram(int n) const;
  void SetAutoprogram(int n, const std::array<int16_t, 57>& words);

  static std::array<int16_t, 25> DefaultCalibration(int16_t commutatorChannels);
  static constexpr int kAutoprograms = 9;

 private:
  struct Outgoing {
    uint64_t dueMs;
    std::vector<uint8_t> bytes;
  };
  void ReaderLoop();
  void WriterLoop();
  void OnByte(uint8_t b);
  void OnRawByte(uint8_t b);
  void OnFrame();
  void Handle(const std::vector<uint16_t>& words);
  void Queue(std::vector<uint8_t> bytes, uint32_t delayMs = 0);
  void QueuePacket(const std::vector<uint16_t>& words, uint32_t delayMs = 0);
  void Reset();
  void QueueBlockAnswer(std::vector<uint16_t> packet);
  uint64_t NowMs() const;

  const std::string ident_;
  int fd_ = -1;
  std::atomic<bool> running_{false};
  std::thread reader_, writer_;
  const uint64_t startNs_;

  mutable std::mutex mutex_;  // guards everything below
  mutable std::condition_variable logChanged_;
  std::condition_variable outChanged_;
  Faults faults_;
  AnalyserState state_;
  std::array<int16_t, 25> calibration_;
  std::array<int16_t, 25> pendingCalibration_{};
  bool calibrationPending_ = false;
  std::array<std::array<int16_t, 57>, kAutoprograms> autoprograms_{};
  StreamSource* source_ = nullptr;
  std::vector<LoggedCommand> log_;
  std::deque<Outgoing> out_;

  // Reader-thread state of the byte machine.
  bool inFrame_ = false;
  bool dle_ = false;
  std::vector<uint8_t> frame_;
  int raw_ = 0;  // 0 idle, 1 after ESC, 2 after '$', 3 after "$S"

  std::atomic<uint64_t> acksSent_{0};
  std::atomic<uint64_t> framesReceived_{0};
};

}  // namespace vrk::sim
