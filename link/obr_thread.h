// The analyser link of the link thread: the port, the connection sequence, the frame codec and
// the command sending. One object per link session; one thread drives it at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/command_sink.h"
#include "link/commands.h"
#include "link/device_settings.h"
#include "link/dsp/measure_engine.h"
#include "link/frame_codec.h"
#include "link/link_errors.h"
#include "link/link_shared.h"
#include "link/results_block.h"
#include "platform/serial_port.h"
#include "platform/thread.h"

namespace vrk {

// The speeds the link accepts.
inline constexpr int32_t kBaudTable[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
bool IsTableBaud(int32_t baud);
// The analyser's speed-switch digit ('4' to '7'), or 0 when the speed has none.
char SpeedDigit(int32_t baud);

// Decodes one received frame; the link's packet decoder implements it.
class PacketDecoder {
 public:
  virtual ~PacketDecoder() = default;
  // Returns the packet's result code, -1001 when the frame is rejected.
  virtual int DecodePacket(const int16_t* words, int16_t count) = 0;
};

inline constexpr int kNothingNew = -1000;
inline constexpr int kBadBlock = -1001;
inline constexpr int16_t kRemoteReceiptPacket = -14;

// Sweep working copy (frequencies Hz, levels dBm, dwells ms).
struct SweepState {
  float F1 = 0, F2 = 0, FStep = 0, FDwell = 0;
  float L1 = 0, L2 = 0, LStep = 0, LDwell = 0;
  uint32_t NextFreqTick = 0, NextLevelTick = 0;
};

class DspLink;

class TObrThread : public CommandSink {
 public:
  using PortOpener = std::function<std::unique_ptr<SerialPort>(int comPort, int* error)>;

  TObrThread(LinkMessageBox& box, std::string identificationText);
  ~TObrThread() override;
  TObrThread(const TObrThread&) = delete;
  TObrThread& operator=(const TObrThread&) = delete;

  // Tests and the service programs replace how COM n is opened (default: OpenComPort).
  void SetPortOpener(PortOpener opener) { opener_ = std::move(opener); }
  void SetDecoder(PacketDecoder* decoder) { decoder_ = decoder; }

  // The constructor's part of the link start: OpenPort, then (when it succeeded) the first
  // frame may go at once and CheckIdent runs; a wrong identification is reported here.
  void Connect();

  // --- port and connection sequence ---
  void OpenPort();
  int InitPort();
  void CheckModemStatus();
  void Handshake();
  void ResetAnalyser(int32_t speed);
  void SetSpeed();
  bool WriteByte(uint8_t b);
  bool ReadPort(uint8_t* buffer, int count);
  void PurgePort();
  void CheckIdent();
  void ShowLinkError(const std::string& title, int code, const std::string& extra, int port);
  // Closes the port (the shut-down sequence resets the analyser first).
  void ClosePort();
  bool PortOpen() const { return PortHandle != nullptr; }

  // --- frame codec ---
  bool SendFrame(const uint8_t* data, uint16_t n);
  void SendEscaped(uint8_t b);
  int ReceiveByte(uint8_t b);
  bool ReceivePump();
  int SendCommand(const uint16_t* words, int byteCount) override;
  int ReceiveFrame();

  // The thread was asked to end: the operations stop touching the port.
  bool Terminated() const { return terminated_.load(); }
  void Terminate() { terminated_.store(true); }
  // The safe point of the poll loop where a Stop command holds the link (between polls, never
  // inside a hand-over); the thread object that runs Execute provides it.
  void SetSuspendPoint(std::function<void()> point) { suspendPoint_ = std::move(point); }

  // --- the running link (needs Attach) ---
  void Attach(LinkShared& shared, LinkHost& host);
  // The constructor's part of the start: fields, buffers, engine; then the connection, the
  // identification and the generator initialisation. Returns false when a buffer is missing.
  bool Prepare();
  void InitAnalyser();
  void Execute();
  void PollAnalyser();
  void CloseLink();
  bool HandOver();
  void HandOverNewData() { HandOverStep(true); }
  void HandOverIdle() { HandOverStep(false); }
  void ClockTick();

  // --- settings and generators ---
  void ApplySettings();
  void InitGenerator();
  void NextGenerator();
  void SetupSweepGenerator();
  void StepSweep();
  void GeneratorOff();
  void SetLineType(int code);
  int RequestCalibration();
  void RemoteReceipt();

  // --- results ---
  void DispatchResult();
  void ClearEventTotals();
  void UpdateGeneratorDisplay();

  // The engine and the builders of this link, joined by their glue; also the decoder.
  void UseDsp(std::unique_ptr<DspLink> dsp);

  DeviceSettings LinkSettings{};
  LinkState State;
  TResultsBlock LinkResults{};
  std::vector<float> OscBuffer;
  bool OscWritten = false;  // an oscillogram has been interpolated into OscBuffer
  std::unique_ptr<DspLink> Dsp;
  MeasureEngine* Engine = nullptr;
  LinkCommands* Cmd = nullptr;
  SweepState Sweep;
  int16_t GeneratorType = 6;
  int32_t RemoteCommandIndex = 0;
  float RemoteSineFreq = 0;  // the remote sine frequency last sent; 0 until one is sent
  std::atomic<bool> ApplyPending{false};
  int8_t LineType = 10;
  int16_t SignalType = -100;
  bool RemoteEvent = false;
  uint32_t LastFrameTick = 0;
  uint32_t ClockTickTime = 0;
  uint32_t NoDataSince = 0;
  bool NoDataTiming = false;
  bool NoDataShown = false;
  int32_t LastResult = 0;
  std::atomic<int16_t> LinkStatusCode{-1};

  int16_t ComPort = 0;
  int32_t Baud = 9600;
  std::unique_ptr<SerialPort> PortHandle;
  std::atomic<int32_t> LinkErrorCode{0};
  std::atomic<bool> StopRequest{false};
  int32_t ReadCount = 0;
  // 1 once the link thread completed its first poll pass: a DSR or CTS loss offers to go on.
  std::atomic<uint8_t> LinkRunning{0};

  std::unique_ptr<FrameReceiver> Rx;
  std::array<uint8_t, 300> Chunk{};
  int32_t ChunkIndex = 0;
  // Bytes in Chunk; those from ChunkIndex on are still to be processed.
  int32_t ChunkFill = 0;
  void ResetChunk() { ChunkIndex = ChunkFill = 0; }
  uint32_t LastSendTick = 0;
  uint32_t LastReceiveTick = 0;
  std::atomic<uint32_t> BadAnswerCount{0};
  std::atomic<uint32_t> BadBlockCount{0};
  // How long a frame may stay unacknowledged before the next one goes anyway.
  int32_t AckTimeout = 3000;

 private:
  std::function<void()> suspendPoint_;
  bool ReadChunk();
  void ReadFailed();
  bool ConfigureSpeed(int32_t baud);
  void StoreIfClear(int code);
  static void CountUp(std::atomic<uint32_t>& counter);
  int Dispatch(const uint8_t* frame, uint32_t length);
  uint32_t CopyWords(const uint8_t* frame, uint32_t length);
  int Decode(uint32_t count);
  int WaitAndSend(const uint8_t* data, uint16_t n);

  void HandOverStep(bool newData);
  void StartCurrentGenerator(bool withImpedanceAndEcho);
  void StartEcho();
  void SilentSine() { Cmd->SetGenSine(-200, 1020); }
  bool Stopping() const { return Terminated() || StopRequest; }

  LinkShared* shared_ = nullptr;
  LinkHost* host_ = nullptr;
  DeviceSettings takenUi_{};  // UiSettings as the last take left it
  uint32_t sendsAtTake_ = 0;
  LinkMessageBox& box_;
  int openError_ = 0;              // errno of the last failed open of the port
  bool openFailureShown_ = false;  // that failure's box, with its device, is shown
  std::string ident_;
  PortOpener opener_;
  PacketDecoder* decoder_ = nullptr;
  std::atomic<bool> terminated_{false};
  // Remote-generator receipts that completed while a command waited for its acknowledgement.
  std::deque<std::vector<uint8_t>> keptFrames_;
  std::array<int16_t, FrameReceiver::kBufferSize / 2> words_{};
};

}  // namespace vrk
