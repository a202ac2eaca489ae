/*
 * Connects to the analyser over a serial port and exchanges acknowledged frames with it. Connect
 * opens the port at 9600 baud, resets the analyser, agrees on the working speed and checks the
 * identification. After that, received bytes pass through Chunk and the FrameReceiver into words_
 * and on to the decoder. SendCommand works against the same receiver, pumping it until the
 * previous frame is acknowledged or its time runs out. LinkErrorCode carries a failure from one
 * step to the next, and once Terminated() is true the port operations do nothing.
 */
#include "link/obr_thread.h"

#include <algorithm>
#include <new>

#include "link/dsp/dsp_link.h"
#include "link/identification.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "platform/system_error.h"

namespace vrk {

bool IsTableBaud(int32_t baud) {
  return std::find(std::begin(kBaudTable), std::end(kBaudTable), baud) != std::end(kBaudTable);
}

// 9600 has no digit and needs none: the port starts at that speed, and SetSpeed returns before
// asking for one.
char SpeedDigit(int32_t baud) {
  switch (baud) {
    case 19200:
      return '4';
    case 38400:
      return '5';
    case 57600:
      return '6';
    case 115200:
      return '7';
    default:
      return 0;
  }
}

namespace {

uint32_t Now() {
  return GetClock().TickCount();
}

void Trace(const char* prefix, int err) {
  DebugTrace(prefix + std::to_string(err));
}

PortSettings LinkPortSettings(int32_t baud) {
  PortSettings s;  // 8 data bits, no parity
  s.baud = static_cast<uint32_t>(baud);
  s.stopBits = 2;
  s.rtsCts = true;
  s.dtr = true;
  return s;
}

}  // namespace

TObrThread::TObrThread(LinkMessageBox& box, std::string identificationText)
    : box_(box),
      ident_(std::move(identificationText)),
      opener_([](int n, int* error) { return OpenComPort(n, error); }) {}

TObrThread::~TObrThread() {
  ClosePort();
}

// Stores the code only over 0. A failed ReadPort may just have recorded a lost DSR or CTS, and
// that cause must not be replaced by a mere missing answer.
void TObrThread::StoreIfClear(int code) {
  int32_t none = 0;
  LinkErrorCode.compare_exchange_strong(none, code);
}

// Starts again at 0 from 4200000000, before the 32-bit limit. The load and the store are separate
// steps, so two threads counting at once could lose a count.
void TObrThread::CountUp(std::atomic<uint32_t>& counter) {
  const uint32_t v = counter.load();
  counter.store(v >= 4200000000u ? 0 : v + 1);
}

void TObrThread::Connect() {
  OpenPort();
  if (LinkErrorCode != 0) return;
  Rx->SetAckSeen(true);
  ResetChunk();
  LastReceiveTick = Now();
  CheckIdent();
  // Only a wrong identification is reported here; a missing answer stays in LinkErrorCode without
  // a box.
  if (LinkErrorCode == kLinkNotReady) ShowLinkError("Ошибка!", kLinkNotReady, "", ComPort);
}

void TObrThread::OpenPort() {
  if (ComPort > 16 || ComPort < 1) {
    ShowLinkError("Внимание!", kLinkBadPort, "Порт не существует!", ComPort);
    LinkErrorCode = kLinkBadPort;
    return;
  }
  if (!IsTableBaud(Baud)) {
    // An unlisted speed does not end the start: the default replaces it and the connection goes
    // on.
    Baud = 57600;
    ShowLinkError("Внимание!", kLinkBadSpeed, std::string("\n ") + "Установлена скорость 57600",
                  ComPort);
  }
  // The old port object is released first, so that it no longer holds the port when InitPort opens
  // it again.
  PortHandle.reset();
  Rx.reset(new (std::nothrow) FrameReceiver());
  if (!Rx) {
    LinkErrorCode = kLinkSystemError;
    return;
  }
  ResetChunk();
  ReadCount = 0;
  keptFrames_.clear();
  const int code = InitPort();
  LinkErrorCode = code;
  if (code != 0) {
    std::string device;
    if (code == kLinkPortBusy) {
      // The device and the system's reason after the code's text: this box is the start's one
      // report of a port that does not open.
      const std::string path = ComPortPath(ComPort);
      device =
          "\n" + (openError_ ? SystemErrorMessage(path, openError_, ErrorSubject::Device) : path);
      openFailureShown_ = true;
    }
    ShowLinkError("Ошибка инициализации!", code, device, ComPort);
    return;
  }
  Handshake();
  if (LinkErrorCode != 0) {
    ShowLinkError("Устройство не готово !", LinkErrorCode, "", ComPort);
    return;
  }
  LastSendTick = Now();
}

// Opens the port at 9600, whatever Baud says, because the speed is agreed on later. The modem
// check reports through LinkErrorCode, which is why that is the return value at the end.
int TObrThread::InitPort() {
  if (Terminated()) return kLinkTerminated;
  int err = 0;
  PortHandle = opener_(ComPort, &err);
  if (!PortHandle) {
    openError_ = err;
    return kLinkPortBusy;
  }
  if (!PortHandle->Configure(LinkPortSettings(9600))) {
    Trace("Init SetCommState GetLastError()=", PortHandle->LastError());
    return kLinkSystemError;
  }
  PurgePort();
  CheckModemStatus();
  return LinkErrorCode;
}

// DSR is tested first, so with both lines off the code is kLinkNoDsr. With both on, LinkErrorCode
// is left as it is.
void TObrThread::CheckModemStatus() {
  if (Terminated()) {
    LinkErrorCode = kLinkTerminated;
    return;
  }
  if (!PortHandle) return;
  ModemLines lines;
  if (!PortHandle->ModemStatus(lines)) {
    Trace("AnalysState GetCommModemStatus GetLastError()=", PortHandle->LastError());
    LinkErrorCode = kLinkSystemError;
    return;
  }
  if (!lines.dsr)
    LinkErrorCode = kLinkNoDsr;
  else if (!lines.cts)
    LinkErrorCode = kLinkNoCts;
}

bool TObrThread::ConfigureSpeed(int32_t baud) {
  return PortHandle && PortHandle->Configure(LinkPortSettings(baud));
}

// The reset bytes go out at the given speed, after which the port returns to 9600, where SetSpeed
// begins. A failed configuration is recorded but does not break off the sequence; Handshake looks
// at the code afterwards.
void TObrThread::ResetAnalyser(int32_t speed) {
  auto failed = [this] {
    Trace("ReSetVRK SetCommState_1 GetLastError()=", PortHandle ? PortHandle->LastError() : 0);
    LinkErrorCode = kLinkSystemError;
  };
  if (!ConfigureSpeed(speed)) failed();
  // Each byte must be on the line before the wait: the purge below discards what is not.
  WriteByte(kEsc);
  if (PortHandle) PortHandle->Flush(1000);
  GetClock().Sleep(200);
  WriteByte('Z');
  if (PortHandle) PortHandle->Flush(1000);
  GetClock().Sleep(200);
  if (!ConfigureSpeed(9600)) failed();
  PurgePort();
}

// Proves the agreed speed with one carriage return, which the analyser must send back unchanged.
void TObrThread::Handshake() {
  if (Terminated()) {
    LinkErrorCode = kLinkTerminated;
    return;
  }
  ResetAnalyser(Baud);
  SetSpeed();
  if (LinkErrorCode != 0) return;
  WriteByte(kCr);
  uint8_t answer = 0;
  if (!ReadPort(&answer, 1))
    StoreIfClear(kLinkNoAnswer);
  else if (answer != kCr)
    LinkErrorCode = kLinkWrongAnswer;
}

// Asks at 9600 for the new speed, for 57600 with the bytes $S6, and expects the same three back.
// The port changes over only after that echo has been read, since the echo still arrives at the
// old speed.
void TObrThread::SetSpeed() {
  if (Terminated()) {
    LinkErrorCode = kLinkTerminated;
    return;
  }
  if (Baud == 9600) return;
  const char digit = SpeedDigit(Baud);
  if (digit == 0) {
    LinkErrorCode = kLinkBadSpeed;
    return;
  }
  WriteByte('$');
  WriteByte('S');
  WriteByte(static_cast<uint8_t>(digit));
  uint8_t echo[3] = {0, 0, 0};
  if (!ReadPort(echo, 3)) {
    StoreIfClear(kLinkNoAnswer);
    return;
  }
  if (echo[0] != '$' || echo[1] != 'S' || echo[2] != static_cast<uint8_t>(digit)) {
    LinkErrorCode = kLinkWrongAnswer;
    return;
  }
  if (!ConfigureSpeed(Baud)) {
    Trace("SetSpeedPort SetCommState GetLastError()=", PortHandle ? PortHandle->LastError() : 0);
    LinkErrorCode = kLinkSystemError;
  }
}

bool TObrThread::WriteByte(uint8_t b) {
  if (Terminated() || !PortHandle) return false;
  return PortHandle->Write(&b, 1, 1000) == 1;
}

void TObrThread::ReadFailed() {
  // A failed read leaves the port's error state behind; start clean.
  PurgePort();
}

// Waits up to 1 s. A shorter read than asked for still returns true, with the number in ReadCount,
// so callers must check the content. When nothing comes, the modem lines are checked to find out
// whether the connection itself is lost.
bool TObrThread::ReadPort(uint8_t* buffer, int count) {
  ReadCount = 0;
  if (Terminated() || !PortHandle || count <= 0) return false;
  const int n = PortHandle->Read(buffer, static_cast<size_t>(count), 1000);
  if (n < 0) ReadFailed();
  if (n <= 0) {
    CheckModemStatus();
    return false;
  }
  ReadCount = n;
  return true;
}

bool TObrThread::ReadChunk() {
  // Waits at most 1 s for the first byte, then takes what has arrived: a quiet line after an
  // acknowledgement must not hold the next frame back for the rest of the second.
  if (!ReadPort(Chunk.data(), 1)) return false;
  const int waiting = PortHandle->Available();
  if (waiting > 0) {
    // One byte is already in Chunk, so at most 299 of its 300 places are free; further bytes are
    // left for the next call.
    const int more = std::min<int>(waiting, static_cast<int>(Chunk.size()) - 1);
    const int n = PortHandle->Read(Chunk.data() + 1, static_cast<size_t>(more), 0);
    if (n > 0) ReadCount += n;
  }
  return true;
}

void TObrThread::PurgePort() {
  if (Terminated() || !PortHandle) return;
  if (!PortHandle->Purge()) ShowLastError(box_, "CommClr::PurgeComm", PortHandle->LastError());
  PortHandle->Flush(1000);
}

void TObrThread::CheckIdent() {
  if (Terminated()) {
    LinkErrorCode = kLinkTerminated;
    return;
  }
  char text[32] = {};
  if (!ReadPort(reinterpret_cast<uint8_t*>(text), static_cast<int>(kIdentificationLength))) {
    StoreIfClear(kLinkNoAnswer);
    return;
  }
  const std::string got(text);  // up to the first NUL
  // A short answer ends at the zeroed rest of the buffer and fails on its length.
  if (got.size() != kIdentificationLength || got != ident_) LinkErrorCode = kLinkNotReady;
}

// A lost DSR or CTS on a running link becomes a question. Yes clears the error and the stop
// request so that polling can go on; no requests the stop and leaves the error code standing.
void TObrThread::ShowLinkError(const std::string& title, int code, const std::string& extra,
                               int port) {
  LinkErrorMessage m = FormatLinkError(title, code, extra, port);
  if (LinkRunning == 0 || (code != kLinkNoDsr && code != kLinkNoCts)) {
    box_.Warning(m.caption, m.text);
    return;
  }
  m.text = CutUtf8(m.text + "\n " + "Попытаться продолжить?", 512);
  if (box_.AskYesNo(m.caption, m.text)) {
    StopRequest = false;
    LinkErrorCode = 0;
  } else {
    StopRequest = true;
  }
}

void TObrThread::ClosePort() {
  if (PortHandle) PortHandle->Close();
  PortHandle.reset();
}

// Allows one unacknowledged frame at a time. False can simply mean "not yet", so WaitAndSend calls
// again. Once AckTimeout has passed, the missing answer is counted and the next frame goes anyway.
bool TObrThread::SendFrame(const uint8_t* data, uint16_t n) {
  if (Terminated() || n == 0 || !PortHandle || !Rx) return false;
  if (!Rx->AckSeen()) {
    // Widened to 64 bits so that the unsigned elapsed time is compared correctly with the signed
    // limit. At 3000 ms the frame still waits; at 3001 it goes.
    if (static_cast<int64_t>(static_cast<uint32_t>(Now() - LastSendTick)) <= AckTimeout)
      return false;
    CountUp(BadAnswerCount);
    Rx->SetAckSeen(true);
  }
  const std::vector<uint8_t> frame = EncodeFrame(data, n);
  PortHandle->Write(frame.data(), frame.size(), 1000);
  LastSendTick = Now();
  Rx->SetAckSeen(false);
  return true;
}

// A byte that needs escaping is sent as kDle and then the byte with bit 0x20 flipped, so 0x03
// would follow as 0x23.
void TObrThread::SendEscaped(uint8_t b) {
  if (Terminated()) return;
  if (NeedsEscape(b)) {
    WriteByte(kDle);
    WriteByte(static_cast<uint8_t>(b ^ 0x20));
  } else {
    WriteByte(b);
  }
}

int TObrThread::ReceiveByte(uint8_t b) {
  if (Terminated() || !Rx) return 0;
  return Rx->ReceiveByte(b);
}

// True means only that bytes were processed, not that a frame is complete; callers look at
// FrameComplete. Feeding stops at a complete frame so that the next one cannot overwrite it.
bool TObrThread::ReceivePump() {
  if (!Rx) return false;
  // A new chunk is read only when the last one is used up: the bytes behind a completed frame
  // wait there, however often the pump runs before that frame is taken.
  if (ChunkIndex >= ChunkFill) {
    ResetChunk();
    if (!ReadChunk()) return false;
    ChunkFill = ReadCount;
  }
  while (ChunkIndex < ChunkFill && Rx->FrameComplete == 0) ReceiveByte(Chunk[ChunkIndex++]);
  if (ChunkIndex >= ChunkFill) ResetChunk();
  return true;
}

// Frames carry little-endian words. An odd last byte is dropped, so 7 bytes give 3 words, and a
// frame longer than words_ is cut to its size.
uint32_t TObrThread::CopyWords(const uint8_t* frame, uint32_t length) {
  const uint32_t count = std::min<uint32_t>(length / 2, static_cast<uint32_t>(words_.size()));
  for (uint32_t i = 0; i < count; ++i) words_[i] = le::GetI16(frame + 2 * i);
  return count;
}

int TObrThread::Decode(uint32_t count) {
  const int result =
      decoder_ ? decoder_->DecodePacket(words_.data(), static_cast<int16_t>(count)) : kNothingNew;
  if (result == kBadBlock) CountUp(BadBlockCount);
  return result;
}

int TObrThread::Dispatch(const uint8_t* frame, uint32_t length) {
  return Decode(CopyWords(frame, length));
}

int TObrThread::ReceiveFrame() {
  if (!keptFrames_.empty()) {
    // Kept receipts come before newer frames. The receipt is moved out and removed before
    // decoding, because a command sent by the decoder may add to keptFrames_.
    const std::vector<uint8_t> frame = std::move(keptFrames_.front());
    keptFrames_.pop_front();
    return Dispatch(frame.data(), static_cast<uint32_t>(frame.size()));
  }
  if (!ReceivePump()) return kNothingNew;
  const int code = LinkErrorCode;
  // Values this far below kBadBlock let a caller such as RequestCalibration tell a lost line from
  // a rejected frame.
  if (code == kLinkNoDsr) return -30000;
  if (code == kLinkNoCts) return -20000;
  if (code != 0) return -10000 * code;
  if (Rx->FrameComplete == 0) return kNothingNew;
  // The frame is copied out and taken before its decoding: a command the decoder sends waits
  // for its acknowledgement by pumping the receiver, which must go on meanwhile.
  const uint32_t count = CopyWords(Rx->RxBuffer.data(), Rx->FrameLength);
  Rx->FrameComplete = 0;
  return Decode(count);
}

// Returns 1 once the frame is sent, 0 when the link ends or fails. Rx must exist and n must not be
// 0, since SendFrame would refuse an empty frame on every pass; SendCommand checks both.
int TObrThread::WaitAndSend(const uint8_t* data, uint16_t n) {
  while (!SendFrame(data, n)) {
    if (Terminated() || LinkErrorCode != 0 || !PortHandle) return 0;
    ReceivePump();
    if (Rx->FrameComplete) {
      // Other frames are dropped while a command waits, but a remote-generator receipt must
      // reach the decoder, or the end of the session would not free the remote line.
      const auto& buf = Rx->RxBuffer;
      if (Rx->FrameLength >= 2 && le::GetI16(buf.data()) == kRemoteReceiptPacket &&
          keptFrames_.size() < 16)
        keptFrames_.emplace_back(buf.begin(), buf.begin() + Rx->FrameLength);
      // ReceivePump feeds no bytes while a frame is marked complete, so without this the awaited
      // acknowledgement would never be read.
      Rx->FrameComplete = 0;
    }
    if (Terminated() || LinkErrorCode != 0) return 0;
  }
  return 1;
}

// Each command is two frames, a fixed prefix and then the words. A return of byteCount means the
// second frame was sent, not yet acknowledged; the next send waits for that.
int TObrThread::SendCommand(const uint16_t* words, int byteCount) {
  if (Terminated() || !PortHandle || !Rx || byteCount <= 0 || byteCount > 0xFFFF) return 0;
  static constexpr uint8_t kPrefix[2] = {10, 0};
  if (!WaitAndSend(kPrefix, 2)) return 0;
  // An odd count is rounded up to whole words and then cut: 5 bytes take 3 words, and the sixth
  // byte is removed.
  std::vector<uint8_t> bytes = WordsToBytes(words, (static_cast<size_t>(byteCount) + 1) / 2);
  bytes.resize(static_cast<size_t>(byteCount));
  if (!WaitAndSend(bytes.data(), static_cast<uint16_t>(byteCount))) return 0;
  return byteCount;
}

}  // namespace vrk
