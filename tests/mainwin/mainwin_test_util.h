#pragma once

#include <QTemporaryDir>
#include <memory>

#include "mainwin/main_form.h"

namespace vrk {

// A program folder of its own for each test, and a main window built in it as start-up does.
class MainFormFixture {
 public:
  MainFormFixture() { qputenv("VRKWIN_HOME", dir.path().toUtf8()); }
  ~MainFormFixture();

  QString ProgramDir() const { return dir.path() + "/"; }
  std::unique_ptr<TMainForm> MakeForm();

  QTemporaryDir dir;
};

}  // namespace vrk
