#pragma once

// Window and toolbar layout storage in an ini file: the frame's state and position and a list
// of stored properties "Name.Property" of its toolbars (Visible, Top, Left, Enabled) and menu
// items (Checked).

#include <QString>
#include <QStringList>
#include <functional>

class QMainWindow;

namespace vrk {

class TFormStorage {
 public:
  QString IniFileName;
  QString IniSection;
  QStringList StoredProps;
  // Runs after a restore that found stored values.
  std::function<void()> OnRestorePlacement;

  void SavePlacement(QMainWindow* form) const;
  // False (and nothing changed) when the file holds no stored layout yet.
  bool RestorePlacement(QMainWindow* form) const;
};

}  // namespace vrk
