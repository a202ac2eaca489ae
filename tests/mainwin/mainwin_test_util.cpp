#include "mainwin_test_util.h"

#include "mainwin/globals.h"

namespace vrk {

MainFormFixture::~MainFormFixture() {
  qunsetenv("VRKWIN_HOME");
}

std::unique_ptr<TMainForm> MainFormFixture::MakeForm() {
  auto form = std::make_unique<TMainForm>(ProgramDir());
  form->FormCreate();
  return form;
}

}  // namespace vrk
