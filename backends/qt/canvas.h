// The QPainter canvas the core paints the window on, with the system colours and fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

#include "platform/canvas.h"

class QPainter;

namespace xiaoshi::qt {

class Resources;

// A system colour by index, from the palette where it has the role and the
// classic value where it has none (the desktop).
QColor systemColour(SystemColour index, const QPalette& palette);

// Registers the window's own face, the glyphs the window draws cut from the installed
// Song face, for the window's painting; the system's fonts stay as they were for
// anything else. Needs the application object; false if it could not be registered.
bool installWindowFont();
// The family the window's own face is registered under.
QString windowFontFamily();
// The font at 96 pixels per inch, whatever the screen says, with the layout's Windows
// faces given as the window's own face and the installed Song face of the same metrics.
QFont toQFont(const FontSpec& font);

class PainterCanvas final : public Canvas {
public:
  // `area` is the part of the window the paint is for; empty for the whole window.
  PainterCanvas(QPainter& painter, const Resources& resources, const QPalette& palette,
                const QRect& area = QRect());

  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override;
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) override;
  int measureText(const FontSpec& font, std::string_view text) override;
  int lineHeight(const FontSpec& font) override;
  void drawText(const FontSpec& font, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override;
  PixelRect area() const override;

private:
  QPainter& m_painter;
  const Resources& m_resources;
  const QPalette& m_palette;
  QRect m_area;
};

} // namespace xiaoshi::qt
