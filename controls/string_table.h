#pragma once

#include <QString>

namespace vrk {

// Vrkwin's string table: texts by number, UTF-8, copied letter for letter (some entries mix
// Latin and Cyrillic letters on purpose). Windows-1251 conversion happens where files are written.

// The entry's text, or nullptr when the table has no entry of that number.
const char* StringTableEntry(int id);

// The entry as a QString; an empty string when the table has no such entry.
QString LoadStr(int id);

// Number of entries, for iteration in tests and tools.
int StringTableSize();
// The number of the i-th entry in increasing order (0 <= i < StringTableSize()).
int StringTableIdAt(int i);

}  // namespace vrk
