#pragma once

// TPlayForm: the replay window. It plays, pauses, steps and seeks a replayed pair by holding
// and releasing the display thread and by moving the position its next step reads.

#include <QWidget>
#include <atomic>
#include <cstdint>

class QLabel;
class QScrollBar;
class QToolBar;
class QToolButton;

namespace vrk {

class TMainForm;
class TPanel;
class TResultFiles;

class TPlayForm : public QWidget {
  Q_OBJECT

 public:
  TPlayForm(TMainForm& main, TResultFiles& files);

  QLabel* PlayLabel;
  TPanel* Play_Panel;
  TPanel* Date_Panel;
  QScrollBar* Play_Bar;
  QToolBar* ToolBar1;
  QToolButton* ToolButton1;  // play
  QToolButton* ToolButton2;  // pause
  QToolButton* ToolButton4;  // frame by frame, while held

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

  TMainForm& main_;
  TResultFiles& files_;
};

}  // namespace vrk
