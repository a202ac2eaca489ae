/*
 * Ties a view window to its MDI frame, or lets it act as its own frame when it has none. A parent
 * change makes WatchFrame follow the new frame, whose moves, resizes and activation then reach
 * WMMoveSize and FormActivate. Keys arrive from the window itself or from controls given to
 * RouteKeys, and both ways end in FormKeyDown.
 */
#include "views/mdi_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include "views/chart_helpers.h"
#include "views/chart_window_host.h"
#include "views/keys.h"

namespace vrk {

MdiView::MdiView(QWidget* parent) : QWidget(parent) {}

MdiView::~MdiView() {
  if (watched_) watched_->removeEventFilter(this);
}

void MdiView::FormActivate() {
  Host().CheckBar(this);
}

void MdiView::FormKeyDown(int key, int shift) {
  ChartWindowKeys(key, shift, this);
}

void MdiView::WMMoveSize() {
  StoreWindowPlacement(*Frame(), Placements, Host().SignalType());
}

QWidget* MdiView::Frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

const QWidget* MdiView::Frame() const {
  if (auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

void MdiView::RouteKeys(QWidget* control) {
  control->installEventFilter(this);
}

void MdiView::keyPressEvent(QKeyEvent* e) {
  const int key = VirtualKeyOf(*e);
  if (key == 0) {
    QWidget::keyPressEvent(e);
    return;
  }
  FormKeyDown(key, ShiftStateOf(e->modifiers()));
}

void MdiView::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Inside a frame this event only tells the position within it; the frame's own events, seen in
  // eventFilter, store the placement then.
  if (Frame() == this) WMMoveSize();
}

void MdiView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (Frame() == this) WMMoveSize();
}

bool MdiView::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange) WatchFrame();
  return QWidget::event(e);
}

void MdiView::WatchFrame() {
  // The old frame is let go first, otherwise its activation would still call FormActivate, and a
  // return to it would connect the signal twice.
  if (watched_) {
    watched_->removeEventFilter(this);
    QObject::disconnect(watched_, nullptr, this, nullptr);
  }
  watched_ = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!watched_) return;
  watched_->installEventFilter(this);
  QObject::connect(watched_, &QMdiSubWindow::windowStateChanged, this,
                   [this](Qt::WindowStates before, Qt::WindowStates now) {
                     if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) FormActivate();
                   });
}

bool MdiView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watched_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
    WMMoveSize();
  int key = 0, shift = 0;
  // The frame is filtered for its geometry only, so its key events are excluded here. Returning
  // true keeps a handled key from the control.
  if (watched != watched_ && watched->isWidgetType() && ControlKeyForWindow(*e, key, shift)) {
    FormKeyDown(key, shift);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vrk
