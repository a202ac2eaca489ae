// The byte link on an in-memory line: the receiver's frames, acknowledgements and text bytes in
// both revisions, sending with stuffing, the escape commands and the opening's failure codes.
#include "dos/lib/sio.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/dos/dos_support.h"

namespace vrk::dos {
namespace {

using test::MemoryLine;
using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t b, size_t n) {
  return Bytes(n, b);
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// What the receiver made of some line bytes.
struct Received {
  std::string text;  // low bytes of the text results
  std::vector<uint16_t> textStates;
  int escapes = 0;
  std::optional<std::string> frame;  // what SIORecv gave, when a frame was complete
};

template <typename Link>
Received Poll(Link& sio, MemoryLine& line, const Bytes& bytes) {
  line.Feed(bytes);
  Received r;
  while (sio.ByteWaiting()) {
    const uint16_t s = sio.SIOGetch();
    if (s & kIoText) {
      r.text.push_back(static_cast<char>(s & 0xFF));
      r.textStates.push_back(s);
    }
    if (s & kIoEsc) ++r.escapes;
  }
  if (sio.IoState() & kIoFrameComplete) {
    std::string buf(2048, '\0');
    const int n = sio.SIORecv(buf.data(), static_cast<uint16_t>(buf.size()));
    buf.resize(static_cast<size_t>(n));
    r.frame = buf;
  }
  return r;
}

class SioTest : public ::testing::Test {
 protected:
  void Open() {
    ASSERT_EQ(sio_.SIOInit(1, 3), kSioReady);
    line_.Sent();
  }
  ManualClock clock_{1000};
  ScopedClock scoped_{clock_};
  MemoryLine line_;
  Sio sio_{line_.fossil};
};

TEST_F(SioTest, ReceiverTable) {
  struct Case {
    const char* name;
    Bytes in;
    std::optional<std::string> frame;
    std::string text;
    int escapes;
  };
  const Case cases[] = {
      {"stuffed CR stored as CR", {0x02, 'A', 0x10, 0x2D, 'B', 0x0D}, std::string("A\rB"), "", 0},
      {"DLE then ESC: ESC reported, mask forgotten", {0x02, 0x10, 0x1B, 'A', 0x0D}, "A", "", 1},
      {"STX CR gives no bytes", {0x02, 0x0D}, std::string(), "", 0},
      {"of two frames the second", {0x02, 'a', 0x0D, 0x02, 'b', 'c', 0x0D}, "bc", "", 0},
      {"CR outside a frame completes nothing", {0x0D}, std::nullopt, "", 0},
      {"text outside frames, LF included", {'H', 'i', 0x0A}, std::nullopt, "Hi\n", 0},
      {"raw LF inside a frame is data", {0x02, 'a', 0x0A, 'b', 0x0D}, "a\nb", "", 0},
      {"a frame of 1023 bytes fits", Cat({{0x02}, Repeat('x', 1023), {0x0D}}),
       std::string(1023, 'x'), "", 0},
      {"a frame over 1023 bytes is dropped whole", Cat({{0x02}, Repeat('x', 1100), {0x0D}}),
       std::nullopt, "", 0},
      {"the next frame after an overlong one is whole",
       Cat({{0x02}, Repeat('x', 1100), {0x0D, 0x02, 'o', 'k', 0x0D}}), "ok", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLine line;
    Sio sio{line.fossil};
    ASSERT_EQ(sio.SIOInit(1, 3), kSioReady);
    const Received r = Poll(sio, line, c.in);
    EXPECT_EQ(r.frame, c.frame);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.escapes, c.escapes);
    EXPECT_FALSE(sio.IoState() & kIoFrameComplete);
  }
}

TEST_F(SioTest, CollectedFrameIsNotOfferedAgainByAStrayCr) {
  Open();
  EXPECT_EQ(Poll(sio_, line_, {0x02, 'o', 'l', 'd', 0x0D}).frame, "old");
  // An old frame decoded twice would repeat stale values.
  EXPECT_EQ(Poll(sio_, line_, {0x0D}).frame, std::nullopt);
  EXPECT_EQ(Poll(sio_, line_, {0x02, 'n', 0x0D}).frame, "n");
}

TEST_F(SioTest, RecvCopiesAtMostItsCountAndClearsTheCompleteBit) {
  Open();
  line_.Feed({0x02, '1', '2', '3', '4', 0x0D});
  while (sio_.ByteWaiting()) sio_.SIOGetch();
  char buf[8] = {};
  EXPECT_EQ(sio_.SIORecv(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "12");
  EXPECT_EQ(sio_.SIORecv(buf, 8), 0);  // collected once
}

TEST_F(SioTest, FrameStartedAfterACompleteOneIsNotHandedOutHalfWay) {
  Open();
  line_.Feed({0x02, 'a', 0x0D, 0x02, 'p', 'a'});
  while (sio_.ByteWaiting()) sio_.SIOGetch();
  char buf[8] = {};
  EXPECT_EQ(sio_.SIORecv(buf, 8), 0);
  Poll(sio_, line_, {});
  EXPECT_EQ(Poll(sio_, line_, {'r', 't', 0x0D}).frame, "part");
}

TEST_F(SioTest, SendStuffsAndWaitsForTheAck) {
  Open();
  const uint8_t payload[] = {0x02, 0x0A, 0x0D, 0x10, 0x1B, 0x06, 0x41, 0x22};
  EXPECT_EQ(sio_.SIOSend(payload, 0), 0);  // nothing sent, the ACK bit stays
  EXPECT_TRUE(sio_.IoState() & kIoAck);
  EXPECT_EQ(sio_.SIOSend(payload, sizeof payload), 8);
  EXPECT_EQ(line_.Sent(), (Bytes{0x02, 0x10, 0x22, 0x10, 0x2A, 0x10, 0x2D, 0x10, 0x30, 0x10, 0x3B,
                                 0x06, 0x41, 0x22, 0x0D}));
  EXPECT_EQ(sio_.SIOSend(payload, 1), 0);  // before the analyser's ACK
  EXPECT_TRUE(line_.Sent().empty());
  Poll(sio_, line_, {0x06});
  EXPECT_EQ(sio_.SIOSend(payload + 6, 1), 1);
  EXPECT_EQ(line_.Sent(), (Bytes{0x02, 0x41, 0x0D}));
}

TEST_F(SioTest, EscapeCommandsAndExit) {
  Open();
  sio_.SIOEscH(0x1ABC);
  sio_.SIOEsc_L(0x3F);
  sio_.SIOEsc_R(0x27);
  sio_.SIOEsc("Z");
  EXPECT_EQ(line_.Sent(), (Bytes{0x1B, 'H', 'A', 'B', 'C', 0x1B, '%', 'L', '3', 'F', 0x1B, '%', 'R',
                                 '7', 0x1B, 'Z'}));
  EXPECT_EQ(sio_.SIOExit(), 0);
  EXPECT_EQ(line_.Sent(), (Bytes{0x1B, 'Z'}));
  EXPECT_FALSE(line_.peer.PeerSettings().dtr);
  EXPECT_EQ(line_.fossil.Peek(1), kFossilNothing);  // released
}

TEST_F(SioTest, SpeedIndexOutsideOneToSevenNeverCallsTheDriver) {
  for (int index : {0, 8, -1}) {
    EXPECT_EQ(sio_.SIOInit(1, index), kSioBadSpeed) << index;
  }
  EXPECT_EQ(line_.opens, 0);
}

TEST_F(SioTest, NoDeviceMeansNoDriver) {
  SerialFossil none{[](int, int* err) -> std::unique_ptr<SerialPort> {
    *err = ENOENT;
    return nullptr;
  }};
  Sio sio{none};
  EXPECT_EQ(sio.SIOInit(1, 7), kSioNoDriver);
  EXPECT_EQ(none.OpenError(), ENOENT);
}

TEST_F(SioTest, CtsOffGivesThreeAndReleasesThePort) {
  line_.pair.A().SetCts(false);
  EXPECT_EQ(sio_.SIOInit(1, 7), kSioNoCts);
  EXPECT_EQ(line_.fossil.Peek(1), kFossilNothing);
  EXPECT_FALSE(line_.peer.PeerSettings().dtr);
}

// Virtual milliseconds one opening takes when DSR reads off at the given status reads.
uint64_t OpeningTime(std::function<bool(int)> dsrOff, int& result) {
  ManualClock clock{0};
  ScopedClock scoped{clock};
  MemoryLine line;
  Sio sio{line.fossil};
  line.fossil.Init(1);
  line.port->dsrOff = std::move(dsrOff);
  result = sio.SIOInit(1, 3);
  return clock.Milliseconds();
}

TEST_F(SioTest, DsrWaitRestartsOnADropAndKeepsItsFinalDeadline) {
  int result = -1;
  const uint64_t steady = OpeningTime({}, result);
  EXPECT_EQ(result, kSioReady);
  // A drop at the 80th poll (about 80 ms in, in the second tick) starts the 0.1 s again.
  const uint64_t dropped = OpeningTime([](int n) { return n == 80; }, result);
  EXPECT_EQ(result, kSioReady);
  EXPECT_GE(dropped, steady + 40);
  // DSR that never holds for 0.1 s: the deadline of about 1.15 s is not moved by the restarts.
  const uint64_t flapping = OpeningTime([](int n) { return n % 40 == 0; }, result);
  EXPECT_EQ(result, kSioNoDsr);
  EXPECT_GE(flapping, 1000u);
  EXPECT_LE(flapping, 1300u);  // with the 100 ms of the release
  const uint64_t off = OpeningTime([](int) { return true; }, result);
  EXPECT_EQ(result, kSioNoDsr);
  EXPECT_EQ(off, flapping);
}

TEST_F(SioTest, ResetOpeningWaitsForThreeStxAndTheCr) {
  line_.fossil.Init(1);
  line_.port->answerReset = true;
  EXPECT_EQ(sio_.SIOInit(1, 7, 1), kSioReady);
  const Bytes sent = line_.Sent();
  // ESC 'Z', one STX after each of the five waits, then LF; no speed switch.
  EXPECT_EQ(sent, (Bytes{0x1B, 'Z', 0x02, 0x02, 0x02, 0x02, 0x02, 0x0A}));
  EXPECT_EQ(line_.fossil.Settings().baud, 115200u);  // the given speed from the start
}

// --- the flash programmer's revision ---

class BurnSioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sio_.SIOInit(1, 6), kSioReady);
    line_.Sent();
  }
  ManualClock clock_{1000};
  ScopedClock scoped_{clock_};
  MemoryLine line_;
  BurnSio sio_{line_.fossil};
};

TEST_F(BurnSioTest, OpensWithTheEscQProbeAtTheDriversSpeed) {
  // The port is still at the speed the open left: no speed switch was sent.
  EXPECT_EQ(line_.fossil.Settings().baud, 9600u);
  MemoryLine silent;
  BurnSio other{silent.fossil};
  silent.fossil.Init(1);
  silent.port->answerEscQ = false;
  EXPECT_EQ(other.SIOInit(1, 6), kSioNoAnswer);
}

TEST_F(BurnSioTest, LineFeedAndCrAreTextOutsideFrames) {
  Received r = Poll(sio_, line_, {0x0A, 'x'});
  ASSERT_EQ(r.text, "\nx");
  EXPECT_TRUE(r.textStates[0] & kIoLineFeed);
  EXPECT_TRUE(r.textStates[1] & kIoLineFeed);  // a byte after LF carries 0x0100
  r = Poll(sio_, line_, {0x0D, 'y'});
  ASSERT_EQ(r.text, "\ry");
  EXPECT_TRUE(r.textStates[0] & kIoLineFeed);
  EXPECT_FALSE(r.textStates[1] & kIoLineFeed);  // the line has ended
  EXPECT_EQ(r.frame, std::nullopt);             // a CR outside a frame offers no frame
}

TEST_F(BurnSioTest, CrInsideAFrameEndsItAndTheLine) {
  const Received r = Poll(sio_, line_, {0x0A, 0x02, 'a', 0x0D, 'z'});
  EXPECT_EQ(r.frame, "a");
  ASSERT_EQ(r.text, "\nz");
  EXPECT_FALSE(r.textStates[1] & kIoLineFeed);
}

// A driver that does not report modem-status bit 3: the revision's other opening.
class NoBitThree : public Fossil {
 public:
  explicit NoBitThree(Fossil& f) : f_(f) {}
  uint16_t Init(int p) override { return f_.Init(p); }
  void Release(int p) override { f_.Release(p); }
  void SetDtr(int p, bool on) override { f_.SetDtr(p, on); }
  uint16_t SetLine(int p, uint8_t v) override { return f_.SetLine(p, v); }
  uint16_t Put(int p, uint8_t b) override { return f_.Put(p, b); }
  uint16_t Get(int p) override { return f_.Get(p); }
  uint16_t Peek(int p) override { return f_.Peek(p); }
  uint16_t Status(int p) override { return f_.Status(p) & ~kStatusAlwaysSet; }
  void PurgeOutput(int p) override { f_.PurgeOutput(p); }
  void PurgeInput(int p) override { f_.PurgeInput(p); }
  void FlowControl(int p, uint8_t m) override { f_.FlowControl(p, m); }

 private:
  Fossil& f_;
};

TEST(BurnSioOpening, WithoutBitThreeItAgreesTheSpeed) {
  ManualClock clock{0};
  ScopedClock scoped{clock};
  {
    MemoryLine line;
    NoBitThree driver{line.fossil};
    BurnSio sio{driver};
    EXPECT_EQ(sio.SIOInit(1, 7), kSioReady);
    EXPECT_EQ(line.fossil.Settings().baud, 115200u);
    EXPECT_EQ(line.Sent(), (Bytes{'$', 'S', '7', 0x0D}));
  }
  {
    MemoryLine line;
    NoBitThree driver{line.fossil};
    BurnSio sio{driver};
    EXPECT_EQ(sio.SIOInit(1, 0), kSioBadSpeed);  // this revision releases the port
    EXPECT_EQ(line.opens, 1);
    EXPECT_EQ(line.fossil.Peek(1), kFossilNothing);
  }
}

}  // namespace
}  // namespace vrk::dos
