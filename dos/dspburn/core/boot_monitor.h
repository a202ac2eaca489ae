// The DSP's boot monitor as the flash programmer reaches it over the serial driver: the driver
// calls it uses (with time limits where the driver would wait for ever), and the monitor's
// commands: probe for its prompt, erase all or a 16-KB page, load or compare a record, restart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dos/platform/fossil.h"

namespace vrk::dos::burn {

// One image record as it goes to the monitor: count, address high and low, type, then the
// count data bytes followed by the checksum byte.
struct PromRecord {
  uint8_t count = 0;
  uint8_t a_msb = 0;
  uint8_t a_lsb = 0;
  uint8_t type = 0;
  std::array<uint8_t, 40> data{};
};

enum PromAction { SCAN = 0, LOAD = 1, COMPARE = 2 };

inline constexpr uint8_t kBaud9600 = 0xE3;
inline constexpr uint8_t kBaud57600 = 0x43;

// Time limits of the monitor's answers (its reads would otherwise wait for ever).
inline constexpr uint32_t kEchoLimitMs = 2000;
inline constexpr uint32_t kEraseAllLimitMs = 60000;
inline constexpr uint32_t kErasePageLimitMs = 10000;

struct BurnConsole {
  std::function<void(const std::string&)> out;  // the standard output
  std::function<bool()> keyWaiting;             // a key was pressed (it is not read)
};

class BootMonitor {
 public:
  BootMonitor(Fossil& fossil, BurnConsole& console) : fossil_(fossil), console_(console) {}

  // The driver calls.
  void ComPortInit(uint8_t baudRate);
  void PutCh(uint8_t b);
  // The next byte, or -1 when none came within the limit.
  int GetCh(uint32_t limitMs = kEchoLimitMs);
  bool RxReady();
  bool TxEmpty();
  bool SignalDCD();
  void FossilInstall(int port);
  void FossilDeactivate();
  void ClrDTR();
  void SetDTR();
  void ClrTxBuffer();
  void ClrRxBuffer();
  [[noreturn]] void FossilFailure(const std::string& message);

  // The monitor.
  [[noreturn]] void Failure(const std::string& message);
  void TxByte(uint8_t b);
  // 1 when the waiting input equals text including its terminating zero.
  int Answer(const char* text, size_t lengthWithZero);
  void EzDetection();
  void EzErase();
  void EzEraseSect(uint8_t page);
  void EzReboot();
  void EzWrite(const PromRecord& record, PromAction action);

  int ComPort() const { return com_port_; }

 private:
  void Print(const std::string& s) { console_.out(s); }
  void DropWaiting();
  uint8_t Status(uint32_t limitMs);

  Fossil& fossil_;
  BurnConsole& console_;
  int com_port_ = 0;
  bool installed_ = false;
};

}  // namespace vrk::dos::burn
