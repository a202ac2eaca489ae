// The vrkwin program: everything but this entry lives in the libraries.
#include "mainwin/winmain.h"
#include "vrkwin/program_parts.h"

int main(int argc, char** argv) {
  vrk::JoinProgramParts();
  return vrk::WinMain(argc, argv);
}
