// System errors as a person reads them: an errno turned into a short reason in the programs'
// language (Russian, UTF-8). A box or status line names the user's file or device itself and
// adds this reason after it; a staged or temporary name never reaches the user.
#pragma once

#include <string>

namespace vrk {

// What failed, where the same errno means different things to the user: EACCES on a serial
// device means the user is not in the dialout group, on a file that the file is not his.
enum class ErrorSubject { File, Device };

// The reason for err, e.g. "нет места на диске"; for an errno without a text of its own the
// system's number is kept: "системная ошибка 71".
std::string SystemErrorText(int err, ErrorSubject subject = ErrorSubject::File);

// "<name>: <reason>", the form the boxes and status lines use.
std::string SystemErrorMessage(const std::string& name, int err,
                               ErrorSubject subject = ErrorSubject::File);

}  // namespace vrk
