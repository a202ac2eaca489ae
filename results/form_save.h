#pragma once

// TFormSave: the comment of the results being saved. Every way of closing it appends the
// comment trailer to the temporary data file, so a saved pair always ends in its comment.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vrk {

class TFormSave : public QDialog {
  Q_OBJECT

 public:
  explicit TFormSave(QWidget* owner = nullptr);

  QLabel* Label2;
  QLineEdit* CommentEdit;
  QPushButton* Button1;
  QPushButton* Button2;

  // Called once, when the dialog closes, with the comment in windows-1251.
  std::function<void(const std::string& comment)> AppendTrailer;

  void Button1Click();
  void Button2Click();

 protected:
  void done(int result) override;

 private:
  bool appended_ = false;
};

}  // namespace vrk
