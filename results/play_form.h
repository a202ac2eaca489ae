#pragma once

// TPlayForm: the replay window. It plays, pauses, steps and seeks a replayed pair by holding
// and releasing the display thread and by moving the position its next step reads.

#include <QWidget>
#include <atomic>
#include <cstdint>

#include "ui_play_form.h"

namespace vrk {

class Session;
class TResultFiles;

// The window's controls are its form's members, with their designer names: ToolButton1 plays,
// ToolButton2 pauses, ToolButton4 steps frame by frame while it is held (by the mouse's left
// button or by Space while it has the focus).
class TPlayForm : public QWidget, public Ui::PlayForm {
  Q_OBJECT

 public:
  TPlayForm(Session& session, TResultFiles& files);

  // Scroll codes as the position bar reports them; 8 ends a scroll.
  static constexpr int kEndScroll = 8;
  void Play_BarScroll(int code, int& position);
  void ToolButton1Click();
  void ToolButton2Click();
  void ToolButton4MouseDown();
  void ToolButton4MouseUp();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Scrolled(int action);
  bool DisplayExists() const;
  void HoldDisplay(bool hold);

  Session& session_;
  TResultFiles& files_;
};

}  // namespace vrk
