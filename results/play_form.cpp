/*
 * Steers a running replay from a small tool window by suspending and resuming the display thread
 * and by setting the position that the next step reads. The button handlers work through
 * HoldDisplay, and the scroll handlers go through Play_BarScroll, which may change the position it
 * is given. Two shared flags matter: FrameStepHeld is set while the step button is down, and
 * files_.Advance is 0 during a scroll, so the record readers stop before decoding until the scroll
 * has ended.
 */
#include "results/play_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStyle>

#include "controls/help_service.h"
#include "results/result_files.h"
#include "session/session.h"
#include "session/session_threads.h"

namespace vrk {

TPlayForm::TPlayForm(Session& session, TResultFiles& files)
    : QWidget(session.Window().Widget(), Qt::Tool | Qt::WindowStaysOnTopHint),
      session_(session),
      files_(files) {
  setupUi(this);
  // Closing destroys the form, so closeEvent must tell the TResultFiles object through
  // PlayFormClosed to drop its pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  HelpService::SetHelpContext(this, 106);
  session_.Link().FrameStepHeld = 0;
  files_.Advance = 1;
  ToolButton1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  ToolButton2->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
  ToolButton4->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
  resize(320, sizeHint().height());
  QWidget* main = session_.Window().Widget();
  if (QScreen* screen = main->screen() ? main->screen() : QApplication::primaryScreen())
    move(screen->availableGeometry().width() - width() - 20, 20);
  connect(ToolButton1, &QToolButton::clicked, this, &TPlayForm::ToolButton1Click);
  connect(ToolButton2, &QToolButton::clicked, this, &TPlayForm::ToolButton2Click);
  connect(ToolButton4, &QToolButton::pressed, this, &TPlayForm::ToolButton4MouseDown);
  connect(ToolButton4, &QToolButton::released, this, &TPlayForm::ToolButton4MouseUp);
  connect(Play_Bar, &QScrollBar::actionTriggered, this, &TPlayForm::Scrolled);
  // The bar shows the session's replay position; where the user moves it, the next step reads.
  connect(Play_Bar, &QScrollBar::valueChanged, this,
          [this](int value) { session_.Replay.Entry = value; });
  connect(Play_Bar, &QScrollBar::sliderReleased, this, [this] {
    int position = Play_Bar->sliderPosition();
    Play_BarScroll(kEndScroll, position);
    Play_Bar->setValue(position);
  });
}

bool TPlayForm::DisplayExists() const {
  return session_.Threads && session_.Threads->DisplayThreadExists();
}

void TPlayForm::HoldDisplay(bool hold) {
  if (!DisplayExists()) return;
  // The display thread's suspension counts: hold it once, release it once.
  if (hold != session_.Threads->DisplaySuspended()) session_.Threads->SuspendDisplay(hold);
}

void TPlayForm::Scrolled(int action) {
  // actionTriggered arrives before the bar takes its new value, so the requested position can
  // still be replaced below.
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
  if (!DisplayExists() || session_.Window().StartEnabled()) {
    position = 0;
    return;
  }
  files_.Advance = 0;
  // The maximum equals the number of entries, one past the last index: with 50 entries a scroll to
  // 50 becomes 0.
  if (position >= Play_Bar->maximum()) position = 0;
  if (session_.Threads->DisplaySuspended()) files_.ShowEntryTime(position);
  if (code == kEndScroll) {
    // With -999 here, ReadRecordWin skips records after a seek until one brings its own signal
    // type.
    session_.Link().ResultsBlock.SignalType = -999;
    files_.Advance = 1;
  }
}

void TPlayForm::ToolButton1Click() {
  session_.Link().FrameStepHeld = 0;
  ToolButton1->setChecked(true);
  if (session_.Window().StartEnabled())
    session_.Window().StartClick();
  else
    HoldDisplay(false);
}

void TPlayForm::ToolButton2Click() {
  ToolButton2->setChecked(true);
  HoldDisplay(true);
}

void TPlayForm::ToolButton4MouseDown() {
  session_.Link().FrameStepHeld = 1;
  HoldDisplay(false);
}

void TPlayForm::ToolButton4MouseUp() {
  session_.Link().FrameStepHeld = 0;
  // A step made during play leaves play running; from a pause, the thread is held again.
  if (!ToolButton1->isChecked()) HoldDisplay(true);
}

void TPlayForm::closeEvent(QCloseEvent* event) {
  if (session_.SessionState.ReplayMode) session_.Window().End_ButtonClick();
  // The flag is read again because End_ButtonClick may have changed it. While it is still set the
  // window stays open, and ReplayEnded closes it later.
  if (session_.SessionState.ReplayMode) {
    event->ignore();
    return;
  }
  files_.PlayFormClosed();
  event->accept();
}

}  // namespace vrk
