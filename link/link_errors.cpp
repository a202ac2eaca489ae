/*
 * Turns link error codes into the caption and text of a message box, and shows failed system calls
 * in the same box. Lengths are counted in characters, because the Russian texts take two bytes per
 * letter in UTF-8.
 */
#include "link/link_errors.h"

#include <cstdio>
#include <cstring>

namespace vrk {

std::string LinkErrorText(int code) {
  // Codes 2 and 3 begin "Aнализатор" with a Latin A, as the analyser's documentation does.
  switch (code) {
    case 1:
      return "Нет доступа ! COM - порт занят!";
    case 2:
      return "Нет сигнала DSR !\n Aнализатор отстыкован или нет питания!";
    case 3:
      return "Нет сигнала CTS !\n Aнализатор выключен или отстыкован !";
    case 4:
      return "Нет ответа !\n Перезапустите анализатор!";
    case 5:
      return "Отказ анализатора ! \n Необходим перезапуск анализатора !";
    case 6:
      return "Недопустимая скорость !";
    case 7:
      return "Системная ошибка !";
    case 8:
      return "Выбран неверный COM-порт ! \n ";
    case 9:
      return "Отказ модема !";
    case 10:
      return "Недостаточно памяти !";
    case 11:
      return "Неверный тип соединения !\n Установлено непосредственное соединение с VRK-5";
    case 12:
      return std::string("Анализатор не готов к работе ! \n") +
             "Несовместимость VRK-5 и ПО, см.документацию ! \n" +
             "Проверьте соответствие версии встроенного программного обеспечения !";
    case 13:
      return "Нет строки инициализации !";
    case 14:
      return "Калибовочных данных нет !";
    default:
      // The box then shows only the port prefix and the extra text.
      return {};
  }
}

std::string CutUtf8(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. With a
    // limit of 1, "яb" is D1 8F 62: D1 counts, 8F is passed over, and 62 would be the second
    // character, so the cut falls after two bytes.
    if ((c & 0xC0) != 0x80) {
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

LinkErrorMessage FormatLinkError(const std::string& title, int code, const std::string& extra,
                                 int port) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "COM%1d: ", port);
  LinkErrorMessage m;
  m.caption = CutUtf8("Анализатор VRK-5 " + title, 128);
  // The limit covers the whole text, so an overlong message loses the end of extra first.
  m.text = CutUtf8(prefix + LinkErrorText(code) + extra, 512);
  return m;
}

void ShowLastError(LinkMessageBox& box, const std::string& where, int err) {
  box.Warning(CutUtf8("LastError - " + where, 128), std::strerror(err));
}

}  // namespace vrk
