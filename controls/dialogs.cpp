#include "controls/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>

#include "controls/string_table.h"

namespace vrk {
namespace {

Dialogs* g_installed = nullptr;

constexpr int kCaptionRoom = 120;  // a title bar's icon and buttons

// A box narrower than its caption has the caption cut by the window manager ("Анализатор VRK-...
// инициализации!"): the box is made as wide as the caption in a bold title font, with room for
// the title bar's icon and buttons.
void WidenForCaption(QMessageBox& box, const QString& caption) {
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  if (!label) return;
  QFont title = box.font();
  title.setBold(true);
  const int icon =
      box.iconPixmap().width() + 2 * box.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
  const int width = QFontMetrics(title).horizontalAdvance(caption) + kCaptionRoom - icon;
  // Only ever wider: a minimum below the text's own width would cut the text instead.
  if (width > label->sizeHint().width()) label->setMinimumWidth(width);
}

QFileDialog::Options FileOptions() {
  // The descriptions already show their patterns as the program words them ("( *.cfg)"); the
  // patterns Qt needs after them would show them twice.
  return QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails;
}

QString RunFileDialog(QWidget* parent, const FileDialogRequest& r, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, r.title, r.folder);
  dialog.setOptions(FileOptions());
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
  const QStringList filters = QtNameFilters(r.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = r.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

Dialogs& CurrentDialogs() {
  static QtDialogs qt;
  return g_installed ? *g_installed : qt;
}

void SetDialogs(Dialogs* dialogs) {
  g_installed = dialogs;
}

bool AskReplaceFile(QWidget* owner, const QString& path) {
  return CurrentDialogs().MessageBox(owner, LoadStr(174) + " '" + path + "' " + LoadStr(175),
                                     LoadStr(7), MsgButtons::YesNo, MsgIcon::Warning) == IdYes;
}

QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    result << parts[i].trimmed() + " (" + patterns.trimmed() + ")";
  }
  return result;
}

int QtDialogs::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                          MsgButtons buttons, MsgIcon icon) {
  QMessageBox box(parent);
  box.setWindowTitle(caption);
  box.setText(text);
  switch (icon) {
    case MsgIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case MsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MsgButtons::RetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      break;
  }
  WidenForCaption(box, caption);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return IdOk;
    case QMessageBox::Yes:
      return IdYes;
    case QMessageBox::No:
      return IdNo;
    case QMessageBox::Retry:
      return IdRetry;
    default:
      return IdCancel;
  }
}

QString QtDialogs::OpenFile(QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtDialogs::SaveFile(QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

bool QtDialogs::ChooseColor(QWidget* parent, const QString& caption, QColor& color) {
  const QColor chosen = QColorDialog::getColor(color, parent, caption);
  if (!chosen.isValid()) return false;
  color = chosen;
  return true;
}

bool QtDialogs::ChoosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

int ScriptedDialogs::MessageBox(QWidget*, const QString& text, const QString& caption,
                                MsgButtons buttons, MsgIcon icon) {
  shown.push_back({Kind::Message, text, caption, buttons, icon, {}});
  if (!messageAnswers.empty()) {
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
  }
  switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
      return IdOk;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
      return IdYes;
    case MsgButtons::RetryCancel:
      return IdRetry;
  }
  return IdOk;
}

QString ScriptedDialogs::NextFile(Kind kind, const FileDialogRequest& request) {
  shown.push_back({kind, request.title, request.folder, MsgButtons::Ok, MsgIcon::None, request});
  if (fileAnswers.empty()) return {};
  QString answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

QString ScriptedDialogs::OpenFile(QWidget*, const FileDialogRequest& request) {
  return NextFile(Kind::Open, request);
}

QString ScriptedDialogs::SaveFile(QWidget*, const FileDialogRequest& request) {
  return NextFile(Kind::Save, request);
}

bool ScriptedDialogs::ChooseColor(QWidget*, const QString& caption, QColor& color) {
  shown.push_back({Kind::Color, caption, {}, MsgButtons::Ok, MsgIcon::None, {}});
  if (colorAnswers.empty()) return false;
  const QColor answer = colorAnswers.front();
  colorAnswers.pop_front();
  if (!answer.isValid()) return false;
  color = answer;
  return true;
}

}  // namespace vrk

namespace vrk {

bool ScriptedDialogs::ChoosePrinter(QWidget*, QPrinter&) {
  shown.push_back({Kind::Print, {}, {}, MsgButtons::Ok, MsgIcon::None, {}});
  if (printAnswers.empty()) return false;
  const bool answer = printAnswers.front();
  printAnswers.pop_front();
  return answer;
}

}  // namespace vrk
