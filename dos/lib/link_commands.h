// The analyser's command protocol over the byte link, as the service programs use it: the
// identification text, acknowledged commands, one decoded frame per poll, and the transfers of
// the calibration block and of the autoprograms. The measurement builders and the decoder are
// the link's own, in its service-program profile; they send through SendCommand.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dos/lib/autoprogram.h"
#include "dos/lib/calibr.h"
#include "dos/lib/sio.h"
#include "dos/lib/status_sink.h"
#include "link/command_sink.h"
#include "link/device_settings.h"
#include "link/dsp/dsp_link.h"

namespace vrk::dos {

// Results of ReadFrame beside the decoder's.
inline constexpr int16_t kFrameNothing = -1000;
inline constexpr int16_t kFrameCtsLost = -2000;
inline constexpr int16_t kFrameDsrLost = -3000;
inline constexpr int16_t kFrameCalibr = -8;
inline constexpr int16_t kFrameAutoprogram = -11;
inline constexpr int16_t kFrameRemoteReceipt = -12;

// Limits of the waits, in BIOS ticks and seconds.
inline constexpr uint32_t kReadyTicks = 3000;
inline constexpr double kBlockWaitTicks = 5 * 18.2;
inline constexpr int kIdentWaitSeconds = 2;

class DosLink : public CommandSink {
 public:
  DosLink(Sio& sio, StatusSink& status);

  // The measurement buffers of the decoder; false when memory ran out.
  bool AllocResultBuffers() { return Dsp.Engine.AllocResultBuffers(); }

  // 1 when the identification text arrived within 2 calendar seconds, else 0.
  int WaitIdentText();
  // One poll of the receiver (results above, or the decoder's).
  int16_t ReadFrame();
  // 1 once the last frame was acknowledged, 0 after 3000 ticks.
  int WaitReady();
  // The prefix {10}, then the command, each after an acknowledgement.
  int SendCommand(const uint16_t* words, int byteCount) override;

  // 1 when the block arrived; -3000 or -2000 on line loss; 0 when none came within 5 s.
  int ReadIdentBlock();
  int WriteIdentBlock();
  int FinishWrite();
  // 1 when autoprogram n arrived (and was decoded into Values); -3000, -2000; 0 after 5 s.
  int ReadAutoprogram(int16_t n);
  // Encodes Values as autoprogram n and writes it; -1 when a value is out of range (nothing
  // sent), else FinishWrite's result.
  int WriteAutoprogram(int16_t n);
  // 1 when the analyser announced the start within limit seconds, else 0.
  int StartAutoprogram(int16_t n, int32_t limitSeconds);
  int RemoteGenCorrection(float gainDb, float freqFactor, float commandLevel);
  int RestoreAndClose();

  // The decoder frames go to; the link's own by default (tests watch what reaches it).
  void SetDecoder(PacketDecoder* decoder) { decoder_ = decoder ? decoder : &Dsp; }

  Sio& Link() { return sio_; }
  const std::string& IdentificationText() const { return ident_; }
  // The text bytes collected by the last WaitIdentText.
  const char* IdentBuffer() const { return identBuffer_.data(); }

  LinkState State{};
  DspLink Dsp;
  Calibr Calibration{};  // the items as last read, or as the program changed them
  AutoprogramBlock Autoprogram{};
  AutoprogramValues Values{};

 private:
  int16_t Decode(const uint8_t* bytes, int n);
  // Polls frames until one gives want; line loss and the time-out end the wait.
  int AwaitFrame(int16_t want);

  Sio& sio_;
  StatusSink& status_;
  PacketDecoder* decoder_;
  std::string ident_;
  std::array<char, 80> identBuffer_{};
};

}  // namespace vrk::dos
