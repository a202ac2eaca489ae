// The file-server client against a scripted instrument on an in-memory line.
#include "filemgr/core/srv_io.h"

#include <gtest/gtest.h>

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
