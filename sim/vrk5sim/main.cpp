// vrk5sim: the simulated VRK-5 analyser on a pseudo-terminal. Prints the path a program opens
// as its COM port (VRK_COM1=<path>) and serves it until killed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "link/identification.h"
#include "platform/data_file.h"
#include "platform/pty.h"
#include "sim/options/options.h"
#include "sim/serve/serve.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "sim/vrk5sim/core/boot_monitor_sim.h"

namespace {

// The stream is a parameter because OptionsEnd gets this function as a callback and picks where
// the text goes. The defaults quoted here are plain text: the 302 of --soft-version, for one, is
// set again in main, so both must change together.
void Usage(FILE* to) {
  std::fprintf(to,
               "usage: vrk5sim [options]   (a value after a space or '=': --link=PATH)\n"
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
               "                         them (a bare name also from the installed scenarios,\n"
               "                         e.g. default.scn); imp, intr, phit, ghit: random\n"
               "                         events per minute\n"
               "  --verbose              print every received command on stderr\n"
               "  --boot-monitor         be the DSP's boot monitor instead of the analyser\n"
               "  --flash FILE           the boot monitor's 128 KB flash, kept in FILE\n"
               "  --monitor-fault MODE   fault: silent | no-echo | wrong-echo | bad-status\n"
               "  --monitor-silent-after K  fault: no answer from the K-th record (from 0) on\n"
               "  --help                 this text\n");
}

// A scenario argument: a file, a bare name of the installed scenarios, or the items themselves.
std::string ScenarioSource(const std::string& arg) {
  // The error_code overload keeps exists from throwing; a path that cannot be examined counts as
  // absent. An existing file wins even when its name contains '='. So "loss=10" normally passes
  // through as items, while "default.scn", absent from the working directory, is looked up as
  // "scenarios/default.scn".
  std::error_code ec;
  if (std::filesystem::exists(arg, ec) || arg.find('=') != std::string::npos) return arg;
  const std::string installed = vrk::DataFile("scenarios/" + arg);
  // When the lookup finds nothing, LoadScenario gets the argument as it was typed.
  return installed.empty() ? arg : installed;
}

// The values start at 256, above any character code, so they cannot collide with 'h' or with the
// '?' getopt_long returns for an error. kLink must stay the smallest, since main tests opt >=
// kLink to know that a long option was matched.
enum Option {
  kLink = 256,
  kExitWithParent,
  kIdent,
  kCommutator,
  kSoftVersion,
  kSpeedEcho,
  kIdentFault,
  kDropAcks,
  kAckDelay,
  kBadCalibration,
  kSilent,
  kCalibrationWords,
  kNoBlockAnswer,
  kRemoteNotExecuted,
  kOversizeFrame,
  kStrayCr,
  kAutoprogram60,
  kStartRings,
  kRingMs,
  kStartCrLf,
  kLog,
  kScenario,
  kVerbose,
  kBootMonitor,
  kFlash,
  kMonitorFault,
  kMonitorSilentAfter,
};

// The null third field makes getopt_long return the fourth one as its result. Rows may stand in
// any order, because main finds an option's name through the index getopt_long reports and not
// through the enum. --help returns the same 'h' as the short option, and the zero row must stay
// last to end the search.
const option kOptions[] = {
    {"link", required_argument, nullptr, kLink},
    {"exit-with-parent", no_argument, nullptr, kExitWithParent},
    {"ident", required_argument, nullptr, kIdent},
    {"commutator", required_argument, nullptr, kCommutator},
    {"soft-version", required_argument, nullptr, kSoftVersion},
    {"speed-echo", required_argument, nullptr, kSpeedEcho},
    {"ident-fault", required_argument, nullptr, kIdentFault},
    {"drop-acks", required_argument, nullptr, kDropAcks},
    {"ack-delay", required_argument, nullptr, kAckDelay},
    {"bad-calibration", no_argument, nullptr, kBadCalibration},
    {"silent", no_argument, nullptr, kSilent},
    {"calibration-words", required_argument, nullptr, kCalibrationWords},
    {"no-block-answer", no_argument, nullptr, kNoBlockAnswer},
    {"remote-not-executed", no_argument, nullptr, kRemoteNotExecuted},
    {"oversize-frame", no_argument, nullptr, kOversizeFrame},
    {"stray-cr", no_argument, nullptr, kStrayCr},
    {"autoprogram-60", no_argument, nullptr, kAutoprogram60},
    {"start-rings", required_argument, nullptr, kStartRings},
    {"ring-ms", required_argument, nullptr, kRingMs},
    {"start-crlf", no_argument, nullptr, kStartCrLf},
    {"log", required_argument, nullptr, kLog},
    {"scenario", required_argument, nullptr, kScenario},
    {"verbose", no_argument, nullptr, kVerbose},
    {"boot-monitor", no_argument, nullptr, kBootMonitor},
    {"flash", required_argument, nullptr, kFlash},
    {"monitor-fault", required_argument, nullptr, kMonitorFault},
    {"monitor-silent-after", required_argument, nullptr, kMonitorSilentAfter},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// The commands received, one line each, on stderr (--verbose) and appended to a file (--log).
class CommandLog {
 public:
  // Append mode keeps the lines of earlier runs in the file.
  CommandLog(bool verbose, const std::string& path) : verbose_(verbose) {
    if (!path.empty()) file_.open(path, std::ios::app);
  }
  bool Wanted() const { return verbose_ || file_.is_open(); }
  // How many commands are in the log.
  size_t Shown() const { return shown_; }
  // Counts the line even when neither output is on, because callers use Shown() as the index of
  // the first command they have not handed over yet.
  void Add(const std::string& line) {
    ++shown_;
    if (verbose_) std::fprintf(stderr, "%s\n", line.c_str());
    // Flushed line by line, so that a reader following the file sees a command at once and a
    // killed process loses none already added.
    if (file_.is_open()) file_ << line << '\n' << std::flush;
  }

 private:
  bool verbose_;
  std::ofstream file_;
  // Serves as a position in the simulator's command list, which holds only while that list grows
  // at its end and is never trimmed.
  size_t shown_ = 0;
};

// Serves the pty as the DSP's boot monitor until a signal (or the parent's end).
int RunBootMonitor(vrk::PtyPair& pty, const std::string& flashPath,
                   const vrk::sim::BootMonitorFaults& faults, const std::string& logPath,
                   bool verbose, bool withParent) {
  // The probe holds a reference to pty, so the pty must outlive the monitor. Settings that cannot
  // be read give 0, the value for an unknown speed.
  vrk::sim::BootMonitorSim monitor([&pty] {
    vrk::PortSettings s;
    return pty.SlaveSettings(s) ? s.baud : 0u;
  });
  // Loaded before Start, so the first command already works on the kept contents. A file that
  // cannot serve ends the run before the path is printed, and no client is sent to a port nobody
  // serves.
  if (!flashPath.empty()) {
    const std::string error = monitor.SetFlashFile(flashPath);
    if (!error.empty()) {
      std::fprintf(stderr, "vrk5sim: %s\n", error.c_str());
      return 1;
    }
  }
  monitor.SetFaults(faults);
  monitor.Start(pty.MasterFd());
  // Printed once the monitor is serving, so whoever reads the path can open it immediately. The
  // flush is needed because stdout into a pipe is block-buffered, and a waiting parent would not
  // see the line.
  std::printf("%s\n", pty.SlavePath().c_str());
  std::fflush(stdout);
  CommandLog log(verbose, logPath);
  vrk::sim::ServeUntilStopped(withParent, 100, [&] {
    // Commands() returns a copy, so the loop walks a fixed snapshot while the monitor's thread may
    // go on logging.
    const auto commands = monitor.Commands();
    for (size_t i = log.Shown(); i < commands.size(); ++i) {
      const auto& c = commands[i];
      // Starting from a std::string makes + append the letter; on a bare literal it would move the
      // pointer. Letter 'C' with page 3 at 9600 bit/s gives "$C 3 at 9600".
      log.Add(std::string("$") + c.letter + " " + std::to_string(c.argument) + " at " +
              std::to_string(c.speed));
    }
  });
  // The monitor does not own the descriptor, so its thread has to end before the pty closes it.
  monitor.Stop();
  pty.Close();
  return 0;
}

}  // namespace

// Reads all options first, then opens the pty and serves it in one of two modes. A bad
// identification text or scenario returns 2, a pty or flash file that cannot be used returns 1,
// and a normal stop returns 0.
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
  // Fills the scenario from the built-in text first, so a run without --scenario still has one to
  // give to the stream source.
  vrk::sim::ParseScenario(vrk::sim::kDefaultScenario, scenario, scenarioError);
  constexpr const char* kProgram = "vrk5sim";
  int opt = 0, index = 0;
  while ((opt = getopt_long(argc, argv, "h", kOptions, &index)) != -1) {
    // The option's name as typed, for the messages.
    const char* name = opt >= kLink ? kOptions[index].name : "";
    // Reads optarg, which getopt_long sets for the current option, so it may be used only in cases
    // whose table row says required_argument.
    auto number = [&](long lo, long hi) {
      return vrk::sim::NumberValue(kProgram, name, optarg, lo, hi);
    };
    // The result is a position in the given list and is used directly as an array index or case
    // number, so the words must stand in the same order as what they select.
    auto choice = [&](std::initializer_list<const char*> choices) {
      return vrk::sim::ChoiceValue(kProgram, name, optarg, choices);
    };
    switch (opt) {
      case kLink:
        linkPath = optarg;
        break;
      case kSoftVersion:
        // The limits are those of int16_t, since the number is later narrowed to one calibration
        // word.
        softVersion = number(-32768, 32767);
        break;
      case kExitWithParent:
        withParent = true;
        break;
      case kIdent:
        ident = optarg;
        if (!vrk::IsValidIdentificationText(ident)) {
          std::fprintf(stderr,
                       "vrk5sim: the identification text must be 31 printable ASCII "
                       "characters\n");
          return 2;
        }
        break;
      case kCommutator:
        channels = number(0, 256);
        break;
      case kSpeedEcho: {
        // Same order as the words below: "short" is position 1 and selects Short.
        const vrk::sim::SpeedEchoFault modes[] = {vrk::sim::SpeedEchoFault::WrongDigit,
                                                  vrk::sim::SpeedEchoFault::Short,
                                                  vrk::sim::SpeedEchoFault::Silent};
        faults.speedEcho = modes[choice({"wrong", "short", "silent"})];
        break;
      }
      case kIdentFault: {
        // The order differs from that of --speed-echo: "wrong" is position 1 here and 0 there, so
        // the two lists cannot be exchanged.
        const vrk::sim::IdentFault modes[] = {
            vrk::sim::IdentFault::Short, vrk::sim::IdentFault::Wrong, vrk::sim::IdentFault::Silent};
        faults.ident = modes[choice({"short", "wrong", "silent"})];
        break;
      }
      case kDropAcks:
        faults.dropAcks = static_cast<int>(number(0, 1000000));
        break;
      case kAckDelay:
        faults.ackDelayMs = static_cast<uint32_t>(number(0, 600000));
        break;
      case kBadCalibration:
        faults.malformedCalibration = true;
        break;
      case kSilent:
        faults.silent = true;
        break;
      case kCalibrationWords:
        faults.calibrationWords = static_cast<int>(number(1, 600));
        break;
      case kNoBlockAnswer:
        faults.noBlockAnswer = true;
        break;
      case kRemoteNotExecuted:
        faults.remoteNotExecuted = true;
        break;
      case kOversizeFrame:
        faults.oversizeFrame = true;
        break;
      case kStrayCr:
        faults.strayCr = true;
        break;
      case kAutoprogram60:
        faults.autoprogram60 = true;
        break;
      case kStartRings:
        faults.startRings = static_cast<int>(number(-1, 1000));
        break;
      case kRingMs:
        faults.ringPeriodMs = static_cast<uint32_t>(number(0, 600000));
        break;
      case kStartCrLf:
        faults.startTrailerCrLf = true;
        break;
      case kLog:
        logPath = optarg;
        break;
      case kScenario:
        if (!vrk::sim::LoadScenario(ScenarioSource(optarg), scenario, scenarioError)) {
          std::fprintf(stderr, "vrk5sim: bad scenario: %s\n", scenarioError.c_str());
          return 2;
        }
        break;
      case kBootMonitor:
        bootMonitor = true;
        break;
      case kFlash:
        flashPath = optarg;
        break;
      case kMonitorFault:
        // The case numbers follow the word list, and default takes the last one, "bad-status" at
        // 3. Each mode sets its own flag, so repeating the option combines faults, whereas a
        // repeated --speed-echo keeps just the last mode.
        switch (choice({"silent", "no-echo", "wrong-echo", "bad-status"})) {
          case 0:
            monitorFaults.silent = true;
            break;
          case 1:
            monitorFaults.noEcho = true;
            break;
          case 2:
            monitorFaults.wrongEcho = true;
            break;
          default:
            monitorFaults.badStatus = true;
            break;
        }
        break;
      case kMonitorSilentAfter:
        // Zero silences the monitor from the first record on. The -1 that means no such fault is
        // the field's default and lies outside the accepted range.
        monitorFaults.silentAfterRecord = static_cast<int>(number(0, 1000000));
        break;
      case kVerbose:
        verbose = true;
        break;
      default:  // --help, or an option getopt_long refused
        return vrk::sim::OptionsEnd(kProgram, opt, argc, argv, Usage);
    }
  }
  // The -1 tells OptionsEnd that the options ran out without a refusal. A negative status means
  // carry on; zero or more is the exit code.
  if (const int status = vrk::sim::OptionsEnd(kProgram, -1, argc, argv, Usage); status >= 0)
    return status;

  // Declared before either simulator, so it is destroyed after them; both work on its master
  // descriptor.
  vrk::PtyPair pty;
  if (!pty.Open(linkPath)) {
    std::fprintf(stderr, "vrk5sim: cannot open a pseudo-terminal%s%s: %s\n",
                 linkPath.empty() ? "" : " at ", linkPath.c_str(), std::strerror(pty.LastError()));
    return 1;
  }
  // Done before the path is printed, so a parent that stops the program as soon as it has the path
  // finds the handlers in place.
  vrk::sim::InstallStopSignals();

  // From here on the analyser's options, such as its faults, calibration and scenario, have no
  // effect; the log, --verbose and --exit-with-parent apply to both modes.
  if (bootMonitor)
    return RunBootMonitor(pty, flashPath, monitorFaults, logPath, verbose, withParent);

  vrk::sim::AnalyserSim sim(ident);
  sim.SetFaults(faults);
  auto calibration = vrk::sim::AnalyserSim::DefaultCalibration(static_cast<int16_t>(channels));
  // Word 10, counted from 0, carries the firmware version. It is written on every run, with 302
  // unless --soft-version changed it.
  calibration[10] = static_cast<int16_t>(softVersion);
  sim.SetCalibration(calibration);
  // The simulator is given a pointer to this object, which is destroyed before sim because it is
  // declared later. That is why sim.Stop() must run before main returns.
  vrk::sim::EngineStreamSource streams(scenario);
  sim.SetStreamSource(&streams);
  sim.Start(pty.MasterFd());
  std::printf("%s\n", pty.SlavePath().c_str());
  std::fflush(stdout);

  CommandLog log(verbose, logPath);
  vrk::sim::ServeUntilStopped(withParent, 100, [&] {
    // With neither --verbose nor --log the command list is not even fetched.
    if (!log.Wanted()) return;
    const auto commands = sim.Commands();
    for (size_t i = log.Shown(); i < commands.size(); ++i) {
      // A command of the words 13 and 2 received at 1200 ms becomes "1200 ms: 13 2".
      std::string line = std::to_string(commands[i].ms) + " ms:";
      for (uint16_t w : commands[i].words) line.append(" ").append(std::to_string(w));
      log.Add(line);
    }
  });
  sim.Stop();
  pty.Close();
  return 0;
}
