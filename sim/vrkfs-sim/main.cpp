// vrkfs-sim: the simulated instrument file server on a pseudo-terminal. Prints the path a
// program opens as its COM port (VRK_COM3=<path>) and serves it until killed.
#include <getopt.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sim/options/options.h"
#include "sim/serve/serve.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"

namespace {

// main passes this function to OptionsEnd rather than calling it, so the stream is a parameter.
// The defaults for version, disk size and keep-alive are plain text here; main does not set them,
// so a change of the FsSimOptions defaults must be repeated by hand.
void Usage(FILE* to) {
  std::fprintf(to,
               "usage: vrkfs-sim [options]   (a value after a space or '=': --link=PATH)\n"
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
               "                         (with '/' or \"..\"); it reads as its own bytes\n"
               "  --help                 this text\n");
}

// Numbering starts at 256, above any character code, so a long option cannot be mistaken for 'h'
// or for the '?' that getopt_long returns on an error.
enum Option {
  kRoot = 256,
  kLink,
  kExitWithParent,
  kServerVersion,
  kHandshake,
  kPace,
  kDiskKb,
  kMaxEntries,
  kKeepAlive,
  kTrace,
  kCorrupt,
  kDrop,
  kRepeat,
  kRandomFaults,
  kSeed,
  kWithholdAcks,
  kLosePollAnswer,
  kBreakAfter,
  kDisconnectAfter,
  kDisconnectWords,
  kSilenceAfter,
  kSilenceMs,
  kOversized,
  kUnterminated,
  kLongCurdir,
  kBogusName,
};

// With a null third field getopt_long returns the fourth, which the switch in main tests. The row
// of zeros ends the table; without it the search would run past the array.
const option kOptions[] = {
    {"root", required_argument, nullptr, kRoot},
    {"link", required_argument, nullptr, kLink},
    {"exit-with-parent", no_argument, nullptr, kExitWithParent},
    {"server-version", required_argument, nullptr, kServerVersion},
    {"handshake", required_argument, nullptr, kHandshake},
    {"pace", required_argument, nullptr, kPace},
    {"disk-kb", required_argument, nullptr, kDiskKb},
    {"max-entries", required_argument, nullptr, kMaxEntries},
    {"keep-alive", required_argument, nullptr, kKeepAlive},
    {"trace", required_argument, nullptr, kTrace},
    {"corrupt", required_argument, nullptr, kCorrupt},
    {"drop", required_argument, nullptr, kDrop},
    {"repeat", required_argument, nullptr, kRepeat},
    {"random-faults", required_argument, nullptr, kRandomFaults},
    {"seed", required_argument, nullptr, kSeed},
    {"withhold-acks", required_argument, nullptr, kWithholdAcks},
    {"lose-poll-answer", required_argument, nullptr, kLosePollAnswer},
    {"break-after", required_argument, nullptr, kBreakAfter},
    {"disconnect-after", required_argument, nullptr, kDisconnectAfter},
    {"disconnect-words", required_argument, nullptr, kDisconnectWords},
    {"silence-after", required_argument, nullptr, kSilenceAfter},
    {"silence-ms", required_argument, nullptr, kSilenceMs},
    {"oversized", no_argument, nullptr, kOversized},
    {"unterminated", no_argument, nullptr, kUnterminated},
    {"long-curdir", no_argument, nullptr, kLongCurdir},
    {"bogus-name", required_argument, nullptr, kBogusName},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Options are gathered first, then the root folder is settled, and only then is the server built
// from them. Returns 0 after a normal stop, 1 when the temporary folder or the pseudo-terminal
// cannot be made, and 2 when V is missing or --root is not a folder.
int main(int argc, char** argv) {
  using vrk::fm::sim::HandshakeMode;
  vrk::fm::sim::FsSimOptions o;
  bool withParent = false;
  // -1 means "not asked for". The options accept nothing below 0, so a user cannot enter it, and 0
  // stays a valid time: at once.
  long breakAfter = -1, disconnectAfter = -1, silenceAfter = -1, silenceMs = 0;
  long dErr = 3, dV = 0;
  constexpr const char* kProgram = "vrkfs-sim";
  int opt = 0, index = 0;
  // getopt_long sets index for long options only, so the name is looked up only for values from
  // kRoot up; -h would otherwise pick up a stale or unrelated row.
  while ((opt = getopt_long(argc, argv, "h", kOptions, &index)) != -1) {
    // The option's name as typed, for the messages.
    const char* name = opt >= kRoot ? kOptions[index].name : "";
    // The default argument is evaluated at each call, so it reads the optarg of the option in
    // hand. A caller may pass another word instead, as --disconnect-words does for V.
    auto number = [&](long lo, long hi, const char* value = optarg) {
      return vrk::sim::NumberValue(kProgram, name, value, lo, hi);
    };
    switch (opt) {
      case kRoot:
        o.root = optarg;
        break;
      case kLink:
        o.linkPath = optarg;
        break;
      case kExitWithParent:
        withParent = true;
        break;
      case kServerVersion:
        o.version = static_cast<uint32_t>(number(0, 0x7FFFFFFF));
        break;
      case kHandshake: {
        // The order must match the words given to ChoiceValue, whose result is the index here:
        // "ready" is 0 and gives Ready, "lone3" is 5 and gives LoneThree. A new mode goes at the
        // same place in both lists.
        const HandshakeMode modes[] = {HandshakeMode::Ready,         HandshakeMode::OldServer,
                                       HandshakeMode::OtherFirmware, HandshakeMode::Silent,
                                       HandshakeMode::WrongByte,     HandshakeMode::LoneThree};
        o.handshake = modes[vrk::sim::ChoiceValue(
            kProgram, name, optarg, {"ready", "old", "other", "silent", "wrong", "lone3"})];
        break;
      }
      case kPace:
        o.paceBps = static_cast<uint32_t>(number(300, 10000000));
        break;
      case kDiskKb:
        // Widened to 64 bits before the multiplication: the upper limit of 2^30 KB is 2^40 bytes,
        // too much for 32 bits. 65536 KB becomes 67108864 bytes.
        o.diskBytes = static_cast<uint64_t>(number(1, 1L << 30)) * 1024;
        break;
      case kMaxEntries:
        o.maxEntries = static_cast<int>(number(0, 1000000));
        break;
      case kKeepAlive:
        o.keepAliveMs = static_cast<uint32_t>(number(100, 600000));
        break;
      case kTrace:
        o.traceFolder = optarg;
        break;
      case kCorrupt:
        // The option may be given several times: --corrupt 3 --corrupt 7 spoils both frames, and a
        // number given twice counts once, since this is a set.
        o.faults.corruptI.insert(static_cast<int>(number(1, 1 << 30)));
        break;
      case kDrop:
        o.faults.dropI.insert(static_cast<int>(number(1, 1 << 30)));
        break;
      case kRepeat:
        o.faults.repeatI.insert(static_cast<int>(number(1, 1 << 30)));
        break;
      case kRandomFaults:
        // One rate serves both the I-frames and the Acks and PollAnswers; a later --random-faults
        // replaces both.
        o.faults.randomPerMille = o.faults.randomAckPerMille = static_cast<int>(number(0, 1000));
        break;
      case kSeed:
        o.faults.seed = static_cast<uint32_t>(number(0, 0x7FFFFFFF));
        break;
      case kWithholdAcks:
        o.faults.withholdAcks = static_cast<int>(number(0, 1 << 30));
        break;
      case kLosePollAnswer:
        o.faults.losePollAnswers = static_cast<int>(number(0, 1 << 30));
        break;
      case kBreakAfter:
        breakAfter = number(0, 1L << 31);
        break;
      case kDisconnectAfter:
        disconnectAfter = number(0, 1L << 31);
        break;
      case kDisconnectWords:
        // Two values: ERR here, V the next word.
        dErr = number(-32768, 32767);
        // getopt_long hands over one value per option, so V is still in argv at optind. The test
        // keeps the read below inside the array when ERR was the last word.
        if (optind >= argc) {
          std::fprintf(stderr, "vrkfs-sim: --disconnect-words needs ERR and V\n");
          return 2;
        }
        // Moving optind on makes the scan skip V. Taken this way, a negative V such as -5 is read
        // as a number and not as an option.
        dV = number(-32768, 32767, argv[optind++]);
        break;
      case kSilenceAfter:
        silenceAfter = number(0, 1L << 31);
        break;
      case kSilenceMs:
        silenceMs = number(0, 1L << 31);
        break;
      case kOversized:
        o.oversized = true;
        break;
      case kUnterminated:
        o.unterminatedNames = true;
        break;
      case kLongCurdir:
        o.longCurrentDir = true;
        break;
      case kBogusName:
        o.bogusNames.push_back(optarg);
        break;
      default:  // --help, or an option getopt_long refused
        return vrk::sim::OptionsEnd(kProgram, opt, argc, argv, Usage);
    }
  }
  // The loop is left only when the scan is over, hence the -1. A negative status means carry on.
  if (const int status = vrk::sim::OptionsEnd(kProgram, -1, argc, argv, Usage); status >= 0)
    return status;

  std::string tempRoot;
  if (o.root.empty()) {
    // mkdtemp needs the six X's at the end and overwrites them in place, so pattern holds the real
    // path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vrkfs-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "vrkfs-sim: cannot make a temporary folder: %s\n", std::strerror(errno));
      return 1;
    }
    // tempRoot is filled only for a folder made here. The removal at the end goes by it, so a
    // folder given with --root is never deleted.
    tempRoot = o.root = pattern;
  } else if (!std::filesystem::is_directory(o.root)) {
    std::fprintf(stderr, "vrkfs-sim: %s is not a folder\n", o.root.c_str());
    return 2;
  }

  vrk::sim::InstallStopSignals();

  vrk::fm::sim::FileServerSim sim(o);
  if (!sim.Start()) {
    std::fprintf(stderr, "vrkfs-sim: cannot open a pseudo-terminal%s%s: %s\n",
                 o.linkPath.empty() ? "" : " at ", o.linkPath.c_str(), sim.LastError().c_str());
    return 1;
  }
  std::printf("%s\n", sim.PortPath().c_str());
  std::fprintf(stderr, "vrkfs-sim: flash disk Z3: is %s\n", o.root.c_str());
  // Into a pipe, stdout is buffered in blocks. Without the flush, a program waiting for the path
  // might not see it while the server runs.
  std::fflush(stdout);

  // The delays count from here, after the port is open, and on a steady clock, so setting the
  // system time does not shift them.
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  // Each event goes back to -1 once sent, so it happens at most once however often this runs. The
  // tests are "at or after", as a pass rarely falls on the exact millisecond. Events due in the
  // same pass go out in this order: with --break-after 1000 and --disconnect-after 1000 the Break
  // comes first.
  vrk::sim::ServeUntilStopped(withParent, 50, [&] {
    const long t = static_cast<long>(elapsed());
    if (breakAfter >= 0 && t >= breakAfter) {
      sim.SendBreak();
      breakAfter = -1;
    }
    if (disconnectAfter >= 0 && t >= disconnectAfter) {
      // The narrowing loses nothing: both words were limited to -32768..32767 when read, or are
      // the defaults 3 and 0.
      sim.SendDisconnect(static_cast<int16_t>(dErr), static_cast<int16_t>(dV));
      disconnectAfter = -1;
    }
    if (silenceAfter >= 0 && t >= silenceAfter) {
      sim.Silence(static_cast<uint32_t>(silenceMs));
      silenceAfter = -1;
    }
  });
  // The server stops before its folder is removed, so it is not left serving files that are being
  // deleted.
  sim.Stop();
  if (!tempRoot.empty()) {
    std::error_code ec;
    // With the error code this overload reports a failed removal without throwing; leftovers do
    // not change the exit status.
    std::filesystem::remove_all(tempRoot, ec);
  }
  return 0;
}
