/*
 * Maps status codes to the message, colour and number of beeps for the status line. The table
 * keeps no state; codes without an entry, such as -9, give a null text that the caller must check
 * before use.
 */
#include "dos/lib/status_sink.h"

namespace vrk::dos {

StatusMessage StatusText(int16_t code) {
  switch (code) {
    case 1002:
      return {"Перегрузка измерителя!", 0, 1};
    case 1001:
      return {"Потеря точности: Сигнал", 0, 0};
    case 1003:
      return {"Потеря точности: Шум", 0, 0};
    case 1004:
      return {"Потеря точности: Сиг/Шум", 0, 0};
    case 1000:
      // The only entry with a colour of its own; the others leave the choice to the caller's
      // alternation.
      return {"Есть измерит.диапазон", 10, 0};
    case -14:
      return {"Сбой: квитанция VRK-5-G!", 0, 1};
    case -13:
      return {"Сбой: кадр автопрограмм!", 0, 1};
    case -12:
      return {"Сбой: O81-кадр!", 0, 1};  // Latin O
    case -11:
      return {"Сбой: калибр-кадр!", 0, 1};
    case -10:
      return {"Сбой: эхо-кадр!", 0, 1};
    case -8:
      return {"Синхронизация", 0, 0};
    case -4:
      return {"Сбой: кадр случ.событ!", 0, 1};
    case -5:
      return {"Сбой: оперативный кадр!", 0, 1};
    default:
      return {nullptr, 0, 0};
  }
}

}  // namespace vrk::dos
