#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <thread>

#include "mainwin/main_form.h"

namespace vrk {

// A program folder of its own for each test, and a main window built in it as start-up does.
class MainFormFixture {
 public:
  MainFormFixture() { qputenv("VRKWIN_HOME", dir.path().toUtf8()); }
  ~MainFormFixture();

  QString ProgramDir() const { return dir.path() + "/"; }
  std::unique_ptr<TMainForm> MakeForm();

  // Real-time wait that keeps the main thread's messages flowing.
  template <class Pred>
  static bool WaitPumping(Pred pred, int ms = 20000) {
    for (int i = 0; i < ms / 5; ++i) {
      QApplication::processEvents();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }

  QTemporaryDir dir;
};

}  // namespace vrk
