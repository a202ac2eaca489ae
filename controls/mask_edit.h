#pragma once

// TMaskEdit: a one-line edit with an input mask written the old way ("!900:00:00;1;_": '0' a
// required digit, '9' an optional one, '!' optional characters as leading blanks, then the
// save-literals flag and the blank character), translated to Qt's mask language.

#include <QLineEdit>

namespace vrk {

class TMaskEdit : public QLineEdit {
  Q_OBJECT
  // What a form's .ui file sets up, in this order.
  Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
  Q_PROPERTY(QString Text READ Text WRITE SetText)

 public:
  explicit TMaskEdit(QWidget* owner = nullptr);

  void SetEditMask(const QString& mask);
  QString EditMask() const { return mask_; }
  // The text as the field holds it: every position of the mask, blanks as ' '.
  QString Text() const;
  // Sets the text (leading blanks dropped, as the optional positions hold them) when it differs
  // from the shown one; the change handler runs only then.
  void SetText(const QString& text);

 signals:
  void Change();

 private:
  QString mask_;
  QChar blank_ = '_';
};

// The Qt input mask of an old-style mask ("!900:00:00;1;_" -> "099:99:99;_").
QString TranslateEditMask(const QString& mask);

}  // namespace vrk
