// Qt's own texts (the standard buttons of message boxes, file and colour dialogs) in Russian,
// like every other text of the program.
#pragma once

namespace vrk {

// Loads Qt's Russian translation from Qt's translations folder and installs it in the running
// application (once). False when the translation is not installed: Qt then shows English.
bool LoadQtTranslation();

}  // namespace vrk
