// The simulators' option values: a number within its range or one of a few words, checked
// after getopt_long has split the command line. A wrong value ends the program (exit 2) with
// a message that names the option, the value and what it may be.
#pragma once

#include <initializer_list>

namespace vrk::sim {

long NumberValue(const char* program, const char* option, const char* value, long lo, long hi);
// The index of value among choices.
int ChoiceValue(const char* program, const char* option, const char* value,
                std::initializer_list<const char*> choices);

}  // namespace vrk::sim
