// Every place where one part of Vrkwin reaches another through a function it is handed (a
// std::function member, global or setter) or through a host's overridable answer, in session/,
// mainwin/, results/, settings/ and views/, found in the headers themselves. Each is listed here
// with what the program's start-up gives it; a seam start-up leaves unset, or a host answer still
// at its plain default, fails unless the list says why the program needs nothing there.
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>

#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "mainwin/chart_toolbars.h"
#include "mainwin/live_session.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "program_fixture.h"
#include "results/config_files.h"
#include "results/protocol.h"
#include "settings/masks.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "views/chart_window.h"
#include "views/cursor_on_graph.h"
#include "views/diagram_window.h"
#include "views/distortion_diagram.h"
#include "views/frequency_diagram.h"
#include "views/level_diagram.h"
#include "views/oscillogram_form.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/scale_label.h"
#include "views/spectrum_form.h"
#include "views/table_graph.h"
#include "views/trend_window.h"
#include "views/view_data.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// The two parent steps turn a data path such as /src/tests/data into /src, so VRK_TEST_DATA has to
// lie two levels below the source root and carry no slash at its end: /src/tests/data/ would give
// /src/tests. The header scans start here, so the tests need the source tree on disk at run time,
// not just the built program.
fs::path SourceRoot() {
  return fs::path(VRK_TEST_DATA).parent_path().parent_path();
}

// Reads the whole file in one go. A file that cannot be opened gives an empty string and no error
// of its own, so its seams would simply not be found.
std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// hold when a header contains Cyrillic text in UTF-8.
bool IdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Walks backwards from end, which is exclusive, over blanks and then over identifier characters.
// For "void SetSource (" with end at the bracket it returns "SetSource". If no identifier
// character stands there, the result is empty.
std::string IdentifierBefore(const std::string& s, size_t end) {
  while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  // From here end marks the end of the name itself, the blanks before the bracket being already
  // dropped.
  size_t begin = end;
  while (begin > 0 && IdentChar(s[begin - 1])) --begin;
  return s.substr(begin, end - begin);
}

// "folder/file.h:Name" for each std::function a header declares as a member or global, or takes
// by value in a setter (the setter's name). Aliases and callbacks taken by reference for the call
// alone are no seams.
std::set<std::string> DeclaredFunctionSeams() {
  // The key holds the file and the name but not the class, so two members of the same name in one
  // header fall together into one entry.
  std::set<std::string> found;
  // The same five folders are scanned for host answers below. A header in another folder is not
  // looked at, so a seam declared there needs its folder added here.
  for (const char* folder : {"session", "mainwin", "results", "settings", "views"}) {
    // The walk goes down into subfolders, which is how keys such as
    // results/core/result_codec.h:RecordItemsFromBoxes arise. A folder that does not exist makes
    // the iterator throw, which fails the test instead of passing with nothing found.
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / folder)) {
      if (entry.path().extension() != ".h") continue;
      const std::string s = Text(entry.path());
      // The path is taken relative to the root so that keys match the list in the test wherever
      // the sources are checked out.
      const std::string file = fs::relative(entry.path(), SourceRoot()).string();
      // This is a search in the raw text, not a parse: the code after each hit judges from the
      // characters around it whether it is a seam.
      for (size_t at = s.find("std::function<"); at != std::string::npos;
           at = s.find("std::function<", at + 1)) {
        // Finds the nearest "using " before the hit and asks whether a semicolon or line end comes
        // between the two. If none does, the hit belongs to that alias. An alias must therefore
        // have its std::function on the same line as the word using to be recognised.
        if (s.rfind("using ", at) != std::string::npos &&
            s.find_first_of(";\n", s.rfind("using ", at)) > at)
          continue;  // using X = std::function<...>
        // "std::function" has 13 characters, so i starts on the opening angle bracket itself and
        // the loop raises depth to 1 at once.
        size_t i = at + 13;
        // Finds the bracket that closes the template. In std::function<void(std::vector<int>)> the
        // depth runs 1, 2, 1, 0, and the loop stops at the last bracket instead of the one that
        // closes the vector.
        for (int depth = 0; i < s.size(); ++i) {
          if (s[i] == '<') ++depth;
          if (s[i] == '>' && --depth == 0) break;
        }
        // Steps past the closing bracket. The first character after it that is not blank tells a
        // reference from a value or a nested template.
        ++i;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (s[i] == '&' || s[i] == '>') continue;  // by reference, or inside another template
        // Here the declared name begins: that of a member or global, or that of a parameter. Which
        // of them it is shows only in the character that follows it.
        const size_t name = i;
        while (i < s.size() && IdentChar(s[i])) ++i;
        const std::string ident = s.substr(name, i - name);
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // A member or global ends in a semicolon or goes on with an initialiser. A function that
        // returns a std::function has an opening round bracket after its name, fits neither branch
        // and is not counted.
        if (s[i] == ';' || s[i] == '=' || s[i] == '{') {
          found.insert(file + ":" + ident);
        } else if (s[i] == ',' || s[i] == ')') {
          // A parameter: the function it belongs to.
          int depth = 0;
          // The search goes back from the std::function itself, so brackets inside its own
          // signature do not disturb the count.
          size_t open = at;
          while (open > 0) {
            --open;
            // Going backwards, a closing bracket means that a complete pair has to be skipped
            // first. In "Set(int (*f)(int), std::function<void()> cb)" the two pairs of f each
            // take depth to 1 and back to 0, and the next opening bracket, met at depth 0, is the
            // one after Set.
            if (s[open] == ')') ++depth;
            if (s[open] == '(' && depth-- == 0) break;
          }
          // The parameter's own name is dropped in favour of the function's, so the key stays the
          // same when the parameter is renamed. For a constructor this gives the class name.
          found.insert(file + ":" + IdentifierBefore(s, open));
        }
      }
    }
  }
  return found;
}

// "Class::Answer" for each virtual function with a body of its own (not pure, no destructor).
std::set<std::string> DeclaredHostAnswers() {
  // Unlike the seam scan, the keys carry no file name, so classes of the same name in two headers
  // would share their entries.
  std::set<std::string> found;
  for (const char* folder : {"session", "mainwin", "results", "settings", "views"}) {
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / folder)) {
      if (entry.path().extension() != ".h") continue;
      // Headers are read line by line here, so an answer is found when virtual, its name and the
      // opening bracket stand on one line.
      std::ifstream in(entry.path());
      std::string line, owner;
      while (std::getline(in, line)) {
        for (const char* kw : {"class ", "struct "}) {
          const size_t k = line.find(kw);
          // Only a class or struct that starts in the first column becomes the owner, and it stays
          // so until the next one. A semicolon on the line rules out forward declarations, which
          // would otherwise claim the functions that follow. Indented nested types leave the owner
          // as it is.
          if (k == 0 && line.find(';') == std::string::npos) {
            const size_t b = k + std::strlen(kw);
            size_t e = b;
            while (e < line.size() && IdentChar(line[e])) ++e;
            // For "class TLiveSession : public SessionThreads {" this gives "TLiveSession"; the
            // base list is cut off because the name ends at the blank.
            owner = line.substr(b, e - b);
          }
        }
        // An override written without the word virtual is not collected, so a function is listed
        // under the class that introduces it and not again under each host that answers it.
        const size_t v = line.find("virtual ");
        if (v == std::string::npos || line.find('~') != std::string::npos ||
            line.find("= 0;") != std::string::npos)
          continue;
        // The search starts at virtual, so the identifier before the first bracket after it is the
        // function's name, whatever the return type. A virtual base in a class head usually has no
        // bracket and is passed over.
        const size_t paren = line.find('(', v);
        if (paren == std::string::npos) continue;
        found.insert(owner + "::" + IdentifierBefore(line, paren));
      }
    }
  }
  return found;
}

// The member pointer of an answer names the class that declares it: the host's own when the
// host overrides it.
template <class Host, class Member, class Owner>
constexpr bool Overrides(Member Owner::*) {
  // If Host merely inherits the function, &Host::F has the type of a pointer to a member of the
  // base, Owner is deduced as the base and the result is false. Host stands first among the
  // template parameters so that a call can name it alone and leave the other two to be deduced.
  // The answer concerns the class, not which object is installed.
  return std::is_same_v<Owner, Host>;
}

// The tests here change widgets, the link's record and settings of the running program. The
// fixture starts the program anew for each test and refills the global RecordItems, so such
// changes do not carry over to the next one.
class SeamsTest : public ProgramFixture {
 protected:
  // Takes a plain function pointer, so the lambdas given to it cannot capture. Null windows are
  // refused before set is called, which lets the callbacks use their argument without a check of
  // their own.
  bool Each(const std::vector<QWidget*>& windows, bool (*set)(QWidget*)) {
    for (QWidget* w : windows)
      if (!w || !set(w)) return false;
    // An empty list counts as a failure; otherwise a check over no windows would pass without
    // having looked at anything.
    return !windows.empty();
  }
};

// One entry has either a check or a reason. The check is run after start-up has ended, so it sees
// what the program is left with.
struct Seam {
  // Must be spelt exactly as DeclaredFunctionSeams builds it: path from the source root with
  // forward slashes, a colon, then the name.
  const char* key;
  std::function<bool()> set;  // null: nothing at start-up sets it, and why is below
  // Looked at when set is null, and then required, so a seam cannot be listed as unset without a
  // word on why.
  const char* whyUnset = nullptr;
};

// Compares the list with the headers both ways and runs each check in between. A new std::function
// member in a scanned header fails this test until it gets an entry, and a renamed one fails
// twice, once under each name.
TEST_F(SeamsTest, StartUpFillsEverySeamAPartNeeds) {
  TMainForm& m = *main;
  auto& h = m.Hooks;
  auto& r = m.Results;
  MainArrangementHost& arrangement = MainArrangement(&m);
  MaskHooks& masks = MaskWindowHooks();
  ParamPickers& pick = ParamPick();
  TableToolbarLink& table = TableToolbar();
  // The protocol windows are reached as a child object of the main window. The assertion stands
  // before FillSources because findChild gives null when there is no such child.
  auto* protocol = m.findChild<TProtocolWindows*>();
  ASSERT_NE(protocol, nullptr);
  // These are later cast to DiagramWindow without a run-time check, so a window of another kind
  // must not be added here.
  const std::vector<QWidget*> diagrams = {m.Forms.Form_DiagLev, m.Forms.Form_KgDiag,
                                          m.Forms.Form_FreqDiag};
  const std::vector<QWidget*> charts = {
      m.Forms.Form_Bar,     m.Forms.Form_Signal, m.Forms.Form_Spectr_Signal, m.Forms.Table_Graph,
      m.Forms.Form_DiagLev, m.Forms.Form_KgDiag, m.Forms.Form_FreqDiag};
  // Declared outside the list because the checks capture it by reference and run later. It starts
  // without sources, so what the checks find in it was put there by the FillSources call.
  ProtocolSources sources;
  protocol->FillSources(sources);

  // Building the list runs none of the checks; the loop below does, in list order. The lambdas
  // refer to the locals above, which therefore have to outlive it.
  const std::vector<Seam> seams = {
      {"session/session.h:WithCurrentResults", [&] { return bool(m.Shared().WithCurrentResults); }},
      {"session/session.h:TrendSourceControl", [&] { return bool(m.Shared().TrendSourceControl); }},
      {"mainwin/main_form.h:SelectTrendParam", [&] { return bool(m.SelectTrendParam); }},
      {"mainwin/main_form.h:ProcessCommandLine", [&] { return bool(m.ProcessCommandLine); }},
      {"mainwin/main_form.h:WriteProtocol", [&] { return bool(h.WriteProtocol); }},
      {"mainwin/main_form.h:CheckAutoProtocol", [&] { return bool(h.CheckAutoProtocol); }},
      {"mainwin/main_form.h:CheckSettingsChanged", [&] { return bool(h.CheckSettingsChanged); }},
      {"mainwin/main_form.h:ProtocolSessionStarted",
       [&] { return bool(h.ProtocolSessionStarted); }},
      {"mainwin/main_form.h:HighlightRemote", [&] { return bool(h.HighlightRemote); }},
      {"mainwin/main_form.h:HighlightGenerator", [&] { return bool(h.HighlightGenerator); }},
      {"mainwin/main_form.h:LineTypeApplied", [&] { return bool(h.LineTypeApplied); }},
      {"mainwin/main_form.h:SignalChanged", [&] { return bool(h.SignalChanged); }},
      {"mainwin/main_form.h:AutoRangeBySignal", [&] { return bool(h.AutoRangeBySignal); }},
      {"mainwin/main_form.h:UpdateTrends", [&] { return bool(h.UpdateTrends); }},
      {"mainwin/main_form.h:ShowSinePanel", [&] { return bool(h.ShowSinePanel); }},
      {"mainwin/main_form.h:ShowJitterSpectra", [&] { return bool(h.ShowJitterSpectra); }},
      {"mainwin/main_form.h:RecordFrame", [&] { return bool(h.RecordFrame); }},
      {"mainwin/main_form.h:SaveResults", [&] { return bool(h.SaveResults); }},
      {"mainwin/main_form.h:SaveProtocol", [&] { return bool(h.SaveProtocol); }},
      {"mainwin/main_form.h:DialogToSettings", [&] { return bool(h.DialogToSettings); }},
      {"mainwin/main_form.h:Open", [&] { return bool(r.Open); }},
      {"mainwin/main_form.h:ClearSessionFiles", [&] { return bool(r.ClearSessionFiles); }},
      {"mainwin/main_form.h:ReadRecord", [&] { return bool(r.ReadRecord); }},
      {"mainwin/main_form.h:ShowClock", [&] { return bool(r.ShowClock); }},
      {"mainwin/main_form.h:WindowExists", [&] { return bool(r.WindowExists); }},
      {"mainwin/main_form.h:ShowFlag", [&] { return bool(r.ShowFlag); }},
      {"mainwin/main_form.h:ReplayStarted", [&] { return bool(r.ReplayStarted); }},
      {"mainwin/main_form.h:ReplayEnded", [&] { return bool(r.ReplayEnded); }},
      {"mainwin/main_form.h:OpenConfig", [&] { return bool(r.OpenConfig); }},
      {"mainwin/main_form.h:SaveConfig", [&] { return bool(r.SaveConfig); }},
      {"mainwin/main_form.h:EndProcess", [&] { return bool(m.EndProcess); }},
      {"mainwin/chart_toolbars.h:Series", [&] { return bool(table.Series); }},
      {"mainwin/chart_toolbars.h:SwitchRightAxis", [&] { return bool(table.SwitchRightAxis); }},
      {"mainwin/chart_toolbars.h:ScaleButtonClick", [&] { return bool(table.ScaleButtonClick); }},
      {"mainwin/chart_toolbars.h:BarNarrowing", [&] { return bool(table.BarNarrowing); }},
      {"mainwin/window_arrangement.h:Visibility", [&] { return bool(arrangement.Visibility); }},
      {"mainwin/window_arrangement.h:CheckBox", [&] { return bool(arrangement.CheckBox); }},
      {"mainwin/window_arrangement.h:RangeChanged", [&] { return bool(arrangement.RangeChanged); }},
      {"mainwin/window_arrangement.h:GraphWanted", [&] { return bool(arrangement.GraphWanted); }},
      {"mainwin/window_arrangement.h:OtherPlacements", nullptr,
       "every view of the program keeps its placements itself (an MdiView)"},
      {"mainwin/form_storage.h:OnRestorePlacement",
       [&] { return bool(m.FormStorage1.OnRestorePlacement); }},
      // Start-up's own tables: every window slot has its window, every step ran.
      {"mainwin/winmain.h:create",
       [] {
         // A single table entry without a creator fails the whole seam, since its window could not
         // be built at start-up.
         for (const AutoForm& f : DefaultAutoForms())
           if (!f.create) return false;
         return true;
       }},
      {"mainwin/winmain.h:RegisterAutoForm",
       [&] { return m.Forms.Form_SetDevice && m.Forms.Form_Settings; }},
      {"mainwin/winmain.h:AddStartUpStep",
       [&] {
         // Judged by what the steps leave behind: three objects that have to be found under the
         // main window. One step left out makes its object absent and the check false.
         return m.findChild<TResultFiles*>() && m.findChild<TProtocolWindows*>() &&
                m.findChild<TConfigFiles*>();
       }},
      {"results/form_save.h:AppendTrailer", nullptr,
       "the save sets it on each comment dialog it opens"},
      {"results/result_files.h:ScheduleWindows", [&] { return bool(files->ScheduleWindows); }},
      {"results/result_files.h:MaskFiles", [&] { return bool(files->MaskFiles); }},
      {"results/result_files.h:ApplyMaskList", [&] { return bool(files->ApplyMaskList); }},
      {"results/result_files.h:SwitchSweepsOff", [&] { return bool(files->SwitchSweepsOff); }},
      {"results/result_files.h:LoadConfig", [&] { return bool(files->LoadConfig); }},
      {"results/result_files.h:SetPort", [&] { return bool(files->SetPort); }},
      {"results/result_files.h:LoadDosMask", [&] { return bool(files->LoadDosMask); }},
      {"results/result_files.h:AskComment", nullptr,
       "unset, the comment dialog asks, as the end of a session does"},
      {"results/core/result_codec.h:RecordItemsFromBoxes",
       [] { return bool(RecordItemsFromBoxes); }},
      // Filled for each record by the protocol's host.
      {"results/core/protocol_sections.h:Text", [&] { return bool(sources.Text); }},
      {"results/core/protocol_sections.h:MaskFiles", [&] { return bool(sources.MaskFiles); }},
      {"results/core/protocol_sections.h:MaskViolated", [&] { return bool(sources.MaskViolated); }},
      {"settings/masks.h:SignalType", [&] { return bool(masks.SignalType); }},
      {"settings/masks.h:ContentChanged", [&] { return bool(masks.ContentChanged); }},
      {"settings/masks.h:ViewMask", [&] { return bool(masks.ViewMask); }},
      {"settings/masks.h:FreqDiagram", [&] { return bool(masks.FreqDiagram); }},
      {"settings/masks.h:FreqTable", [&] { return bool(masks.FreqTable); }},
      {"settings/masks.h:LevelDiagram", [&] { return bool(masks.LevelDiagram); }},
      {"settings/masks.h:DistortionDiagram", [&] { return bool(masks.DistortionDiagram); }},
      {"settings/set_device_form.h:PortProber",
       [&] { return m.Forms.Form_SetDevice && bool(m.Forms.Form_SetDevice->PortProber); }},
      {"views/cursor_on_graph.h:BarWidth",
       [&] { return bool(m.Forms.Table_Graph->Cursors->BarWidth); }},
      {"views/cursor_on_graph.h:MousePos",
       [&] {
         // A window that is no ChartWindow, or one that has no cursors yet, fails the check
         // instead of being skipped, so all seven charts have to be ready for cursor work.
         return Each(charts, [](QWidget* w) {
           auto* c = dynamic_cast<ChartWindow*>(w);
           return c && c->Cursors && bool(c->Cursors->MousePos);
         });
       }},
      {"views/spectrum_form.h:OnCaptionChanged",
       [&] { return bool(m.Forms.Form_Bar->OnCaptionChanged); }},
      {"views/trend_window.h:Inputs", [&] { return bool(m.Forms.Form_Signal->Inputs); }},
      {"views/trend_window.h:OnTitleAdded",
       [&] { return bool(m.Forms.Form_Signal->OnTitleAdded); }},
      {"views/trend_window.h:OnTitleRemoved",
       [&] { return bool(m.Forms.Form_Signal->OnTitleRemoved); }},
      {"views/scale_label.h:Inputs", [&] { return bool(m.Forms.FormScaleLabel->Inputs); }},
      {"views/scale_label.h:ParamName", [&] { return bool(m.Forms.FormScaleLabel->ParamName); }},
      {"views/scale_label.h:Resolution01",
       [&] { return bool(m.Forms.FormScaleLabel->Resolution01); }},
      {"views/scale_label.h:RelativeTimeText",
       [&] { return bool(m.Forms.FormScaleLabel->RelativeTimeText); }},
      {"views/rand_form.h:ZeroButtonClick",
       [&] { return bool(m.Forms.Rand_Form->ZeroButtonClick); }},
      {"views/rand_form.h:SetZeroButtonClick",
       [&] { return bool(m.Forms.Rand_Form->ZeroButtonClick); }},
      {"views/table_graph.h:OnDrawCell",
       [&] { return bool(m.Forms.Table_Graph->Table_Param->OnDrawCell); }},
      {"views/table_graph.h:OnCaptionChanged",
       [&] { return bool(m.Forms.Table_Graph->OnCaptionChanged); }},
      {"views/diagram_window.h:SetCharBuildSource",
       [&] {
         // The settings dialog's build values reach the diagrams.
         m.Forms.Form_SetDevice->DELLEV_ACH->SetValue(1.5);
         // A value is sent through instead of testing a pointer, which shows that the diagrams get
         // what the dialog holds now. 1.5 is exact in binary, so comparing with == is not upset by
         // rounding.
         return CurrentCharBuild().DelLevAch == 1.5;
       }},
      {"views/diagram_window.h:OnCaptionChanged",
       [&] {
         // Each has ruled out null by now; that the window is a DiagramWindow rests on the
         // contents of the diagrams list alone.
         return Each(diagrams, [](QWidget* w) {
           return bool(static_cast<DiagramWindow*>(w)->OnCaptionChanged);
         });
       }},
      {"views/diagram_window.h:OnItemText",
       [&] {
         return Each(diagrams,
                     [](QWidget* w) { return bool(static_cast<DiagramWindow*>(w)->OnItemText); });
       }},
      {"views/view_data.h:SelectParameter", [&] { return bool(pick.SelectParameter); }},
      {"views/view_data.h:ShowScaleLabel", [&] { return bool(pick.ShowScaleLabel); }},
      {"views/view_data.h:SetParamName", [&] { return bool(pick.SetParamName); }},
  };

  // Collected while the checks run, so that the comparison with the headers covers entries with a
  // check and entries with a reason alike.
  std::set<std::string> listed;
  for (const Seam& s : seams) {
    listed.insert(s.key);
    // EXPECT instead of ASSERT lets the loop go on, so one run names all the seams that are unset.
    if (s.set)
      EXPECT_TRUE(s.set()) << s.key << " is left unset by start-up";
    else
      EXPECT_NE(s.whyUnset, nullptr) << s.key;
  }
  // From the headers to the list: catches a seam that was added without deciding what start-up
  // gives it.
  for (const std::string& declared : DeclaredFunctionSeams())
    EXPECT_TRUE(listed.count(declared)) << declared << " is a seam this list does not know";
  // From the list to the headers: an entry whose seam was renamed, moved to another header or
  // removed fails here, which keeps the list from going stale.
  for (const std::string& key : listed)
    EXPECT_TRUE(DeclaredFunctionSeams().count(key)) << key << " is declared no more";
}

// Built like Seam, but its check has to tell the program's answer from the default, either by the
// class that declares the function or by changing something and asking again.
struct Answer {
  const char* key;
  std::function<bool()> programs;  // the program's answer, not the plain default
  const char* whyDefault = nullptr;
};

// Two kinds of proof are used. For the protocol host the type of the member pointer is enough; for
// the chart, data and table interfaces the test changes the main window or the link and expects
// the answer to follow.
TEST_F(SeamsTest, StartUpInstallsTheProgramsHostAnswers) {
  TMainForm& m = *main;
  ChartWindowHost& host = Host();
  const TableUnitFactors& factors = m.Forms.Table_Graph->UnitFactors();
  TableAxisButtons& axes = m.Forms.Table_Graph->AxisButtons();
  // The MDI area activates the QMdiSubWindow frame, not the view inside it, so the view's parent
  // is what has to be passed.
  auto activate = [&](QWidget* w) {
    m.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
  };
  using P = TProtocolWindows;

  // The checks run in this order on one program, and some start from the state that an earlier one
  // left, so entries should not be reordered without looking at their neighbours.
  const std::vector<Answer> answers = {
      {"SessionThreads::DisplaySuspended",
       [&] {
         // Both halves are needed: the cast shows that the object in use is a TLiveSession, and
         // Overrides shows that this class brings its own answer instead of inheriting the plain
         // one.
         return dynamic_cast<TLiveSession*>(m.Threads) &&
                Overrides<TLiveSession>(&TLiveSession::DisplaySuspended);
       }},
      {"ProtocolHost::Options", [] { return Overrides<P>(&P::Options); }},
      {"ProtocolHost::FillSources", [] { return Overrides<P>(&P::FillSources); }},
      {"ProtocolHost::Replaying", [] { return Overrides<P>(&P::Replaying); }},
      {"ProtocolHost::StartTime", [] { return Overrides<P>(&P::StartTime); }},
      {"ProtocolHost::Zone", [] { return Overrides<P>(&P::Zone); }},
      {"ProtocolHost::SerialNumber", [] { return Overrides<P>(&P::SerialNumber); }},
      {"ProtocolHost::SoftVersion", [] { return Overrides<P>(&P::SoftVersion); }},
      {"ProtocolHost::DataVersion", [] { return Overrides<P>(&P::DataVersion); }},
      {"ProtocolHost::Today", nullptr, "the plain answer is the PC's local date, as the program's"},
      {"ProtocolHost::WritePicture", [] { return Overrides<P>(&P::WritePicture); }},
      {"ProtocolHost::RefreshCharts", [] { return Overrides<P>(&P::RefreshCharts); }},
      {"ProtocolHost::FrequencyText", [] { return Overrides<P>(&P::FrequencyText); }},
      {"ProtocolHost::ShowRecordStatus", [] { return Overrides<P>(&P::ShowRecordStatus); }},
      {"ProtocolHost::Report", [] { return Overrides<P>(&P::Report); }},
      {"ProtocolHost::AskSaveName", [] { return Overrides<P>(&P::AskSaveName); }},
      {"ProtocolHost::AskOverwrite", [] { return Overrides<P>(&P::AskOverwrite); }},
      {"CursorBar::SetCursSerColor", nullptr,
       "the program's cursor bar reads the colour from the buttons, which the colour choice sets"},
      // The chart windows ask the main window.
      {"ChartWindowHost::CheckBar",
       [&] {
         // Enabled first, so that finding it disabled afterwards shows a change made during this
         // check and not a state left over from start-up.
         m.Curs1->setEnabled(true);
         activate(m.Forms.Form_Result);
         host.CheckBar(m.Forms.Form_Result);
         return !m.Curs1->isEnabled();  // no cursors on the main parameters
       }},
      {"ChartWindowHost::StartButtonEnabled",
       [&] {
         // Asked with the button off and then on, because a constant answer would agree with one
         // of the two states. The button is left enabled for the checks that follow.
         m.Start_Button->setEnabled(false);
         const bool running = !host.StartButtonEnabled();
         m.Start_Button->setEnabled(true);
         return running && host.StartButtonEnabled();
       }},
      {"ChartWindowHost::ReplayMode",
       [&] {
         // The flag is set directly, without opening a file, and put back to 0 so that the later
         // checks do not run as if in a replay.
         m.SessionState.ReplayMode = 1;
         const bool replay = host.ReplayMode();
         m.SessionState.ReplayMode = 0;
         return replay && !host.ReplayMode();
       }},
      {"ChartWindowHost::ItemRecorded",
       [&] {
         // RecordItems is global, not part of the window. The 1 written back is the value the
         // fixture fills in, and asking a second time shows that the answer follows the array in
         // both directions.
         RecordItems[kItemSpectrum] = 0;
         const bool missing = !host.ItemRecorded(kItemSpectrum);
         RecordItems[kItemSpectrum] = 1;
         return missing && host.ItemRecorded(kItemSpectrum);
       }},
      {"ChartWindowHost::SignalType",
       [&] {
         // Written straight into the link's record, without presenting a frame. A negative value
         // also shows that the sign survives on the way to the answer.
         Block().SignalType = -6;
         return host.SignalType() == -6;
       }},
      {"ChartWindowHost::ActiveChild",
       [&] {
         activate(m.Forms.Form_Bar);
         // The second operand matters: with no active window both sides of the comparison would be
         // null and equal.
         return host.ActiveChild() == m.MdiArea->activeSubWindow() && host.ActiveChild();
       }},
      {"ChartWindowHost::ExecPrintDialog", nullptr,
       "the plain answer is the program's shared print dialog"},
      {"ChartWindowHost::DatePanelText",
       [&] {
         // The blank in front belongs to the caption and is expected back, so the answer must be
         // the panel's text as it stands, untrimmed.
         m.Date_Panel->SetCaption(" 15.05.2024");
         return host.DatePanelText() == " 15.05.2024";
       }},
      {"ChartWindowHost::TimePanelText",
       [&] {
         m.Time_Panel->SetCaption(" 12:00:00");
         return host.TimePanelText() == " 12:00:00";
       }},
      {"ChartWindowHost::RunToolbarToggle",
       [&] {
         // The popup's item takes the state given, then acts as clicked.
         host.RunToolbarToggle(ChartWindowHost::ScaleBar, true);
         // isHidden asks about the toolbar's own state, whereas isVisible would also depend on its
         // parents. Passing true ends with the bar hidden because the click that follows flips the
         // item; passing false brings it back.
         const bool hidden = m.Scale_ToolBar2->isHidden();
         host.RunToolbarToggle(ChartWindowHost::ScaleBar, false);
         return hidden && !m.Scale_ToolBar2->isHidden();
       }},
      {"ChartWindowHost::IsTrendChart",
       [&] {
         // One chart that is a trend and one that is not, so that neither a constant true nor a
         // constant false can pass.
         return host.IsTrendChart(&m.Forms.Form_Signal->Chart1) &&
                !host.IsTrendChart(&m.Forms.Form_Bar->Chart1);
       }},
      // The views read the frame the link handed over.
      {"ViewData::WithResults",
       [&] {
         Block().TimeSec = 4321;
         // Starts at a value other than the 4321 expected, so a reader that returns true without
         // calling back is caught too. The call stands left of && and has therefore filled seen
         // before it is compared.
         int32_t seen = 0;
         return CurrentViewData().WithResults([&](const TResultsBlock& b) { seen = b.TimeSec; }) &&
                seen == 4321;
       }},
      {"ViewData::WithOscillogram",
       [&] {
         // Four floats are expected to be reported as n = 2: the array is flat with two floats to
         // a point, and n counts points.
         m.Link().Oscillogram = {0.0f, 1.0f, 0.1f, 2.0f};
         m.Link().OscillogramReady = true;
         int count = 0;
         const bool read =
             CurrentViewData().WithOscillogram([&](const float*, int n) { count = n; });
         // Cleared before the result is returned, so that the following checks do not find an
         // oscillogram still marked as ready.
         m.Link().OscillogramReady = false;
         return read && count == 2;
       }},
      // The table window's units and the main window's axis buttons.
      {"TableUnitFactors::McsDelayFactor",
       [&] {
         // The factor is set on the window and read through the interface, which shows that the
         // two are joined. The next three checks do the same for their own fields.
         m.Forms.Table_Graph->McsDelayFactor = 1000;
         return factors.McsDelayFactor() == 1000;
       }},
      {"TableUnitFactors::O81DelayFactor",
       [&] {
         m.Forms.Table_Graph->O81DelayFactor = 1000;
         return factors.O81DelayFactor() == 1000;
       }},
      {"TableUnitFactors::ZUnitFactor",
       [&] {
         m.Forms.Table_Graph->ZUnitFactor = 1000;
         return factors.ZUnitFactor() == 1000;
       }},
      {"TableUnitFactors::CUnitFactor",
       [&] {
         m.Forms.Table_Graph->CUnitFactor = 1000;
         return factors.CUnitFactor() == 1000;
       }},
      {"TableAxisButtons::RightScaleDown",
       [&] {
         // The left button is pressed before the right one is released. Should the two form an
         // exclusive group, Qt would refuse to release the pressed one while no other is down.
         m.LeftScale_Button->setChecked(true);
         m.RightScale_Button->setChecked(false);
         return !axes.RightScaleDown();
       }},
      {"TableAxisButtons::SetRightScaleDown",
       [&] {
         // Relies on the check before it, which left this button up; otherwise a button already
         // down would pass without the call having done anything.
         axes.SetRightScaleDown(true);
         return m.RightScale_Button->isChecked();
       }},
      {"TableAxisButtons::SetLeftScaleCaption",
       [&] {
         // The caption is read from the button's vrkCaption property, not from its text. Each of
         // the three caption checks uses a different unit, so a text that reached the wrong button
         // is not mistaken for the right one.
         axes.SetLeftScaleCaption("мкс");
         return m.LeftScale_Button->property("vrkCaption").toString() == "мкс";
       }},
      {"TableAxisButtons::SetRightScaleCaption",
       [&] {
         axes.SetRightScaleCaption("нФ");
         return m.RightScale_Button->property("vrkCaption").toString() == "нФ";
       }},
      {"TableAxisButtons::SetGraphButton4Caption",
       [&] {
         axes.SetGraphButton4Caption("мГн");
         return m.Graph_Button4->property("vrkCaption").toString() == "мГн";
       }},
  };

  // The windows' own handlers, which each window's class overrides as its window needs.
  const std::set<std::string> windowClasses = {"MdiView", "ChartWindow"};
  std::set<std::string> listed;
  for (const Answer& a : answers) {
    listed.insert(a.key);
    if (a.programs)
      EXPECT_TRUE(a.programs()) << a.key << " still gives the plain answer";
    else
      EXPECT_NE(a.whyDefault, nullptr) << a.key;
  }
  // Scanned once and used for both comparisons below, since each scan reads all the headers of the
  // five folders again.
  const std::set<std::string> declared = DeclaredHostAnswers();
  for (const std::string& d : declared) {
    // Cuts the key at its first colon, so "MdiView::X" gives "MdiView" and is passed over. The
    // exemption is by class, so a new virtual function in one of these two classes needs no entry.
    if (windowClasses.count(d.substr(0, d.find(':')))) continue;
    EXPECT_TRUE(listed.count(d)) << d << " is an answer this list does not know";
  }
  // The exempt classes are still in declared, so this direction needs no exception: a listed key
  // has to be found in the headers whatever its class.
  for (const std::string& key : listed)
    EXPECT_TRUE(declared.count(key)) << key << " is declared no more";
}

// The parts below the main window reach it through the session start-up hands them: one
// session, whose window is the main window and whose registry holds every window built.
TEST_F(SeamsTest, StartUpJoinsEveryPartToTheOneSessionOfItsWindow) {
  TMainForm& m = *main;
  // The windows are taken from the fixture's session, not from the main window, so a registry of
  // the main window's own would show up as a difference.
  const FormRegistry& f = session.Forms;
  // Pairs each view name with the window expected for it, to be compared with what the registry's
  // lookup by name returns.
  const std::pair<ViewWindow, QWidget*> views[] = {
      {ViewWindow::Result, f.Form_Result}, {ViewWindow::Rand, f.Rand_Form},
      {ViewWindow::Spectr, f.Form_Bar},    {ViewWindow::Modul, f.Table_Graph},
      {ViewWindow::Param, f.Form_Signal},  {ViewWindow::Signal, f.Form_Spectr_Signal},
      {ViewWindow::SN, f.Form_DiagLev},    {ViewWindow::Kg, f.Form_KgDiag},
      {ViewWindow::SNF, f.Form_FreqDiag}};
  // The scale label has no row in the table above, so it is only required to exist.
  bool viewsJoined = f.FormScaleLabel != nullptr;
  // A null window fails even when the lookup returns null as well, and one failure keeps the flag
  // false for the remaining rows.
  for (const auto& [view, window] : views)
    viewsJoined = viewsJoined && window && f.View(view) == window;
  // Holds a finished result, not a function as Seam and Answer do, so each condition is evaluated
  // while the table is being built.
  struct Joined {
    const char* what;
    bool joined;
  };
  // Because the conditions run at once, each dialog is tested for null to the left of && before
  // its session is asked for; a dialog that was not built then gives a named failure instead of a
  // crash.
  const Joined parts[] = {
      {"the main window's session is the entry's", &m.Shared() == &session},
      {"the session's window is the main window",
       &session.Window() == static_cast<SessionWindow*>(&m) && session.Window().Widget() == &m},
      {"the instrument settings dialog shares it",
       f.Form_SetDevice && &f.Form_SetDevice->Shared() == &session &&
           f.SetDeviceDialog == f.Form_SetDevice.data() && session.Device == f.Form_SetDevice},
      {"the program settings dialog shares it", f.Form_Settings &&
                                                    &f.Form_Settings->Shared() == &session &&
                                                    f.SettingsDialog == f.Form_Settings.data()},
      {"every view is in the registry as the window commands show it", viewsJoined},
      {"the link's record is the session's", &m.Link() == &session.Link()},
  };
  for (const Joined& p : parts) EXPECT_TRUE(p.joined) << p.what;
}

}  // namespace
}  // namespace vrk
