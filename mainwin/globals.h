#pragma once

#include <QString>

namespace vrk {

// The build date shown with the version.
extern const QString ProgramDate;

}  // namespace vrk
