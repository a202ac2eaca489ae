// vrkfs-sim: the simulated instrument file server on a pseudo-terminal. Prints the path a
// program opens as its COM port (VRK_COM3=<path>) and serves it until killed.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "sim/vrkfs-sim/core/file_server_sim.h"

namespace {

std::atomic<bool> gStop{false};
void OnSignal(int) {
  gStop = true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: vrkfs-sim [options]\n"
               "  --root DIR             the flash disk's folder (default: a temporary one,\n"
               "                         removed at the end)\n"
               "  --link PATH            also publish the port as a symlink at PATH\n"
               "  --exit-with-parent     end when the starting process ends\n"
               "  --server-version N     version sent after the handshake (default 822)\n"
               "  --handshake MODE       ready | old | other | silent | wrong | lone3\n"
               "  --pace BPS             pace the line at BPS bit/s (e.g. 115200)\n"
               "  --disk-kb N            size of the flash disk (default 65536)\n"
               "  --max-entries N        size of the name table (default: no limit)\n"
               "  --keep-alive MS        keep-alive interval (default 3000)\n"
               "  --trace DIR            write the instrument side's link trace into DIR\n"
               "faults:\n"
               "  --corrupt K --drop K --repeat K   I-frame K (from 1, per connection)\n"
               "  --random-faults N      N per thousand I-frames spoilt, dropped or repeated,\n"
               "                         and N per thousand Acks and PollAnswers lost\n"
               "  --seed N               seed of the random faults\n"
               "  --withhold-acks N      the first N Acks are not sent\n"
               "  --lose-poll-answer N   the first N PollAnswers are not sent\n"
               "  --break-after MS       send a Break frame MS after start\n"
               "  --disconnect-after MS  send the disconnect frame {ERR, V} MS after start\n"
               "  --disconnect-words ERR V\n"
               "  --silence-after MS --silence-ms MS   go silent for a while\n"
               "  --oversized            result and listing replies longer than their records\n"
               "  --unterminated         listing names without their NUL\n"
               "  --long-curdir          a current-directory text longer than 2048 bytes\n"
               "  --bogus-name NAME      list a file NAME in every folder, one no disk can hold\n"
               "                         (with '/' or \"..\"); it reads as its own bytes\n");
}

bool ParseLong(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using vrk::fm::sim::HandshakeMode;
  vrk::fm::sim::FsSimOptions o;
  bool withParent = false;
  long breakAfter = -1, disconnectAfter = -1, silenceAfter = -1, silenceMs = 0;
  long dErr = 3, dV = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vrkfs-sim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](long lo, long hi) {
      long n = 0;
      const char* v = value();
      if (!ParseLong(v, lo, hi, n)) {
        std::fprintf(stderr, "vrkfs-sim: bad value %s for %s\n", v, a.c_str());
        std::exit(2);
      }
      return n;
    };
    if (a == "--root") {
      o.root = value();
    } else if (a == "--link") {
      o.linkPath = value();
    } else if (a == "--exit-with-parent") {
      withParent = true;
    } else if (a == "--server-version") {
      o.version = static_cast<uint32_t>(number(0, 0x7FFFFFFF));
    } else if (a == "--handshake") {
      const std::string m = value();
      if (m == "ready")
        o.handshake = HandshakeMode::Ready;
      else if (m == "old")
        o.handshake = HandshakeMode::OldServer;
      else if (m == "other")
        o.handshake = HandshakeMode::OtherFirmware;
      else if (m == "silent")
        o.handshake = HandshakeMode::Silent;
      else if (m == "wrong")
        o.handshake = HandshakeMode::WrongByte;
      else if (m == "lone3")
        o.handshake = HandshakeMode::LoneThree;
      else
        return Usage(), 2;
    } else if (a == "--pace") {
      o.paceBps = static_cast<uint32_t>(number(300, 10000000));
    } else if (a == "--disk-kb") {
      o.diskBytes = static_cast<uint64_t>(number(1, 1L << 30)) * 1024;
    } else if (a == "--max-entries") {
      o.maxEntries = static_cast<int>(number(0, 1000000));
    } else if (a == "--keep-alive") {
      o.keepAliveMs = static_cast<uint32_t>(number(100, 600000));
    } else if (a == "--trace") {
      o.traceFolder = value();
    } else if (a == "--corrupt") {
      o.faults.corruptI.insert(static_cast<int>(number(1, 1 << 30)));
    } else if (a == "--drop") {
      o.faults.dropI.insert(static_cast<int>(number(1, 1 << 30)));
    } else if (a == "--repeat") {
      o.faults.repeatI.insert(static_cast<int>(number(1, 1 << 30)));
    } else if (a == "--random-faults") {
      o.faults.randomPerMille = o.faults.randomAckPerMille = static_cast<int>(number(0, 1000));
    } else if (a == "--seed") {
      o.faults.seed = static_cast<uint32_t>(number(0, 0x7FFFFFFF));
    } else if (a == "--withhold-acks") {
      o.faults.withholdAcks = static_cast<int>(number(0, 1 << 30));
    } else if (a == "--lose-poll-answer") {
      o.faults.losePollAnswers = static_cast<int>(number(0, 1 << 30));
    } else if (a == "--break-after") {
      breakAfter = number(0, 1L << 31);
    } else if (a == "--disconnect-after") {
      disconnectAfter = number(0, 1L << 31);
    } else if (a == "--disconnect-words") {
      dErr = number(-32768, 32767);
      dV = number(-32768, 32767);
    } else if (a == "--silence-after") {
      silenceAfter = number(0, 1L << 31);
    } else if (a == "--silence-ms") {
      silenceMs = number(0, 1L << 31);
    } else if (a == "--oversized") {
      o.oversized = true;
    } else if (a == "--unterminated") {
      o.unterminatedNames = true;
    } else if (a == "--long-curdir") {
      o.longCurrentDir = true;
    } else if (a == "--bogus-name") {
      o.bogusNames.push_back(value());
    } else {
      if (a != "--help" && a != "-h") std::fprintf(stderr, "vrkfs-sim: bad option %s\n", a.c_str());
      Usage();
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }

  std::string tempRoot;
  if (o.root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrkfs-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "vrkfs-sim: cannot make a temporary folder: %s\n", std::strerror(errno));
      return 1;
    }
    tempRoot = o.root = pattern;
  } else if (!std::filesystem::is_directory(o.root)) {
    std::fprintf(stderr, "vrkfs-sim: %s is not a folder\n", o.root.c_str());
    return 2;
  }

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  vrk::fm::sim::FileServerSim sim(o);
  if (!sim.Start()) {
    std::fprintf(stderr, "vrkfs-sim: cannot open a pseudo-terminal%s%s: %s\n",
                 o.linkPath.empty() ? "" : " at ", o.linkPath.c_str(), sim.LastError().c_str());
    return 1;
  }
  std::printf("%s\n", sim.PortPath().c_str());
  std::fprintf(stderr, "vrkfs-sim: flash disk Z3: is %s\n", o.root.c_str());
  std::fflush(stdout);

  const pid_t parent = getppid();
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (withParent && getppid() != parent) break;
    const long t = static_cast<long>(elapsed());
    if (breakAfter >= 0 && t >= breakAfter) {
      sim.SendBreak();
      breakAfter = -1;
    }
    if (disconnectAfter >= 0 && t >= disconnectAfter) {
      sim.SendDisconnect(static_cast<int16_t>(dErr), static_cast<int16_t>(dV));
      disconnectAfter = -1;
    }
    if (silenceAfter >= 0 && t >= silenceAfter) {
      sim.Silence(static_cast<uint32_t>(silenceMs));
      silenceAfter = -1;
    }
  }
  sim.Stop();
  if (!tempRoot.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempRoot, ec);
  }
  return 0;
}
