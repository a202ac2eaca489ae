// The frequency table window in a live session against the simulated analyser on a
// pseudo-terminal: every mode fills its grid and its chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <cmath>

#include "live_fixture.h"
#include "mainwin/main_form.h"
#include "mainwin/views_setup.h"
#include "mainwin_test_util.h"
#include "views/diagram_window.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

class TableLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  TableLiveTest() : LiveFixture(Line()) {}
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
    Table_Graph->parentWidget()->showNormal();
    QApplication::processEvents();
  }
  void TearDown() override {
    SetCharBuildSource({});
    Close();
  }
  void Command(uint16_t flags) {
    EditUiSettings(form->Link(), [&](DeviceSettings& d) {
      d.LineType = 4;
      d.CommandFlags |= kCmdLineType | flags;
    });
  }
  bool Mode(int t) { return Table_Graph->FilledMode == t; }
  QString Cell(int c, int r) const { return Table_Graph->Table_Param->Cell(c, r); }
  static bool Number(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
  }
  double delLev = 0.5;
};

TEST_F(TableLiveTest, NoiseSidebandsAndMultiFrequencyFillTheirModes) {
  TTable_Graph& w = *Table_Graph;
  EXPECT_TRUE(form->Modul_Button->isEnabled());
  EXPECT_TRUE(form->Modul_Item->isEnabled());
  form->Start_Button->click();
  Command(kCmdOwnGenerator | kCmdGeneratorOff);
  // Selective noise: 255 bands, levels in both columns.
  ASSERT_TRUE(WaitPumping([&] { return Mode(0) && w.Series1->Count() == 255; }, 30000));
  EXPECT_EQ(Cell(0, 1), QString("     25"));
  EXPECT_TRUE(Number(Cell(1, 10))) << Cell(1, 10).toStdString();
  EXPECT_TRUE(Number(Cell(2, 10)));
  EXPECT_EQ(form->Modul_Item->text(), QString("Селективные помехи"));

  // A tone with sidebands: the products 100 Hz off the tone stand out of the others.
  Command(kCmdOwnGenerator | kCmdSine);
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

  // The multi-frequency signal: the response of the tones and a level step that empties the
  // curves of one frame while the table goes on.
  Command(kCmdOwnGenerator | kCmdMultiTone);
  ASSERT_TRUE(WaitPumping([&] { return Mode(-1) && w.Series6->Count() > 20; }, 30000));
  EXPECT_EQ(w.windowTitle(), QString("ГВП,АЧХ,Сиг/Шум. Частотные характеристики(МЧС)."));
  EXPECT_TRUE(Number(Cell(2, 1))) << Cell(2, 1).toStdString();
  EXPECT_TRUE(Number(Cell(0, 1)));
  EditUiSettings(form->Link(), [](DeviceSettings& d) {
    d.MTTS = -20;
    d.CommandFlags |= kCmdOwnGenerator | kCmdMultiTone;
  });
  ASSERT_TRUE(WaitPumping([&] { return Mode(-1) && w.Series6->Count() == 0; }, 30000));
  EXPECT_TRUE(Number(Cell(2, 1)));
  ASSERT_TRUE(WaitPumping([&] { return w.Series6->Count() > 20; }, 30000));
}

TEST_F(TableLiveTest, ImpedanceOfAnRclLineThenO81) {
  TTable_Graph& w = *Table_Graph;
  form->Start_Button->click();
  // Z, C and L per tone.
  Command(kCmdOwnGenerator | kCmdImpedance);
  ASSERT_TRUE(WaitPumping([&] { return Mode(-7) && Number(Cell(1, 5)); }, 40000))
      << Cell(1, 5).toStdString();
  EXPECT_EQ(w.Chart1.RightAxis().Title(), QString("мГн"));
  EXPECT_EQ(Cell(1, 0), QString("Z,Ом"));
  EXPECT_GE(Cell(0, 1).trimmed().toDouble(), 100) << Cell(0, 1).toStdString();
  EXPECT_TRUE(Number(Cell(2, 5))) << Cell(2, 5).toStdString();
  EXPECT_TRUE(Number(Cell(11, 5))) << Cell(11, 5).toStdString();  // 3200 Hz: above resonance
  ASSERT_TRUE(WaitPumping([&] { return w.Series4->Count() > 5; }, 30000));
  EXPECT_GE(w.Series4->X(0), 100);

  // O.81 (after the impedance, as an operator goes on): its grid of 38 points in four groups.
  // (How soon the sweep's first points arrive depends on the simulated analyser's timing; the
  // curves from them are the window tests'.)
  Command(kCmdOwnGenerator | kCmdO81);
  ASSERT_TRUE(WaitPumping([&] { return Mode(-9) && Number(Cell(0, 1)); }, 40000))
      << Cell(0, 1).toStdString();
  EXPECT_EQ(w.Table_Param->RowCount(), 11);
  EXPECT_EQ(Cell(9, 0), QString("Частота,Гц"));
  EXPECT_EQ(Cell(1, 0), QString("ГВП,мс"));
  EXPECT_EQ(form->Modul_Button->toolTip(), w.windowTitle());
}

}  // namespace
}  // namespace vrk
