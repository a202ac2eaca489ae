/*
 * Exercises the chart window base class through a small derived window: the no-data mark, stored
 * MDI placements, activation by click, copy and print keys, toolbar switching and zoom limits. The
 * window asks a globally registered host about replay, recording and signal type, so each test
 * declares a TestHost first. Being declared first, the host also outlives the windows that are
 * locals of the same test. Results are read back from rendered pixels, axis limits, the clipboard,
 * a PDF, or the calls the host has logged.
 */
#include "views/chart_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>

#include "controls/dialogs.h"
#include "views/chart_helpers.h"
#include "views/keys.h"

namespace vrk {
namespace {

// A host whose answers are plain fields, so a test can change them between two steps on the same
// window. It registers itself on construction and unregisters on destruction, so only one should
// be alive at a time.
struct TestHost : ChartWindowHost {
  bool replay = false;
  bool recorded = false;
  int signalType = -999;
  int checkBars = 0;
  const chart::Chart* trend = nullptr;
  std::vector<std::pair<Toolbar, bool>> toggles;

  void CheckBar(QWidget*) override { ++checkBars; }
  bool ReplayMode() const override { return replay; }
  bool ItemRecorded(int) const override { return recorded; }
  int SignalType() const override { return signalType; }
  void RunToolbarToggle(Toolbar bar, bool checked) override { toggles.push_back({bar, checked}); }
  bool IsTrendChart(const chart::Chart* c) const override { return c == trend; }
  TestHost() { SetChartWindowHost(this); }
  ~TestHost() override { SetChartWindowHost(nullptr); }
};

// The 800x400 size and the axis ranges are relied on by the tests: the copied image is compared
// with that size and the zoom limits with those ranges.
struct SpectrumLike : ChartWindow {
  SpectrumLike() {
    NoDataItem = kItemSpectrum;
    resize(800, 400);
    Chart1.SetBackColor(clBlack);
    Chart1.LeftAxis().SetMinMax(-140, 20);
    Chart1.BottomAxis().SetMinMax(0, 6400);
    setWindowTitle("Спектр");
  }
  // Shown on its own (not in an MDI area), laid out at its size.
  SpectrumLike& Shown() {
    show();
    QApplication::processEvents();
    return *this;
  }
};

// Repaints first so that host flags changed since the last frame show in the image. It then counts
// pure red pixels in a box of 110 by 22 around the plot centre, slightly more below than above;
// blended edge pixels of other shades do not count.
int RedNearCentre(SpectrumLike& w) {
  w.Chart1.Repaint();
  const QImage image = w.Chart1.RenderImage();
  const QPoint c = w.Chart1.PlotRect().center();
  int n = 0;
  for (int y = c.y() - 2; y < c.y() + 20; ++y)
    for (int x = c.x() - 50; x < c.x() + 60; ++x)
      if (QColor(image.pixel(x, y)) == QColor(255, 0, 0)) ++n;
  return n;
}

TEST(ChartWindow, NoDataMarkOnlyInReplayOfAnUnrecordedItem) {
  TestHost host;
  SpectrumLike w;
  w.Shown();
  EXPECT_EQ(RedNearCentre(w), 0);  // live
  host.replay = true;
  // Out of 2420 pixels examined, more than 200 must be red, so a few stray ones would not pass for
  // the mark.
  EXPECT_GT(RedNearCentre(w), 200);
  host.recorded = true;
  EXPECT_EQ(RedNearCentre(w), 0);
}

// The signal type selects the slot but is not its index: type 5 writes slot 7, while type 0
// belongs to slot 0.
TEST(ChartWindow, PlacementStoredOnlyForASlotAndWhenNotMinimised) {
  TestHost host;
  QMdiArea area;
  area.resize(1000, 800);
  // Created with new because the MDI subwindow takes ownership of the widget and deletes it.
  auto* w = new SpectrumLike;
  QMdiSubWindow* sub = area.addSubWindow(w);
  w->Placements[7].Enabled = 1;
  area.show();
  sub->setGeometry(10, 20, 300, 200);  // type -999: no slot
  EXPECT_EQ(w->Placements[7].Width, 0);
  host.signalType = 5;  // a sine
  sub->setGeometry(30, 40, 310, 210);
  EXPECT_EQ(w->Placements[7].Left, 30);
  EXPECT_EQ(w->Placements[7].Top, 40);
  EXPECT_EQ(w->Placements[7].Width, 310);
  EXPECT_EQ(w->Placements[7].Height, 210);
  host.signalType = 0;  // slot 0 not enabled
  sub->move(50, 60);
  EXPECT_EQ(w->Placements[0].Left, 0);
  // Back to the type whose slot is enabled, so that only the minimised state can explain why the
  // next move is not stored.
  host.signalType = 5;
  sub->showMinimized();
  sub->move(70, 80);
  EXPECT_EQ(w->Placements[7].Left, 30);
}

TEST(ChartWindow, ClickOnTheChartActivatesItsWindow) {
  TestHost host;
  QMdiArea area;
  area.resize(1000, 800);
  auto* a = new SpectrumLike;
  auto* b = new SpectrumLike;
  QMdiSubWindow* subA = area.addSubWindow(a);
  QMdiSubWindow* subB = area.addSubWindow(b);
  area.show();
  // The other window is made active first, so the click has a change to cause.
  area.setActiveSubWindow(subB);
  QApplication::processEvents();
  ASSERT_EQ(area.activeSubWindow(), subB);
  // Taken after the set-up, since showing and activating windows may already have bound the
  // toolbars.
  const int before = host.checkBars;
  QWidget* chart = a->Chart1.Widget();
  const QPoint at = a->Chart1.PlotRect().center();
  // The buttons argument is the state after the event: the left button is still held on press and
  // no longer on release.
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), chart->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &e);
  }
  QApplication::processEvents();
  EXPECT_EQ(area.activeSubWindow(), subA);
  EXPECT_GT(host.checkBars, before);  // the activation bound the toolbars
}

TEST(ChartWindowKeys, CtrlCCopiesTheWindowImage) {
  TestHost host;
  SpectrumLike w;
  w.Shown();
  // Emptied so that a null image after plain C proves that the key without Ctrl copies nothing.
  QApplication::clipboard()->clear();
  w.FormKeyDown(VK_KEY_C, 0);
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
  w.FormKeyDown(VK_KEY_C, ssCtrl);
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), QSize(800, 400));
}

TEST(ChartWindowKeys, CtrlPAsksThePrintDialogAndPrintsOnlyWhenConfirmed) {
  TestHost host;
  ScriptedDialogs dialogs;
  SpectrumLike w;
  // The scripted answer refuses the print, so the key has to bring up exactly one dialog and no
  // real one.
  dialogs.printAnswers = {false};
  w.FormKeyDown(VK_KEY_P, ssCtrl);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Print);

  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("out.pdf"));
  // Called directly, without key or dialog, to check the output itself: the document name, the PDF
  // signature and a size that shows something was drawn.
  PrintWindow(&w, printer);
  EXPECT_EQ(printer.docName(), QString("Vrkwin - Спектр"));
  QFile pdf(dir.filePath("out.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  EXPECT_GT(pdf.size(), 2000);
}

TEST(ChartWindowHelpers, DoubleClickSwitchesTheToolbars) {
  TestHost host;
  SpectrumLike trend, spectrum;
  // The host recognises the trend chart by its address, which is the only difference between the
  // two windows here.
  host.trend = &trend.Chart1;
  using H = ChartWindowHost;
  trend.Chart1DblClick();
  // The vectors are compared element by element, so the order of the toggles matters as well as
  // their values.
  const std::vector<std::pair<H::Toolbar, bool>> forTrend = {{H::ScaleBar, false},
                                                             {H::CursorBarToolbar, false},
                                                             {H::ColorBar, true},
                                                             {H::UnitsBar, false}};
  EXPECT_EQ(host.toggles, forTrend);
  host.toggles.clear();
  spectrum.Chart1DblClick();
  const std::vector<std::pair<H::Toolbar, bool>> forOthers = {{H::ScaleBar, false},
                                                              {H::CursorBarToolbar, false},
                                                              {H::ColorBar, false},
                                                              {H::UnitsBar, true}};
  EXPECT_EQ(host.toggles, forOthers);
}

TEST(ChartWindow, ZoomHandlerLimitsToTheDefaultsAndUndoRestoresThem) {
  TestHost host;
  SpectrumLike w;
  w.Shown();
  // Each triple holds maximum, minimum and increment, matching the axis from -140 to 20 with a
  // step of 0.2.
  w.LeftLimits = {20, -140, 0.2};
  w.BottomLimits = {6400, 0, 20};
  w.Chart1.LeftAxis().SetIncrement(0.2);
  w.Chart1.BottomAxis().SetIncrement(20);
  w.Chart1.Repaint();
  w.Chart1.ZoomPercent(50);  // zoom out beyond the limits
  EXPECT_EQ(w.Chart1.BottomAxis().Minimum(), 0);
  EXPECT_EQ(w.Chart1.BottomAxis().Maximum(), 6400);
  EXPECT_EQ(w.Chart1.LeftAxis().Maximum(), 20);
  // One pixel of a plot at most 800 px wide covers at least 8 units, while five steps are 5 * 20 =
  // 100. Such a small selection gives back the full range instead of a sliver.
  w.Chart1.ZoomRect(QRect(w.Chart1.PlotRect().center(), QSize(1, 1)));  // far below 5 steps
  EXPECT_EQ(w.Chart1.BottomAxis().Minimum(), 0);
  EXPECT_EQ(w.Chart1.BottomAxis().Maximum(), 6400);
  // The top left quarter of the plot, so the right end falls to about 3200.
  w.Chart1.ZoomRect(QRect(w.Chart1.PlotRect().topLeft(), w.Chart1.PlotRect().center()));
  EXPECT_LT(w.Chart1.BottomAxis().Maximum(), 6400);
  w.Chart1.UndoZoom();
  EXPECT_EQ(w.Chart1.BottomAxis().Maximum(), 6400);
  EXPECT_EQ(w.Chart1.LeftAxis().Minimum(), -140);
}

}  // namespace
}  // namespace vrk
