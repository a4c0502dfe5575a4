// Qt's side of drawing: the resources, system colours, fonts and the QPainter canvas.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <map>
#include <optional>

#include "platform/canvas.h"

class QPainter;

namespace xiaoshi::qt {

// Where a resource lives in the program's compiled-in resources.
QString resourcePath(ResourceId id);

// The hotspot a cursor file names: the little-endian 16-bit values at offsets
// 10 and 12 of its header. Qt reads the picture but not these.
std::optional<QPoint> cursorHotspot(const QByteArray& curFile);

// An icon file's first image with its transparency mask applied; Qt's reader
// leaves the mask of 24-bit images unread.
QImage readIcon(const QByteArray& icoFile);

// The pictures, icon and cursor, loaded once at start-up.
class Resources {
public:
  Resources();

  const QPixmap& picture(ResourceId id) const;
  const QIcon& clockIcon() const { return m_icon; }
  const QCursor& handCursor() const { return m_hand; }

private:
  std::map<ResourceId, QPixmap> m_pictures;
  QIcon m_icon;
  QCursor m_hand;
};

// A system colour by index, from the palette where it has the role and the
// classic value where it has none (the desktop).
QColor systemColour(SystemColour index, const QPalette& palette);

// Maps the layout's Windows faces onto an installed Song face of the same metrics.
void installFontSubstitutions();
// The font at 96 pixels per inch, whatever the screen says.
QFont toQFont(const FontSpec& font);

class PainterCanvas final : public Canvas {
public:
  PainterCanvas(QPainter& painter, const Resources& resources, const QPalette& palette);

  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override;
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) override;
  int measureText(const FontSpec& font, std::string_view text) override;
  int lineHeight(const FontSpec& font) override;
  void drawText(const FontSpec& font, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override;

private:
  QPainter& m_painter;
  const Resources& m_resources;
  const QPalette& m_palette;
};

} // namespace xiaoshi::qt
