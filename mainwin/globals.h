#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

namespace vrk {

class TForm1;
class TAboutForm;
class TFormNum;

// This running copy's number, 1 to 3; names its temporary files and its work mutex.
extern int InstanceNumber;
// The command line's words without the program name, each one argument as the program got it
// (a path with blanks stays one word); read once when start-up ends.
extern QStringList CommandLineText;
// The build date shown with the version.
extern const QString ProgramDate;
// The data version of the program's files.
extern const char kDataVersion[];

// The splash window while it exists, else null.
extern TForm1* Form1;
// The About box while it is shown, else null.
extern QPointer<TAboutForm> AboutForm;
// The channel-name dialog while it exists, else null.
extern QPointer<TFormNum> FormNum;

}  // namespace vrk
