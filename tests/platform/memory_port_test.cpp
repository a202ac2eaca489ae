/*
 * Drives both ends of an in-memory port pair through transfers, modem lines, a hang-up, injected
 * failures and closing. What one end writes the other reads, while modem lines and the last error
 * are kept per end. Time-outs run on a manual clock, installed before the pair is built and
 * removed after it is gone.
 */
#include "platform/memory_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock.h"

namespace vrk {
namespace {

class MemoryPortTest : public ::testing::Test {
 protected:
  ManualClock clock_{0, 20};
  ScopedClock scope_{clock_};
  MemoryPortPair pair_;
};

TEST_F(MemoryPortTest, BytesCrossAndReadsWaitForTheCount) {
  // The zero byte in the middle is why the result is compared with memcmp over a count and not as
  // text.
  const unsigned char out[] = {0x02, 0x10, 0x2A, 0x00, 0x0D};
  EXPECT_EQ(pair_.A().Write(out, sizeof out, 1000), 5);
  EXPECT_EQ(pair_.B().Available(), 5);
  unsigned char in[8] = {};
  EXPECT_EQ(pair_.B().Read(in, 3, 1000), 3);
  EXPECT_EQ(pair_.B().Read(in + 3, 8, 1000), 2);  // short: returns at the time-out
  EXPECT_EQ(std::memcmp(in, out, 5), 0);
  EXPECT_GE(clock_.TickCount(), 1000u);

  clock_.SetRealPollMs(5000);
  // The byte comes from another thread, so the read may begin before it exists and must pick it up
  // while waiting.
  std::thread peer([&] { pair_.B().Write("\r", 1, 1000); });
  EXPECT_EQ(pair_.A().Read(in, 1, 1000), 1);
  peer.join();
  EXPECT_EQ(in[0], '\r');
}

TEST_F(MemoryPortTest, ReportsDsrAndCtsLoss) {
  struct Case {
    bool dsr, cts;
  };
  for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    pair_.A().SetModemLines(c.dsr, c.cts);
    ModemLines lines;
    ASSERT_TRUE(pair_.A().ModemStatus(lines));
    EXPECT_EQ(lines.dsr, c.dsr);
    EXPECT_EQ(lines.cts, c.cts);
  }
  pair_.A().SetModemLines(true, true);
  // Changes CTS alone; DSR keeps the value set on the line before.
  pair_.A().SetCts(false);
  ModemLines lines;
  ASSERT_TRUE(pair_.A().ModemStatus(lines));
  EXPECT_TRUE(lines.dsr);
  EXPECT_FALSE(lines.cts);
  // The other end's lines are its own.
  ASSERT_TRUE(pair_.B().ModemStatus(lines));
  EXPECT_TRUE(lines.dsr && lines.cts);
}

TEST_F(MemoryPortTest, HangUpFailsBothEndsAndDropsTheLines) {
  pair_.B().Write("ab", 2, 100);
  pair_.HangUp();
  unsigned char in[4];
  EXPECT_EQ(pair_.A().Read(in, 4, 1000), 2);  // what arrived before the cut is still read
  EXPECT_EQ(pair_.A().Read(in, 4, 1000), -1);
  EXPECT_EQ(pair_.A().LastError(), EIO);
  EXPECT_EQ(pair_.B().Write("x", 1, 100), -1);
  // Both start as true, so the false values below can only come from the call.
  ModemLines lines{true, true};
  ASSERT_TRUE(pair_.A().ModemStatus(lines));
  EXPECT_FALSE(lines.dsr);
  EXPECT_FALSE(lines.cts);
}

TEST_F(MemoryPortTest, InjectedFailuresCarryTheirErrno) {
  // Failures are kept per operation: each of the two calls below reports its own errno.
  pair_.A().FailOperation(PortOp::ModemStatus, EIO);
  pair_.A().FailOperation(PortOp::Configure, EINVAL);
  ModemLines lines;
  EXPECT_FALSE(pair_.A().ModemStatus(lines));
  EXPECT_EQ(pair_.A().LastError(), EIO);
  EXPECT_FALSE(pair_.A().Configure(PortSettings{}));
  EXPECT_EQ(pair_.A().LastError(), EINVAL);
  // An errno of 0 takes the injected failure away again.
  pair_.A().FailOperation(PortOp::ModemStatus, 0);
  EXPECT_TRUE(pair_.A().ModemStatus(lines));
}

TEST_F(MemoryPortTest, SettingsAreVisibleToThePeerAndCloseEndsTheEnd) {
  PortSettings s;
  s.baud = 57600;
  s.stopBits = 2;
  ASSERT_TRUE(pair_.A().Configure(s));
  EXPECT_EQ(pair_.B().PeerSettings(), s);
  pair_.B().Write("zz", 2, 100);
  // A's purge drops the two bytes B sent, which were waiting on A's side.
  EXPECT_TRUE(pair_.A().Purge());
  EXPECT_EQ(pair_.A().Available(), 0);
  EXPECT_EQ(pair_.A().PurgeCount(), 1);

  EXPECT_TRUE(pair_.A().Close());
  EXPECT_FALSE(pair_.A().IsOpen());
  unsigned char b;
  // Reading a closed end fails with EBADF, unlike the EIO of a hang-up.
  EXPECT_EQ(pair_.A().Read(&b, 1, 10), -1);
  EXPECT_EQ(pair_.A().LastError(), EBADF);
}

}  // namespace
}  // namespace vrk
