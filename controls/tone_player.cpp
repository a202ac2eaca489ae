#include "controls/tone_player.h"

#include <SDL.h>

#include <chrono>
#include <vector>

namespace vrk {
namespace {

constexpr int kSampleRate = 22050;

}  // namespace

TonePlayer::TonePlayer(std::function<void()> bell, std::function<bool()> openDevice)
    : bell_(std::move(bell)), openDevice_(std::move(openDevice)), thread_([this] { Run(); }) {}

TonePlayer::~TonePlayer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TonePlayer::Play(int frequency, int ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({frequency, ms});
  }
  wake_.notify_all();
}

bool TonePlayer::WaitDone(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return done_.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return queue_.empty() && !busy_; });
}

TonePlayer::Output TonePlayer::LastOutput() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

bool TonePlayer::OpenSdlDevice() {
  // Opened here, on the player's thread: a sound server that is slow to answer holds up no
  // window.
  // Audio starts SDL's events, which would take SIGINT and SIGTERM from the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  sdlStarted_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void TonePlayer::Sound(const Tone& t) {
  // A square wave; the device plays the queued tones back to back, each for its own length.
  const int count = kSampleRate * t.ms / 1000;
  std::vector<int16_t> samples(static_cast<size_t>(count > 0 ? count : 0));
  const double halfPeriod = kSampleRate / (2.0 * t.frequency);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>((static_cast<int64_t>(i / halfPeriod) & 1) ? -6000 : 6000);
  if (!samples.empty())
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

void TonePlayer::Run() {
  bool opened = false, tried = false;
  for (;;) {
    Tone t{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      busy_ = false;
      done_.notify_all();
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      t = queue_.front();
      queue_.pop_front();
      busy_ = true;
    }
    if (!tried) {
      tried = true;
      opened = openDevice_ ? openDevice_() : OpenSdlDevice();
    }
    const bool sound = opened && device_ != 0 && t.frequency > 0 && t.ms > 0;
    if (sound) {
      Sound(t);
    } else if (t.ms > 0) {
      if (bell_) bell_();
      // The bell has no length of its own: the next tone comes after this one's time.
      std::this_thread::sleep_for(std::chrono::milliseconds(t.ms));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = sound ? Output::Sound : Output::Bell;
  }
}

}  // namespace vrk
