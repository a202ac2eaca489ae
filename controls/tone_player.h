// Tones of a given pitch and length through the sound device (SDL2 audio), played one after
// another on a thread of their own, so the caller never waits for them. Where no device opens
// (no sound card, no sound server) every tone rings the bell instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vrk {

class TonePlayer {
 public:
  enum class Output { None, Sound, Bell };
  // bell rings the desktop's bell (called on the player's thread). openDevice replaces the
  // opening of the sound device (tests); it returns whether a device opened.
  explicit TonePlayer(std::function<void()> bell, std::function<bool()> openDevice = {});
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Queues the tone and returns at once.
  void Play(int frequency, int ms);
  // Waits up to ms of real time until every tone queued so far went to the device or rang.
  bool WaitDone(uint32_t ms);
  // Where the last tone went.
  Output LastOutput();

 private:
  struct Tone {
    int frequency;
    int ms;
  };
  void Run();
  bool OpenSdlDevice();
  void Sound(const Tone& t);

  std::function<void()> bell_;
  std::function<bool()> openDevice_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Tone> queue_;
  bool busy_ = false, stop_ = false;
  Output last_ = Output::None;
  uint32_t device_ = 0;  // the SDL device, 0 when none is open
  bool sdlStarted_ = false;
  std::thread thread_;
};

}  // namespace vrk
