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

// Result of a block read when only blocks of that kind with a wrong word count came.
inline constexpr int kBlockWrongSize = -1;

// Limits of the waits, in BIOS ticks and seconds.
inline constexpr uint32_t kReadyTicks = 3000;
inline constexpr double kBlockWaitTicks = 5 * 18.2;
inline constexpr int kIdentWaitSeconds = 2;
// A wait longer than this tells the screen that the program waits for the analyser.
inline constexpr double kWaitNoticeTicks = 2 * 18.2;

class DosLink : public CommandSink {
 public:
  DosLink(Sio& sio, StatusSink& status);

  // The measurement buffers of the decoder; false when memory ran out.
  bool AllocResultBuffers() { return Dsp.Engine.AllocResultBuffers(); }

  // 1 when the identification text arrived within 2 calendar seconds, else 0.
  int WaitIdentText();
  // One poll of the receiver (results above, or the decoder's).
  int16_t ReadFrame();
  // 1 once the last frame was acknowledged; 0 after 3000 ticks, or at once when a line was lost
  // (no acknowledgement can come then).
  int WaitReady();
  // The prefix {10}, then the command, each after an acknowledgement. A wait that fails ends
  // it: nothing more goes out, and later commands fail at once (see AnalyserLost).
  int SendCommand(const uint16_t* words, int byteCount) override;
  // True once a wait for an acknowledgement failed (time-out or lost line), until the analyser
  // acknowledges again: a program stops its step and reports the lost analyser.
  bool AnalyserLost() const { return lost_; }
  // -3000 or -2000 when a line was lost (the receiver's sticky bits), else 0.
  int LineLoss() const;

  // 1 when the block arrived; -3000 or -2000 on line loss; 0 when the command was not taken or
  // no block came within 5 s; kBlockWrongSize when only blocks of a wrong size came.
  int ReadIdentBlock();
  int WriteIdentBlock();
  int FinishWrite();
  // As ReadIdentBlock, for autoprogram n (decoded into Values when it arrived).
  int ReadAutoprogram(int16_t n);
  // Encodes Values as autoprogram n and writes it; -1 when a value is out of range (nothing
  // sent), 0 when the block did not go out, else FinishWrite's result.
  int WriteAutoprogram(int16_t n);
  // 1 when the analyser announced the start within limit seconds, else 0 (at once when the
  // command did not go out).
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
  int AwaitFrame(int16_t want, int16_t packetType);
  // An acknowledgement has come since the last send (one poll of the receiver).
  bool AckPending();

  Sio& sio_;
  StatusSink& status_;
  PacketDecoder* decoder_;
  std::string ident_;
  std::array<char, 80> identBuffer_{};
  bool lost_ = false;
  int16_t wrongSizeType_ = 0;  // packet type of the last frame refused for its word count
};

}  // namespace vrk::dos
