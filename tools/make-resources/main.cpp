// Draws the seven resources of the window: five JPEG pictures, the clock icon and the hand cursor.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr int JpegQuality = 95;

QColor mix(QColor from, QColor to, double t) {
  auto lerp = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
  return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()),
                lerp(from.blue(), to.blue()));
}

// A small fixed pseudo-random sequence, so every run draws the same texture.
class Noise {
public:
  int next(int range) {
    m_state = m_state * 1103515245u + 12345u;
    return static_cast<int>((m_state >> 16) % static_cast<unsigned>(range));
  }

private:
  std::uint32_t m_state = 20261218u;
};

void fillRow(QImage& image, int row, QColor colour) {
  for (int x = 0; x < image.width(); ++x)
    image.setPixelColor(x, row, colour);
}

void gradientRows(QImage& image, int first, int last, QColor top, QColor bottom) {
  for (int row = first; row <= last; ++row)
    fillRow(image, row,
            mix(top, bottom, last == first ? 0.0 : double(row - first) / (last - first)));
}

bool saveJpeg(const QImage& image, const QString& path) {
  return image.convertToFormat(QImage::Format_RGB888).save(path, "JPEG", JpegQuality);
}

QImage windowPicture() {
  QImage image(388, 78, QImage::Format_RGB32);
  // Rows 0..17: a reddish-brown band with a grain running along it.
  Noise noise;
  const QColor brown(0x8C, 0x4A, 0x2E);
  for (int y = 0; y <= 17; ++y) {
    const int streak = noise.next(21) - 10;
    for (int x = 0; x < image.width(); ++x) {
      const int grain = noise.next(25) - 12 + streak;
      image.setPixelColor(x, y,
                          QColor(qBound(0, brown.red() + grain, 255),
                                 qBound(0, brown.green() + grain / 2, 255),
                                 qBound(0, brown.blue() + grain / 3, 255)));
    }
  }
  gradientRows(image, 18, 21, QColor(0x3C, 0xD2, 0x3C), QColor(0x3C, 0xD2, 0x3C));
  fillRow(image, 22, QColor(0x1E, 0x2E, 0x22));
  gradientRows(image, 23, 56, QColor(0xC3, 0xD6, 0xE5), QColor(0x65, 0xB9, 0xE7));
  gradientRows(image, 57, 74, QColor(0x50, 0xAF, 0xDF), QColor(0x50, 0xAF, 0xDF));
  gradientRows(image, 75, 76, QColor(0x8F, 0xCE, 0xEE), QColor(0x8F, 0xCE, 0xEE));
  fillRow(image, 77, QColor(0x1C, 0x3C, 0x58));
  return image;
}

QImage stripPicture() {
  QImage image(418, 23, QImage::Format_RGB32);
  gradientRows(image, 0, 12, QColor(0xA6, 0xCA, 0xE2), QColor(0x66, 0xBA, 0xE6));
  gradientRows(image, 13, 22, QColor(0x51, 0xB0, 0xE0), QColor(0x51, 0xB0, 0xE0));
  return image;
}

enum class Mark { Bar, Cross };

// A green button face with rounded corners and a dark-green rim; the corners
// show the strip's blue, where the button sits.
QImage buttonPicture(Mark mark) {
  QImage image(17, 17, QImage::Format_RGB32);
  const QImage strip = stripPicture();
  for (int y = 0; y < 17; ++y)
    fillRow(image, y, strip.pixelColor(0, y));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, 17);
  face.setColorAt(0, QColor(0xB4, 0xEC, 0x9E));
  face.setColorAt(1, QColor(0x5C, 0xBE, 0x48));
  p.setPen(QPen(QColor(0x23, 0x6B, 0x1E), 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(0.5, 0.5, 16, 16), 3.5, 3.5);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap));
  if (mark == Mark::Bar) {
    p.drawLine(QPointF(5, 11.5), QPointF(12, 11.5));
  } else {
    p.drawLine(QPointF(5.5, 5.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 5.5), QPointF(5.5, 11.5));
  }
  return image;
}

QImage calibratePicture() {
  QImage image(40, 40, QImage::Format_RGB32);
  gradientRows(image, 0, 39, QColor(0x3A, 0x3A, 0x3C), QColor(0x30, 0x30, 0x32));
  gradientRows(image, 0, 1, QColor(0x6A, 0x6A, 0x6E), QColor(0x52, 0x52, 0x56));
  QPainter p(&image);
  QFont font(QStringLiteral("AR PL UMing CN"));
  font.setPixelSize(16);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 2, 40, 18), Qt::AlignCenter, QString::fromUtf8("校对"));
  p.drawText(QRect(0, 20, 40, 18), Qt::AlignCenter, QString::fromUtf8("时间"));
  return image;
}

// The dial: white face, blue rim, small blue hour marks, grey hands up and down.
// Drawn on a 32-pixel grid; other sizes scale the same drawing for the menu icons.
QImage clockFace(int size = 32) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  const QPointF centre(16, 16);
  p.setPen(QPen(QColor(0x1E, 0x5C, 0xC8), 2.5));
  p.setBrush(Qt::white);
  p.drawEllipse(centre, 14.2, 14.2);
  p.setPen(QPen(QColor(0x1E, 0x5C, 0xC8), 1.5, Qt::SolidLine, Qt::FlatCap));
  for (int hour = 0; hour < 12; ++hour) {
    p.save();
    p.translate(centre);
    p.rotate(hour * 30.0);
    p.drawLine(QPointF(0, -11.5), QPointF(0, hour % 3 == 0 ? -8.5 : -10));
    p.restore();
  }
  p.setPen(QPen(QColor(0x70, 0x70, 0x74), 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, centre + QPointF(0, -7)); // hour hand at twelve
  p.setPen(QPen(QColor(0x80, 0x80, 0x84), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, centre + QPointF(0, 10.5)); // minute hand at the half hour
  p.setBrush(QColor(0x60, 0x60, 0x64));
  p.setPen(Qt::NoPen);
  p.drawEllipse(centre, 1.6, 1.6);
  return image;
}

void put16(QByteArray& out, int value) {
  out.append(char(value & 0xFF));
  out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.append(char((value >> shift) & 0xFF));
}

// The header of a device-independent bitmap inside an icon or cursor file:
// twice the height, for the colour bits and the mask below each other.
void putBitmapHeader(QByteArray& out, int size, int bitCount, int colours, int imageBytes) {
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);
  put16(out, 1);
  put16(out, bitCount);
  put32(out, 0); // no compression
  put32(out, std::uint32_t(imageBytes));
  put32(out, 0);
  put32(out, 0);
  put32(out, std::uint32_t(colours));
  put32(out, 0);
}

// One 1-bit row set, bottom row first, each row padded to 32 bits.
template <class Bit> void putBits(QByteArray& out, int size, Bit bit) {
  const int rowBytes = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    QByteArray row(rowBytes, '\0');
    for (int x = 0; x < size; ++x) {
      if (bit(x, y))
        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
}

// An icon file with one 24-bit image and its transparency mask.
QByteArray iconFile(const QImage& argb) {
  const int size = argb.width();
  QByteArray image;
  const int colourBytes = size * size * 3;
  const int maskBytes = size * ((size + 31) / 32) * 4;
  putBitmapHeader(image, size, 24, 0, colourBytes + maskBytes);
  auto opaque = [&](int x, int y) { return qAlpha(argb.pixel(x, y)) >= 128; };
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      if (!opaque(x, y)) {
        image.append(3, '\0');
        continue;
      }
      // Antialiased edges are laid on white, the dial's own colour.
      const QRgb c = argb.pixel(x, y);
      const int a = qAlpha(c);
      auto over = [a](int v) { return char((v * a + 255 * (255 - a)) / 255); };
      image.append(over(qBlue(c)));
      image.append(over(qGreen(c)));
      image.append(over(qRed(c)));
    }
  }
  putBits(image, size, [&](int x, int y) { return !opaque(x, y); });

  QByteArray file;
  put16(file, 0);
  put16(file, 1); // icon
  put16(file, 1);
  file.append(char(size));
  file.append(char(size));
  file.append(char(0)); // no palette
  file.append(char(0));
  put16(file, 1);  // planes
  put16(file, 24); // bits per pixel
  put32(file, std::uint32_t(image.size()));
  put32(file, 22);
  file.append(image);
  return file;
}

// The hand: black outline, white fill, transparent around it. Row 0's first
// black pixel, the tip of the index finger, is the hotspot.
constexpr std::array<std::string_view, 20> Hand{
    "     ##",           "    #..#",          "    #..#",          "    #..#",
    "    #..#",          "    #..###",        "    #..#..###",     "    #..#..#..#",
    "    #..#..#..###",  " ## #..#..#..#..#", "#..##........#..#", "#...#...........#",
    " #..............#", "  #.............#", "  #.............#", "   #...........#",
    "   #...........#",  "    #.........#",   "    #.........#",   "    ###########",
};
constexpr int HotspotX = 5;
constexpr int HotspotY = 0;

char handAt(int x, int y) {
  if (y < 0 || y >= int(Hand.size()) || x < 0 || x >= int(Hand[y].size()))
    return ' ';
  return Hand[y][x];
}

// A cursor file with one monochrome image: AND mask 1 is transparent; under
// AND 0 the colour bit picks black (0) or white (1).
QByteArray cursorFile() {
  constexpr int size = 32;
  QByteArray image;
  const int bitsBytes = size * 4;
  putBitmapHeader(image, size, 1, 2, bitsBytes * 2);
  put32(image, 0x00000000); // black
  put32(image, 0x00FFFFFF); // white
  putBits(image, size, [](int x, int y) { return handAt(x, y) == '.'; });
  putBits(image, size, [](int x, int y) { return handAt(x, y) == ' '; });

  QByteArray file;
  put16(file, 0);
  put16(file, 2); // cursor
  put16(file, 1);
  file.append(char(size));
  file.append(char(size));
  file.append(char(2));
  file.append(char(0));
  put16(file, HotspotX);
  put16(file, HotspotY);
  put32(file, std::uint32_t(image.size()));
  put32(file, 22);
  file.append(image);
  return file;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The clock icon at the desktop menu's sizes, as xiaoshi-<size>.png.
bool writeMenuIcons(const QString& folder) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    if (!clockFace(size).save(folder + QStringLiteral("xiaoshi-%1.png").arg(size), "PNG"))
      return false;
  }
  return true;
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make-resources <output folder> [<menu icon folder>]\n");
    return 2;
  }
  if (argc == 3 && !writeMenuIcons(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'))) {
    std::fprintf(stderr, "make-resources: could not write into %s\n", argv[2]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
  const bool ok = saveJpeg(windowPicture(), out + "window.jpg") &&
                  saveJpeg(stripPicture(), out + "strip.jpg") &&
                  saveJpeg(buttonPicture(Mark::Bar), out + "minimise.jpg") &&
                  saveJpeg(buttonPicture(Mark::Cross), out + "close.jpg") &&
                  saveJpeg(calibratePicture(), out + "calibrate.jpg") &&
                  writeFile(out + "clock.ico", iconFile(clockFace())) &&
                  writeFile(out + "hand.cur", cursorFile());
  if (!ok) {
    std::fprintf(stderr, "make-resources: could not write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
