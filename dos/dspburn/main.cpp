// dspburn: writes a boot image into the analyser's DSP flash through the DSP's boot monitor,
// compares the flash with it, restarts the DSP, or shows the analyser's identities. Port n of
// the switches -1 .. -4 is COM n, mapped to a device as the other programs map it.
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dspburn/core/dspburn.h"
#include "dos/platform/console.h"
#include "dos/platform/keys.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vrk::dos::SerialFossil fossil;
  vrk::dos::burn::BurnConsole console;
  console.out = [](const std::string& s) { vrk::dos::Console::Get().Write(s); };
  // A key (from the terminal or the key script VRK_KEYS names) ends the wait for the boot
  // monitor; it is left unread.
  vrk::dos::TerminalKeys terminal;
  auto script = vrk::dos::FileKeyScript::FromEnvironment();
  vrk::dos::KeyQueue::Get().AddSource(&terminal);
  if (script) vrk::dos::KeyQueue::Get().AddSource(script.get());
  console.keyWaiting = [] { return vrk::dos::KeyQueue::Get().KeyWaiting(); };
  return vrk::dos::burn::RunDspburn(args, fossil, console);
}
