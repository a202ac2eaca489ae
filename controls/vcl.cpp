/*
 * Binds plain handlers to the Qt signals with the wanted semantics: toggled where a change from
 * code counts, activated and clicked where setting the state must stay silent. The control is also
 * the connection's context, so a handler goes away with its control. Tool tips are switched by one
 * event filter on the application.
 */
#include "controls/vcl.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSignalBlocker>

namespace vrk {

void OnCheckBoxClick(QCheckBox* box, std::function<void()> handler) {
  QObject::connect(box, &QCheckBox::toggled, box, [h = std::move(handler)](bool) { h(); });
}

void OnRadioClick(QRadioButton* button, std::function<void()> handler) {
  QObject::connect(button, &QRadioButton::toggled, button, [h = std::move(handler)](bool on) {
    if (on) h();
  });
}

void SetRadioChecked(QRadioButton* button, bool checked) {
  if (checked || !button->autoExclusive()) {
    button->setChecked(checked);
    return;
  }
  // Restored right after the uncheck, so the group stays exclusive for the user. toggled(false) is
  // still emitted, but OnRadioClick passes on only true.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

void OnComboChange(QComboBox* combo, std::function<void()> handler) {
  QObject::connect(combo, &QComboBox::activated, combo, [h = std::move(handler)](int) { h(); });
}

void OnButtonClick(QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [h = std::move(handler)](bool) { h(); });
}

void SetButtonDown(QAbstractButton* button, bool down) {
  // clicked() is not emitted by setChecked; toggled() is, and nobody binds handlers to it here.
  button->setChecked(down);
}

void SetEditText(QLineEdit* edit, const QString& text) {
  // setText leaves the caret at the end, so the caret must be moved afterwards.
  edit->setText(text);
  edit->setCursorPosition(0);
}

namespace {

// Swallows the tool tip requests of every widget while hints are off.
class HintSwitch : public QObject {
 public:
  bool on = true;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!on && event->type() == QEvent::ToolTip) return true;
    return QObject::eventFilter(watched, event);
  }
};

// Turns null when the application deletes its child filter, so SetShowHints never touches a dead
// object.
QPointer<HintSwitch> g_hints;

}  // namespace

void SetShowHints(bool on) {
  if (!g_hints && qApp) {
    g_hints = new HintSwitch;
    g_hints->setParent(qApp);
    qApp->installEventFilter(g_hints);
  }
  if (g_hints) g_hints->on = on;
}

bool ShowHints() {
  return !g_hints || g_hints->on;
}

}  // namespace vrk
