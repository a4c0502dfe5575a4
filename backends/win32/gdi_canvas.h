// GDI's side of drawing: system colours, fonts and the canvas on a device context.
#pragma once

#include "backends/win32/windows_headers.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/canvas.h"

namespace xiaoshi::win32 {

class Resources;

// Fonts as the layout describes them, made once each.
class FontCache {
public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  HFONT font(const FontSpec& spec);

private:
  using Key = std::tuple<std::string, double, int, int, bool, bool, bool>;
  std::map<Key, HFONT> m_fonts;
};

class GdiCanvas final : public Canvas {
public:
  GdiCanvas(HDC dc, const Resources& resources, FontCache& fonts)
      : m_dc(dc), m_resources(resources), m_fonts(fonts) {}

  // Measured with the font selected into the DC.
  int measureText(const FontSpec& font, std::string_view text) override;
  int lineHeight(const FontSpec& font) override;
  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override;
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) override;
  void drawText(const FontSpec& font, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override;

private:
  HDC m_dc;
  const Resources& m_resources;
  FontCache& m_fonts;
};

} // namespace xiaoshi::win32
