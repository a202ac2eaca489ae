#pragma once

// A saved protocol as a browser shows it: headless chromium's DOM of the page and a screenshot
// of it, and the chart pictures found in the screenshot.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

namespace vrk {

struct BrowserView {
  std::string dom;  // UTF-8, as the browser decoded the page
  QImage screenshot;
  std::string error;
};

inline BrowserView OpenInBrowser(const std::string& page, const std::string& png) {
  BrowserView v;
  const QString exe = QStandardPaths::findExecutable("chromium");
  if (exe.isEmpty()) {
    v.error = "chromium is not installed (scripts/setup installs it)";
    return v;
  }
  QTemporaryDir profile;
  const QStringList common = {"--headless",
                              "--no-sandbox",
                              "--disable-gpu",
                              "--no-first-run",
                              "--user-data-dir=" + profile.path(),
                              "--hide-scrollbars",
                              "--window-size=1400,7000",
                              "--virtual-time-budget=5000"};
  const QString url = "file://" + QString::fromStdString(page);
  auto run = [&](const QStringList& args, QByteArray* out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(exe, common + args + QStringList{url});
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      v.error = "chromium did not finish";
      return false;
    }
    if (out) *out = p.readAllStandardOutput();
    if (p.exitCode() != 0) {
      v.error = "chromium failed: " + p.readAllStandardError().toStdString();
      return false;
    }
    return true;
  };
  QByteArray dom;
  if (!run({"--dump-dom"}, &dom)) return v;
  v.dom = dom.toStdString();
  if (!run({"--screenshot=" + QString::fromStdString(png)}, nullptr)) return v;
  if (!v.screenshot.load(QString::fromStdString(png))) v.error = "no screenshot";
  return v;
}

// Counts the black chart areas on the page: bands of rows that hold a long run of black, with
// the one-pixel grid lines inside a chart bridged.
inline int ChartAreasShown(const QImage& image) {
  auto chartRow = [&](int y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      run = qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16 ? run + 1 : 0;
      if (run >= 120) return true;
    }
    return false;
  };
  int areas = 0, gap = 1000, height = 0;
  for (int y = 0; y < image.height(); ++y) {
    if (chartRow(y)) {
      if (gap > 12) {
        if (height >= 40) ++areas;
        height = 0;
      }
      height += gap <= 12 ? gap + 1 : 1;
      gap = 0;
    } else {
      ++gap;
    }
  }
  if (height >= 40) ++areas;
  return areas;
}

}  // namespace vrk
