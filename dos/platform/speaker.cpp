/*
 * Plays a tone and holds the caller for its length. SpeakerBeep first records the tone in memory
 * and, if asked, in a file, then queues a generated square wave and waits on the platform's clock.
 * The wait does not depend on the audio, so timing is the same with no device. The in-memory log
 * is shared under a mutex.
 */
#include "dos/platform/speaker.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dos/platform/bios_clock.h"
#include "platform/clock.h"

namespace vrk::dos {
namespace {

constexpr int kSampleRate = 22050;

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

std::vector<BeepRecord>& Log() {
  static std::vector<BeepRecord> log;
  return log;
}

// The audio device, opened on the first tone; 0 when there is none.
SDL_AudioDeviceID Device() {
  // The initialiser runs once, so a failed or disabled device is remembered as 0 and not tried
  // again.
  static SDL_AudioDeviceID device = [] {
    const char* sound = std::getenv("VRK_SOUND");
    if (sound && std::strcmp(sound, "off") == 0) return SDL_AudioDeviceID{0};
    // Audio starts SDL's events, which would take SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_AudioDeviceID{0};
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // Allowing no format changes makes SDL convert where needed, so Sound can rely on the format
    // asked for.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // SDL opens a device paused.
    if (id != 0) SDL_PauseAudioDevice(id, 0);
    return id;
  }();
  return device;
}

void Sound(int frequency, int ms) {
  const SDL_AudioDeviceID device = Device();
  if (device == 0 || frequency <= 0 || ms <= 0) return;
  const int count = kSampleRate * ms / 1000;
  std::vector<int16_t> samples(static_cast<size_t>(count));
  // Samples per half wave: 1000 Hz gives 22050 / 2000 = 11.025. The parity of the half wave a
  // sample falls in picks its sign, and keeping the fraction stops the pitch from drifting.
  const double halfPeriod = kSampleRate / (2.0 * frequency);
  for (int i = 0; i < count; ++i)
    samples[static_cast<size_t>(i)] =
        static_cast<int16_t>((static_cast<int64_t>(i / halfPeriod) & 1) ? -6000 : 6000);
  // Cuts off what is left of an earlier tone, so the new one starts without waiting behind it.
  SDL_ClearQueuedAudio(device);
  SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

}  // namespace

void SpeakerBeep(int frequency, int ms) {
  {
    // The lock covers only the log entry, not the wait below, so other threads can read the log
    // during a tone.
    std::lock_guard lock(LogMutex());
    Log().push_back({frequency, ms, GetClock().Milliseconds()});
  }
  if (const char* path = std::getenv("VRK_BEEP_LOG"); path && *path) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%d %d\n", frequency, ms);
      std::fclose(f);
    }
  }
  Sound(frequency, ms);
  // Queueing returns at once, so this is what makes the call last as long as the tone.
  if (ms > 0) PauseMs(static_cast<uint32_t>(ms));
}

std::vector<BeepRecord> BeepLog() {
  // The copy is made under the lock, so the caller's list does not change with later beeps.
  std::lock_guard lock(LogMutex());
  return Log();
}

void ClearBeepLog() {
  std::lock_guard lock(LogMutex());
  Log().clear();
}

}  // namespace vrk::dos
