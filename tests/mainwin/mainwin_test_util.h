#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "link/link_shared.h"
#include "mainwin/main_form.h"
#include "mainwin/winmain.h"
#include "platform/work_mutex.h"

namespace vrk {
class InstanceSlot;
}

namespace vrk {

// Real-time wait that keeps the main thread's messages flowing (and so the display thread's
// synchronised calls): until pred holds or ms pass.
template <class Pred>
bool WaitPumping(Pred pred, int ms = 20000) {
  for (int i = 0; i < ms / 5; ++i) {
    QApplication::processEvents();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

// A read of the shared results as the UI thread makes it: under the work mutex, which the link
// thread holds while it hands a frame over.
template <class Read>
auto LockedResults(TMainForm& form, Read read) {
  WorkLock lock(form.Link().Mutex, 30000);
  return read(form.Link().ResultsBlock);
}

// The view windows and both settings dialogs in the program's start-up order (the large-digit
// window and the mask editor left out).
void CreateProgramWindows(TMainForm* form);

// The window table of the vrkwin program (the libraries above the main window's included) and
// the start-up steps its entry adds, then the commands' availability (tests of this area only).
std::vector<AutoForm> ProgramAutoForms();
void RunProgramStartUpSteps(TMainForm* main);

// A program folder of its own for each test, and a main window built in it as start-up does.
// The sessions the windows share stay until the fixture ends, after every window made here.
class MainFormFixture {
 public:
  MainFormFixture() { qputenv("VRKWIN_HOME", dir.path().toUtf8()); }
  ~MainFormFixture();

  QString ProgramDir() const { return dir.path() + "/"; }
  std::unique_ptr<TMainForm> MakeForm();
  // The whole program as its start-up builds it in this folder: every window of the vrkwin
  // program's table and its start-up steps; its idle step (StartIdle) is the caller's, after
  // showing it as the program does.
  std::unique_ptr<TMainForm> StartProgram(InstanceSlot& slot);
  // A session for a main window made here (as the program entry keeps one for its window).
  Session& NewSession();

  QTemporaryDir dir;

 private:
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace vrk
