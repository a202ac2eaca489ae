/*
 * Asks for a comment in a small dialog and passes it on when the dialog closes. The paths out meet
 * in done(), which calls AppendTrailer at most once, so the owner has to set that callback before
 * the dialog closes.
 */
#include "results/form_save.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/help_service.h"
#include "platform/code_page.h"

namespace vrk {

TFormSave::TFormSave(QWidget* owner) : QDialog(owner) {
  setObjectName("FormSave");
  setWindowTitle(QString::fromUtf8("Сохранение результатов в файл"));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  HelpService::SetHelpContext(this, 105);
  Label2 = new QLabel(QString::fromUtf8("Комментарий"), this);
  Label2->setObjectName("Label2");
  // The field starts with one blank, which is passed on if the user types nothing.
  CommentEdit = new QLineEdit(" ", this);
  CommentEdit->setObjectName("CommentEdit");
  // At one byte per character in windows-1251, 31 characters leave room for the closing zero in
  // the 32-byte trailer.
  CommentEdit->setMaxLength(31);
  CommentEdit->setMinimumWidth(260);
  Button1 = new QPushButton(QString::fromUtf8("Закрыть"), this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton(QString::fromUtf8("Помощь"), this);
  Button2->setObjectName("Button2");
  Button2->setEnabled(HelpService::Installed());
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label2);
  layout->addWidget(CommentEdit);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TFormSave::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormSave::Button2Click);
}

void TFormSave::Button1Click() {
  done(1);
}

void TFormSave::Button2Click() {
  HelpService::HelpContext(105);
}

void TFormSave::done(int result) {
  // The close box, Escape and the button alike: the pair's last 32 bytes are its comment.
  if (!appended_ && AppendTrailer) {
    // Set before the call, so that closing again from inside the callback cannot append a second
    // trailer.
    appended_ = true;
    AppendTrailer(FromUtf8(CommentEdit->text().toStdString(), CodePage::Windows1251));
  }
  QDialog::done(result);
}

}  // namespace vrk
