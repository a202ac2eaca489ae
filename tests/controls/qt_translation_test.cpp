// Qt's standard buttons speak Russian once the program loaded Qt's translation.
#include "controls/qt_translation.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "controls/dialogs.h"

namespace vrk {
namespace {

TEST(QtTranslation, MessageBoxButtonsInRussian) {
  ASSERT_TRUE(LoadQtTranslation()) << "qtbase_ru.qm is missing (qt6-translations-l10n)";
  EXPECT_TRUE(LoadQtTranslation());  // a second call keeps the one installed
  QStringList texts;
  QTimer poll;
  // The box is modal: read its buttons from inside its own event loop, then answer No.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll.stop();
    for (QAbstractButton* b : box->buttons()) texts << b->text().remove('&');
    box->button(QMessageBox::No)->click();
  });
  poll.start(10);
  QtDialogs dialogs;
  EXPECT_EQ(dialogs.MessageBox(nullptr, QString::fromUtf8("Вы хотите завершить работу?"),
                               QString::fromUtf8("Внимание!"), MsgButtons::YesNo, MsgIcon::Warning),
            IdNo);
  texts.sort();
  EXPECT_EQ(texts, QStringList({QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
}

}  // namespace
}  // namespace vrk
