// The connection sequence and the command sending against the in-memory port pair.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "link/frame_codec.h"
#include "link/obr_thread.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "platform/memory_port.h"
#include "platform/serial_port.h"
#include "tests/link/recording_box.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that runs a link on one end of an in-memory port pair while the test plays the other
// end. Member order matters: env_ needs home_'s path, portA_ is taken from pair_, and link_ is
// built on box_. Being declared last, link_ is also destroyed first, while the ports, the clock
// and the box still exist.
class InMemoryLink : public ::testing::Test {
 protected:
  InMemoryLink() : link_(box_, "X") {
    ResetDebugTraceRun();
    // The opener gives its end away by move, so it can succeed once. A later call, or a test that
    // has emptied portA_, gets null, which is how a port that cannot be opened is played.
    link_.SetPortOpener([this](int, int*) -> std::unique_ptr<SerialPort> {
      if (!portA_) return nullptr;
      return std::move(portA_);
    });
    link_.ComPort = 1;
    link_.Baud = 9600;
  }
  ~InMemoryLink() override { ResetDebugTraceRun(); }

  // What the analyser's end has received so far.
  Bytes PeerRead(size_t max = 4096, uint32_t ms = 0) {
    Bytes b(max);
    const int n = pair_.B().Read(b.data(), b.size(), ms);
    // A negative count from a failed read and a zero count both end as an empty vector, so callers
    // can compare the result directly.
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
  }
  void PeerWrite(const Bytes& b) { pair_.B().Write(b.data(), b.size(), 1000); }
  std::string DebugText() {
    std::ifstream in(home_.File("debug.txt"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::TempFolder home_;
  // Points the home folder at the temporary one, which is where DebugText() later looks for
  // debug.txt.
  test::ScopedEnv env_{"VRKWIN_HOME", home_.Path()};
  ManualClock clock_{1000, 5};
  ScopedClock scoped_{clock_};
  MemoryPortPair pair_;
  // Stays usable after the link has taken ownership of portA_, so a test can drop modem lines or
  // make operations fail in the middle of a run.
  MemoryPortPair::End* endA_ = &pair_.A();
  std::unique_ptr<SerialPort> portA_ = pair_.TakeA();
  test::RecordingBox box_;
  TObrThread link_;
};

TEST_F(InMemoryLink, PortNumberOutOfRangeNeverOpens) {
  for (int port : {0, 17}) {
    // The boxes and the error code of the previous pass are wiped first; otherwise port 17 could
    // pass on what port 0 left behind.
    box_.Clear();
    link_.ComPort = static_cast<int16_t>(port);
    link_.LinkErrorCode = 0;
    link_.Connect();
    EXPECT_EQ(link_.LinkErrorCode, kLinkBadPort);
    ASSERT_EQ(box_.shown().size(), 1u);
    EXPECT_EQ(box_.shown()[0].caption, "Анализатор VRK-5 Внимание!");
    EXPECT_EQ(box_.shown()[0].text,
              "COM" + std::to_string(port) + ": Выбран неверный COM-порт ! \n Порт не существует!");
    EXPECT_FALSE(link_.PortOpen());
  }
  EXPECT_NE(portA_, nullptr);  // the opener was never asked
}

// DSR is judged before CTS: with both lines off the code is kLinkNoDsr. Each case builds its own
// pair and link, because a moved-out port end cannot be opened a second time.
TEST_F(InMemoryLink, ModemLinesOffAtOpeningGivePlainBoxes) {
  struct Case {
    bool dsr, cts;
    int code;
    const char* text;
  };
  // A null text means that only the code, the caption and the kind of box are compared for that
  // case.
  const Case cases[] = {
      {false, true, kLinkNoDsr, "COM1: Нет сигнала DSR !\n Aнализатор отстыкован или нет питания!"},
      {false, false, kLinkNoDsr, nullptr},
      {true, false, kLinkNoCts, "COM1: Нет сигнала CTS !\n Aнализатор выключен или отстыкован !"},
  };
  for (const auto& c : cases) {
    MemoryPortPair pair;
    pair.A().SetModemLines(c.dsr, c.cts);
    std::unique_ptr<SerialPort> end = pair.TakeA();
    test::RecordingBox box;
    TObrThread link(box, "X");
    link.SetPortOpener([&](int, int*) { return std::move(end); });
    link.ComPort = 1;
    link.Connect();
    EXPECT_EQ(link.LinkErrorCode, c.code);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_FALSE(box.shown()[0].question);  // the link is not running yet: no offer to go on
    EXPECT_EQ(box.shown()[0].caption, "Анализатор VRK-5 Ошибка инициализации!");
    if (c.text) {
      EXPECT_EQ(box.shown()[0].text, c.text);
    }
  }
}

TEST_F(InMemoryLink, BusyPortGivesCode1) {
  // With portA_ empty the opener returns null, and Connect() turns that into kLinkPortBusy.
  portA_.reset();
  link_.Connect();
  EXPECT_EQ(link_.LinkErrorCode, kLinkPortBusy);
  ASSERT_EQ(box_.shown().size(), 1u);
  // The device the port maps to follows the code's text (an opener without an errno: no reason).
  EXPECT_EQ(box_.shown()[0].text, "COM1: Нет доступа ! COM - порт занят!\n" + ComPortPath(1));
}

TEST_F(InMemoryLink, FailedSystemCallsAreLoggedAsCode7) {
  // The 5 given here is the error number that must reappear in the trace line below. The box
  // itself shows only the general text without the number.
  endA_->FailOperation(PortOp::ModemStatus, 5);
  link_.Connect();
  EXPECT_EQ(link_.LinkErrorCode, kLinkSystemError);
  EXPECT_EQ(DebugText(), "AnalysState GetCommModemStatus GetLastError()=5\r\n");
  EXPECT_EQ(box_.shown().at(0).text, "COM1: Системная ошибка !");
}

// Two different treatments of a speed: 14400 is replaced by 57600 in Baud itself and the
// connection goes on, while 4800 stops it with kLinkBadSpeed.
TEST_F(InMemoryLink, UnknownSpeedFallsBackTo57600AndSpeed4800IsRefused) {
  link_.Baud = 14400;
  link_.Connect();  // nobody answers on the other end
  EXPECT_EQ(link_.Baud, 57600);
  // At least one box, not exactly one: the run goes on after the speed warning and ends in
  // kLinkNoAnswer, which may add boxes of its own.
  ASSERT_GE(box_.shown().size(), 1u);
  EXPECT_EQ(box_.shown()[0].caption, "Анализатор VRK-5 Внимание!");
  EXPECT_EQ(box_.shown()[0].text, "COM1: Недопустимая скорость !\n Установлена скорость 57600");
  EXPECT_EQ(link_.LinkErrorCode, kLinkNoAnswer);

  MemoryPortPair pair;
  std::unique_ptr<SerialPort> end = pair.TakeA();
  test::RecordingBox box;
  // A second link with its own port is needed, since the opener of link_ has already given away
  // its only end.
  TObrThread slow(box, "X");
  slow.SetPortOpener([&](int, int*) { return std::move(end); });
  slow.ComPort = 1;
  slow.Baud = 4800;
  slow.Connect();
  EXPECT_EQ(slow.LinkErrorCode, kLinkBadSpeed);
  ASSERT_EQ(box.shown().size(), 1u);
  EXPECT_EQ(box.shown()[0].caption, "Анализатор VRK-5 Устройство не готово !");
  Bytes sent(16);
  sent.resize(static_cast<size_t>(pair.B().Read(sent.data(), sent.size(), 0)));
  EXPECT_EQ(sent, (Bytes{0x1B, 'Z'}));  // the reset went out, no speed switch
}

TEST_F(InMemoryLink, LostLinesWhileRunningOfferToGoOn) {
  // With the link marked as running, a lost line becomes a question instead of a plain warning.
  // Yes clears the error code and leaves StopRequest off; No keeps the code and raises
  // StopRequest.
  link_.LinkRunning = 1;
  for (bool yes : {true, false}) {
    box_.answerYes = yes;
    link_.LinkErrorCode = kLinkNoCts;
    link_.StopRequest = false;
    // The last argument is the port number shown in the text: the box says COM3 although ComPort
    // is 1.
    link_.ShowLinkError("Ошибка!", kLinkNoCts, "", 3);
    EXPECT_TRUE(box_.shown().back().question);
    EXPECT_EQ(box_.shown().back().text,
              "COM3: Нет сигнала CTS !\n Aнализатор выключен или "
              "отстыкован !\n Попытаться продолжить?");
    EXPECT_EQ(link_.LinkErrorCode, yes ? 0 : kLinkNoCts);
    EXPECT_EQ(link_.StopRequest, !yes);
  }
  link_.ShowLinkError("Ошибка!", kLinkNoAnswer, "", 3);  // other codes only inform
  EXPECT_FALSE(box_.shown().back().question);
}

// A link whose port is open, as after the connection sequence.
class OpenLink : public InMemoryLink {
 protected:
  // Puts the port and a new receiver straight into the link, so Connect() never runs. The ACK flag
  // starts set because a frame waits for the ACK of the one before it; the first frame can thus
  // leave at once.
  OpenLink() {
    link_.PortHandle = std::move(portA_);
    link_.Rx = std::make_unique<FrameReceiver>();
    link_.Rx->SetAckSeen(true);
  }
};

// Keeps a copy of every packet it is given and answers -12 to one that starts with -14, and 5 to
// the rest, so the return value of ReceiveFrame() tells which packet was decoded.
struct StubDecoder : PacketDecoder {
  int DecodePacket(const int16_t* words, int16_t count) override {
    packets.emplace_back(words, words + count);
    return count >= 1 && words[0] == -14 ? -12 : 5;
  }
  std::vector<std::vector<int16_t>> packets;
};

// A frame as the analyser (escapeAck) or the PC sends it.
Bytes Frame(std::initializer_list<uint16_t> words, bool analyser = true) {
  const std::vector<uint16_t> w(words);
  const Bytes p = WordsToBytes(w.data(), w.size());
  return EncodeFrame(p.data(), p.size(), analyser);
}

// SendCommand() sends two frames, the prefix {10} and then the command. The prefix leaves at once,
// but its ACK never comes, so the command frame waits out the timeout, adds one to BadAnswerCount
// and is sent all the same. The result 2 is the command's length in bytes, without the prefix.
TEST_F(OpenLink, MissingAckHoldsTheNextFrameForTheTimeoutAndCountsIt) {
  const uint16_t cmd[] = {6};
  const uint64_t t0 = clock_.Milliseconds();
  EXPECT_EQ(link_.SendCommand(cmd, 2), 2);  // the prefix is never acknowledged
  const uint64_t waited = clock_.Milliseconds() - t0;
  EXPECT_GT(waited, 3000u);
  // The upper bound proves a single wait: two timeouts of more than 3000 ms each would pass 6000.
  EXPECT_LT(waited, 5000u);
  EXPECT_EQ(link_.BadAnswerCount, 1u);
  Bytes expected = Frame({10}, false);
  const Bytes c = Frame({6}, false);
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(PeerRead(), expected);

  // With the ACKs there, nothing waits and nothing is counted.
  clock_.SetRealPollMs(500);
  // The command frame above was never acknowledged either, so without this the next prefix would
  // run into the timeout as well.
  link_.Rx->SetAckSeen(true);
  // Two commands make four frames, each with its prefix. Counting raw CR bytes is enough to count
  // frames, because a CR inside the data is sent escaped. The join below returns only after the
  // fourth frame has been answered.
  std::thread peer([&] {
    for (int frames = 0; frames < 4;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // real time, not the clock's
      for (uint8_t b : PeerRead(64)) {
        if (b == kCr) {
          PeerWrite({kAck});
          ++frames;
        }
      }
    }
  });
  const uint64_t t1 = clock_.Milliseconds();
  EXPECT_EQ(link_.SendCommand(cmd, 2), 2);
  const uint16_t next[] = {7, 0, 0};
  EXPECT_EQ(link_.SendCommand(next, 6), 6);
  peer.join();
  EXPECT_LT(clock_.Milliseconds() - t1, 3000u);
  EXPECT_EQ(link_.BadAnswerCount, 1u);
}

// While SendCommand() waits for an ACK it also reads other frames. The measurement packet starting
// with -5 is dropped, but the receipt starting with -14 is kept and comes out of the next
// ReceiveFrame() as -12.
TEST_F(OpenLink, RemoteReceiptSurvivesTheWaitForAnAck) {
  StubDecoder decoder;
  link_.SetDecoder(&decoder);
  const uint16_t cmd[] = {6};
  // The prefix goes at once; while the command frame waits, a measurement packet and a
  // remote-generator receipt arrive before the ACK.
  Bytes wire = Frame({static_cast<uint16_t>(-5), 1, 2});
  const Bytes receipt = Frame({static_cast<uint16_t>(-14), 1});
  wire.insert(wire.end(), receipt.begin(), receipt.end());
  wire.push_back(kAck);
  PeerWrite(wire);
  link_.Rx->SetAckSeen(true);
  EXPECT_EQ(link_.SendCommand(cmd, 2), 2);
  // Nothing is decoded inside SendCommand(); the kept receipt reaches the decoder only through
  // ReceiveFrame().
  EXPECT_TRUE(decoder.packets.empty());
  EXPECT_EQ(link_.ReceiveFrame(), -12);
  ASSERT_EQ(decoder.packets.size(), 1u);
  EXPECT_EQ(decoder.packets[0], (std::vector<int16_t>{-14, 1}));
}

TEST_F(OpenLink, ReceiveFrameDecodesAndCountsRejectedBlocks) {
  struct Rejecting : PacketDecoder {
    // The three-word frame is refused and the two-word frame accepted, so the order of the results
    // shows which frame each call took.
    int DecodePacket(const int16_t*, int16_t count) override { return count == 3 ? -1001 : 7; }
  } decoder;
  link_.SetDecoder(&decoder);
  Bytes wire = Frame({1, 2, 3});
  const Bytes ok = Frame({1, 2});
  wire.insert(wire.end(), ok.begin(), ok.end());
  wire.push_back(0x41);  // odd byte: ignored by the word count
  PeerWrite(wire);
  // Both frames arrive in one write, yet each call returns after one frame and leaves the other
  // for the next. A refused block is counted in BadBlockCount and its code is still passed to the
  // caller.
  EXPECT_EQ(link_.ReceiveFrame(), -1001);
  EXPECT_EQ(link_.ReceiveFrame(), 7);
  EXPECT_EQ(link_.BadBlockCount, 1u);
  EXPECT_EQ(link_.ReceiveFrame(), kNothingNew);  // one chunk, nothing more
}

TEST_F(OpenLink, LostDsrEndsTheWaitAndIsReported) {
  const uint16_t cmd[] = {6};
  link_.Rx->SetAckSeen(false);
  // The last send is set to now, so the ACK timeout has only just begun and the lost DSR line, not
  // the timeout, has to end the wait.
  link_.LastSendTick = clock_.TickCount();
  endA_->SetDsr(false);
  EXPECT_EQ(link_.SendCommand(cmd, 2), 0);
  EXPECT_EQ(link_.LinkErrorCode, kLinkNoDsr);
  EXPECT_EQ(link_.ReceiveFrame(), kNothingNew);
  PeerWrite(Frame({1}));
  // Reading goes on after the loss: an empty port gave kNothingNew, and a frame that has arrived
  // gives -30000.
  EXPECT_EQ(link_.ReceiveFrame(), -30000);
}

}  // namespace
}  // namespace vrk
