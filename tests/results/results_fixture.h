/*
 * Recording and replay tests build on this. SetUp makes the form, joins the result files to it and
 * gives the session fixed values. A test then fills the shared results block with Frame, passes it
 * to the recording hook with Record and reads the written index back with Entries. TearDown closes
 * the session's files before the form goes.
 */
#pragma once

// A main window with the result files joined, in a program folder of its own.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/dialogs.h"
#include "mainwin/main_form.h"
#include "mainwin/results_setup.h"
#include "mainwin_test_util.h"
#include "results/core/pair_files.h"
#include "results/core/result_codec.h"
#include "results/result_files.h"
#include "session/session_state.h"

namespace vrk {

// A small file system of its own (a full disk, a save across file systems, a read-only folder);
// not mounted when mounting is not allowed here.
class Tmpfs {
 public:
  Tmpfs(const std::string& path, const char* options, unsigned long flags = 0) : path_(path) {
    QDir().mkpath(QString::fromStdString(path));
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options) == 0;
  }
  ~Tmpfs() {
    // MNT_DETACH takes the mount out of the tree at once; a plain unmount fails as busy while a
    // file there is still open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

class ResultsFixture : public ::testing::Test, public MainFormFixture {
 protected:
  void SetUp() override {
    // RecordItems is global and outlives the form, so flags cleared by one test would carry over
    // into the next.
    RecordItems.fill(1);
    form = MakeForm();
    files = InstallResultFiles(form.get());
    files->AskComment = [this] { return comment; };
    form->Shared().StartTimeKnown = 1;
    form->SessionState.StartTime = {946684800, 500, -180, 0};
    form->SessionState.FileMagic = kWinFileMagic;
    std::strcpy(form->SessionState.DataVersion, "6.10");
    form->SessionState.CommutatorPresent = 0;
  }
  void TearDown() override {
    if (!form) return;
    if (form->SessionState.IndexFile) std::fclose(form->SessionState.IndexFile);
    if (form->SessionState.DataFile) std::fclose(form->SessionState.DataFile);
    // Cleared so that nothing run by form.reset() meets a closed FILE.
    form->SessionState.IndexFile = form->SessionState.DataFile = nullptr;
    form->SessionState.ReplayMode = 0;
    form.reset();
  }

  std::string Dir() const { return dir.path().toStdString() + "/"; }
  TResultsBlock& r() { return form->Link().ResultsBlock; }
  // A sine frame at the given analyser time.
  void Frame(int timeSec, float level, int code = 80) {
    r().TimeSec = timeSec;
    r().ResultCode = static_cast<int16_t>(code);
    // Only code -10 reaches SignalType; Frame(10, -1, 5) gives ResultCode 5 with SignalType 80.
    r().SignalType = static_cast<int16_t>(code == -10 ? -10 : 80);
    r().LineType = 4;
    r().SineMain.SignalLevel = level;
  }
  bool Record() {
    QString reason;
    return form->Hooks.RecordFrame(reason);
  }
  // Stops at the first short read, so a cut last entry is dropped; a file that does not open gives
  // an empty list.
  std::vector<ResultIndexEntry> Entries(const std::string& index) {
    std::vector<ResultIndexEntry> v;
    std::FILE* f = std::fopen(index.c_str(), "rb");
    uint8_t b[12];
    while (f && std::fread(b, 1, 12, f) == 12) v.push_back(DecodeIndexEntry(b));
    if (f) std::fclose(f);
    return v;
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<TMainForm> form;
  TResultFiles* files = nullptr;
  std::string comment = "test";
};

}  // namespace vrk
