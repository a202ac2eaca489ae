// Boot image files on arbitrary input: the checking pass either ends the program with its
// message or returns a highest address; it never reads past a line or a record.
#include <cstdint>
#include <cstdio>

#include "dos/dspburn/core/dspburn.h"
#include "dos/dspburn/core/exit_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!f) return 0;
  vrk::dos::burn::BurnConsole console;
  console.out = [](const std::string&) {};
  console.keyWaiting = [] { return true; };
  try {
    vrk::dos::burn::RdFileBnm(f, vrk::dos::burn::SCAN, nullptr, console);
  } catch (const vrk::dos::burn::ExitRequest&) {
  }
  std::fclose(f);
  return 0;
}
