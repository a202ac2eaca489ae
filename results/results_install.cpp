/*
 * Creates the one TResultFiles object and points the main window's hooks at it; each lambda
 * captures the raw pointer, so recording, saving and replay calls share the same state.
 */
#include "results/results_install.h"

#include <QAction>
#include <QToolButton>

#include "mainwin/main_form.h"
#include "results/play_form.h"
#include "results/result_files.h"

namespace vrk {

TResultFiles* InstallResultFiles(TMainForm* main) {
  auto* files = new TResultFiles(*main);  // owned by the main window
  // The int result becomes a bool: 1 (written or nothing to do) gives true, 0 (the write failed)
  // gives false. No reason string is passed, so the failure text is not collected here.
  main->Hooks.RecordFrame = [files] { return files->RecordFrame() != 0; };
  main->Hooks.SaveResults = [files] { files->SaveResults(); };
  main->Results.Open = [files] { files->Open_ButtonClick(); };
  main->Results.ClearSessionFiles = [files] { files->ClearSessionFiles(); };
  main->Results.ReadRecord = [files] { return files->ReadRecord(); };
  main->Results.ShowClock = [files] { files->ShowReplayClock(); };
  main->Results.ReplayStarted = [files] { files->ReplayStarted(); };
  main->Results.ReplayEnded = [files] { files->ReplayEnded(); };
  main->Results.WindowExists = [files] { return files->PlayWindowExists(); };
  main->Results.ShowFlag = [files] { return files->ReplayShowFlag(); };
  main->ProcessCommandLine = [files] { files->ProcessCommandLine(); };
  // Recording works now: its button and menu item are live.
  main->Save_Button->setEnabled(true);
  main->N14->setEnabled(true);
  return files;
}

}  // namespace vrk
