/*
 * Takes numbered slots inside one process and across a fork to check that three copies fit, a
 * fourth gets 0, and a freed number is handed out again. VRKWIN_HOME points at a temporary folder,
 * so the slots of a running program play no part.
 */
#include "platform/instance_slot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

class InstanceSlotTest : public ::testing::Test {
 protected:
  test::TempFolder home_;
  test::ScopedEnv env_{"VRKWIN_HOME", home_.Path()};
};

TEST_F(InstanceSlotTest, FourthCopyIsRefusedAndAFreedSlotIsReused) {
  InstanceSlot a, b, c, d;
  EXPECT_EQ(a.Acquire(), 1);
  EXPECT_EQ(b.Acquire(), 2);
  EXPECT_EQ(c.Acquire(), 3);
  EXPECT_EQ(d.Acquire(), 0);
  EXPECT_EQ(d.LastError(), 0);  // refused for being full, not for an error
  // With 1 and 3 still held, the gap at 2 is the one number d can get.
  b.Release();
  EXPECT_EQ(d.Acquire(), 2);
  EXPECT_EQ(d.Number(), 2);
}

TEST_F(InstanceSlotTest, KilledProcessLosesItsSlot) {
  InstanceSlot first;
  ASSERT_EQ(first.Acquire(), 1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceSlot mine;
    char n = static_cast<char>('0' + mine.Acquire());
    if (write(ready[1], &n, 1) != 1) _exit(1);
    // Holds the slot until SIGKILL, which lets no destructor run.
    pause();
    _exit(0);
  }
  char n = 0;
  // Waits until the child has its slot; otherwise third could take number 2 first.
  ASSERT_EQ(read(ready[0], &n, 1), 1);
  EXPECT_EQ(n, '2');
  InstanceSlot third;
  EXPECT_EQ(third.Acquire(), 3);
  InstanceSlot other;
  EXPECT_EQ(other.Acquire(), 0);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // The slot is tried again only after the child has surely ended.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(other.Acquire(), 2);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace vrk
