// Painting with QPainter: pictures, outlines and text in the system colours.
#include "platform/qt/canvas.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "platform/host_support.h"
#include "platform/qt/resources.h"
#include "platform/qt/text.h"

namespace xiaoshi::qt {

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

// The installed Song face with the Windows faces' cell widths (full-width characters
// one em, half-width ones half an em), and the window's own face cut from it at build
// time, under a family nothing else asks for.
const QString SongFamily = QStringLiteral(XIAOSHI_SONG_FAMILY);
const QString WindowFamily = QStringLiteral(XIAOSHI_WINDOW_FAMILY);
const QString WindowFontResource = QStringLiteral(":/xiaoshi/window-song.ttf");

// The faces that stand for a face of the layout, first choice first. A Windows Song face
// is drawn in the window's own face, with the installed face for any character that one
// lacks. Named directly, Qt finds them at once; a substitution would first have
// fontconfig look for the missing face.
QStringList installedFaces(std::string_view face) {
  for (std::string_view windowsSong : {"新宋体", "宋体-PUA", "宋体"}) {
    if (face == windowsSong)
      return {WindowFamily, SongFamily};
  }
  return {toQString(face)};
}

QRect toQRect(const PixelRect& rect) {
  return QRect(rect.x, rect.y, rect.width, rect.height);
}

} // namespace

bool installWindowFont() {
  QFile file(WindowFontResource);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
  return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(WindowFamily);
}

QString windowFontFamily() {
  return WindowFamily;
}

QFont toQFont(const FontSpec& font) {
  QFont result;
  result.setFamilies(installedFaces(font.face));
  result.setPixelSize(emPixels(font));
  result.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeout);
  result.setStyleHint(QFont::Serif);
  return result;
}

PainterCanvas::PainterCanvas(QPainter& painter, const Resources& resources, const QPalette& palette,
                             const QRect& area)
    : m_painter(painter), m_resources(resources), m_palette(palette), m_area(area) {}

PixelRect PainterCanvas::area() const {
  if (m_area.isEmpty())
    return Canvas::area();
  return {m_area.x(), m_area.y(), m_area.width(), m_area.height()};
}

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
  for (const PixelRect& edge : outlineEdges(rect))
    m_painter.fillRect(toQRect(edge), c);
  m_painter.restore();
}

int PainterCanvas::measureText(const FontSpec& font, std::string_view text) {
  return QFontMetrics(toQFont(font)).horizontalAdvance(toQString(text));
}

int PainterCanvas::lineHeight(const FontSpec& font) {
  // One em, the cell height of the Song faces.
  return emPixels(font);
}

void PainterCanvas::drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                             PixelPoint origin, const PixelRect& clip) {
  if (clip.empty() || text.empty())
    return;
  const QFont qfont = toQFont(font);
  const QFontMetrics metrics(qfont);
  const int baseline = baselineOffset(metrics.ascent(), metrics.descent(), emPixels(font));
  m_painter.save();
  m_painter.setClipRect(toQRect(clip));
  m_painter.setFont(qfont);
  m_painter.setPen(systemColour(colour, m_palette));
  m_painter.drawText(QPoint(origin.x, origin.y + baseline), toQString(text));
  m_painter.restore();
}

} // namespace xiaoshi::qt
