#include "mainwin_test_util.h"

#include "mainwin/globals.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"

namespace vrk {

void CreateProgramWindows(TMainForm* form) {
  for (auto create :
       {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
        CreateOscillogramWindow, CreateTableWindow, CreateSetDeviceForm, CreateSettingsForm,
        CreateDiagLevWindow, CreateKgDiagWindow, CreateFreqDiagWindow})
    create(form);
}

MainFormFixture::~MainFormFixture() {
  qunsetenv("VRKWIN_HOME");
}

std::unique_ptr<TMainForm> MainFormFixture::MakeForm() {
  auto form = std::make_unique<TMainForm>(ProgramDir());
  form->FormCreate();
  return form;
}

}  // namespace vrk
