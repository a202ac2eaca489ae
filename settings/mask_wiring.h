#pragma once
// The mask editor at the end of start-up, and what the masks need of the main window: the
// current frame's signal type and the session's content flags.
class QWidget;

namespace vrk {

class TMainForm;

// Makes the mask editor (the last window built at start-up) and connects the masks to the
// session.
QWidget* CreateMaskEditor(TMainForm* main);

}  // namespace vrk
