/*
 * Turns an errno into a short Russian reason through one switch, and joins a name to it on
 * request. The subject changes the wording of only a few codes, those for denied access, a missing
 * entry, a failed transfer and an invalid argument. The other codes read the same for files and
 * devices, and a code without a case keeps its number in the text.
 */
#include "platform/system_error.h"

#include <cerrno>

namespace vrk {

std::string SystemErrorText(int err, ErrorSubject subject) {
  const bool device = subject == ErrorSubject::Device;
  switch (err) {
    case 0:
      return "нет ошибки";
    case EACCES:
    case EPERM:
      return device ? "нет прав доступа: пользователь не в группе dialout" : "нет прав доступа";
    case ENOENT:
      return device ? "устройство не найдено" : "файл или папка не найдены";
    case ENODEV:
    case ENXIO:
      return "устройство не найдено";
    case EBUSY:
    // On Linux EWOULDBLOCK and EAGAIN are the same value, so EAGAIN lands here too and a separate
    // case for it would not compile.
    case EWOULDBLOCK:
      return "занято другой программой";
    case ENOSPC:
    case EDQUOT:
      return "нет места на диске";
    case EROFS:
      return "только для чтения";
    case EEXIST:
      return "файл уже существует";
    case EISDIR:
      return "это папка, а не файл";
    case ENOTDIR:
      return "часть пути не является папкой";
    case ENAMETOOLONG:
      return "слишком длинное имя";
    case ELOOP:
      return "слишком много символьных ссылок (ссылка на себя)";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENOMEM:
      return "не хватает памяти";
    case EFBIG:
      return "файл слишком велик";
    case EIO:
      return device ? "ошибка ввода-вывода устройства (отключено?)" : "ошибка ввода-вывода";
    case EXDEV:
      return "файл на другой файловой системе";
    case ETIMEDOUT:
      return "время ожидания истекло";
    case EINVAL:
      return device ? "устройство не является последовательным портом" : "недопустимый аргумент";
    case ENOTTY:
      return "устройство не является последовательным портом";
    case EINTR:
      return "прервано";
    case ENOTEMPTY:
      return "папка не пуста";
    case ETXTBSY:
      return "файл занят";
    default:
      return "системная ошибка " + std::to_string(err);
  }
}

std::string SystemErrorMessage(const std::string& name, int err, ErrorSubject subject) {
  return name + ": " + SystemErrorText(err, subject);
}

}  // namespace vrk
