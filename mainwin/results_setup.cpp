#include "mainwin/results_setup.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QToolButton>
#include <cstdio>

#include "controls/mask_edit.h"
#include "mainwin/main_form.h"
#include "mainwin/window_arrangement.h"
#include "platform/code_page.h"
#include "results/config_files.h"
#include "results/play_form.h"
#include "results/protocol.h"
#include "results/result_files.h"
#include "settings/masks_page.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"

namespace vrk {

TResultFiles* InstallResultFiles(TMainForm* main) {
  auto* files = new TResultFiles(main->Shared());  // owned by the main window
  main->Shared().ResultFiles = files;
  main->Hooks.RecordFrame = [files](QString& reason) { return files->RecordFrame(&reason) != 0; };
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
  // The mask lists of a record are the masks page's; a replayed list goes through the page's
  // own reader, which opens only the names it may.
  TForm_SetDevice* dialog = main->Forms.Form_SetDevice;
  if (TMasksPage* masks = dialog ? dialog->Masks_Page : nullptr) {
    QPointer<TMasksPage> page(masks);
    files->MaskFiles = [page](int kind) {
      std::vector<std::string> names;
      if (page && kind >= 0 && kind < kMaskKinds)
        for (const MaskFileRef& f : page->Masks[kind].Files)
          names.push_back(FromUtf8(f.Name, CodePage::Windows1251));
      return names;
    };
    files->LoadDosMask = [page](const std::string& name, const char* ext, int kind,
                                std::string& last) {
      if (!page) return;
      QString lastName = QString::fromStdString(ToUtf8(last, CodePage::Windows1251));
      page->LoadDosMask(QString::fromStdString(ToUtf8(name, CodePage::Windows1251)), ext, kind,
                        lastName);
      last = FromUtf8(lastName.toStdString(), CodePage::Windows1251);
    };
    files->ApplyMaskList = [page](int kind, const std::vector<std::string>& names) {
      if (!page) return;
      std::vector<std::uint8_t> bytes = EncodeStoredMaskList(names);
      if (std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb")) {
        page->ReadMaskList(f, kind);
        std::fclose(f);
      }
    };
  }
  // The recording windows of the program settings dialog's page "Сохранение".
  if (TForm_Settings* form = main->Forms.Form_Settings) {
    QPointer<TForm_Settings> settings(form);
    files->ScheduleWindows = [settings] {
      std::vector<ScheduleWindow> windows;
      if (!settings) return windows;
      for (int k = 0; k < static_cast<int>(settings->WindowBox.size()); ++k)
        windows.push_back({settings->WindowBox[k]->isChecked(),
                           settings->MaskEdit(2 * k + 2)->Text().toStdString(),
                           settings->MaskEdit(2 * k + 3)->Text().toStdString()});
      return windows;
    };
  }
  // A pair opened for replay switches the generator sweeps off in the settings dialog.
  FormRegistry* forms = &main->Forms;
  files->SwitchSweepsOff = [forms] {
    if (forms->Form_SetDevice) forms->Form_SetDevice->SwitchSweepsOff();
  };
  // A port named on the command line goes into the settings dialog, after a configuration's.
  files->SetPort = [forms](int port) {
    if (forms->Form_SetDevice) forms->Form_SetDevice->PortNumber = port;
  };
  files->FinishInterruptedSave();
  // Recording works now: its button and menu item are live.
  main->Save_Button->setEnabled(true);
  main->N14->setEnabled(true);
  return files;
}

TProtocolWindows* InstallProtocol(TMainForm* main) {
  auto* windows = new TProtocolWindows(main->Shared());  // owned by the main window
  TProtocol* p = &windows->Protocol();
  main->Hooks.WriteProtocol = [p](int kind) { p->WriteProtocol(kind); };
  main->Hooks.CheckAutoProtocol = [p] { p->CheckAutoProtocol(); };
  main->Hooks.CheckSettingsChanged = [p] { p->CheckSettingsChanged(); };
  main->Hooks.SaveProtocol = [p] { p->SaveProtocol(); };
  main->Hooks.ProtocolSessionStarted = [p, windows] { p->StartSession(windows->Settings()); };
  MainArrangement(main).GraphWanted = [p](int bit) { return p->IsGraphWanted(bit); };
  return windows;
}

TConfigFiles* InstallConfigFiles(TMainForm* main) {
  auto* config = new TConfigFiles(main->Shared());  // owned by the main window
  main->Results.OpenConfig = [config] { config->OpenConfigButtonClick(); };
  main->Results.SaveConfig = [config] { config->SaveConfigButtonClick(); };
  if (TResultFiles* files = main->Shared().ResultFiles)
    files->LoadConfig = [config](const QString& path) { config->LoadConfig(path); };
  // The configuration commands work now.
  for (QToolButton* b : {main->OpenConfigButton, main->SaveConfigButton}) b->setEnabled(true);
  for (QAction* a : {main->OpenConfig_Item, main->SaveConfig_Item}) a->setEnabled(true);
  return config;
}

}  // namespace vrk
