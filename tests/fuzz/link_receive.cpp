// The link thread's receive path on arbitrary line bytes: they arrive through the in-memory
// port, the link's first commands and its poll loop read them in chunks, the real packet
// decoder takes each frame, and the results go through the dispatch into the results record
// and the hand-over to the display side. Commands the decoding sends wait for their
// acknowledgement in the same bytes. The first byte picks the line settings, the rest is the
// line; the seeds are what the simulated analyser sent after the identification.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "link/dsp/dsp_link.h"
#include "link/identification.h"
#include "link/obr_thread.h"
#include "platform/clock.h"
#include "platform/memory_port.h"
#include "platform/work_mutex.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_clock.h"
#include "tests/fuzz/quiet_box.h"

using vrk::test::Check;

namespace {

// The program's side of the link, one for every input: building it (its oscillogram copy is
// 128 KB) cost more than most inputs, so each input finds it as a new session does.
struct Program {
  vrk::WorkMutex mutex;
  vrk::LinkShared shared{mutex};
  vrk::LinkHost host;
  vrk::test::QuietBox box;

  vrk::LinkShared& Fresh() {
    vrk::LinkShared& s = shared;
    s.UiSettings = vrk::DeviceSettings{};
    s.ResultsBlock = vrk::TResultsBlock{};
    std::memset(s.Oscillogram.data(), 0, s.Oscillogram.size() * sizeof(float));
    s.OscillogramReady = false;
    s.SettingsChanged = 0;
    s.SettingsEdits = 0;
    s.SettingsSends = 0;
    s.SettingsEchoPending = 0;
    s.LinkEnded = 0;
    s.LinkError = 0;
    s.BadBlockCount = 0;
    s.BadAnswerCount = 0;
    s.MeterStatus = 0;
    s.StopRequest = 0;
    s.RemoteEvent = 0;
    s.NewFrame = 0;
    s.HandOvers = 0;
    s.ReplayMode = 0;
    s.Pause = 0;
    s.RefreshStage = 0;
    s.DialogRefreshPending = 0;
    s.OwnGenChanged = 0;
    s.ContentFlags = 0;
    s.EndRequested = 0;
    s.FrameStepHeld = 0;
    s.ReplayRecordRead = 0;
    s.DisplayRunning = false;
    s.PresentedHandOver = 0;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every wait for a byte that is not there runs out at once on virtual time.
  static vrk::test::FuzzClock clock;
  static vrk::ScopedClock scoped(clock);
  static Program program;
  if (size < 1) return 0;
  const uint8_t options = data[0];

  vrk::LinkShared& shared = program.Fresh();
  vrk::TObrThread obr(program.box, vrk::kDefaultIdentificationText);
  obr.Attach(shared, program.host);
  obr.LinkSettings.LineType = static_cast<int8_t>(options & 0x0F);
  obr.LinkSettings.CommandFlags = (options & 0x10) ? vrk::kCmdLineType : 0;
  // The start without a port prepares fields, buffers and the engine; the port comes next.
  obr.SetPortOpener([](int, int* err) {
    *err = 0;
    return std::unique_ptr<vrk::SerialPort>();
  });
  if (!obr.Prepare()) return 0;

  vrk::MemoryPortPair pair;
  vrk::MemoryPortPair::End& analyser = pair.B();
  if (size > 1) Check(analyser.Write(data + 1, size - 1, 0) == static_cast<int>(size - 1));
  obr.PortHandle = pair.TakeA();
  vrk::SerialPort& port = *obr.PortHandle;
  obr.LinkErrorCode = 0;
  obr.Rx = std::make_unique<vrk::FrameReceiver>();
  obr.Rx->SetAckSeen(true);
  obr.ResetChunk();
  obr.InitGenerator();
  if (options & 0x20) obr.InitAnalyser();

  // Polls until the line is used up; each poll takes at least one byte or one kept frame.
  for (size_t polls = 0; polls <= size + 16 && obr.LinkErrorCode == 0 && !obr.StopRequest;
       ++polls) {
    if (port.Available() <= 0 && obr.ChunkIndex >= obr.ChunkFill) break;
    obr.PollAnalyser();
    Check(obr.ChunkIndex >= 0 && obr.ChunkIndex <= obr.ChunkFill &&
          obr.ChunkFill <= static_cast<int32_t>(obr.Chunk.size()));
    Check(obr.Rx->FrameLength <= vrk::FrameReceiver::kBufferSize);
  }
  if (options & 0x40) {
    obr.StopRequest = true;
    obr.CloseLink();
    Check(shared.LinkEnded == 1 && !obr.PortOpen());
  }
  return 0;
}
