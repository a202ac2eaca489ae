#include "mainwin/commutator_names.h"

#include <QFile>

#include "platform/code_page.h"

namespace vrk {

QStringList ReadCommutatorNames(const QString& path, int maxCount) {
  QStringList names;
  QFile file(path);
  if (maxCount <= 0 || !file.open(QIODevice::ReadOnly)) return names;
  while (names.size() < maxCount && !file.atEnd()) {
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) continue;
    const auto first = static_cast<unsigned char>(line[0]);
    if (first == '=' || first < 32) continue;
    line.truncate(79);
    names << QString::fromStdString(
        ToUtf8(std::string_view(line.constData(), static_cast<std::size_t>(line.size())),
               CodePage::Windows1251));
  }
  return names;
}

}  // namespace vrk
