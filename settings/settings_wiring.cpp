// The program settings dialog joins the program: the main window's commands, the window
// arrangement, the masks, the trend titles and the end of a replay read it.
#include <QCheckBox>
#include <QPointer>

#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/window_arrangement.h"
#include "results/core/result_codec.h"
#include "settings/masks.h"
#include "settings/settings_form.h"

namespace vrk {

QWidget* CreateSettingsForm(TMainForm* main) {
  auto* dialog = new TForm_Settings(main, main);
  Form_Settings = dialog;
  main->SetSettingsDialogs(main->SetDeviceDialog(), dialog);
  QPointer<TForm_Settings> guard(dialog);
  MainArrangement(main).Visibility = [guard](int kind) -> uint16_t {
    if (!guard) return 0x1FF;
    return kind >= 0 && kind < kOptionKinds ? guard->WindowVisibility[kind] : 0;
  };
  MaskWindowHooks().ViewMask = [guard] { return !guard || guard->ViewMask->isChecked(); };
  RecordItemsFromBoxes = [guard] {
    if (guard) guard->RestoreRecordItemsFromBoxes();
  };
  // The trend window keeps the graph list's titles in step; hooks set before stay first.
  if (Form_Signal) {
    Form_Signal->OnTitleAdded = [guard, previous = Form_Signal->OnTitleAdded](const QString& t) {
      if (previous) previous(t);
      if (guard) guard->AddTrendTitle(t);
    };
    Form_Signal->OnTitleRemoved = [guard,
                                   previous = Form_Signal->OnTitleRemoved](const QString& t) {
      if (previous) previous(t);
      if (guard) guard->RemoveTrendTitle(t);
    };
  }
  QObject::connect(dialog, &QObject::destroyed, [] {
    MaskWindowHooks().ViewMask = {};
    RecordItemsFromBoxes = {};
  });
  return dialog;
}

}  // namespace vrk
