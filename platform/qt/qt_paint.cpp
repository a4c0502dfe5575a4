// Resources, colours, fonts and the QPainter canvas.
#include "platform/qt/qt_paint.h"

#include <QBitmap>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdint>

namespace xiaoshi::qt {

// Loads the window's compiled-in pictures, icon and cursor and draws pictures, outlines and text
// through QPainter. Resources reads the files once in its constructor; the icon passes through
// readIcon for its mask, and the cursor through cursorHotspot for its hot point. PainterCanvas
// then borrows a painter, those resources and a palette, and looks up pictures by id and colours
// by index as it draws. Measuring and drawing text both build their font with toQFont, so widths
// agree with what is painted. Drawing calls set their own clip and restore the painter's state
// afterwards.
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

// The 22 bytes are the 6-byte header and one 16-byte entry, so the reads up to offset 13 stay
// inside. An icon file carries type 1 and is refused, since those two words mean something else
// there.
std::optional<QPoint> cursorHotspot(const QByteArray& curFile) {
  // Header: reserved 0, type 2 (cursor), count; then the first entry, whose
  // "planes" and "bit count" words hold the hotspot.
  if (curFile.size() < 22)
    return std::nullopt;
  // The casts matter where char is signed: a byte of 0x80 or more would otherwise spread its sign
  // into the high bits. Bytes 2C 01 give 0x012C, or 300.
  auto word = [&](int offset) {
    return static_cast<int>(static_cast<unsigned char>(curFile[offset]) |
                            (static_cast<unsigned char>(curFile[offset + 1]) << 8));
  };
  if (word(0) != 0 || word(2) != 2 || word(4) < 1)
    return std::nullopt;
  return QPoint(word(10), word(12));
}

namespace {
// Builds the little-endian value from its highest byte down: 28 00 00 00 gives 40. It checks no
// bounds, so the caller must make sure four bytes follow the offset.
std::uint32_t dword(const QByteArray& bytes, qsizetype offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}
} // namespace

// Qt decodes the colours, then the mask is read straight from the file and clears the pixels it
// marks. Whenever the layout is not the expected one, the image goes back as Qt decoded it, null
// included.
QImage readIcon(const QByteArray& icoFile) {
  QImage image = QImage::fromData(icoFile, "ICO");
  if (image.isNull() || icoFile.size() < 22 + 40)
    return image;
  // The first entry's bitmap: its header, then the colour rows, then the
  // 1-bit AND mask (1 = transparent), bottom row first, rows padded to 32 bits.
  const std::uint32_t offset = dword(icoFile, 18);
  // The size is at least 62 here, so the unsigned subtraction cannot wrap. Passing this check puts
  // the whole 40-byte bitmap header inside the file.
  if (offset > static_cast<std::uint32_t>(icoFile.size()) - 40)
    return image;
  const std::uint32_t headerSize = dword(icoFile, offset);
  const int width = static_cast<int>(dword(icoFile, offset + 4));
  // The header's height counts the colour rows and the mask rows together: 64 stands for a picture
  // 32 high.
  const int height = static_cast<int>(dword(icoFile, offset + 8)) / 2;
  const int bits = static_cast<unsigned char>(icoFile[offset + 14]) |
                   (static_cast<unsigned char>(icoFile[offset + 15]) << 8);
  // Matching sizes keep the pixel loops below inside the decoded image; other depths keep the
  // transparency Qt gave them.
  if (bits != 24 || width != image.width() || height != image.height())
    return image;
  // Both row sizes round up to whole 4-byte units. At width 33 a colour row is 99 bytes padded to
  // 100, and a mask row of 33 bits takes 8 bytes.
  const qsizetype colourRow = ((width * 24 + 31) / 32) * 4;
  const qsizetype maskRow = ((width + 31) / 32) * 4;
  // No colour table comes between header and rows at 24 bits. For a 32 by 32 image at offset 22
  // with a 40-byte header, the mask starts at 22 + 40 + 96 * 32 = 3134 and takes 128 bytes, so a
  // file under 3262 bytes is left unmasked.
  const qsizetype mask = offset + headerSize + colourRow * height;
  if (mask + maskRow * height > icoFile.size())
    return image;
  // The pixels need an alpha channel before any can be made transparent.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    // The mask is stored upside down, so image row 0 reads the last mask row. Within a row the
    // leftmost pixel is the highest bit: x = 10 tests 0x20 of byte 1.
    const qsizetype row = mask + maskRow * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      if (static_cast<unsigned char>(icoFile[row + x / 8]) & (0x80 >> (x % 8)))
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return image;
}

// Pixmaps need a running QGuiApplication, so construct this after it. A file that cannot be read
// raises no error: its picture or icon stays null, and the cursor falls back to Qt's pointing
// hand.
Resources::Resources() {
  for (ResourceId id :
       {ResourceId::WindowPicture, ResourceId::StripPicture, ResourceId::MinimisePicture,
        ResourceId::ClosePicture, ResourceId::CalibratePicture})
    m_pictures[id] = QPixmap(resourcePath(id));
  QFile iconFile(resourcePath(ResourceId::ClockIcon));
  if (iconFile.open(QIODevice::ReadOnly))
    m_icon = QIcon(QPixmap::fromImage(readIcon(iconFile.readAll())));

  QFile cursorFile(resourcePath(ResourceId::HandCursor));
  QByteArray bytes;
  if (cursorFile.open(QIODevice::ReadOnly))
    bytes = cursorFile.readAll();
  QPixmap hand;
  hand.loadFromData(bytes, "ICO");
  const QPoint hotspot = cursorHotspot(bytes).value_or(QPoint(0, 0));
  m_hand =
      hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, hotspot.x(), hotspot.y());
}

// Ids not loaded as pictures, such as the icon and the cursor, give an empty pixmap. It is static
// because the caller receives a reference.
const QPixmap& Resources::picture(ResourceId id) const {
  static const QPixmap none;
  const auto it = m_pictures.find(id);
  return it == m_pictures.end() ? none : it->second;
}

// The Active group is named throughout, so the colours stay the same when the window loses focus.
// Any index without a case gets the window text colour.
QColor systemColour(SystemColour index, const QPalette& palette) {
  switch (index) {
  case 1: // desktop: no palette role; the classic value
    return QColor(0x3A, 0x6E, 0xA5);
  case 5: // window background
    return palette.color(QPalette::Active, QPalette::Base);
  case 6: // window frame
    return palette.color(QPalette::Active, QPalette::Shadow);
  case 7: // menu text
    return palette.color(QPalette::Active, QPalette::ButtonText);
  case 8: // window text
    return palette.color(QPalette::Active, QPalette::Text);
  case 14: // highlight text
    return palette.color(QPalette::Active, QPalette::HighlightedText);
  default:
    return palette.color(QPalette::Active, QPalette::WindowText);
  }
}

namespace {
// An installed Song face with the Windows faces' cell widths: full-width
// characters one em, half-width ones half an em.
const char SongFace[] = "AR PL UMing CN";
} // namespace

// Qt consults these substitutions when the named face is not installed. Call this before fonts are
// made, since existing QFont objects may already have been matched.
void installFontSubstitutions() {
  for (const char* face : {"新宋体", "宋体-PUA", "宋体"})
    QFont::insertSubstitution(QString::fromUtf8(face), QString::fromLatin1(SongFace));
}

QFont toQFont(const FontSpec& font) {
  QFont result(QString::fromUtf8(font.face.data(), static_cast<qsizetype>(font.face.size())));
  // 96 pixels per inch, as the layout's twips assume.
  result.setPixelSize(static_cast<int>(std::lround(font.points * 96.0 / 72.0)));
  // Only two weights come out: 700 and above is bold, and 600 is still normal.
  result.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeout);
  result.setStyleHint(QFont::Serif);
  return result;
}

// Keeps references only, so the painter, resources and palette must outlive the canvas.
PainterCanvas::PainterCanvas(QPainter& painter, const Resources& resources, const QPalette& palette)
    : m_painter(painter), m_resources(resources), m_palette(palette) {}

namespace {
QRect toQRect(const PixelRect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}
QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

// setClipRect replaces the painter's clip, so the save and restore around it give the caller's
// clip back.
void PainterCanvas::drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) {
  if (clip.empty())
    return;
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  m_painter.drawPixmap(QPoint(origin.x, origin.y), m_resources.picture(picture));
  m_painter.restore();
}

void PainterCanvas::drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) {
  if (rect.empty() || clip.empty())
    return;
  const QColor c = systemColour(colour, m_palette);
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  // Four one-pixel strips, all inside the rectangle: right() and bottom() lie one past its last
  // column and row, hence the minus one.
  m_painter.fillRect(QRect(rect.x, rect.y, rect.width, 1), c);
  m_painter.fillRect(QRect(rect.x, rect.bottom() - 1, rect.width, 1), c);
  m_painter.fillRect(QRect(rect.x, rect.y, 1, rect.height), c);
  m_painter.fillRect(QRect(rect.right() - 1, rect.y, 1, rect.height), c);
  m_painter.restore();
}

int PainterCanvas::measureText(const FontSpec& font, std::string_view text) {
  return QFontMetrics(toQFont(font)).horizontalAdvance(toQString(text));
}

int PainterCanvas::lineHeight(const FontSpec& font) {
  // One em, the cell height of the Song faces.
  return toQFont(font).pixelSize();
}

void PainterCanvas::drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                             PixelPoint origin, const PixelRect& clip) {
  if (clip.empty() || text.empty())
    return;
  const QFont qfont = toQFont(font);
  const QFontMetrics metrics(qfont);
  // The baseline sits where the em cell's ascent ends, so the glyphs keep to
  // their line even when the face's own ascent and descent exceed one em.
  const int em = qfont.pixelSize();
  // Scales the ascent to the em, rounding to nearest. With em 12, ascent 11 and descent 3 the
  // baseline is (132 + 7) / 14 = 9 pixels below the origin; if the metrics are empty it falls at
  // the bottom of the cell.
  const int total = metrics.ascent() + metrics.descent();
  const int baseline = total > 0 ? (metrics.ascent() * em + total / 2) / total : em;
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  m_painter.setFont(qfont);
  m_painter.setPen(systemColour(colour, m_palette));
  m_painter.drawText(QPoint(origin.x, origin.y + baseline), toQString(text));
  m_painter.restore();
}

} // namespace xiaoshi::qt
