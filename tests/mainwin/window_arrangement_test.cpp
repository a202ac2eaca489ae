/*
 * Checks which of the nine views a signal type shows, where it places them and in what order their
 * charts are redrawn. The arranging and refreshing functions reach the views through
 * ArrangementHost, so the first tests run them on a fake host of plain MDI windows whose masks,
 * check boxes and flags can be set at will. The later tests use the real main form, present frames
 * through ShowFrame and compare the resulting geometry with the placement slots. There the order
 * matters: start-up lays the views out and minimises them before the automatic change is switched
 * on and frames arrive.
 */
#include "mainwin/window_arrangement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <map>
#include <string>
#include <vector>

#include "link/results_block.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/winmain.h"
#include "mainwin_test_util.h"
#include "platform/instance_slot.h"
#include "session/session_state.h"
#include "views/table_graph.h"

namespace vrk {
namespace {

using V = ViewWindow;

// Shown lists the windows in this order, so the expected strings below depend on it.
constexpr V kViews[] = {V::Result, V::Rand, V::Spectr, V::Modul, V::Param,
                        V::Signal, V::SN,   V::Kg,     V::SNF};

// Indexes by the enumerator's value, so the table has to keep the order of ViewWindow and grow
// with it.
const char* Name(V v) {
  static const char* names[] = {"Result", "Rand", "Spectr", "Modul", "Param",
                                "Signal", "SN",   "Kg",     "SNF"};
  return names[static_cast<int>(v)];
}

// Nine plain windows in an MDI area; every slot enabled with a geometry naming view and slot.
struct FakeHost : ArrangementHost {
  QMdiArea area;
  std::map<V, QMdiSubWindow*> frames;
  std::map<V, Placements> placements;
  uint16_t masks[8] = {};
  bool checks[3] = {true, true, true};
  bool rangeChanged = false, replaying = false, wanted = false;
  std::vector<std::string> drawn;

  FakeHost() {
    area.resize(1200, 900);
    for (V v : kViews) {
      // The area owns the frames and their widgets; the map only borrows the pointers.
      frames[v] = area.addSubWindow(new QWidget);
      Placements& p = placements[v];
      // The initialisers are Top, Left, Height, Width, Enabled. The left edge divided by 100 gives
      // the view and the width less 300 the slot, so one rectangle tells which slot was applied to
      // which window.
      for (int s = 0; s < 8; ++s) p[s] = {10 * s, 100 * static_cast<int>(v), 200, 300 + s, 1};
    }
    area.show();
    // Nine low bits set: by default no signal kind hides a view.
    for (uint16_t& m : masks) m = 0x1FF;
  }
  QWidget* ViewFrame(V v) const override { return frames.at(v); }
  Placements* ViewPlacements(V v) const override {
    // The interface hands out writable placements from a const method; the cast is valid because
    // the hosts in these tests are not const objects.
    return const_cast<Placements*>(&placements.at(v));
  }
  void UpdateGraph(V v) override { drawn.push_back(Name(v)); }
  QMdiArea* Area() const override { return const_cast<QMdiArea*>(&area); }
  // The index is the signal kind from SignalKindIndexOf, 0 to 7, and is not checked here. The -1
  // of a type without an arrangement must be turned away before this call.
  uint16_t WindowVisibility(int k) const override { return masks[k]; }
  bool Checked(Check c) const override { return checks[c]; }
  // Reading clears the flag, so a range change affects a single refresh.
  bool TakeRangeChanged() override { return std::exchange(rangeChanged, false); }
  bool IsGraphWanted(int) const override { return wanted; }
  bool Replaying() const override { return replaying; }
  Dialog FocusedDialog() const override { return NoDialog; }
  void FocusDialog(Dialog) override {}
  std::string Shown() const {
    std::string s;
    for (V v : kViews)
      if (!frames.at(v)->isMinimized()) s += std::string(s.empty() ? "" : " ") + Name(v);
    return s;
  }
};

TEST(Arrangement, SlotsKindsAndVisibleWindowsPerSignal) {
  struct Case {
    int t, kind;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, "Result Rand Spectr Modul Param Signal"},
      {-1, 2, "Result Spectr Modul Param Signal"},
      {-2, 3, "Result Spectr Param Signal SN"},
      {-3, 4, "Result Spectr Param Signal Kg"},
      {-6, 5, "Result Spectr Param"},
      {-7, 6, "Spectr Modul Param"},
      {-9, 7, "Modul Param"},
      {326, 1, "Result Rand Spectr Modul Param Signal SN Kg SNF"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    EXPECT_EQ(SignalKindIndexOf(c.t), c.kind);
    // With every frame minimised first, a window that is open afterwards was restored by the
    // arrangement and not left over from before.
    for (V v : kViews) host.frames[v]->showMinimized();
    ArrangeWindowsForSignal(host, c.t);
    EXPECT_EQ(host.Shown(), c.shown) << c.t;
  }
  EXPECT_EQ(SignalKindIndexOf(-12), -1);
}

TEST(Arrangement, PlacementsMasksAndCheckBoxes) {
  FakeHost host;
  ArrangeWindowsForSignal(host, -6);  // slot 4 places Result, Spectr and Param only
  // Kind and slot are separate numbers: -6 is kind 5 but takes slot 4. Spectr therefore gets left
  // 100 * 2, top 10 * 4 and width 300 + 4.
  EXPECT_EQ(host.frames[V::Spectr]->geometry(), QRect(200, 40, 304, 200));
  EXPECT_NE(host.frames[V::Modul]->geometry().width(), 304);

  FakeHost masked;
  // The mask bits do not follow the enumerators: bit 2 stands for the trends, while Name has Param
  // at index 4. The frames start open in this host, so those missing from Shown were minimised by
  // the arrangement.
  masked.masks[1] = 0x1FF & ~4;  // trends hidden for a sine
  masked.checks[0] = false;      // no diagrams for a sine
  ArrangeWindowsForSignal(masked, 326);
  EXPECT_EQ(masked.Shown(), "Result Rand Spectr Modul Signal");
  masked.frames[V::Param]->showMinimized();
  // With the mask full again Param returns, but SN, Kg and SNF stay down because the check box is
  // still off.
  masked.masks[1] = 0x1FF;
  ArrangeWindowsForSignal(masked, 326);
  EXPECT_EQ(masked.Shown(), "Result Rand Spectr Modul Param Signal");

  FakeHost other;
  ArrangeWindowsForSignal(other, -12);  // no arrangement: nothing changes
  EXPECT_EQ(other.Shown(), "Result Rand Spectr Modul Param Signal SN Kg SNF");
}

// Runs the refresh one step per call until the stage falls to zero, counting the calls. The limit
// of ten ends the loop if a stage never finishes. The drawn list belongs to the host and keeps
// growing, so a host used twice has to clear it in between.
std::vector<std::string> Refresh(FakeHost& host, int t, int& steps) {
  int32_t stage = 1;
  int last = -999;
  steps = 0;
  while (stage > 0) {
    RefreshChartsStep(host, t, stage, last);
    ++steps;
    if (steps > 10) break;
  }
  EXPECT_EQ(last, t);
  return host.drawn;
}

TEST(StagedRefresh, SequencesPerSignal) {
  using S = std::vector<std::string>;
  struct Case {
    int t;
    S drawn;
    int steps;
  };
  // Steps and drawings do not pair up: 326 draws six views in four steps and -6 one view in two,
  // so both are compared.
  const Case cases[] = {
      {326, {"Spectr", "Signal", "Modul", "SN", "Kg", "SNF"}, 4},
      {-6, {"Spectr"}, 2},
      {0, {"Spectr", "Signal", "Modul"}, 4},
      {-2, {"Spectr", "Signal", "SN"}, 4},
      {-3, {"Spectr", "Signal", "Kg"}, 4},
      {-9, {"Spectr", "Signal", "Modul"}, 4},
  };
  for (const Case& c : cases) {
    FakeHost host;
    int steps = 0;
    EXPECT_EQ(Refresh(host, c.t, steps), c.drawn) << c.t;
    EXPECT_EQ(steps, c.steps) << c.t;
  }
}

TEST(StagedRefresh, RangeChangeReplayAndMinimisedWindows) {
  FakeHost host;
  int steps = 0;
  host.rangeChanged = true;
  EXPECT_EQ(Refresh(host, 326, steps),
            (std::vector<std::string>{"Spectr", "Signal", "Modul"}));  // one diagram redraw skipped
  EXPECT_FALSE(host.rangeChanged);

  FakeHost replay;
  replay.replaying = true;
  replay.frames[V::Modul]->showMinimized();
  // A live refresh of type 0 draws Spectr, Signal and Modul. In a replay Signal drops out although
  // its window is open, and Modul is left out because it is minimised.
  EXPECT_EQ(Refresh(replay, 0, steps), (std::vector<std::string>{"Spectr"}));
  replay.drawn.clear();
  replay.wanted = true;  // a picture wants the minimised table
  // The wish brings back Modul alone; Signal stays out of the replay even though the fake host
  // answers yes for any graph.
  EXPECT_EQ(Refresh(replay, 0, steps), (std::vector<std::string>{"Spectr", "Modul"}));

  FakeHost odd;  // a type the refresh does not know leaves the stage: the runner ends it
  int32_t stage = 4;
  int last = 0;
  RunStagedRefresh(odd, -10, stage, last);
  EXPECT_EQ(stage, 0);
  EXPECT_TRUE(odd.drawn.empty());
}

TEST(Arrangement, SignalChangeOfAFrameArrangesTheMainWindowsViews) {
  MainFormFixture fixture;
  std::unique_ptr<TMainForm> form = fixture.MakeForm();
  CreateTrendWindow(form.get());
  form->show();
  Placements& p = form->Forms.Form_Signal->Placements;
  p[7] = {15, 25, 333, 444, 1};
  p[0] = {5, 6, 222, 111, 1};
  TResultsBlock r{};
  r.SignalType = 326;
  r.LineType = 1;
  DeviceSettings ui{};
  form->ShowFrame(r, ui, true, 0, 0);  // automatic window change is off
  QWidget* frame = MainArrangement(form.get()).ViewFrame(ViewWindow::Param);
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->geometry(), QRect(25, 15, 444, 333));
  form->Options.AutoChangeForm = true;
  // A new type gives this frame a signal change to act on. Noise takes slot 0, whose top 5, left
  // 6, height 222 and width 111 become QRect(6, 5, 111, 222).
  r.SignalType = 0;
  form->ShowFrame(r, ui, true, 0, 0);
  EXPECT_EQ(frame->geometry(), QRect(6, 5, 111, 222));
  form.reset();
}

// The program as start-up leaves it: every window built, the idle step's minimising done and
// the main window shown; then frames presented with the automatic window change on.
class StartedProgram : public MainFormFixture {
 public:
  StartedProgram() {
    main = StartProgram(slot);
    // A constructor cannot use ASSERT, so a failed start leaves main null and each test checks it
    // before going on.
    if (!main) return;
    main->resize(1280, 900);
    main->show();
    Pump();
    main->StartIdle();  // minimises the children, as the program's first idle moment does
    Pump();
    // Read after the idle step, so this is the size of a minimised child. Tests use its height as
    // the bound a properly restored window has to exceed.
    icon = main->MdiArea->subWindowList(QMdiArea::CreationOrder).front()->size();
    main->Options.AutoChangeForm = true;
    main->SessionState.LastSignalType = -999;  // as a session's start leaves it
  }
  ~StartedProgram() { main.reset(); }
  static void Pump() {
    // Handling an event can post further ones, so several passes are made to let layout and
    // minimising settle.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
  // Frames as the link hands them over: in its record, which the windows read as well.
  void Frames(std::initializer_list<int> types) {
    TResultsBlock& r = main->Link().ResultsBlock;
    // Each call starts from a blank record, while the types within one call share it.
    r = TResultsBlock{};
    r.LineType = 9;  // "PSTN 2 G 600  M  40000"
    DeviceSettings ui{};
    for (int t : types) {
      r.SignalType = static_cast<int16_t>(t);
      r.ResultCode = static_cast<int16_t>(t);
      main->ShowFrame(r, ui, true, 0, 0);
      if (t > 0) {  // and a tone's random events
        // SignalType stays at t, so this second frame belongs to the same signal and differs only
        // in its result code.
        r.ResultCode = -4;
        main->ShowFrame(r, ui, true, 0, 0);
      }
      Pump();
    }
  }
  QWidget* TrendFrame() { return MainArrangement(main.get()).ViewFrame(V::Param); }
  // A placement has top before left and height before width, QRect the other way round: {30, 40,
  // 300, 500} becomes QRect(40, 30, 500, 300).
  static QRect RectOf(const WindowPlacement& p) { return {p.Left, p.Top, p.Width, p.Height}; }

  InstanceSlot slot;
  std::unique_ptr<TMainForm> main;
  QSize icon;
};

TEST(Arrangement, TrendWindowComesBackFromItsCommandAtItsSlotAfterAnAutomaticChange) {
  // Each route gets a program of its own, since slots and minimised states carry over from one
  // frame to the next. The last type decides the slot: three routes end at a tone and one at
  // noise.
  const std::vector<std::vector<int>> routes = {{0, 326}, {-6, 326}, {0, -6, 326}, {0, -6, 0}};
  for (const auto& route : routes) {
    StartedProgram program;
    ASSERT_NE(program.main, nullptr);
    ASSERT_GT(program.icon.height(), 0);
    for (int t : route) program.Frames({t});
    program.main->Param_ButtonClick();  // "Окна" -> "Выбранные параметры"
    StartedProgram::Pump();
    std::string at = "route";
    for (int t : route) at.append(" ").append(std::to_string(t));
    QWidget* frame = program.TrendFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isMinimized()) << at;
    EXPECT_EQ(program.main->MdiArea->activeSubWindow(), frame) << at;
    // Enough for these routes, which end in 326 or 0; an echo at the end would need slot 4.
    const int slot = route.back() > 0 ? 7 : 0;
    EXPECT_EQ(frame->geometry(),
              StartedProgram::RectOf(program.main->Forms.Form_Signal->Placements[slot]))
        << at;
    // Matching the slot is not sufficient, because a slot overwritten with a minimised window's
    // bounds would match as well.
    EXPECT_GT(frame->height(), 3 * program.icon.height()) << at;
    // No view keeps an icon's bounds in any slot it uses.
    const int bottom = program.main->MdiArea->height();
    for (V v : kViews) {
      const Placements* p = MainArrangement(program.main.get()).ViewPlacements(v);
      ASSERT_NE(p, nullptr) << Name(v);
      for (int s = 0; s < 8; ++s) {
        if (!(*p)[s].Enabled) continue;
        EXPECT_GT((*p)[s].Height, program.icon.height()) << at << " " << Name(v) << " slot " << s;
        // Minimised children line up along the lower edge of the area, so a top within the last
        // icon height would mean that such bounds had been stored.
        EXPECT_LT((*p)[s].Top, bottom - program.icon.height())
            << at << " " << Name(v) << " slot " << s;
      }
    }
  }
}

// The rows of a group box that overlap one another or leave the box, or the box the window.
std::vector<std::string> Piled(const QWidget& window, const QGroupBox& box) {
  std::vector<std::string> faults;
  const QRect inside = box.contentsRect();
  std::vector<const QLineEdit*> edits;
  // Visibility is judged relative to the box, so the result does not depend on whether the windows
  // above it are shown.
  for (const QLineEdit* e : box.findChildren<QLineEdit*>())
    if (e->isVisibleTo(&box)) edits.push_back(e);
  for (size_t i = 0; i < edits.size(); ++i) {
    // Edits may sit in nested widgets, so their corners are mapped to the box before being
    // compared with each other and with its contents.
    const QRect a(edits[i]->mapTo(&box, QPoint(0, 0)), edits[i]->size());
    if (!inside.contains(a)) faults.push_back(edits[i]->objectName().toStdString() + " leaves");
    for (size_t j = i + 1; j < edits.size(); ++j)
      if (a.intersects(QRect(edits[j]->mapTo(&box, QPoint(0, 0)), edits[j]->size())))
        faults.push_back(edits[i]->objectName().toStdString() + " on " +
                         edits[j]->objectName().toStdString());
  }
  if (!window.rect().contains(QRect(box.mapTo(&window, QPoint(0, 0)), box.size())))
    faults.push_back(box.objectName().toStdString() + " squeezed by the window");
  return faults;
}

TEST(Arrangement, RandomEventsGroupsKeepTheirRowsAtEachArrangementsSize) {
  struct Case {
    int t;
    std::vector<const char*> groups;
  };
  const Case cases[] = {
      {0, {"GroupBox10", "GroupBox2", "GroupBox3"}},
      {326, {"GroupBox10", "GroupBox2", "GroupBox3", "GroupBox5", "GroupBox6", "GroupBox4"}},
  };
  StartedProgram program;
  ASSERT_NE(program.main, nullptr);
  QWidget* rand = program.main->GetViewWindow(V::Rand);
  ASSERT_NE(rand, nullptr);
  auto* view = dynamic_cast<MdiView*>(rand);
  ASSERT_NE(view, nullptr);
  // The noise bounds as the arrangement gives them, then lower ones, as an operator's resize or
  // a configuration may leave them in the slots.
  for (int height : {0, 150, 60}) {
    // Height 0 leaves the slots as start-up filled them. The other rounds lower slots 0 and 7, the
    // ones noise and a tone use.
    if (height > 0)
      for (int slot : {0, 7}) view->Placements[slot].Height = height;
    // The two types alternate across the rounds, so each call brings a changed signal and the
    // lowered slot is applied anew.
    for (const Case& c : cases) {
      program.Frames({c.t});
      const std::string at = std::to_string(c.t) + " at " + std::to_string(height);
      const QWidget* frame = MainArrangement(program.main.get()).ViewFrame(V::Rand);
      ASSERT_FALSE(frame->isMinimized()) << at;
      // The window's height follows the tone's panel: all of it is shown.
      EXPECT_GE(frame->contentsRect().height(), rand->height()) << at;
      for (const char* name : c.groups) {
        const auto* box = rand->findChild<QGroupBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isVisibleTo(rand)) << at << " " << name;
        EXPECT_EQ(Piled(*rand, *box), std::vector<std::string>()) << at << " " << name;
      }
    }
  }
}

TEST(Arrangement, AMinimisedWindowIsRestoredToTheSlotOfTheNewSignalWhichKeepsIt) {
  StartedProgram program;
  ASSERT_NE(program.main, nullptr);
  Placements& p = program.main->Forms.Form_Signal->Placements;
  p[7] = {30, 40, 300, 500, 1};  // as a configuration holds them
  p[4] = {60, 70, 250, 350, 1};
  // Noise uses slot 0 and the echo slot 4, so the window is minimised with slot 4 as its latest
  // placement.
  program.Frames({0, -6});  // the echo places the trends, then minimises them
  ASSERT_TRUE(program.TrendFrame()->isMinimized());
  program.Frames({326});
  EXPECT_EQ(program.TrendFrame()->geometry(), QRect(40, 30, 500, 300));
  EXPECT_EQ(StartedProgram::RectOf(p[7]), QRect(40, 30, 500, 300));
  // Slot 4 is compared too: if the restore had written the window's bounds back to the slot it was
  // leaving, they would show up here.
  EXPECT_EQ(StartedProgram::RectOf(p[4]), QRect(70, 60, 350, 250));
}

// The main window settles lower after start-up has laid out and minimised its views: the
// views the next signal shows lie inside the MDI area (the frequency table's chart keeps its
// "Частота,Гц" above the status bar).
TEST(Arrangement, ViewsShownByASignalLieInsideTheAreaTheMainWindowSettledTo) {
  StartedProgram program;
  ASSERT_NE(program.main, nullptr);
  // The slots were filled at a main window height of 900. With 60 pixels less, a placement applied
  // unchanged could reach below the area.
  program.main->resize(program.main->width(), program.main->height() - 60);
  StartedProgram::Pump();
  // Brought back by their commands ("Окна"), as in a replay without the automatic change.
  StartedProgram commands;
  ASSERT_NE(commands.main, nullptr);
  commands.main->resize(commands.main->width(), commands.main->height() - 60);
  StartedProgram::Pump();
  // One command for each entry of kViews. This program is never given a frame, so the commands
  // alone bring the windows back.
  for (void (TMainForm::*command)() :
       {&TMainForm::Result_ButtonClick, &TMainForm::Rand_ButtonClick,
        &TMainForm::Spectr_ButtonClick, &TMainForm::Modul_ButtonClick,
        &TMainForm::Param_ButtonClick, &TMainForm::Signal_ButtonClick,
        &TMainForm::SN_ToolButtonClick, &TMainForm::Kg_ToolButtonClick,
        &TMainForm::SNF_ToolButtonClick})
    (commands.main.get()->*command)();
  StartedProgram::Pump();
  // Subwindows are children of the viewport, so their geometry is directly comparable with its
  // rectangle.
  const QRect shown = commands.main->MdiArea->viewport()->rect();
  for (V v : kViews) {
    const QWidget* frame = MainArrangement(commands.main.get()).ViewFrame(v);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isMinimized()) << Name(v);
    EXPECT_TRUE(shown.contains(frame->geometry()))
        << Name(v) << " bottom " << frame->geometry().bottom() << " of " << shown.bottom();
  }
  // Noise comes a second time at the end, after the other arrangements have moved the windows.
  for (int t : {0, 326, -1, 0}) {
    program.Frames({t});
    const QRect area = program.main->MdiArea->viewport()->rect();
    for (V v : kViews) {
      const QWidget* frame = MainArrangement(program.main.get()).ViewFrame(v);
      // Minimised views are passed over: the check concerns only those the signal has left open.
      if (!frame || frame->isMinimized()) continue;
      EXPECT_TRUE(area.contains(frame->geometry()))
          << t << " " << Name(v) << " bottom " << frame->geometry().bottom() << " of "
          << area.bottom();
    }
  }
}

}  // namespace
}  // namespace vrk
