/*
 * Gives the build date constant its single definition.
 */
#include "mainwin/globals.h"

namespace vrk {

const QString ProgramDate = QStringLiteral("23.08.2005");

}  // namespace vrk
