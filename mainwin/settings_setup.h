#pragma once
// The main window's side of the two settings dialogs and the mask editor: their creation steps
// and the hooks of the main window, the window arrangement and the masks they fill.
class QWidget;

namespace vrk {

class TMainForm;

// The creation-order slots: the instrument settings dialog, the program settings dialog, and
// the mask editor (the last window built at start-up), each tied to the main window's session.
QWidget* CreateSetDeviceForm(TMainForm* main);
QWidget* CreateSettingsForm(TMainForm* main);
QWidget* CreateMaskEditor(TMainForm* main);

}  // namespace vrk
