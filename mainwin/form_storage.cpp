#include "mainwin/form_storage.h"

#include <QAction>
#include <QMainWindow>
#include <QSettings>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ini_file.h"

namespace vrk {
namespace {

struct Prop {
  QString object;
  QString property;
};

Prop Split(const QString& key) {
  const int dot = key.lastIndexOf('.');
  return {key.left(dot), key.mid(dot + 1)};
}

}  // namespace

bool TFormStorage::Oversized() const {
  return refused_ || OversizedIniFile(IniFileName.toStdString()) != 0;
}

void TFormStorage::SavePlacement(QMainWindow* form) const {
  // The layout would be written by reading the whole file first, and kept beside what it holds.
  if (Oversized()) return;
  QSettings ini(IniFileName, QSettings::IniFormat);
  ini.beginGroup(IniSection);
  const Qt::WindowStates state = form->windowState();
  ini.setValue("WindowState", state & Qt::WindowMaximized   ? 2
                              : state & Qt::WindowMinimized ? 1
                                                            : 0);
  const QRect normal = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
  ini.setValue("Left", normal.x());
  ini.setValue("Top", normal.y());
  ini.setValue("Width", normal.width());
  ini.setValue("Height", normal.height());
  for (const QString& key : StoredProps) {
    const Prop p = Split(key);
    if (auto* tb = form->findChild<QToolBar*>(p.object)) {
      if (p.property == "Visible") ini.setValue(key, tb->isHidden() ? 0 : 1);
      if (p.property == "Top") ini.setValue(key, tb->y());
      if (p.property == "Left") ini.setValue(key, tb->x());
      if (p.property == "Enabled") ini.setValue(key, tb->isEnabled() ? 1 : 0);
    } else if (auto* action = form->findChild<QAction*>(p.object)) {
      if (p.property == "Checked") ini.setValue(key, action->isChecked() ? 1 : 0);
    }
  }
  ini.endGroup();
  ini.sync();
}

bool TFormStorage::RestorePlacement(QMainWindow* form) const {
  if (const long long size = OversizedIniFile(IniFileName.toStdString()); size != 0) {
    refused_ = true;
    refusal_ = QString::fromUtf8(
                   "Файл «%1» слишком велик (%2 байт, а в нём бывает не больше %3) и "
                   "не прочитан: расположение окон, порты и текст идентификации "
                   "анализатора взяты по умолчанию, и программа в этот файл не "
                   "пишет. Удалите или исправьте его.")
                   .arg(IniFileName)
                   .arg(size)
                   .arg(kIniFileSizeLimit);
    return false;
  }
  QSettings ini(IniFileName, QSettings::IniFormat);
  ini.beginGroup(IniSection);
  if (ini.childKeys().isEmpty()) return false;

  const int width = ini.value("Width", 0).toInt();
  const int height = ini.value("Height", 0).toInt();
  if (width > 0 && height > 0)
    form->setGeometry(ini.value("Left", 0).toInt(), ini.value("Top", 0).toInt(), width, height);
  const int state = ini.value("WindowState", 2).toInt();
  form->setWindowState(state == 2   ? Qt::WindowMaximized
                       : state == 1 ? Qt::WindowMinimized
                                    : Qt::WindowNoState);

  // Docked toolbars are laid out again in rows by their stored positions.
  struct Placed {
    QToolBar* toolbar;
    int top;
    int left;
    int order;
  };
  std::vector<Placed> placed;
  std::map<QToolBar*, int> seen;
  for (const QString& key : StoredProps) {
    const Prop p = Split(key);
    auto* tb = form->findChild<QToolBar*>(p.object);
    if (!tb || tb->isFloating() || form->toolBarArea(tb) != Qt::TopToolBarArea) continue;
    if (!seen.count(tb)) {
      seen[tb] = static_cast<int>(placed.size());
      placed.push_back({tb, tb->y(), tb->x(), static_cast<int>(placed.size())});
    }
    Placed& entry = placed[seen[tb]];
    if (p.property == "Top") entry.top = ini.value(key, entry.top).toInt();
    if (p.property == "Left") entry.left = ini.value(key, entry.left).toInt();
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  std::map<QToolBar*, bool> hidden;
  for (const Placed& entry : placed) {
    hidden[entry.toolbar] = entry.toolbar->isHidden();
    form->removeToolBar(entry.toolbar);
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (i > 0 && placed[i].top != placed[i - 1].top) form->addToolBarBreak(Qt::TopToolBarArea);
    form->addToolBar(Qt::TopToolBarArea, placed[i].toolbar);
    placed[i].toolbar->setHidden(hidden[placed[i].toolbar]);
  }

  for (const QString& key : StoredProps) {
    if (!ini.contains(key)) continue;
    const Prop p = Split(key);
    const bool on = ini.value(key).toInt() != 0;
    if (auto* tb = form->findChild<QToolBar*>(p.object)) {
      if (p.property == "Visible") tb->setHidden(!on);
      if (p.property == "Enabled") tb->setEnabled(on);
    } else if (auto* action = form->findChild<QAction*>(p.object)) {
      if (p.property == "Checked") action->setChecked(on);
    }
  }
  ini.endGroup();
  if (OnRestorePlacement) OnRestorePlacement();
  return true;
}

}  // namespace vrk
