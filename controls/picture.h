#pragma once

#include <QImage>
#include <QString>

namespace vrk {

// The picture file as an image; a null image when the file is missing or cannot be decoded.
QImage LoadJpegPicture(const QString& path);

}  // namespace vrk
