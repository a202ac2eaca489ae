/*
 * Checks option texts by hand instead of trusting the C library alone; the two value functions
 * return only on success, so callers need no error path.
 */
#include "sim/options/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vrk::sim {

long NumberValue(const char* program, const char* option, const char* value, long lo, long hi) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an ERANGE left by an earlier call would
  // refuse a good value.
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  // Catches text without digits, where end stays at value, and trailing text such as "12x".
  if (end == value || *end != '\0') {
    std::fprintf(stderr, "%s: --%s: '%s' is not a whole number\n", program, option, value);
    std::exit(2);
  }
  if (errno == ERANGE || v < lo || v > hi) {
    std::fprintf(stderr, "%s: --%s: %s is out of range (%ld to %ld)\n", program, option, value, lo,
                 hi);
    std::exit(2);
  }
  return v;
}

int ChoiceValue(const char* program, const char* option, const char* value,
                std::initializer_list<const char*> choices) {
  int i = 0;
  std::string list;
  for (const char* c : choices) {
    if (std::strcmp(c, value) == 0) return i;
    // The old i decides the separator, so the first word gets no comma.
    list += (i++ ? ", " : "") + std::string(c);
  }
  std::fprintf(stderr, "%s: --%s: '%s' is none of %s\n", program, option, value, list.c_str());
  std::exit(2);
}

int OptionsEnd(const char* program, int opt, int argc, char** argv, void (*usage)(FILE*)) {
  if (opt == 'h') {
    usage(stdout);
    return 0;
  }
  if (opt == -1) {
    if (optind >= argc) return -1;
    std::fprintf(stderr, "%s: unexpected argument %s\n", program, argv[optind]);
  }
  usage(stderr);
  return 2;
}

}  // namespace vrk::sim
