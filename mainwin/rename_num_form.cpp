/*
 * Builds a small dialog for entering a channel name. OK and Cancel only end it with an accepted or
 * rejected result; the text is neither checked nor stored here, so the caller has to read it from
 * the edit field before freeing the dialog.
 */
#include "mainwin/rename_num_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/help_service.h"

namespace vrk {

TFormNum::TFormNum(QWidget* owner) : QDialog(owner) {
  setObjectName("FormNum");
  setWindowTitle(QString::fromUtf8(" Переименование канала"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Label1 = new QLabel(QString::fromUtf8("Введите наименование канала:"), this);
  Label1->setObjectName("Label1");
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  // The field starts with one space, so accepting it untouched yields " " and not an empty string.
  Edit1 = new QLineEdit(" ", this);
  Edit1->setObjectName("Edit1");
  Edit1->setMaxLength(28);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Cancel", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn3 = new QPushButton("Help", this);
  BitBtn3->setObjectName("BitBtn3");
  // Checked once, at construction; a help service installed later does not enable the button of an
  // existing dialog.
  BitBtn3->setEnabled(HelpService::Installed());
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn3, &QPushButton::clicked, this,
          [this] { HelpService::HelpContext(HelpService::FindHelpContext(this)); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
}

}  // namespace vrk
