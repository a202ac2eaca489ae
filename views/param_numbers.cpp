/*
 * Converts the catalogue's names and units to QString, giving an empty string where there is no
 * text.
 */
#include "views/param_numbers.h"

#include "controls/string_table.h"

namespace vrk {

QString ParamBaseName(int n) {
  if (n < 0 || n >= 50) return {};
  // A nonzero entry is a string table number; zero selects the literal name.
  const int res = ParamNameEntry(n);
  return res ? LoadStr(res) : QString::fromUtf8(ParamLiteralName(n));
}

QString CatalogueName(int n, const float* impedanceFreqs) {
  const std::string text = CatalogueNameText(n, impedanceFreqs);
  return text.empty() ? QString() : QString::fromStdString(text);
}

QString ParamUnit(int n) {
  const char* unit = ParamUnitText(n);
  return unit ? QString::fromUtf8(unit) : QString();
}

}  // namespace vrk
