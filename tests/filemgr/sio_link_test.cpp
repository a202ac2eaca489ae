// The link layer against a scripted peer on an in-memory line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "filemgr/core/sio.h"
#include "platform/clock.h"
#include "platform/memory_port.h"
#include "tests/filemgr/link_peer.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm {
namespace {

using test::RawPeer;
using test::WireFrame;

// Joins a TSio to a RawPeer over an in-memory line. The peer sees the frames on the wire, while
// messages to the owner are collected in messages_ as the loop is pumped.
class SioLink : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new line: the next Open takes its A end, the peer plays on its B end.
  void Fresh() {
    // Earlier pairs are kept, so references to their ends stay valid. The opener can capture p by
    // reference, because the vector moves only the pointers when it grows.
    pairs_.push_back(std::make_unique<MemoryPortPair>());
    MemoryPortPair& p = *pairs_.back();
    portA_ = &p.A();
    peer_ = std::make_unique<RawPeer>(p.B());
    // TakeA hands the end over to the TSio, so a test that opens again calls Fresh first.
    sio_.SetPortOpener([&p](int, int*) { return std::unique_ptr<SerialPort>(p.TakeA()); });
  }
  void TearDown() override { sio_.Close(); }

  int Open(bool trace = false) { return sio_.Open(3, trace); }
  // Pumps the hidden window until a message comes.
  std::optional<SioMessage> Message(uint32_t ms = 2000) {
    std::optional<SioMessage> got;
    const uint32_t start = GetClock().TickCount();
    while (!got && GetClock().TickCount() - start < ms) {
      loop_.PumpFor(20);
      if (!messages_.empty()) {
        // Takes only the oldest message; later ones wait for the next call.
        got = messages_.front();
        messages_.erase(messages_.begin());
      }
    }
    return got;
  }

  // Stores each window message instead of letting TSio handle it, so a test sees the raw msg,
  // wParam and lParam.
  class Recording : public TSio {
   public:
    Recording(MessageLoop& l, std::vector<SioMessage>& out) : TSio(l), out_(out) {}

   protected:
    void WndProc(SioMessage& m) override { out_.push_back(m); }

   private:
    std::vector<SioMessage>& out_;
  };

  std::vector<std::unique_ptr<MemoryPortPair>> pairs_;
  // Not owned: after Open the end belongs to the TSio, and the pointer is good only while that
  // keeps the port.
  MemoryPortPair::End* portA_ = nullptr;
  std::unique_ptr<RawPeer> peer_;
  PumpedMessageLoop loop_;
  std::vector<SioMessage> messages_;
  // Declared last and so destroyed first, since it refers to both loop_ and messages_.
  Recording sio_{loop_, messages_};
};

// N(R) names the last frame accepted, not the next one expected. Before anything has arrived it is
// therefore 7, the number before 0 modulo 8, and the consumer index starts at 7 as well.
TEST_F(SioLink, FirstFrameCarriesTheStartIndicesAndNoAckComesFirst) {
  ASSERT_EQ(Open(), kSioOk);
  EXPECT_FALSE(peer_->Next(200)) << "nothing is due before anything was received";
  ASSERT_EQ(sio_.WriteFrame(nullptr, 0, 21), 0);
  auto f = peer_->Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(peer_->raw, (std::vector<uint8_t>{0x16, 0x47, 0x87, 0x95, 0x80, 0xD7, 0xA0, 0xD7}));
  const uint8_t esc[] = {0x10, 0x16};
  peer_->SendS(kAck, 0, 7);
  // Emptied so that positions count from the next frame: bytes 0 to 4 are the SYN and the header,
  // and the data begins at 5.
  peer_->raw.clear();
  ASSERT_EQ(sio_.WriteFrame(esc, 2, 6), 2);
  ASSERT_TRUE(peer_->Next());
  EXPECT_EQ(peer_->raw[5], 0x10);
  EXPECT_EQ(peer_->raw[6], 0x30);
  EXPECT_EQ(peer_->raw[7], 0x10);
  EXPECT_EQ(peer_->raw[8], 0x36);
}

TEST_F(SioLink, AcceptedFrameIsAcknowledgedAndReadOnce) {
  ASSERT_EQ(Open(), kSioOk);
  peer_->SendI(0, 7, 7, 6, {0x10, 0x16});
  auto ack = peer_->Next();
  ASSERT_TRUE(ack);
  // N(R) is 0 now, but the consumer index is still 7: the frame is accepted and not yet read.
  EXPECT_EQ(peer_->raw, (std::vector<uint8_t>{0x16, 0x80, 0x87, 0xD4, 0xB0, 0xB3}));
  EXPECT_EQ(sio_.PeekCommand(), 6);
  uint8_t buf[256];
  EXPECT_EQ(sio_.ReadFrame(buf), 2);
  EXPECT_EQ(buf[0], 0x10);
  EXPECT_EQ(buf[1], 0x16);
  // 0 means an empty queue, which is why no frame may carry command 0.
  EXPECT_EQ(sio_.PeekCommand(), 0);
  EXPECT_EQ(sio_.ReadFrame(buf), 0);
  // Reading frees a place in the receive queue, and the peer learns of it through a second Ack
  // whose consumer index is 0.
  ack = peer_->Next();  // the consumer index moved
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->type, kAck);
  EXPECT_EQ(ack->nr, 0);
  EXPECT_EQ(ack->consumer, 0);
}

TEST_F(SioLink, OneRejectPerGapReArmedByAPoll) {
  ASSERT_EQ(Open(), kSioOk);
  // Reads until the line has been quiet for 200 ms, so it also proves that nothing beyond the
  // listed frames was sent.
  auto expectOnly = [&](std::vector<int> types) {
    std::vector<int> got;
    while (auto f = peer_->Next(200)) got.push_back(f->type);
    EXPECT_EQ(got, types);
  };
  peer_->SendI(1, 7, 7, 5, {1});  // frame 0 was lost
  expectOnly({kReject});
  // The gap is already reported, so neither another frame out of order nor a damaged one brings a
  // second Reject or raises the error count.
  peer_->SendI(2, 7, 7, 5, {2});
  peer_->SendRaw({0x16, 0x47, 0x87, 0x85, 0x81, 0x16});  // a bare SYN in the data
  expectOnly({});
  EXPECT_EQ(sio_.RecvErrCnt(), 1u);
  // Besides its answer, a Poll allows one new Reject, as the peer may have missed the first.
  peer_->SendS(kPoll, 7, 7);
  expectOnly({kPollAnswer});
  peer_->SendI(3, 7, 7, 5, {3});
  expectOnly({kReject});
  // Frame 0 is still the one awaited, so it is accepted although 1, 2 and 3 came before it.
  peer_->SendI(0, 7, 7, 5, {0});
  expectOnly({kAck});
  EXPECT_EQ(sio_.RecvErrCnt(), 2u);
  // Counts the Poll received above.
  EXPECT_EQ(sio_.RecvReqCnt(), 1u);
  EXPECT_EQ(sio_.PeekCommand(), 5);
}

// Sequence numbers run modulo 8, and at most seven frames may be held unacknowledged. Apart from
// that, a frame whose number equals the peer's consumer index has to wait.
TEST_F(SioLink, SevenQueuedFillTheRingAndTheConsumerIndexHoldsAFrame) {
  ASSERT_EQ(Open(), kSioOk);
  // The peer has room for one frame only: its consumer index is 1.
  peer_->SendS(kAck, 7, 1);
  // No reply marks the moment when the S-frame is taken in. Without the pause, frames could go out
  // under the starting index 7, which also lets frame 1 through.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sio_.WriteFrame(&i, 1, 9), 1) << i;
  EXPECT_EQ(sio_.WriteFrame("x", 1, 9), -1);
  EXPECT_FALSE(sio_.CanWrite());
  auto f = peer_->NextInfo();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 0);
  EXPECT_FALSE(peer_->NextInfo(300)) << "frame 1 waits for the consumer index";
  // Does two things: acknowledging frame 0 frees a place in the ring, and consumer index 2 lets
  // frame 1 out.
  peer_->SendS(kAck, 0, 2);
  f = peer_->NextInfo();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 1);
  EXPECT_TRUE(sio_.CanWrite());
  // There is room again by now, so the refusal is due to the command alone.
  EXPECT_EQ(sio_.WriteFrame("y", 1, 0), -1) << "command 0 is no frame";
}

TEST_F(SioLink, BogusAcknowledgementCountsAsBadFrame) {
  ASSERT_EQ(Open(), kSioOk);
  ASSERT_EQ(sio_.WriteFrame("a", 1, 9), 1);
  ASSERT_TRUE(peer_->NextInfo());
  peer_->SendS(kAck, 4, 7);  // frame 4 was never sent
  auto f = peer_->Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, kReject);
  // Frame 0 still holds its place, so six more make seven and the next is refused. Had the false
  // Ack been believed, there would be room for it.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sio_.WriteFrame("b", 1, 9), 1);
  EXPECT_EQ(sio_.WriteFrame("c", 1, 9), -1) << "the queued frames were not freed";
}

// Command 511 carries two signed 16-bit values, low byte first: 0xFE 0xFF is -2, and 0x05 0x80 is
// 0x8005, or 32773 - 65536 = -32763. The first case uses N(S) 5 while 0 is awaited, and it must
// still end the link.
TEST_F(SioLink, DisconnectFrameEndsTheLinkWhateverItsSequence) {
  struct Case {
    std::vector<uint8_t> data;
    int ns;
    int32_t err, v;
  };
  const std::vector<Case> cases = {
      {{0xFE, 0xFF, 0x05, 0x80}, 5, -2, -32763},
      {{0x07}, 0, 7, 0},  // a short frame reads the missing bytes as 0
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Open(), kSioOk);
    peer_->SendI(c.ns, 7, 7, 511, c.data);
    auto m = Message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, kMsgLinkEnded);
    EXPECT_EQ(m->wParam, c.err);
    EXPECT_EQ(m->lParam, c.v);
    EXPECT_FALSE(sio_.IsRunning());
    EXPECT_EQ(sio_.WriteFrame("a", 1, 9), -1);
    sio_.Close();
    // The TSio has taken the A end of the old line, so the next case needs a new one.
    Fresh();
  }
}

TEST_F(SioLink, CtsDropEndsTheLinkWithReasonOne) {
  ASSERT_EQ(Open(), kSioOk);
  // Dropped after a successful Open, so this is the loss of a running link and arrives as a
  // message, not as a result of Open.
  portA_->SetCts(false);
  auto m = Message();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->msg, kMsgLinkEnded);
  EXPECT_EQ(m->wParam, 1);
  EXPECT_EQ(m->lParam, 0);
}

TEST_F(SioLink, OpenReportsTheModemLinesAndPortFailures) {
  struct Case {
    const char* what;
    bool dsr, cts;
    bool failConfigure;
    int result;
  };
  const Case cases[] = {
      {"instrument not attached", false, true, false, kSioDsrOff},
      {"processor not running", true, false, false, kSioCtsOff},
      {"set-up refused", true, true, true, kSioSystemCall},
  };
  for (const Case& c : cases) {
    Fresh();
    // Set before Open, which examines the lines while it runs. The last case has both lines on, so
    // that only the failing set-up can be the cause.
    portA_->SetModemLines(c.dsr, c.cts);
    if (c.failConfigure) portA_->FailOperation(PortOp::Configure, EIO);
    EXPECT_EQ(Open(), c.result) << c.what;
    EXPECT_FALSE(sio_.IsRunning()) << c.what;
    sio_.Close();
  }
  // An opener that yields no port at all gives kSioPortOpen, unlike a port that opens and then
  // refuses its settings.
  sio_.SetPortOpener([](int, int* e) {
    *e = ENOENT;
    return std::unique_ptr<SerialPort>();
  });
  EXPECT_EQ(Open(), kSioPortOpen);
}

// A PollAnswer lost after everything was acknowledged must not leave the link mute.
TEST_F(SioLink, LostPollAnswerIsPolledAgain) {
  ASSERT_EQ(Open(), kSioOk);
  ASSERT_EQ(sio_.WriteFrame("a", 1, 9), 1);
  ASSERT_TRUE(peer_->NextInfo());
  auto poll = peer_->Next(2000);  // no Ack: after 800 ms a Poll
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->type, kPoll);
  peer_->SendS(kAck, 0, 0);  // everything acknowledged, but the PollAnswer is lost
  // The Ack has emptied the ring, but the poll is still unanswered, so this frame is queued and
  // held back.
  ASSERT_EQ(sio_.WriteFrame("b", 1, 9), 1);
  auto again = peer_->Next(2000);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->info) << "nothing new goes out while the poll is outstanding";
  EXPECT_EQ(again->type, kPoll);
  // Only this answer ends the wait, and frame 1 follows with the data queued earlier.
  peer_->SendS(kPollAnswer, 0, 0);
  auto f = peer_->NextInfo();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 1);
  EXPECT_EQ(f->data, std::vector<uint8_t>{'b'});
  // A lower bound, because a slow run may fit in more than the two polls seen here.
  EXPECT_GE(sio_.SendReqCnt(), 2u);
}

TEST_F(SioLink, GoBackNResendsFromTheRejectedFrame) {
  ASSERT_EQ(Open(), kSioOk);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sio_.WriteFrame(&i, 1, 9), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(peer_->NextInfo());
  // A Reject also acknowledges: N(R) 0 covers frame 0, and sending resumes at the one after it.
  peer_->SendS(kReject, 0, 7);  // frame 0 arrived, 1 did not
  std::vector<int> resent;
  for (int i = 0; i < 2; ++i) {
    auto f = peer_->NextInfo();
    ASSERT_TRUE(f);
    resent.push_back(f->type);
  }
  EXPECT_EQ(resent, (std::vector<int>{1, 2}));
  // One Reject counts as one error, however many frames are sent again.
  EXPECT_EQ(sio_.SendErrCnt(), 1u);
}

// An Ack that overtakes a go-back: the frames it covers are not sent again.
TEST_F(SioLink, AcknowledgementAfterARejectSkipsTheFramesItCovers) {
  ASSERT_EQ(Open(), kSioOk);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(sio_.WriteFrame(&i, 1, 9), 1);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(peer_->NextInfo());
  peer_->SendRaw({});
  uint8_t both[32];
  // Both S-frames go out in a single write, so the Ack follows the Reject with no gap between
  // them. The Reject asks for everything from frame 2, and the Ack then covers frames up to 4.
  size_t n = EncodeSFrame(both, kReject, 1, 7);
  n += EncodeSFrame(both + n, kAck, 4, 7);
  peer_->SendRaw(std::vector<uint8_t>(both, both + n));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Frames 0 to 4 are used, so this one gets number 5. Any needless repeat would reach the peer
  // ahead of it.
  ASSERT_EQ(sio_.WriteFrame("n", 1, 9), 1);
  auto f = peer_->NextInfo();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->type, 5) << "frames 2 to 4 were acknowledged";
  EXPECT_EQ(f->data, std::vector<uint8_t>{'n'});
}

TEST_F(SioLink, TraceFileTokensLineBreaksAndStop) {
  vrk::test::TempFolder dir;
  sio_.SetTraceFolder(dir.Path());
  ASSERT_EQ(Open(true), kSioOk);
  ASSERT_FALSE(sio_.TracePath().empty());
  EXPECT_EQ(sio_.TracePath().rfind(dir.Path() + "/3_", 0), 0u);
  // The file name has 12 characters, including the port number and underscore at its start.
  EXPECT_EQ(sio_.TracePath().size(), dir.Path().size() + 1 + 12);
  peer_->SendI(0, 7, 7, 6, {1});
  ASSERT_TRUE(peer_->Next());  // sA07
  // N(S) 2 arrives while 1 is awaited. The trace marks such a frame with # in place of r, followed
  // by N(S), N(R) and the consumer index: #277.
  peer_->SendI(2, 7, 7, 6, {1});
  ASSERT_TRUE(peer_->Next());  // the gap: #277 and sE07
  uint8_t buf[256];
  sio_.ReadFrame(buf);
  // Frame 1 is still awaited, so these six are accepted in order. Their tokens and those of the
  // answers make the trace long enough for a line break. Reading each frame keeps the receive
  // queue from filling.
  for (int k = 1; k <= 6; ++k) {
    peer_->SendI(k, 7, 7, 6, {1});
    ASSERT_TRUE(peer_->Next());
    sio_.ReadFrame(buf);
  }
  // Leaves time for the last acknowledgements to reach the trace before it is closed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sio_.Close();
  std::ifstream in(sio_.TracePath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  EXPECT_EQ(text.rfind("r077 sA07 #277 sE07 ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos) << text;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = text.substr(start, end - start);
    // The closing line may be of any length, so the limits of 71 to 78 characters apply only to
    // the lines before it.
    if (line.size() >= 4 && line.substr(line.size() - 4) == "STOP") break;
    EXPECT_GT(line.size(), 70u) << line;
    EXPECT_LE(line.size(), 78u) << line;
  }
  EXPECT_EQ(text.substr(text.size() - 6), "STOP\r\n");
}

}  // namespace
}  // namespace vrk::fm
