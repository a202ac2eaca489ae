// A /dev and /sys tree of a test's own: device nodes (plain files, or links to a
// pseudo-terminal so that they open as ports), the serial core's UART type of a ttyS and
// udev's /dev/serial/by-id links. VRK_COM1 to VRK_COM64 are unset while it lives.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "tests/platform/temp_folder.h"

namespace vrk::test {

class FakeDevices {
 public:
  FakeDevices() {
    std::filesystem::create_directories(dev_.Path() + "/serial/by-id");
    std::filesystem::create_directories(sys_.Path() + "/class/tty");
    for (int n = 1; n <= kMaxComPort; ++n)
      unset_.push_back(
          std::make_unique<ScopedEnv>(("VRK_COM" + std::to_string(n)).c_str(), std::nullopt));
  }

  DeviceRoots Roots() const { return {dev_.Path(), sys_.Path()}; }
  std::string Path(const std::string& name) const { return dev_.Path() + "/" + name; }

  // The node dev/name: a plain file, or a link to target (a pseudo-terminal's slave).
  std::string Node(const std::string& name, const std::string& target = {}) {
    if (target.empty())
      std::ofstream(Path(name)) << "";
    else
      std::filesystem::create_symlink(target, Path(name));
    return Path(name);
  }
  // The serial core's port type of ttyS<k>: 0 when no UART answers, 4 for a 16550A.
  void Uart(int k, int type) {
    const std::string dir = sys_.Path() + "/class/tty/ttyS" + std::to_string(k);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/type") << type << "\n";
  }
  // udev's link dev/serial/by-id/link -> ../../node.
  void ById(const std::string& link, const std::string& node) {
    std::filesystem::create_symlink("../../" + node, dev_.Path() + "/serial/by-id/" + link);
  }

 private:
  TempFolder dev_, sys_;
  std::vector<std::unique_ptr<ScopedEnv>> unset_;
};

}  // namespace vrk::test
