#pragma once
// Chart pictures: Windows bitmaps (24-bit and 16-colour) and placeable Windows metafiles.
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vrk::chart {

class Chart;

using Bytes = std::vector<uint8_t>;

Bytes EncodeBmp24(const QImage& image);
// 4 bits per pixel over the 16 standard colours, each pixel the nearest of them.
Bytes EncodeBmp16(const QImage& image);
// The chart drawn in vector records at its widget size.
Bytes EncodeWmf(Chart& chart);

// Writes the file beside its final name and renames it over the old one, so that a failed
// write never destroys an existing picture. Returns 0 on success, else an errno value.
int WriteFileReplacing(const std::string& path, const Bytes& bytes);

enum class PictureKind { None, Wmf, Bmp };
// By the file name's extension, case ignored; the folder part does not count.
PictureKind PictureKindOf(const QString& fileName);

// The chart as a picture file by its extension: ".wmf" a metafile, ".bmp" a 24-bit bitmap drawn
// on white; any other extension writes nothing (EINVAL). 0 or an errno value.
int SaveChartPicture(Chart& chart, const QString& fileName);

}  // namespace vrk::chart
