// The program settings in a live session against the simulated analyser: the automatic window
// change shows each signal kind's windows, and the dialog itself never talks to the analyser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "controls/mask_edit.h"
#include "live_fixture.h"
#include "mainwin/live_session.h"
#include "mainwin/settings_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "session/session_state.h"
#include "settings/settings_form.h"
#include "views/result_form.h"

namespace vrk {
namespace {

class SettingsLiveTest : public ::testing::Test, public LiveFixture {
 protected:
  SettingsLiveTest() : LiveFixture(NoiseOnly(-50)) {}
  void SetUp() override {
    ASSERT_TRUE(Open());
    for (auto create : {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
                        CreateOscillogramWindow, CreateTableWindow, CreateDiagLevWindow,
                        CreateKgDiagWindow, CreateFreqDiagWindow})
      create(form.get());
    dialog = static_cast<TForm_Settings*>(CreateSettingsForm(form.get()));
    // Frames presented, counted where the trends are fed.
    form->Hooks.UpdateTrends = [this,
                                previous = form->Hooks.UpdateTrends](const TrendInputs& frame) {
      ++presented;
      if (previous) previous(frame);
    };
    form->show();
    // Every window shown at first: the arrangement decides what stays.
    for (ViewWindow v : kViews) Frame(v)->showNormal();
    QApplication::processEvents();
  }
  void TearDown() override { Close(); }

  QWidget* Frame(ViewWindow v) { return MainArrangement(form.get()).ViewFrame(v); }
  // The bits of the windows that are not minimised.
  uint16_t Shown() {
    uint16_t bits = 0;
    for (ViewWindow v : kViews)
      if (!Frame(v)->isMinimized()) bits |= VisibilityBitOf(v);
    return bits;
  }
  int SignalType() { return form->SessionState.LastSignalType; }
  static constexpr ViewWindow kViews[] = {
      ViewWindow::Result, ViewWindow::Rand,   ViewWindow::Spectr,
      ViewWindow::Param,  ViewWindow::Signal, ViewWindow::Modul,
      ViewWindow::SN,     ViewWindow::Kg,     ViewWindow::SNF};
  static constexpr uint16_t kBuilt = 0x1FF;
  TForm_Settings* dialog = nullptr;
  int presented = 0;
};

TEST_F(SettingsLiveTest, AutomaticWindowChangeFollowsTheVisibilityPage) {
  ASSERT_TRUE(form->Options.AutoChangeForm);
  form->Start_Button->click();
  Command(kCmdLineType);
  // Noise: trends, the table, main parameters and random events.
  ASSERT_TRUE(WaitPumping([&] { return SignalType() == 0 && Shown() == (396 & kBuilt); }))
      << SignalType() << " " << Shown();

  Command(kCmdOwnGenerator | kCmdSine);
  ASSERT_TRUE(WaitPumping([&] { return SignalType() > 0 && Shown() == (390 & kBuilt); }))
      << SignalType() << " " << Shown();
  EXPECT_TRUE(Frame(ViewWindow::Signal)->isMinimized());
  EXPECT_TRUE(Frame(ViewWindow::SNF)->isMinimized());

  // The spectrum unticked for SIN: back to noise, then the sine again leaves it minimised.
  dialog->KindVis[1]->setChecked(true);
  dialog->SpVis_CheckBox->setChecked(false);
  ASSERT_EQ(dialog->WindowVisibility[1], 388);
  Command(kCmdOwnGenerator | kCmdGeneratorOff);
  ASSERT_TRUE(WaitPumping([&] { return SignalType() == 0 && Shown() == (396 & kBuilt); }))
      << SignalType() << " " << Shown();
  Command(kCmdOwnGenerator | kCmdSine);
  ASSERT_TRUE(WaitPumping([&] { return SignalType() > 0 && Shown() == (388 & kBuilt); }))
      << SignalType() << " " << Shown();
  EXPECT_TRUE(Frame(ViewWindow::Spectr)->isMinimized());
}

TEST_F(SettingsLiveTest, NothingInTheDialogReachesTheAnalyser) {
  form->Start_Button->click();
  Command(kCmdLineType | kCmdOwnGenerator | kCmdSine);
  ASSERT_TRUE(WaitPumping([&] { return SignalType() > 0; }));
  // Settled: the log stays put while frames go on.
  auto settled = [&] {
    const size_t n = sim.Commands().size();
    const int frames = presented;
    WaitPumping([&] { return presented >= frames + 5; });
    return sim.Commands().size() == n;
  };
  ASSERT_TRUE(WaitPumping(settled, 30000));
  const size_t before = sim.Commands().size();

  for (QCheckBox* b : dialog->findChildren<QCheckBox*>()) b->setChecked(!b->isChecked());
  for (QRadioButton* b : dialog->findChildren<QRadioButton*>()) b->setChecked(true);
  dialog->MaskEdit(4)->SetText("02.03.2004; 05:06:07");
  dialog->TimeInterval_CSpinEdit->setValue(30);
  dialog->SetExtraWord(0x3F);
  dialog->SetProtocolWord(0x107);
  SetChartColor(form->Shared(), 1, clWhite);
  const int frames = presented;
  ASSERT_TRUE(WaitPumping([&] { return presented >= frames + 10; }));
  EXPECT_EQ(sim.Commands().size(), before);
}

}  // namespace
}  // namespace vrk
