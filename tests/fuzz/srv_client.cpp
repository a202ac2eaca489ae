// The file-server client through its public calls against an instrument whose replies are the
// input: a download into a local file (read back as the flash disk's text files are), a
// listing (each entry as the flash disk's listing and walks take it), an upload, and the small
// requests, with aborts, Break frames and disconnects among the replies. The instrument's side
// is a real link on the other end of an in-memory line, so every reply arrives framed, in
// sequence and paced as the instrument's link sends it.
//
// Input: the request (byte 0), flags (byte 1: bit 7 the handshake answer is the next two
// bytes, bit 6 abort the transfer at its first progress, bits 5-0 the upload's size in units
// of 64 bytes), then replies: a byte whose low five bits are the command (0 a Break frame, 31
// the disconnect frame), a length byte and that many bytes. The request's own final reply
// follows the input's, so a well-behaved request always ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filemgr/core/listing.h"
#include "filemgr/core/srv_io.h"
#include "filemgr/core/text_file.h"
#include "platform/memory_port.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_clock.h"

using vrk::test::Check;

namespace {

using namespace vrk::fm;

struct Reply {
  int cmd = 0;  // 0: a Break frame
  std::vector<uint8_t> data;
};

std::vector<Reply> Replies(const uint8_t* p, const uint8_t* end) {
  std::vector<Reply> out;
  while (end - p >= 2) {
    Reply r;
    const int c = p[0] & 0x1F;
    r.cmd = c == 31 ? kMaxCommand : c;
    const size_t n = std::min<size_t>(p[1], static_cast<size_t>(end - p - 2));
    r.data.assign(p + 2, p + 2 + n);
    p += 2 + n;
    out.push_back(std::move(r));
  }
  return out;
}

Reply Final(int request) {
  switch (request) {
    case 0:
      return {kRepRdEnd, {0, 0, 0, 0}};
    case 1:
      return {kRepFindEnd, {127, 0, 0, 0}};
    case 2:
      return {kRepWrEnd, {0, 0, 0, 0}};
    case 3:
      return {kRepCheckFile, {0, 0, 0, 0}};
    case 4:
      return {kRepDiskSpace, std::vector<uint8_t>(20, 0)};
    case 5:
      return {kRepTrashCount, std::vector<uint8_t>(8, 0)};
    case 6:
      return {kRepTrashEnd, std::vector<uint8_t>(8, 0)};
    default:
      return {kRepRename, {0, 0, 0, 0}};
  }
}

int MemFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  Check(fd >= 0);
  return fd;
}

std::string FileBytes(int fd) {
  struct stat st {};
  Check(fstat(fd, &st) == 0);
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (!bytes.empty()) Check(pread(fd, bytes.data(), bytes.size(), 0) == st.st_size);
  return bytes;
}

// What a listing entry must give: a row whose caption and extension spell the name.
void CheckEntry(const char* name, int attr, int dateTime, int size) {
  Check(strnlen(name, kFindRecSize - kFindNameOffset) < kFindRecSize - kFindNameOffset);
  const auto row =
      FlashListingRow(name, static_cast<uint32_t>(attr), static_cast<uint32_t>(dateTime),
                      static_cast<uint32_t>(size), "Z3:\\DIR");
  const auto walked = FlashCollectedName(name);
  if (!row) {
    Check(std::strcmp(name, ".") == 0 && !walked);
    return;
  }
  Check(row->date.size() == 14);
  if (row->image == kImageFile) {
    const std::string spelled = row->ext.empty() ? row->caption : row->caption + "." + row->ext;
    Check(!walked || spelled == *walked);
  } else if (row->image == kImageDir) {
    Check(walked && row->link == "Z3:\\DIR\\" + *walked);
  } else {
    Check(row->image == kImageParent && !walked && row->link == "Z3:");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vrk::test::ThreadedFuzzClock clock;
  static vrk::ScopedClock scoped(clock);
  static const int download = MemFile("fuzz-download");
  static const int upload = MemFile("fuzz-upload");
  // The client reads an upload through a descriptor of its own, read-only as the flash disk
  // opens its local copies.
  static const int uploadReader =
      open(("/proc/self/fd/" + std::to_string(upload)).c_str(), O_RDONLY | O_CLOEXEC);
  Check(uploadReader >= 0);
  if (size < 2) return 0;
  const int request = data[0] % 8;
  const uint8_t flags = data[1];
  const uint8_t* p = data + 2;
  const uint8_t* end = data + size;
  std::vector<uint8_t> answer{'3', 0x89};
  if ((flags & 0x80) && end - p >= 2) {
    answer.assign(p, p + 2);
    p += 2;
  }
  const std::vector<Reply> replies = Replies(p, end);

  Check(ftruncate(download, 0) == 0 && lseek(download, 0, SEEK_SET) == 0);
  std::string local(64 * static_cast<size_t>(flags & 0x3F), '\0');
  for (size_t i = 0; i < local.size(); ++i) local[i] = static_cast<char>(i * 7 + (i >> 8));
  Check(ftruncate(upload, 0) == 0);
  if (!local.empty())
    Check(pwrite(upload, local.data(), local.size(), 0) == static_cast<ssize_t>(local.size()));
  Check(lseek(uploadReader, 0, SEEK_SET) == 0);

  vrk::MemoryPortPair pair;
  // A link that waits on a quiet line sends what was queued meanwhile only after its idle step;
  // one byte of line noise (which a link skips while it looks for a frame) wakes it at once.
  vrk::MemoryPortPair::End* const pcEnd = &pair.A();
  vrk::MemoryPortPair::End* const instrumentEnd = &pair.B();
  auto wake = [](vrk::MemoryPortPair::End* from) {
    static const uint8_t kNoise = 0xFF;
    from->Write(&kNoise, 1, 0);
  };
  PumpedMessageLoop loop, instrumentLoop;
  auto srv = std::make_unique<TSrvIo>(loop);
  srv->SetPortOpener([&](int, int*) { return std::unique_ptr<vrk::SerialPort>(pair.TakeA()); });
  std::thread wakeAnswer([&] {
    uint8_t wake[8];
    if (pair.B().Read(wake, sizeof wake, 2000) == 8) pair.B().Write(answer.data(), 2, 1000);
  });
  const int connected = srv->Connect(3, false);
  wakeAnswer.join();
  if (connected != kSioOk) {
    Check(connected >= kSioOldFirmware && connected <= kSioNoAnswer);
    pair.HangUp();
    return 0;
  }
  TSio instrument(instrumentLoop);
  instrument.StartLink(pair.TakeB());

  bool done = false, progressed = false, wrDone = false;
  unsigned rdSize = 0, wrSize = 0;
  int rdWinError = -1;
  unsigned rdTotal = 0;  // the data bytes sent for the download
  auto ends = [&](TSrvIo*, int) { done = true; };
  srv->OnDisconnect = [&](TSrvIo*, short, short) { done = true; };
  srv->OnDbgVect = [&](TSrvIo*, const void*, unsigned n) { Check(n <= kDebugSize); };
  srv->OnRdProgress = srv->OnWrProgress = [&](TSrvIo*, unsigned, unsigned) { progressed = true; };
  srv->OnRdFile = [&](TSrvIo*, unsigned, unsigned done_, int winError, int) {
    rdSize = done_;
    rdWinError = winError;
    done = true;
  };
  srv->OnWrFile = [&](TSrvIo*, unsigned armSize, unsigned done_, int, int) {
    Check(done_ <= armSize);
    wrSize = done_;
    wrDone = done = true;
  };
  srv->OnFind = [&](TSrvIo*, const char* name, int attr, int dt, int sz) {
    CheckEntry(name, attr, dt, sz);
  };
  srv->OnGetCurrentDir = [&](TSrvIo*, const char* dir, int) {
    Check(strnlen(dir, kCurrDirSize) < kCurrDirSize);
  };
  srv->OnFindEnd = srv->OnCheckFile = srv->OnRename = ends;
  srv->OnDiskSpace = [&](TSrvIo*, int, int, int, int, int) { done = true; };
  srv->OnTrashFileCnt = srv->OnEmptyTrash = [&](TSrvIo*, int, int) { done = true; };

  bool asked = false;
  switch (request) {
    case 0:
      asked = srv->RdFile("Z3:\\DIR\\TEXT.TXT", download);
      break;
    case 1:
      asked = srv->Find("Z3:\\DIR\\*.*", 0x37);
      break;
    case 2:
      asked = srv->WrFile("Z3:\\DIR\\UP.BIN", uploadReader, 0x20, 0x5A210000);
      break;
    case 3:
      asked = srv->CheckFile("Z3:\\DIR\\UP.BIN");
      break;
    case 4:
      asked = srv->DiskSpace();
      break;
    case 5:
      asked = srv->TrashFileCnt();
      break;
    case 6:
      asked = srv->EmptyTrash();
      break;
    default:
      asked = srv->Rename("Z3:\\DIR\\A", "Z3:\\DIR\\B");
      break;
  }
  Check(asked);
  wake(instrumentEnd);

  std::string uploaded;
  uint8_t frame[kMaxFrameData];
  size_t next = 0;
  bool finalSent = false, aborted = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    bool sent = false;
    while (next < replies.size() && instrument.CanWrite()) {
      const Reply& r = replies[next++];
      sent = true;
      if (r.cmd == 0) {
        instrument.RequestBreak();
        continue;
      }
      if (r.cmd == kRepRdData) rdTotal += static_cast<unsigned>(r.data.size());
      instrument.WriteFrame(r.data.data(), static_cast<unsigned>(r.data.size()), r.cmd);
    }
    if (next == replies.size() && !finalSent && instrument.CanWrite()) {
      const Reply r = Final(request);
      instrument.WriteFrame(r.data.data(), static_cast<unsigned>(r.data.size()), r.cmd);
      finalSent = sent = true;
    }
    if (sent) wake(pcEnd);
    for (int cmd; (cmd = instrument.PeekCommand()) != 0;) {
      if (cmd == 127) continue;  // a Break frame holds no data
      const int n = instrument.ReadFrame(frame);
      if (cmd == kReqWrData)
        uploaded.append(reinterpret_cast<char*>(frame), static_cast<size_t>(n));
    }
    if ((flags & 0x40) && progressed && !aborted) {
      srv->AbortTransfer();
      aborted = true;
    }
    // The client's server thread queues an upload's data and its aborts itself.
    if (loop.PumpFor(1) == 0) {
      wake(instrumentEnd);
      wake(pcEnd);
    }
  }
  pair.HangUp();
  srv.reset();
  instrument.Close();

  // What reached the instrument of an upload is the local file's start, in order, and no more
  // than the client counted as sent.
  Check(uploaded.size() <= local.size() && local.compare(0, uploaded.size(), uploaded) == 0);
  if (wrDone) Check(uploaded.size() <= wrSize);
  if (request == 0) {
    std::string text = FileBytes(download);
    // Every byte the client wrote came from the data replies, and it says how many it wrote.
    Check(text.size() <= rdTotal);
    if (rdWinError == 0) Check(text.size() == rdSize);
    // The flash disk's text files are this download read back.
    TextFileLines(text);
  }
  return 0;
}
