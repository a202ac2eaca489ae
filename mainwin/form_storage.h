#pragma once

// Window and toolbar layout storage in an ini file: the frame's state and position and a list
// of stored properties "Name.Property" of its toolbars (Visible, Top, Left, Enabled) and menu
// items (Checked).

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QToolBar;

namespace vrk {

class TFormStorage {
 public:
  QString IniFileName;
  QString IniSection;
  QStringList StoredProps;
  // The objects the stored names stand for. A name is the file's key, which layouts users
  // already have rely on; the form hands over its members under it, so a renamed control keeps
  // its stored place.
  std::map<QString, QToolBar*> ToolBars;
  std::map<QString, QAction*> Actions;
  // Runs after a restore that found stored values.
  std::function<void()> OnRestorePlacement;

  // Nothing is written into a file that was refused for its size.
  void SavePlacement(QMainWindow* form) const;
  // False (and nothing changed) when the file holds no stored layout yet, or when it is far
  // larger than the format can hold: then it is not read (see Refusal).
  bool RestorePlacement(QMainWindow* form) const;
  // Why the file was not read, for the operator; empty when it was.
  QString Refusal() const { return refusal_; }

 private:
  bool Oversized() const;
  mutable bool refused_ = false;
  mutable QString refusal_;
};

}  // namespace vrk
