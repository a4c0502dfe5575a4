// The compiled-in resources and the icon and cursor readers.
#include "platform/qt/resources.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdint>

#include "platform/host_support.h"

namespace xiaoshi::qt {

QString resourcePath(ResourceId id) {
  switch (id) {
  case ResourceId::WindowPicture:
    return QStringLiteral(":/xiaoshi/window.jpg");
  case ResourceId::StripPicture:
    return QStringLiteral(":/xiaoshi/strip.jpg");
  case ResourceId::MinimisePicture:
    return QStringLiteral(":/xiaoshi/minimise.jpg");
  case ResourceId::ClosePicture:
    return QStringLiteral(":/xiaoshi/close.jpg");
  case ResourceId::CalibratePicture:
    return QStringLiteral(":/xiaoshi/calibrate.jpg");
  case ResourceId::ClockIcon:
    return QStringLiteral(":/xiaoshi/clock.ico");
  case ResourceId::HandCursor:
    return QStringLiteral(":/xiaoshi/hand.cur");
  case ResourceId::None:
    break;
  }
  return {};
}

std::optional<QPoint> cursorHotspot(const QByteArray& curFile) {
  // Header: reserved 0, type 2 (cursor), count; then the first entry, whose
  // "planes" and "bit count" words hold the hotspot.
  if (curFile.size() < 22)
    return std::nullopt;
  auto word = [&](int offset) {
    return static_cast<int>(static_cast<unsigned char>(curFile[offset]) |
                            (static_cast<unsigned char>(curFile[offset + 1]) << 8));
  };
  if (word(0) != 0 || word(2) != 2 || word(4) < 1)
    return std::nullopt;
  return QPoint(word(10), word(12));
}

namespace {

std::uint32_t dword(const QByteArray& bytes, qsizetype offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

QByteArray fileBytes(ResourceId id) {
  QFile file(resourcePath(id));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage readAs(QIODevice& device, const char* format) {
  QImageReader reader(&device, format);
  // Only the named format's plug-in is loaded; guessing would load and try every one.
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

} // namespace

QImage decodeImage(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  return readAs(buffer, format);
}

namespace {

QImage readPicture(ResourceId id) {
  QFile file(resourcePath(id));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return readAs(file, "jpeg");
}

} // namespace

QImage readIcon(const QByteArray& icoFile) {
  QImage image = decodeImage(icoFile, "ico");
  if (image.isNull() || icoFile.size() < 22 + 40)
    return image;
  // The first entry's bitmap: its header, then the colour rows, then the
  // 1-bit AND mask (1 = transparent), bottom row first, rows padded to 32 bits.
  const std::uint32_t offset = dword(icoFile, 18);
  if (offset > static_cast<std::uint32_t>(icoFile.size()) - 40)
    return image;
  const std::uint32_t headerSize = dword(icoFile, offset);
  const int width = static_cast<int>(dword(icoFile, offset + 4));
  const int height = static_cast<int>(dword(icoFile, offset + 8)) / 2;
  const int bits = static_cast<unsigned char>(icoFile[offset + 14]) |
                   (static_cast<unsigned char>(icoFile[offset + 15]) << 8);
  if (bits != 24 || width != image.width() || height != image.height())
    return image;
  const qsizetype colourRow = ((width * 24 + 31) / 32) * 4;
  const qsizetype maskRow = ((width + 31) / 32) * 4;
  const qsizetype mask = offset + headerSize + colourRow * height;
  if (mask + maskRow * height > icoFile.size())
    return image;
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    const qsizetype row = mask + maskRow * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (static_cast<unsigned char>(icoFile[row + x / 8]) & (0x80 >> (x % 8)))
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return image;
}

Resources::Resources() {
  for (ResourceId id : WindowPictures)
    m_pictures[id] = QPixmap::fromImage(readPicture(id));
  const QByteArray icon = fileBytes(ResourceId::ClockIcon);
  if (!icon.isEmpty())
    m_icon = QIcon(QPixmap::fromImage(readIcon(icon)));

  const QByteArray cursor = fileBytes(ResourceId::HandCursor);
  const QPixmap hand = QPixmap::fromImage(decodeImage(cursor, "ico"));
  const QPoint hotspot = cursorHotspot(cursor).value_or(QPoint(0, 0));
  m_hand =
      hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, hotspot.x(), hotspot.y());
}

const QPixmap& Resources::picture(ResourceId id) const {
  static const QPixmap none;
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? none : it->second;
}

} // namespace xiaoshi::qt
