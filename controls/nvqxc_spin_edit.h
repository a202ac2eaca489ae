#pragma once

// TNvQXCSpinEdit: the numeric field of the settings dialogs and the main window. A one-line
// edit with up/down arrows holding a double with limits and a step; with the caret before a
// digit the arrows change that digit.

#include <QLineEdit>

class QToolButton;

namespace vrk {

class TNvQXCSpinEdit : public QLineEdit {
  Q_OBJECT
  // What a form's .ui file sets up, in this order.
  Q_PROPERTY(double MinValue READ GetMinValue WRITE SetMinValue)
  Q_PROPERTY(double MaxValue READ GetMaxValue WRITE SetMaxValue)
  Q_PROPERTY(double Increment READ GetIncrement WRITE SetIncrement)
  Q_PROPERTY(int MaxLength MEMBER MaxLength)
  Q_PROPERTY(double Value READ ShownValue WRITE SetValue)

 public:
  explicit TNvQXCSpinEdit(QWidget* owner = nullptr);

  double GetMinValue() const { return MinValue_; }
  double GetMaxValue() const { return MaxValue_; }
  void SetMinValue(double v);
  void SetMaxValue(double v);

  // Reading parses the text and, as a side effect, sets the step from the caret.
  double GetValue();
  // Writing limits the value, writes it as text and runs the change handler.
  void SetValue(double x);

  double GetIncrement() const { return Increment_; }
  void SetIncrement(double v) { Increment_ = v; }

  // Longest text that typing may produce; 0 = no limit.
  int MaxLength = 0;
  // False forbids typing (and paste and cut), but not the arrows.
  bool EditorEnabled = true;
  // Select the whole text when the field gets the focus by other means than the mouse.
  bool AutoSelect = true;

  double CheckValue(double x) const;
  void CheckLength();
  bool IsValidChar(QChar ch);

  void UpClick();
  void DownClick();

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  // The edit's change event: every change of the text, and every write of Value.
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutButtons();
  // The number shown, read without moving the step.
  double ShownValue() const;

  double MinValue_ = 0;
  double MaxValue_ = 0;
  double Increment_ = 1.0;
  bool DesignIncrementTaken_ = false;
  double DesignIncrement_ = 1.0;
  QToolButton* up_;
  QToolButton* down_;
};

// The number at the start of text as the field reads it: blanks skipped, ',' or '.' as the
// decimal separator, reading ends at the first character that cannot continue the number (a
// second separator included); no number gives 0.
double ParseFieldNumber(const QString& text);

}  // namespace vrk
