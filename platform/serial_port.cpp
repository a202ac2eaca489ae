#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/fd_io.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace vrk {

bool operator==(const PortSettings& a, const PortSettings& b) {
  return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
         a.stopBits == b.stopBits && a.rtsCts == b.rtsCts && a.dtr == b.dtr;
}

namespace {

struct BaudPair {
  uint32_t baud;
  unsigned constant;
};
constexpr BaudPair kBauds[] = {{300, B300},       {600, B600},      {1200, B1200},
                               {2400, B2400},     {4800, B4800},    {9600, B9600},
                               {19200, B19200},   {38400, B38400},  {57600, B57600},
                               {115200, B115200}, {230400, B230400}};

}  // namespace

unsigned BaudConstant(uint32_t baud) {
  for (const BaudPair& p : kBauds)
    if (p.baud == baud) return p.constant;
  return 0;
}

uint32_t BaudFromConstant(unsigned constant) {
  for (const BaudPair& p : kBauds)
    if (p.constant == constant) return p.baud;
  return 0;
}

namespace {

// The COM number's own mapping: VRK_COM<n>, then [Ports] of "Vrkwin.ini" (its text given).
std::string MappedPath(int n, const std::optional<std::string>& ini) {
  const std::string name = "COM" + std::to_string(n);
  if (const char* env = std::getenv(("VRK_" + name).c_str()); env && *env) return env;
  if (ini) {
    if (auto v = IniValueInText(*ini, "Ports", name); v && !v->empty()) return *v;
  }
  return {};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number after prefix in name ("ttyUSB12" -> 12), or -1.
int DeviceNumber(const std::string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The numbers k of the devices <dev>/<prefix>k, ascending.
std::vector<int> NumberedDevices(const std::string& dev, std::string_view prefix) {
  std::vector<int> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dev, ec), end; !ec && it != end; it.increment(ec)) {
    const int k = DeviceNumber(it->path().filename().string(), prefix);
    if (k >= 0) out.push_back(k);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A ttyS node exists for every port the driver could have; the serial core's "type" says
// whether a UART answers behind it (0 is none).
bool HasUart(const DeviceRoots& roots, int k) {
  const auto type = ReadWholeFile(roots.sys + "/class/tty/ttyS" + std::to_string(k) + "/type");
  if (!type) return false;
  char* end = nullptr;
  return std::strtol(type->c_str(), &end, 10) > 0 && end != type->c_str();
}

// The same device for two paths: the names they resolve to, or the paths themselves.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

// USB and ACM adaptors as the kernel names them under dev: the order of udev's by-id links,
// then those without a link.
std::vector<std::string> Adaptors(const DeviceRoots& roots) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& path) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  };
  std::vector<std::filesystem::path> links;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(roots.dev + "/serial/by-id", ec), end;
       !ec && it != end; it.increment(ec))
    links.push_back(it->path());
  std::sort(links.begin(), links.end());
  for (const auto& link : links) {
    const auto target = std::filesystem::read_symlink(link, ec);
    if (ec) continue;
    const std::string path = roots.dev + "/" + target.filename().string();
    if (std::filesystem::exists(path, ec)) add(path);
  }
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (int k : NumberedDevices(roots.dev, prefix))
      add(roots.dev + "/" + prefix + std::to_string(k));
  return out;
}

}  // namespace

std::string ComPortPath(int n) {
  return ComPortPath(n, DeviceRoots{});
}

std::string ComMapNotice() {
  const std::string path = ProgramFile("Vrkwin.ini");
  const std::string reason = IniFileUnreadReason(path);
  if (reason.empty()) return {};
  return "файл " + path + " не прочитан (" + reason + "); номера COM назначены без него";
}

std::string ComPortPath(int n, const DeviceRoots& roots) {
  if (n < 1) return {};
  // Read once for every number the mapping looks at; a file refused for its size maps none.
  const std::string iniPath = ProgramFile("Vrkwin.ini");
  const std::optional<std::string> ini =
      OversizedIniFile(iniPath) != 0 ? std::nullopt : ReadWholeFile(iniPath);
  if (std::string mapped = MappedPath(n, ini); !mapped.empty()) return mapped;
  const std::string fallback = roots.dev + "/ttyS" + std::to_string(n - 1);
  if (n > kMaxComPort) return fallback;

  // Numbers 1..kMaxComPort: what is mapped, then the devices that exist.
  std::vector<std::string> com(kMaxComPort + 1);
  std::vector<bool> used(kMaxComPort + 1, false);
  std::vector<std::string> taken;
  for (int k = 1; k <= kMaxComPort; ++k) {
    const std::string mapped = MappedPath(k, ini);
    if (mapped.empty()) continue;
    used[static_cast<size_t>(k)] = true;
    taken.push_back(Resolved(mapped));
  }
  auto unmapped = [&taken](const std::string& path) {
    return std::find(taken.begin(), taken.end(), Resolved(path)) == taken.end();
  };
  std::vector<std::string> rest;
  for (int k : NumberedDevices(roots.dev, "ttyS")) {
    const std::string path = roots.dev + "/ttyS" + std::to_string(k);
    if (!HasUart(roots, k) || !unmapped(path)) continue;
    if (k < kMaxComPort && !used[static_cast<size_t>(k + 1)]) {
      com[static_cast<size_t>(k + 1)] = path;
      used[static_cast<size_t>(k + 1)] = true;
    } else {
      rest.push_back(path);
    }
  }
  for (const std::string& path : Adaptors(roots))
    if (unmapped(path)) rest.push_back(path);
  int next = 1;
  for (const std::string& path : rest) {
    while (next <= kMaxComPort && used[static_cast<size_t>(next)]) ++next;
    if (next > kMaxComPort) break;
    com[static_cast<size_t>(next)] = path;
    used[static_cast<size_t>(next)] = true;
  }
  const std::string& found = com[static_cast<size_t>(n)];
  return found.empty() ? fallback : found;
}

namespace {

// Modem-control ioctls a pseudo-terminal does not support fail with one of these.
bool NotSupported(int err) {
  return err == ENOTTY || err == EINVAL;
}

class TermiosPort : public SerialPort {
 public:
  explicit TermiosPort(int fd) : fd_(fd) {}
  ~TermiosPort() override { Close(); }

  bool Configure(const PortSettings& s) override {
    if (!CheckOpen()) return false;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return Fail();
    cfmakeraw(&t);
    unsigned speed = BaudConstant(s.baud);
    if (speed == 0 || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) {
      return Fail(EINVAL);
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[s.dataBits - 5] | CREAD | CLOCAL | HUPCL;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    switch (s.parity) {
      case Parity::None:
        break;
      case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
      case Parity::Even:
        t.c_cflag |= PARENB;
        break;
      case Parity::Mark:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
      case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.parity != Parity::None) t.c_iflag |= INPCK;
    if (s.rtsCts) t.c_cflag |= CRTSCTS;
    // VMIN 1 with O_NONBLOCK: an empty queue reads EAGAIN, so a read of 0 means a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail();
    return SetDtr(s.dtr);
  }

  int Read(void* buf, size_t n, uint32_t timeoutMs) override {
    if (!CheckOpen()) return -1;
    return Finish(ReadWithDeadline(fd_, buf, n, timeoutMs, true));
  }

  int Write(const void* buf, size_t n, uint32_t timeoutMs) override {
    if (!CheckOpen()) return -1;
    return Finish(WriteWithDeadline(fd_, buf, n, timeoutMs));
  }

  bool PurgeBuffers(bool input, bool output) override {
    if (!CheckOpen()) return false;
    if (!input && !output) return true;
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (tcflush(fd_, which) != 0) return Fail();
    return true;
  }

  bool Flush(uint32_t timeoutMs) override {
    if (!CheckOpen()) return false;
    // tcdrain could block for ever on a stopped line; poll the output queue instead.
    Clock& clock = GetClock();
    const uint32_t start = clock.TickCount();
    for (;;) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return NotSupported(errno) ? true : Fail();
      if (queued <= 0) return true;
      if (clock.TickCount() - start >= timeoutMs) return Fail(ETIMEDOUT);
      clock.Sleep(2);
    }
  }

  int Available() override {
    if (!CheckOpen()) return -1;
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0) return Fail(), -1;
    return n;
  }

  bool ModemStatus(ModemLines& lines) override {
    if (!CheckOpen()) return false;
    if (!hungUp_) {
      pollfd p{fd_, 0, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) hungUp_ = true;
    }
    if (hungUp_) {
      lines = {};
      return true;
    }
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
      if (!NotSupported(errno)) return Fail();
      // A pseudo-terminal has no modem lines: a live peer counts as both on.
      lines = {true, true};
      return true;
    }
    lines.dsr = (bits & TIOCM_DSR) != 0;
    lines.cts = (bits & TIOCM_CTS) != 0;
    return true;
  }

  bool SetDtr(bool on) override {
    if (!CheckOpen()) return false;
    int bit = TIOCM_DTR;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && !NotSupported(errno)) return Fail();
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    // The exclusive flag outlives this descriptor while another one holds the tty open (the
    // pty helper does), and would keep the next open of this port out.
    ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    if (::close(fd) != 0 && errno != EINTR) return Fail();
    return true;
  }

  bool IsOpen() const override { return fd_ >= 0; }
  int LastError() const override { return lastError_; }

 private:
  bool CheckOpen() { return fd_ >= 0 ? true : Fail(EBADF); }
  bool Fail(int err) {
    lastError_ = err;
    return false;
  }
  bool Fail() { return Fail(errno); }
  int Finish(const FdIoResult& r) {
    if (r.hungUp) hungUp_ = true;
    if (r.error) lastError_ = r.error;
    return r.count;
  }

  int fd_;
  bool hungUp_ = false;
  int lastError_ = 0;
};

}  // namespace

std::unique_ptr<SerialPort> OpenSerialDevice(const std::string& path, int* error) {
  auto fail = [&](int err) -> std::unique_ptr<SerialPort> {
    if (error) *error = err;
    return nullptr;
  };
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  if (!isatty(fd)) {
    ::close(fd);
    return fail(ENOTTY);
  }
  // TIOCEXCL keeps other users out; flock also covers root, whom TIOCEXCL lets through.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return fail(err);
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err);
  }
  auto port = std::make_unique<TermiosPort>(fd);
  if (!port->Configure(PortSettings{})) return fail(port->LastError());
  if (error) *error = 0;
  return port;
}

bool ProbeSerialDevice(const std::string& path) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock first: a port a session holds is refused here, before anything else is asked.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isatty(fd);
  ::close(fd);  // also drops the lock
  return free;
}

bool ProbeComPort(int n) {
  return n >= 1 && ProbeSerialDevice(ComPortPath(n));
}

std::unique_ptr<SerialPort> OpenComPort(int n, int* error) {
  if (n < 1) {
    if (error) *error = ENODEV;
    return nullptr;
  }
  return OpenSerialDevice(ComPortPath(n), error);
}

}  // namespace vrk
