#include "controls/picture.h"

#include <QFile>

#include "controls/jpeg_decode.h"

namespace vrk {

QImage LoadJpegPicture(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  JpegImage decoded;
  if (!DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size()), decoded))
    return {};
  QImage image(decoded.width, decoded.height, QImage::Format_RGB888);
  // A picture too large for the memory left gives a null image, which is none.
  if (!CopyRgbRows(decoded, image.bits(), static_cast<std::size_t>(image.bytesPerLine()),
                   image.width(), image.height()))
    return {};
  return image;
}

}  // namespace vrk
