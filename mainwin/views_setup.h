#pragma once
// The main window's side of the main parameters, random events, spectrum, oscillogram,
// large-digit and diagram windows: their creation steps, where they read the frame, and the frame
// presentation's calls into them.
#include <QWidget>
#include <functional>

namespace vrk {

class TMainForm;
struct FormRegistry;
class TForm_Result;
class TRand_Form;
class TForm_Bar;
class TForm_Spectr_Signal;
class TFormScaleLabel;
class TForm_DiagLev;
class TForm_KgDiag;
class TForm_FreqDiag;
class TTable_Graph;
class TableUnitFactors;

// The windows are the session's while they exist (FormRegistry, TMainForm::Forms).

// Their start-up steps, in the creation order.
QWidget* CreateResultWindow(TMainForm* main);
QWidget* CreateRandWindow(TMainForm* main);
QWidget* CreateBarWindow(TMainForm* main);
QWidget* CreateOscillogramWindow(TMainForm* main);
QWidget* CreateScaleLabelWindow(TMainForm* main);
QWidget* CreateDiagLevWindow(TMainForm* main);
QWidget* CreateKgDiagWindow(TMainForm* main);
QWidget* CreateFreqDiagWindow(TMainForm* main);
QWidget* CreateTableWindow(TMainForm* main);

// The default bounds of those that are built, from the MDI area's size (redone while the area
// settles after start-up).
void PlaceViewsByDefault(TMainForm* main);

// The frequency table's unit factors the large digits use; all 1 until that window exists.
void SetTableUnitFactors(FormRegistry& forms, const TableUnitFactors* factors);

// "Сброс счета" of the random events window runs the settings dialog's Zero_ButtonClick; it is
// enabled once the dialog offers one (a slot of that name, or its "Zero_Button").
void ConnectZeroButton(TMainForm* main);

}  // namespace vrk
