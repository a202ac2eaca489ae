// The simulators' option values: a number within its range or one of a few words, checked
// after getopt_long has split the command line. A wrong value ends the program (exit 2) with
// a message that names the option, the value and what it may be.
#pragma once

#include <cstdio>
#include <initializer_list>

namespace vrk::sim {

long NumberValue(const char* program, const char* option, const char* value, long lo, long hi);
// The index of value among choices.
int ChoiceValue(const char* program, const char* option, const char* value,
                std::initializer_list<const char*> choices);

// What getopt_long's loop ends with: opt 'h' (--help) prints the usage on stdout, exit 0; another
// opt is an option it refused (it has said why), and opt -1 with words left after the options
// is refused here: the usage on stderr, exit 2. Returns the exit status, or -1 to go on.
int OptionsEnd(const char* program, int opt, int argc, char** argv, void (*usage)(FILE*));

}  // namespace vrk::sim
