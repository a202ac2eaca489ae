/*
 * Checks the large-digit read-out: first the text made from a value, then the window that shows
 * it. The window pulls a fresh image of the record through its Inputs callback, so a test changes
 * the record and then asks for a refresh. ShowScaleLabel chooses the parameter number and has to
 * come first, since UpdateScaleLabel does nothing while no number is chosen. The last tests resize
 * the window and measure the fonts and the ink of both lines.
 */
#include "views/scale_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <cmath>
#include <limits>
#include <vector>

#include "link/results_block.h"
#include "view_fixture.h"

namespace vrk {
namespace {

// Stands in for the unit settings of the tables. A factor of 1 keeps the base unit and 1000
// selects the other one: delays and capacitances are multiplied, 1.5 ms becoming 1500 мкс, while
// impedances are divided, 600 Ом becoming 0.6000 кОм.
struct Factors : TableUnitFactors {
  int mcs = 1, o81 = 1, z = 1, c = 1;
  int McsDelayFactor() const override { return mcs; }
  int O81DelayFactor() const override { return o81; }
  int ZUnitFactor() const override { return z; }
  int CUnitFactor() const override { return c; }
};

TEST(ScaleValueText, EveryRangeRule) {
  Factors ones, micro;
  micro.mcs = micro.o81 = micro.z = micro.c = 1000;
  struct Case {
    int n;
    float value;
    const char* unit;
    bool resolution01;
    // A reference, so ones and micro must outlive the table.
    const Factors& f;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Counts are cut towards zero, 7.9 to 7 and -3.7 to -3, not rounded. The coarse resolution takes
  // a level from two decimals to one but leaves the bands alone. A value with no printable form
  // gives asterisks and keeps its unit; 3e9 is such a count because it exceeds a 32-bit int.
  const Case cases[] = {
      {20, 7.9f, "шт", false, ones, "7 шт"},
      {47, -3.7f, "шт", false, ones, "-3 шт"},
      {0, -12.345f, "дБм", true, ones, "-12.3 дБм"},
      {0, -12.345f, "дБм", false, ones, "-12.35 дБм"},
      {300, -61.234f, "дБм", true, ones, "-61.23 дБм"},  // bands always two decimals
      {600, 1.5f, "мс", false, ones, "1.500 мс"},
      {600, 1.5f, "мс", false, micro, "1500 мкс"},
      {660, 0.25f, "мс", false, micro, "250 мкс"},
      {620, -3.21f, "дБ", false, ones, "-3.2 дБ"},
      {740, 15000, "Ом", false, ones, "Не измеряется "},
      {740, 600, "Ом", false, ones, "600.0 Ом"},
      {740, 600, "Ом", false, micro, "0.6000 кОм"},
      {780, 0.5f, "мкФ", false, ones, "0.5000 мкФ"},
      {780, 0.5f, "мкФ", false, micro, "500.0 нФ"},
      {850, 30.04f, "дБ", false, ones, "30.0 дБ"},
      {890, 1, "", false, ones, " "},
      {5, -999, "дБ", false, ones, "Не измеряется"},
      // A damaged record: what no read-out can show.
      {20, std::nanf(""), "шт", false, ones, "*** шт"},
      {21, 3e9f, "шт", false, ones, "*** шт"},
      {0, inf, "дБм", false, ones, "*** дБм"},
      {0, 1e30f, "дБм", false, ones, "*** дБм"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleValueText(c.n, c.value, QString::fromUtf8(c.unit), c.resolution01, c.f),
              QString::fromUtf8(c.text))
        << c.n << " " << c.value;
}

// The window reading its value from a record, as the presentation refreshes it.
struct ScaleLabelTest : ::testing::Test {
  // The window gets a bare pointer to these bytes, so the vector must keep its size. It and the
  // record are declared before the window and are therefore destroyed after it.
  std::vector<uint8_t> image = std::vector<uint8_t>(kResultsBlockSize);
  TResultsBlock record{};
  TFormScaleLabel w;
  ScaleLabelTest() {
    w.Inputs = [this] {
      // The record is stored anew at each request, so a field changed by a test shows at the next
      // refresh without further steps.
      StoreResultsBlock(record, image.data());
      TrendInputs in;
      in.results = image.data();
      in.size = image.size();
      in.signalType = record.SignalType;
      return in;
    };
  }
};

TEST_F(ScaleLabelTest, ShowsTheParameterOfTheCurrentMode) {
  record.SignalType = 326;
  record.SineMain.SignalLevel = -10.04f;
  // Filled in although the signal is a tone, to show that the mode and not the value decides
  // whether number 11 counts as measured.
  record.EchoLoss = 22;
  w.ShowScaleLabel(0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Label1->text(), w.windowTitle());
  EXPECT_EQ(w.Label2->text(), QString("-10.04 дБм"));
  w.Resolution01 = [] { return true; };
  // Swapping the callback alone changes nothing on the screen; the text is made again only here.
  w.UpdateScaleLabel();
  EXPECT_EQ(w.Label2->text(), QString("-10.0 дБм"));

  w.ShowScaleLabel(11);  // the echo loss is not measured with a tone
  EXPECT_EQ(w.Label2->text(), QString("Не измеряется"));
  record.SignalType = -6;
  w.UpdateScaleLabel();
  EXPECT_EQ(w.Label2->text(), QString("22.0 дБ"));
  record.SignalType = -100;  // no set for this type
  w.UpdateScaleLabel();
  EXPECT_EQ(w.Label2->text(), QString("Не измеряется"));
}

TEST_F(ScaleLabelTest, RelativeTimesShowTheRandomEventsText) {
  record.SignalType = 326;
  record.Events.RelTimeAgain = 1.2e-5f;
  // The callback answers for 27 alone, so asking for another number would leave the line empty and
  // fail the test.
  w.RelativeTimeText = [](int n) { return n == 27 ? QString("1.2e-5") : QString(); };
  w.ShowScaleLabel(27);
  EXPECT_EQ(w.Label2->text(), QString("1.2e-5"));
}

TEST_F(ScaleLabelTest, NothingChosenNothingShown) {
  // A marker text: it survives only if the refresh returns without touching the label.
  w.Label2->setText("x");
  w.UpdateScaleLabel();
  EXPECT_EQ(w.ScaleParamNo, -1);
  EXPECT_EQ(w.Label2->text(), QString("x"));
}

TEST_F(ScaleLabelTest, ResizeScalesBothLinesAndFitsTheWidth) {
  record.SignalType = 326;
  record.SineMain.SignalLevel = -10.04f;
  w.ShowScaleLabel(0);
  // At 100 pixels the lines may take up to 40 and 60, at 250 up to 100 and 150. Font sizes come in
  // steps, hence the 3 pixels of slack below each bound.
  for (int h : {100, 250}) {
    w.resize(w.width(), h);
    // The resize has to be handled before the fonts and the width are measured.
    QApplication::processEvents();
    // The lines' heights (ascent and descent) are 0.4 and 0.6 of the client height, as near
    // as the font's sizes come without passing them.
    const int h1 = w.Label1->fontMetrics().height(), h2 = w.Label2->fontMetrics().height();
    EXPECT_LE(h1, static_cast<int>(h * 0.4)) << h;
    EXPECT_GE(h1, static_cast<int>(h * 0.4) - 3) << h;
    EXPECT_LE(h2, static_cast<int>(h * 0.6)) << h;
    EXPECT_GE(h2, static_cast<int>(h * 0.6) - 3) << h;
    // QRect's bottom is the last row inside the label, so one more is the first free row and the
    // lines touch without a gap.
    EXPECT_EQ(w.Label2->y(), w.Label1->geometry().bottom() + 1);
    const int wider = std::max(w.Label1->fontMetrics().horizontalAdvance(w.Label1->text()),
                               w.Label2->fontMetrics().horizontalAdvance(w.Label2->text()));
    EXPECT_GE(w.width(), wider + 5) << h;
    EXPECT_LE(w.width(), wider + 5 + h / 10) << h;  // at most the ink beyond the advance
  }
}

// Where a centred label's text puts its ink, in its window's coordinates, by the font's own
// account of the glyphs (bold ones reach past their advance).
QRect InkOf(const QLabel* l) {
  const QFontMetrics m = l->fontMetrics();
  // Given relative to the start of the baseline, so it can begin left of zero and end past the
  // advance.
  const QRect ink = m.boundingRect(l->text());
  // Centring goes by the advance, not by the ink: a label 100 wide with an advance of 80 starts
  // its text 10 pixels in.
  const int x = l->x() + (l->width() - m.horizontalAdvance(l->text())) / 2;
  const int baseline = l->y() + (l->height() - m.height()) / 2 + m.ascent();
  return ink.translated(x, baseline);
}

TEST_F(ScaleLabelTest, BothLinesStayInsideTheClientAreaAtEverySize) {
  record.SignalType = 326;
  record.SineMain.SignalLevel = -16.0f;
  struct Case {
    int n;
    const char* value;
  };
  // A short value and a much wider text, so that the fit is tried with the number line both narrow
  // and long.
  const Case cases[] = {{0, "-16.0 дБм"}, {11, "Не измеряется"}};
  w.Resolution01 = [] { return true; };
  for (const Case& c : cases) {
    w.ShowScaleLabel(c.n);
    ASSERT_EQ(w.Label2->text(), QString::fromUtf8(c.value));
    for (int h : {60, 139, 320}) {
      w.resize(w.width(), h);
      QApplication::processEvents();
      const std::string at = std::string(c.value) + " at " + std::to_string(h);
      // The window may adapt its width to the text but must keep the height it was given, or the
      // later checks would be made at another size.
      ASSERT_EQ(w.height(), h) << at;
      for (const QLabel* l : {w.Label1, w.Label2}) {
        EXPECT_GE(l->height(), l->fontMetrics().height()) << at;  // the line is not clipped
        EXPECT_TRUE(w.rect().contains(l->geometry())) << at;
        // The label's rectangle can fit while its bold glyphs stick out of it, so the ink is
        // checked on its own.
        EXPECT_TRUE(w.rect().contains(InkOf(l))) << at << " " << l->objectName().toStdString();
      }
      EXPECT_LE(w.Label1->geometry().bottom(), w.Label2->y()) << at;
    }
  }
}

}  // namespace
}  // namespace vrk
