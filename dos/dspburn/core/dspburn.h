// The flash programmer: checks a boot image file of hexadecimal records, erases and writes the
// DSP's flash through its boot monitor or compares the flash with the image, restarts the DSP,
// or shows the analyser's identities read over the analyser link.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/dspburn/core/boot_monitor.h"

namespace vrk::dos::burn {

// Runs the program on its arguments (without the program name) and returns its exit code.
int RunDspburn(const std::vector<std::string>& args, Fossil& fossil, BurnConsole& console);

// What one word of the command line asks, as the program takes the words in order: an image
// file, or a switch (-1 to -4 the port, -g, -h, -v, -w, -z; any other is illegal). A word that
// begins with '/' is a switch unless it is a path (a second '/', or a file that exists).
enum class DspburnWord { Image, Port, Restart, Help, Identities, Write, EraseAll, Illegal };
DspburnWord ClassifyDspburnWord(const std::string& word, int* port = nullptr);
// The name an image word opens: ".bnm" added when it holds no '.'; empty when it is longer than
// the program takes.
std::string ImageFileName(const std::string& word);

// The value of a hexadecimal digit '0'..'9', 'A'..'F'; anything else fails the program.
int Digit(char c);
// The byte of two digits, high first.
uint8_t Byte(const char* two);
// Four upper-case hexadecimal digits.
std::string PrintHex(uint16_t value);

// One pass over an open image file; returns the highest address (end of the last byte - 1).
// LOAD and COMPARE hand every record to the monitor.
uint32_t RdFileBnm(std::FILE* file, PromAction action, BootMonitor* monitor, BurnConsole& console);

}  // namespace vrk::dos::burn
