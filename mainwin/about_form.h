#pragma once

// TAboutForm: the About box with the program's title, version and build date. Shown modally;
// whoever shows it frees it afterwards.

#include <QDialog>

class QLabel;

namespace vrk {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* owner = nullptr);

  QLabel *Image1, *Label1, *Label4, *Label2, *Label8, *Label5, *Label3, *Label7;
};

}  // namespace vrk
