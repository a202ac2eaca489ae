// vrk5sim: the simulated VRK-5 analyser on a pseudo-terminal. Prints the path a program opens
// as its COM port (VRK_COM1=<path>) and serves it until killed.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "link/identification.h"
#include "platform/pty.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "sim/vrk5sim/core/boot_monitor_sim.h"

namespace {

std::atomic<bool> gStop{false};
void OnSignal(int) {
  gStop = true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: vrk5sim [options]\n"
               "  --link PATH            also publish the port as a symlink at PATH\n"
               "  --exit-with-parent     end when the starting process ends\n"
               "  --ident TEXT           identification text (31 printable ASCII characters)\n"
               "  --commutator N         channels of the built-in commutator (default 0)\n"
               "  --soft-version N       firmware version in the calibration block (default 302)\n"
               "  --speed-echo MODE      fault: wrong | short | silent\n"
               "  --ident-fault MODE     fault: short | wrong | silent\n"
               "  --drop-acks N          fault: no acknowledgement for the next N frames\n"
               "  --ack-delay MS         fault: every acknowledgement MS late\n"
               "  --bad-calibration      fault: calibration packet one word short\n"
               "  --silent               fault: answer nothing at all\n"
               "  --calibration-words N  words of the calibration packet (default 26)\n"
               "  --no-block-answer      fault: commands 13 and 17 get only the ACK\n"
               "  --remote-not-executed  fault: the remote generator's receipts say not executed\n"
               "  --oversize-frame       fault: a frame of 1100 bytes before each block\n"
               "  --stray-cr             fault: a CR outside any frame after each block\n"
               "  --autoprogram-60       autoprogram blocks of 60 words instead of 57\n"
               "  --start-rings N        rings before an autoprogram starts (-1: none come)\n"
               "  --ring-ms MS           length of one ring (default 5000)\n"
               "  --start-crlf           CR LF after the autoprogram start text\n"
               "  --log FILE             append every received command to FILE\n"
               "  --scenario TEXT|FILE   the line the generator is looped through, as key=value\n"
               "                         items (loss noise h2 h3 pj pjf aj ajf delay band r c l\n"
               "                         erl echodelay imp intr phit ghit seed) or a file of\n"
               "                         them; imp, intr, phit, ghit: random events per minute\n"
               "  --verbose              print every received command on stderr\n"
               "  --boot-monitor         be the DSP's boot monitor instead of the analyser\n"
               "  --flash FILE           the boot monitor's 128 KB flash, kept in FILE\n"
               "  --monitor-fault MODE   fault: silent | no-echo | wrong-echo | bad-status\n"
               "  --monitor-silent-after K  fault: no answer from the K-th record (from 0) on\n");
}

bool ParseInt(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Serves the pty as the DSP's boot monitor until a signal (or the parent's end).
int RunBootMonitor(vrk::PtyPair& pty, const std::string& flashPath,
                   const vrk::sim::BootMonitorFaults& faults, const std::string& logPath,
                   bool verbose, bool withParent) {
  vrk::sim::BootMonitorSim monitor([&pty] {
    vrk::PortSettings s;
    return pty.SlaveSettings(s) ? s.baud : 0u;
  });
  if (!flashPath.empty()) {
    const std::string error = monitor.SetFlashFile(flashPath);
    if (!error.empty()) {
      std::fprintf(stderr, "vrk5sim: %s\n", error.c_str());
      return 1;
    }
  }
  monitor.SetFaults(faults);
  monitor.Start(pty.MasterFd());
  std::printf("%s\n", pty.SlavePath().c_str());
  std::fflush(stdout);
  std::ofstream log;
  if (!logPath.empty()) log.open(logPath, std::ios::app);
  const pid_t parent = getppid();
  size_t shown = 0;
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (withParent && getppid() != parent) break;
    const auto commands = monitor.Commands();
    for (; shown < commands.size(); ++shown) {
      const auto& c = commands[shown];
      std::string line = std::string("$") + c.letter + " " + std::to_string(c.argument) + " at " +
                         std::to_string(c.speed);
      if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
      if (log.is_open()) log << line << '\n' << std::flush;
    }
  }
  monitor.Stop();
  pty.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string linkPath, logPath;
  std::string ident = vrk::IdentificationTextFromEnvironment();
  bool withParent = false, verbose = false, bootMonitor = false;
  std::string flashPath;
  vrk::sim::BootMonitorFaults monitorFaults;
  vrk::sim::Faults faults;
  long channels = 0;
  long softVersion = 302;
  vrk::sim::Scenario scenario;
  std::string scenarioError;
  vrk::sim::ParseScenario(vrk::sim::kDefaultScenario, scenario, scenarioError);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vrk5sim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    long n = 0;
    if (a == "--link") {
      linkPath = value();
    } else if (a == "--soft-version" && ParseInt(value(), -32768, 32767, n)) {
      softVersion = n;
    } else if (a == "--exit-with-parent") {
      withParent = true;
    } else if (a == "--ident") {
      ident = value();
      if (!vrk::IsValidIdentificationText(ident)) {
        std::fprintf(stderr,
                     "vrk5sim: the identification text must be 31 printable ASCII "
                     "characters\n");
        return 2;
      }
    } else if (a == "--commutator" && ParseInt(value(), 0, 256, n)) {
      channels = n;
    } else if (a == "--speed-echo") {
      const std::string m = value();
      if (m == "wrong")
        faults.speedEcho = vrk::sim::SpeedEchoFault::WrongDigit;
      else if (m == "short")
        faults.speedEcho = vrk::sim::SpeedEchoFault::Short;
      else if (m == "silent")
        faults.speedEcho = vrk::sim::SpeedEchoFault::Silent;
      else
        return Usage(), 2;
    } else if (a == "--ident-fault") {
      const std::string m = value();
      if (m == "short")
        faults.ident = vrk::sim::IdentFault::Short;
      else if (m == "wrong")
        faults.ident = vrk::sim::IdentFault::Wrong;
      else if (m == "silent")
        faults.ident = vrk::sim::IdentFault::Silent;
      else
        return Usage(), 2;
    } else if (a == "--drop-acks" && ParseInt(value(), 0, 1000000, n)) {
      faults.dropAcks = static_cast<int>(n);
    } else if (a == "--ack-delay" && ParseInt(value(), 0, 600000, n)) {
      faults.ackDelayMs = static_cast<uint32_t>(n);
    } else if (a == "--bad-calibration") {
      faults.malformedCalibration = true;
    } else if (a == "--silent") {
      faults.silent = true;
    } else if (a == "--calibration-words" && ParseInt(value(), 1, 600, n)) {
      faults.calibrationWords = static_cast<int>(n);
    } else if (a == "--no-block-answer") {
      faults.noBlockAnswer = true;
    } else if (a == "--remote-not-executed") {
      faults.remoteNotExecuted = true;
    } else if (a == "--oversize-frame") {
      faults.oversizeFrame = true;
    } else if (a == "--stray-cr") {
      faults.strayCr = true;
    } else if (a == "--autoprogram-60") {
      faults.autoprogram60 = true;
    } else if (a == "--start-rings" && ParseInt(value(), -1, 1000, n)) {
      faults.startRings = static_cast<int>(n);
    } else if (a == "--ring-ms" && ParseInt(value(), 0, 600000, n)) {
      faults.ringPeriodMs = static_cast<uint32_t>(n);
    } else if (a == "--start-crlf") {
      faults.startTrailerCrLf = true;
    } else if (a == "--log") {
      logPath = value();
    } else if (a == "--scenario") {
      if (!vrk::sim::LoadScenario(value(), scenario, scenarioError)) {
        std::fprintf(stderr, "vrk5sim: bad scenario: %s\n", scenarioError.c_str());
        return 2;
      }
    } else if (a == "--boot-monitor") {
      bootMonitor = true;
    } else if (a == "--flash") {
      flashPath = value();
    } else if (a == "--monitor-fault") {
      const std::string m = value();
      if (m == "silent")
        monitorFaults.silent = true;
      else if (m == "no-echo")
        monitorFaults.noEcho = true;
      else if (m == "wrong-echo")
        monitorFaults.wrongEcho = true;
      else if (m == "bad-status")
        monitorFaults.badStatus = true;
      else
        return Usage(), 2;
    } else if (a == "--monitor-silent-after" && ParseInt(value(), 0, 1000000, n)) {
      monitorFaults.silentAfterRecord = static_cast<int>(n);
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      if (a != "--help" && a != "-h") std::fprintf(stderr, "vrk5sim: bad option %s\n", a.c_str());
      Usage();
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }

  vrk::PtyPair pty;
  if (!pty.Open(linkPath)) {
    std::fprintf(stderr, "vrk5sim: cannot open a pseudo-terminal%s%s: %s\n",
                 linkPath.empty() ? "" : " at ", linkPath.c_str(), std::strerror(pty.LastError()));
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  if (bootMonitor)
    return RunBootMonitor(pty, flashPath, monitorFaults, logPath, verbose, withParent);

  vrk::sim::AnalyserSim sim(ident);
  sim.SetFaults(faults);
  auto calibration = vrk::sim::AnalyserSim::DefaultCalibration(static_cast<int16_t>(channels));
  calibration[10] = static_cast<int16_t>(softVersion);
  sim.SetCalibration(calibration);
  vrk::sim::EngineStreamSource streams(scenario);
  sim.SetStreamSource(&streams);
  sim.Start(pty.MasterFd());
  std::printf("%s\n", pty.SlavePath().c_str());
  std::fflush(stdout);

  std::ofstream log;
  if (!logPath.empty()) log.open(logPath, std::ios::app);
  const pid_t parent = getppid();
  size_t shown = 0;
  while (!gStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (withParent && getppid() != parent) break;
    if (!verbose && !log.is_open()) continue;
    const auto commands = sim.Commands();
    for (; shown < commands.size(); ++shown) {
      std::string line = std::to_string(commands[shown].ms);
      line += " ms:";
      for (uint16_t w : commands[shown].words) line.append(" ").append(std::to_string(w));
      if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
      if (log.is_open()) log << line << '\n' << std::flush;
    }
  }
  sim.Stop();
  pty.Close();
  return 0;
}
