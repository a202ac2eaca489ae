// A "Vrkwin.ini" far larger than its few dozen keys can make it: start-up says so and reads
// none of it, and the exit does not rewrite it.
#include <unistd.h>

#include <cstdio>

#include "platform/serial_port.h"
#include "program_fixture.h"

namespace vrk {
namespace {

class OversizedIniTest : public ProgramFixture {
 protected:
  void BeforeStartUp() override {
    std::FILE* f = std::fopen(Ini().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[Vrkwin]\nWindowState=0\n[Ports]\nCOM3=/dev/ttyUSB0\n", f);
    std::fclose(f);
    ASSERT_EQ(::truncate(Ini().c_str(), kSize), 0);  // the rest sparse
  }
  std::string Ini() const { return Dir() + "Vrkwin.ini"; }
  static constexpr long long kSize = 64LL << 20;
};

TEST_F(OversizedIniTest, StartUpSaysSoReadsNothingAndTheExitWritesNothing) {
  ASSERT_EQ(startUpShown.size(), 1u);
  const QString text = startUpShown[0].text;
  EXPECT_TRUE(text.contains(QString::fromStdString(Ini()))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::number(kSize))) << text.toStdString();
  EXPECT_NE(ComPortPath(3), "/dev/ttyUSB0");  // its ports are not taken either
  main.reset();                               // the exit, which stores the window layout
  EXPECT_EQ(FileSize(Ini()), kSize);
  char head[16] = {};
  std::FILE* f = std::fopen(Ini().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(head, 1, 15, f), 15u);
  std::fclose(f);
  EXPECT_STREQ(head, "[Vrkwin]\nWindow");
}

}  // namespace
}  // namespace vrk
