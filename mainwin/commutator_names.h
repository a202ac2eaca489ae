#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

namespace vrk {

// Names of 79 characters for far more channels than a commutator has: a larger file is not
// read.
inline constexpr size_t kCommutatorFileLimit = 1 << 20;

// The channel names of a "commutat.vrk" file (windows-1251 text, one name per line in channel
// order), at most maxCount of them. Lines starting with '=' or a control character (empty
// lines too) are skipped; a line counts with at most 79 characters, its line end removed. A
// missing or unreadable file gives no names; error, when given, gets 0, the errno, or EFBIG
// for a file larger than kCommutatorFileLimit, refused before a byte of it is read.
QStringList ReadCommutatorNames(const QString& path, int maxCount, int* error = nullptr);

}  // namespace vrk
