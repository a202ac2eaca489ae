// The main window's frame presentation: what one handed-over frame shows in the main window;
// the results and random-events windows show its values themselves.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>
#include <cmath>
#include <ctime>
#include <optional>

#include "controls/beep.h"
#include "controls/dialogs.h"
#include "controls/panel.h"
#include "controls/string_table.h"
#include "mainwin/main_form.h"
#include "mainwin/trend_catalogue.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "session/session_state.h"
#include "views/rand_form.h"
#include "views/result_form.h"
#include "views/show_value.h"

namespace vrk {
namespace {

QString Num(float v) {
  return QString::fromStdString(FloatToStr(v));
}

// TypeLine item of a line-type code; -1 for a code the combo does not show.
int LineTypeItem(int code) {
  // Indexed by code and the inverse of the table in TypeLineCodeOf, so the two must change
  // together: code 3 gives item 4 and code 9 gives item 3, and there item 4 gives 3 and item 3
  // gives 9.
  static const int items[11] = {0, 1, 2, 4, 5, 6, 8, 9, 7, 3, 10};
  return code >= 0 && code <= 10 ? items[code] : -1;
}

}  // namespace

// UTF-8 bytes, decoded with fromUtf8 where ShowFrame shows them; the reason, if there is one,
// follows on a line of its own.
const char TMainForm::kRecordFailedText[] =
    "Ошибка записи файла результатов! Запись результатов остановлена.";

int TMainForm::TypeLineItemOf(int code) {
  return LineTypeItem(code);
}

// Gives -1 for an item outside 0 to 10, an empty selection (-1) included. TypeLineChange stores
// the result unsigned, so it deals with a negative item before it calls this.
int TMainForm::TypeLineCodeOf(int item) {
  static const int codes[11] = {0, 1, 2, 9, 3, 4, 5, 8, 6, 7, 10};
  return item >= 0 && item <= 10 ? codes[item] : -1;
}

// The frame gives only the reply code; the levels, frequencies and times in the text come from the
// settings in ui. ShowStatus also repaints the whole bar, so a reply shown without a colour clears
// the red of an earlier failure.
void TMainForm::ShowRemoteReply(const TResultsBlock& r, const DeviceSettings& ui) {
  const QString dBm = LoadStr(2), Hz = LoadStr(140), ms = LoadStr(143);
  auto highlight = [this](RemotePanel control) {
    if (Hooks.HighlightRemote) Hooks.HighlightRemote(control, Qt::green);
  };
  switch (r.RemoteReply) {
    case 0:
      ShowStatus(6);
      highlight(RemotePanel::FreeLine);
      break;
    case 10:
      ShowStatus(5, LoadStr(127));
      highlight(RemotePanel::Loop0dB);
      break;
    case 20:
      ShowStatus(5, LoadStr(138), Qt::white);
      highlight(RemotePanel::Loop17dB);
      break;
    case 30:
      highlight(RemotePanel::AutoProgram);
      ShowStatus(5, LoadStr(139) + " " + Num(ui.AUTO_REMOTE));
      break;
    case 40:
      highlight(RemotePanel::Sine);
      ShowStatus(5, "SIN/" + Num(ui.SIN_REMOTE_LEV) + " " + dBm + "/ " + Num(ui.SIN_REMOTE_FREQ) +
                        " " + Hz);
      break;
    case 50:
      highlight(RemotePanel::O131);
      ShowStatus(5, "O.131/" + Num(ui.O131_REMOTE) + " " + dBm);
      break;
    case 60:
      highlight(RemotePanel::MultiTone);
      ShowStatus(5, LoadStr(141) + "/" + Num(ui.MTTS_REMOTE) + " " + dBm);
      break;
    case 70:
      highlight(RemotePanel::O42);
      ShowStatus(5, "O.42/" + Num(ui.O42_REMOTE) + " " + dBm);
      break;
    case 80:
      highlight(RemotePanel::Echo);
      ShowStatus(5, LoadStr(142) + "/" + Num(ui.ECHO_REMOTE_LEV) + dBm + "/" +
                        Num(ui.ECHO_REMOTE_FREQ) + Hz + "/" + Num(ui.ECHO_REMOTE_T1) + ms + "/" +
                        Num(ui.ECHO_REMOTE_T2) + ms);
      break;
    case 90:
      highlight(RemotePanel::Block);
      ShowStatus(11);
      break;
    case 99:  // the ordered command keeps its colour
      ShowStatus(4, {}, Qt::red);
      break;
    case -1:
      ShowStatus(7, {}, Qt::red);
      break;
    default: {
      // An unlisted code, such as the -999 that ClearSessionData stores, only returns the bar to
      // the button face; the panel texts and the lit controls stay as they were.
      QPalette pal = statusBar()->palette();
      pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
      statusBar()->setPalette(pal);
    }
  }
}

void TMainForm::ShowGeneratorState(const TResultsBlock& r, const DeviceSettings& ui) {
  ShowValue(GenFreq_Panel, "%6.2f", r.GenFreq);
  ShowValue(GenLevel_Panel, "%6.2f", r.GenLevel);
  // The mode's name and the settings panel lit for it; 7 (sweep) goes by the sweep's owner.
  struct Mode {
    QString text;
    // Empty means there is no mode to show, and the caption and the lit panel are then left alone.
    std::optional<GeneratorPanel> panel;
  };
  using P = GeneratorPanel;
  // Indexed by GeneratorType, so the order matters. Entry 7 is a placeholder that keeps O.81 at 8;
  // a sweep takes its entry from the table below.
  const Mode modes[] = {
      {"SIN", P::Sine},         {"O.131", P::O131},           {LoadStr(141), P::MultiTone},
      {"O.42", P::O42},         {LoadStr(144), P::Impedance}, {LoadStr(142), P::Echo},
      {LoadStr(145), P::Block}, {{}, std::nullopt},           {"O.81", P::O81}};
  const Mode sweeps[] = {{LoadStr(146) + ":SIN", P::Sine},
                         {LoadStr(146) + ":O.131", P::O131},
                         {LoadStr(146) + ":O.42", P::O42}};
  Mode mode;
  // Owners count from 1: type 7 with owner 2 takes sweeps[1], the O.131 sweep. With owner 0, the
  // value ResetAutoSweepDefaults sets, type 7 falls through to the empty entry of modes.
  if (r.GeneratorType == 7 && ui.SweepOwner >= 1 && ui.SweepOwner <= 3)
    mode = sweeps[ui.SweepOwner - 1];
  else if (r.GeneratorType >= 0 && r.GeneratorType <= 8)
    mode = modes[r.GeneratorType];
  if (!mode.panel) return;
  GenState_Panel->SetCaption(mode.text);
  if (Hooks.HighlightGenerator) Hooks.HighlightGenerator(*mode.panel, Qt::green);
}

// Steps 1 to 4 run at each call, also when the hand-over brings no new frame; the later ones run
// once per new frame. The step numbers are not in running order: 9 comes before 6 because the
// protocol needs the start time.
void TMainForm::ShowFrame(const TResultsBlock& r, const DeviceSettings& ui, bool newFrame,
                          std::uint32_t badBlocks, std::uint32_t badAnswers) {
  const bool replay = SessionState.ReplayMode;
  const bool byEvent = Options.AutoProtocol && Options.ProtocolByEvent;
  auto protocol = [this](int kind) {
    if (Hooks.WriteProtocol) Hooks.WriteProtocol(kind);
  };
  // 1. The remote generator's reply.
  if (SessionState.RemoteEvent) {
    // Cleared before the work, so an event raised while this one is being shown stays set for the
    // next call.
    SessionState.RemoteEvent = 0;
    if (byEvent) protocol(2);
    ShowRemoteReply(r, ui);
  }
  // 2. Counters.
  BadBlock->SetCaption(QString::number(badBlocks));
  BadAnswer->SetCaption(QString::number(badAnswers));
  // 3, 4. The own generator.
  if (r.GenFreq != SessionState.ShownGenFreq || r.GenLevel != SessionState.ShownGenLevel) {
    ShowValue(GenFreq_Panel, "%6.2f", r.GenFreq);
    ShowValue(GenLevel_Panel, "%6.2f", r.GenLevel);
    SessionState.ShownGenFreq = r.GenFreq;
    SessionState.ShownGenLevel = r.GenLevel;
  }
  // A replay shows the state at each record, without waiting for the change flag.
  if (SessionState.OwnGenChanged || replay) {
    SessionState.OwnGenChanged = 0;
    ShowGeneratorState(r, ui);
  }
  // 5.
  if (!newFrame) return;
  // 9. The start time: when the analyser started, by the PC's clock. Taken before the protocol
  // is opened, so that its first records are dated from this session and not the previous one.
  if (!session_.StartTimeKnown && !replay && r.TimeSec > 0) {
    const CalendarTime now = GetClock().Now();
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    // timegm reads the fields as UTC and applies no zone of the host; the offset is taken off
    // below.
    const long long local = static_cast<long long>(timegm(&tm));
    // Local time less the zone offset is UTC, and less the analyser's running time is its start.
    // At 12:00:30 local, offset +180 minutes and TimeSec 30, this gives 09:00:00 UTC.
    SessionState.StartTime.time =
        static_cast<std::int32_t>(local - now.zoneOffsetMinutes * 60LL - r.TimeSec);
    SessionState.StartTime.millitm = static_cast<std::uint16_t>(now.millisecond);
    // Counted west of UTC, so the sign is turned: an offset of +180 is stored as -180.
    SessionState.StartTime.timezone = static_cast<std::int16_t>(-now.zoneOffsetMinutes);
    SessionState.StartTime.dstflag = 0;
    session_.StartTimeKnown = 1;
  }
  // 6. The first frame opens the protocol.
  if (!SessionState.ProtocolOpen && Options.AutoProtocol) protocol(3);
  // 7. Line type.
  const int L = r.LineType;
  if (L != SessionState.LastLineType) {
    Protocol_Button->setEnabled(L != 10);
    N24->setEnabled(L != 10);
    if (byEvent) protocol(2);
    SessionState.LastLineType = L;
    // A code without an item leaves the selection as it is.
    if (const int item = TypeLineItemOf(L); item >= 0) TypeLine->setCurrentIndex(item);
    if (Hooks.LineTypeApplied) Hooks.LineTypeApplied(L, r.GeneratorType, r.RemoteReply);
  }
  // 8.
  if (Hooks.CheckAutoProtocol) Hooks.CheckAutoProtocol();
  // Outside the Pause test below, as are the frame time, the trends and the recording: a pause
  // holds back only the signal change and the values.
  SoundAlarms(r);
  // 10, 11.
  TimeCadr->SetCaption(TimeText(r.TimeSec, true));
  FlowSignal->SetCaption(ShowSignalTypeName(r.SignalType));
  // 12.
  const int T = r.SignalType;
  // A step from one positive signal type to another is not a change: 1 to 2 gives false, 1 to 0 or
  // -999 to 2 gives true.
  const bool notBothSine = SessionState.LastSignalType < 1 || T < 1;
  const bool generatorMeasure = T == -9 || T == -8 || T == -7 || T == -6;
  // Line types 0 and 3 have the generator alone on the line, so their frames count only for the
  // signal types listed above.
  const bool meterOnLine = (L != 0 && L != 3) || generatorMeasure;
  // 13.
  if (!SessionState.Pause) {
    // LastSignalType moves only when the whole test holds and there is no pause, so a change
    // during a pause is taken up by the first frame after it. T > -10 keeps out the -999 that
    // stands for no signal.
    if (T != SessionState.LastSignalType && T > -10 && notBothSine && meterOnLine && L != 10) {
      if (Hooks.SignalChanged) Hooks.SignalChanged(T);
      SessionState.LastSignalType = T;
      if (!replay) SessionState.ContentFlags |= 0x20;
    }
    const char* format = Options.Resolution01 ? "%1.1f" : "%1.2f";
    if (Hooks.AutoRangeBySignal) Hooks.AutoRangeBySignal();
    if (meterOnLine && L != 10) WriteValues(r, format);
  }
  // 14.
  if (T > -10 && L != 10 && meterOnLine && Hooks.UpdateTrends)
    Hooks.UpdateTrends(FrameTrendInputs(r, SessionState));
  // 15. A frame that cannot be recorded stops the recording and says which file and why.
  QString reason;
  if (!replay && Hooks.RecordFrame && !Hooks.RecordFrame(reason)) {
    // The flag and both check marks are reset before the message box opens, so they already agree
    // while it waits for an answer.
    SessionState.Recording = 0;
    Save_Button->setChecked(false);
    N14->setChecked(false);
    QString text = QString::fromUtf8(kRecordFailedText);
    if (!reason.isEmpty()) text += "\n" + reason;
    CurrentDialogs().MessageBox(this, text, LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
  }
}

// The two value windows get each frame passed here; the result code then decides the sine panel,
// the status text and whether RefreshStage is set.
void TMainForm::WriteValues(const TResultsBlock& r, const char* format) {
  if (Forms.Form_Result) Forms.Form_Result->Show(r, format);
  if (Forms.Rand_Form) Forms.Rand_Form->Show(r, format);
  const int T = r.SignalType;
  auto sinePanel = [this](bool show) {
    if (Hooks.ShowSinePanel) Hooks.ShowSinePanel(show);
  };
  switch (r.ResultCode) {
    case 0:
      SessionState.RefreshStage = 1;
      sinePanel(false);
      break;
    case -4:
    case -5:
      // A negative signal type leaves the panel as it is.
      if (T > 0) sinePanel(true);
      if (T == 0) sinePanel(false);
      break;
    case -7:
      // Below 0.5 the status says the impedance is being calibrated; from 0.5 up that text is
      // blanked.
      ShowStatus(r.ImpedanceState >= 0.5f ? 0 : 20);
      SessionState.RefreshStage = 1;
      break;
    case -1:
    case -2:
    case -3:
    case -6:
    case -9:
      SessionState.RefreshStage = 1;
      break;
    default:
      if (T <= 0) break;
      // Code 0 has its own case, so what reaches the else branch is a negative code not listed
      // above, such as -8 or -10.
      if (r.ResultCode > 0) {
        if (Hooks.ShowJitterSpectra) Hooks.ShowJitterSpectra(r);
        SessionState.RefreshStage = 1;
      } else {
        sinePanel(true);
      }
      break;
  }
}

// Each alarm has its own flag and is tested by itself, so one frame can sound several, in this
// order.
void TMainForm::SoundAlarms(const TResultsBlock& r) {
  const auto& b = Options.BeepFlags;
  if (b[1] && r.ResultCode == -10) Beep(100, 40);
  if (r.SignalType > 0) {
    if (b[2] && r.PhaseHitIncrease > 0) Beep(400, 15);
    if (b[3] && r.GainHitIncrease > 0) Beep(800, 15);
    bool interruptions = false;
    // The five counters are merged first, so any number of increases in a frame gives a single
    // beep.
    for (int k = 0; k < 5; ++k) interruptions |= r.InterruptionIncreases[k] > 0;
    if (b[5] && interruptions) Beep(6000, 10);
  }
  // Impulses count at signal type 0 too, while the hits and interruptions above need a positive
  // type.
  if (r.SignalType >= 0 && b[4] && r.Events.ImpulsesIncrease > 0) Beep(3000, 10);
}

}  // namespace vrk
