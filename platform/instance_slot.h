// Instance slots: a running copy of the program holds one of three lock files "WinVrkMap1" to
// "WinVrkMap3" in the program folder; its number names the copy's temporary files and work
// mutex. The kernel frees a slot when its process dies, however it dies.
#pragma once

namespace vrk {

class InstanceSlot {
 public:
  static constexpr int kSlots = 3;

  InstanceSlot() = default;
  ~InstanceSlot() { Release(); }
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;

  // Takes the first free slot: its number 1 to 3, or 0 when all three are held (or no lock
  // file can be opened; LastError() then holds errno).
  int Acquire();
  void Release();
  int Number() const { return number_; }
  int LastError() const { return lastError_; }

 private:
  int fd_ = -1;
  int number_ = 0;
  int lastError_ = 0;
};

}  // namespace vrk
