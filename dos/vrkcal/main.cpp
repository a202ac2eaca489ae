// vrkcal [COM Speed]: the analyser's calibration and identification program.
// vrkcal --set-access-code: sets the service access code (asked twice, without echo).
#include "dos/vrkcal/core/vrkcal.h"

int main(int argc, char** argv) {
  return vrk::dos::VrkcalMain(argc, argv);
}
