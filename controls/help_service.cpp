#include "controls/help_service.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace vrk {
namespace {

QString& Folder() {
  static QString folder;
  return folder;
}

std::function<void(const QString&)>& Opener() {
  static std::function<void(const QString&)> opener;
  return opener;
}

constexpr const char* kProperty = "HelpContext";

}  // namespace

void HelpService::SetHelpFile(const QString& hlpPath) {
  QString base = hlpPath;
  if (base.endsWith(".hlp", Qt::CaseInsensitive)) base.chop(4);
  Folder() = base + ".help";
}

QString HelpService::HelpFolder() {
  return Folder();
}

namespace {

QString PagePath(HelpCommand command, int data) {
  if (Folder().isEmpty()) return {};
  QString page;
  switch (command) {
    case HELP_CONTEXT:
      page = QString::number(data) + ".html";
      break;
    case HELP_FINDER:
      page = "index.html";
      break;
    case HELP_HELPONHELP:
      page = "helponhelp.html";
      break;
  }
  return Folder() + "/" + page;
}

}  // namespace

bool HelpService::Installed() {
  return !Folder().isEmpty() && QFileInfo(Folder()).isDir();
}

bool HelpService::HasPage(HelpCommand command, int data) {
  const QString path = PagePath(command, data);
  return !path.isEmpty() && QFileInfo(path).isFile();
}

bool HelpService::Help(HelpCommand command, int data) {
  if (!HasPage(command, data)) return false;
  const QString path = PagePath(command, data);
  if (Opener())
    Opener()(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return true;
}

void HelpService::SetHelpContext(QWidget* widget, int context) {
  widget->setProperty(kProperty, context);
}

int HelpService::HelpContextOf(const QWidget* widget) {
  return widget ? widget->property(kProperty).toInt() : 0;
}

int HelpService::FindHelpContext(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (const int c = HelpContextOf(widget)) return c;
  return 0;
}

void HelpService::SetOpener(std::function<void(const QString&)> opener) {
  Opener() = std::move(opener);
}

}  // namespace vrk
