/*
 * Drives the monitor with '$' and a command letter; erase and record commands then read a status
 * byte, where 0 means success. After FossilInstall, EzDetection must find the prompt first, since
 * it leaves the line at the 57600 setting the other commands rely on; EzReboot returns it to 9600.
 * TxByte checks the echo of what it sends, while payload bytes go through PutCh unchecked. A
 * failed command ends in Failure, which releases the port and exits the program.
 */
#include "dos/dspburn/core/boot_monitor.h"

#include <cstdio>

#include "dos/dspburn/core/exit_request.h"
#include "dos/platform/bios_clock.h"
#include "platform/code_page.h"

namespace vrk::dos::burn {

namespace {
constexpr char kPrompt[] = "$PROM>\r\n";  // and its terminating zero: 9 bytes
}

void BootMonitor::ComPortInit(uint8_t baudRate) {
  fossil_.SetLine(com_port_, baudRate);
}

void BootMonitor::PutCh(uint8_t b) {
  fossil_.Put(com_port_, b);
}

int BootMonitor::GetCh(uint32_t limitMs) {
  // Waits on the line itself: each echo of a record costs a round trip, not a polling pause.
  if (!fossil_.WaitReceive(com_port_, limitMs)) return -1;
  // The mask keeps a received byte within 0 to 255, so -1 can only mean a timeout.
  return fossil_.Get(com_port_) & 0xFF;
}

bool BootMonitor::RxReady() {
  return fossil_.Status(com_port_) & kStatusDataReady;
}

bool BootMonitor::TxEmpty() {
  return fossil_.Status(com_port_) & kStatusTxEmpty;
}

bool BootMonitor::SignalDCD() {
  return fossil_.Status(com_port_) & 0x0080;
}

void BootMonitor::FossilInstall(int port) {
  com_port_ = port;
  if (fossil_.Init(port) == kFossilSignature) {
    installed_ = true;
    return;
  }
  // No resident driver is started here: the serial port itself could not be opened.
  FossilFailure(FromUtf8(PortOpenFailure(fossil_, port), CodePage::Cp866));
}

void BootMonitor::FossilDeactivate() {
  if (!installed_) return;
  fossil_.Release(com_port_);
  fossil_.SetLine(com_port_, kBaud9600);  // no port is served any more: acts on nothing
  installed_ = false;
}

void BootMonitor::ClrDTR() {
  fossil_.SetDtr(com_port_, false);
}

void BootMonitor::SetDTR() {
  fossil_.SetDtr(com_port_, true);
}

void BootMonitor::ClrTxBuffer() {
  fossil_.PurgeOutput(com_port_);
}

void BootMonitor::ClrRxBuffer() {
  fossil_.PurgeInput(com_port_);
}

// Used when the port did not open, so there is nothing to release; exit code 255 differs from
// Failure's 1.
void BootMonitor::FossilFailure(const std::string& message) {
  Print("\n\a" + message + "\n");
  ExitWith(255);
}

void BootMonitor::Failure(const std::string& message) {
  Print("\n\a" + message + "\n");
  FossilDeactivate();
  ExitWith(1);
}

void BootMonitor::TxByte(uint8_t b) {
  PutCh(b);
  const int c = GetCh(kEchoLimitMs);
  // A timeout gives -1, which equals no byte, so silence fails just as a wrong echo does.
  if (c != b) Failure("Serial I/O error");
}

int BootMonitor::Answer(const char* text, size_t lengthWithZero) {
  for (size_t i = 0; i < lengthWithZero; ++i) {
    // Does not wait: a byte that has not arrived counts as a mismatch, so callers pause first.
    // Bytes read before the mismatch are gone.
    if (!RxReady()) return 0;
    const int c = fossil_.Get(com_port_) & 0xFF;
    if (c != static_cast<uint8_t>(text[i])) return 0;
  }
  return 1;
}

void BootMonitor::DropWaiting() {
  while (fossil_.Peek(com_port_) != kFossilNothing) fossil_.Get(com_port_);
}

// Each round sends the probe at 9600 and reads the answer at 57600, then repeats it wholly at
// 57600, which reaches a monitor already at that speed. The key is tested only between rounds, so
// a press may wait through about 1.5 s of pauses (3 x 100 + 1200 ms).
void BootMonitor::EzDetection() {
  while (!console_.keyWaiting()) {
    ComPortInit(kBaud9600);
    PauseMs(100);
    DropWaiting();
    PutCh('$');
    PutCh('P');
    PauseMs(100);
    ComPortInit(kBaud57600);
    if (Answer(kPrompt, sizeof kPrompt)) return;
    DropWaiting();
    PutCh('$');
    PutCh('P');
    PauseMs(100);
    if (Answer(kPrompt, sizeof kPrompt)) return;
    Print("\n\aADSP-2181: Device not ready\n");
    PauseMs(1200);
  }
  Failure("");
}

uint8_t BootMonitor::Status(uint32_t limitMs) {
  const int s = GetCh(limitMs);
  if (s < 0) Failure("Serial I/O error");
  return static_cast<uint8_t>(s);
}

void BootMonitor::EzErase() {
  TxByte('$');
  TxByte('E');
  if (Status(kEraseAllLimitMs) != 0) Failure("ADSP-2181: Flash Erase Error");
}

void BootMonitor::EzEraseSect(uint8_t page) {
  TxByte('$');
  TxByte('C');
  // Sent without an echo check, because the next byte read is taken as the status.
  PutCh(page);
  if (Status(kErasePageLimitMs) != 0) Failure("ADSP-2181: Illegal Flash Sector");
}

void BootMonitor::EzReboot() {
  TxByte('$');
  TxByte('G');
  ComPortInit(kBaud9600);
}

void BootMonitor::EzWrite(const PromRecord& r, PromAction action) {
  TxByte('$');
  // Only LOAD sends 'L'; any other action, SCAN included, sends 'R'.
  TxByte(action == LOAD ? 'L' : 'R');
  TxByte(r.count);
  PutCh(r.a_msb);
  PutCh(r.a_lsb);
  PutCh(r.type);
  // The bound is inclusive because the checksum follows the data: a count of 32 sends 33 bytes.
  // The second test stops at the end of the 40-byte array.
  for (int i = 0; i <= r.count && i < static_cast<int>(r.data.size()); ++i)
    PutCh(r.data[static_cast<size_t>(i)]);
  if (Status(kEchoLimitMs) != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "  Compare error at address %02x%02x", r.a_msb, r.a_lsb);
    Failure(text);
  }
}

}  // namespace vrk::dos::burn
