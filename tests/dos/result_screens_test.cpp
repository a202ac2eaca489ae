// Vrkcal's result screens that read the random-event packet: each value line shows the packet
// item the event screen shows under the same name.
#include "dos/vrkcal/core/result_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "link/device_settings.h"
#include "link/dsp/measure_engine.h"
#include "tests/dos/screen_fixture.h"

namespace vrk::dos {
namespace {

class ResultScreensTest : public test::ScreenTest {
 protected:
  ResultScreensTest() {
    host_.engine = &engine_;
    // Item i holds 100 + i, so a line names the item it shows.
    for (size_t i = 0; i < engine_.EventPacket.size(); ++i)
      engine_.EventPacket[i] = static_cast<float>(100 + i);
  }
  NullDspHost host_;
  LinkState state_;
  MeasureEngine engine_{host_, state_, DspProfile::Dos};
  ResultScreens screens_{engine_};
};

TEST_F(ResultScreensTest, EventCountsReadThePacketAsTheEventScreenDoes) {
  screens_.Enable(true);
  screens_.ShowEventCounts(11);
  const struct {
    int row;
    const char* text;
  } kLines[] = {
      {3, "Случайные_события(O.62,71,95)"},   {4, "     100.0=интервал_счета,___с"},
      {5, "       102=счет_импульсн.помех"},  {6, "   1.0e+02=относит.время.помех"},
      {7, "  106.0000=%сек_с_имп.помехами"},  {8, "       108=более 60с  |   счет"},
      {9, "       109=300мс-60с  |  пере-"},  {10, "       110= 30мс-300мс|  рывов"},
      {11, "       111=  3мс--30мс|  связи"}, {12, "       112= 0.3мс--3мс|       "},
      {13, "   1.1e+02=отн.время_перерывов"}, {14, "  114.0000=%сек_с_перерывами_"},
      {15, "  117.0000=%сек_с_помех&перер"},  {16, "       118=счет_скачков_амплит"},
      {17, "       119=счет_скачков_фазы__"}, {18, "     120.0=порог_помех,____дБм"},
      {19, "     121.0=порог_перерывов,дБм"}, {20, "     122.0=порог_скач.ампл.,дБ"},
      {21, "     123.0=порог_скач.фазы,грд"},
  };
  auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  for (const auto& line : kLines)
    EXPECT_EQ(trimmed(RowFrom(line.row, 50, 31)), trimmed(line.text)) << "row " << line.row;

  // The same items under the event screen's names.
  screens_.ShowRandomEvents(11);
  EXPECT_EQ(RowFrom(11, 51, 24), "   перерывов >60_с= 108 ");
  EXPECT_EQ(RowFrom(26, 51, 26), "порог_скач.фазы,грд=123.00");
}

}  // namespace
}  // namespace vrk::dos
