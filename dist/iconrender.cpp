// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the application's SVG icon to a square PNG of a given size, for the
// icon theme's fixed-size folders, which desktops without an SVG loader read.
//
//   koravel_iconrender koravel.svg 48 48x48/io.github.koravel.Koravel.png

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.png\n", argv[0]);
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString target = QString::fromLocal8Bit(argv[3]);
  bool sizeOk = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
  QSvgRenderer svg(source);
  if (!svg.isValid() || !sizeOk || size <= 0) {
    std::fprintf(stderr, "cannot render %s at size %s\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    svg.render(&painter);
  }
  if (!image.save(target, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
