#pragma once

// TForm1: the start-up splash. It covers the screen while the windows are built and shows the
// progress in per cent.

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace vrk {

class TLabel3D;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // programDir: the program folder with a trailing slash (where "picture.jpg" may be).
  explicit TForm1(const QString& programDir, QWidget* owner = nullptr);
  ~TForm1() override;

  // Lays the controls out for a screen of that size.
  void LayoutForScreen(QSize screen);

  // Sets or steps the bar, writes the progress text and lets the splash repaint.
  void SetProgress(int position);
  void StepProgress(int delta);

  QLabel* Image1;
  TLabel3D* Label3D1;
  QLabel* Label3;
  QFrame* Panel1;
  QLabel* Label2;
  QLabel* Label1;
  QProgressBar* ProgressBar1;

 signals:
  // Sent as the splash is destroyed, with the last text of its progress label.
  void Closed(const QString& lastText);
};

}  // namespace vrk
