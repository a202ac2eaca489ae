#include "results/play_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStyle>

#include "controls/help_service.h"
#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "mainwin/session_threads.h"
#include "results/result_files.h"

namespace vrk {

TPlayForm::TPlayForm(TMainForm& main, TResultFiles& files)
    : QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint), main_(main), files_(files) {
  setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  HelpService::SetHelpContext(this, 106);
  main_.Link().FrameStepHeld = 0;
  files_.Advance = 1;
  ToolButton1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  ToolButton2->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  ToolButton4->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  resize(320, sizeHint().height());
  if (QScreen* screen = main_.screen() ? main_.screen() : QApplication::primaryScreen())
    move(screen->availableGeometry().width() - width() - 20, 20);
  connect(ToolButton1, &QToolButton::clicked, this, &TPlayForm::ToolButton1Click);
  connect(ToolButton2, &QToolButton::clicked, this, &TPlayForm::ToolButton2Click);
  connect(ToolButton4, &QToolButton::pressed, this, &TPlayForm::ToolButton4MouseDown);
  connect(ToolButton4, &QToolButton::released, this, &TPlayForm::ToolButton4MouseUp);
  connect(Play_Bar, &QScrollBar::actionTriggered, this, &TPlayForm::Scrolled);
  connect(Play_Bar, &QScrollBar::sliderReleased, this, [this] {
    int position = Play_Bar->sliderPosition();
    Play_BarScroll(kEndScroll, position);
    Play_Bar->setValue(position);
  });
}

bool TPlayForm::DisplayExists() const {
  return main_.Threads && main_.Threads->DisplayThreadExists();
}

void TPlayForm::HoldDisplay(bool hold) {
  if (!DisplayExists()) return;
  // The display thread's suspension counts: hold it once, release it once.
  if (hold != main_.Threads->DisplaySuspended()) main_.Threads->SuspendDisplay(hold);
}

void TPlayForm::Scrolled(int action) {
  int position = Play_Bar->sliderPosition();
  const bool drag = action == QAbstractSlider::SliderMove;
  Play_BarScroll(drag ? 5 : 1, position);
  Play_Bar->setSliderPosition(position);
  // A click on the bar is a whole scroll: it ends at once.
  if (!drag && !Play_Bar->isSliderDown()) {
    Play_BarScroll(kEndScroll, position);
    Play_Bar->setValue(position);
  }
}

void TPlayForm::Play_BarScroll(int code, int& position) {
  if (!DisplayExists() || main_.Start_Button->isEnabled()) {
    position = 0;
    return;
  }
  files_.Advance = 0;
  if (position >= Play_Bar->maximum()) position = 0;
  if (main_.Threads->DisplaySuspended()) files_.ShowEntryTime(position);
  if (code == kEndScroll) {
    main_.Link().ResultsBlock.SignalType = -999;
    files_.Advance = 1;
  }
}

void TPlayForm::ToolButton1Click() {
  main_.Link().FrameStepHeld = 0;
  ToolButton1->setChecked(true);
  if (main_.Start_Button->isEnabled())
    main_.StartClick();
  else
    HoldDisplay(false);
}

void TPlayForm::ToolButton2Click() {
  ToolButton2->setChecked(true);
  HoldDisplay(true);
}

void TPlayForm::ToolButton4MouseDown() {
  main_.Link().FrameStepHeld = 1;
  HoldDisplay(false);
}

void TPlayForm::ToolButton4MouseUp() {
  main_.Link().FrameStepHeld = 0;
  if (!ToolButton1->isChecked()) HoldDisplay(true);
}

void TPlayForm::closeEvent(QCloseEvent* event) {
  if (SessionState.ReplayMode) main_.End_ButtonClick();
  if (SessionState.ReplayMode) {
    event->ignore();
    return;
  }
  files_.PlayFormClosed();
  event->accept();
}

}  // namespace vrk
