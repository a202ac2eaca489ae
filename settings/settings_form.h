#pragma once

// TForm_Settings: the program settings dialog "Установки". It sends nothing to the analyser;
// the main window, the views, the recorder, the protocol and the configuration files read its
// options.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "chart/chart.h"
#include "chart/color.h"
#include "settings/core/program_options.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vrk {

class Session;
class TMaskEdit;

// The items of Graph_List before the trend titles.
inline constexpr int kFixedGraphItems = 16;
extern const char* const kGraphListItems[kFixedGraphItems];
// The nine point symbols of Point_ComboBox, in pointer-style order.
extern const char* const kPointStyleNames[kPointerStyles];

// The colour roles of SetChartColor: 1 background, 2 grid, 3 axis labels, 4 axis titles,
// 5 cursor 1, 6 cursor 2, on the session's chart windows and cursor buttons. Any other role does
// nothing.
void SetChartColor(Session& session, int role, TColor colour);
// The role's colour as the spectrum window's chart (roles 1 to 4) or the cursor buttons
// (5, 6) hold it; clNone when there is nothing to read it from.
TColor ChartRoleColor(Session& session, int role);

// A series' marks style and the code a configuration file stores for it.
chart::MarkStyle MarksStyleFromCode(int32_t code);
int32_t MarksStyleCode(chart::MarkStyle style);

class TForm_Settings : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_Settings(Session& session, QWidget* owner = nullptr);
  ~TForm_Settings() override;

  // Option records of the dialog.
  ProtocolGraphSet ProtocolGraphs{};
  WindowVisibilitySet WindowVisibility = kDefaultWindowVisibility;
  uint8_t ProtocolPageKind = 0;
  uint8_t VisibilityPageKind = 0;

  // The option words of the configuration files, read from and put into the controls (setting
  // a box runs its handler, as a click does).
  uint16_t ExtraWord() const;
  void SetExtraWord(uint16_t word);
  uint16_t ProtocolWord() const;
  void SetProtocolWord(uint16_t word);
  // The sixteen boxes of "Сохраняемые данные" as a SaveFlags word, and back into the boxes.
  uint16_t RecordItemBoxes() const;
  void SetRecordItemBoxes(uint16_t word);
  // After a replay: RecordItems as the boxes show them (the replayed frames set their own).
  void RestoreRecordItemsFromBoxes();
  // Whether the protocol wants the picture of a chart bit for a signal kind (0..7).
  bool ProtocolGraphWanted(int kind, int bit) const;

  // Handlers. A sender that is a check box or radio button counts by its check state; any other
  // sender (the dialog) counts as checked.
  void RecordItemClick(int k);
  void BeepClick(int index);
  void CheckBox33Click();
  void EditChange(TMaskEdit* edit);
  void MaskEdit6Exit();
  void AutoRep_CheckBoxClick();
  void CheckBox36Click(QObject* sender);
  void CheckSignal(QObject* sender);
  void CheckGraph(QObject* sender);
  void CheckSignalVis(QObject* sender);
  void CheckGraphVis(QObject* sender);
  void HintCheckBoxClick();
  void PageControl1Change(int index);
  void FormActivate();
  static int PageHelpContext(const QWidget* page);

  // Page "Графики".
  void Button1Click();
  void LoadColorSample(int role);
  void SetMark(QObject* sender = nullptr);
  void GetMark(QObject* sender = nullptr);
  void SetSeriesMarks(chart::ChartSeries* s);
  void SetSeriesPointer(chart::ChartSeries* s);
  void GetSeriesMarks(chart::ChartSeries* s);
  void GetSeriesPointer(chart::ChartSeries* s);
  // The series an item of Graph_List stands for (trend items: every matching selected series,
  // in parameter-number order); null entries are windows not built.
  std::vector<chart::ChartSeries*> GraphSeries(int item) const;
  // Whether the item sets point symbols as well as marks.
  static bool GraphHasPointer(int item);
  // Trend titles after the fixed items, as the trend window adds and removes them.
  void AddTrendTitle(const QString& title);
  void RemoveTrendTitle(const QString& title);
  Session& Shared() const { return session_; }

  // Designer controls: the frame.
  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet5 = nullptr,
          *TabSheet4 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

  // "Сохранение": RecordItem k is ItemBox[k] (CheckBox11 .. CheckBox24, CheckBox26, CheckBox25).
  std::array<QCheckBox*, 16> ItemBox{};
  std::array<QCheckBox*, 10> WindowBox{};  // CheckBox1 .. CheckBox10
  std::array<TMaskEdit*, 20> TimeEdit{};   // MaskEdit2 .. MaskEdit21
  TMaskEdit* MaskEdit(int n) const { return n >= 2 && n <= 21 ? TimeEdit[n - 2] : nullptr; }

  // "Дополнительно": BeepBox[i] is BeepFlags[i] (CheckBox32, 31, 27, 28, 30, 29).
  std::array<QCheckBox*, 6> BeepBox{};
  QCheckBox* CheckBox33 = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
  QCheckBox *ViewMask = nullptr, *HintCheckBox = nullptr;

  // "Протокол".
  QCheckBox *AutoRep_CheckBox = nullptr, *Event_CheckBox = nullptr, *Interval_CheckBox = nullptr;
  QSpinBox* TimeInterval_CSpinEdit = nullptr;
  QLabel* IntervalUnit_Label = nullptr;  // "c"
  QCheckBox* CheckBox36 = nullptr;
  QGroupBox *RadioGroup3 = nullptr, *GroupBox7 = nullptr;
  std::array<QRadioButton*, 8> GraphRep{};  // GraphRep_Noise .. GraphRep_O81
  QCheckBox *SpSignal_CheckBox = nullptr, *Spectr_CheckBox = nullptr, *Signal_CheckBox = nullptr,
            *TableGraph_CheckBox = nullptr, *LevDiag_CheckBox = nullptr,
            *FreqDiag_CheckBox = nullptr, *KgDiag_CheckBox = nullptr;

  // "Видимость окон".
  QCheckBox* AutoChangeForm_CheckBox = nullptr;
  std::array<QRadioButton*, 8> KindVis{};  // NoiseVis .. O81Vis
  QCheckBox *OscVis_CheckBox = nullptr, *SpVis_CheckBox = nullptr, *SigVis_CheckBox = nullptr,
            *TabGrVis_CheckBox = nullptr, *LevVis_CheckBox = nullptr, *FreqVis_CheckBox = nullptr,
            *KgVis_CheckBox = nullptr, *ResVis_CheckBox = nullptr, *RandVis_CheckBox = nullptr;

  // "Графики".
  QRadioButton *BackColorRadioButton = nullptr, *GridColorRadioButton = nullptr,
               *LabelColorRadioButton = nullptr, *AxisNameColorRadioButton = nullptr,
               *CursColor1 = nullptr, *CursColor2 = nullptr;
  QPushButton* Button1 = nullptr;
  QFrame* Shape1 = nullptr;
  QColor Shape1Color() const;
  QComboBox* Graph_List = nullptr;
  QGroupBox *RadioGroup2 = nullptr, *GroupBox6 = nullptr;
  QCheckBox *CheckBox34 = nullptr, *CheckBox35 = nullptr;
  QRadioButton *RadioButton3 = nullptr, *RadioButton6 = nullptr;
  QComboBox* Point_ComboBox = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void BuildSavePage();
  void BuildGraphsPage();
  void BuildExtraPage();
  void BuildProtocolPage();
  void BuildVisibilityPage();
  // The main window's option mirror from the controls.
  void SyncOptions();
  void SetShape1Color(const QColor& c);
  int CheckedColorRole() const;
  std::array<QCheckBox*, 7> ProtocolBoxes() const;
  std::array<QCheckBox*, 9> VisibilityBoxes() const;

  Session& session_;
  QColor shapeColor_;
};

}  // namespace vrk
