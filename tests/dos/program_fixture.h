// A service program run in process end to end: the simulated analyser on a pseudo-terminal as
// its COM port, the headless screen, scripted keys that wait for the screen, the console
// captured and the tones logged, on the pseudo-terminal's clock.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dos/platform/console.h"
#include "link/identification.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/pty.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "tests/dos/dos_support.h"
#include "tests/platform/temp_folder.h"

namespace vrk::dos::test {

class ServiceProgramTest : public ::testing::Test {
 protected:
  using Words = std::vector<uint16_t>;
  using Main = std::function<int(int argc, char** argv)>;

  ServiceProgramTest() {
    EXPECT_TRUE(pty_.Open());
    Console::Get().StartCapture();
  }
  ~ServiceProgramTest() override {
    Console::Get().StopCapture();
    sim_.Stop();
  }

  // Runs `name args...` with the key script on COM com (the pseudo-terminal); the simulator
  // starts at the first run, with what the test has set up by then.
  int RunProgram(const Main& main, const char* name, std::vector<std::string> args,
                 const std::string& script, int com) {
    std::ofstream(keys_) << script;
    const std::string var = "VRK_COM" + std::to_string(com);
    vrk::test::ScopedEnv port(var.c_str(), pty_.SlavePath());
    if (!started_) {
      sim_.Start(pty_.MasterFd());
      started_ = true;
    }
    std::vector<char*> argv;
    args.insert(args.begin(), name);
    for (auto& a : args) argv.push_back(a.data());
    return main(static_cast<int>(argv.size()), argv.data());
  }
  std::string Console() { return ToUtf8(Console::Get().Captured(), CodePage::Cp866); }
  std::string Beeps() { return FileText(beepLog_); }
  // The commands the analyser received, without the status polls.
  std::vector<Words> Commands() {
    std::vector<Words> out;
    for (const auto& c : sim_.Commands())
      if (c.words != Words{10}) out.push_back(c.words);
    return out;
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  vrk::test::TempFolder dir_;
  const std::string keys_ = dir_.File("keys");
  const std::string beepLog_ = dir_.File("beeps");
  vrk::test::ScopedEnv screen_{"VRK_SCREEN", "headless"};
  vrk::test::ScopedEnv sound_{"VRK_SOUND", "off"};
  vrk::test::ScopedEnv beepEnv_{"VRK_BEEP_LOG", beepLog_};
  vrk::test::ScopedEnv keysEnv_{"VRK_KEYS", keys_};
  PtyClock clock_;
  ScopedClock scoped_{clock_};
  PtyPair pty_;
  sim::AnalyserSim sim_{kDefaultIdentificationText};
  bool started_ = false;
};

}  // namespace vrk::dos::test
