/*
 * Joins the size-capped file read to the byte parser and turns its UTF-8 names into QStrings; a
 * non-zero read error gives an empty list and is passed on.
 */
#include "mainwin/commutator_names.h"

#include "mainwin/core/commutator_text.h"
#include "platform/small_file.h"

namespace vrk {

QStringList ReadCommutatorNames(const QString& path, int maxCount, int* error) {
  QStringList names;
  if (error) *error = 0;
  if (maxCount <= 0) return names;
  std::string bytes;
  const int err = ReadSmallFile(path.toStdString(), kCommutatorFileLimit, bytes);
  if (error) *error = err;
  if (err != 0) return names;
  for (const std::string& name : CommutatorNamesInText(bytes, maxCount))
    names << QString::fromStdString(name);
  return names;
}

}  // namespace vrk
