#include "mainwin/commutator_names.h"

#include <QFile>

#include "mainwin/core/commutator_text.h"

namespace vrk {

QStringList ReadCommutatorNames(const QString& path, int maxCount) {
  QStringList names;
  QFile file(path);
  if (maxCount <= 0 || !file.open(QIODevice::ReadOnly)) return names;
  const QByteArray bytes = file.readAll();
  for (const std::string& name : CommutatorNamesInText(
           std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), maxCount))
    names << QString::fromStdString(name);
  return names;
}

}  // namespace vrk
