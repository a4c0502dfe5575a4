// The icon and cursor readers of the build step that compiles the pictures in.
#include "backends/qt/picture_files.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>

namespace xiaoshi::qt {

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

} // namespace

QImage decodeImage(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  QImageReader reader(&buffer, format);
  // Only the named format's reader is used; guessing would load and try every plug-in.
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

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

} // namespace xiaoshi::qt
