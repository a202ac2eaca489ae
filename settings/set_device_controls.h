#pragma once

// Small builders and colour helpers the dialog's pages share.

#include <QColor>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vrk {

class TNvQXCSpinEdit;

// A numeric edit with its designer name, limits, default, step and longest typed text.
TNvQXCSpinEdit* MakeSpin(QWidget* parent, const char* name, double min, double max, double value,
                         int maxLength, double increment = 1.0, const QString& hint = {});

// The face colour of buttons and panels.
QColor ButtonFace();
// A panel's (or any control's) background; a button's face for a push button.
void SetControlColor(QWidget* w, const QColor& colour);
QColor ControlColor(const QWidget* w);
void SetFontColor(QWidget* w, const QColor& colour);
QColor FontColor(const QWidget* w);

// A raised panel whose colour shows a command's state.
QFrame* MakePanel(QWidget* parent, const char* name);
// A command button beside its panel's edits.
QPushButton* MakeModeButton(QWidget* parent, const char* name, const QString& caption,
                            int width = 44);
// A small caption.
QLabel* MakeLabel(QWidget* parent, const QString& text);

// A tight grid for a panel or group.
QGridLayout* TightGrid(QWidget* parent, int margin = 3);

}  // namespace vrk
