// The core's drawing done with GDI on a device context.
#include "backends/win32/gdi_canvas.h"

#include "backends/host_support/host_support.h"
#include "backends/win32/cp936_codec.h"
#include "backends/win32/resources.h"

namespace xiaoshi::win32 {

namespace {

// The clipped region of one drawing step; the DC's own clip comes back afterwards.
class ClipScope {
public:
  ClipScope(HDC dc, const PixelRect& clip) : m_dc(dc), m_saved(SaveDC(dc)) {
    IntersectClipRect(dc, clip.x, clip.y, clip.right(), clip.bottom());
  }
  ~ClipScope() { RestoreDC(m_dc, m_saved); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

private:
  HDC m_dc;
  int m_saved;
};

} // namespace

FontCache::~FontCache() {
  for (auto& [key, font] : m_fonts)
    DeleteObject(font);
}

HFONT FontCache::font(const FontSpec& spec) {
  Key key{std::string(spec.face), spec.points,   spec.weight, spec.charset, spec.italic,
          spec.underline,         spec.strikeout};
  const auto it = m_fonts.find(key);
  if (it != m_fonts.end())
    return it->second;
  const std::wstring face = wideOf(spec.face);
  // A negative height asks for the em, not the cell, as point sizes mean.
  HFONT font = CreateFontW(-emPixels(spec), 0, 0, 0, spec.weight, spec.italic, spec.underline,
                           spec.strikeout, static_cast<DWORD>(spec.charset), OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_DONTCARE, face.c_str());
  if (font == nullptr)
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  else
    m_fonts.emplace(std::move(key), font);
  return font;
}

void GdiCanvas::drawPicture(ResourceId id, PixelPoint origin, const PixelRect& clip) {
  const Resources::Picture* picture = m_resources.picture(id);
  if (clip.empty() || picture == nullptr)
    return;
  HDC source = CreateCompatibleDC(m_dc);
  if (source == nullptr)
    return;
  HGDIOBJ previous = SelectObject(source, picture->bitmap);
  {
    const ClipScope scope(m_dc, clip);
    BitBlt(m_dc, origin.x, origin.y, picture->width, picture->height, source, 0, 0, SRCCOPY);
  }
  SelectObject(source, previous);
  DeleteDC(source);
}

void GdiCanvas::drawOutline(const PixelRect& rect, SystemColour colour, const PixelRect& clip) {
  if (rect.empty() || clip.empty())
    return;
  const ClipScope scope(m_dc, clip);
  // The system's own brush of that colour: no brush to make or free.
  HBRUSH brush = GetSysColorBrush(colour);
  for (const PixelRect& edge : outlineEdges(rect)) {
    const RECT area{edge.x, edge.y, edge.right(), edge.bottom()};
    FillRect(m_dc, &area, brush);
  }
}

int GdiCanvas::measureText(const FontSpec& font, std::string_view text) {
  const std::wstring wide = wideOf(text);
  if (wide.empty())
    return 0;
  HGDIOBJ previous = SelectObject(m_dc, m_fonts.font(font));
  SIZE size{};
  GetTextExtentPoint32W(m_dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(m_dc, previous);
  return size.cx;
}

int GdiCanvas::lineHeight(const FontSpec& font) {
  // One em, the cell height of the Song faces.
  return emPixels(font);
}

void GdiCanvas::drawText(const FontSpec& font, SystemColour colour, std::string_view text,
                         PixelPoint origin, const PixelRect& clip) {
  const std::wstring wide = wideOf(text);
  if (clip.empty() || wide.empty())
    return;
  const ClipScope scope(m_dc, clip);
  SelectObject(m_dc, m_fonts.font(font));
  TEXTMETRICW metrics{};
  GetTextMetricsW(m_dc, &metrics);
  const int baseline = baselineOffset(metrics.tmAscent, metrics.tmDescent, emPixels(font));
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, GetSysColor(colour));
  SetTextAlign(m_dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  TextOutW(m_dc, origin.x, origin.y + baseline, wide.c_str(), static_cast<int>(wide.size()));
}

} // namespace xiaoshi::win32
