#pragma once

// Helpers for the control semantics the program relies on where Qt's differ: setting a control
// from code runs its change or click handler exactly as a user's change does, setting a combo
// box's index runs none, and the caret stands before the first character after a text is set.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace vrk {

// Check box handler: runs on every change of the check state, from the user or from code.
void OnCheckBoxClick(QCheckBox* box, std::function<void()> handler);

// Radio button handler: runs when the button becomes checked, from the user or from code.
void OnRadioClick(QRadioButton* button, std::function<void()> handler);

// Checks or unchecks a radio button from code. Unchecking an auto-exclusive button is refused
// by Qt; this unchecks it all the same (leaving its group with no checked button).
void SetRadioChecked(QRadioButton* button, bool checked);

// Combo box handler: runs only on the user's choice. Setting the index from code runs none.
void OnComboChange(QComboBox* combo, std::function<void()> handler);

// Tool and push button handler: runs on a click (a user's or Click() from code); setting a
// check button down from code runs none.
void OnButtonClick(QAbstractButton* button, std::function<void()> handler);

// Sets a check button down or up without running its click handler.
void SetButtonDown(QAbstractButton* button, bool down);

// Sets an edit's text and puts the caret before the first character.
void SetEditText(QLineEdit* edit, const QString& text);

// The application's hint display: off, no control shows its tool tip (on at start).
void SetShowHints(bool on);
bool ShowHints();

// Finds a child by its designer name; nullptr when there is none of that type.
template <typename T>
T* FindControl(QObject* parent, const QString& name) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

}  // namespace vrk
