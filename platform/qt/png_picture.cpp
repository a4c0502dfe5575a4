// Build step: writes a window picture, the icon or the cursor as the PNG the program
// decodes, so the program needs no image plug-in. The pixels are the ones Qt decodes
// from the source file; a cursor's hotspot goes into a text chunk.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <cstring>

#include "platform/qt/picture_files.h"

using namespace xiaoshi::qt;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s picture|icon|cursor SOURCE OUT.png\n", argv[0]);
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[2]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
    return 1;
  }
  const QByteArray bytes = source.readAll();
  QImage image;
  if (std::strcmp(argv[1], "picture") == 0) {
    image = decodeImage(bytes, "jpeg");
  } else if (std::strcmp(argv[1], "icon") == 0) {
    image = readIcon(bytes);
  } else if (std::strcmp(argv[1], "cursor") == 0) {
    image = decodeImage(bytes, "ico");
    const auto hotspot = cursorHotspot(bytes);
    if (!hotspot) {
      std::fprintf(stderr, "%s: %s names no hotspot\n", argv[0], argv[2]);
      return 1;
    }
    image.setText(QString::fromLatin1(HotspotKey),
                  QStringLiteral("%1,%2").arg(hotspot->x()).arg(hotspot->y()));
  } else {
    std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], argv[1]);
    return 2;
  }
  if (image.isNull()) {
    std::fprintf(stderr, "%s: cannot decode %s\n", argv[0], argv[2]);
    return 1;
  }
  QImageWriter writer(QString::fromLocal8Bit(argv[3]), "png");
  if (!writer.write(image)) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3],
                 writer.errorString().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
