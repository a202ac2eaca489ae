#pragma once
// The frequency table window: the current frame's frequency-domain results as a grid of numbers
// over a chart, in five modes (parasitic modulation, selective noise, multi-frequency signal,
// impedance, O.81), with mask verdicts per cell, unit switches on the header row, per-mode
// memories of axis ranges and cursor positions, and an HTML report of the grid.
#include <QString>
#include <QTableView>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "link/results_block.h"
#include "views/chart_window.h"
#include "views/core/slot_memories.h"
#include "views/scale_label.h"

class QPainter;
class QSplitter;

namespace vrk {

inline constexpr int kTableSlots = 9;
inline constexpr int kTableGraphBit = 8;  // the window's bit in the staged refresh's question
inline constexpr int kTableColumns = 12;
inline constexpr int kTableRows = 65;
inline constexpr int kFlagRows = 14;

// The main window's two axis buttons and Graph_Button4 of the colour toolbar, as the table
// window sees them. Until the toolbar exists this plain one answers: the cursors use the right
// axis (the buttons' design state) and the captions are only kept.
class TableAxisButtons {
 public:
  virtual ~TableAxisButtons() = default;
  virtual bool RightScaleDown() const { return rightDown; }
  // Presses RightScale_Button (true) or LeftScale_Button (false).
  virtual void SetRightScaleDown(bool down) { rightDown = down; }
  virtual void SetLeftScaleCaption(const QString& text) { leftCaption = text; }
  virtual void SetRightScaleCaption(const QString& text) { rightCaption = text; }
  virtual void SetGraphButton4Caption(const QString& text) { graph4Caption = text; }

  bool rightDown = true;
  QString leftCaption, rightCaption, graph4Caption;
};

// The string grid over the chart: cell texts of up to 12 columns and 65 rows kept whole (a
// smaller grid keeps the texts of the cells it does not show); row 0 is the fixed header row.
class TableParamGrid : public QTableView {
 public:
  explicit TableParamGrid(QWidget* parent = nullptr);
  ~TableParamGrid() override;

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetSize(int cols, int rows);
  const QString& Cell(int col, int row) const { return cells_[col][row]; }
  void SetCell(int col, int row, const QString& text);
  // The view catches up with the texts set since the last call.
  void Flush();
  // The cell (column, row) under a point of the grid widget; false outside every cell.
  bool CellAt(QPoint gridPos, int& col, int& row) const;
  // The cell's rectangle in grid widget pixels (row 0: the header).
  QRect CellRect(int col, int row) const;

  QString Hint;  // shown by the grid's hint display
  std::function<void(int col, int row, QPainter& painter, const QRect& rect)> OnDrawCell;

 private:
  class Model;
  class Delegate;
  Model* model_;
  int cols_ = kTableColumns, rows_ = kTableRows;
  std::array<std::array<QString, kTableRows>, kTableColumns> cells_;
  std::array<QString, kTableColumns> fittedHeaders_;  // the header texts the widths were fitted to
};

class TTable_Graph : public ChartWindow {
 public:
  explicit TTable_Graph(QWidget* parent = nullptr);
  ~TTable_Graph() override;

  // What the right axis of impedance mode shows; any other set-up but parasitic modulation's
  // retitles the axis to something else.
  enum class RightAxisContent { Other, Capacitance, Inductance };

  TableParamGrid* Table_Param;
  QSplitter* Splitter1;
  // Series1 is the chart window's first series; the cursor lines are Series7 and Series8.
  chart::ChartSeries *Series2, *Series3, *Series4, *Series5, *Series6, *Series7, *Series8;

  uint8_t CellFlags[kTableColumns * kFlagRows] = {};
  float LevelReference = 0;
  uint8_t Created = 0;
  int32_t BarWidth = 0;
  int32_t ZUnitFactor = 1, CUnitFactor = 1, McsDelayFactor = 1, O81DelayFactor = 1;
  std::array<std::pair<double, double>, kTableSlots> AxisRanges;
  // [cursor][slot] = (x, y).
  std::array<std::array<std::pair<double, double>, kTableSlots>, 2> CursorSlots;
  int32_t FilledMode = -999;
  RightAxisContent RightContent = RightAxisContent::Other;
  QString ProgramDir;  // the report's dialog opens in its REPORT folder

  // The main window's hint of Modul_Button and its menu item take the caption.
  std::function<void(const QString& caption)> OnCaptionChanged;

  // Top left under the main parameters window (its frame's height and left), the placement
  // slots of the window's modes.
  void FormCreate(const QRect& resultFrame, QSize client, int controlBarHeight = 0);
  // The placing part alone (redone while the main window settles).
  void Place(const QRect& resultFrame, QSize client, int controlBarHeight = 0);

  void SetupParasiticModulation();
  void SetupSelectiveNoise();
  void SetupMcs();
  void SetupImpedance();
  void SetupO81();
  // The set-up of a signal type (as a configuration read runs it); none for the types without
  // a table. LastMode is left alone.
  void SetupForSignalType(int signalType);

  // slot 0..8; restore 0 saves both cursors into the slot, otherwise puts them back.
  void StoreCursors(int slot, int restore);
  void SaveAxisRanges();
  void SwitchRightAxis();
  // The cursor-axis switch of the main window's axis buttons, after the button was pressed.
  void ScaleButtonClick();
  // The mask verdicts of the shown table again from the current record.
  void CheckTableMasks();

  // The two slot memories as configuration files store them. A range that is not finite and
  // in order, or a cursor pair that is not finite, reads back as an empty slot (-999).
  void WriteAxisRanges(uint8_t* out144) const;
  void ReadAxisRanges(const uint8_t* in144);
  void WriteCursorSlots(uint8_t* out288) const;
  void ReadCursorSlots(const uint8_t* in288);

  // Grid events: the cell is already found (row 0 is the header).
  void Table_ParamMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int col,
                            int row);
  void Table_ParamMouseMove(int col, int row);
  void Table_ParamDrawCell(int col, int row, QPainter& painter, const QRect& rect);
  // The parameter number of a body cell in the current mode, or -1; name gets its name.
  int CellParam(int col, int row, QString* name) const;

  // Keys of the form (fromGrid false) and of the grid.
  void FormKeyDown(int key, int shift) override;
  void GridKeyDown(int key, int shift);
  void KeySaveTable(int key, int shift);
  bool AskTableFileName(QString& name);
  void SaveTableHtml(const QString& name);

  void Chart1UndoZoom() override;
  void Chart1Click() override;
  void Chart1AfterDraw(chart::ChartCanvas& canvas) override;

  // The axis buttons the window reads and captions; null: a plain set of its own.
  void SetAxisButtons(TableAxisButtons* buttons);
  TableAxisButtons& AxisButtons() const { return *buttons_; }
  bool CursorsOnRight() const;

  // The unit factors as the large digits read them.
  const TableUnitFactors& UnitFactors() const { return *factors_; }

 protected:
  void RedrawSeries() override;
  void RememberLeftRange() override { SaveAxisRanges(); }
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Update(const TResultsBlock& r);
  void ModeSwitch(int t);
  void Setup(int mode, const TResultsBlock* r);
  void SetupLeftDelay(int32_t factor, int slot);
  void ActivateSeries(std::initializer_list<chart::ChartSeries*> shown);
  void SetCursorAxis(bool right);
  void FillSelectiveNoise(const TResultsBlock& r);
  void FillParasiticModulation(const TResultsBlock& r);
  void FillTable(const TResultsBlock& r, bool flagsOnly = false);
  void FillMcs(const TResultsBlock& r);
  void FillImpedance(const TResultsBlock& r);
  void FillO81(const TResultsBlock& r);
  bool LevelSteady(float level) const;
  void HeaderClick(int col);
  void SwitchDelayUnit(int32_t& factor, int slot);
  void SwitchZUnit();
  void SwitchCUnit();
  void PressScaleButton(bool right);
  void ScaleCursorsY(double factor);
  int SlotOfCursorAxis(int mode) const;
  std::pair<double, double> DrawnRange(const chart::ChartAxis& axis) const;
  void SetCaption(int res);
  bool Recorded(int item) const;

  int CurrentSignalType() const;

  TableAxisButtons plainButtons_;
  TableAxisButtons* buttons_ = &plainButtons_;
  int setupMode_ = 0;  // the mode the window was last set up for
  std::unique_ptr<TableUnitFactors> factors_;
};

// The report of a grid: the texts in order, one line ending in a line feed (UTF-8 here; the
// file holds them in windows-1251).
QString TableReportText(const TableParamGrid& grid, const QString& date, const QString& time,
                        const QString& caption);

}  // namespace vrk
