/*
 * Builds the main window, its sessions and its view windows for the tests that share this fixture.
 */
#include "mainwin_test_util.h"

#include "mainwin/settings_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"

namespace vrk {

void CreateProgramWindows(TMainForm* form) {
  for (auto create :
       {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
        CreateOscillogramWindow, CreateTableWindow, CreateSetDeviceForm, CreateSettingsForm,
        CreateDiagLevWindow, CreateKgDiagWindow, CreateFreqDiagWindow})
    create(form);
}

MainFormFixture::~MainFormFixture() {
  // The constructor set this process-wide, so it must not outlast the folder it names.
  qunsetenv("VRKWIN_HOME");
}

Session& MainFormFixture::NewSession() {
  // A reference handed out stays valid when the vector grows.
  sessions_.push_back(std::make_unique<Session>());
  return *sessions_.back();
}

std::unique_ptr<TMainForm> MainFormFixture::MakeForm() {
  auto form = std::make_unique<TMainForm>(NewSession(), ProgramDir());
  form->FormCreate();
  return form;
}

}  // namespace vrk
