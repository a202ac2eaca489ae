/*
 * Checks the bytes of exported chart pictures and the way they reach the disk. The bitmap tests
 * encode a tiny hand-made image and read header fields and pixels back at fixed offsets, while the
 * metafile test draws a real chart, checks the headers and then has an external converter read the
 * result. The file tests work in temporary folders and compare the folder's listing as well, so a
 * stray or partial file fails them too.
 */
#include "chart/export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include "chart/canvas.h"
#include "chart/chart.h"

namespace vrk::chart {
namespace {

// Reads the low byte first, so 36 00 00 00 gives 54. The top byte is made unsigned before its
// shift, because from 0x80 up it would overflow a signed int. Nothing checks the size: at + 3 must
// lie inside b.
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Five pixels a row leave a half-used byte at 4 bits and a padding byte at 24. The single odd
// corner shows which row is stored first, and 250 tells a palette match from an exact copy.
QImage TwoColourImage() {
  QImage image(5, 3, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  image.setPixel(0, 0, qRgb(0, 0, 250));  // top-left nearly blue
  return image;
}

TEST(BmpExport, SixteenColoursAtFourBitsPerPixel) {
  const Bytes b = EncodeBmp16(TwoColourImage());
  // 14 + 40 bytes of headers and 16 palette entries of 4 bytes; a shorter result stops the test
  // before the reads below.
  ASSERT_GE(b.size(), 54u + 64u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), b.size());
  EXPECT_EQ(U32(b, 10), 14u + 40u + 64u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 5u);
  EXPECT_EQ(U32(b, 22), 3u);
  EXPECT_EQ(U16(b, 28), 4);
  EXPECT_EQ(U32(b, 46), 16u);
  // Palette entry 9 is red (B, G, R, 0); rows are 4 bytes (3 used), bottom-up.
  EXPECT_EQ(U32(b, 54 + 9 * 4), 0x00FF0000u);
  const size_t pixels = U32(b, 10);
  // Five pixels at 4 bits need 20 bits, so 3 bytes, padded to 4; three rows make 118 + 12 = 130
  // bytes.
  EXPECT_EQ(b.size(), pixels + 3 * 4);
  EXPECT_EQ(b[pixels], 0x99);              // bottom row: red, red
  EXPECT_EQ(b[pixels + 2 * 4], 0xC9);      // top row: blue (12), red
  EXPECT_EQ(b[pixels + 2 * 4 + 2], 0x90);  // fifth pixel in the high nibble
}

TEST(BmpExport, TrueColourRowsBottomUp) {
  const Bytes b = EncodeBmp24(TwoColourImage());
  EXPECT_EQ(U16(b, 28), 24);
  EXPECT_EQ(U32(b, 10), 54u);
  const size_t stride = 16;  // 5 * 3 rounded up to 4
  EXPECT_EQ(b.size(), 54 + 3 * stride);
  // The top row is stored last, after two rows of 16 bytes: 54 + 32 = 86.
  const size_t top = 54 + 2 * stride;
  EXPECT_EQ(b[top], 250);  // B, G, R
  EXPECT_EQ(b[top + 2], 0);
  EXPECT_EQ(b[54 + 2], 255);
}

TEST(PictureFiles, KindByExtensionWithoutCase) {
  EXPECT_EQ(PictureKindOf("graphic.wmf"), PictureKind::Wmf);
  EXPECT_EQ(PictureKindOf("/pic/GRAPHIC.WMF"), PictureKind::Wmf);
  EXPECT_EQ(PictureKindOf("a.Bmp"), PictureKind::Bmp);
  // A dot in a folder's name is no extension.
  EXPECT_EQ(PictureKindOf("/some.dir/name"), PictureKind::None);
  EXPECT_EQ(PictureKindOf("a.wmf.txt"), PictureKind::None);
}

TEST(PictureFiles, ReplacingWritesWholeFileOrLeavesTheOldOne) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("graphic.bmp").toStdString();
  EXPECT_EQ(WriteFileReplacing(path, {1, 2, 3}), 0);
  // Shorter than the first content, so a file overwritten without being cut would keep its old
  // third byte.
  EXPECT_EQ(WriteFileReplacing(path, {4, 5}), 0);
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\x04\x05", 2));
  EXPECT_NE(WriteFileReplacing(dir.filePath("missing/x.bmp").toStdString(), {1}), 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"graphic.bmp"});
}

TEST(PictureFiles, SavedByExtensionOnly) {
  Chart chart;
  chart.Widget()->resize(200, 100);
  chart.Repaint();
  QTemporaryDir dir;
  EXPECT_EQ(SaveChartPicture(chart, dir.filePath("a.BMP")), 0);
  EXPECT_EQ(SaveChartPicture(chart, dir.filePath("b.wmf")), 0);
  EXPECT_NE(SaveChartPicture(chart, dir.filePath("c.png")), 0);
  QFile bmp(dir.filePath("a.BMP"));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  // 200 pixels take 600 bytes, already a multiple of 4, so the size also shows that 24 bits per
  // pixel were written.
  EXPECT_EQ(bmp.size(), 54 + 100 * 600);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.BMP", "b.wmf"}));
}

TEST(WmfExport, PlaceableMetafileThatAConverterReads) {
  Chart chart;
  chart.Widget()->resize(400, 300);
  chart.LeftAxis().SetMinMax(-140, 20);
  chart.LeftAxis().SetTitle(QString::fromUtf8("дБм"));
  chart.BottomAxis().SetMinMax(0, 6400);
  ChartSeries* s = chart.AddSeries(SeriesKind::StairsArea);
  for (int i = 0; i < 100; ++i) s->Add(i * 64, -100 + (i % 7) * 10);
  chart.OnAfterDraw = [](ChartCanvas& c) {
    c.SetBrush(clRed, BrushStyle::FDiagonal);
    c.Polygon({{50, 50}, {150, 50}, {100, 120}});
    c.SetBrush(clRed);
    c.TextOut(100, 100, QString::fromUtf8("Нет данных!"));
  };
  chart.Repaint();
  const Bytes b = EncodeWmf(chart);
  ASSERT_GT(b.size(), 22u + 18u);
  EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
  uint16_t sum = 0;
  // The checksum is the XOR of the ten words before it, bytes 0 to 19, and is stored at byte 20.
  for (int i = 0; i < 10; ++i) sum ^= U16(b, i * 2);
  EXPECT_EQ(U16(b, 20), sum);
  EXPECT_EQ(U16(b, 22 + 4), 0x0300);
  // The size leaves out the 22-byte placeable header, hence the subtraction.
  EXPECT_EQ(U32(b, 22 + 6) * 2, b.size() - 22);  // size in words
  // The last record is three words long, its own size (two words) and function 0, so it starts 6
  // bytes before the end.
  EXPECT_EQ(U32(b, b.size() - 6), 3u);           // the closing record
  EXPECT_EQ(U16(b, b.size() - 2), 0);

  const QString converter = QStandardPaths::findExecutable("wmf2svg");
  ASSERT_FALSE(converter.isEmpty()) << "wmf2svg is missing: scripts/setup installs it";
  QTemporaryDir dir;
  const QString in = dir.filePath("chart.wmf"), out = dir.filePath("chart.svg");
  ASSERT_EQ(WriteFileReplacing(in.toStdString(), b), 0);
  QProcess p;
  p.start(converter, {"-o", out, in});
  // The exit code means something only once the process has ended.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QFile svg(out);
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray text = svg.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("polygon") || text.contains("path"));
}

}  // namespace
}  // namespace vrk::chart
