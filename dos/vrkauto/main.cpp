/*
 * Hands the command line on to VrkautoMain and returns its exit code.
 */
#include "dos/vrkauto/core/vrkauto.h"

int main(int argc, char** argv) {
  return vrk::dos::VrkautoMain(argc, argv);
}
