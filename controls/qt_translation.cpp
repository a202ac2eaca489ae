/*
 * Loads the translator and gives it to the application only after both loading and installing have
 * succeeded. Until then the unique_ptr owns it, so a failed call leaves nothing behind and a later
 * one tries again.
 */
#include "controls/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace vrk {

bool LoadQtTranslation() {
  static QTranslator* installed = nullptr;
  if (installed) return true;
  if (!QCoreApplication::instance()) return false;
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  installed = translator.release();  // owned by the application
  return true;
}

}  // namespace vrk
