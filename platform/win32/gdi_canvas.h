// GDI's side of drawing: the resources, system colours, fonts and the canvas on a device context.
#pragma once

#include "platform/win32/windows_headers.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/canvas.h"
#include "platform/result.h"

namespace xiaoshi::win32 {

// The pictures decoded from the program's JPEG resources, the clock icon and
// the hand cursor, loaded once at start-up and released with the process.
class Resources {
public:
  // GDI+ must be started before and stay up while this loads.
  static Result<std::unique_ptr<Resources>> load(HINSTANCE instance);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  struct Picture {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
  };
  const Picture* picture(ResourceId id) const;
  HICON clockIcon() const { return m_icon; }
  HICON smallClockIcon() const { return m_smallIcon; }
  HCURSOR handCursor() const { return m_hand; }

private:
  Resources() = default;
  std::map<ResourceId, Picture> m_pictures;
  HICON m_icon = nullptr;
  HICON m_smallIcon = nullptr;
  HCURSOR m_hand = nullptr;
};

// Fonts as the layout describes them, made once each.
class FontCache {
public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  HFONT font(const FontSpec& spec);
  // Pixel height of the font's em at 96 pixels per inch.
  static int emPixels(const FontSpec& spec);

private:
  using Key = std::tuple<std::string, double, int, int, bool, bool, bool>;
  std::map<Key, HFONT> m_fonts;
};

class GdiCanvas final : public Canvas {
public:
  GdiCanvas(HDC dc, const Resources& resources, FontCache& fonts)
      : m_dc(dc), m_resources(resources), m_fonts(fonts) {}

  void drawPicture(ResourceId picture, PixelPoint origin, const PixelRect& clip) override;
  void drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) override;
  int measureText(const FontSpec& font, std::string_view text) override;
  int lineHeight(const FontSpec& font) override;
  void drawText(const FontSpec& font, SystemColour colour, std::string_view text, PixelPoint origin,
                const PixelRect& clip) override;

private:
  HDC m_dc;
  const Resources& m_resources;
  FontCache& m_fonts;
};

} // namespace xiaoshi::win32
