// The application object of the widget tests, made on first use. Tests that need only a core
// application make and end their own while no widget test runs.
#pragma once

#include <QApplication>

namespace vrk::fm::test {

inline QApplication& WidgetApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
  (void)app;
  return *static_cast<QApplication*>(qApp);
}

}  // namespace vrk::fm::test
