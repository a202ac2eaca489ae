#pragma once

#include <QString>
#include <QStringList>

namespace vrk {

// The channel names of a "commutat.vrk" file (windows-1251 text, one name per line in channel
// order), at most maxCount of them. Lines starting with '=' or a control character (empty
// lines too) are skipped; a line counts with at most 79 characters, its line end removed. A
// missing or unreadable file gives no names.
QStringList ReadCommutatorNames(const QString& path, int maxCount);

}  // namespace vrk
