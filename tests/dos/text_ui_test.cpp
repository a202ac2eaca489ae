// Grid-exact cases of the text interface: status messages, lines, markup, the echo row and the
// value fields.
#include <gtest/gtest.h>

#include "tests/dos/screen_fixture.h"

namespace vrk::dos::test {
namespace {

class TextUi : public ScreenTest {
 protected:
  int ColourAt(int row, int column) { return Grid().Cell(row - 1, column - 1).colour; }
  std::vector<std::pair<int, int>> Beeps() {
    std::vector<std::pair<int, int>> out;
    for (const BeepRecord& b : BeepLog()) out.push_back({b.frequency, b.ms});
    return out;
  }
};

TEST_F(TextUi, StatusMessagesAlternateColoursAndBeep) {
  struct Case {
    int code;
    const char* text;
    int colour;
    size_t beeps;
  };
  const Case cases[] = {
      {1002, "Перегрузка измерителя!", 12, 1}, {1002, "Перегрузка измерителя!", 14, 1},
      {1002, "Перегрузка измерителя!", 12, 1}, {1000, "Есть измерит.диапазон", 10, 0},
      {-11, "Сбой: калибр-кадр!", 12, 1},  // the colour toggled at 1000 too
      {-12, "Сбой: O81-кадр!", 14, 1},
  };
  for (const Case& c : cases) {
    ClearBeepLog();
    ShowStatus(c.code);
    const std::string text = c.text;
    EXPECT_EQ(RowFrom(2, 56, 25).substr(0, text.size()), text) << c.code;
    EXPECT_EQ(ColourAt(2, 56), c.colour) << c.code;
    EXPECT_EQ(BeepLog().size(), c.beeps) << c.code;
    if (c.beeps) {
      EXPECT_EQ(Beeps()[0], std::make_pair(1000, 40));
    }
  }
  const uint64_t before = Grid().Generation();
  ShowStatus(4711);
  EXPECT_EQ(Grid().Generation(), before);  // an unknown code draws nothing
  ShowStatus(1001);
  EXPECT_EQ(ColourAt(2, 56), 14);  // ...but it toggled the colour: 14, 12, then 14
  // The O of "O81" is Latin.
  ShowStatus(-12);
  EXPECT_EQ(Grid().Cell(1, 61).ch, 'O');
}

TEST_F(TextUi, LinesClearTheirRowToTheEnd) {
  PutLine(5, 1, 15, std::string(80, 'x'), 0);
  PutLine(5, 80, 15, "", 0);
  EXPECT_EQ(RowFrom(5, 79, 2), "x ");
  PutLine(5, 1, 15, Cp866("абв"), 0);
  EXPECT_EQ(RowFrom(5, 1, 5), "абв  ");

  SetScreenOutput(false);
  PutLine(6, 1, 15, "hidden", -1);
  EXPECT_EQ(RowFrom(6, 1, 6), "      ");
  EXPECT_TRUE(BeepLog().empty());
  EXPECT_EQ(keys.reads, 0);
}

TEST_F(TextUi, NegativeBeepsDropTypedAheadKeysAndWaitForTheNext) {
  keys.typedAhead = {'a', 'b'};
  keys.later = {'c', 'd'};
  PutLine(10, 1, 14, "wait", -1);
  EXPECT_EQ(Beeps(), (std::vector<std::pair<int, int>>{{1000, 40}}));
  EXPECT_TRUE(keys.typedAhead.empty());
  // Exactly one key read after the wait began.
  EXPECT_EQ(keys.reads, 3);
  EXPECT_EQ(keys.later.size() + keys.typedAhead.size(), 1u);
}

TEST_F(TextUi, MarkupSwitchesColoursAndDrawsNoMarks) {
  PutMarkup(Cp866("$З@анести#"), 7, 14, 12, 0, 3, 1);
  EXPECT_EQ(RowFrom(3, 1, 8), "Занести ");
  EXPECT_EQ(ColourAt(3, 1), 14);
  EXPECT_EQ(ColourAt(3, 2), 7);
  EXPECT_EQ(ColourAt(3, 7), 7);
  // A run longer than a screen row is drawn as far as the screen goes.
  PutMarkup(std::string(300, 'q'), 7, 7, 7, -3, 4, 1);
  EXPECT_EQ(RowFrom(4, 80, 1), "q");
}

TEST_F(TextUi, EchoRowWrapsWithAColourChange) {
  for (int i = 0; i < 80; ++i) EchoTextByte('a');
  EXPECT_EQ(ColourAt(30, 80), 12);
  TextScreenStatus screen;
  StatusSink& link = screen;  // as the link layer reaches it
  link.EchoTextByte(0x0142);  // the low byte is the character
  EXPECT_EQ(RowFrom(30, 1, 2), "Ba");
  EXPECT_EQ(ColourAt(30, 1), 14);
}

TEST_F(TextUi, RunningTime) {
  clock.Advance(10000);  // 182 ticks
  ShowElapsed(1, 1, 15);
  EXPECT_EQ(RowFrom(1, 1, 8), "   10.0с");
  EXPECT_EQ(ElapsedBelow(0, 10.5), 1);
  EXPECT_EQ(ElapsedBelow(0, 9.5), 0);
}

struct FieldCase {
  const char* name;
  char kind;  // 'f', 'i' or 'h'
  double value;
  std::vector<int> keys;
  const char* shownBefore;  // the field as first drawn (UTF-8, trailing cells included)
  const char* shownAfter;
  double result;
};

class ValueFields : public TextUi, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ValueFields, EditAndShow) {
  const FieldCase& c = GetParam();
  keys.later.assign(c.keys.begin(), c.keys.end());
  double result = 0;
  const int width = c.kind == 'f' ? 13 : 8;
  // Capture the field as first drawn by letting the first blink see a waiting key.
  auto run = [&] {
    switch (c.kind) {
      case 'f':
        result = InputFloat("V=", static_cast<float>(c.value), 7, 1, 15, 1);
        break;
      case 'i':
        result = InputInt("V=", static_cast<int16_t>(c.value), 7, 1, 15, 1);
        break;
      default:
        result = InputHex("V=", static_cast<uint16_t>(c.value), 7, 1, 15, 1);
        break;
    }
  };
  run();
  EXPECT_EQ(RowFrom(7, 3, static_cast<size_t>(width)), c.shownAfter) << c.name;
  EXPECT_FLOAT_EQ(static_cast<float>(result), static_cast<float>(c.result)) << c.name;
  EXPECT_TRUE(keys.later.empty() && keys.typedAhead.empty()) << c.name;

  // Not editable: the first text, unchanged value.
  keys.later.clear();
  double shown = 0;
  switch (c.kind) {
    case 'f':
      shown = InputFloat("V=", static_cast<float>(c.value), 8, 1, 15, 0);
      break;
    case 'i':
      shown = InputInt("V=", static_cast<int16_t>(c.value), 8, 1, 15, 0);
      break;
    default:
      shown = InputHex("V=", static_cast<uint16_t>(c.value), 8, 1, 15, 0);
      break;
  }
  EXPECT_FLOAT_EQ(static_cast<float>(shown), static_cast<float>(c.value));
  EXPECT_EQ(RowFrom(8, 3, std::string(c.shownBefore).size()), c.shownBefore) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueFields,
    ::testing::Values(
        FieldCase{"SpaceAtFirstCell", 'f', 5.0, {' ', 13}, "5.00", "0.00000      ", 0},
        FieldCase{"FourDecimals", 'f', 0.05, {13}, "0.0500", "0.0500       ", 0.05f},
        FieldCase{"LargeShownAsG", 'f', 20000, {13}, "20000", "20000.00     ", 20000},
        FieldCase{"DeleteOnlyMovesLeft",
                  'h',
                  0x00AB,
                  {'1', '2', 0, 83, '9', 13},
                  "00AB",
                  "19AB    ",
                  0x19AB},
        FieldCase{"LoneSignKeepsValue", 'f', 3.5, {'-', ' ', 13}, "3.50", "3.50         ", 3.5},
        FieldCase{"HugeValueFitsAsG", 'f', 1e25, {13}, "1e+25", "1e+25        ", 1e25},
        FieldCase{"Integer", 'i', 42, {'0', '0', '1', '2', 13}, "000042", "001242  ", 1242},
        FieldCase{"ForbiddenKeyBeeps", 'i', 7, {'x', 0, 72, 13}, "000007", "000007  ", 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextUi, ForbiddenKeysBeepShortAndHigh) {
  keys.later = {'x', 13};
  InputInt("", 1, 1, 1, 15, 1);
  EXPECT_EQ(Beeps(), (std::vector<std::pair<int, int>>{{2000, 10}}));
}

TEST_F(TextUi, LineEditor) {
  char buffer[8] = "ab cd";
  keys.later = {0, 77, 0, 82, 'X', 0, 83, 13};  // right, insert mode, X, delete, Enter
  const int n = EditString(buffer, 8, 1, 1, 15, 1);
  EXPECT_STREQ(buffer, "aX");  // the text ends at its first '_' (the space became one)
  EXPECT_EQ(n, 3);
  char other[6] = "xyz";
  keys.later = {27};
  EXPECT_EQ(EditString(other, 6, 1, 1, 15, 1), -4);
  EXPECT_EQ(DeleteChar(other, 6, 6), -1);
  EXPECT_EQ(ReplaceChar(other, 6, 0, 0x1F), -1);
  EXPECT_EQ(InsertChar(other, 6, -1, 'a'), -1);

  int16_t value = 5;
  keys.later = {'9', '9', '9', '9',
                '9', '9', 13,  13};  // 999999 is above the limit: 100, then taken
  EXPECT_EQ(InputNumber(&value, 0, 100, 15, 14, 0, 2, 1, 1), 1);
  EXPECT_EQ(value, 100);
}

}  // namespace
}  // namespace vrk::dos::test
