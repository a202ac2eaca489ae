// The measurement windows as the main window builds them: a frame's values, the signal change
// that enables their fields and arranges them, the jitter spectra, the sine panel and the
// renamed spectrum command.
#include "mainwin/views_setup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <memory>

#include "controls/dialogs.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin_test_util.h"
#include "platform/work_mutex.h"
#include "session/session_state.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/scale_label.h"
#include "views/spectrum_form.h"

namespace vrk {
namespace {

class ViewsSetupTest : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    form = MakeForm();
    form->resize(1200, 900);
    for (auto create : {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
                        CreateOscillogramWindow, CreateScaleLabelWindow})
      create(form.get());
    form->show();  // as start-up shows them, with the main window
    QApplication::processEvents();
    form->SessionState.LastSignalType = -999;
    form->SessionState.LastLineType = 10;
    form->Shared().StartTimeKnown = 1;
    r.LineType = 4;
  }
  void TearDown() override { form.reset(); }
  // Presents r as the record the link handed over.
  void Show() {
    form->Link().ResultsBlock = r;
    form->ShowFrame(form->Link().ResultsBlock, DeviceSettings{}, true, 0, 0);
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  TResultsBlock r{};
};

TEST_F(ViewsSetupTest, EveryWindowHasItsCommandAndItsSlot) {
  for (ViewWindow v : {ViewWindow::Result, ViewWindow::Rand, ViewWindow::Spectr, ViewWindow::Signal,
                       ViewWindow::Param})
    EXPECT_NE(form->GetViewWindow(v), nullptr);
  EXPECT_TRUE(form->Result_Button->isEnabled());
  EXPECT_TRUE(form->Random_Button->isEnabled());
  EXPECT_TRUE(form->Spectr_Item->isEnabled());
  EXPECT_TRUE(form->Signal_Item->isEnabled());
  // The large digits are a window of their own, above the MDI area.
  EXPECT_FALSE(form->MdiArea->subWindowList().contains(
      qobject_cast<QMdiSubWindow*>(form->Forms.FormScaleLabel->parentWidget())));
  EXPECT_TRUE(form->Forms.FormScaleLabel->isWindow());
  // Below the main parameters at the top right: the spectrum, sharing its width.
  const QRect result = form->Forms.Form_Result->Frame()->geometry();
  EXPECT_EQ(result.right() + 1, form->MdiArea->width() - 5);
  EXPECT_EQ(form->Forms.Form_Bar->Frame()->geometry().top(), result.height());
  EXPECT_EQ(form->Forms.Form_Bar->Frame()->width(), result.width());
}

TEST_F(ViewsSetupTest, ASineFrameEnablesItsFieldsArrangesTheWindowsAndFillsTheJitterCharts) {
  form->Options.AutoChangeForm = true;
  form->Forms.Form_Result->Placements[7] = {50, 60, 200, 400, 1};
  r.SignalType = r.ResultCode = 326;
  r.SineMain.SignalLevel = -10.04f;
  r.PhaseJitterSpectrum[16] = 450;  // 50 Hz
  Show();
  EXPECT_TRUE(form->Forms.Form_Result->signal->isEnabled());
  EXPECT_FALSE(form->Forms.Form_Result->Att_ECHO->isEnabled());
  EXPECT_EQ(form->Forms.Form_Result->signal->text(), QString("-10.04"));
  EXPECT_EQ(form->Forms.Form_Result->Frame()->geometry(), QRect(60, 50, 400, 200));
  ASSERT_EQ(form->Forms.Rand_Form->Series2->Count(), 1);
  EXPECT_DOUBLE_EQ(form->Forms.Rand_Form->Series2->X(0), 50);
  EXPECT_DOUBLE_EQ(form->Forms.Rand_Form->Series2->Y(0), 1.5);

  // A noise frame hides the sine panel; the large digits follow the presented frame.
  form->Forms.FormScaleLabel->ShowScaleLabel(2);
  r.SignalType = r.ResultCode = 0;
  r.NoiseMain.Noise = -61.5f;
  Show();
  EXPECT_TRUE(form->Forms.Rand_Form->Panel1->isHidden());
  EXPECT_FALSE(form->Forms.Form_Result->signal->isEnabled());
  EXPECT_EQ(form->Forms.FormScaleLabel->Label2->text(), QString::fromUtf8("-61.50 дБм"));
}

TEST_F(ViewsSetupTest, EchoRenamesTheSpectrumCommandAndASessionSetsItUpAgain) {
  r.SignalType = -6;
  {
    WorkLock lock(form->Link().Mutex, 1000);
    form->Link().ResultsBlock = r;
  }
  form->Start_Button->setEnabled(false);  // as while a session runs
  form->Forms.Form_Bar->UpdateGraph();
  EXPECT_EQ(form->Spectr_Item->text(), QString::fromUtf8("Эхограмма"));
  EXPECT_EQ(form->Spectr_Button->toolTip(), QString::fromUtf8("Эхограмма"));
  form->ClearSessionData();
  EXPECT_EQ(form->Forms.Form_Bar->LastMode, -999);
  form->Start_Button->setEnabled(true);
}

TEST_F(ViewsSetupTest, LabelsShowTheirTrendsColour) {
  ASSERT_EQ(form->Shared().TrendSourceControl(0), form->Forms.Form_Result->Label25);
  ASSERT_EQ(form->Shared().TrendSourceControl(47), form->Forms.Rand_Form->SourceOf(47));
  SelectTrendParam(form->Shared(), 20, 0x0000FF);  // red, from the catalogue
  EXPECT_EQ(form->Forms.Rand_Form->SourceOf(20)->palette().color(QPalette::WindowText),
            QColor(255, 0, 0));
}

}  // namespace
}  // namespace vrk
