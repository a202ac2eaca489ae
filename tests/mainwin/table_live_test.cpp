// The frequency table window in a live session against the simulated analyser on a
// pseudo-terminal: every mode fills its grid and its chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "controls/nvqxc_spin_edit.h"
#include "live_fixture.h"
#include "mainwin/settings_setup.h"
#include "mainwin/views_setup.h"
#include "settings/set_device_form.h"
#include "sim/engine/signal.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

class TableLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  TableLiveTest() : LiveFixture(Line()) {}
  explicit TableLiveTest(const sim::Scenario& line) : LiveFixture(line) {}
  // Noise on the line, a tone with amplitude jitter (its sidebands), an R-C-L impedance.
  static sim::Scenario Line() {
    sim::Scenario sc;
    sc.noiseDbm = -60;
    sc.amplJitterPct = 10;
    sc.amplJitterHz = 100;
    sc.lineR = 600;
    sc.lineCuF = 1;
    sc.lineLmH = 10;
    sc.delayMs = 0.5;
    return sc;
  }
  void SetUp() override {
    ASSERT_TRUE(Open());
    CreateResultWindow(form.get());
    CreateTableWindow(form.get());
    SetCharBuildSource([this] {
      CharBuildValues v;
      v.DelLevAch = delLev;
      return v;
    });
    DeviceSettings& s = form->Link().UiSettings;
    s.MTTS = -10, s.Impedans = -10;
    s.O81_LEV = -10, s.O81_FREQ = 1000, s.O81_F1 = 300, s.O81_F2 = 3400, s.O81_FT = 300;
    form->show();
    form->Forms.Table_Graph->parentWidget()->showNormal();
    QApplication::processEvents();
  }
  void TearDown() override { Close(); }
  bool Mode(int t) { return form->Forms.Table_Graph->FilledMode == t; }
  QString Cell(int c, int r) const { return form->Forms.Table_Graph->Table_Param->Cell(c, r); }
  static bool Number(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
  }
  double delLev = 0.5;
};

TEST_F(TableLiveTest, NoiseSidebandsAndMultiFrequencyFillTheirModes) {
  TTable_Graph& w = *form->Forms.Table_Graph;
  // The settings dialog as start-up makes it; the multi-frequency level is set in it below.
  auto* dialog = static_cast<TForm_SetDevice*>(CreateSetDeviceForm(form.get()));
  EXPECT_TRUE(form->Modul_Button->isEnabled());
  EXPECT_TRUE(form->Modul_Item->isEnabled());
  form->Start_Button->click();
  // "VFC 4 G 600 M 600": the own generator and the meter both on the line.
  Command(kCmdLineType | kCmdOwnGenerator | kCmdGeneratorOff, 6);
  // Selective noise: 255 bands, levels in both columns.
  ASSERT_TRUE(WaitPumping([&] { return Mode(0) && w.Series1->Count() == 255; }, 30000));
  EXPECT_EQ(Cell(0, 1), QString("     25"));
  EXPECT_TRUE(Number(Cell(1, 10))) << Cell(1, 10).toStdString();
  EXPECT_TRUE(Number(Cell(2, 10)));
  EXPECT_EQ(form->Modul_Item->text(), QString("Селективные помехи"));

  // A tone with sidebands: the products 100 Hz off the tone stand out of the others.
  Command(kCmdLineType | kCmdOwnGenerator | kCmdSine, 6);
  ASSERT_TRUE(WaitPumping([&] { return w.FilledMode > 0 && w.Series3->Count() == 16; }, 30000));
  EXPECT_EQ(w.Table_Param->ColCount(), 8);
  EXPECT_EQ(form->Modul_Item->text(), QString("Паразитная модуляция.Затухание продуктов."));
  auto product = [&](double detuning) {
    for (int i = 0; i < w.Series3->Count(); ++i)
      if (std::fabs(w.Series3->X(i) - detuning) < 1) return w.Series3->Y(i);
    return -1e9;
  };
  ASSERT_TRUE(WaitPumping([&] { return product(100) > 0 && product(100) < product(300); }))
      << product(100) << " " << product(300);

  // The multi-frequency signal, picked in the settings dialog the main window opens: the
  // response of the tones.
  form->Self_Gen_Button->click();
  ASSERT_TRUE(dialog->isVisible());
  ASSERT_TRUE(WaitPumping([&] { return dialog->MTTS->isEnabled(); }));
  dialog->MTTS->click();
  ASSERT_TRUE(WaitPumping([&] { return Mode(-1) && w.Series6->Count() > 20; }, 30000));
  EXPECT_EQ(w.windowTitle(), QString("ГВП,АЧХ,Сиг/Шум. Частотные характеристики(МЧС)."));
  EXPECT_TRUE(Number(Cell(2, 1))) << Cell(2, 1).toStdString();
  EXPECT_TRUE(Number(Cell(0, 1)));
  // The operator types -20 into its level and closes the dialog: the level step empties the
  // curves of one frame while the table goes on, and the steady frames after it are plotted.
  TNvQXCSpinEdit& level = *dialog->MTTS_Edit;
  level.setFocus();
  level.selectAll();
  QTest::keyClicks(&level, "-20");
  EXPECT_EQ(level.GetValue(), -20);
  dialog->findChild<QPushButton*>("BitBtn1")->click();
  EXPECT_FALSE(dialog->isVisible());
  int emptied = 0, plotted = 0;
  ASSERT_TRUE(WaitPumping(
      [&] {
        if (Mode(-1) && w.Series6->Count() == 0 && Number(Cell(2, 1))) ++emptied;
        if (emptied && w.Series6->Count() > 20) ++plotted;
        return plotted > 0;
      },
      30000))
      << emptied;
  EXPECT_FLOAT_EQ(form->Link().UiSettings.MTTS, -20);
}

TEST_F(TableLiveTest, ImpedanceOfAnRclLine) {
  TTable_Graph& w = *form->Forms.Table_Graph;
  form->Start_Button->click();
  // Z, C and L per tone.
  Command(kCmdLineType | kCmdOwnGenerator | kCmdImpedance);
  ASSERT_TRUE(WaitPumping([&] { return Mode(-7) && Number(Cell(1, 5)); }, 40000))
      << Cell(1, 5).toStdString();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мГн"));
  EXPECT_EQ(Cell(1, 0), QString("Z,Ом"));
  EXPECT_GE(Cell(0, 1).trimmed().toDouble(), 100) << Cell(0, 1).toStdString();
  EXPECT_TRUE(Number(Cell(2, 5))) << Cell(2, 5).toStdString();
  EXPECT_TRUE(Number(Cell(11, 5))) << Cell(11, 5).toStdString();  // 3200 Hz: above resonance
  ASSERT_TRUE(WaitPumping([&] { return w.Series4->Count() > 5; }, 30000));
  EXPECT_GE(w.Series4->X(0), 100);
}

// O.81 over a band-limited line with the generator and the meter on it: the swept points show
// the line's response and group delay, relative to the reference frequencies.
class TableO81LiveTest : public TableLiveTest {
 protected:
  TableO81LiveTest() : TableLiveTest(BandLine()) {}
  static sim::Scenario BandLine() {
    sim::Scenario sc;
    sc.lossDb = 6;
    sc.delayMs = 0.5;
    sc.bandLimited = true;
    return sc;
  }
};

TEST_F(TableO81LiveTest, TheSweepShowsTheLinesResponseAndGroupDelay) {
  TTable_Graph& w = *form->Forms.Table_Graph;
  DeviceSettings& s = form->Link().UiSettings;
  s.StateGVP = 1900, s.StateAPC = 1020;
  form->Start_Button->click();
  Command(kCmdLineType | kCmdOwnGenerator | kCmdO81, 6);
  // The sweep runs 300 to 3400 Hz at 300 Hz/s, a point every 0.1 s: one pass takes 10.3 s.
  // O.81 cells: 38 points in groups of 10 rows, frequency, group delay and A(f) per group.
  auto at = [&](int k, int part) { return Cell(3 * (k / 10) + part, k % 10 + 1); };
  ASSERT_TRUE(WaitPumping(
      [&] {
        if (!Mode(-9)) return false;
        for (int k = 3; k <= 33; ++k)
          if (!Number(at(k, 1)) || !Number(at(k, 2))) return false;
        return true;
      },
      30000))
      << Cell(1, 4).toStdString();
  EXPECT_EQ(w.Table_Param->RowCount(), 11);
  EXPECT_EQ(Cell(9, 0), QString("Частота,Гц"));
  EXPECT_EQ(Cell(1, 0), QString("ГВП,мс"));
  EXPECT_EQ(form->Modul_Button->toolTip(), w.windowTitle());

  // What the line does at f: its group delay in ms (the 0.5 ms line plus the band filter's),
  // its gain in dB.
  const auto band = sim::BandLine(300, 3400);
  auto delay = [&](double f) {
    return 0.5 - std::arg(band(f + 1) / band(f - 1)) / (4 * M_PI) * 1e3;
  };
  auto gain = [&](double f) { return 20 * std::log10(std::abs(band(f))) - 6; };
  const double gain1020 = gain(1000) + 0.2 * (gain(1100) - gain(1000));
  for (int k = 3; k <= 33; ++k) {
    const double f = 100.0 * (k + 1);
    EXPECT_EQ(at(k, 0).trimmed().toDouble(), f);
    EXPECT_NEAR(at(k, 1).trimmed().toDouble(), delay(f) - delay(1900), 0.03) << f;
    EXPECT_NEAR(at(k, 2).trimmed().toDouble(), gain(f) - gain1020, 0.3) << f;
  }
  // The band's edges as an operator reads them: more delay at 400 Hz, less level at 3400 Hz.
  EXPECT_GT(at(3, 1).trimmed().toDouble(), 0.1);
  EXPECT_LT(at(33, 2).trimmed().toDouble(), -2);
  EXPECT_GE(w.Series4->Count(), 31);
  EXPECT_GE(w.Series6->Count(), 31);
}

}  // namespace
}  // namespace vrk
