// The file-server client against a scripted instrument on an in-memory line.
#include "filemgr/core/srv_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/memory_port.h"
#include "tests/filemgr/link_peer.h"

namespace vrk::fm {
namespace {

// Plays the instrument's side of the handshake on the B end.
void Answer(MemoryPortPair& pair, std::vector<uint8_t> reply) {
  uint8_t wake[8];
  if (pair.B().Read(wake, 8, 2000) != 8) return;
  if (!reply.empty()) pair.B().Write(reply.data(), reply.size(), 1000);
}

TEST(SrvIoConnect, HandshakeAnswersGiveTheirCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    int code;
  };
  const Case cases[] = {
      {"file server ready", {'3', 0x89}, kSioOk},
      {"file server too old", {'3', 0x88}, kSioOldFirmware},
      {"other firmware", {'2'}, kSioOtherFirmware},
      {"other firmware 4", {'4'}, kSioOtherFirmware},
      {"no answer", {}, kSioNoAnswer},
      {"wrong answer", {'x'}, kSioWrongAnswer},
      {"3 alone", {'3'}, kSioWrongAnswer},
      {"3 then a wrong byte", {'3', 0x00}, kSioWrongAnswer},
  };
  for (const Case& c : cases) {
    MemoryPortPair pair;
    PumpedMessageLoop loop;
    TSrvIo srv(loop);
    srv.SetPortOpener([&](int, int*) { return std::unique_ptr<SerialPort>(pair.TakeA()); });
    // Stale bytes from an earlier session are dropped before the wake-up.
    pair.B().Write("zz", 2, 100);
    std::thread instrument([&] { Answer(pair, c.reply); });
    EXPECT_EQ(srv.Connect(3, false), c.code) << c.what;
    instrument.join();
    EXPECT_EQ(srv.Connected(), c.code == kSioOk) << c.what;
    pair.HangUp();  // the bye then ends at once
  }
}

TEST(SrvIoConnect, WakeUpBytesAndAFailedWrite) {
  MemoryPortPair pair;
  PumpedMessageLoop loop;
  TSrvIo srv(loop);
  srv.SetPortOpener([&](int, int*) { return std::unique_ptr<SerialPort>(pair.TakeA()); });
  pair.A().FailOperation(PortOp::Write, EIO);
  EXPECT_EQ(srv.Connect(3, false), kSioHandshakeWrite);
  MemoryPortPair pair2;
  srv.SetPortOpener([&](int, int*) { return std::unique_ptr<SerialPort>(pair2.TakeA()); });
  std::vector<uint8_t> wake(8);
  std::thread instrument([&] {
    pair2.B().Read(wake.data(), 8, 2000);
    pair2.B().Write("3\x89", 2, 100);
  });
  EXPECT_EQ(srv.Connect(3, false), kSioOk);
  instrument.join();
  EXPECT_EQ(wake, (std::vector<uint8_t>{0x01, 0x10, 0x02, 0x20, 0x04, 0x40, 0x08, 0x80}));
  pair2.HangUp();
}

class SrvIoRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    srv_.SetPortOpener([&](int, int*) { return std::unique_ptr<SerialPort>(pair_.TakeA()); });
    std::thread instrument([&] { Answer(pair_, {'3', 0x89}); });
    ASSERT_EQ(srv_.Connect(3, false), kSioOk);
    instrument.join();
  }
  // Acknowledges everything so the window never closes.
  std::vector<test::WireFrame> Collect(uint32_t ms = 300) {
    std::vector<test::WireFrame> got;
    while (auto f = peer_.Next(ms)) {
      if (!f->info) continue;
      got.push_back(*f);
      peer_.SendS(kAck, f->type, 7);
    }
    return got;
  }
  void TearDown() override { pair_.HangUp(); }
  int Pump(uint32_t ms = 1000) { return loop_.PumpFor(ms); }
  // Reads the client's frames (acknowledging its I-frames) until one satisfies pred.
  bool AwaitFrame(const std::function<bool(const test::WireFrame&)>& pred) {
    while (auto f = peer_.Next(2000)) {
      if (f->info) peer_.SendS(kAck, f->type, 7);
      if (pred(*f)) return true;
    }
    return false;
  }

  MemoryPortPair pair_;
  PumpedMessageLoop loop_;
  TSrvIo srv_{loop_};
  test::RawPeer peer_{pair_.B()};
};

TEST_F(SrvIoRequests, PathLimitsAndOneRequestAtATime) {
  EXPECT_FALSE(srv_.CheckFile(""));
  EXPECT_FALSE(srv_.CheckFile(std::string(1024, 'a')));
  EXPECT_FALSE(srv_.CheckFile(std::string("Z3:\\a\0b", 7))) << "an embedded NUL";
  EXPECT_TRUE(Collect().empty()) << "a refused request sends nothing";
  EXPECT_FALSE(srv_.RequestPending());

  const std::string path(1023, 'p');
  ASSERT_TRUE(srv_.RdFile(path, -1));
  EXPECT_TRUE(srv_.RequestPending());
  EXPECT_FALSE(srv_.DiskSpace()) << "a second request while one is pending";
  const auto frames = Collect();
  ASSERT_EQ(frames.size(), 4u);
  std::string sent;
  for (const auto& f : frames) {
    EXPECT_EQ(f.cmd, kReqRdFile);
    EXPECT_EQ(f.data.size(), 256u);
    sent.append(f.data.begin(), f.data.end());
  }
  EXPECT_EQ(sent, path + std::string(1, '\0'));

  int result = -1;
  srv_.OnRdFile = [&](TSrvIo*, unsigned armSize, unsigned rdSize, int, int armError) {
    result = armError;
    EXPECT_EQ(armSize, 0u);
    EXPECT_EQ(rdSize, 0u);
  };
  peer_.SendI(0, 3, 7, kRepRdEnd, {106, 0, 0, 0});
  while (result < 0 && Pump()) {
  }
  EXPECT_EQ(result, 106);
  EXPECT_FALSE(srv_.RequestPending());
  ASSERT_TRUE(srv_.DiskSpace());
  const auto bye = Collect();
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(bye[0].cmd, kReqDiskSpace);
  EXPECT_TRUE(bye[0].data.empty());
}

TEST_F(SrvIoRequests, TwoPartRequestsCarryTheirRecords) {
  ASSERT_TRUE(srv_.Find("Z3:\\*.*", 0x37));
  auto f = Collect();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].cmd, kReqFindMask);
  EXPECT_EQ(f[0].data, (std::vector<uint8_t>{0x37, 0, 0, 0}));
  EXPECT_EQ(f[1].cmd, kReqFindPath);
  EXPECT_EQ(std::string(f[1].data.begin(), f[1].data.end()), std::string("Z3:\\*.*\0", 8));
}

TEST_F(SrvIoRequests, QueuedMessagesReachNoEventAfterDisconnect) {
  int calls = 0;
  srv_.OnCheckFile = [&](TSrvIo*, int) { ++calls; };
  srv_.OnDisconnect = [&](TSrvIo*, short, short) { ++calls; };
  ASSERT_TRUE(srv_.CheckFile("Z3:\\A"));
  Collect();
  peer_.SendI(0, 0, 7, kRepCheckFile, {0, 0, 0, 0});
  const auto start = std::chrono::steady_clock::now();
  while (loop_.Queued() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(loop_.Queued(), 0u);
  srv_.Disconnect();
  loop_.Pump();
  EXPECT_EQ(calls, 0);
}

std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// A Break from the instrument while replies of the running request wait in the ring: the
// listing keeps every entry and the file every byte. The server thread is held (by the
// main thread not taking an entry, by a full local pipe) so that the replies surely wait,
// and the Break surely arrived once the client acknowledged the frame sent after it.
TEST_F(SrvIoRequests, BreakKeepsTheRepliesTheRequestWaitsFor) {
  std::vector<std::string> names;
  srv_.OnFind = [&](TSrvIo*, const char* name, int, int, int) { names.push_back(name); };
  bool ended = false;
  srv_.OnFindEnd = [&](TSrvIo*, int) { ended = true; };
  ASSERT_TRUE(srv_.Find("Z3:\\*.*", 0x37));
  ASSERT_EQ(Collect().size(), 2u);
  auto entry = [](const std::string& name) {
    std::vector<uint8_t> rec(12 + name.size() + 1, 0);
    rec[0] = 0x20;
    for (size_t i = 0; i < name.size(); ++i) rec[12 + i] = static_cast<uint8_t>(name[i]);
    return rec;
  };
  for (int ns = 0; ns < 4; ++ns)
    peer_.SendI(ns, 1, 7, kRepFindEntry, entry("F" + std::to_string(ns)));
  peer_.SendS(kBreak, 1, 7);
  peer_.SendI(4, 1, 7, kRepFindEntry, entry("F4"));
  peer_.SendI(5, 1, 7, kRepFindEnd, U32(127));
  ASSERT_TRUE(AwaitFrame([](const test::WireFrame& f) { return !f.info && f.nr == 5; }));
  while (!ended && Pump()) {
  }
  EXPECT_EQ(names, (std::vector<std::string>{"F0", "F1", "F2", "F3", "F4"}));

  // A download into a pipe that is full already: the first block's write holds the server.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::fcntl(p[1], F_SETFL, O_NONBLOCK);
  std::string junk;
  for (;;) {
    const std::string chunk(4096, 'j');
    const ssize_t w = ::write(p[1], chunk.data(), chunk.size());
    if (w <= 0) break;
    junk.append(chunk, 0, static_cast<size_t>(w));
  }
  ::fcntl(p[1], F_SETFL, 0);
  ::fcntl(p[0], F_SETFL, O_NONBLOCK);
  unsigned rdSize = 0;
  int result = -1;
  srv_.OnRdFile = [&](TSrvIo*, unsigned, unsigned n, int, int armError) {
    rdSize = n;
    result = armError;
  };
  ASSERT_TRUE(srv_.RdFile("Z3:\\F", p[1]));
  ASSERT_EQ(Collect().size(), 1u);
  std::string data(2048, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  auto block = [&](int k) {
    return std::vector<uint8_t>(data.begin() + 256 * k, data.begin() + 256 * (k + 1));
  };
  peer_.SendI(6, 2, 7, kRepRdSize, U32(2048));
  for (int k = 0; k < 4; ++k) peer_.SendI((7 + k) & 7, 2, 7, kRepRdData, block(k));
  // The four blocks taken: the server now waits on the pipe.
  ASSERT_TRUE(AwaitFrame([](const test::WireFrame& f) { return f.consumer == 2; }));
  for (int k = 4; k < 8; ++k) peer_.SendI((7 + k) & 7, 2, 7, kRepRdData, block(k));
  peer_.SendS(kBreak, 2, 7);
  peer_.SendI(7, 2, 7, kRepRdEnd, U32(0));
  ASSERT_TRUE(AwaitFrame([](const test::WireFrame& f) { return !f.info && f.nr == 7; }));
  std::string got;
  auto drain = [&] {
    char buf[8192];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<size_t>(n));
  };
  while (result < 0) {
    drain();
    Pump(20);
  }
  drain();
  ::close(p[0]);
  ::close(p[1]);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rdSize, 2048u);
  ASSERT_EQ(got.size(), junk.size() + data.size());
  EXPECT_TRUE(got.substr(junk.size()) == data);
}

// A file size belongs to a download: a size reply that comes during an upload (stale, or
// from a confused instrument) must not change how much of the local file goes out, or a cut
// upload would end with the size it announced and count as whole.
TEST_F(SrvIoRequests, AStraySizeReplyLeavesAnUploadWhole) {
  const int fd = ::memfd_create("upload", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string file(1000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 13 + i / 256);
  ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  unsigned armSize = 0, doneSize = 0;
  bool ended = false;
  srv_.OnWrFile = [&](TSrvIo*, unsigned a, unsigned d, int, int) {
    armSize = a;
    doneSize = d;
    ended = true;
  };
  ASSERT_TRUE(srv_.WrFile("Z3:\\UP.BIN", fd, 0x20, 0));
  ASSERT_EQ(Collect().size(), 2u);
  peer_.SendI(0, 1, 7, kRepRdSize, U32(300));
  peer_.SendI(1, 1, 7, kRepWrGo, {});
  std::string sent;
  int last = 1;
  for (const auto& f : Collect()) {
    if (f.cmd == kReqWrData) sent.append(f.data.begin(), f.data.end());
    last = f.type;
  }
  peer_.SendI(2, last, 7, kRepWrEnd, U32(0));
  while (!ended && Pump()) {
  }
  ::close(fd);
  EXPECT_TRUE(sent == file) << sent.size() << " of " << file.size() << " bytes sent";
  EXPECT_EQ(armSize, 1000u);
  EXPECT_EQ(doneSize, 1000u);
}

// Data replies after the end of a download are not written: the descriptor was the caller's
// to close at the end, and a new file may have it by then.
TEST_F(SrvIoRequests, DataAfterTheEndOfADownloadIsNotWritten) {
  const int fd = ::memfd_create("download", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  int result = -1;
  unsigned rdSize = 0;
  srv_.OnRdFile = [&](TSrvIo*, unsigned, unsigned n, int, int armError) {
    rdSize = n;
    result = armError;
  };
  ASSERT_TRUE(srv_.RdFile("Z3:\\F", fd));
  ASSERT_EQ(Collect().size(), 1u);
  const std::vector<uint8_t> block(256, 'd');
  peer_.SendI(0, 0, 7, kRepRdSize, U32(256));
  peer_.SendI(1, 0, 7, kRepRdData, block);
  peer_.SendI(2, 0, 7, kRepRdEnd, U32(0));
  while (result < 0 && Pump()) {
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rdSize, 256u);
  // A whole block of stray data (the size at which the client writes): once the client has
  // taken the four frames, any write would have happened.
  for (int ns = 3; ns < 7; ++ns) peer_.SendI(ns, 0, 7, kRepRdData, block);
  ASSERT_TRUE(AwaitFrame([](const test::WireFrame& f) { return !f.info && f.consumer == 6; }));
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 256);
  ::close(fd);
}

TEST(SrvIoLifetime, AHandlerMayDestroyTheClient) {
  MemoryPortPair pair;
  PumpedMessageLoop loop;
  auto* srv = new TSrvIo(loop);
  srv->SetPortOpener([&](int, int*) { return std::unique_ptr<SerialPort>(pair.TakeA()); });
  std::thread instrument([&] { Answer(pair, {'3', 0x89}); });
  ASSERT_EQ(srv->Connect(3, false), kSioOk);
  instrument.join();
  test::RawPeer peer(pair.B());
  bool gone = false;
  srv->OnDisconnect = [&](TSrvIo* s, short err, short v) {
    EXPECT_EQ(err, 9);
    EXPECT_EQ(v, -1);
    gone = true;  // before the delete: this handler's captures go with the client
    delete s;
  };
  peer.SendI(0, 7, 7, kMaxCommand, {9, 0, 0xFF, 0xFF});
  for (int i = 0; i < 100 && !gone; ++i) loop.PumpFor(50);
  EXPECT_TRUE(gone);
  loop.Pump();  // nothing is left for the destroyed client
}

}  // namespace
}  // namespace vrk::fm
