/*
 * Writes the main window's bounds, state and toolbar and menu flags to an ini section and reads
 * them back, finding the object behind a "Name.Property" key in the maps the form fills in.
 * Restoring keeps a fixed order: size check, frame, re-docking of the top toolbars, visibility and
 * check marks, then the callback. A refusal for size is remembered in the object and blocks later
 * saves too.
 */
#include "mainwin/form_storage.h"

#include <QAction>
#include <QMainWindow>
#include <QSettings>
#include <QToolBar>
#include <map>
#include <vector>

#include "mainwin/core/frame_layout.h"
#include "platform/ini_file.h"

namespace vrk {
namespace {

struct Prop {
  QString object;
  QString property;
};

// Cuts at the last dot: "N26.Checked" gives "N26" and "Checked". A key without a dot comes back
// whole in both parts.
Prop Split(const QString& key) {
  const int dot = key.lastIndexOf('.');
  return {key.left(dot), key.mid(dot + 1)};
}

template <class T>
T* Named(const std::map<QString, T*>& objects, const QString& name) {
  const auto it = objects.find(name);
  return it == objects.end() ? nullptr : it->second;
}

}  // namespace

// Once RestorePlacement has refused the file, the answer stays true even if the file shrinks
// later; before that the size is looked up afresh.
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
  // A maximized window stores the bounds it returns to, not the screen-filling ones.
  const QRect normal = form->normalGeometry().isValid() ? form->normalGeometry() : form->geometry();
  ini.setValue("Left", normal.x());
  ini.setValue("Top", normal.y());
  ini.setValue("Width", normal.width());
  ini.setValue("Height", normal.height());
  for (const QString& key : StoredProps) {
    const Prop p = Split(key);
    if (auto* tb = Named(ToolBars, p.object)) {
      // isHidden is the toolbar's own setting; isVisible would also be false while the main window
      // is not shown.
      if (p.property == "Visible") ini.setValue(key, tb->isHidden() ? 0 : 1);
      if (p.property == "Top") ini.setValue(key, tb->y());
      if (p.property == "Left") ini.setValue(key, tb->x());
      if (p.property == "Enabled") ini.setValue(key, tb->isEnabled() ? 1 : 0);
    } else if (auto* action = Named(Actions, p.object)) {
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

  if (const auto g =
          RestoredFrameGeometry(ini.value("Left", 0).toInt(), ini.value("Top", 0).toInt(),
                                ini.value("Width", 0).toInt(), ini.value("Height", 0).toInt()))
    form->setGeometry(g->left, g->top, g->width, g->height);
  const int state = ini.value("WindowState", 2).toInt();
  form->setWindowState(state == 2   ? Qt::WindowMaximized
                       : state == 1 ? Qt::WindowMinimized
                                    : Qt::WindowNoState);

  // Docked toolbars are laid out again in rows by their stored positions.
  std::vector<QToolBar*> docked;
  std::vector<ToolbarPlace> places;
  std::map<QToolBar*, size_t> seen;
  for (const QString& key : StoredProps) {
    const Prop p = Split(key);
    auto* tb = Named(ToolBars, p.object);
    // Floating toolbars and those outside the top area keep their place, but still get Visible and
    // Enabled from the last loop.
    if (!tb || tb->isFloating() || form->toolBarArea(tb) != Qt::TopToolBarArea) continue;
    if (!seen.count(tb)) {
      seen[tb] = docked.size();
      docked.push_back(tb);
      // The current position stands in for a Top or Left key the file lacks.
      places.push_back({tb->y(), tb->x()});
    }
    ToolbarPlace& place = places[seen[tb]];
    if (p.property == "Top") place.top = ini.value(key, place.top).toInt();
    if (p.property == "Left") place.left = ini.value(key, place.left).toInt();
  }
  std::map<QToolBar*, bool> hidden;
  for (QToolBar* tb : docked) {
    // Taken before removeToolBar, which hides the toolbar; put back once it is docked again.
    hidden[tb] = tb->isHidden();
    form->removeToolBar(tb);
  }
  for (const DockedToolbar& d : ToolbarRows(places)) {
    QToolBar* tb = docked[static_cast<size_t>(d.index)];
    if (d.rowBreak) form->addToolBarBreak(Qt::TopToolBarArea);
    form->addToolBar(Qt::TopToolBarArea, tb);
    tb->setHidden(hidden[tb]);
  }

  // Runs after the re-docking, which would otherwise put the earlier hidden state back over the
  // stored one. An object whose key is absent keeps its state.
  for (const QString& key : StoredProps) {
    if (!ini.contains(key)) continue;
    const Prop p = Split(key);
    const bool on = ini.value(key).toInt() != 0;
    if (auto* tb = Named(ToolBars, p.object)) {
      if (p.property == "Visible") tb->setHidden(!on);
      if (p.property == "Enabled") tb->setEnabled(on);
    } else if (auto* action = Named(Actions, p.object)) {
      // setChecked does not emit triggered, so handlers connected to that signal do not run here.
      if (p.property == "Checked") action->setChecked(on);
    }
  }
  ini.endGroup();
  if (OnRestorePlacement) OnRestorePlacement();
  return true;
}

}  // namespace vrk
