#pragma once

// Start-up of Vrkwin: the instance slot, the main window and the program's windows in their
// fixed order, the splash progress, and the message loop.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace vrk {

class InstanceSlot;
class Session;
class TMainForm;

// One window built at start-up. share is what its constructor adds to the splash progress;
// create is empty for a window that is not part of the program yet.
struct AutoForm {
  const char* name;
  int share;
  std::function<QWidget*(TMainForm* main)> create;
};

// The windows after the main window, in the order they are built.
std::vector<AutoForm> DefaultAutoForms();

// A window built in a library above this one gives its constructor here before start-up; its
// slot in DefaultAutoForms takes it.
void RegisterAutoForm(const char* name, std::function<QWidget*(TMainForm* main)> create);

// Everything before the message loop. Returns the main window, or nullptr when start-up ended
// with a message (no free instance slot, or an error while the windows were built). The session
// is the caller's, and outlives the window. commandLine holds the arguments after the program
// name, one word each.
TMainForm* StartUp(InstanceSlot& slot, Session& session, const QString& programDir,
                   const QStringList& commandLine, const std::vector<AutoForm>& forms);

// Parts of the program outside the main window's library join here before WinMain: each step
// runs once the windows are built, before the message loop.
void AddStartUpStep(std::function<void(TMainForm* main)> step);

// The program entry: start-up, the message loop, 0.
int WinMain(int argc, char** argv);

}  // namespace vrk
