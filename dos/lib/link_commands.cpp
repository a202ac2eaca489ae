#include "dos/lib/link_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dos/platform/bios_clock.h"
#include "link/identification.h"
#include "platform/byte_order.h"

namespace vrk::dos {
namespace {

constexpr char kStartText[] = "Start of autoprogram";
constexpr size_t kStartLength = sizeof kStartText - 1;
constexpr uint16_t kReadFrameBytes = 256;

uint32_t TicksSince(uint32_t start) {
  return BiosTicks() - start;
}

// Tells the screen that a wait goes on once it has lasted 2 s, then at each whole second, and
// that it is over when it ends.
class WaitNotice {
 public:
  WaitNotice(StatusSink& sink, double limitTicks)
      : sink_(sink), limitSeconds_(static_cast<int>(std::lround(limitTicks / kTicksPerSecond))) {}
  ~WaitNotice() {
    if (shown_ >= 0) sink_.WaitingForAnalyser(-1, limitSeconds_);
  }
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

  void Update(uint32_t waitedTicks) {
    if (waitedTicks <= kWaitNoticeTicks) return;
    const int seconds = static_cast<int>(waitedTicks / kTicksPerSecond);
    if (seconds == shown_) return;
    shown_ = seconds;
    sink_.WaitingForAnalyser(seconds, limitSeconds_);
  }

 private:
  StatusSink& sink_;
  int limitSeconds_;
  int shown_ = -1;
};

}  // namespace

DosLink::DosLink(Sio& sio, StatusSink& status)
    : Dsp(
          *this, State, [&status](int16_t code) { status.ShowStatus(code); }, BuilderProfile::Dos),
      sio_(sio),
      status_(status),
      decoder_(&Dsp),
      ident_(IdentificationTextFromEnvironment()) {}

int DosLink::WaitIdentText() {
  // Only the first text bytes after the call count; the buffer keeps at most 79 of them.
  identBuffer_.fill(0);
  size_t used = 0;
  const int64_t start = CalendarSeconds();
  while (CalendarSeconds() - start < kIdentWaitSeconds) {
    const uint16_t s = sio_.SIOGetch();
    if (s & kIoText) {
      if (used < identBuffer_.size() - 1) identBuffer_[used++] = static_cast<char>(s & 0xFF);
    } else if (!sio_.ByteWaiting()) {
      PauseMs(1);
    }
    if (used >= ident_.size() &&
        std::memcmp(identBuffer_.data(), ident_.data(), ident_.size()) == 0)
      return 1;
  }
  return 0;
}

int16_t DosLink::Decode(const uint8_t* bytes, int n) {
  std::array<int16_t, kReadFrameBytes / 2> words{};
  const int count = n / 2;  // an odd last byte is dropped
  for (int i = 0; i < count; ++i) words[i] = le::GetI16(bytes + 2 * i);
  const int r = decoder_->DecodePacket(words.data(), static_cast<int16_t>(count));
  if (r == -1001 && count > 0) wrongSizeType_ = words[0];
  if (r == kFrameCalibr) {
    Calibration.Code = kCalibrPacket;
    Calibration.SetItems(Dsp.Engine.DeviceCalibr);
  } else if (r == kFrameAutoprogram) {
    Autoprogram = AutoprogramBlock::FromWords(Dsp.Engine.AutoprogramPacket.data());
  }
  return r < -12 ? kFrameNothing : static_cast<int16_t>(r);
}

int16_t DosLink::ReadFrame() {
  const uint16_t s = sio_.SIOGetch();
  int16_t result = kFrameNothing;
  if (s & kIoText) status_.EchoTextByte(s);
  if (s & kIoFrameComplete) {
    std::array<uint8_t, 512> frame{};
    const int n = sio_.SIORecv(frame.data(), kReadFrameBytes);
    if (n > 0) result = Decode(frame.data(), n);
  }
  if (s & kIoDsrLost) result = kFrameDsrLost;
  if (s & kIoCtsLost) result = kFrameCtsLost;
  return result;
}

int DosLink::WaitReady() {
  const uint32_t start = BiosTicks();
  WaitNotice notice(status_, kReadyTicks);
  for (;;) {
    const uint16_t s = sio_.SIOGetch();
    if (s & kIoAck) {
      lost_ = false;
      return 1;
    }
    const uint32_t waited = TicksSince(start);
    // A lost line brings no acknowledgement any more: waiting out the limit would only freeze
    // the program.
    if ((s & (kIoCtsLost | kIoDsrLost)) || waited > kReadyTicks) {
      lost_ = true;
      return 0;
    }
    notice.Update(waited);
    if (!sio_.ByteWaiting()) PauseMs(1);
  }
}

int DosLink::LineLoss() const {
  const uint16_t s = sio_.IoState();
  if (s & kIoCtsLost) return kFrameCtsLost;  // tested last in ReadFrame: it wins
  if (s & kIoDsrLost) return kFrameDsrLost;
  return 0;
}

bool DosLink::AckPending() {
  return (sio_.SIOGetch() & kIoAck) != 0;
}

int DosLink::SendCommand(const uint16_t* words, int byteCount) {
  if (byteCount <= 0 || byteCount > 0xFFFF) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(byteCount));
  for (int i = 0; i + 1 < byteCount; i += 2) le::PutU16(bytes.data() + i, words[i / 2]);
  if (byteCount % 2) bytes.back() = static_cast<uint8_t>(words[byteCount / 2]);
  // After a failed wait only an acknowledgement that has come since lets commands go again;
  // otherwise each would wait out its own limit in turn.
  if (lost_ && !AckPending()) return 0;
  if (!WaitReady()) return 0;
  const uint8_t prefix[2] = {10, 0};
  sio_.SIOSend(prefix, 2);
  if (!WaitReady()) return 0;
  return sio_.SIOSend(bytes.data(), static_cast<uint16_t>(byteCount));
}

int DosLink::AwaitFrame(int16_t want, int16_t packetType) {
  // A lost answer must not hold the program for ever while the lines stay up.
  const uint32_t start = BiosTicks();
  const auto limit = static_cast<uint32_t>(std::trunc(kBlockWaitTicks));
  WaitNotice notice(status_, kBlockWaitTicks);
  bool wrongSize = false;
  for (;;) {
    wrongSizeType_ = 0;
    const int16_t r = ReadFrame();
    if (r == want) return 1;
    if (r == kFrameDsrLost || r == kFrameCtsLost) return r;
    // A block of the wrong size is passed over, as the reader keeps waiting for a good one.
    wrongSize = wrongSize || wrongSizeType_ == packetType;
    const uint32_t waited = TicksSince(start);
    if (waited > limit) return wrongSize ? kBlockWrongSize : 0;
    notice.Update(waited);
    if (!sio_.ByteWaiting()) PauseMs(1);
  }
}

int DosLink::ReadIdentBlock() {
  const uint16_t cmd[1] = {13};
  // A command that did not go out has no answer to wait for.
  if (!SendCommand(cmd, 2)) return LineLoss();
  return AwaitFrame(kFrameCalibr, kCalibrPacket);
}

int DosLink::WriteIdentBlock() {
  Calibr out = Calibration;
  out.Code = kWriteCalibr;
  const auto w = out.ToWords();
  std::array<uint16_t, kCalibrWords> u{};
  for (int i = 0; i < kCalibrWords; ++i) u[i] = static_cast<uint16_t>(w[i]);
  // Keep the decoder's copy (measurement mask, commutator channels) as written.
  Dsp.Engine.DeviceCalibr = Calibration.Items();
  return SendCommand(u.data(), 2 * kCalibrWords);
}

int DosLink::FinishWrite() {
  const uint16_t cmd[1] = {14};
  return SendCommand(cmd, 2);
}

int DosLink::ReadAutoprogram(int16_t n) {
  const uint16_t cmd[2] = {17, static_cast<uint16_t>(n)};
  if (!SendCommand(cmd, 4)) return LineLoss();
  const int r = AwaitFrame(kFrameAutoprogram, kAutoprogramPacket);
  if (r == 1) DecodeAutoprogramBlock(Autoprogram, Values);
  return r;
}

int DosLink::WriteAutoprogram(int16_t n) {
  if (!EncodeAutoprogramBlock(Values, Autoprogram, n)) return -1;
  const auto w = Autoprogram.ToWords();
  std::array<uint16_t, kAutoprogramWords> u{};
  for (int i = 0; i < kAutoprogramWords; ++i) u[i] = static_cast<uint16_t>(w[i]);
  // A block that did not go out is not committed.
  if (!SendCommand(u.data(), 2 * kAutoprogramWords)) return 0;
  PauseMs(1000);
  return FinishWrite();
}

int DosLink::StartAutoprogram(int16_t n, int32_t limitSeconds) {
  const uint16_t cmd[2] = {19, static_cast<uint16_t>(n)};
  if (!SendCommand(cmd, 4)) return 0;
  char text[kStartLength + 2] = {};
  size_t used = 0;
  const int64_t start = CalendarSeconds();
  while (CalendarSeconds() - start < limitSeconds) {
    const uint16_t s = sio_.SIOGetch();
    if (s & kIoText) {
      text[used++] = static_cast<char>(s & 0xFF);
      if (used >= kStartLength && std::memcmp(text, kStartText, kStartLength) == 0) return 1;
      if (used >= kStartLength + 1) return 0;
    } else if (!sio_.ByteWaiting()) {
      PauseMs(1);
    }
  }
  return 0;
}

int DosLink::RemoteGenCorrection(float g, float k, float level) {
  Dsp.Commands.SetRemoteCommandLevel(level);
  g = std::clamp(g, -3.0f, 3.0f);
  k = std::clamp(k, 0.995f, 1.005f);
  const auto gain = static_cast<uint16_t>(
      std::trunc(std::pow(10.0, static_cast<double>(g) / 20.0) * 16384 + 0.5));
  const double f = std::trunc(static_cast<double>(k) * 16384 + 0.5);
  const auto freq = static_cast<uint16_t>(f > 0x7FFF ? 0x7FFF : f);
  const uint16_t cmd[4] = {20, 38, gain, freq};
  const int r = SendCommand(cmd, 8);
  Dsp.Commands.RemoteReply = -1;
  return r;
}

int DosLink::RestoreAndClose() {
  LinkCommands& c = Dsp.Commands;
  if (c.RemoteReply != 0) {
    c.RemoteGenFreeLine(c.CommandToneLevel);
    PauseMs(12500);
  }
  if (Calibration.ChannelsInCommutator != 0) {
    c.SelectCommutatorChannel(256);
    PauseMs(300);
  }
  c.SetGenSine(-200, 1000);
  c.SetMode(0);
  c.SendCurrentMode();
  PauseMs(1000);
  sio_.SIOExit();
  return 1;
}

}  // namespace vrk::dos
