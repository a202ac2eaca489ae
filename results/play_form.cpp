#include "results/play_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/help_service.h"
#include "controls/panel.h"
#include "mainwin/main_form.h"
#include "mainwin/session_state.h"
#include "mainwin/session_threads.h"
#include "results/result_files.h"

namespace vrk {

TPlayForm::TPlayForm(TMainForm& main, TResultFiles& files)
    : QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint), main_(main), files_(files) {
  setObjectName("PlayForm");
  setAttribute(Qt::WA_DeleteOnClose);
  HelpService::SetHelpContext(this, 106);
  main_.Link().FrameStepHeld = 0;
  files_.Advance = 1;
  PlayLabel = new QLabel(this);
  PlayLabel->setObjectName("PlayLabel");
  PlayLabel->setAlignment(Qt::AlignCenter);
  PlayLabel->setWordWrap(true);
  PlayLabel->setToolTip(QString::fromUtf8("Комментарий"));
  Play_Panel = new TPanel(this, 70);
  Play_Panel->setObjectName("Play_Panel");
  Play_Panel->setToolTip(QString::fromUtf8("Время"));
  Date_Panel = new TPanel(this, 90);
  Date_Panel->setObjectName("Date_Panel");
  Date_Panel->setToolTip(QString::fromUtf8("Дата"));
  Play_Bar = new QScrollBar(Qt::Horizontal, this);
  Play_Bar->setObjectName("Play_Bar");
  Play_Bar->setSingleStep(1);
  Play_Bar->setPageStep(1);
  Play_Bar->setEnabled(false);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  auto button = [this](const char* name, const char* hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(style()->standardIcon(icon));
    ToolBar1->addWidget(b);
    return b;
  };
  ToolButton1 = button("ToolButton1", "Воспроизведение", QStyle::SP_MediaPlay);
  ToolButton2 = button("ToolButton2", "Пауза", QStyle::SP_MediaPause);
  ToolButton4 = button("ToolButton4", "Покадровый просмотр", QStyle::SP_MediaSeekForward);
  ToolButton1->setCheckable(true);
  ToolButton2->setCheckable(true);
  ToolButton1->setAutoExclusive(true);
  ToolButton2->setAutoExclusive(true);
  // Held by the mouse's left button or by Space while it has the focus.
  ToolButton4->setFocusPolicy(Qt::StrongFocus);
  // The toolbar sits level with the date panel, 5 pixels to its right.
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  row->addWidget(Play_Panel);
  row->addWidget(Date_Panel);
  row->addWidget(ToolBar1);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(PlayLabel);
  layout->addLayout(row);
  layout->addWidget(Play_Bar);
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
