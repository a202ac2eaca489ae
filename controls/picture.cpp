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
  for (int y = 0; y < decoded.height; ++y)
    std::copy_n(decoded.rgb.data() + static_cast<std::size_t>(y) * decoded.width * 3,
                decoded.width * 3, image.scanLine(y));
  return image;
}

}  // namespace vrk
