// Serial ports: one interface for the termios port and the in-memory test pair. Reads and
// writes take a total time-out in milliseconds (in place of comm time-outs); every failure
// leaves its errno in LastError().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vrk {

enum class Parity { None, Odd, Even, Mark, Space };

struct PortSettings {
  uint32_t baud = 9600;
  int dataBits = 8;  // 5..8
  Parity parity = Parity::None;
  int stopBits = 1;     // 1 or 2
  bool rtsCts = false;  // hardware flow control
  bool dtr = true;      // DTR line on
};

bool operator==(const PortSettings& a, const PortSettings& b);

struct ModemLines {
  bool dsr = false;
  bool cts = false;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Applies speed, framing, flow control and DTR. False on failure (errno in LastError()).
  virtual bool Configure(const PortSettings& settings) = 0;
  // Waits until n bytes arrived or timeoutMs passed; returns the bytes read (0 on time-out) or
  // -1 when the read failed with nothing read (a hang-up included).
  virtual int Read(void* buf, size_t n, uint32_t timeoutMs) = 0;
  // Writes up to n bytes within timeoutMs; returns the bytes written or -1.
  virtual int Write(const void* buf, size_t n, uint32_t timeoutMs) = 0;
  // Discards the input and/or the output still buffered.
  virtual bool PurgeBuffers(bool input, bool output) = 0;
  bool Purge() { return PurgeBuffers(true, true); }
  // Waits until the output has gone out, at most timeoutMs.
  virtual bool Flush(uint32_t timeoutMs = 1000) = 0;
  // Bytes waiting to be read, or -1.
  virtual int Available() = 0;
  // DSR and CTS. False when the status cannot be read at all.
  virtual bool ModemStatus(ModemLines& lines) = 0;
  // Sets or clears DTR on its own.
  virtual bool SetDtr(bool on) = 0;
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // errno of the last failure, 0 when none yet.
  virtual int LastError() const = 0;
};

// Where serial devices are looked for; a running system's own by default.
struct DeviceRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
};

// The highest COM number a serial device gets on its own.
constexpr int kMaxComPort = 64;

// Device path of COM n: environment VRK_COM<n>, then key COM<n> of section [Ports] of
// "Vrkwin.ini" in the program folder. A number neither maps goes to a serial device that
// exists, as adaptors get COM numbers on Windows: a ttyS<k> with a UART behind it is COM k+1,
// then the USB and ACM adaptors (in /dev/serial/by-id order, then ttyUSB*, ttyACM* the
// udev links miss) take the lowest numbers left. Devices a COM number already maps to are not
// given a second. Any other number is /dev/ttyS<n-1>. Empty for n < 1.
std::string ComPortPath(int n);
std::string ComPortPath(int n, const DeviceRoots& roots);
// For the service programs' consoles: that the mapping's "Vrkwin.ini" was not read and why,
// "файл <path> не прочитан (<reason>); номера COM назначены без него"; empty when the file was
// read or does not exist.
std::string ComMapNotice();

// Opens a serial device exclusively (TIOCEXCL and flock), raw, 9600 8N1, DTR on. A second
// open of the same device fails with EBUSY. On failure returns null and stores errno in *error.
std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, int* error = nullptr);
// OpenSerialDevice(ComPortPath(n)); n < 1 fails with ENODEV.
std::unique_ptr<SerialPort> OpenComPort(int n, int* error = nullptr);

// Whether a session could open the device now: opened and locked as a session opens it, no line
// setting touched, closed at once. A device in use by a session (or by another program that
// locks it) counts as not free.
bool ProbeSerialDevice(const std::string& path);
// ProbeSerialDevice(ComPortPath(n)); false for n < 1.
bool ProbeComPort(int n);

// The termios speed constant for a speed in bit/s, or 0 when there is none; and back.
unsigned BaudConstant(uint32_t baud);
uint32_t BaudFromConstant(unsigned constant);

}  // namespace vrk
