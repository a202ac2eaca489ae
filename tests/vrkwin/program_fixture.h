#pragma once

// Vrkwin as its entry builds it: the parts above the main window joined, start-up run with every
// window of the creation order, the end of start-up passed and the window shown, in a program
// folder of its own. The test answers the message boxes and file dialogs, and the comment dialog
// of a save as a user does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/dialogs.h"
#include "mainwin/main_form.h"
#include "mainwin/winmain.h"
#include "mainwin_test_util.h"
#include "platform/instance_slot.h"
#include "platform/qt/qt_dispatcher.h"
#include "results/core/pair_files.h"
#include "results/core/result_codec.h"
#include "results/form_save.h"
#include "results/result_files.h"
#include "session/session.h"
#include "vrkwin/program_parts.h"

namespace vrk {

class ProgramFixture : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    // What a fresh process holds.
    RecordItems.fill(1);
    JoinProgramParts();
    BeforeStartUp();
    main.reset(StartUp(slot, session, ProgramDir(), {}, DefaultAutoForms()));
    ASSERT_NE(main, nullptr);
    main->StartIdle();
    QApplication::processEvents();
    ASSERT_TRUE(main->StartUpEnded());
    main->show();
    QApplication::processEvents();
    files = main->findChild<TResultFiles*>();
    ASSERT_NE(files, nullptr);
    startUpShown = dialogs.shown;
    dialogs.shown.clear();
  }
  // What the program folder holds before the program starts.
  virtual void BeforeStartUp() {}
  void TearDown() override { main.reset(); }

  // Serves the program's events until pred holds. Each call of the display thread arrives as an
  // event, so nothing sleeps here; the deadline only ends a test that would hang.
  template <class Pred>
  static bool Await(Pred pred) {
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    deadline.start(120000);
    while (!pred() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pred();
  }

  std::string Dir() const { return ProgramDir().toStdString(); }
  TResultsBlock& Block() { return main->Link().ResultsBlock; }

  // A tone's frame (or, with noise, a frame without a test signal) at an analyser time.
  static TResultsBlock Frame(int timeSec, float level, bool noise = false) {
    TResultsBlock r{};
    r.TimeSec = timeSec;
    r.ResultCode = static_cast<int16_t>(noise ? 0 : 80);
    r.SignalType = r.ResultCode;
    r.LineType = 4;
    r.GeneratorType = 6;
    r.SineMain.SignalLevel = level;
    r.NoiseMain.Noise = level;
    for (float& s : r.Spectrum) s = level;
    for (float& s : r.AmplJitterSpectrum) s = 0.5f;
    for (float& s : r.PhaseJitterSpectrum) s = 0.5f;
    return r;
  }

  // The frame handed over and presented as the display thread presents a live one; recording
  // takes it when it is on.
  void Present(const TResultsBlock& frame) {
    Block() = frame;
    DeviceSettings ui;
    {
      std::lock_guard<std::mutex> guard(main->Link().SettingsLock);
      ui = main->Link().UiSettings;
    }
    main->ShowFrame(Block(), ui, true, 0, 0);
  }

  // The next comment dialog gets this comment, typed, and "Закрыть".
  void AnswerCommentDialog(const QString& text) {
    auto* timer = new QTimer(main.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
      auto* dialog = qobject_cast<TFormSave*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer->stop();
      timer->deleteLater();
      dialog->CommentEdit->setText(text);
      dialog->Button1->click();
    });
    timer->start();
  }

  // Frames recorded as a live session records them, then the end of that session saves them
  // as DATA/<name> with a comment. Returns the data file's name.
  std::string RecordPair(const std::string& name, const std::vector<TResultsBlock>& frames,
                         const QString& comment = "run") {
    main->SessionState.FileMagic = kWinFileMagic;  // as a live Start sets it
    if (!main->SessionState.Recording) main->Save_Button->click();
    for (const TResultsBlock& f : frames) Present(f);
    EndSession(Dir() + "DATA/" + name, comment);
    return Dir() + "DATA/" + name + ".vwr";
  }

  // End of session, confirmed; the recorded results are offered and saved under path.
  void EndSession(const std::string& path, const QString& comment = "run") {
    dialogs.messageAnswers = {IdYes};
    dialogs.fileAnswers = {QString::fromStdString(path)};
    AnswerCommentDialog(comment);
    main->End_ButtonClick();
  }

  std::vector<ResultIndexEntry> Entries(const std::string& index) {
    std::vector<ResultIndexEntry> v;
    std::FILE* f = std::fopen(index.c_str(), "rb");
    uint8_t b[kIndexEntrySize];
    while (f && std::fread(b, 1, sizeof b, f) == sizeof b) v.push_back(DecodeIndexEntry(b));
    if (f) std::fclose(f);
    return v;
  }

  static std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
      std::fclose(f);
    }
    return bytes;
  }

  InstanceSlot slot;
  QtDispatcher dispatcher;  // the display thread's calls run on this thread, as in the program
  ScriptedDialogs dialogs;
  Session session;  // the program entry's, outliving its window
  std::unique_ptr<TMainForm> main;
  TResultFiles* files = nullptr;
  std::vector<ScriptedDialogs::Shown> startUpShown;  // the boxes start-up showed
};

}  // namespace vrk
