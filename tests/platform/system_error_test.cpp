/*
 * Pins the exact Russian texts that SystemErrorText gives for errno values, and the way
 * SystemErrorMessage puts the path in front of them. The subject can change the wording: EACCES on
 * a Device adds the dialout hint, and ENOENT speaks of a missing device or of a missing file or
 * folder.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vrk {
namespace {

TEST(SystemErrorTest, ReasonsAreRussianAndDependOnTheSubject) {
  struct Case {
    int err;
    ErrorSubject subject;
    const char* text;
  };
  const Case cases[] = {
      {EACCES, ErrorSubject::Device, "нет прав доступа: пользователь не в группе dialout"},
      {EACCES, ErrorSubject::File, "нет прав доступа"},
      {ENOENT, ErrorSubject::Device, "устройство не найдено"},
      {ENOENT, ErrorSubject::File, "файл или папка не найдены"},
      {ENODEV, ErrorSubject::Device, "устройство не найдено"},
      {EBUSY, ErrorSubject::Device, "занято другой программой"},
      {EWOULDBLOCK, ErrorSubject::Device, "занято другой программой"},
      {ENOSPC, ErrorSubject::File, "нет места на диске"},
      {EROFS, ErrorSubject::File, "только для чтения"},
      {ELOOP, ErrorSubject::File, "слишком много символьных ссылок (ссылка на себя)"},
      {4242, ErrorSubject::File, "системная ошибка 4242"},
  };
  // An errno without a text of its own falls back to its number, as 4242 does; the streamed errno
  // tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(SystemErrorText(c.err, c.subject), c.text) << c.err;
}

TEST(SystemErrorTest, MessageNamesTheUsersFileFirst) {
  EXPECT_EQ(SystemErrorMessage("/home/op/run.vwd", ENOSPC), "/home/op/run.vwd: нет места на диске");
  EXPECT_EQ(SystemErrorMessage("/dev/ttyUSB0", EACCES, ErrorSubject::Device),
            "/dev/ttyUSB0: нет прав доступа: пользователь не в группе dialout");
}

}  // namespace
}  // namespace vrk
