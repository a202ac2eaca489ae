#include "mainwin/globals.h"

#include "mainwin/about_form.h"
#include "mainwin/rename_num_form.h"
#include "mainwin/session_state.h"

namespace vrk {

int InstanceNumber = 1;
QStringList CommandLineText;
const QString ProgramDate = QStringLiteral("23.08.2005");
const char kDataVersion[] = "6.10";
TForm1* Form1 = nullptr;
QPointer<TAboutForm> AboutForm;
QPointer<TFormNum> FormNum;

}  // namespace vrk
