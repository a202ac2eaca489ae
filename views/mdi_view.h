#pragma once
// What every view window shares with the MDI frame around it: the placement slots stored on
// each move and resize, the activation that binds the chart toolbars, and the keys of its
// read-only edits routed to the window's key handler.
#include <QWidget>

#include "views/window_placement.h"

class QMdiSubWindow;

namespace vrk {

class MdiView : public QWidget {
 public:
  explicit MdiView(QWidget* parent = nullptr);
  ~MdiView() override;

  vrk::Placements Placements;

  virtual void FormActivate();
  virtual void FormKeyDown(int key, int shift);
  virtual void WMMoveSize();

  // The MDI frame around this window when there is one, else the window itself.
  QWidget* Frame();
  const QWidget* Frame() const;

 protected:
  // Key presses of the control go to FormKeyDown (a read-only edit keeps no shortcut).
  void RouteKeys(QWidget* control);

  void keyPressEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void WatchFrame();
  QMdiSubWindow* watched_ = nullptr;
};

}  // namespace vrk
