/*
 * Turns the command line into options, then does one of two jobs: it prints the identities the
 * analyser reports over its serial link, or hands an image file to the boot monitor. The image is
 * read twice. A SCAN pass checks the records and finds the highest address before the port is
 * opened, and a LOAD or COMPARE pass then feeds the records to the monitor, with any erasing done
 * in between. Errors inside either job throw ExitRequest, which RunDspburn catches and turns into
 * the exit code. Fail takes no console, so it prints through gConsole, which RunDspburn sets
 * first.
 */
#include "dos/dspburn/core/dspburn.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "dos/dspburn/core/exit_request.h"
#include "dos/lib/calibr.h"
#include "dos/lib/sio.h"
#include "dos/platform/bios_clock.h"
#include "platform/clock.h"
#include "platform/code_page.h"

namespace vrk::dos::burn {
namespace {

constexpr size_t kLineChars = 88;  // the longest line a read takes
constexpr size_t kNameChars = 79;  // the longest file name, extension included
constexpr uint32_t kIdentLimitMs = 5000;

const char* const kUsage[] = {
    "         ADSP-2181 DSPBURN Utility v1.02",
    "Usage:",
    " dspburn {[file[.bnm]] [-w[ -z]] [-g] | [-v]} [-comN]",
    "Examples:",
    " dspburn file -w -z -g -1",
    "      file  - input file.bnm,",
    "        -w  - write to flash memory  (default: compare),",
    "        -z  - erase all memory before writing (default: save unused sectors),",
    "        -g  - ADSP-2181 restart,",
    "        -1  - use COM1 (57600 bps)  (default: 2);",
    " dspburn -v -3",
    "       -v   - read and screen the device identities.\n",
};

BurnConsole* gConsole = nullptr;  // where Fail prints

void Print(BurnConsole& console, const std::string& s) {
  console.out(s);
}

// Leaves by throwing ExitRequest with code 1, so destructors on the way out still run. While
// gConsole is null it throws without a message.
[[noreturn]] void Fail(const std::string& message) {
  if (gConsole) Print(*gConsole, "\n\a" + message + "\n");
  ExitWith(1);
}

[[noreturn]] void HelpExit(BurnConsole& console, int status) {
  for (const char* line : kUsage) Print(console, std::string(line) + "\n");
  ExitWith(status);
}

struct Options {
  // Counts from 0, so the default 1 is COM2.
  int port = 1;
  bool write = false, eraseAll = false, restart = false, identities = false;
  std::string file;
};

// Reads the next line of at most 88 characters, its line end (LF, CR LF) stripped; a longer
// line goes on as the next one, as a bounded read leaves it.
bool NextLine(std::FILE* f, std::string& pending, std::string& line) {
  // pending carries the unread tail of a long line between calls, and the file is read only when
  // it is empty: a line of 100 characters comes back as 88 and then 12.
  if (pending.empty()) {
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
      any = true;
      if (c == '\n') break;
      pending += static_cast<char>(c);
    }
    // Only an end of file with nothing before it ends the input; a last line without LF is still
    // returned.
    if (!any) return false;
    if (!pending.empty() && pending.back() == '\r') pending.pop_back();
    if (pending.empty()) {
      line.clear();
      return true;
    }
  }
  line = pending.substr(0, kLineChars);
  pending.erase(0, std::min(pending.size(), kLineChars));
  return true;
}

// Sends the words 10 and 13, takes frames until one starts with kCalibrPacket, and prints fields
// decoded from it. Returns 0, or -1 on failure. Once SIOInit has succeeded, each return is
// preceded by SIOExit.
int Ident(int port, Fossil& fossil, BurnConsole& console) {
  BurnSio sio(fossil);
  const int r = sio.SIOInit(port, 6);
  static const char* const kTexts[] = {"\n\aError: No Fossil\n",
                                       "\n\aError: Cable not connect\n",
                                       "\n\aError: Device is not switched on\n",
                                       "\n\aError: No answer\n",
                                       "\n\aError: Bad answer\n",
                                       "\n\aError: Bad speed\n"};
  // Codes 1 to 6 pick a text; another non-zero code gives -1 without one.
  if (r >= 1 && r <= 6) {
    // A port the driver cannot serve is named with the system's reason.
    const std::string why =
        r == kSioNoDriver ? FromUtf8(PortOpenFailure(fossil, port), CodePage::Cp866) : "";
    Print(console, std::string(kTexts[r - 1]) + why + "\n");
    return -1;
  }
  if (r != 0) return -1;
  auto notReady = [&](uint16_t s) {
    char text[64];
    std::snprintf(text, sizeof text, "\n\aDevice not ready: SIOGetch = %#X\n", s);
    Print(console, text);
    sio.SIOExit();
    return -1;
  };
  PauseMs(1000);
  uint16_t s = sio.SIOGetch();
  if (!(s & kIoAck)) return notReady(s);
  // Polls until a state bit shows, within the limit; false with the last state on time-out.
  auto await = [&](uint16_t bit) {
    // Each call starts a new limit. The state is tested before the clock, so a bit that shows at
    // the deadline still counts, and the pause is skipped while bytes wait. s is captured by
    // reference, so notReady can print the last state.
    const uint64_t end = GetClock().Milliseconds() + kIdentLimitMs;
    for (;;) {
      s = sio.SIOGetch();
      if (s & bit) return true;
      if (GetClock().Milliseconds() >= end) return false;
      if (!sio.ByteWaiting()) PauseMs(1);
    }
  };
  const uint16_t prefix = 10, readBlock = 13;
  sio.SIOSend(&prefix, 2);
  if (!await(kIoAck)) return notReady(s);
  sio.SIOSend(&readBlock, 2);
  uint8_t block[50] = {};
  // Frames with another code are dropped. Clearing the buffer each time keeps bytes of an earlier,
  // longer frame out of a short one.
  for (;;) {
    if (!await(kIoFrameComplete)) return notReady(s);
    std::memset(block, 0, sizeof block);
    sio.SIORecv(block, sizeof block);
    // The code is the first word, low byte first; the cast lets it equal a negative packet code.
    if (static_cast<int16_t>(block[0] | block[1] << 8) == kCalibrPacket) break;
  }
  sio.SIOExit();
  // FromBytes reads a whole block, which is more than the 50 bytes received. Those cover the code
  // word and the first 24 items, including all that is printed below; the rest stays zero.
  uint8_t full[2 * kCalibrWords] = {};
  std::memcpy(full, block, sizeof block);
  const Calibr c = Calibr::FromBytes(full);
  // Shows a signed word as unsigned: -25536 prints as 40000.
  auto u = [](int16_t v) { return static_cast<unsigned>(static_cast<uint16_t>(v)); };
  char text[160];
  Print(console, "\n\n    Device identities:\n");
  std::snprintf(text, sizeof text, "\n Serial number            %u", u(c.SerialNumber));
  Print(console, text);
  std::snprintf(text, sizeof text, "\n Hardware modification    %u", u(c.HardModification));
  Print(console, text);
  std::snprintf(text, sizeof text, "\n Last calibrating date    %2u.%2u.%4u", u(c.CalibrDay),
                u(c.CalibrMonth), u(c.CalibrYear));
  Print(console, text);
  std::snprintf(text, sizeof text, "\n Software version         %u", u(c.SoftVersion));
  Print(console, text);
  std::snprintf(text, sizeof text, "\n Softmodification's date  %2u.%2u.%4u", u(c.SoftModifDay),
                u(c.SoftModifMonth), u(c.SoftModifYear));
  Print(console, text);
  // Mode0 is the high half of the mask: 0x0001 and 0x0020 print as 0x00010020.
  Print(console, "\n Hardoptions bit mask     0x" + PrintHex(static_cast<uint16_t>(c.Mode0)) +
                     PrintHex(static_cast<uint16_t>(c.Mode1)));
  Print(console, "\n Softoptions bit mask     0x" + PrintHex(static_cast<uint16_t>(c.Mode2)) +
                     PrintHex(static_cast<uint16_t>(c.Mode3)));
  Print(console, "\n");
  return 0;
}

// Opens the image: ".bnm" is added to a name without any '.', as the command line has always
// read it ("../image" and "dir.v2/image" open as they stand).
std::FILE* OpenFileBnm(const std::string& arg) {
  // A name that is too long gives null just as an unopenable one does, so the caller reports both
  // alike. The caller owns the file.
  const std::string name = ImageFileName(arg);
  return name.empty() ? nullptr : std::fopen(name.c_str(), "r");
}

// A word beginning with '/' is a switch, unless it is a path: it has a second '/' or names an
// existing file (as given or with ".bnm").
bool IsSwitch(const std::string& a) {
  if (a.empty()) return false;
  if (a[0] == '-') return true;
  if (a[0] != '/') return false;
  if (a.find('/', 1) != std::string::npos) return false;
  // With an error_code the lookup does not throw; a path that cannot be checked counts as missing,
  // which makes the word a switch.
  std::error_code ec;
  const bool exists = std::filesystem::exists(a, ec) ||
                      (a.find('.') == std::string::npos && std::filesystem::exists(a + ".bnm", ec));
  return !exists;
}

}  // namespace

DspburnWord ClassifyDspburnWord(const std::string& word, int* port) {
  if (!IsSwitch(word)) return DspburnWord::Image;
  // Only the character after the '-' or '/' decides, in either case: "-W" and "-write" both mean
  // Write. A lone "-" gives '\0' and is illegal.
  const char s =
      word.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[1]))) : '\0';
  switch (s) {
    case '1':
    case '2':
    case '3':
    case '4':
      // Stored from 0: -3 gives 2. Other words leave port as it was.
      if (port) *port = s - '1';
      return DspburnWord::Port;
    case 'g':
      return DspburnWord::Restart;
    case 'h':
      return DspburnWord::Help;
    case 'v':
      return DspburnWord::Identities;
    case 'w':
      return DspburnWord::Write;
    case 'z':
      return DspburnWord::EraseAll;
    default:
      return DspburnWord::Illegal;
  }
}

std::string ImageFileName(const std::string& word) {
  std::string name = word;
  if (name.find('.') == std::string::npos) name += ".bnm";
  // The limit applies after the extension is added: 75 characters without a '.' make 79 and pass,
  // 76 make 80 and give the empty name.
  return name.size() > kNameChars ? std::string() : name;
}

// Lower-case digits fail as well.
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  Fail("Illegal hex digit");
}

uint8_t Byte(const char* two) {
  return static_cast<uint8_t>(Digit(two[0]) << 4 | Digit(two[1]));
}

std::string PrintHex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Rewinds first, so one open file serves both passes. A record reaches the monitor only after its
// checksum holds, and reading stops at the end record. SCAN never uses monitor, which may then be
// null.
uint32_t RdFileBnm(std::FILE* file, PromAction action, BootMonitor* monitor, BurnConsole& console) {
  uint32_t highestEnd = 0, pageBase = 0;
  std::rewind(file);
  if (action == LOAD) Print(console, "\nWrite flash memory:");
  if (action == COMPARE) Print(console, "\nCompare flash memory:");
  std::string pending, line;
  for (;;) {
    if (!NextLine(file, pending, line) || line.empty() || line[0] != ':')
      Fail("EOF record expected");
    // The characters after ':' as pairs; a pair past the line's end reads as no digit.
    std::string text = line.substr(1);
    text.resize(kLineChars + 2, '\0');
    size_t at = 0;
    // All bytes, checksum included, add up to 0 modulo 256 in a good record: 02 00 00 00 0A 0B
    // needs the checksum E9.
    uint8_t sum = 0;
    auto next = [&] {
      const uint8_t b = Byte(&text[at]);
      at += 2;
      sum = static_cast<uint8_t>(sum + b);
      return b;
    };
    PromRecord r;
    r.count = next();
    r.a_msb = next();
    r.a_lsb = next();
    r.type = next();
    if (r.type > 2) Fail("Unknown type of record");
    // Runs once more than count to take the checksum, which lands in data after the data bytes.
    for (int i = 0; i <= r.count; ++i) {
      // The header uses 8 characters, so this keeps i at 39 or below even for a count of 255.
      if (at + 2 > kLineChars) Fail("Illegal hex digit");  // more than a line holds
      r.data[static_cast<size_t>(i)] = next();
    }
    if (sum != 0) Fail("Checksum error");
    // 1 is no multiple of 1024, so a type 2 record prints no progress.
    uint32_t address = 1;
    if (r.type == 1) {
      if (action != SCAN) Print(console, " Ok\n");
      // With no data record this wraps to 0xFFFFFFFF, which RunDspburn refuses as beyond 128 Kb.
      return highestEnd - 1;
    }
    if (r.type == 2) {
      // The first data byte is the high byte of a segment counted in 16-byte units: 0x10 gives
      // 0x10 * 4096 = 65536, the base for the data records that follow.
      pageBase = uint32_t{r.data[0]} * 4096;
    } else {
      address = pageBase + uint32_t{r.a_msb} * 256 + r.a_lsb;
      highestEnd = std::max(highestEnd, address + r.count);
    }
    if (action == SCAN) continue;
    // Progress goes by where records start: 0x8000 prints the heading of byte page 2 and a dot,
    // 0x8400 only a dot.
    if (address % 1024 == 0) {
      if (address % 16384 == 0) {
        char text2[48];
        std::snprintf(text2, sizeof text2, "\n  Byte page %u: ", address >> 14);
        Print(console, text2);
      }
      Print(console, ".");
    }
    // Type 2 records go to the monitor too; the end record has already returned.
    monitor->EzWrite(r, action);
  }
}

int RunDspburn(const std::vector<std::string>& args, Fossil& fossil, BurnConsole& console) {
  gConsole = &console;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
  try {
    if (args.empty()) HelpExit(console, 0);
    Options o;
    for (const std::string& a : args) {
      switch (ClassifyDspburnWord(a, &o.port)) {
        case DspburnWord::Port:
          // ClassifyDspburnWord has stored the port already; the last port switch counts.
          break;
        case DspburnWord::Restart:
          o.restart = true;
          break;
        case DspburnWord::Help:
          HelpExit(console, 0);
        case DspburnWord::Identities:
          o.identities = true;
          break;
        case DspburnWord::Write:
          o.write = true;
          break;
        case DspburnWord::EraseAll:
          o.eraseAll = true;
          break;
        case DspburnWord::Illegal:
          Print(console, "\aIllegal switch: " + a + "\n");
          ExitWith(255);
        case DspburnWord::Image:
          // A later image word replaces an earlier one, whose file reset closes.
          file.reset(OpenFileBnm(a));
          if (!file) {
            Print(console, "\aCannot open input file: " + a + "\n");
            ExitWith(255);
          }
          break;
      }
    }
    // A Vrkwin.ini that cannot be read maps no port: said before the port is opened.
    if (const std::string notice = ComMapNotice(); !notice.empty() && (o.identities || file))
      Print(console, FromUtf8("dspburn: " + notice + "\n", CodePage::Cp866));
    // -v wins over an image: the program ends here without reading the file or touching the flash.
    if (o.identities) ExitWith(Ident(o.port, fossil, console) == 0 ? 0 : 1);
    if (!file) {
      Print(console, "\nADSP-2181: Device Ready\n");
      ExitWith(1);
    }
    // A bad record or range has to stop the program here, while the flash still holds its old
    // contents.
    const uint32_t highest = RdFileBnm(file.get(), SCAN, nullptr, console);
    if (highest < 32) Fail("Flash memory size < 32(loader size)");
    if (highest >= 0x20000) Fail("Flash memory addr > 128Kb");
    BootMonitor monitor(fossil, console);
    monitor.FossilInstall(o.port);
    monitor.EzDetection();
    if (o.write) {
      Print(console, "\nErase flash memory:");
      // -z has an effect only together with -w.
      if (o.eraseAll) {
        monitor.EzErase();
        Print(console, " Ok");
      } else {
        // Erases from page 0 to the page of the highest address, pages the image skips included:
        // 0x5000 gives pages 0 and 1. The 128 Kb limit keeps page at 7 or below, so the cast loses
        // nothing.
        for (uint32_t page = 0; page <= (highest >> 14); ++page) {
          Print(console, "\n  Byte page " + std::to_string(page) + ":");
          monitor.EzEraseSect(static_cast<uint8_t>(page));
          Print(console, " Ok");
        }
      }
    }
    RdFileBnm(file.get(), o.write ? LOAD : COMPARE, &monitor, console);
    if (o.restart) {
      Print(console, "Restart:");
      monitor.EzReboot();
      Print(console, " Ok\n");
    }
    monitor.FossilDeactivate();
    return 0;
  } catch (const ExitRequest& e) {
    return e.code;
  }
}

}  // namespace vrk::dos::burn
